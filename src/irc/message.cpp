/*
 * Takes one received line apart into views of its source, command and parameters, then answers
 * questions about the result. parseLine works from left to right: it refuses control characters,
 * reads an optional prefix with splitSource, checks the command with validCommand and collects the
 * parameters. Nick and command comparisons share lowerAscii, and the keyword helpers build on
 * keywordOf, so each of these rules is kept in one place.
 */
#include "irc/message.h"

#include <algorithm>

namespace qv::irc {

namespace {

// Folds only A to Z and leaves all other bytes alone, so the result does not depend on the locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first character decides the form: "353" passes, "35" and "3a3" fail, and "PRIVMSG1" fails on
// its digit. numeric() relies on this and looks only at the length and the first digit.
bool validCommand(std::string_view command) {
  if (command.empty()) return false;
  if (isDigit(command.front())) return command.size() == 3 && isDigit(command[1]) && isDigit(command[2]);
  for (const char c : command)
    if (!isLetter(c)) return false;
  return true;
}

std::optional<Message> fail(LineFault* fault, LineFault why) {
  if (fault) *fault = why;
  return std::nullopt;
}

// Splits "nick!user@host"; a name with neither "!" nor "@" but a "." is a server.
bool splitSource(Message& message) {
  const std::string_view source = message.source;
  const std::size_t bang = source.find('!');
  // The "@" is looked for after the "!", so an earlier one stays in the nick: "a@b!u@h" gives nick
  // "a@b", user "u" and host "h".
  const std::size_t at = source.find('@', bang == std::string_view::npos ? 0 : bang);
  if (bang == std::string_view::npos && at == std::string_view::npos) {
    // A bare name without a dot becomes the nick, yet fromServerSide() still counts it as the
    // server's side because user and host stay empty.
    if (source.find('.') == std::string_view::npos) message.nick = source;
    return true;
  }
  const std::size_t nickEnd = bang != std::string_view::npos ? bang : at;
  message.nick = source.substr(0, nickEnd);
  if (message.nick.empty()) return false;
  if (bang != std::string_view::npos) {
    // Without an "@" the user runs to the end: "bob!pc" gives user "pc" and an empty host.
    const std::size_t userEnd = at == std::string_view::npos ? source.size() : at;
    message.user = source.substr(bang + 1, userEnd - bang - 1);
  }
  if (at != std::string_view::npos) message.host = source.substr(at + 1);
  return true;
}

}  // namespace

std::string_view describe(LineFault fault) {
  switch (fault) {
    case LineFault::None: return "a message";
    case LineFault::Empty: return "empty line";
    case LineFault::ControlCharacter: return "CR, LF or NUL inside the line";
    case LineFault::BadPrefix: return "prefix without a sender";
    case LineFault::NoCommand: return "no command";
    case LineFault::BadCommand: return "command is neither a word nor a three-digit numeric";
  }
  return "unknown fault";
}

std::optional<Message> parseLine(std::string_view line, LineFault* fault) {
  if (fault) *fault = LineFault::None;
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end there.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return fail(fault, LineFault::ControlCharacter);

  std::size_t pos = line.find_first_not_of(' ');
  if (pos == std::string_view::npos) return fail(fault, LineFault::Empty);

  Message message;
  if (line[pos] == ':') {
    // find gives npos, the largest value, when no blank follows; min turns that into the end of
    // the line.
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    message.source = line.substr(pos + 1, end - pos - 1);
    if (message.source.empty() || !splitSource(message)) return fail(fault, LineFault::BadPrefix);
    pos = line.find_first_not_of(' ', end);
    if (pos == std::string_view::npos) return fail(fault, LineFault::NoCommand);
  }

  const std::size_t commandEnd = std::min(line.find(' ', pos), line.size());
  message.command = line.substr(pos, commandEnd - pos);
  if (!validCommand(message.command)) return fail(fault, LineFault::BadCommand);

  pos = commandEnd;
  // Each round skips a whole run of blanks, so "MODE a  b :c d" gives "a", "b" and "c d" with no
  // empty middle parameter. A final ":" with nothing after it still adds an empty parameter, which
  // keeps params.back() in trailing() valid.
  while (true) {
    pos = line.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) break;
    if (line[pos] == ':') {
      message.params.push_back(line.substr(pos + 1));
      message.hasTrailing = true;
      break;
    }
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    message.params.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return message;
}

bool Message::is(std::string_view name) const { return equalsIgnoringCase(command, name); }

int Message::numeric() const {
  // Three-letter words are valid commands too, so the first character has to be checked. "353"
  // gives 300 + 50 + 3.
  if (command.size() != 3 || !isDigit(command[0])) return -1;
  return (command[0] - '0') * 100 + (command[1] - '0') * 10 + (command[2] - '0');
}

std::string_view Message::param(std::size_t i) const { return i < params.size() ? params[i] : std::string_view(); }

std::string_view Message::trailing() const { return hasTrailing ? params.back() : std::string_view(); }

std::string_view Message::userAndHost() const {
  // With both parts present the source is the nick, "!", the user, "@" and the host, so skipping
  // the nick and one character leaves the rest: "bob!pc@h" gives "pc@h".
  if (user.empty() || host.empty()) return {};
  return source.substr(nick.size() + 1);
}

// An empty `a` matches nothing, not even an empty `b`; otherwise a server message, whose nick is
// empty, would match an empty name.
bool sameNick(std::string_view a, std::string_view b) { return !a.empty() && equalsIgnoringCase(a, b); }

bool isPrivmsgTo(const Message& message, std::string_view target) {
  return message.is("PRIVMSG") && message.params.size() >= 2 && sameNick(message.params[0], target);
}

// Must fold exactly as equalsIgnoringCase does, or keys and sameNick would disagree.
std::string nickKey(std::string_view nick) {
  std::string key(nick);
  for (char& c : key) c = lowerAscii(c);
  return key;
}

bool fromServerSide(const Message& message) {
  return message.source.empty() || (message.user.empty() && message.host.empty());
}

bool isFrom(const Message& message, std::string_view nick) { return sameNick(message.nick, nick); }

std::string_view keywordOf(const Message& message) {
  // Requiring exactly two parameters also makes params[1] valid here and in keywordArgument.
  if (!message.is("PRIVMSG") || message.params.size() != 2) return {};
  const std::string_view text = message.params[1];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // For "hostas?:1" the colon is at index 7, and the first 8 characters are returned. A text
    // that starts with ":" has no keyword.
    if (c == ':') return i == 0 ? std::string_view() : text.substr(0, i + 1);
    // One keyword ends in a digit ("siuskkoordinates1:"); none starts with one.
    const bool digit = c >= '0' && c <= '9';
    if (!isLetter(c) && c != '?' && !(digit && i > 0)) return {};
  }
  // The text ended before any colon, so it is ordinary chat.
  return {};
}

std::string_view keywordArgument(const Message& message) {
  const std::string_view keyword = keywordOf(message);
  if (keyword.empty()) return {};
  return message.params[1].substr(keyword.size());
}

// The check for an empty keyword matters because keywordOf returns empty for lines without one,
// and those would otherwise match.
bool hasKeyword(const Message& message, std::string_view keyword) {
  return !keyword.empty() && keywordOf(message) == keyword;
}

}  // namespace qv::irc
