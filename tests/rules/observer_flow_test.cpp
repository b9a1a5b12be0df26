// Observing a game: two players' match flows and observers' flows joined by
// a wire that carries their IRC lines as the server would, each line parsed
// back into sender, targets, keyword and payload before a client sees it.
// Every client routes what it gets through the same router the shells use.
#include "rules/observer_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "irc/message.h"
#include "sim/shot.h"
#include "effect_search.h"
#include "two_clients.h"

namespace qv::match {
namespace {

using sim::GameKind;

const sim::TableGeometry EightBall = sim::makeTableGeometry(GameKind::EightBall);

bool chatHas(const std::vector<Effect>& effects, std::string_view text) {
  for (const Effect& e : effects)
    if (const auto* c = std::get_if<effect::ChatLine>(&e); c && c->text.find(text) != std::string::npos) return true;
  return false;
}

irc::PlayerNick nick(std::string name, int rating, bool playing = false) { return {std::move(name), rating, playing}; }

struct Client {
  explicit Client(irc::PlayerNick n) : lobby(std::move(n)) {}
  irc::PlayerNick lobby;
  bool inGame = false;
  sim::TableState s;
  MatchFlow flow{s, text::Language::English};
  ObserverFlow observer{s, text::Language::English};
  std::vector<Effect> effects;
  std::vector<std::string> lines;
  std::vector<std::string> checksums;  // after each shot run or placement made
  irc::PlayerNick now() const {
    irc::PlayerNick p = lobby;
    p.playing = inGame;
    return p;
  }
};

struct WireLine {
  int from;
  std::string line;
};

// Players 0 (alice, breaks) and 1 (bob); observers from 2 on.
class Table {
 public:
  // `bobStarted` false: only alice's game has begun; bob takes his playing
  // nick at bobStarts().
  explicit Table(GameKind kind = GameKind::EightBall, int seed = 7, bool bobStarted = true) : kind_(kind), seed_(seed) {
    for (const char* name : {"alice", "bob", "carol", "dave", "erin", "frank"})
      clients.push_back(std::make_unique<Client>(nick(name, 1500)));
    start(0, seed);
    if (bobStarted) bobStarts();
  }
  // Both players begin another game.
  void newGame(int seed) {
    seed_ = seed;
    start(0, seed);
    bobStarts();
  }
  void bobStarts() {
    start(1, seed_);
    carry(0, c(0).flow.nickChanged(c(1).lobby, c(1).now(), ms));
    carry(1, c(1).flow.nickChanged(c(0).lobby, c(0).now(), ms));
  }

  Client& c(int k) { return *clients[static_cast<std::size_t>(k)]; }

  void carry(int k, Output out) {
    Client& me = c(k);
    for (std::string& line : out.lines) {
      me.lines.push_back(line);
      wire.push_back({k, std::move(line)});
    }
    for (Effect& e : out.effects) {
      me.effects.push_back(e);
      if (const auto* run = std::get_if<effect::RunShot>(&e)) {
        if (me.observer.observing()) {
          const rules::ShotOutcome o = rules::playShot(me.s, run->origin, run->params, {});
          carry(k, me.observer.shotFinished(o.summary.params, o, ms));
        } else {
          const rules::ShotOutcome o = rules::playShot(me.s, run->origin, run->params, me.flow.shotEndHooks());
          carry(k, me.flow.shotFinished(run->origin, o.summary.params, o, ms));
        }
      } else if (const auto* done = std::get_if<effect::ShotDone>(&e)) {
        me.checksums.push_back(done->checksum);
      }
    }
  }

  // Hands one lobby effect to client k the way both shells do.
  void route(int k, const irc::Effect& e) {
    carry(k, routeLobbyEffect(c(k).flow, c(k).observer, e, kind_, c(k).lobby, ms));
  }

  // Delivers the first line on the wire that `pick` takes (all when none given).
  bool deliverOne(const std::function<bool(const WireLine&)>& pick = {}) {
    const auto it = std::find_if(wire.begin(), wire.end(), [&](const WireLine& w) { return !pick || pick(w); });
    if (it == wire.end()) return false;
    const WireLine w = *it;
    wire.erase(it);
    deliverLine(w.from, w.line);
    return true;
  }
  void deliver() {
    while (deliverOne()) {
    }
  }

  void deliverLine(int from, const std::string& line, std::optional<irc::PlayerNick> as = {}) {
    const irc::PlayerNick sender = as.value_or(c(from).now());
    std::string text = ":" + sender.ircNick() + "!~u@127.0.0.1 " + line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto message = irc::parseLine(text);
    ASSERT_TRUE(message) << line;
    std::string_view targets = message->param(0);
    while (!targets.empty()) {
      const std::size_t comma = targets.find(',');
      const std::string_view target = targets.substr(0, comma);
      for (std::size_t k = 0; k < clients.size(); ++k) {
        if (!irc::sameNick(target, clients[k]->now().ircNick())) continue;
        irc::effect::PeerLine peer{sender, std::string(irc::keywordOf(*message)),
                                   std::string(irc::keywordArgument(*message)), false};
        if (slowLink && slowLink->first == from && slowLink->second == static_cast<int>(k))
          held.push_back(std::move(peer));
        else
          route(static_cast<int>(k), peer);
      }
      if (comma == std::string_view::npos) break;
      targets.remove_prefix(comma + 1);
    }
  }

  // Lines from one client to another held back (a slow link), in their order.
  void slowDown(int from, int to) { slowLink = std::make_pair(from, to); }
  void release() {
    const int to = slowLink->second;
    slowLink.reset();
    for (const irc::effect::PeerLine& peer : held) route(to, peer);
    held.clear();
  }

  // A peer line from `sender` to client k, as the lobby core hands it over.
  void lineTo(int k, const irc::PlayerNick& sender, std::string keyword, std::string payload) {
    route(k, irc::effect::PeerLine{sender, std::move(keyword), std::move(payload), false});
  }

  // Observer k asks player p and everything is delivered.
  void observe(int k, int p) {
    carry(k, c(k).observer.ask(c(p).now(), c(k).lobby, ms));
    deliver();
  }

  int mover() {
    if (c(0).flow.mayShoot()) return 0;
    if (c(1).flow.mayShoot()) return 1;
    return -1;
  }
  // The player to move plays one of the picker's shots; nothing is delivered.
  void shootOne() {
    const int k = mover();
    ASSERT_GE(k, 0) << "nobody may shoot";
    const sim::ShotParams p = sim::parseShotText(picker.next(c(k).s));
    if (p.power == 0) carry(k, c(k).flow.placeCueBall(p.aimX, p.aimY, ms));
    else carry(k, c(k).flow.shoot(p, ms));
  }
  void playOne() {
    shootOne();
    deliver();
  }
  bool over() { return c(0).s.endResult != 0 || c(1).s.endResult != 0; }

  std::vector<std::string> slots(int k) {
    std::vector<std::string> out;
    for (const std::string& o : c(k).s.observerSlots) out.push_back(o);
    return out;
  }

  // An observer's checksums must be the players' last ones, shot for shot.
  void expectFollows(int k) {
    const auto& mine = c(k).checksums;
    const auto& theirs = c(0).checksums;
    ASSERT_LE(mine.size(), theirs.size());
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), theirs.end() - static_cast<long>(mine.size())))
        << c(k).lobby.name << " differs";
    EXPECT_EQ(countOf<effect::Desync>(c(k).effects), 0) << c(k).lobby.name;
  }

  GameKind kind_;
  int seed_;
  std::optional<std::pair<int, int>> slowLink;
  std::vector<irc::effect::PeerLine> held;
  std::vector<std::unique_ptr<Client>> clients;
  std::deque<WireLine> wire;
  rules::test::ShotPicker picker;
  std::int64_t ms = 1'000;

 private:
  void start(int k, int seed) {
    GameStart g;
    g.kind = kind_;
    g.seed = seed;
    g.own = c(k).lobby;
    g.opponent = c(1 - k).lobby;
    g.opponent.playing = true;
    g.ownBreaks = k == 0;
    c(k).inGame = true;
    carry(k, c(k).flow.start(g));
  }
};

bool from(const WireLine& w, int k, std::string_view keyword) {
  return w.from == k && w.line.find(" :" + std::string(keyword)) != std::string::npos;
}

// ---- whole games -------------------------------------------------------------

TEST(Observing, ObserversJoiningAtDifferentTimesFollowEveryShotToTheEnd) {
  Table t;
  t.observe(2, 0);  // carol asks alice before the break
  ASSERT_TRUE(t.c(2).observer.observing());
  EXPECT_EQ(t.slots(0), (std::vector<std::string>{"carol^1500", "", ""}));
  EXPECT_EQ(t.slots(1), (std::vector<std::string>{"carol^1500", "", ""}));
  EXPECT_EQ(lastOf<effect::ObserveStarted>(t.c(2).effects)->player1, "bob^1500_") << "the positions come from X's opponent";
  EXPECT_TRUE(chatHas(t.c(2).effects, "you are now observing bob^1500 vs alice^1500 game"));
  EXPECT_TRUE(chatHas(t.c(0).effects, "observer carol^1500 is now observing your game"));
  int shots = 0;
  while (!t.over() && shots < 600) {
    if (shots == 5) t.observe(3, 1);   // dave asks bob
    if (shots == 12) t.observe(4, 0);  // erin asks alice
    t.playOne();
    ++shots;
    ASSERT_EQ(t.c(0).checksums, t.c(1).checksums);
    for (int k : {2, 3, 4})
      if (t.c(k).observer.observing()) t.expectFollows(k);
  }
  ASSERT_TRUE(t.over());
  for (int k : {2, 3, 4}) {
    t.expectFollows(k);
    EXPECT_FALSE(t.c(k).observer.observing()) << "the last shot's checks end the watching";
    EXPECT_EQ(lastOf<effect::ObserveEnded>(t.c(k).effects)->reason, ObserveEnd::GameOver);
    EXPECT_TRUE(chatHas(t.c(k).effects, "* the game you were observing has ended"));
    for (const Effect& e : t.c(k).effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
  }
  EXPECT_EQ(t.c(2).checksums.size(), t.c(0).checksums.size()) << "carol saw every shot";
  for (int k : {0, 1})
    for (const Effect& e : t.c(k).effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
}

// A shot made while the positions are on their way still reaches the observer
// exactly once, whichever way the lines cross.
TEST(Observing, AShotCrossingThePositionsIsNeitherLostNorRunTwice) {
  for (const bool forwardFirst : {true, false}) {
    SCOPED_TRACE(forwardFirst ? "bob gets the request before alice's shot" : "bob gets alice's shot first");
    Table t;
    t.playOne();  // alice puts the cue ball down or breaks
    while (t.mover() != 0) t.playOne();
    const std::size_t before = t.c(0).checksums.size();
    t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
    t.deliverOne();  // "koordinates?:1" reaches alice: she forwards to bob
    t.shootOne();    // ... and shoots before bob has read it
    if (forwardFirst) {
      t.deliverOne([](const WireLine& w) { return from(w, 0, "siuskkoordinates1:"); });
      // bob sends the positions of the table before the shot; carol gets the
      // shot first, then the positions.
      t.deliverOne([](const WireLine& w) { return from(w, 0, "patikra:"); });
      t.deliverOne([](const WireLine& w) { return from(w, 0, "smugis:"); });
    }
    t.deliver();
    ASSERT_TRUE(t.c(2).observer.observing());
    while (t.c(0).checksums.size() < before + 3 && !t.over()) t.playOne();
    t.expectFollows(2);
    ASSERT_FALSE(t.c(2).checksums.empty());
    EXPECT_EQ(*t.c(2).observer.tableShotNumber(), static_cast<int>(t.c(0).checksums.size()));
  }
}

// The asked player (alice) shot last, so bob's last line in was her shot and
// he owes her the confirmation, not she him; she may go on shooting. Bob
// answers as soon as his table is at rest, whoever moves next.
TEST(Observing, ThePositionsComeAtOnceWhileTheAskedPlayerIsOnARun) {
  for (const int next : {0, 1}) {
    SCOPED_TRACE(next == 0 ? "alice moves again" : "bob moves next");
    Table t;
    std::vector<int> shooters;
    while (!t.over() && shooters.size() < 400 && (shooters.empty() || shooters.back() != 0 || t.mover() != next)) {
      shooters.push_back(t.mover());
      t.playOne();
    }
    ASSERT_FALSE(t.over());
    ASSERT_EQ(shooters.back(), 0);
    ASSERT_EQ(t.mover(), next);
    t.observe(2, 0);
    ASSERT_TRUE(t.c(2).observer.observing()) << "no positions before the next shot";
    // Alice's run goes on (or bob plays): carol follows every shot.
    for (int i = 0; i < 6 && !t.over(); ++i) {
      t.playOne();
      t.expectFollows(2);
    }
    EXPECT_EQ(*t.c(2).observer.tableShotNumber(), static_cast<int>(t.c(0).checksums.size()));
  }
}

// Bob's lines to carol are slow: alice's shots pile up at carol before bob's
// positions arrive. Carol keeps the latest ones, which the positions do not
// hold yet, and follows from there.
TEST(Observing, ShotsPilingUpBeforeLatePositionsAreNotLost) {
  Table t;
  t.playOne();
  t.slowDown(1, 2);
  t.observe(2, 0);
  ASSERT_FALSE(t.c(2).observer.observing());
  int alicesShots = 0;
  for (int shots = 0; !t.over() && alicesShots < 12 && shots < 400;
       ++shots) {
    alicesShots += t.mover() == 0 ? 1 : 0;
    t.playOne();
  }
  ASSERT_FALSE(t.over());
  t.release();
  ASSERT_TRUE(t.c(2).observer.observing());
  for (int i = 0; i < 3 && !t.over(); ++i) t.playOne();
  t.expectFollows(2);
  EXPECT_EQ(*t.c(2).observer.tableShotNumber(), static_cast<int>(t.c(0).checksums.size()));
}

// Carol asks alice the moment alice's playing nick shows, before bob has
// taken his: the request reaches bob once he has.
TEST(Observing, ARequestBeforeTheOpponentIsSeenPlayingWaitsForIt) {
  Table t(GameKind::EightBall, 7, false);
  t.observe(2, 0);
  ASSERT_FALSE(t.c(2).observer.observing());
  t.bobStarts();
  t.deliver();
  ASSERT_TRUE(t.c(2).observer.observing());
  for (int i = 0; i < 4 && !t.over(); ++i) t.playOne();
  t.expectFollows(2);
  EXPECT_EQ(t.c(2).checksums.size(), t.c(0).checksums.size());
}

// A requester whose answer came too late for it asks the same player again:
// the request is forwarded again and answered again, not refused as another
// one waiting.
TEST(Observing, AskingTheSamePlayerAgainIsAnsweredAgain) {
  Table t;
  t.playOne();
  t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
  // The first answer never reaches carol.
  while (t.deliverOne([](const WireLine& w) { return !from(w, 1, "koordinates:"); })) {
  }
  t.wire.erase(std::remove_if(t.wire.begin(), t.wire.end(), [](const WireLine& w) { return from(w, 1, "koordinates:"); }),
               t.wire.end());
  t.deliver();
  ASSERT_FALSE(t.c(2).observer.observing());
  t.ms += 10'000;
  t.observe(2, 0);
  ASSERT_TRUE(t.c(2).observer.observing());
  for (int k : {0, 1})
    for (const Effect& e : t.c(k).effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
  for (int i = 0; i < 4 && !t.over(); ++i) t.playOne();
  t.expectFollows(2);
  EXPECT_EQ(t.slots(0), (std::vector<std::string>{"carol^1500", "", ""}));
}

// ---- the players' side ---------------------------------------------------------

TEST(ObserverSlots, TheFourthObserverGetsNothingAndCompactionKeepsTheOrder) {
  Table t;
  t.observe(2, 0);
  t.observe(3, 1);
  t.observe(4, 0);
  EXPECT_EQ(t.slots(0), (std::vector<std::string>{"carol^1500", "dave^1500", "erin^1500"}));
  t.observe(5, 0);
  EXPECT_FALSE(t.c(5).observer.observing());
  EXPECT_TRUE(t.c(5).observer.asking()) << "no answer comes";
  EXPECT_EQ(t.slots(1)[2], "erin^1500");
  // The request times out without a word.
  t.ms += ObserverFlow::AnswerWaitMs;
  t.carry(5, t.c(5).observer.tick(t.ms));
  EXPECT_FALSE(t.c(5).observer.active());

  // dave (slot 2) leaves: erin closes up, two remain.
  t.carry(3, t.c(3).observer.leave());
  EXPECT_EQ(lastOf<effect::ObserveEnded>(t.c(3).effects)->reason, ObserveEnd::Left);
  EXPECT_EQ(countOf<effect::TableClosed>(t.c(3).effects), 1);
  t.deliver();
  for (int k : {0, 1}) {
    EXPECT_EQ(t.slots(k), (std::vector<std::string>{"carol^1500", "erin^1500", ""}));
    EXPECT_EQ(t.c(k).flow.observerCount(), 2);
    EXPECT_TRUE(chatHas(t.c(k).effects, "* observer dave^1500 has left."));
  }
}

TEST(ObserverSlots, QuitsAndKicksFromTheChannelFreeTheSlotWithTheirMessage) {
  Table t;
  t.observe(2, 0);
  t.observe(3, 0);
  t.route(0, irc::effect::PlayerLeft{t.c(2).lobby, irc::effect::Leave::Quit, "bye", ""});
  t.route(0, irc::effect::PlayerLeft{t.c(3).lobby, irc::effect::Leave::Kick, "flood", "op"});
  EXPECT_EQ(t.slots(0), (std::vector<std::string>{"", "", ""}));
  EXPECT_TRUE(chatHas(t.c(0).effects, "* observer carol^1500 has left."));
  EXPECT_TRUE(chatHas(t.c(0).effects, "* observer dave^1500 was kicked"));
  EXPECT_TRUE(t.c(0).flow.running()) << "the game goes on";
}

TEST(Confirmations, CompleteWithTheOpponentAndEveryCurrentObserverOnly) {
  Table t;
  t.observe(2, 0);
  t.observe(3, 0);
  // alice's placement: bob and carol confirm (carol twice), dave does not.
  t.carry(0, t.c(0).flow.placeCueBall(150, 251, t.ms));
  const std::string smugis = t.c(0).lines[t.c(0).lines.size() - 3];
  EXPECT_EQ(smugis, "privmsg bob^1500_fdsa,carol^1500fdsa,dave^1500fdsa :smugis:150.251.0.0.0.\r");
  t.wire.clear();
  const irc::PlayerNick bob = t.c(1).now(), carol = t.c(2).lobby, dave = t.c(3).lobby;
  t.lineTo(0, bob, "patvirtinimas:", "1");
  t.lineTo(0, carol, "patvirtinimas:", "1");
  t.lineTo(0, carol, "patvirtinimas:", "1");
  t.lineTo(0, nick("mallory", 1500), "patvirtinimas:", "1");
  EXPECT_FALSE(t.c(0).s.shotConfirmed);
  EXPECT_EQ(t.c(0).s.confirmationCount, 11);
  // carol leaves and takes her confirmation with her: dave still owes his.
  t.lineTo(0, carol, "isejauisstebejimo:", "1");
  EXPECT_EQ(t.c(0).s.confirmationCount, 10);
  EXPECT_FALSE(t.c(0).s.shotConfirmed);
  // dave leaves too: the opponent's alone completes it.
  t.lineTo(0, dave, "isejauisstebejimo:", "1");
  EXPECT_TRUE(t.c(0).s.shotConfirmed);
  EXPECT_TRUE(t.c(0).flow.mayShoot());
}

TEST(AutomaticKick, ASilentObserverIsKickedAfterTheConfiguredSeconds) {
  struct Case {
    int setting;
    int expectedSeconds;
  };
  for (const Case k : {Case{30, 30}, Case{5, 5}, Case{0, 1}, Case{99, 60}}) {
    SCOPED_TRACE(k.setting);
    Table t;
    t.c(0).flow.setObserverOptions(true, k.setting);
    t.observe(2, 0);
    t.carry(0, t.c(0).flow.placeCueBall(150, 251, t.ms));
    t.wire.clear();
    t.lineTo(0, t.c(1).now(), "patvirtinimas:", "1");  // bob confirms, carol stays silent
    ASSERT_FALSE(t.c(0).flow.mayShoot());
    const std::int64_t from = t.ms;
    for (int second = 0; second < k.expectedSeconds; ++second) {
      t.ms = from + second * 1000;
      t.carry(0, t.c(0).flow.tick(t.ms));
    }
    EXPECT_EQ(t.c(0).flow.observerCount(), 1) << "not before the time";
    t.ms = from + k.expectedSeconds * 1000;
    t.carry(0, t.c(0).flow.tick(t.ms));
    EXPECT_EQ(t.c(0).flow.observerCount(), 0);
    EXPECT_EQ(t.c(0).lines.back(), "privmsg bob^1500_fdsa,carol^1500fdsa :spirtistebetojus:1\r");
    EXPECT_TRUE(t.c(0).flow.mayShoot()) << "the player may shoot at once";
    EXPECT_TRUE(chatHas(t.c(0).effects, "* all observers were kicked"));
    t.deliver();
    EXPECT_EQ(t.c(1).flow.observerCount(), 0);
    EXPECT_EQ(lastOf<effect::Warning>(t.c(2).effects)->message, 40);
    EXPECT_EQ(lastOf<effect::ObserveEnded>(t.c(2).effects)->reason, ObserveEnd::Kicked);
    EXPECT_FALSE(t.c(2).observer.observing());
  }
}

TEST(AutomaticKick, NothingHappensWhileTheOpponentHasNotConfirmed) {
  Table t;
  t.observe(2, 0);
  t.carry(0, t.c(0).flow.placeCueBall(150, 251, t.ms));
  t.wire.clear();
  for (int second = 0; second <= 90; ++second) t.carry(0, t.c(0).flow.tick(t.ms + second * 1000));
  EXPECT_EQ(t.c(0).flow.observerCount(), 1);
}

TEST(KickButton, ClearsBothPlayersSlotsAndSendsTheObserverAway) {
  Table t;
  t.observe(2, 1);
  ASSERT_TRUE(t.c(1).flow.kickAvailable());
  t.carry(1, t.c(1).flow.kickObservers(t.ms));
  EXPECT_EQ(t.c(1).lines.back(), "privmsg alice^1500_fdsa,carol^1500fdsa :spirtistebetojus:1\r");
  t.deliver();
  EXPECT_EQ(t.c(0).flow.observerCount(), 0);
  EXPECT_TRUE(chatHas(t.c(0).effects, "* all observers were kicked"));
  EXPECT_EQ(countOf<effect::TableClosed>(t.c(2).effects), 1);
  EXPECT_FALSE(t.c(1).flow.kickAvailable());
  // A kick line from anyone but the opponent changes nothing.
  t.observe(3, 0);
  t.lineTo(0, t.c(2).lobby, "spirtistebetojus:", "1");
  EXPECT_EQ(t.c(0).flow.observerCount(), 1);
}

enum class KickBy { AlicesButton, BobsButton, SilenceOnAlicesTurn };

// Carol and dave watch; alice or bob kicks them, by the button or because
// they stay silent on alice's turn.
void kickBoth(Table& t, KickBy how) {
  if (how == KickBy::SilenceOnAlicesTurn) t.c(0).flow.setObserverOptions(true, 1);
  t.observe(2, 0);
  t.observe(3, 1);
  ASSERT_EQ(t.c(0).flow.observerCount(), 2);
  if (how == KickBy::SilenceOnAlicesTurn) {
    // Alice puts the cue ball down; bob confirms, the observers never do.
    t.carry(0, t.c(0).flow.placeCueBall(150, 251, t.ms));
    while (t.deliverOne([](const WireLine& w) { return w.from < 2; })) {
    }
    t.wire.clear();
    for (int second = 1; second <= 2; ++second) t.carry(0, t.c(0).flow.tick(t.ms + second * 1000));
  } else {
    const int k = how == KickBy::AlicesButton ? 0 : 1;
    t.carry(k, t.c(k).flow.kickObservers(t.ms));
  }
  t.deliver();
  for (int k : {0, 1}) ASSERT_EQ(t.c(k).flow.observerCount(), 0);
  for (int k : {2, 3}) ASSERT_EQ(lastOf<effect::ObserveEnded>(t.c(k).effects)->reason, ObserveEnd::Kicked);
}

// A kicked observer stays out of that game on both players' clients: it is
// known by its name, whatever rating or mark it comes back under, whichever
// player it asks, and however it was kicked.
TEST(KickedObservers, StayOutOfThatGameOnBothPlayersClients) {
  struct Case {
    const char* what;
    KickBy how;
    int asks;  // the player carol asks again
    irc::PlayerNick comesBackAs;
  };
  const std::vector<Case> cases = {
      {"kicked by alice, asks alice", KickBy::AlicesButton, 0, nick("carol", 1500)},
      {"kicked by alice, asks bob", KickBy::AlicesButton, 1, nick("carol", 1500)},
      {"kicked by bob, asks alice under a new rating", KickBy::BobsButton, 0, nick("carol", 1620)},
      {"kicked by bob, asks bob in a case of its own", KickBy::BobsButton, 1, nick("CAROL", 1500)},
      {"kicked for silence, asks alice", KickBy::SilenceOnAlicesTurn, 0, nick("carol", 1500)},
      {"kicked for silence, asks bob under the playing mark", KickBy::SilenceOnAlicesTurn, 1,
       nick("carol", 1500, true)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Table t;
    kickBoth(t, k.how);
    t.c(2).lobby = k.comesBackAs;
    const std::size_t sentBefore = t.c(0).lines.size() + t.c(1).lines.size();
    t.observe(2, k.asks);
    EXPECT_FALSE(t.c(2).observer.observing());
    EXPECT_EQ(lastOf<effect::Refused>(t.c(k.asks).effects)->why, "kicked from this game");
    EXPECT_EQ(t.c(0).lines.size() + t.c(1).lines.size(), sentBefore) << "neither forwarded nor answered";
    // Nor does the opponent's forward of its request count.
    const int other = 1 - k.asks;
    t.lineTo(other, t.c(k.asks).now(), "siuskkoordinates1:", t.c(2).now().ircNick());
    EXPECT_EQ(lastOf<effect::Refused>(t.c(other).effects)->why, "kicked from this game");
    // Nor a slot claimed as if it had been answered.
    for (int p : {0, 1}) {
      t.lineTo(p, t.c(2).now(), "stebetojonickas:", t.c(2).now().text());
      EXPECT_EQ(t.c(p).flow.observerCount(), 0);
    }
    t.deliver();
    EXPECT_FALSE(t.c(2).observer.observing());
    // Someone who was not kicked is still taken, and the game goes on.
    t.observe(4, k.asks);
    EXPECT_TRUE(t.c(4).observer.observing());
    for (int p : {0, 1}) EXPECT_EQ(t.slots(p), (std::vector<std::string>{"erin^1500", "", ""}));
    for (int i = 0; i < 3 && !t.over(); ++i) t.playOne();
    t.expectFollows(4);
  }
}

TEST(KickedObservers, AreTakenAgainInTheNextGame) {
  Table t;
  kickBoth(t, KickBy::AlicesButton);
  t.newGame(8);
  t.observe(2, 0);
  t.observe(3, 1);
  EXPECT_TRUE(t.c(2).observer.observing());
  EXPECT_TRUE(t.c(3).observer.observing());
  for (int p : {0, 1}) EXPECT_EQ(t.slots(p), (std::vector<std::string>{"carol^1500", "dave^1500", ""}));
}

// Lines a player must not act on: each leaves the slots empty and sends nothing.
TEST(HostileLines, PlayersTakeObserversOnlyFromTheirOwnRequests) {
  struct Case {
    const char* what;
    int sender;  // client index; -1 mallory
    const char* keyword;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"a slot claimed with nobody's request", 2, "stebetojonickas:", "carol^1500"},
      {"a slot claimed for another nick", -1, "stebetojonickas:", "carol^1500"},
      {"positions for a list of nicks", 1, "siuskkoordinates1:", "carol^1500fdsa,dave^1500fdsa"},
      {"positions for a blank", 1, "siuskkoordinates1:", "carol^1500fdsa x"},
      {"positions for a colon", 1, "siuskkoordinates1:", "carol^1500fdsa:"},
      {"positions for nothing", 1, "siuskkoordinates1:", ""},
      {"positions for a non-player", 1, "siuskkoordinates1:", "ChanServ"},
      {"positions for the opponent", 1, "siuskkoordinates1:", "bob^1500_fdsa"},
      {"positions asked by a non-opponent", 2, "siuskkoordinates1:", "carol^1500fdsa"},
      {"a kick from an observer", 2, "spirtistebetojus:", "1"},
      {"a request from the opponent", 1, "koordinates?:", "1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Table t;
    const irc::PlayerNick sender = k.sender < 0 ? nick("mallory", 1500) : t.c(k.sender).now();
    const std::size_t linesBefore = t.c(0).lines.size();
    t.lineTo(0, sender, k.keyword, k.payload);
    EXPECT_EQ(t.c(0).lines.size(), linesBefore);
    EXPECT_EQ(t.c(0).flow.observerCount(), 0);
    EXPECT_EQ(countOf<effect::Refused>(t.c(0).effects), 1);
  }
}

TEST(HostileLines, NoObserversSettingSnookerAndLateArrivalsAreRefused) {
  {
    Table t;
    t.c(0).flow.setObserverOptions(false, 30);
    t.observe(2, 0);
    EXPECT_FALSE(t.c(2).observer.observing());
    EXPECT_EQ(t.c(0).flow.observerCount(), 0);
    t.c(0).flow.setObserverOptions(true, 30);
    t.c(1).flow.setObserverOptions(false, 30);
    t.observe(3, 0);  // forwarded, but bob does not answer
    EXPECT_FALSE(t.c(3).observer.observing());
  }
  {
    Table t(GameKind::Snooker, 3);
    t.observe(2, 0);
    EXPECT_FALSE(t.c(2).observer.observing());
    EXPECT_TRUE(t.wire.empty());
    EXPECT_EQ(t.c(0).lines.size(), 0u) << "no forward, no positions in snooker";
  }
  {
    // The answered request expires: a slot claim 30 s later is refused.
    Table t;
    t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
    t.deliverOne();
    t.deliverOne([](const WireLine& w) { return from(w, 0, "siuskkoordinates1:"); });
    t.ms += MatchFlow::ObserverRequestMs;
    t.deliver();
    EXPECT_EQ(t.c(0).flow.observerCount(), 0);
    EXPECT_EQ(t.c(1).flow.observerCount(), 0);
  }
}

// ---- the observer's side ------------------------------------------------------

TEST(Positions, WrittenAndReadBackWithEitherSeparator) {
  sim::TableState s;
  sim::newRack(s, GameKind::EightBall, 7);
  s.balls[3].x = 15.0f;  // potted
  s.balls[3].y = 52.5f;
  const std::string dot = formatPositionsPayload(s, "alice^1500_fdsa", 1, 4);
  const std::string comma = formatPositionsPayload(s, "alice^1500_fdsa", 1, 4, ',');
  EXPECT_NE(dot, comma);
  EXPECT_TRUE(dot.ends_with(" priesonickas:alice^1500_fdsa1 4"));
  const auto a = parsePositionsPayload(dot, EightBall), b = parsePositionsPayload(comma, EightBall);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->balls.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a->balls[static_cast<std::size_t>(i)].x, b->balls[static_cast<std::size_t>(i)].x);
    EXPECT_EQ(a->balls[static_cast<std::size_t>(i)].x, sim::roundToHundredth(s.balls[i].x));
  }
  EXPECT_EQ(a->group, 1);
  EXPECT_EQ(a->turn, 4);
  EXPECT_EQ(a->askedIrcNick, "alice^1500_fdsa");
}

TEST(Positions, MalformedPayloadsAreRefused) {
  sim::TableState s;
  sim::newRack(s, GameKind::EightBall, 7);
  const std::string good = formatPositionsPayload(s, "alice^1500_fdsa", 0, 1);
  const std::size_t mark = good.find("priesonickas:");
  const std::string numbers = good.substr(0, mark), tail = good.substr(mark);
  const std::string first = numbers.substr(numbers.find(' ', numbers.find(' ') + 1) + 1);  // ball 0 dropped
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"31 numbers", numbers.substr(numbers.find(' ') + 1) + tail},
      {"30 numbers", first + tail},
      {"34 numbers", "100.00 100.00 " + numbers + tail},
      {"not a number", "nan " + numbers.substr(numbers.find(' ') + 1) + tail},
      {"infinity", "inf " + numbers.substr(numbers.find(' ') + 1) + tail},
      {"exponent", "1e2 " + numbers.substr(numbers.find(' ') + 1) + tail},
      {"negative", "-100.00 " + numbers.substr(numbers.find(' ') + 1) + tail},
      {"huge", "99999999.00 " + numbers.substr(numbers.find(' ') + 1) + tail},
      {"off the table", "900.00 100.00 " + first + tail},
      {"cue ball potted", "15.00 100.00 " + first + tail},
      {"two separators", "1.0.0 100.00 " + first + tail},
      {"no blank at the end", numbers.substr(0, numbers.size() - 1) + tail},
      {"group 3", numbers + "priesonickas:alice^1500_fdsa3 1"},
      {"turn 5", numbers + "priesonickas:alice^1500_fdsa0 5"},
      {"turn 0", numbers + "priesonickas:alice^1500_fdsa0 0"},
      {"no blank before the turn", numbers + "priesonickas:alice^1500_fdsa011"},
      {"two nicks", numbers + "priesonickas:alice^1500_fdsa,bob^1500fdsa0 1"},
      {"no nick", numbers + "priesonickas:0 1"},
      {"no mark", numbers},
  };
  for (const auto& [what, payload] : cases) {
    std::string why;
    EXPECT_FALSE(parsePositionsPayload(payload, EightBall, &why)) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

// What a table between shots can look like, and what no game leaves.
TEST(Positions, OnlyATableAShotCouldLeaveIsTaken) {
  using Edit = std::function<void(std::vector<sim::Point>&)>;
  struct Case {
    const char* what;
    Edit edit;
    bool taken;
  };
  const float R = EightBall.radius;
  const std::vector<Case> cases = {
      {"the rack", [](auto&) {}, true},
      {"two balls touching", [&](auto& b) { b[0] = {b[1].x + 2 * R, b[1].y}; }, true},
      {"two balls cut to hundredths while touching", [&](auto& b) { b[0] = {b[1].x + 21.99f, b[1].y}; }, true},
      {"a rack's overlap of neighbouring columns", [](auto& b) { b[0] = {b[1].x + 19.0f, b[1].y - 9.0f}; }, true},
      {"a ball resting in a corner pocket's mouth", [](auto& b) { b[0] = {833.0f, 420.25f}; }, true},
      {"a ball potted", [](auto& b) { b[4] = {15.0f, sim::pottedColumnY(16, 1)}; }, true},
      {"every ball on one point",
       [](auto& b) {
         for (auto& p : b) p = {400.0f, 200.0f};
       },
       false},
      {"two balls overlapping by more than a rack does", [&](auto& b) { b[0] = {b[1].x + 19.5f, b[1].y}; }, false},
      {"an object ball on another", [](auto& b) { b[9] = b[10]; }, false},
      {"a ball between the potted column and the cloth", [](auto& b) { b[0] = {20.0f, 200.0f}; }, false},
      {"a ball beyond the right cushion", [](auto& b) { b[0] = {840.0f, 200.0f}; }, false},
      {"a ball beyond the top cushion", [](auto& b) { b[0] = {400.0f, 20.0f}; }, false},
      {"a ball below the table", [](auto& b) { b[0] = {400.0f, 500.0f}; }, false},
      {"the cue ball potted", [](auto& b) { b[0] = {15.0f, 100.0f}; }, false},
      {"a potted ball below the column", [](auto& b) { b[3] = {15.0f, 440.0f}; }, false},
  };
  sim::TableState s;
  sim::newRack(s, GameKind::EightBall, 7);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<sim::Point> balls;
    for (int i = 0; i < 16; ++i) balls.push_back({s.balls[i].x, s.balls[i].y});
    k.edit(balls);
    sim::TableState t = s;
    for (int i = 0; i < 16; ++i) {
      t.balls[i].x = balls[static_cast<std::size_t>(i)].x;
      t.balls[i].y = balls[static_cast<std::size_t>(i)].y;
    }
    std::string why;
    const auto p = parsePositionsPayload(formatPositionsPayload(t, "alice^1500_fdsa", 0, 1), EightBall, &why);
    EXPECT_EQ(p.has_value(), k.taken) << why;
    EXPECT_EQ(why.empty(), k.taken) << why;
  }
}

// Every rack and every table real games leave between shots is taken.
TEST(Positions, EveryRackAndEveryTableOfRealGamesIsTaken) {
  for (int seed = 1; seed <= 1000; ++seed) {
    sim::TableState s;
    sim::newRack(s, GameKind::EightBall, seed);
    ASSERT_TRUE(parsePositionsPayload(formatPositionsPayload(s, "alice^1500_fdsa", 0, 1), EightBall)) << seed;
  }
  for (int seed = 1; seed <= 12; ++seed) {
    Table t(GameKind::EightBall, seed * 83 % 1000);
    for (int shots = 0; !t.over() && shots < 300; ++shots) {
      t.playOne();
      std::string why;
      ASSERT_TRUE(parsePositionsPayload(formatPositionsPayload(t.c(0).s, "alice^1500_fdsa", 0, 1), EightBall, &why))
          << "seed " << seed << " shot " << shots << ": " << why;
    }
  }
}

// Positions count only from the player asked or from the opponent it named
// when it forwarded the request. Anything else is refused, changes nothing,
// and the request stays open for the real answer.
TEST(ObserverLines, PositionsCountOnlyFromTheAskedPlayerOrTheOpponentItNamed) {
  const irc::PlayerNick fakex = nick("fakex", 1500, true);
  struct Case {
    const char* what;
    std::optional<irc::PlayerNick> namer;  // who says it forwarded the request
    std::string named;                     // ... to this nick
    std::optional<irc::PlayerNick> sender;  // of the positions; alice, bob when empty
    int sentBy;                             // 0 alice, 1 bob (without `sender`)
    std::string opponent;                   // the nick after "priesonickas:"
    bool accepted;
  };
  const std::string alice = "alice^1500_fdsa", bob = "bob^1500_fdsa";
  const std::vector<Case> cases = {
      {"the named opponent", nick("alice", 1500, true), bob, {}, 1, alice, true},
      {"the asked player itself", {}, "", {}, 0, bob, true},
      {"the asked player, naming the opponent it named", nick("alice", 1500, true), bob, {}, 0, bob, true},
      {"the opponent before the asked player named it", {}, "", {}, 1, alice, false},
      {"a playing-form nick nobody named", nick("alice", 1500, true), bob, fakex, 1, alice, false},
      {"a nick not in a game", nick("alice", 1500, true), bob, nick("mallory", 1500), 1, alice, false},
      {"a playing-form nick that named itself", fakex, "fakex^1500_fdsa", fakex, 1, alice, false},
      {"the named opponent, naming another player", nick("alice", 1500, true), bob, {}, 1, "mallory^1500_fdsa",
       false},
      {"the asked player, naming another opponent", nick("alice", 1500, true), bob, {}, 0, "fakex^1500_fdsa", false},
      {"the asked player, naming itself", {}, "", {}, 0, alice, false},
      {"the asked player, naming a nick not in a game", {}, "", {}, 0, "mallory^1500fdsa", false},
      {"the opponent, after the asked player named itself", nick("alice", 1500, true), alice, {}, 1, alice, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Table t;
    t.playOne();
    sim::TableState table = t.c(1).s;
    t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
    t.wire.clear();  // the lines of this case stand in for the players'
    if (k.namer) t.lineTo(2, *k.namer, std::string(ForwardedKeyword), k.named);
    const irc::PlayerNick sender = k.sender.value_or(t.c(k.sentBy).now());
    const irc::effect::PeerLine line{sender, "koordinates:", formatPositionsPayload(table, k.opponent, 0, 2), false};
    const sim::BallArray before = t.c(2).s.balls;
    EXPECT_EQ(t.c(2).observer.acceptsPositions(line, false, t.ms), k.accepted) << "the shell's test agrees";
    t.route(2, line);
    EXPECT_EQ(t.c(2).observer.observing(), k.accepted);
    if (!k.accepted) {
      const auto refused = lastOf<effect::Refused>(t.c(2).effects);
      ASSERT_TRUE(refused);
      EXPECT_NE(refused->why, "");
      EXPECT_EQ(t.c(2).lines.size(), 1u) << "nothing sent but the request";
      for (int i = 0; i < 16; ++i) EXPECT_EQ(t.c(2).s.balls[i].x, before[i].x) << "the table is untouched";
      // The request is still open: the real answer comes through.
      t.lineTo(2, t.c(0).now(), std::string(ForwardedKeyword), t.c(1).now().ircNick());
      t.lineTo(2, t.c(1).now(), "koordinates:", formatPositionsPayload(table, alice, 0, 2));
      ASSERT_TRUE(t.c(2).observer.observing());
    }
    const auto started = lastOf<effect::ObserveStarted>(t.c(2).effects);
    ASSERT_TRUE(started);
    const int shooter = k.accepted ? k.sentBy : 1;
    EXPECT_EQ(started->player1, t.c(shooter).now().text());
    EXPECT_EQ(started->player2, t.c(1 - shooter).now().text());
    EXPECT_EQ(t.c(2).lines.back(), "privmsg " + t.c(shooter).now().ircNick() + "," + t.c(1 - shooter).now().ircNick() +
                                       " :stebetojonickas:carol^1500\r");
    EXPECT_EQ(sim::positionChecksum(t.c(2).s), sim::positionChecksum(t.c(1).s));
  }
}

TEST(ObserverLines, PositionsOutsideARequestOrInAGameOfItsOwnAreRefused) {
  Table t;
  sim::TableState other;
  sim::newRack(other, GameKind::EightBall, 9);
  const std::string payload = formatPositionsPayload(other, t.c(0).now().ircNick(), 0, 2);
  // Not asked at all.
  t.lineTo(2, t.c(1).now(), "koordinates:", payload);
  EXPECT_FALSE(t.c(2).observer.observing());
  EXPECT_EQ(lastOf<effect::Refused>(t.c(2).effects)->why, "no request open");
  // A player in a game of its own ignores positions; the table stays its own.
  t.carry(1, t.c(1).observer.ask(t.c(0).now(), t.c(1).lobby, t.ms));
  t.wire.clear();
  t.lineTo(1, t.c(0).now(), "koordinates:", formatPositionsPayload(other, t.c(3).lobby.ircNick(), 0, 2));
  EXPECT_TRUE(t.c(1).flow.running());
  EXPECT_FALSE(t.c(1).observer.observing());
  // An answer after the request has timed out.
  t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
  t.wire.clear();
  t.lineTo(2, t.c(0).now(), std::string(ForwardedKeyword), t.c(1).now().ircNick());
  t.ms += ObserverFlow::AnswerWaitMs;
  t.lineTo(2, t.c(1).now(), "koordinates:", payload);
  EXPECT_FALSE(t.c(2).observer.observing());
  // The real answer in time; then shots from a stranger are refused.
  t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
  t.wire.clear();
  t.lineTo(2, t.c(1).now(), "koordinates:", payload);
  ASSERT_TRUE(t.c(2).observer.observing()) << "asking the same player again keeps its naming";
  t.lineTo(2, nick("mallory", 1500, true), "smugis:", "300.200.40.490.485.");
  EXPECT_EQ(countOf<effect::RunShot>(t.c(2).effects), 0);
  EXPECT_EQ(t.c(2).s.observerTurn, 2);
  EXPECT_EQ(t.c(2).s.balls[5].x, sim::roundToHundredth(other.balls[5].x));
}

// The asked player's naming reaches the requester before the opponent's
// positions can: it leaves ahead of the forward, also while the forward
// waits for the opponent's playing nick.
TEST(ObserverLines, TheAskedPlayerNamesItsOpponentAheadOfTheForward) {
  for (const bool bobStarted : {true, false}) {
    SCOPED_TRACE(bobStarted ? "bob is seen playing" : "bob is not seen playing yet");
    Table t(GameKind::EightBall, 7, bobStarted);
    t.carry(2, t.c(2).observer.ask(t.c(0).now(), t.c(2).lobby, t.ms));
    t.deliverOne();
    const std::vector<std::string>& sent = t.c(0).lines;
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "privmsg carol^1500fdsa :persiunciau:bob^1500_fdsa\r");
    if (bobStarted) EXPECT_EQ(sent[1], "privmsg bob^1500_fdsa :siuskkoordinates1:carol^1500fdsa\r");
    else EXPECT_EQ(sent.size(), 2u) << "only the naming and the check";
  }
}

TEST(ObserverLines, ADifferingCheckFromAWatchedPlayerIsReported) {
  Table t;
  t.observe(2, 0);
  t.playOne();
  ASSERT_FALSE(t.c(2).checksums.empty());
  const int next = *t.c(2).observer.tableShotNumber() + 1;
  const int shooter = t.mover();
  t.shootOne();
  // Only the shot is delivered; the other player's check is forged.
  t.deliverOne([&](const WireLine& w) { return from(w, shooter, "smugis:"); });
  t.wire.clear();
  ASSERT_EQ(*t.c(2).observer.tableShotNumber(), next);
  t.lineTo(2, t.c(1 - shooter).now(), "patikra:", std::to_string(next) + "|1.00");
  const auto desync = lastOf<effect::Desync>(t.c(2).effects);
  ASSERT_TRUE(desync);
  EXPECT_EQ(desync->shotNumber, next);
  EXPECT_EQ(desync->opponentChecksum, "1.00");
  EXPECT_TRUE(chatHas(t.c(2).effects, "the watched table differs"));
  EXPECT_TRUE(t.c(2).observer.observing()) << "it goes on watching";
}

TEST(ObserverLines, ThePlayersLeavingOrTheObserverClosingEndTheWatching) {
  {
    Table t;
    t.observe(2, 0);
    t.route(2, irc::effect::PlayerLeft{t.c(1).now(), irc::effect::Leave::Quit, "bye", ""});
    EXPECT_EQ(lastOf<effect::ObserveEnded>(t.c(2).effects)->reason, ObserveEnd::PlayersGone);
    EXPECT_TRUE(chatHas(t.c(2).effects, "* the game you were observing has ended"));
  }
  {
    Table t;
    t.observe(2, 0);
    t.carry(0, t.c(0).flow.leave());  // an escape: "pabegau:1" to bob and carol
    t.deliver();
    EXPECT_EQ(lastOf<effect::ObserveEnded>(t.c(2).effects)->reason, ObserveEnd::GameOver);
    EXPECT_TRUE(chatHas(t.c(2).effects, "* alice^1500_ has escaped"));
  }
  {
    Table t;
    t.observe(2, 0);
    t.carry(2, t.c(2).observer.leave());
    EXPECT_EQ(t.c(2).lines.back(), "privmsg bob^1500_fdsa,alice^1500_fdsa :isejauisstebejimo:1\r");
    t.deliver();
    for (int k : {0, 1}) EXPECT_TRUE(chatHas(t.c(k).effects, "* observer carol^1500 has left."));
    // Her later lines count for nothing.
    t.lineTo(0, t.c(2).lobby, "stebetojonickas:", "carol^1500");
    EXPECT_EQ(t.c(0).flow.observerCount(), 0);
  }
}

}  // namespace
}  // namespace qv::match
