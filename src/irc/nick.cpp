/*
 * Writes and reads the text forms of a player's nick. PlayerNick's methods build the forms, and
 * the strict parsers turn them back, ending in the same checks: a valid name, four digits and a
 * rating in range. parseNamesEntry() drops a status mark and calls parseIrcNick(), which drops the
 * suffix and calls parseNickText(). The string_view results point into the caller's text, which
 * must outlive them.
 */
#include "irc/nick.h"

#include <algorithm>

namespace qv::irc {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The rating mark is not among these characters, so the first "^" in a nick text ends the name.
bool isNameCharacter(char c) {
  return isLetter(c) || isDigit(c) || std::string_view("-[]\\{}_").find(c) != std::string_view::npos;
}

std::optional<int> fourDigits(std::string_view text) {
  if (text.size() != 4 || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  return (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
}

bool validRating(int rating) { return rating >= MinRating && rating <= MaxRating; }

// Pads with zeros on the left, so 42 becomes "0042"; a rating within the bounds already has four
// digits.
std::string ratingText(int rating) {
  std::string text = std::to_string(rating);
  return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

}  // namespace

bool isValidPlayerName(std::string_view name) {
  if (name.size() < MinNameLength || name.size() > MaxNameLength) return false;
  if (isDigit(name.front()) || name.front() == '-' || name.back() == PlayingMark) return false;
  return std::all_of(name.begin(), name.end(), isNameCharacter);
}

std::string PlayerNick::text() const {
  return name + RatingMark + ratingText(rating) + (playing ? std::string(1, PlayingMark) : std::string());
}

std::string PlayerNick::ircNick() const { return text() + std::string(NickSuffix); }

// A name of 19 or 20 characters exceeds the width and goes in unpadded, so parseListItem() takes
// the rating from the end, not from a fixed column.
std::string PlayerNick::listItem() const {
  std::string item = playing ? "*" : "";
  item += name;
  if (name.size() < ItemNameWidth) item.append(ItemNameWidth - name.size(), ' ');
  return item + ratingText(rating);
}

std::optional<PlayerNick> ownNick(std::string_view name, int rating, bool playing) {
  if (!isValidPlayerName(name)) return std::nullopt;
  return PlayerNick{std::string(name), std::clamp(rating, MinRating, MaxRating), playing};
}

std::optional<PlayerNick> parseNickText(std::string_view text) {
  // The playing mark comes off first; otherwise "1500_" would have five characters and fail as a
  // rating.
  const bool playing = !text.empty() && text.back() == PlayingMark;
  if (playing) text.remove_suffix(1);
  const std::size_t caret = text.find(RatingMark);
  if (caret == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, caret);
  const std::optional<int> rating = fourDigits(text.substr(caret + 1));
  if (!isValidPlayerName(name) || !rating || !validRating(*rating)) return std::nullopt;
  return PlayerNick{std::string(name), *rating, playing};
}

std::optional<PlayerNick> parseIrcNick(std::string_view ircNick) {
  const std::optional<std::string_view> text = withoutSuffix(ircNick);
  if (!text) return std::nullopt;
  return parseNickText(*text);
}

// At most one mark is dropped. None of them can begin a valid name, so an unmarked player's nick
// stays whole.
std::optional<PlayerNick> parseNamesEntry(std::string_view entry) {
  // ngircd's member marks: ~ & @ % + (founder, admin, operator, half-op, voice).
  if (!entry.empty() && std::string_view("~&@%+").find(entry.front()) != std::string_view::npos) entry.remove_prefix(1);
  return parseIrcNick(entry);
}

std::optional<PlayerNick> parseListItem(std::string_view item) {
  const bool playing = !item.empty() && item.front() == '*';
  if (playing) item.remove_prefix(1);
  if (item.size() < 4) return std::nullopt;
  const std::optional<int> rating = fourDigits(item.substr(item.size() - 4));
  std::string_view name = item.substr(0, item.size() - 4);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (!isValidPlayerName(name) || !rating || !validRating(*rating)) return std::nullopt;
  return PlayerNick{std::string(name), *rating, playing};
}

std::optional<std::string_view> withoutSuffix(std::string_view ircNick) {
  // Equal length is refused too: the bare suffix would leave an empty nick.
  if (ircNick.size() <= NickSuffix.size() || !ircNick.ends_with(NickSuffix)) return std::nullopt;
  ircNick.remove_suffix(NickSuffix.size());
  return ircNick;
}

std::string_view baseNameOf(std::string_view nickText) {
  const std::size_t caret = nickText.find(RatingMark);
  if (caret == std::string_view::npos) return {};
  return nickText.substr(0, caret);
}

std::optional<int> ratingOf(std::string_view nickText) {
  const std::size_t caret = nickText.find(RatingMark);
  if (caret == std::string_view::npos) return std::nullopt;
  // Takes at most four characters, so a playing mark behind them does not matter: "player^1500_"
  // gives 1500. The range is not checked here.
  return fourDigits(nickText.substr(caret + 1, 4));
}

bool isPlaying(std::string_view nickText) { return !nickText.empty() && nickText.back() == PlayingMark; }

}  // namespace qv::irc
