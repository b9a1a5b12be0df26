// The update's inputs from the network and the disk: the version reply, the
// size reply, the signature file, a key list and a hand-over script. Each is
// read or refused; what is read keeps its promises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/build_signature.h"
#include "web/program_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace update = qv::web::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto offer = update::parseVersionReply(text)) {
    if (offer->newest < offer->lowest || offer->lowest < update::LowestVersion || offer->newest > update::HighestVersion)
      __builtin_trap();
    if (offer->whatsNew.find('|') != std::string::npos) __builtin_trap();
    (void)update::updateNeed(*offer, 151);
    (void)update::offerText(update::MsgUpdateOptional, *offer, 151);
  }
  if (const auto bytes = update::parseProgramSize(text)) {
    if (*bytes == 0 || *bytes > update::MaxProgramBytes) __builtin_trap();
    (void)update::downloadText(*bytes);
    if (update::downloadPercent(*bytes / 2, *bytes) > 100) __builtin_trap();
  }
  (void)qv::web::signing::parseSignatureFile(text);
  (void)qv::web::signing::parseKeyList(text);
  if (const auto target = update::handOverTarget(text)) {
    if (*target < update::LowestVersion || *target > update::HighestVersion) __builtin_trap();
  }
  // Any text survives quoting as one shell word.
  const std::string quoted = update::shellQuote(text);
  if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') __builtin_trap();
  return 0;
}
