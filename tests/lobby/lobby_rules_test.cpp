/*
 * Checks the lobby's small decision functions, from page blinking to the connect button, against
 * given inputs and expected answers. The functions get what they need as arguments, so the tests
 * share no state and can run in any order.
 */
#include "lobby/lobby_rules.h"

#include <gtest/gtest.h>

namespace qv::lobby {
namespace {

TEST(OfferPageBlink, CodesPagesAndCaptions) {
  const struct {
    int code;
    bool offersToMe, myOffers;
  } cases[] = {{BlinkMyOffers, false, true}, {BlinkOffersToMe, true, false}, {BlinkBoth, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(blinksPage(c.code, OffersToMePage), c.offersToMe) << c.code;
    EXPECT_EQ(blinksPage(c.code, MyOffersPage), c.myOffers) << c.code;
    EXPECT_FALSE(blinksPage(c.code, 2)) << c.code;  // "Kita" never blinks
  }
  // The blank only changes sides, so the text shifts while the caption keeps its length.
  EXPECT_EQ(offerPageCaption("Siūlau aš", false), "Siūlau aš ");
  EXPECT_EQ(offerPageCaption("Siūlau aš", true), " Siūlau aš");
}

TEST(OfferPageBlink, KeepsGoingUntilTheOffersAreSeen) {
  // Blinking ends when no offer waits, or when the lobby is active and shows that very page; one
  // of these two alone is not enough.
  const struct {
    int offersToMe, page;
    bool active, keep;
  } cases[] = {
      {0, MyOffersPage, false, false},   // nothing waits
      {2, OffersToMePage, true, false},  // seen
      {2, MyOffersPage, true, true},     // other page showing
      {2, OffersToMePage, false, true},  // lobby not active
      {1, 2, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keepBlinking(c.offersToMe, c.page, c.active), c.keep) << c.offersToMe << " " << c.page << " " << c.active;
}

TEST(OfferPageSwitch, SelectsFirstOnlyInAListWithItemsAndNoSelection) {
  EXPECT_TRUE(selectFirstOnPageSwitch(3, false));
  EXPECT_FALSE(selectFirstOnPageSwitch(3, true));
  EXPECT_FALSE(selectFirstOnPageSwitch(0, false));
}

TEST(Hints, DelayFollowsTheSetting) {
  // The long delay is over sixteen minutes, which in practice means no hint.
  EXPECT_EQ(hintDelayMs(true), 500);
  EXPECT_EQ(hintDelayMs(false), 1000000);
}

// A private tab needs an index above 0 and a name that is neither empty nor starts with "#".
TEST(ChatTabs, OnlyNamedTabsAfterTheLobbyArePrivate) {
  EXPECT_FALSE(isPrivateChatTab(0, "#quorv"));
  EXPECT_FALSE(isPrivateChatTab(0, "rival"));  // the first tab is always the channel
  EXPECT_TRUE(isPrivateChatTab(1, "rival"));
  EXPECT_FALSE(isPrivateChatTab(2, "#trn"));
  EXPECT_FALSE(isPrivateChatTab(3, ""));
}

TEST(ConnectButton, ConnectsOfflineAndDisconnectsOnline) {
  EXPECT_EQ(connectButtonAction(false), ConnectButtonAction::Connect);
  EXPECT_EQ(connectButtonAction(true), ConnectButtonAction::Disconnect);
}

}  // namespace
}  // namespace qv::lobby
