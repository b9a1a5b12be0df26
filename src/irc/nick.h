// The lobby's nick forms.
//
// A player's nick text is name + "^" + four-digit rating, with "_" appended
// while the player is in a game: "player^1500", "player^1500_". On the server
// the nick carries the fixed suffix as well: "player^1500fdsa",
// "player^1500_fdsa". Anything else in a channel is an ordinary IRC user and
// never a player.
//
// Nicks are compared whole (see sameNick in message.h), never by searching
// one inside another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::irc {

inline constexpr std::string_view NickSuffix = "fdsa";
inline constexpr char RatingMark = '^';
inline constexpr char PlayingMark = '_';
inline constexpr int MinRating = 1001;
inline constexpr int MaxRating = 3000;
inline constexpr std::size_t MinNameLength = 3;
// The server's nick limit is 30: the name leaves room for "^", the rating,
// the playing mark and the suffix.
inline constexpr std::size_t MaxNickLength = 30;
inline constexpr std::size_t MaxNameLength = MaxNickLength - 1 - 4 - 1 - NickSuffix.size();
// A list item: "*" while playing, the name padded with blanks to this width,
// then the rating.
inline constexpr std::size_t ItemNameWidth = 18;

// Letters, digits and - [ ] \ { } _; not starting with a digit or "-", not
// ending in "_" (reserved for the playing mark), 3 to MaxNameLength long.
bool isValidPlayerName(std::string_view name);

struct PlayerNick {
  std::string name;
  int rating = 0;
  bool playing = false;

  // "player^1500" or "player^1500_": the nick text without the suffix.
  std::string text() const;
  // The nick on the server: text() + "fdsa".
  std::string ircNick() const;
  // "*" when playing, the name padded to ItemNameWidth, the rating.
  std::string listItem() const;

  bool operator==(const PlayerNick&) const = default;
};

// The own nick for a login. The name must be valid; a rating outside
// 1001..3000 is brought to the nearer bound so that the nick keeps its four
// digits (the service never hands out another).
std::optional<PlayerNick> ownNick(std::string_view name, int rating, bool playing = false);

// A nick text without the suffix ("player^1500", "player^1500_"); empty
// unless it is exactly a valid name, "^", a rating of 1001..3000 written in
// four digits, and an optional playing mark.
std::optional<PlayerNick> parseNickText(std::string_view text);
// A nick as the server shows it, which must end in the suffix.
std::optional<PlayerNick> parseIrcNick(std::string_view ircNick);
// A list item back to the player it shows.
std::optional<PlayerNick> parseListItem(std::string_view item);

// One word of a names reply (353): the server puts a channel status mark
// before a member's nick ("@player^1500fdsa" for the operator); the player
// of the nick after it, if it is one.
std::optional<PlayerNick> parseNamesEntry(std::string_view entry);

// The suffix removed; empty when the nick does not end in it.
std::optional<std::string_view> withoutSuffix(std::string_view ircNick);

// Lenient readers for nick texts of any shape (no suffix), as the lobby's
// lists and events quote them:
// the text before "^" ("player" for "player^1500_"), empty without a "^";
std::string_view baseNameOf(std::string_view nickText);
// the four digits after "^" as a number, empty when they are not four digits;
std::optional<int> ratingOf(std::string_view nickText);
// whether it ends in the playing mark.
bool isPlaying(std::string_view nickText);

}  // namespace qv::irc
