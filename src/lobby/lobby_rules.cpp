/*
 * Answers small display questions of the lobby from the values passed in, keeping no state between
 * calls.
 */
#include "lobby/lobby_rules.h"

namespace qv::lobby {

bool blinksPage(int blinkCode, int page) {
  if (blinkCode == BlinkBoth) return page == OffersToMePage || page == MyOffersPage;
  if (blinkCode == BlinkMyOffers) return page == MyOffersPage;
  if (blinkCode == BlinkOffersToMe) return page == OffersToMePage;
  return false;
}

// The blank changes sides and is never dropped, so both forms of a caption have the same length.
std::string offerPageCaption(std::string_view name, bool blankInFront) {
  return blankInFront ? " " + std::string(name) : std::string(name) + " ";
}

// Having the offers page open is not enough to end the blinking; the lobby must be active too.
bool keepBlinking(int offersToMeCount, int currentPage, bool lobbyActive) {
  return offersToMeCount > 0 && (currentPage != OffersToMePage || !lobbyActive);
}

bool selectFirstOnPageSwitch(int itemCount, bool hasSelection) { return itemCount > 0 && !hasSelection; }

int hintDelayMs(bool showHints) { return showHints ? HintDelayMs : NoHintDelayMs; }

bool isPrivateChatTab(int index, std::string_view name) {
  // The test for an empty name must come before front(), which needs at least one character.
  return index > 0 && !name.empty() && name.front() != '#';
}

ConnectButtonAction connectButtonAction(bool connected) {
  return connected ? ConnectButtonAction::Disconnect : ConnectButtonAction::Connect;
}

}  // namespace qv::lobby
