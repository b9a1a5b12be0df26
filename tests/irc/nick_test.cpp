/*
 * Checks how a player's name, rating and playing mark are written as nick text, IRC nick and list
 * item, and how each form is read back. The strict parsers return an empty optional unless the
 * whole string is a valid player, while the lenient readers pick single parts out of text that may
 * be incomplete. Tables and loops pair accepted input with near misses at the limits, and a round
 * trip ties the writers to the parsers. The tests share no state and can run in any order.
 */
#include "irc/nick.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using qv::irc::PlayerNick;

// An empty player means that the nick must be refused, so one table holds both accepted and
// refused forms.
struct NickCase {
  const char* ircNick;
  std::optional<PlayerNick> player;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NickCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const NickCase& c, std::ostream* out) { *out << c.ircNick; }

class IrcNickTable : public ::testing::TestWithParam<NickCase> {};

TEST_P(IrcNickTable, ReadsOnlyWholePlayerNicks) {
  EXPECT_EQ(qv::irc::parseIrcNick(GetParam().ircNick), GetParam().player) << GetParam().ircNick;
}

// The rows pin both ends of each range: names of 3 and 20 characters pass while 2 and 21 fail, and
// ratings 1001 and 3000 pass while 1000 and 3001 fail.
INSTANTIATE_TEST_SUITE_P(
    Forms, IrcNickTable,
    ::testing::Values(NickCase{"player^1500fdsa", PlayerNick{"player", 1500, false}},
                      NickCase{"player^1500_fdsa", PlayerNick{"player", 1500, true}},
                      NickCase{"a-b[c]\\{d}_e^3000fdsa", PlayerNick{"a-b[c]\\{d}_e", 3000, false}},
                      NickCase{"abc^1001fdsa", PlayerNick{"abc", 1001, false}},
                      NickCase{"abcdefghijklmnopqrst^2000_fdsa", PlayerNick{"abcdefghijklmnopqrst", 2000, true}},
                      // Not players: no suffix, no caret, short or malformed
                      // names, ratings that are not four digits in 1001..3000.
                      NickCase{"player^1500", std::nullopt}, NickCase{"someone", std::nullopt},
                      NickCase{"someonefdsa", std::nullopt}, NickCase{"fdsa", std::nullopt},
                      NickCase{"^1500fdsa", std::nullopt}, NickCase{"ab^1500fdsa", std::nullopt},
                      NickCase{"1abc^1500fdsa", std::nullopt}, NickCase{"-abc^1500fdsa", std::nullopt},
                      NickCase{"abc_^1500fdsa", std::nullopt}, NickCase{"ab.c^1500fdsa", std::nullopt},
                      NickCase{"abc^1000fdsa", std::nullopt}, NickCase{"abc^3001fdsa", std::nullopt},
                      NickCase{"abc^150fdsa", std::nullopt}, NickCase{"abc^15000fdsa", std::nullopt},
                      NickCase{"abc^15a0fdsa", std::nullopt}, NickCase{"abc^1500__fdsa", std::nullopt},
                      NickCase{"abc^1500^1500fdsa", std::nullopt}, NickCase{"abc^1500fdsafdsa", std::nullopt},
                      NickCase{"abcdefghijklmnopqrstu^2000fdsa", std::nullopt}));

// A list item pads the name to 18 columns, so "player" gets 12 spaces before 1500, and the star
// stands in front of that column. The longest IRC nick adds up as 20 + 1 + 4 + 1 + 4 = 30.
TEST(PlayerNick, BuildsTheOwnNickAndItsForms) {
  const auto own = qv::irc::ownNick("player", 1500);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->text(), "player^1500");
  EXPECT_EQ(own->ircNick(), "player^1500fdsa");
  EXPECT_EQ(own->listItem(), "player            1500");
  const auto playing = qv::irc::ownNick("player", 1500, true);
  EXPECT_EQ(playing->text(), "player^1500_");
  EXPECT_EQ(playing->ircNick(), "player^1500_fdsa");
  EXPECT_EQ(playing->listItem(), "*player            1500");
  // The longest name fits the server's 30 characters.
  EXPECT_EQ(qv::irc::ownNick("abcdefghijklmnopqrst", 2000, true)->ircNick().size(), qv::irc::MaxNickLength);
}

TEST(PlayerNick, OwnNickRefusesBadNamesAndKeepsFourDigits) {
  for (const char* bad : {"", "ab", "1abc", "-abc", "abc_", "a b c", "abc^", "abcfdsa^1", "abcdefghijklmnopqrstu"})
    EXPECT_FALSE(qv::irc::ownNick(bad, 1500)) << bad;
  // A rating outside the range is moved to the nearest limit instead of being refused: 999 and -5
  // become 1001, and 3050 becomes 3000.
  EXPECT_EQ(qv::irc::ownNick("abc", 999)->text(), "abc^1001");
  EXPECT_EQ(qv::irc::ownNick("abc", -5)->text(), "abc^1001");
  EXPECT_EQ(qv::irc::ownNick("abc", 3050)->text(), "abc^3000");
}

// The 18-letter name fills the item column exactly and the 20-letter one overflows it, so
// parseListItem cannot count on a space before the rating.
TEST(PlayerNick, EveryFormReadsBackToTheSamePlayer) {
  for (const PlayerNick& player : {PlayerNick{"abc", 1001, false}, PlayerNick{"player", 1500, true},
                                   PlayerNick{"a-b[c]\\{d}_e", 2999, false},
                                   PlayerNick{"abcdefghijklmnopqr", 1700, true},
                                   PlayerNick{"abcdefghijklmnopqrst", 3000, true}}) {
    EXPECT_EQ(qv::irc::parseIrcNick(player.ircNick()), player) << player.text();
    EXPECT_EQ(qv::irc::parseNickText(player.text()), player) << player.text();
    EXPECT_EQ(qv::irc::parseListItem(player.listItem()), player) << player.text();
  }
}

TEST(PlayerNick, NameWiderThanTheItemColumnIsNotCut) {
  const PlayerNick player{"abcdefghijklmnopqrst", 1500, false};
  EXPECT_EQ(player.listItem(), "abcdefghijklmnopqrst1500");
}

// The strict name and rating rules hold here too: "ab" is too short, 0999 is below the range, and
// only one leading star is taken.
TEST(PlayerNick, MalformedListItemsAreRefused) {
  for (const char* bad : {"", "*", "1500", "*1500", "ab                1500", "player            150x",
                          "player            0999", "player^1500", "**player           1500"})
    EXPECT_FALSE(qv::irc::parseListItem(bad)) << bad;
}

// One leading "@" or "+" is dropped, but a second one makes the entry invalid.
TEST(NamesEntry, ListsPlayersWithOrWithoutTheirMark) {
  EXPECT_EQ(qv::irc::parseNamesEntry("player^1500_fdsa")->listItem(), "*player            1500");
  EXPECT_EQ(qv::irc::parseNamesEntry("@player^1500fdsa")->listItem(), "player            1500");
  EXPECT_EQ(qv::irc::parseNamesEntry("+player^1500fdsa"), (PlayerNick{"player", 1500, false}));
  for (const char* notPlayer : {"someone", "someonefdsa", "@someone", "@", "", "@@player^1500fdsa", "@ab^1500fdsa"})
    EXPECT_FALSE(qv::irc::parseNamesEntry(notPlayer)) << notPlayer;
}

// A bare "fdsa" is refused because no nick would be left in front of it.
TEST(NickText, SuffixComesOffOnlyWhenPresent) {
  EXPECT_EQ(qv::irc::withoutSuffix("player^1500fdsa"), "player^1500");
  EXPECT_EQ(qv::irc::withoutSuffix("player^1500_fdsa"), "player^1500_");
  EXPECT_FALSE(qv::irc::withoutSuffix("player^1500"));
  EXPECT_FALSE(qv::irc::withoutSuffix("fdsa"));
  EXPECT_FALSE(qv::irc::withoutSuffix("abc"));
}

TEST(NickText, LenientReadersNeverOverrun) {
  EXPECT_EQ(qv::irc::baseNameOf("player^1500_"), "player");
  EXPECT_EQ(qv::irc::baseNameOf("player"), "");
  EXPECT_EQ(qv::irc::baseNameOf("^1500"), "");
  EXPECT_EQ(qv::irc::ratingOf("player^1500_"), 1500);
  // No range check here: 0999 reads as 999, although the strict parsers refuse it. Fewer than four
  // digits still give no rating.
  EXPECT_EQ(qv::irc::ratingOf("player^0999"), 999);
  EXPECT_FALSE(qv::irc::ratingOf("player^15"));
  EXPECT_FALSE(qv::irc::ratingOf("player^"));
  EXPECT_FALSE(qv::irc::ratingOf("player"));
  EXPECT_TRUE(qv::irc::isPlaying("player^1500_"));
  EXPECT_FALSE(qv::irc::isPlaying("player^1500"));
  EXPECT_FALSE(qv::irc::isPlaying(""));
}

}  // namespace
