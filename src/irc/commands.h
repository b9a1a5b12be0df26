// The lines this client sends, each ready for one write on the socket.
//
// Every line ends in a single CR, which the server takes as a line end. The
// server drops a client whose line is longer than 512 bytes with its end, so
// no line here is longer than MaxLineBytes before its CR:
//  - a free text (message, quit or part reason, PONG token) is cut to fit.
//    IRC text is Windows-1257, one byte per character, so the cut never
//    splits a character;
//  - a nick, channel or other word that is empty, holds a blank, CR, LF or
//    NUL, or starts with ":" cannot be sent, nor words too long to leave
//    room in the line: the builder refuses (no line).
// CR, LF and NUL inside a text become blanks: a text can never end a line
// early and smuggle a second command after it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::irc {

inline constexpr std::string_view LineEnd = "\r";
inline constexpr std::size_t MaxLineBytes = 510;

// "user " + the computer's name in lower case + " a2 a3 a4". Characters the
// server would not take in a user name are left out; "quorvanta" stands in
// for a name with none left.
std::string userLine(std::string_view computerName);
// "nick " + nick.
std::optional<std::string> nickLine(std::string_view nick);
// "join " + channel.
std::optional<std::string> joinLine(std::string_view channel);
// "part " + channel, with " :" + reason when there is one.
std::optional<std::string> partLine(std::string_view channel, std::string_view reason = {});
// "names " + channel.
std::optional<std::string> namesLine(std::string_view channel);
// "mode " + target + " " + modes, then " " + argument when given
// ("mode #qvrtpl +s-o player^1500fdsa").
std::optional<std::string> modeLine(std::string_view target, std::string_view modes, std::string_view argument = {});
// "privmsg " + target + " :" + text; refused for an empty text.
std::optional<std::string> privmsgLine(std::string_view target, std::string_view text);
// "notice " + target + " :" + text; refused for an empty text.
std::optional<std::string> noticeLine(std::string_view target, std::string_view text);
// "quit :" + reason.
std::string quitLine(std::string_view reason);
// "PONG :" + the token of the server's PING.
std::string pongLine(std::string_view token);

// Whether `word` can stand as a nick, channel or mode word of a line.
bool isSendableWord(std::string_view word);

}  // namespace qv::irc
