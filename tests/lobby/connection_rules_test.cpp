#include "lobby/connection_rules.h"

#include <gtest/gtest.h>

namespace qv::lobby {
namespace {

TEST(OperatorNicks, CommaSeparatedTrimmedOnceEach) {
  const struct {
    const char* text;
    std::vector<std::string> nicks;
  } cases[] = {
      {"", {}},
      {" , ,", {}},
      {"admin^2000", {"admin^2000"}},
      {" admin^2000 , op^1500,admin^2000,", {"admin^2000", "op^1500"}},
      {"a b,c", {"a b", "c"}},  // inner blanks are the nick's own; it simply never matches
  };
  for (const auto& c : cases) EXPECT_EQ(operatorNicksFromText(c.text), c.nicks) << '"' << c.text << '"';
  // As the server shows them: the suffix added where it is missing.
  EXPECT_EQ(operatorIrcNicksFromText(" admin^2000 , op^1500fdsa,"),
            (std::vector<std::string>{"admin^2000fdsa", "op^1500fdsa"}));
}

TEST(IdleClock, DisconnectsAtThe1800thIdleSecondOnce) {
  IdleClock clock;
  for (int i = 1; i < IdleDisconnectSeconds; ++i) ASSERT_FALSE(clock.tick(true, false)) << i;
  EXPECT_TRUE(clock.tick(true, false));
  EXPECT_EQ(clock.seconds(), 0);  // counting starts over
  EXPECT_FALSE(clock.tick(true, false));
}

TEST(IdleClock, TypingAGameAndTheKeepFlagHoldItOff) {
  IdleClock clock;
  for (int i = 0; i < IdleDisconnectSeconds - 1; ++i) clock.tick(true, false);
  clock.reset();  // a typed line
  EXPECT_FALSE(clock.tick(true, false));
  for (int i = 0; i < IdleDisconnectSeconds - 2; ++i) clock.tick(true, false);
  EXPECT_FALSE(clock.tick(false, false));  // a game running: not idle
  EXPECT_EQ(clock.seconds(), 0);
  for (int i = 0; i < 3 * IdleDisconnectSeconds; ++i) ASSERT_FALSE(clock.tick(true, true)) << i;
}

TEST(RawLog, SeparatorBeforeEachLineAndThePingForm) {
  EXPECT_EQ(rawLogEntry(":a!b@c PRIVMSG #x :hi"), (std::vector<std::string>{"---------------", ":a!b@c PRIVMSG #x :hi"}));
  EXPECT_EQ(rawLogPing("irc.quorvanta.local"), "### PING :irc.quorvanta.local");
  EXPECT_FALSE(isSendableRawCommand(" \t "));
  EXPECT_TRUE(isSendableRawCommand("names #qvrtpl"));
}

}  // namespace
}  // namespace qv::lobby
