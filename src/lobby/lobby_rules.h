// Rules of the lobby window that are not about the player list: the blinking
// offer pages, the hint delay, the chat tabs and the connect button. No Qt.
#pragma once

#include <string>
#include <string_view>

namespace qv::lobby {

// Offer pages: 0 "Siūlo man" (offers to me), 1 "Siūlau aš" (my offers).
inline constexpr int OffersToMePage = 0;
inline constexpr int MyOffersPage = 1;

// What the blink timer's code makes blink: 499 "Siūlau aš", 498 "Siūlo man",
// 500 both.
inline constexpr int BlinkMyOffers = 499;
inline constexpr int BlinkOffersToMe = 498;
inline constexpr int BlinkBoth = 500;
bool blinksPage(int blinkCode, int page);

// A page caption: normally the name with a blank after it; blinking moves the
// blank in front on every other tick.
std::string offerPageCaption(std::string_view name, bool blankInFront);

// After a tick the timer keeps running while offers to me wait and the user
// has not seen them: their page is not showing or the lobby is not active.
bool keepBlinking(int offersToMeCount, int currentPage, bool lobbyActive);

// A page switched to whose list has items but no selection selects its first.
bool selectFirstOnPageSwitch(int itemCount, bool hasSelection);

// "Rodyti paaiškinimus virš objektų": hints after 500 ms, otherwise after
// 1000000 ms (never, in practice).
inline constexpr int HintDelayMs = 500;
inline constexpr int NoHintDelayMs = 1000000;
int hintDelayMs(bool showHints);

// Chat tabs: the first is the lobby channel; a tab named empty or "#…" shows
// the lobby chat too. Only the others are private tabs, which can be closed.
bool isPrivateChatTab(int index, std::string_view name);

// The toolbar's connect/disconnect button.
enum class ConnectButtonAction { Connect, Disconnect };
ConnectButtonAction connectButtonAction(bool connected);

}  // namespace qv::lobby
