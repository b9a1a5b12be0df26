// The user's side of the chats: what a typed line means (commands, help,
// text to send), the input history, and the web addresses in a chat line.
// Texts are Windows-1257 bytes, one byte per character. No Qt.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qv::irc {

// Message numbers the chats show.
inline constexpr int MsgGameFrom = 7;        // "* from game: <"
inline constexpr int MsgPractising = 42;     // "* practicing..."
inline constexpr int MsgObserving = 43;      // "* observing..."
inline constexpr int MsgChatHelp = 44;       // "* help: /clear, /quit [reason]"
inline constexpr int MsgNotConnected = 147;  // "* not connected"

// "/pagalba", "/help" or "/?" as the whole line.
bool isHelpCommand(std::string_view line);

// A line typed into the lobby input (Enter, non-empty). Text to send and a
// quit reason never carry a line break or NUL: they become blanks.
enum class LobbyInputKind {
  Nothing,       // a "/" line that is no command: neither sent nor shown
  Quit,          // leave: `text` holds the reason, empty for none
  Clear,         // empty the selected tab's chat
  SaveLog,       // write the raw log
  Help,          // show the help line
  NotConnected,  // offline: show the note, send nothing
  VersionQuery,  // ask the channel's clients for their versions
  Send,          // chat text to send: `text`
};
struct LobbyInput {
  LobbyInputKind kind = LobbyInputKind::Nothing;
  std::string text;
  bool operator==(const LobbyInput&) const = default;
};
LobbyInput classifyLobbyInput(std::string_view line, bool connected, bool privateTab);

// A line typed into the table window's chat input (Enter, non-empty).
enum class GameChatMode { Opponent, Practising, Observing };
enum class GameInputKind {
  Nothing,
  Clear,
  CodeRequest,     // "/kodas": ask the opponent for its position checksum
  Help,
  PractisingNote,  // nobody to talk to
  ObservingNote,
  Send,
};
struct GameInput {
  GameInputKind kind = GameInputKind::Nothing;
  std::string text;
  bool operator==(const GameInput&) const = default;
};
GameInput classifyGameInput(std::string_view line, GameChatMode mode);

// The lines typed into one input, oldest first. A line equal to the newest is
// not added again; past `Capacity` the oldest goes. Up and Down walk it, Down
// past the newest gives an empty line; adding a line starts again after the
// newest.
class InputHistory {
 public:
  static constexpr std::size_t Capacity = 50;

  void add(std::string_view line);
  // The previous entry (the first stays the first); none when empty.
  std::optional<std::string> up();
  // The next entry, or empty past the newest; none when empty.
  std::optional<std::string> down();

  std::size_t size() const { return lines_.size(); }
  const std::string& at(std::size_t i) const { return lines_[i]; }

 private:
  std::deque<std::string> lines_;
  std::size_t position_ = 0;  // lines_.size() is "after the newest"
};

// A chat line as it is shown: a blank is put in front of a line that starts
// with an address, a blank after a line that holds one, and the first address
// is cut out for colouring, unless the line is then over `MaxLinkedLine`
// characters (then `link` is empty and `before` is the whole line).
inline constexpr std::size_t MaxLinkedLine = 150;
struct ChatLineRuns {
  std::string before;
  std::string link;
  std::string after;
  bool operator==(const ChatLineRuns&) const = default;
};
ChatLineRuns splitChatLine(std::string_view line);

// The address a chat link opens: http:// and https:// addresses as they
// stand, "www." ones as http://; anything else (javascript:, file:, data:,
// blanks or control characters inside) none.
std::optional<std::string> openableUrl(std::string_view text);

// The address at character `column` of a chat line: the word there (from the
// blank before it; one leading blank is dropped) up to the next blank, when
// it begins with http://, https:// or www.; otherwise none.
std::optional<std::string> linkAt(std::string_view line, std::size_t column);

// A nick text's base name: the text before "^", or all of it without one.
std::string_view chatBaseName(std::string_view nickText);

}  // namespace qv::irc
