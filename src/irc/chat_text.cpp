/*
 * Decides what a typed chat line means, keeps the history of typed lines and finds web addresses
 * in displayed text. The classifiers only return a kind and a text and carry nothing out; the
 * order of their tests decides which commands work in which state. For display, splitChatLine cuts
 * out the first address, linkAt finds the one at a column, and openableUrl applies its own,
 * stricter test to a text before it counts as a URL.
 */
#include "irc/chat_text.h"

#include <algorithm>

namespace qv::irc {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool startsLikeAddress(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://") || text.starts_with("www.");
}

// Where the first address preceded by a blank starts: http(s):// before www.
std::size_t addressStart(std::string_view line) {
  const std::size_t http = std::min(line.find(" http://"), line.find(" https://"));
  if (http != std::string_view::npos) return http + 1;
  const std::size_t www = line.find(" www.");
  return www == std::string_view::npos ? www : www + 1;
}

// Text to send stays one IRC line whatever was pasted into the input.
std::string oneLine(std::string_view line) {
  std::string text(line);
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return text;
}

}  // namespace

bool isHelpCommand(std::string_view line) { return line == "/pagalba" || line == "/help" || line == "/?"; }

LobbyInput classifyLobbyInput(std::string_view line, bool connected, bool privateTab) {
  // "/quit" is a command word at the start of the line, never text that
  // happens to contain it.
  if (connected && (line == "/quit" || line.starts_with("/quit "))) {
    // "/quit " is six characters long, so "/quit bye" yields "bye"; a reason made only of blanks
    // counts as none.
    std::string reason = line.size() > 6 ? oneLine(line.substr(6)) : std::string();
    if (reason.find_first_not_of(' ') == std::string::npos) reason.clear();
    return {LobbyInputKind::Quit, reason};
  }
  if (line == "/clear") return {LobbyInputKind::Clear, {}};
  if (line == "/save") return {LobbyInputKind::SaveLog, {}};
  if (isHelpCommand(line)) return {LobbyInputKind::Help, {}};
  // The commands above work offline. "/quit" without a connection ends up here.
  if (!connected) return {LobbyInputKind::NotConnected, {}};
  if (!privateTab && line == "/versija") return {LobbyInputKind::VersionQuery, {}};
  if (!line.starts_with('/')) return {LobbyInputKind::Send, oneLine(line)};
  // An unknown slash command is dropped rather than sent as chat.
  return {LobbyInputKind::Nothing, {}};
}

GameInput classifyGameInput(std::string_view line, GameChatMode mode) {
  if (isHelpCommand(line)) return {GameInputKind::Help, {}};
  // Practising and observing answer everything except help with a note, so the commands below are
  // reached only in the remaining mode.
  if (mode == GameChatMode::Practising) return {GameInputKind::PractisingNote, {}};
  if (mode == GameChatMode::Observing) return {GameInputKind::ObservingNote, {}};
  if (line == "/clear") return {GameInputKind::Clear, {}};
  if (line == "/kodas") return {GameInputKind::CodeRequest, {}};
  if (!line.starts_with('/')) return {GameInputKind::Send, oneLine(line)};
  return {GameInputKind::Nothing, {}};
}

// Repeating the newest line adds nothing, and a full history loses its oldest line. The position
// always ends one past the newest, so the next up() returns that line.
void InputHistory::add(std::string_view line) {
  if (lines_.empty() || lines_.back() != line) {
    if (lines_.size() == Capacity) lines_.pop_front();
    lines_.emplace_back(line);
  }
  position_ = lines_.size();
}

// After lines a and b, up() gives b, a and then a again; down() then gives b and finally an empty
// string. nullopt means there is no history at all.
std::optional<std::string> InputHistory::up() {
  if (lines_.empty()) return std::nullopt;
  if (position_ > 0) --position_;
  return lines_[position_];
}

std::optional<std::string> InputHistory::down() {
  if (lines_.empty()) return std::nullopt;
  if (position_ < lines_.size()) ++position_;
  if (position_ == lines_.size()) return std::string();
  return lines_[position_];
}

ChatLineRuns splitChatLine(std::string_view text) {
  std::string line(text);
  if (startsLikeAddress(line)) line.insert(line.begin(), ' ');
  const std::size_t start = addressStart(line);
  if (start == std::string::npos) return {line, {}, {}};
  // The blank after the line ends an address at its end.
  line.push_back(' ');
  // The added blanks count towards the limit; a longer line is returned whole as plain text.
  if (line.size() > MaxLinkedLine) return {line, {}, {}};
  const std::size_t end = line.find(' ', start);
  return {line.substr(0, start), line.substr(start, end - start), line.substr(end)};
}

std::optional<std::string> openableUrl(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return std::nullopt;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (startsWithNoCase(text, scheme)) {
      // Something must follow the scheme, and not a further slash.
      if (text.size() == scheme.size() || text[scheme.size()] == '/') return std::nullopt;
      return std::string(text);
    }
  }
  if (startsWithNoCase(text, "www.") && text.size() > 4) return "http://" + std::string(text);
  return std::nullopt;
}

std::optional<std::string> linkAt(std::string_view line, std::size_t column) {
  if (column >= line.size()) return std::nullopt;
  std::size_t start = column;
  while (start > 0 && line[start - 1] != ' ') --start;
  std::string_view rest = line.substr(start);
  // A column on a blank that starts the line or follows another blank stops right there; the word
  // after it is then tested. On a blank directly after a word, the walk back finds that word
  // instead.
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  if (!startsLikeAddress(rest)) return std::nullopt;
  return std::string(rest.substr(0, rest.find(' ')));
}

// Cuts at the first '^', so "nick^x" gives "nick"; without one the whole text is returned. The
// result is a view into the argument and must not outlive its characters.
std::string_view chatBaseName(std::string_view nickText) { return nickText.substr(0, nickText.find('^')); }

}  // namespace qv::irc
