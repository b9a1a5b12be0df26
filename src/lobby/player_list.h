// The lobby's player and offer lists as plain data: item texts, sort order,
// insertion, rating colours, the sort buttons and the action-button rules.
// No Qt here; the window draws what these functions decide.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lobby {

// A list item: "*" when the player is in a game, the base name padded with
// blanks to 18 characters, then the four-digit rating.
inline constexpr std::size_t ItemNameWidth = 18;

// nick without the fixed suffix ("player^1500" or "player^1500_") -> item;
// empty when the nick has no "^".
std::string itemForNick(std::string_view nick);
// item -> nick without the suffix.
std::string nickForItem(std::string_view item);
bool isPlayingItem(std::string_view item);
std::string baseNameOfItem(std::string_view item);
// The four rating characters; empty for an item too short to hold them.
std::string ratingTextOfItem(std::string_view item);
// The rating as a number; 0 when it is not four digits.
int ratingOfItem(std::string_view item);

// Sort modes, stored in the settings.
enum class SortMode : int { ByName = 1, ByRating = 2, ByNameFreeFirst = 3, ByRatingFreeFirst = 4 };
// A stored value outside 1..4 counts as by name.
SortMode sortModeFromCode(int code);

SortMode afterNameButton(SortMode mode);
SortMode afterRatingButton(SortMode mode);
struct SortButtonCaptions {
  std::string nameButton;
  std::string ratingButton;
};
SortButtonCaptions sortButtonCaptions(SortMode mode);

// Re-sorts a whole list; equal keys keep their order.
void sortPlayerList(std::vector<std::string>& items, SortMode mode);
// The index `item` takes in a sorted list: after existing items with an equal key.
std::size_t insertionIndex(const std::vector<std::string>& items, std::string_view item, SortMode mode);
void insertPlayerItem(std::vector<std::string>& items, std::string item, SortMode mode);
// Removes the first item of `nick` (suffix-free nick); false when none.
bool removePlayerItem(std::vector<std::string>& items, std::string_view nick);

// Tab completion of the lobby input: the input's last word (after its last
// blank) is replaced by the base name of the last item whose nick begins with
// it, ignoring letter case. Unchanged without a match or with no word.
std::string completeNick(std::string_view input, const std::vector<std::string>& items);

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb ratingColour(int rating);

// The lobby caption: "Quorvanta", or while connected
// "Quorvanta [" + own base name + "] - " + number of players.
std::string lobbyCaption(bool connected, std::string_view ownBaseName, std::size_t playerCount);

// Which list has the focus and a selected item, and what the window knows.
enum class FocusedList { None, Players, MyOffers, OffersToMe };
struct LobbySelection {
  FocusedList focus = FocusedList::None;
  std::string item;  // the selected item of the focused list
  bool inMyOffers = false;
  bool inOffersToMe = false;
  bool myOffersEmpty = true;
  bool tableShown = false;
  bool gameRunning = false;
  bool observing = false;
  bool hasOpponent = false;
  bool snookerChosen = false;
  std::string ownBaseName;
  std::string opponentBaseName;
};
struct LobbyButtons {
  bool offer = false, takeBack = false, accept = false, refuse = false;
  bool privateChat = false, playerInfo = false, observe = false, ignoreItems = false;
  // Lists whose selection is dropped.
  bool clearPlayers = false, clearMyOffers = false, clearOffersToMe = false;
  bool operator==(const LobbyButtons&) const = default;
};
LobbyButtons lobbyButtons(const LobbySelection& s);

}  // namespace qv::lobby
