/*
 * Builds outgoing IRC lines in two stages: withWords joins a command with its checked words or
 * gives up, then finish adds the free text, cleaned and cut, and the line end. A builder whose
 * words come from the caller returns no line when one cannot be sent, so its result has to be
 * tested, while the user, quit and PONG lines come out whatever they are given. Nothing is kept
 * between calls.
 */
#include "irc/commands.h"

#include <initializer_list>

namespace qv::irc {

namespace {

bool breaksLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// head + text, the text cleaned and cut so that the line fits, then the end.
std::string finish(std::string head, std::string_view text = {}) {
  // The guard keeps the unsigned subtraction from wrapping when the head alone fills the line. For
  // "quit :", 6 bytes, 504 bytes are left for the reason.
  const std::size_t room = head.size() < MaxLineBytes ? MaxLineBytes - head.size() : 0;
  if (text.size() > room) text = text.substr(0, room);
  head.reserve(head.size() + text.size() + LineEnd.size());
  for (const char c : text) head.push_back(breaksLine(c) ? ' ' : c);
  head.append(LineEnd);
  return head;
}

std::optional<std::string> withWords(std::string_view command, std::initializer_list<std::string_view> words) {
  std::string head(command);
  for (const std::string_view word : words) {
    if (!isSendableWord(word)) return std::nullopt;
    head += ' ';
    head += word;
  }
  // Words are refused rather than cut, since a shortened nick or channel would name somebody else.
  if (head.size() > MaxLineBytes) return std::nullopt;
  return head;
}

std::optional<std::string> textMessage(std::string_view command, std::string_view target, std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::optional<std::string> head = withWords(command, {target});
  // Room for " :" and at least one byte of the text.
  if (!head || head->size() + 3 > MaxLineBytes) return std::nullopt;
  return finish(*head + " :", text);
}

}  // namespace

bool isSendableWord(std::string_view word) {
  // In IRC a leading ":" makes the rest of the line one last parameter.
  if (word.empty() || word.front() == ':') return false;
  for (const char c : word)
    if (c == ' ' || breaksLine(c)) return false;
  return true;
}

std::string userLine(std::string_view computerName) {
  std::string user;
  for (const char c : computerName) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-' || lower == '_' || lower == '.')
      user += lower;
  }
  // The rest of the line must fit; the server shortens long user names itself.
  if (user.size() > 64) user.resize(64);
  if (user.empty()) user = "quorvanta";
  return finish("user " + user + " a2 a3 a4");
}

std::optional<std::string> nickLine(std::string_view nick) {
  auto head = withWords("nick", {nick});
  return head ? std::optional(finish(*head)) : std::nullopt;
}

std::optional<std::string> joinLine(std::string_view channel) {
  auto head = withWords("join", {channel});
  return head ? std::optional(finish(*head)) : std::nullopt;
}

std::optional<std::string> partLine(std::string_view channel, std::string_view reason) {
  auto head = withWords("part", {channel});
  if (!head) return std::nullopt;
  // A reason without room is dropped and the part still goes out; textMessage refuses in the same
  // case.
  if (reason.empty() || head->size() + 3 > MaxLineBytes) return finish(*head);
  return finish(*head + " :", reason);
}

std::optional<std::string> namesLine(std::string_view channel) {
  auto head = withWords("names", {channel});
  return head ? std::optional(finish(*head)) : std::nullopt;
}

std::optional<std::string> modeLine(std::string_view target, std::string_view modes, std::string_view argument) {
  // An empty argument has to be left out, because withWords refuses an empty word and the whole
  // line with it.
  auto head = argument.empty() ? withWords("mode", {target, modes}) : withWords("mode", {target, modes, argument});
  return head ? std::optional(finish(*head)) : std::nullopt;
}

std::optional<std::string> privmsgLine(std::string_view target, std::string_view text) {
  return textMessage("privmsg", target, text);
}

std::optional<std::string> noticeLine(std::string_view target, std::string_view text) {
  return textMessage("notice", target, text);
}

std::string quitLine(std::string_view reason) { return finish("quit :", reason); }

std::string pongLine(std::string_view token) { return finish("PONG :", token); }

}  // namespace qv::irc
