// The config reader and the texts built from it: any file gives errors or a
// configuration whose replies keep their shape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config.h"
#include "text/cp1257.h"
#include "core/player_record.h"

using namespace qv::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)qv::text::utf8ToCp1257Exact(text);
  const ConfigResult result = parseConfig(text);
  if (!result.errors.empty()) return 0;
  for (const Game game : {Game::pool, Game::snooker}) {
    const std::string reply = settingsReply(result.config.game(game), 0);
    // Seven fields before the news: the news may not shift them.
    const std::size_t star = reply.find('*');
    if (star == std::string::npos || countOf(reply.substr(0, star), '`') != 7) __builtin_trap();
  }
  const std::string version = versionReply(result.config, 100);
  if (version != "0" && countOf(version, '^') != 2) __builtin_trap();
  return 0;
}
