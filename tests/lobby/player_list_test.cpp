/*
 * Checks the player list rules, which work on plain strings. A nick such as player^1500 is turned
 * into a list item, and sorting, insertion, removal, completion and colouring read name, rating
 * and playing state back out of that text. The first test pins the item's form literally; later
 * ones build input and expected lists through itemForNick. Each sort case runs both as a sort of
 * the whole list and as insertions one by one, because the two must agree. The button rules are
 * then checked by changing one common starting selection a little per case.
 */
#include "lobby/player_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qv::lobby {
namespace {

// Keeps the order of the nicks and does not sort, so a caller that tests insertion must list them
// already in the order of its mode.
std::vector<std::string> items(std::initializer_list<const char*> nicks) {
  std::vector<std::string> out;
  for (const char* n : nicks) out.push_back(itemForNick(n));
  return out;
}

TEST(PlayerItem, FormAndReverse) {
  EXPECT_EQ(itemForNick("player^1500"), "player            1500");
  // The underscore at the end of a playing nick becomes a star at the front of the item, and
  // nickForItem turns it back.
  EXPECT_EQ(itemForNick("player^1500_"), "*player            1500");
  // A nick without "^" has no rating to show and gives an empty item.
  EXPECT_EQ(itemForNick("noRating"), "");
  // The long name must survive the way there and back, so an item may not cut it to fit a column.
  for (const char* nick : {"player^1500", "player^1500_", "averyveryverylongname^2011"}) {
    EXPECT_EQ(nickForItem(itemForNick(nick)), nick);
  }
  EXPECT_EQ(baseNameOfItem("*adomas            1720"), "adomas");
  // The star in front must not shift where the rating is read from.
  EXPECT_EQ(ratingOfItem("*adomas            1720"), 1720);
  EXPECT_EQ(ratingOfItem("x"), 0);
  EXPECT_EQ(baseNameOfItem(""), "");
}

// Nicks come from the IRC server; odd ones must give odd items, not crashes.
TEST(PlayerItem, MalformedInputIsHarmless) {
  for (const char* nick : {"^", "^_", "a^", "a^1", "a^12345678", "^^^^", "_", "*^1500"}) {
    // What these items look like is left open; the calls only have to return without a crash or an
    // exception.
    const std::string item = itemForNick(nick);
    (void)baseNameOfItem(item);
    (void)ratingOfItem(item);
    (void)nickForItem(item);
  }
  for (const char* item : {"", "*", "**", "abc", "*abc", "    ", "*1234"}) {
    EXPECT_NO_THROW((void)nickForItem(item)) << item;
    // Even "*1234", which reads as 1234, is below the 1400 where green begins, so blue fits the
    // whole row.
    EXPECT_EQ(ratingColour(ratingOfItem(item)), (Rgb{0, 0, 255})) << item;
  }
  EXPECT_EQ(ratingOfItem("*1234"), 1234);
  std::vector<std::string> odd{"", "*", "x", itemForNick("a^1500")};
  sortPlayerList(odd, SortMode::ByRatingFreeFirst);
  insertPlayerItem(odd, "", SortMode::ByName);
  // Four items and the inserted empty one: odd items are kept and sorted along, not dropped.
  EXPECT_EQ(odd.size(), 5u);
  // An empty input stays empty, although the list holds an item with no name that it could match.
  EXPECT_EQ(completeNick("", odd), "");
}

struct SortCase {
  // Also becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  SortMode mode;
  // Nicks, not items; the test converts both lists before it compares them.
  std::vector<const char*> in;
  std::vector<const char*> out;
  // GoogleTest finds this by its name and prints the case with it; otherwise it would show the
  // bytes of the struct.
  friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
};

class SortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTest, OrdersAsTheModeSays) {
  const SortCase& c = GetParam();
  std::vector<std::string> list;
  for (const char* n : c.in) list.push_back(itemForNick(n));
  sortPlayerList(list, c.mode);
  std::vector<std::string> expected;
  for (const char* n : c.out) expected.push_back(itemForNick(n));
  EXPECT_EQ(list, expected);

  // Inserting one by one gives the same order as sorting the whole list.
  std::vector<std::string> inserted;
  // The list starts empty and is in order before every step, which is what insertion relies on.
  for (const char* n : c.in) insertPlayerItem(inserted, itemForNick(n), c.mode);
  EXPECT_EQ(inserted, expected);
}

// In byRatingFreeFirst, a has the highest rating, 2900, but is playing, so the free c (1600) and b
// (1001) come first, and only then a and d (2000), again by rating. Where keys are equal, as with
// x and z at 1500, the order of arrival decides, which needs a stable sort.
INSTANTIATE_TEST_SUITE_P(
    Modes, SortTest,
    ::testing::Values(
        SortCase{"byName", SortMode::ByName, {"rival^1500", "adomas^1600_", "Player^1400"},
                 {"adomas^1600_", "Player^1400", "rival^1500"}},
        SortCase{"byNameFreeFirst", SortMode::ByNameFreeFirst, {"rival^1500", "adomas^1600_", "player^1400"},
                 {"player^1400", "rival^1500", "adomas^1600_"}},
        SortCase{"byRating", SortMode::ByRating, {"a^1400", "b^1600", "c^1499"}, {"b^1600", "c^1499", "a^1400"}},
        SortCase{"byRatingFreeFirst", SortMode::ByRatingFreeFirst, {"a^2900_", "b^1001", "c^1600", "d^2000_"},
                 {"c^1600", "b^1001", "a^2900_", "d^2000_"}},
        // Free players first, then playing ones, each by name.
        SortCase{"byNameFreeFirstMixed", SortMode::ByNameFreeFirst, {"rival^1500", "adomas^1600_", "player^1400"},
                 {"player^1400", "rival^1500", "adomas^1600_"}},
        SortCase{"byNamePlayingAmongFree", SortMode::ByName, {"zed^1500_", "bob^1500", "amy^1500_"},
                 {"amy^1500_", "bob^1500", "zed^1500_"}},
        // Without "free first" playing players keep their place by rating.
        SortCase{"byRatingPlayingAmongFree", SortMode::ByRating, {"a^1400", "b^2000_", "c^1700"},
                 {"b^2000_", "c^1700", "a^1400"}},
        // Equal keys keep the order in which they came.
        SortCase{"byRatingEqualKeysStable", SortMode::ByRating, {"x^1500", "y^1600", "z^1500"},
                 {"y^1600", "x^1500", "z^1500"}},
        SortCase{"byNameIgnoresCase", SortMode::ByName, {"Zita^1500", "adam^1500", "Bob^1500"},
                 {"adam^1500", "Bob^1500", "Zita^1500"}}),
    [](const ::testing::TestParamInfo<SortCase>& param) { return std::string(param.param.name); });

// Going behind equal keys is what makes insertion agree with a stable sort of the whole list;
// going before them would turn their order round.
TEST(PlayerInsert, EqualKeyGoesAfterExisting) {
  std::vector<std::string> list = items({"anna^1500", "bob^1600"});
  // Same name key as "bob" (letter case is ignored), different rating.
  EXPECT_EQ(insertionIndex(list, itemForNick("Bob^1900"), SortMode::ByName), 2u);
  EXPECT_EQ(insertionIndex(list, itemForNick("aaron^1900"), SortMode::ByName), 0u);
  std::vector<std::string> byRating = items({"x^1600", "y^1500"});
  // Ratings run downwards: 1500 ties with y and goes behind it, to index 2, while 1550 falls
  // between 1600 and 1500, to index 1.
  EXPECT_EQ(insertionIndex(byRating, itemForNick("z^1500"), SortMode::ByRating), 2u);
  EXPECT_EQ(insertionIndex(byRating, itemForNick("z^1550"), SortMode::ByRating), 1u);
}

TEST(PlayerRemove, RemovesOnlyThatNick) {
  std::vector<std::string> list = items({"anna^1500", "bob^1600_"});
  // A removal that finds nothing reports false and must leave the list alone, since the next call
  // still needs the item.
  EXPECT_FALSE(removePlayerItem(list, "bob^1600"));  // the playing item is a different nick
  EXPECT_TRUE(removePlayerItem(list, "bob^1600_"));
  EXPECT_EQ(list, items({"anna^1500"}));
}

TEST(RatingColour, Boundaries) {
  // A band begins exactly at its lower bound: 1399 is still blue and 1400 already green, and the
  // colour changes in the same way between 2199 and 2200.
  const struct {
    int rating;
    Rgb colour;
  } cases[] = {{1001, {0, 0, 255}},    {1399, {0, 0, 255}},     {1400, {0, 128, 0}},   {1599, {0, 128, 0}},
               {1600, {128, 128, 0}},  {1700, {128, 0, 0}},     {1800, {255, 128, 0}}, {1900, {255, 0, 0}},
               {2000, {255, 0, 255}},  {2199, {255, 0, 255}},   {2200, {0, 255, 0}},   {3000, {0, 255, 0}}};
  for (const auto& c : cases) EXPECT_EQ(ratingColour(c.rating), c.colour) << c.rating;
}

TEST(SortButtons, ModesAndCaptions) {
  // A button pressed in its own kind of order switches "free first" on or off; pressed in the
  // other kind it goes to its plain mode, whatever "free first" was before.
  EXPECT_EQ(afterNameButton(SortMode::ByName), SortMode::ByNameFreeFirst);
  EXPECT_EQ(afterNameButton(SortMode::ByNameFreeFirst), SortMode::ByName);
  EXPECT_EQ(afterNameButton(SortMode::ByRating), SortMode::ByName);
  EXPECT_EQ(afterNameButton(SortMode::ByRatingFreeFirst), SortMode::ByName);
  EXPECT_EQ(afterRatingButton(SortMode::ByRating), SortMode::ByRatingFreeFirst);
  EXPECT_EQ(afterRatingButton(SortMode::ByRatingFreeFirst), SortMode::ByRating);
  EXPECT_EQ(afterRatingButton(SortMode::ByName), SortMode::ByRating);
  EXPECT_EQ(afterRatingButton(SortMode::ByNameFreeFirst), SortMode::ByRating);
  // The star stands for "free first", and the button of the order not in use has an empty caption.
  EXPECT_EQ(sortButtonCaptions(SortMode::ByNameFreeFirst).nameButton, "*V");
  EXPECT_EQ(sortButtonCaptions(SortMode::ByNameFreeFirst).ratingButton, "");
  EXPECT_EQ(sortButtonCaptions(SortMode::ByRating).ratingButton, "V");
  EXPECT_EQ(sortModeFromCode(0), SortMode::ByName);
  // A code that names no mode falls back to sorting by name.
  EXPECT_EQ(sortModeFromCode(7), SortMode::ByName);
}

TEST(LobbyCaption, ConnectedShowsNameAndCount) {
  // Name and count are passed here too, but must not show while offline.
  EXPECT_EQ(lobbyCaption(false, "me", 3), "Quorvanta");
  EXPECT_EQ(lobbyCaption(true, "me", 3), "Quorvanta [me] - 3");
}

TEST(NickCompletion, LastMatchWinsIgnoringCase) {
  const std::vector<std::string> list = items({"Jonas^1500", "jonukas^1600_", "petras^1700"});
  // Only the word behind the last blank is completed. Both nicks start with "jo" and the later one
  // in the list wins; "JONA" fits only Jonas, whose own spelling replaces what was typed.
  EXPECT_EQ(completeNick("labas jo", list), "labas jonukas");
  EXPECT_EQ(completeNick("JONA", list), "Jonas");
  EXPECT_EQ(completeNick("labas x", list), "labas x");
  // With nothing typed behind the blank there is no word to complete, so the text comes back
  // unchanged.
  EXPECT_EQ(completeNick("labas ", list), "labas ");
}

// The button rules by focused list; `base` is what every case starts from.
TEST(LobbyButtonRules, ByFocusAndSelection) {
  LobbySelection base;
  base.item = itemForNick("rival^1500");
  // A name without rating or underscore, so both me^1500 and me^1500_ below count as the player's
  // own item.
  base.ownBaseName = "me";

  struct Case {
    const char* name;
    LobbySelection s;
    LobbyButtons expected;
  };
  // Works on a copy of base, so the change of one case cannot leak into the next.
  auto with = [&](auto change) {
    LobbySelection s = base;
    change(s);
    return s;
  };
  // Starts from a default LobbyButtons; a case names just the flags it expects to be set.
  auto buttons = [](auto change) {
    LobbyButtons b;
    change(b);
    return b;
  };
  // The clear flags go to the lists other than the focused one, so two are set when a list has
  // both focus and a selected item, and all three otherwise.
  const Case cases[] = {
      {"nothing focused", with([](LobbySelection& s) { s.focus = FocusedList::None; }),
       buttons([](LobbyButtons& b) { b.clearPlayers = b.clearMyOffers = b.clearOffersToMe = true; })},
      {"free player", with([](LobbySelection& s) { s.focus = FocusedList::Players; }),
       buttons([](LobbyButtons& b) {
         b.offer = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"own item", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("me^1500");
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"player already offered to", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.inMyOffers = true;
         // Goes with inMyOffers: a list that contains the player cannot be empty.
         s.myOffersEmpty = false;
       }),
       buttons([](LobbyButtons& b) {
         // Taking back stands in the place of offering, so the same player cannot be offered to
         // twice.
         b.takeBack = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"player who offered, table shown", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.inOffersToMe = true;
         s.tableShown = true;
       }),
       buttons([](LobbyButtons& b) {
         // With the table shown an offer can still be refused, but not accepted.
         b.refuse = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"playing player can be watched", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
       }),
       buttons([](LobbyButtons& b) {
         // A playing player can be watched but gets no offer.
         b.observe = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching in snooker", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
         s.snookerChosen = true;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"my offers", with([](LobbySelection& s) { s.focus = FocusedList::MyOffers; }),
       buttons([](LobbyButtons& b) {
         b.takeBack = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearPlayers = b.clearOffersToMe = true;
       })},
      {"offers to me", with([](LobbySelection& s) { s.focus = FocusedList::OffersToMe; }),
       buttons([](LobbyButtons& b) {
         b.accept = b.refuse = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearPlayers = b.clearMyOffers = true;
       })},
      {"no offering during a game", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.gameRunning = true;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no offering while the table is shown", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.tableShown = true;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching while observing", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
         // The item is the one that could be watched above; here and in the next three cases a
         // single further change must be enough to forbid it.
         s.observing = true;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching with an opponent", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
         s.hasOpponent = true;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching with offers of mine out", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
         // inMyOffers is left alone: an offer to somebody else already rules out watching.
         s.myOffersEmpty = false;
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching the opponent", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("rival^1500_");
         // Only the name is set and hasOpponent keeps its default, so the match of names alone
         // must forbid watching.
         s.opponentBaseName = "rival";
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"no watching oneself", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         s.item = itemForNick("me^1500_");
       }),
       buttons([](LobbyButtons& b) {
         b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearMyOffers = b.clearOffersToMe = true;
       })},
      {"focus without a selection", with([](LobbySelection& s) {
         s.focus = FocusedList::Players;
         // An empty item outweighs the focus and gives the same buttons as no focus at all.
         s.item.clear();
       }),
       buttons([](LobbyButtons& b) { b.clearPlayers = b.clearMyOffers = b.clearOffersToMe = true; })},
      {"offers to me, table shown", with([](LobbySelection& s) {
         s.focus = FocusedList::OffersToMe;
         s.tableShown = true;
       }),
       buttons([](LobbyButtons& b) {
         b.refuse = b.privateChat = b.playerInfo = b.ignoreItems = true;
         b.clearPlayers = b.clearMyOffers = true;
       })},
  };
  for (const Case& c : cases) EXPECT_EQ(lobbyButtons(c.s), c.expected) << c.name;
}

}  // namespace
}  // namespace qv::lobby
