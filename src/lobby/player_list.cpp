/*
 * Builds list items from nicks, keeps lists of them sorted, and derives captions, rating colours
 * and button states for the lobby. An item is a plain string and also the only record of its
 * player: name, rating and playing mark are cut back out of it by position whenever sorting,
 * completion or the button rules need them. The sort and the insertion share one ordering test, so
 * an item must be inserted with the mode its list was last sorted by. No state is kept here;
 * callers own the lists and the mode.
 */
#include "lobby/player_list.h"

#include <algorithm>

namespace qv::lobby {
namespace {

// Folds only A to Z, independent of the locale. Other bytes, such as those of accented UTF-8
// letters, keep their value, so names differing only in the case of such a letter do not compare
// equal.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "(" sorts before "*", so in mode 3 free players come before playing ones.
std::string nameKey(std::string_view item, SortMode mode) {
  // In mode 3 a playing "Jonas" gets the key "*jonas" and a free "Petras" gets "(petras", so
  // Petras comes first. In mode 1 both get "(", which leaves the order to the names.
  const bool playingLast = mode == SortMode::ByNameFreeFirst && isPlayingItem(item);
  return lower((playingLast ? "*" : "(") + baseNameOfItem(item));
}

// "*" sorts before digits, so in mode 4 playing players end a highest-first order.
std::string ratingKey(std::string_view item, SortMode mode) {
  // Ratings are compared as text, which matches numeric order because they have equal width. In
  // mode 4 a playing 1900 becomes "*1900", lower than a free "1500", and so comes after it.
  const bool playingLast = mode == SortMode::ByRatingFreeFirst && isPlayingItem(item);
  return lower((playingLast ? "*" : "") + ratingTextOfItem(item));
}

bool byName(SortMode mode) { return mode == SortMode::ByName || mode == SortMode::ByNameFreeFirst; }

// True when `a` must come after `b` (the swap rule of the sort passes).
bool outOfOrder(std::string_view a, std::string_view b, SortMode mode) {
  // Names ascend and ratings descend, hence the opposite comparisons. Both are strict: equal keys
  // are not out of order either way round, which the sort requires of its comparison.
  if (byName(mode)) return nameKey(a, mode) > nameKey(b, mode);
  return ratingKey(a, mode) < ratingKey(b, mode);
}

}  // namespace

// "Jonas^1500_" becomes "*", "Jonas", 13 blanks and "1500". Taking at most four characters after
// the "^" drops the trailing "_". A name longer than 18 characters is not cut, so readers must
// find the rating from the end of the item.
std::string itemForNick(std::string_view nick) {
  const std::size_t caret = nick.find('^');
  if (caret == std::string_view::npos) return {};
  const bool playing = !nick.empty() && nick.back() == '_';
  std::string name(nick.substr(0, caret));
  if (name.size() < ItemNameWidth) name.resize(ItemNameWidth, ' ');
  return (playing ? "*" : "") + name + std::string(nick.substr(caret + 1, 4));
}

bool isPlayingItem(std::string_view item) { return !item.empty() && item.front() == '*'; }

std::string baseNameOfItem(std::string_view item) {
  if (isPlayingItem(item)) item.remove_prefix(1);
  if (item.size() < 4) return {};
  item.remove_suffix(4);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return std::string(item);
}

std::string ratingTextOfItem(std::string_view item) {
  if (isPlayingItem(item)) item.remove_prefix(1);
  if (item.size() < 4) return {};
  return std::string(item.substr(item.size() - 4));
}

// "1500" builds up as 1, 15, 150, 1500. With exactly four digits the result stays within 0 to 9999
// and cannot overflow.
int ratingOfItem(std::string_view item) {
  const std::string r = ratingTextOfItem(item);
  if (r.size() != 4) return 0;
  int value = 0;
  for (char c : r) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Reverses itemForNick: the playing mark moves from the front star back to a trailing "_", and the
// padding goes.
std::string nickForItem(std::string_view item) {
  return baseNameOfItem(item) + "^" + ratingTextOfItem(item) + (isPlayingItem(item) ? "_" : "");
}

SortMode sortModeFromCode(int code) {
  if (code >= 1 && code <= 4) return static_cast<SortMode>(code);
  return SortMode::ByName;
}

// The first press coming from a rating order gives the plain name order; further presses alternate
// between that and free players first.
SortMode afterNameButton(SortMode mode) {
  return mode == SortMode::ByName ? SortMode::ByNameFreeFirst : SortMode::ByName;
}

SortMode afterRatingButton(SortMode mode) {
  return mode == SortMode::ByRating ? SortMode::ByRatingFreeFirst : SortMode::ByRating;
}

SortButtonCaptions sortButtonCaptions(SortMode mode) {
  switch (mode) {
    case SortMode::ByName: return {"V", ""};
    case SortMode::ByNameFreeFirst: return {"*V", ""};
    case SortMode::ByRating: return {"", "V"};
    case SortMode::ByRatingFreeFirst: return {"", "*V"};
  }
  return {"V", ""};
}

// The arguments are swapped because the sort asks whether a comes before b, which holds when b
// followed by a would be out of order.
void sortPlayerList(std::vector<std::string>& items, SortMode mode) {
  // Swapping only strictly out-of-order neighbours keeps equal keys in order.
  std::stable_sort(items.begin(), items.end(),
                   [mode](const std::string& a, const std::string& b) { return outOfOrder(b, a, mode); });
}

// Stops at the first item that must follow the new one. By rating, 1500 going into 1700, 1500,
// 1400 gets index 2. An empty list gives 0.
std::size_t insertionIndex(const std::vector<std::string>& items, std::string_view item, SortMode mode) {
  std::size_t i = 0;
  while (i < items.size() && !outOfOrder(items[i], item, mode)) ++i;
  return i;
}

void insertPlayerItem(std::vector<std::string>& items, std::string item, SortMode mode) {
  // The index must be found first, since the next line moves the text out of item.
  const std::size_t at = insertionIndex(items, item, mode);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

// The whole item text is compared, so rating and playing mark must match the listed ones. After
// either changes, remove with the old nick.
bool removePlayerItem(std::vector<std::string>& items, std::string_view nick) {
  const std::string item = itemForNick(nick);
  const auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end()) return false;
  items.erase(it);
  return true;
}

std::string completeNick(std::string_view input, const std::vector<std::string>& items) {
  const std::size_t blank = input.rfind(' ');
  const std::string_view word = blank == std::string_view::npos ? input : input.substr(blank + 1);
  if (word.empty()) return std::string(input);
  const std::string wanted = lower(word);
  std::string match;
  // There is no early exit, so a later match replaces an earlier one. The word is tested against
  // the full nick, so "jo" and "jonas^15" both find "Jonas^1500".
  for (const std::string& item : items)
    if (lower(nickForItem(item)).starts_with(wanted)) match = baseNameOfItem(item);
  if (match.empty()) return std::string(input);
  if (blank == std::string_view::npos) return match;
  return std::string(input.substr(0, blank)) + " " + match;
}

// Each bound belongs to the next colour: 1399 is still blue, 1400 is green. The 0 that
// ratingOfItem gives for a malformed rating falls in the first band.
Rgb ratingColour(int rating) {
  if (rating < 1400) return {0, 0, 255};
  if (rating < 1600) return {0, 128, 0};
  if (rating < 1700) return {128, 128, 0};
  if (rating < 1800) return {128, 0, 0};
  if (rating < 1900) return {255, 128, 0};
  if (rating < 2000) return {255, 0, 0};
  if (rating < 2200) return {255, 0, 255};
  return {0, 255, 0};
}

std::string lobbyCaption(bool connected, std::string_view ownBaseName, std::size_t playerCount) {
  if (!connected) return "Quorvanta";
  return "Quorvanta [" + std::string(ownBaseName) + "] - " + std::to_string(playerCount);
}

LobbyButtons lobbyButtons(const LobbySelection& s) {
  LobbyButtons b;
  // With nothing selected every action stays off and all three selections are dropped. Past this
  // point the focused list has an item, and each case clears just the other two lists.
  if (s.focus == FocusedList::None || s.item.empty()) {
    b.clearPlayers = b.clearMyOffers = b.clearOffersToMe = true;
    return b;
  }
  b.privateChat = b.playerInfo = b.ignoreItems = true;
  const std::string base = baseNameOfItem(s.item);
  switch (s.focus) {
    case FocusedList::Players:
      b.offer = !s.inMyOffers && !s.inOffersToMe && !isPlayingItem(s.item) && base != s.ownBaseName &&
                !s.tableShown && !s.gameRunning;
      b.takeBack = s.inMyOffers;
      b.accept = s.inOffersToMe && !s.tableShown;
      b.refuse = s.inOffersToMe;
      // Watching needs a playing player and a user who is free: no opponent, no offers of their
      // own pending, and no game already being watched.
      b.observe = !s.snookerChosen && isPlayingItem(s.item) && !s.observing && !s.hasOpponent &&
                  s.myOffersEmpty && base != s.ownBaseName && base != s.opponentBaseName;
      b.clearMyOffers = b.clearOffersToMe = true;
      break;
    case FocusedList::MyOffers:
      b.takeBack = true;
      b.clearPlayers = b.clearOffersToMe = true;
      break;
    case FocusedList::OffersToMe:
      b.accept = !s.tableShown;
      b.refuse = true;
      b.clearPlayers = b.clearMyOffers = true;
      break;
    case FocusedList::None: break;
  }
  return b;
}

}  // namespace qv::lobby
