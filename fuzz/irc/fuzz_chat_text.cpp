// Random text through the chat rules: the link runs of a received line, the
// address under every column, what a typed line means. Checked: the runs put
// the line back together (with at most the two blanks the rules add), a link
// is one word that begins as an address, only http(s) addresses ever open,
// and nothing a typed line sends or quits with holds a line end or a NUL.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "irc/chat_text.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool hasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool beginsAsAddress(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://") || text.starts_with("www.");
}

void checkOpenable(const std::optional<std::string>& url) {
  if (!url) return;
  std::string scheme = url->substr(0, url->find(':'));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  check(scheme == "http" || scheme == "https");
  for (const char c : *url) check(static_cast<unsigned char>(c) > ' ' && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

  const qv::irc::ChatLineRuns runs = qv::irc::splitChatLine(line);
  const std::string whole = runs.before + runs.link + runs.after;
  check(whole.size() >= line.size() && whole.size() <= line.size() + 2);
  check(whole.find(line) <= 1);
  if (!runs.link.empty()) {
    check(beginsAsAddress(runs.link));
    check(runs.link.find(' ') == std::string::npos);
    check(whole.size() <= qv::irc::MaxLinkedLine + 2);
  }
  checkOpenable(qv::irc::openableUrl(line));
  checkOpenable(qv::irc::openableUrl(runs.link));

  for (std::size_t column = 0; column <= line.size() && column < 300; ++column) {
    const std::optional<std::string> link = qv::irc::linkAt(line, column);
    if (!link) continue;
    check(beginsAsAddress(*link));
    check(link->find(' ') == std::string::npos);
  }

  const qv::irc::LobbyInput lobby = qv::irc::classifyLobbyInput(line, flags & 1, flags & 2);
  check(!hasLineBreakOrNul(lobby.text));
  const auto mode = static_cast<qv::irc::GameChatMode>(flags % 3);
  const qv::irc::GameInput game = qv::irc::classifyGameInput(line, mode);
  check(!hasLineBreakOrNul(game.text));
  return 0;
}
