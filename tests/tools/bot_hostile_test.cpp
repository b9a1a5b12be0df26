// quorvanta-bot against a hostile opponent: a raw IRC player of the test's
// own on a real ngircd that sends, withholds or repeats the game's lines as
// it likes. Whatever it does, the result follows the shots.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <string>

#include "bot_run_fixture.h"
#include "irc/nick.h"
#include "support/hostile_peer.h"
#include "support/unique_names.h"
#include "web/player_record.h"

namespace {

using qv::test::BotProcess;
using qv::test::BotRun;
using qv::test::BreakAndRunOfRack23;
using qv::test::ExitWaitMs;
using qv::test::GameWaitMs;
using qv::test::HostilePeer;
using qv::test::storedRecord;
using qv::test::uniqueName;

class BotAgainstHostilePeer : public BotRun {
 protected:
  // The bot `name` in the lobby, and the peer in the lobby beside it.
  std::string botIrcNick(const std::string& name, bool playing = false) const {
    return qv::irc::PlayerNick{name, 1500, playing}.ircNick();
  }
  // The peer challenges the accepting bot `name` and takes its playing nick
  // once accepted: the rack's seed, or 0 when no acceptance came.
  int challenge(HostilePeer& peer, const BotProcess& bot, const std::string& name) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bot.events("joined").empty(); }, ExitWaitMs));
    peer.tell(botIrcNick(name), "pasiulymas:1");
    const auto seed = peer.waitFor(botIrcNick(name), "sutikimas:");
    if (!seed) return 0;
    peer.takePlayingNick();
    EXPECT_TRUE(peer.waitForNickChange(botIrcNick(name, true)));
    return std::stoi(*seed);
  }
  qv::test::TempDir temp_{"qv-hostile"};
};

int countLines(const HostilePeer& peer, const std::string& text) {
  const auto& lines = peer.raw.lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    const auto m = qv::irc::parseLine(l);
    return m && m->is("PRIVMSG") && m->trailing() == text;
  }));
}

// The peer clears the table from its break and quits the moment its last
// stroke is sent: the game is its win, not an escape.
TEST_F(BotAgainstHostilePeer, AWinningShotStandsWhenItsShooterLeavesAtOnce) {
  const std::string name = uniqueName("host");
  BotProcess bot(logFile("host.log"), common(name, "127.0.0.2", "pool", "90") +
                                          QStringList{"--register", "--accept", "--seed", "23", "--pause", "50"},
                 QString::fromStdString(temp_.path().string()));
  HostilePeer peer("127.0.0.4", {uniqueName("runr"), 1500, false});
  ASSERT_TRUE(peer.enter(ircPort()));
  ASSERT_EQ(challenge(peer, bot, name), 23);
  const std::string to = botIrcNick(name, true);
  for (std::size_t i = 0; i < BreakAndRunOfRack23.size(); ++i) {
    peer.tell(to, "smugis:" + BreakAndRunOfRack23[i]);
    if (i + 1 < BreakAndRunOfRack23.size()) {
      ASSERT_TRUE(peer.waitFor(to, "patvirtinimas:")) << "shot " << i;
    }
  }
  peer.quit("gone");

  EXPECT_EQ(bot.waitForExit(GameWaitMs), 0) << bot.errors();
  const auto results = bot.events("result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].value("result").toString(), "lost");
  const auto records = bot.events("record");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].contains("uploaded")) << "a lost game is not uploaded";
  EXPECT_EQ(storedRecord(root(), name, qv::web::GameChoice::Pool).at(qv::web::field::WonLost), "0-1");
}

// The peer offers a draw again and again: the bot answers the first offer
// and refuses the rest without answering.
TEST_F(BotAgainstHostilePeer, ADrawIsOfferedOnceAGameAndAFloodOfOffersIsNotAnswered) {
  const std::string name = uniqueName("calm");
  BotProcess bot(logFile("calm.log"), common(name, "127.0.0.2", "pool", "60") +
                                          QStringList{"--register", "--accept", "--seed", "23"},
                 QString::fromStdString(temp_.path().string()));
  HostilePeer peer("127.0.0.4", {uniqueName("offr"), 1500, false});
  ASSERT_TRUE(peer.enter(ircPort()));
  ASSERT_EQ(challenge(peer, bot, name), 23);
  const std::string to = botIrcNick(name, true);
  constexpr int Offers = 30;
  for (int i = 0; i < Offers; ++i) peer.tell(to, "siulaulygiasias:1");
  ASSERT_TRUE(peer.waitFor(to, "nesutinkulygiosiom:")) << "an open table: the bot plays on";
  peer.tell(to, "pabegau:1");
  EXPECT_EQ(bot.waitForExit(GameWaitMs), 0) << bot.errors();
  EXPECT_EQ(bot.events("result").at(0).value("result").toString(), "won");
  int asked = 0, refused = 0;
  for (const QJsonObject& e : bot.events("draw-offer")) asked += e.value("from").toString() == "opponent" ? 1 : 0;
  for (const QJsonObject& e : bot.events("refused"))
    refused += e.value("what").toString().contains("siulaulygiasias:") ? 1 : 0;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(refused, Offers - 1);
  EXPECT_EQ(countLines(peer, "nesutinkulygiosiom:1"), 1);
}

// The peer accepts the bot's challenge and then confirms nothing the bot
// does: after the inactivity time the bot claims the game.
TEST_F(BotAgainstHostilePeer, AnOpponentThatNeverConfirmsIsClaimedAfterTheInactivityTime) {
  const std::string name = uniqueName("wait");
  HostilePeer peer("127.0.0.4", {uniqueName("mute"), 1500, false});
  ASSERT_TRUE(peer.enter(ircPort()));
  const std::string peerName = peer.ircNick().substr(0, peer.ircNick().find('^'));
  BotProcess bot(logFile("wait.log"), common(name, "127.0.0.2", "pool", "200") +
                                          QStringList{"--register", "--challenge", QString::fromStdString(peerName)},
                 QString::fromStdString(temp_.path().string()));
  ASSERT_TRUE(peer.waitFor(botIrcNick(name), "pasiulymas:", ExitWaitMs));
  peer.tell(botIrcNick(name), "sutikimas:23");
  peer.takePlayingNick();
  const std::string from = botIrcNick(name, true);
  ASSERT_TRUE(peer.waitFor(from, "smugis:")) << "the bot breaks";
  // Two minutes of the bot's waiting, and a little for a loaded machine.
  ASSERT_TRUE(peer.waitFor(from, "tupralaimejai?:", 180'000));
  EXPECT_EQ(bot.waitForExit(GameWaitMs), 0) << bot.errors();
  EXPECT_EQ(bot.events("result").at(0).value("result").toString(), "won");
  EXPECT_EQ(countLines(peer, "patvirtinimas:1"), 1) << "the bot confirmed its own placement only";
}

}  // namespace
