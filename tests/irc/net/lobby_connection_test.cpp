// LobbyConnection over the real ngircd: two players on different loopback
// addresses meet, agree on a game, and see each other leave.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "irc/net/lobby_connection.h"
#include "support/ngircd_server.h"

namespace {

using namespace qv::irc;

constexpr int Wait = 15000;  // ms; only reached when something is missing

LobbyOptions inEnglish() {
  LobbyOptions options;
  options.language = qv::text::Language::English;
  return options;
}

// A connection with every effect and signal it produced.
struct Player {
  LobbyConnection connection;
  std::vector<Effect> effects;
  std::vector<QString> failures;
  int disconnects = 0;

  // The handlers are set before any connectTo, so effects are recorded from the start. They
  // capture this, so a Player has to stay where it was built.
  explicit Player(const PlayerNick& nick)
      : connection(SessionSettings{nick, "#qvrtpl", "Desk-PC", {}, 60'000},
                   inEnglish()) {
    connection.setEffectHandler([this](const Effect& e) { effects.push_back(e); });
    QObject::connect(&connection, &LobbyConnection::failed, [this](const QString& w) { failures.push_back(w); });
    QObject::connect(&connection, &LobbyConnection::disconnected, [this] { ++disconnects; });
  }
  // Searches from the oldest effect and removes nothing, so asking twice for the same type gives
  // the same first match unless the predicate tells them apart.
  template <typename E>
  const E* find(const std::function<bool(const E&)>& wanted = [](const E&) { return true; }) const {
    for (const Effect& e : effects)
      if (const E* x = std::get_if<E>(&e); x && wanted(*x)) return x;
    return nullptr;
  }
  // qWaitFor runs the event loop, so the other players' sockets make progress during one player's
  // wait. An effect that already arrived ends the wait at once; after a timeout the last find
  // gives null.
  template <typename E>
  const E* waitFor(const std::function<bool(const E&)>& wanted = [](const E&) { return true; }) {
    (void)QTest::qWaitFor([&] { return find<E>(wanted) != nullptr; }, Wait);
    return find<E>(wanted);
  }
};

class LobbyConnectionNgircd : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a server.
  void SetUp() override { ASSERT_TRUE(server_.running()) << "ngircd did not start"; }
  void join(Player& p, const char* bind) {
    p.connection.connectTo("127.0.0.1", server_.port(), bind);
    ASSERT_TRUE(p.waitFor<effect::OwnHostLearned>()) << "never settled in the channel";
  }

 private:
  qv::test::NgircdServer server_;
};

const PlayerNick Alice{"alice", 1500, false};
const PlayerNick Bob{"bob-b", 1480, false};
const PlayerNick Carol{"carol", 1620, false};

TEST_F(LobbyConnectionNgircd, TwoPlayersAgreeOnAGameAndSeeEachOtherLeave) {
  Player alice(Alice), bob(Bob), carol(Carol);
  // All three players give the same computer name, so only the loopback address sets their user
  // and host apart. From one address, Alice's offer would reach Bob as a same-computer challenge.
  join(alice, "127.0.0.2");
  join(bob, "127.0.0.3");
  join(carol, "127.0.0.4");
  ASSERT_TRUE(alice.waitFor<effect::PlayerJoined>([](const auto& j) { return j.player == Bob; }));

  alice.connection.challenge(Bob);
  // A plain find is enough: the effect comes out of the challenge call itself, before the event
  // loop runs again.
  ASSERT_TRUE(alice.find<effect::ChallengeSent>());
  ASSERT_TRUE(bob.waitFor<effect::ChallengeReceived>());
  bob.connection.accept(Alice);  // the seed is drawn here
  const auto* bobStart = bob.waitFor<effect::GameStarted>();
  const auto* aliceStart = alice.waitFor<effect::GameStarted>();
  ASSERT_TRUE(bobStart && aliceStart);
  EXPECT_GE(bobStart->seed, 1);
  EXPECT_LE(bobStart->seed, 1000);
  EXPECT_EQ(aliceStart->seed, bobStart->seed);
  // The challenger breaks, not the player who accepts.
  EXPECT_TRUE(aliceStart->ownBreaks);
  EXPECT_FALSE(bobStart->ownBreaks);
  // Only names are compared, because players switch to a playing nick when the game starts and the
  // whole nick would no longer equal Bob.
  EXPECT_EQ(aliceStart->opponent.name, Bob.name);
  EXPECT_EQ(bobStart->opponent.name, Alice.name);

  // Bob leaves politely: his quit reaches the others before his socket closes.
  bob.connection.quit(QuitReason::Disconnect);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bob.disconnects == 1; }, Wait));
  EXPECT_TRUE(bob.find<effect::Disconnected>([](const auto& d) { return d.expected; }));
  const auto* left = carol.waitFor<effect::PlayerLeft>([](const auto& l) { return l.player.name == "bob-b"; });
  ASSERT_TRUE(left);
  // The server puts the quotes around a quit reason.
  EXPECT_EQ(left->reason, "\"disconnecting\"");

  // Alice's connection just drops: the others still see her go.
  alice.connection.socket().abort();
  // abort() closes the socket and signals it within the call, so no wait is needed.
  EXPECT_EQ(alice.disconnects, 1);
  EXPECT_TRUE(alice.find<effect::Disconnected>());
  EXPECT_TRUE(carol.waitFor<effect::PlayerLeft>([](const auto& l) { return l.player.name == "alice"; }));
  EXPECT_TRUE(alice.failures.empty());
  EXPECT_TRUE(bob.failures.empty());
  EXPECT_EQ(carol.disconnects, 0);
}

TEST(LobbyConnectionFailure, AFailedConnectIsReportedOnceAndTheCoreIsTold) {
  // Listening on port 0 picks a free port; closing it again leaves a port where the connect is
  // refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::uint16_t port = closed.serverPort();
  closed.close();
  Player alice(Alice);
  alice.connection.connectTo("127.0.0.1", port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alice.failures.empty(); }, Wait));
  // Gives a second report time to arrive before the counts are checked.
  QTest::qWait(50);
  EXPECT_EQ(alice.failures.size(), 1u);
  EXPECT_EQ(alice.disconnects, 1);
  EXPECT_FALSE(alice.connection.isConnected());
  // Nothing is written on a closed connection, and nothing breaks.
  alice.connection.sendLobbyChat("anyone?");
  alice.connection.quit(QuitReason::Close, "bye");
  EXPECT_EQ(alice.disconnects, 1);
}

}  // namespace
