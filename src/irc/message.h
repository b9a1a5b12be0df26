// One IRC line taken apart: prefix (the sender), command and parameters.
//
//   [":" source " "] command {" " middle} [" :" trailing]
//
// Nothing is matched by searching the whole line: the lobby's keywords count
// only at the start of a PRIVMSG's text, and server replies are recognised by
// their command or numeric, never by their wording (a QUIT reason or a chat
// text may hold any words).
//
// A Message refers into the line it was parsed from: keep the line alive
// while the Message is used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::irc {

// Why a line is not an IRC message.
enum class LineFault {
  None,
  Empty,             // nothing but blanks
  ControlCharacter,  // CR, LF or NUL inside the line
  BadPrefix,         // ":" with no source, or a source with an empty nick
  NoCommand,         // a prefix and nothing after it
  BadCommand,        // neither a word of letters nor a three-digit numeric
};
std::string_view describe(LineFault fault);

struct Message {
  // The whole source without its ":" ("player^1500fdsa!~pc@127.0.0.2" or
  // "irc.quorvanta.local"); empty when the line has no prefix.
  std::string_view source;
  // The source split at "!" and "@". A server source (no "!" or "@" and a
  // ".") has an empty nick.
  std::string_view nick;
  std::string_view user;
  std::string_view host;
  std::string_view command;  // as received: "PRIVMSG", "privmsg", "353"
  // The middle parameters, then the trailing one (the text after " :") last.
  std::vector<std::string_view> params;
  bool hasTrailing = false;

  bool fromServer() const { return !source.empty() && nick.empty(); }
  // The command compared without regard to letter case.
  bool is(std::string_view name) const;
  // The numeric reply code, or -1 for a word command.
  int numeric() const;
  // The i-th parameter, empty when there are fewer.
  std::string_view param(std::size_t i) const;
  // The text after " :"; empty when there is none.
  std::string_view trailing() const;
  // "user@host" as the server shows this sender (the same-computer check
  // compares it); empty for a source without both.
  std::string_view userAndHost() const;
};

std::optional<Message> parseLine(std::string_view line, LineFault* fault = nullptr);

// Whole-nick comparison in the server's case mapping (ASCII letters only):
// "ab^1500fdsa" and "cab^1500fdsa" differ, "Ab^1500fdsa" and "ab^1500fdsa"
// are the same client.
bool sameNick(std::string_view a, std::string_view b);
// The nick in that case mapping, as a key: equal keys exactly when sameNick.
std::string nickKey(std::string_view nick);

// The server speaks without a user's "nick!user@host": a user can never send
// a numeric or a PING through it.
bool fromServerSide(const Message& message);

// A PRIVMSG whose target (first parameter) is exactly `target` (a nick or a
// channel) and which carries a text.
bool isPrivmsgTo(const Message& message, std::string_view target);
// The same for a sender: the message's source nick is exactly `nick`.
bool isFrom(const Message& message, std::string_view nick);

// The lobby keyword at the very start of the text of a PRIVMSG (target and
// text, nothing more; a NOTICE never carries one): letters, "?" and digits
// after the first letter, up to and including the first ":" ("pasiulymas:",
// "hostas?:", "siuskkoordinates1:"). Empty for
// any other line or text.
std::string_view keywordOf(const Message& message);
// The text after that keyword ("1" for "pasiulymas:1"); empty without one.
std::string_view keywordArgument(const Message& message);
// keywordOf(message) == keyword, compared exactly (keywords are case-sensitive).
bool hasKeyword(const Message& message, std::string_view keyword);

}  // namespace qv::irc
