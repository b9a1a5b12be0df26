// Random bytes in random chunks through the line cutter and the parser.
// The first bytes choose the chunk sizes; the rest is the stream. Checked:
// the lines handed out do not depend on the chunking, no line holds a line
// end, a parsed message's parts lie inside its line, and the outgoing
// builders never produce a line that is too long or holds an early line end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "irc/commands.h"
#include "irc/line_cutter.h"
#include "irc/message.h"
#include "irc/nick.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void checkOutgoing(const std::string& line) {
  check(line.size() <= qv::irc::MaxLineBytes + qv::irc::LineEnd.size());
  check(line.ends_with(qv::irc::LineEnd));
  const std::string_view body(line.data(), line.size() - qv::irc::LineEnd.size());
  check(body.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t maxLine = 1 + data[0] % 64 * 8;  // small bounds reach the overlong path
  const std::uint8_t step = data[1];
  const std::uint8_t pattern = data[2];
  const std::string_view stream(reinterpret_cast<const char*>(data + 3), size - 3);

  qv::irc::LineCutter whole(maxLine);
  const std::vector<std::string> expected = whole.feed(stream);

  qv::irc::LineCutter chunked(maxLine);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (unsigned i = 0; pos < stream.size(); ++i) {
    const std::size_t length = 1 + ((step + i * pattern) % 97);
    chunked.feed(stream.substr(pos, length), lines);
    pos += length;
  }
  check(lines == expected);
  check(chunked.pending() == whole.pending());
  check(chunked.droppedLines() == whole.droppedLines());

  for (const std::string& line : lines) {
    check(!line.empty() && line.size() <= maxLine);
    check(line.find_first_of("\r\n") == std::string::npos);
    qv::irc::LineFault fault = qv::irc::LineFault::None;
    const auto message = qv::irc::parseLine(line, &fault);
    if (!message) {
      check(fault != qv::irc::LineFault::None);
      continue;
    }
    check(!message->command.empty());
    for (const std::string_view part : {message->source, message->nick, message->user, message->host, message->command})
      check(inside(part, line));
    for (const std::string_view param : message->params) check(inside(param, line));
    (void)qv::irc::keywordArgument(*message);
    (void)message->userAndHost();

    if (const auto nick = qv::irc::parseIrcNick(message->nick)) {
      check(nick->ircNick() == message->nick);
      check(qv::irc::parseListItem(nick->listItem()) == nick);
    }
    if (const auto entry = qv::irc::parseNamesEntry(message->trailing()))
      check(qv::irc::parseIrcNick(entry->ircNick()) == entry);
    (void)qv::irc::ratingOf(line);
    checkOutgoing(qv::irc::quitLine(line));
    checkOutgoing(qv::irc::pongLine(message->trailing()));
    if (const auto out = qv::irc::privmsgLine(message->param(0), line)) checkOutgoing(*out);
    if (const auto out = qv::irc::nickLine(message->param(0))) checkOutgoing(*out);
    if (const auto out = qv::irc::modeLine(message->param(0), message->param(1), message->param(2))) checkOutgoing(*out);
  }
  checkOutgoing(qv::irc::userLine(stream));
  if (const auto out = qv::irc::privmsgLine("rival^1480fdsa", stream)) checkOutgoing(*out);
  return 0;
}
