// quorvanta-bot as users run it: the real executable against the reference
// service of the CTest fixture and a real ngircd, alone and two of them
// playing whole games against each other. Each test waits for exits and log
// events, never for a fixed time.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "irc/commands.h"
#include "irc/message.h"
#include "irc/net/irc_socket.h"
#include "bot_run_fixture.h"
#include "support/ngircd_server.h"
#include "irc/nick.h"
#include "support/busy_service.h"
#include "support/raw_irc_client.h"
#include "support/files.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "web/net/http_client.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/result_report.h"
#include "web/service_urls.h"

namespace {

using qv::test::BotProcess;
using qv::test::BotRun;
using qv::test::ExitWaitMs;
using qv::test::GameWaitMs;
using qv::test::fixtureServiceRoot;
using qv::test::storedRecord;
using qv::test::uniqueName;

// The base name of a nick text ("bob^1500_" -> "bob").
QString baseName(const QJsonValue& nick) { return nick.toString().section('^', 0, 0); }

// A raw IRC client of the test's own under a nick of its choosing, in the
// lobby channel. It keeps every line it reads and hands each to `onLine`.
class RawClient {
 public:
  RawClient(std::uint16_t port, const char* bind, std::string nickText) : nickText_(std::move(nickText)) {
    QObject::connect(&socket_, &qv::irc::IrcSocket::lineReceived, [this](const std::string& l) {
      lines_.push_back(l);
      if (const auto m = qv::irc::parseLine(l); m && onLine) onLine(*m);
    });
    socket_.connectTo("127.0.0.1", port, bind);
  }
  bool joinLobby() {
    if (!QTest::qWaitFor([&] { return socket_.isConnected(); }, ExitWaitMs)) return false;
    socket_.send(qv::irc::userLine("raw"));
    socket_.send(*qv::irc::nickLine(ircNick()));
    socket_.send(*qv::irc::joinLine("#qvrtpl"));
    return waitFor([](const qv::irc::Message& m) { return m.numeric() == 366; });
  }
  std::string ircNick() const { return nickText_ + "fdsa"; }
  const std::string& nickText() const { return nickText_; }
  void say(const std::string& target, const std::string& text) {
    if (const auto line = qv::irc::privmsgLine(target, text)) socket_.send(*line);
  }
  // Waits for a line, looking at every line read so far too.
  bool waitFor(const std::function<bool(const qv::irc::Message&)>& wanted, int ms = ExitWaitMs) const {
    return QTest::qWaitFor(
        [&] {
          for (const std::string& l : lines_)
            if (const auto m = qv::irc::parseLine(l); m && wanted(*m)) return true;
          return false;
        },
        ms);
  }

  std::function<void(const qv::irc::Message&)> onLine;

 private:
  std::string nickText_;
  qv::irc::IrcSocket socket_;
  std::vector<std::string> lines_;
};

// An observer of the test's own that never confirms a shot: it asks a
// player for the table and claims a slot with the players the positions
// name, whoever sends them. With `askAgain` it asks again at every kick and
// every half second after, one player then the other.
class SilentObserver {
 public:
  SilentObserver(std::uint16_t port, const char* bind, const std::string& name, bool askAgain)
      : raw(port, bind, name + "^1500"), askAgain_(askAgain) {
    raw.onLine = [this](const qv::irc::Message& m) { onLine(m); };
    QObject::connect(&again_, &QTimer::timeout, [this] { askNext(); });
  }
  void ask(const std::string& playerIrcNick) { raw.say(playerIrcNick, "koordinates?:1"); }
  void leave() { raw.say(players_, "isejauisstebejimo:1"); }

  RawClient raw;
  int claims = 0;          // positions came and a slot was claimed
  int kicks = 0;           // "spirtistebetojus:1" received
  int claimsAfterKick = 0;
  int asksAfterKick = 0;

 private:
  void onLine(const qv::irc::Message& m) {
    if (!m.is("PRIVMSG") || !qv::irc::sameNick(m.param(0), raw.ircNick())) return;
    const std::string_view keyword = qv::irc::keywordOf(m);
    if (keyword == "koordinates:") {
      // The nick after "priesonickas:", without the group digit, blank and turn code.
      const std::string_view payload = qv::irc::keywordArgument(m);
      const std::size_t mark = payload.find("priesonickas:");
      if (mark == std::string_view::npos || payload.size() < mark + 13 + 3) return;
      const std::string other(payload.substr(mark + 13, payload.size() - mark - 13 - 3));
      players_ = std::string(m.nick) + "," + other;
      order_ = {std::string(m.nick), other};
      raw.say(players_, "stebetojonickas:" + raw.nickText());
      ++claims;
      if (kicks > 0) ++claimsAfterKick;
    } else if (keyword == "spirtistebetojus:") {
      ++kicks;
      if (askAgain_) {
        askNext();
        again_.start(500);
      }
    }
  }
  void askNext() {
    if (order_.empty()) return;
    ask(order_[static_cast<std::size_t>(asksAfterKick) % order_.size()]);
    ++asksAfterKick;
  }

  bool askAgain_;
  std::string players_;
  std::vector<std::string> order_;
  QTimer again_;
};

// Whether a line is the NICK of `from` taking the playing form.
bool takesPlayingNick(const qv::irc::Message& m, const std::string& name) {
  return m.is("NICK") && qv::irc::sameNick(m.nick, name + "^1500fdsa") &&
         qv::irc::sameNick(m.trailing(), name + "^1500_fdsa");
}

// The watcher's table after every shot it ran is the players' table after
// the same shot of the game, from the one after its positions to the last.
void expectFollowedShotForShot(const BotProcess& watcher, const BotProcess& a, const BotProcess& b,
                               const std::string& nameA, const std::string& nameB) {
  const auto aShots = a.events("shot");
  const auto bShots = b.events("shot");
  const auto cShots = watcher.events("shot");
  ASSERT_FALSE(cShots.empty());
  ASSERT_EQ(aShots.size(), bShots.size());
  EXPECT_EQ(cShots.back().value("gameShot").toInt(), static_cast<int>(aShots.size()));
  int expected = cShots.front().value("gameShot").toInt();
  for (const QJsonObject& shot : cShots) {
    const int n = shot.value("gameShot").toInt();
    SCOPED_TRACE("game shot " + std::to_string(n));
    EXPECT_EQ(n, expected++);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, static_cast<int>(aShots.size()));
    for (const auto* player : {&aShots, &bShots}) {
      const QJsonObject& theirs = (*player)[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(theirs.value("number").toInt(), n);
      EXPECT_EQ(shot.value("text"), theirs.value("text"));
      EXPECT_EQ(shot.value("checksum").toString().toStdString(), theirs.value("checksum").toString().toStdString());
    }
    const std::string shooter = shot.value("shooter").toString().toStdString();
    EXPECT_TRUE(shooter == nameA || shooter == nameB) << shooter;
  }
  EXPECT_TRUE(watcher.events("desync").empty());
  EXPECT_TRUE(watcher.events("error").empty());
}

// How many chat lines of a bot's log hold `text`.
int chatLinesWith(const BotProcess& bot, const std::string& text) {
  int n = 0;
  for (const QJsonObject& line : bot.events("chat"))
    n += line.value("text").toString().contains(QString::fromStdString(text)) ? 1 : 0;
  return n;
}

// The archive file with exactly these bytes, in the fixture's data folder.
bool archived(const char* game, const std::string& bytes) {
  const std::filesystem::path archive = qv::test::fixtureStateDir() / "data" / game / "archive";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(archive, error))
    if (qv::test::slurp(entry.path()) == bytes) return true;
  return false;
}

// quorvanta-sim's dump of a record file, or an empty object when it could
// not read it.
QJsonObject simRecordDump(const QString& path) {
  QProcess sim;
  sim.start(QV_SIM_EXE, {"record", path, "--json"});
  if (!sim.waitForFinished(ExitWaitMs) || sim.exitCode() != 0) return {};
  return QJsonDocument::fromJson(sim.readAllStandardOutput()).object();
}

struct PairOfBots {
  const BotProcess* a;
  const BotProcess* b;
  std::string nameA, nameB;
  const char* game;  // "pool" or "snooker"
  int games;
};

// Everything two bots that played `games` games against each other must
// agree on: every shot on both tables alike, complementary results, the
// ratings stored once per game, and the winner's record read back and
// archived.
void expectWholeGames(const PairOfBots& p, const std::string& root) {
  const qv::web::GameChoice choice =
      std::string(p.game) == "pool" ? qv::web::GameChoice::Pool : qv::web::GameChoice::Snooker;
  for (const BotProcess* bot : {p.a, p.b}) {
    EXPECT_TRUE(bot->events("error").empty());
    EXPECT_TRUE(bot->events("desync").empty());
    EXPECT_EQ(bot->events("game-start").size(), static_cast<std::size_t>(p.games));
    EXPECT_EQ(bot->events("game-end").size(), static_cast<std::size_t>(p.games));
  }

  // The same shots, in the same order, leave the same position on both tables.
  const auto aShots = p.a->events("shot");
  const auto bShots = p.b->events("shot");
  ASSERT_EQ(aShots.size(), bShots.size());
  ASSERT_FALSE(aShots.empty());
  for (std::size_t k = 0; k < aShots.size(); ++k) {
    const QJsonObject& x = aShots[k];
    const QJsonObject& y = bShots[k];
    SCOPED_TRACE("shot " + std::to_string(x.value("number").toInt()) + " of game " +
                 std::to_string(x.value("game").toInt()));
    EXPECT_EQ(x.value("game"), y.value("game"));
    EXPECT_EQ(x.value("number"), y.value("number"));
    EXPECT_EQ(x.value("text"), y.value("text"));
    EXPECT_EQ(x.value("checksum").toString().toStdString(), y.value("checksum").toString().toStdString());
    EXPECT_EQ(x.value("foul"), y.value("foul"));
    EXPECT_NE(x.value("shooter").toString(), y.value("shooter").toString()) << "one shooter, seen from both sides";
  }

  // Complementary results; the ratings move once per game, from the
  // ratings both had when it began.
  const auto aResults = p.a->events("result");
  const auto bResults = p.b->events("result");
  ASSERT_EQ(aResults.size(), static_cast<std::size_t>(p.games));
  ASSERT_EQ(bResults.size(), static_cast<std::size_t>(p.games));
  int ratingA = 1500, ratingB = 1500, winsA = 0, winsB = 0;
  const auto aRecords = p.a->events("record");
  const auto bRecords = p.b->events("record");
  std::size_t aRecord = 0, bRecord = 0;
  for (int g = 0; g < p.games; ++g) {
    SCOPED_TRACE("game " + std::to_string(g + 1));
    const QString ra = aResults[static_cast<std::size_t>(g)].value("result").toString();
    const QString rb = bResults[static_cast<std::size_t>(g)].value("result").toString();
    const bool aWon = ra == "won", bWon = rb == "won";
    if (aWon || bWon) {
      EXPECT_EQ(aWon ? rb : ra, "lost");
      const int a = ratingA, b = ratingB;
      ratingA = qv::web::newRating(a, b, aWon);
      ratingB = qv::web::newRating(b, a, bWon);
      (aWon ? winsA : winsB) += 1;
    } else {
      EXPECT_EQ(ra, "draw");
      EXPECT_EQ(rb, "draw");
    }
    EXPECT_EQ(aResults[static_cast<std::size_t>(g)].value("rating").toInt(), ratingA);
    EXPECT_EQ(bResults[static_cast<std::size_t>(g)].value("rating").toInt(), ratingB);
    if (!aWon && !bWon) continue;

    // Both write the record; the winner's is read back and is in the archive.
    ASSERT_LT(aRecord, aRecords.size());
    ASSERT_LT(bRecord, bRecords.size());
    const QJsonObject& won = aWon ? aRecords[aRecord] : bRecords[bRecord];
    const QJsonObject& lost = aWon ? bRecords[bRecord] : aRecords[aRecord];
    ++aRecord;
    ++bRecord;
    EXPECT_TRUE(won.value("uploaded").toBool());
    EXPECT_FALSE(lost.contains("uploaded")) << "the loser never uploads";
    const QString path = won.value("path").toString();
    const QJsonObject dump = simRecordDump(path);
    EXPECT_TRUE(dump.value("checksumOk").toBool()) << path.toStdString();
    EXPECT_EQ(dump.value("player1").toString().toStdString(), aWon ? p.nameA : p.nameB);
    EXPECT_EQ(dump.value("player2").toString().toStdString(), aWon ? p.nameB : p.nameA);
    int shotsInGame = 0;
    for (const QJsonObject& shot : aShots) shotsInGame += shot.value("game").toInt() == g + 1 ? 1 : 0;
    EXPECT_TRUE(dump.value("statistics").toString().contains("Turns done: " + QString::number(shotsInGame)))
        << dump.value("statistics").toString().toStdString();
    EXPECT_TRUE(archived(p.game, qv::test::slurp(path.toStdString()))) << "the won game is in the archive";
  }
  const qv::web::PlayerRecord storedA = storedRecord(root, p.nameA, choice);
  const qv::web::PlayerRecord storedB = storedRecord(root, p.nameB, choice);
  EXPECT_EQ(storedA.at(qv::web::field::Rating), std::to_string(ratingA));
  EXPECT_EQ(storedB.at(qv::web::field::Rating), std::to_string(ratingB));
  const int decided = winsA + winsB;
  EXPECT_EQ(storedA.at(qv::web::field::WonLost), std::to_string(winsA) + "-" + std::to_string(decided - winsA));
  EXPECT_EQ(storedB.at(qv::web::field::WonLost), std::to_string(winsB) + "-" + std::to_string(decided - winsB));
}

TEST_F(BotRun, TwoBotsMeetAndPlayTwoEightBallGamesToTheirEnd) {
  const std::string acceptor = uniqueName("acc");
  const std::string challenger = uniqueName("chl");
  qv::test::TempDir temp("qv-bot-tmp");
  const QString tmp = QString::fromStdString(temp.path().string());
  const QStringList homes[] = {{"--home", QString::fromStdString(folder("home-a").string())},
                               {"--home", QString::fromStdString(folder("home-b").string())}};
  BotProcess a(logFile("a.log"),
               common(acceptor, "127.0.0.2", "pool", "150") + homes[0] +
                   QStringList{"--register", "--accept", "--seed", "12", "--games", "2"},
               tmp);
  BotProcess b(logFile("b.log"),
               common(challenger, "127.0.0.3", "pool", "150") + homes[1] +
                   QStringList{"--register", "--challenge", QString::fromStdString(acceptor), "--games", "2"},
               tmp);
  const int aStatus = a.waitForExit(GameWaitMs);
  const int bStatus = b.waitForExit(GameWaitMs);
  EXPECT_EQ(aStatus, 0) << a.errors();
  EXPECT_EQ(bStatus, 0) << b.errors();

  for (BotProcess* bot : {&a, &b}) {
    EXPECT_EQ(bot->events("connected").size(), 1u);
    ASSERT_EQ(bot->events("joined").size(), 1u);
    EXPECT_EQ(bot->events("joined")[0].value("channel").toString(), "#qvrtpl");
  }
  const auto received = a.events("challenge-received");
  ASSERT_EQ(received.size(), 2u) << "challenged again after the first game";
  EXPECT_EQ(baseName(received[0].value("from")).toStdString(), challenger);
  const auto sent = b.events("challenge-sent");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(baseName(sent[0].value("to")).toStdString(), acceptor);

  const auto aStart = a.events("game-start");
  const auto bStart = b.events("game-start");
  ASSERT_EQ(aStart.size(), 2u);
  ASSERT_EQ(bStart.size(), 2u);
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE(g);
    // The seed given, then the next one.
    EXPECT_EQ(aStart[g].value("seed").toInt(), 12 + g);
    EXPECT_EQ(bStart[g].value("seed").toInt(), 12 + g);
    EXPECT_EQ(baseName(aStart[g].value("opponent")).toStdString(), challenger);
    EXPECT_EQ(baseName(bStart[g].value("opponent")).toStdString(), acceptor);
    ASSERT_TRUE(aStart[g].value("breaks").isBool());
    EXPECT_FALSE(aStart[g].value("breaks").toBool()) << "the challenger breaks";
    EXPECT_TRUE(bStart[g].value("breaks").toBool());
  }
  // Back in the lobby, each took the nick of its new rating: the second game
  // starts under it.
  ASSERT_FALSE(b.events("result").empty());
  EXPECT_EQ(aStart[1].value("opponent").toString().toStdString(),
            challenger + "^" + std::to_string(b.events("result")[0].value("rating").toInt()) + "_");
  expectWholeGames({&a, &b, acceptor, challenger, "pool", 2}, root());
  // The last word of each is the end of its last game.
  EXPECT_EQ(a.events().back().value("event").toString(), "game-end");
  EXPECT_EQ(b.events().back().value("event").toString(), "game-end");
  // The pending losses were taken back once the results were stored.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(BotRun, TwoBotsPlayTwoSnookerFramesToTheirEnd) {
  const std::string acceptor = uniqueName("sacc");
  const std::string challenger = uniqueName("schl");
  BotProcess a(logFile("sa.log"),
               common(acceptor, "127.0.0.2", "snooker", "150") +
                   QStringList{"--home", QString::fromStdString(folder("snooker-a").string()), "--register",
                               "--accept", "--seed", "4", "--games", "2"});
  BotProcess b(logFile("sb.log"), common(challenger, "127.0.0.3", "snooker", "150") +
                                      QStringList{"--home", QString::fromStdString(folder("snooker-b").string()),
                                                  "--register", "--challenge", QString::fromStdString(acceptor),
                                                  "--games", "2"});
  EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
  EXPECT_EQ(b.waitForExit(GameWaitMs), 0) << b.errors();
  ASSERT_EQ(a.events("joined").size(), 1u);
  EXPECT_EQ(a.events("joined")[0].value("channel").toString(), "#qvrtsn");
  expectWholeGames({&a, &b, acceptor, challenger, "snooker", 2}, root());
  // Each snooker foul choice is made once, on one side, and seen on the other.
  EXPECT_EQ(a.events("foul-choice").size(), b.events("foul-choice").size());
}

TEST_F(BotRun, ABotThatDropsOutLosesAndItsLossIsStoredAtItsNextLogin) {
  const std::string stayer = uniqueName("stay");
  const std::string dropper = uniqueName("drop");
  qv::test::TempDir tmpA("qv-bot-tmp-a");
  qv::test::TempDir tmpB("qv-bot-tmp-b");
  const QString tmpDirB = QString::fromStdString(tmpB.path().string());
  BotProcess a(logFile("stay.log"),
               common(stayer, "127.0.0.2", "pool", "120") +
                   QStringList{"--home", QString::fromStdString(folder("stay").string()), "--register", "--accept",
                               "--seed", "12"},
               QString::fromStdString(tmpA.path().string()));
  auto b = std::make_unique<BotProcess>(
      logFile("drop.log"),
      common(dropper, "127.0.0.3", "pool", "120") +
          QStringList{"--register", "--challenge", QString::fromStdString(stayer)},
      tmpDirB);
  // Both have played the third shot with power: each holds the other as a
  // pending loss until the result is stored.
  const std::filesystem::path pendingA = tmpA.path() / (stayer + "repun1.txt");
  const std::filesystem::path pendingB = tmpB.path() / (dropper + "repun1.txt");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(pendingA) && std::filesystem::exists(pendingB); }, GameWaitMs));
  b->kill();

  // The one left wins by the other's quit, and its win is stored.
  EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
  const auto results = a.events("result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].value("result").toString(), "won");
  EXPECT_EQ(results[0].value("rating").toInt(), qv::web::newRating(1500, 1500, true));
  EXPECT_EQ(storedRecord(root(), stayer, qv::web::GameChoice::Pool).at(qv::web::field::Rating),
            std::to_string(qv::web::newRating(1500, 1500, true)));
  EXPECT_FALSE(std::filesystem::exists(pendingA));
  const auto records = a.events("record");
  ASSERT_EQ(records.size(), 1u);
  const std::string recordBytes = qv::test::slurp(records[0].value("path").toString().toStdString());
  EXPECT_EQ(simRecordDump(records[0].value("path").toString()).value("checksumOk").toBool(), true);
  // Archived unless too short for the archive.
  EXPECT_EQ(records[0].value("uploaded").toBool(), recordBytes.size() >= 1300);
  if (recordBytes.size() >= 1300) {
    EXPECT_TRUE(archived("pool", recordBytes));
  }

  // The dropped one's loss is not stored yet; its next login stores it.
  EXPECT_EQ(storedRecord(root(), dropper, qv::web::GameChoice::Pool).at(qv::web::field::Rating), "1500");
  ASSERT_TRUE(std::filesystem::exists(pendingB));
  b.reset();
  BotProcess again(logFile("again.log"), common(dropper, "127.0.0.3", "pool", "40"), tmpDirB);
  EXPECT_EQ(again.waitForExit(), 0) << again.errors();
  const int lost = qv::web::newRating(1500, 1500, false);
  const auto reported = again.events("pending-loss");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(baseName(reported[0].value("opponent")).toStdString(), stayer);
  EXPECT_TRUE(reported[0].value("stored").toBool());
  ASSERT_EQ(again.events("logged-in").size(), 1u);
  EXPECT_EQ(again.events("logged-in")[0].value("nick").toString().toStdString(),
            dropper + "^" + std::to_string(lost));
  const qv::web::PlayerRecord stored = storedRecord(root(), dropper, qv::web::GameChoice::Pool);
  EXPECT_EQ(stored.at(qv::web::field::Rating), std::to_string(lost));
  EXPECT_EQ(stored.at(qv::web::field::WonLost), "0-1");
  EXPECT_FALSE(std::filesystem::exists(pendingB));
}

// A third bot watches a whole eight-ball game: after every shot it ran, its
// table is the players' table after the same shot of the game.
TEST_F(BotRun, AWatchingBotFollowsAnEightBallGameShotForShot) {
  const std::string acceptor = uniqueName("wacc");
  const std::string challenger = uniqueName("wchl");
  const std::string watcher = uniqueName("wobs");
  BotProcess c(logFile("wc.log"), common(watcher, "127.0.0.4", "pool", "150") +
                                      QStringList{"--register", "--observe", QString::fromStdString(acceptor)});
  // Quick players: the watcher's confirmations hold up every shot anyway.
  const QStringList quick = {"--pause", "0", "--strength", "0"};
  BotProcess a(logFile("wa.log"), common(acceptor, "127.0.0.2", "pool", "150") + quick +
                                      QStringList{"--register", "--accept", "--seed", "31"});
  BotProcess b(logFile("wb.log"), common(challenger, "127.0.0.3", "pool", "150") + quick +
                                      QStringList{"--register", "--challenge", QString::fromStdString(acceptor)});
  EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
  EXPECT_EQ(b.waitForExit(GameWaitMs), 0) << b.errors();
  EXPECT_EQ(c.waitForExit(), 0) << c.errors();

  const auto started = c.events("observe-start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(baseName(started[0].value("player1")).toStdString(), challenger) << "the positions come from X's opponent";
  EXPECT_EQ(baseName(started[0].value("player2")).toStdString(), acceptor);
  const auto ended = c.events("observe-end");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].value("reason").toString(), "game over");
  expectFollowedShotForShot(c, a, b, acceptor, challenger);
  // Both players told their game chat who came to watch.
  for (const BotProcess* player : {&a, &b})
    EXPECT_EQ(chatLinesWith(*player, "observer " + watcher + "^1500 is now observing"), 1);
}

// Any IRC user can take a nick of the playing form. One answers the watching
// bot's open request first, with every ball on one point; the bot takes the
// table only from the players of the game and follows their game. Three
// silent observers fill the slots meanwhile: the request stays unanswered
// and the game waits for them.
TEST_F(BotRun, AWatchingBotTakesTheTableOnlyFromThePlayersOfTheGame) {
  const std::string acceptor = uniqueName("facc");
  const std::string challenger = uniqueName("fchl");
  const std::string watcher = uniqueName("fobs");
  std::vector<std::unique_ptr<SilentObserver>> holders;
  for (const char* name : {"holda", "holdb", "holdc"}) {
    holders.push_back(std::make_unique<SilentObserver>(ircPort(), "127.0.0.5", name, false));
    ASSERT_TRUE(holders.back()->raw.joinLobby());
  }
  RawClient forger(ircPort(), "127.0.0.6", "fakex^1500_");
  ASSERT_TRUE(forger.joinLobby());
  // The silent observers hold the game up to the longest kick time.
  const QStringList players = {"--observer-kick", "60"};
  BotProcess a(logFile("fa.log"), common(acceptor, "127.0.0.2", "pool", "150") + players +
                                      QStringList{"--register", "--accept", "--seed", "44"});
  BotProcess b(logFile("fb.log"), common(challenger, "127.0.0.3", "pool", "150") + players +
                                      QStringList{"--register", "--challenge", QString::fromStdString(acceptor)});
  const std::string asked = acceptor + "^1500_fdsa";
  ASSERT_TRUE(holders[0]->raw.waitFor([&](const qv::irc::Message& m) { return takesPlayingNick(m, acceptor); }));
  for (auto& holder : holders) {
    holder->ask(asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder->claims == 1; }, ExitWaitMs)) << holder->raw.nickText();
  }

  BotProcess c(logFile("fc.log"), common(watcher, "127.0.0.4", "pool", "150") +
                                      QStringList{"--register", "--observe", QString::fromStdString(acceptor)});
  // Its request finds no free slot.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QJsonObject& e : a.events("refused"))
          if (e.value("what").toString().startsWith(QString::fromStdString(watcher + "^1500 koordinates?:")))
            return true;
        return false;
      },
      ExitWaitMs));
  // The forger answers it: with a stacked table, then after naming itself
  // the opponent that the request went to.
  std::string stacked;
  for (int i = 0; i < 16; ++i) stacked += "400.00 200.00 ";
  stacked += "priesonickas:" + asked + "0 1";
  const std::string watcherNick = watcher + "^1500fdsa";
  forger.say(watcherNick, "koordinates:" + stacked);
  forger.say(watcherNick, "persiunciau:" + forger.ircNick());
  forger.say(watcherNick, "koordinates:" + stacked);
  const auto refusedForgeries = [&] {
    int n = 0;
    for (const QJsonObject& e : c.events("refused")) n += e.value("what").toString().startsWith("fakex^1500_ ");
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return refusedForgeries() == 3; }, ExitWaitMs));
  EXPECT_TRUE(c.events("observe-start").empty());

  // A slot comes free: the bot's next request is answered by the players.
  holders[2]->leave();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !c.events("observe-start").empty(); }, ExitWaitMs));
  holders[0]->leave();
  holders[1]->leave();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chatLinesWith(a, "observer holdb^1500 has left") == 1; }, ExitWaitMs));
  EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
  EXPECT_EQ(b.waitForExit(GameWaitMs), 0) << b.errors();
  EXPECT_EQ(c.waitForExit(), 0) << c.errors();

  const auto started = c.events("observe-start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(baseName(started[0].value("player1")).toStdString(), challenger);
  EXPECT_EQ(baseName(started[0].value("player2")).toStdString(), acceptor);
  const auto ended = c.events("observe-end");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].value("reason").toString(), "game over");
  expectFollowedShotForShot(c, a, b, acceptor, challenger);
  for (const QJsonObject& e : c.events("refused")) {
    if (e.value("what").toString().startsWith("fakex^1500_ koordinates:")) {
      EXPECT_EQ(e.value("why").toString(), "not from the player asked or the opponent it named");
    }
  }
  EXPECT_EQ(chatLinesWith(a, "observer " + watcher + "^1500 is now observing"), 1);
}

// Three silent observers that ask again after every kick, one player then
// the other, against two bots playing: each is kicked once and never let in
// again, and the game goes on to its end.
TEST_F(BotRun, KickedObserversThatAskAgainAreNeverLetBackIn) {
  const std::string acceptor = uniqueName("kacc");
  const std::string challenger = uniqueName("kchl");
  std::vector<std::unique_ptr<SilentObserver>> observers;
  for (const char* name : {"silenta", "silentb", "silentc"}) {
    observers.push_back(std::make_unique<SilentObserver>(ircPort(), "127.0.0.5", name, true));
    ASSERT_TRUE(observers.back()->raw.joinLobby());
  }
  const QStringList players = {"--observer-kick", "1"};
  BotProcess a(logFile("ka.log"), common(acceptor, "127.0.0.2", "pool", "150") + players +
                                      QStringList{"--home", QString::fromStdString(folder("home-ka").string()),
                                                  "--register", "--accept", "--seed", "45"});
  BotProcess b(logFile("kb.log"), common(challenger, "127.0.0.3", "pool", "150") + players +
                                      QStringList{"--home", QString::fromStdString(folder("home-kb").string()),
                                                  "--register", "--challenge", QString::fromStdString(acceptor)});
  ASSERT_TRUE(observers[0]->raw.waitFor([&](const qv::irc::Message& m) { return takesPlayingNick(m, acceptor); }));
  for (auto& observer : observers) {
    observer->ask(acceptor + "^1500_fdsa");
    // In, or kicked while on its way in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer->claims == 1 || observer->kicks > 0; }, ExitWaitMs))
        << observer->raw.nickText();
  }
  // The observers answer every line while the game goes on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.finished() && b.finished(); }, GameWaitMs));
  EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
  EXPECT_EQ(b.waitForExit(GameWaitMs), 0) << b.errors();
  expectWholeGames({&a, &b, acceptor, challenger, "pool", 1}, root());

  for (const auto& observer : observers) {
    SCOPED_TRACE(observer->raw.nickText());
    EXPECT_EQ(observer->kicks, 1);
    EXPECT_GE(observer->asksAfterKick, 1);
    EXPECT_EQ(observer->claimsAfterKick, 0) << "let in again after its kick";
    for (const BotProcess* player : {&a, &b})
      EXPECT_LE(chatLinesWith(*player, "observer " + observer->raw.nickText() + " is now observing"), 1);
  }
  // Their requests after the kick were refused by name on both sides.
  for (const BotProcess* player : {&a, &b}) {
    int refused = 0;
    for (const QJsonObject& e : player->events("refused"))
      refused += e.value("why").toString() == "kicked from this game";
    EXPECT_GE(refused, 1);
    EXPECT_LE(chatLinesWith(*player, "* all observers were kicked"), 3) << "one kick per observer at most";
  }
}

// Snooker games are not watched: the request stays without an answer.
TEST_F(BotRun, AskingToWatchASnookerFrameGetsNoAnswer) {
  const std::string acceptor = uniqueName("sobA");
  const std::string challenger = uniqueName("sobB");
  const std::string watcher = uniqueName("sobC");
  BotProcess a(logFile("soa.log"),
               common(acceptor, "127.0.0.2", "snooker", "60") + QStringList{"--register", "--accept", "--seed", "5"});
  BotProcess b(logFile("sob.log"), common(challenger, "127.0.0.3", "snooker", "60") +
                                       QStringList{"--register", "--challenge", QString::fromStdString(acceptor)});
  BotProcess c(logFile("soc.log"), common(watcher, "127.0.0.4", "snooker", "14") +
                                       QStringList{"--register", "--observe", QString::fromStdString(acceptor)});
  EXPECT_EQ(c.waitForExit(), 3) << c.errors();
  EXPECT_FALSE(c.events("observe-ask").empty()) << "it asked once the frame had begun";
  EXPECT_TRUE(c.events("observe-start").empty());
  EXPECT_TRUE(c.events("shot").empty());
  // The frame went on undisturbed meanwhile.
  EXPECT_FALSE(a.events("shot").empty());
  for (const QJsonObject& refused : a.events("refused"))
    if (refused.value("what").toString().contains("koordinates?:")) return;
  ADD_FAILURE() << "the player did not refuse the request";
}

// Kicks during a game between two bots. A hostile player who was in the
// lobby channel before them cannot take the operator status or kick; the
// server's IRC operator can. Its kick decides the game only when the bots'
// settings name it an operator: the kicked bot loses and the other wins,
// and both ratings are stored. Otherwise the game ends unrated on both
// sides and no rating moves.
TEST_F(BotRun, OnlyAConfiguredOperatorsKickDecidesAGame) {
  using qv::test::RawIrcClient;
  using qv::irc::Message;
  const std::string malloryNick = uniqueName("mal") + "^1500fdsa";
  RawIrcClient mallory("127.0.0.5");
  ASSERT_TRUE(mallory.connectTo(ircPort()));
  ASSERT_TRUE(mallory.registerAs(malloryNick, "evil"));
  ASSERT_TRUE(mallory.join("#qvrtpl"));  // the channel's first member
  const std::string opNick = uniqueName("boss") + "^2000";
  RawIrcClient op("127.0.0.6");
  ASSERT_TRUE(op.connectTo(ircPort()));
  ASSERT_TRUE(op.registerAs(opNick + "fdsa", "op"));
  ASSERT_TRUE(op.becomeOperator());
  ASSERT_TRUE(op.join("#qvrtpl"));

  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "a configured operator" : "an operator the settings do not name");
    const std::string stayer = uniqueName("kst");
    const std::string kicked = uniqueName("kkd");
    qv::test::TempDir tmpA("qv-bot-tmp-a");
    qv::test::TempDir tmpB("qv-bot-tmp-b");
    QProcessEnvironment settings;
    settings.insert("QUORVANTA_OPERATORS", configured ? QString::fromStdString(opNick) : QString("someone^1500"));
    const std::string round = configured ? "op" : "rogue";
    BotProcess a(logFile(("kick-a-" + round + ".log").c_str()),
                 common(stayer, "127.0.0.2", "pool", "120") +
                     QStringList{"--register", "--accept", "--seed", "12"},
                 QString::fromStdString(tmpA.path().string()), settings);
    BotProcess b(logFile(("kick-b-" + round + ".log").c_str()),
                 common(kicked, "127.0.0.3", "pool", "120") +
                     QStringList{"--register", "--challenge", QString::fromStdString(stayer)},
                 QString::fromStdString(tmpB.path().string()), settings);
    // Three shots with power played: a decided game would be rated.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return std::filesystem::exists(tmpA.path() / (stayer + "repun1.txt")) &&
             std::filesystem::exists(tmpB.path() / (kicked + "repun1.txt"));
    }, GameWaitMs));
    const std::string target = kicked + "^1500_fdsa";
    for (const std::string& attempt : {"mode #qvrtpl +o " + malloryNick, "kick #qvrtpl " + target + " :out"}) {
      mallory.send(attempt);
      EXPECT_TRUE(mallory.waitForLine([](const Message& m) { return m.numeric() == 482; })) << attempt;
    }
    op.send("kick #qvrtpl " + target + " :out");

    EXPECT_EQ(a.waitForExit(GameWaitMs), 0) << a.errors();
    EXPECT_EQ(b.waitForExit(GameWaitMs), 1) << "kicked: " << b.errors();
    const auto aResults = a.events("result");
    ASSERT_EQ(aResults.size(), 1u);
    const int won = qv::web::newRating(1500, 1500, true);
    const int lost = qv::web::newRating(1500, 1500, false);
    EXPECT_EQ(aResults[0].value("result").toString(), configured ? "won" : "draw");
    EXPECT_EQ(storedRecord(root(), stayer, qv::web::GameChoice::Pool).at(qv::web::field::Rating),
              std::to_string(configured ? won : 1500));
    EXPECT_EQ(storedRecord(root(), kicked, qv::web::GameChoice::Pool).at(qv::web::field::Rating),
              std::to_string(configured ? lost : 1500));
    // The kicked bot reported its end before it gave up: nothing is left to
    // score at its next login.
    const auto bResults = b.events("result");
    ASSERT_EQ(bResults.size(), 1u);
    EXPECT_EQ(bResults[0].value("result").toString(), configured ? "lost" : "draw");
    EXPECT_FALSE(std::filesystem::exists(tmpB.path() / (kicked + "repun1.txt")));
    EXPECT_FALSE(std::filesystem::exists(tmpA.path() / (stayer + "repun1.txt")));
    bool told = false;
    for (const QJsonObject& line : a.events("chat"))
      told = told || line.value("text").toString().contains("who is not an operator");
    EXPECT_EQ(told, !configured) << "the unrated end is told in the game chat";
  }
}

TEST_F(BotRun, TimeoutEndsWithThreeAfterJoining) {
  const std::string name = uniqueName("lone");
  QStringList args = common(name, "127.0.0.2");
  // Nobody challenges it, so the timeout ends it once it is in the lobby:
  // long enough for a loaded machine to register, log in (a busy service
  // answers after up to four new tries, 9.4 s at most) and join.
  args.replace(args.indexOf("40"), "20");
  BotProcess bot(logFile("lone.log"), args + QStringList{"--register", "--accept"});
  EXPECT_EQ(bot.waitForExit(), 3) << bot.errors();
  EXPECT_EQ(bot.events("joined").size(), 1u);
  EXPECT_EQ(bot.events().back().value("event").toString(), "timeout");
}

TEST_F(BotRun, AFailedLoginIsAnErrorWithStatusOne) {
  // Never registered.
  BotProcess bot(logFile("stranger.log"), common(uniqueName("nobody"), "127.0.0.2") + QStringList{"--accept"});
  EXPECT_EQ(bot.waitForExit(), 1);
  const auto errors = bot.events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].value("what").toString().startsWith("login: ")) << errors[0].value("what").toString().toStdString();
  EXPECT_TRUE(bot.events("connected").empty());
}

TEST_F(BotRun, WithNothingToPlayItLeavesOnceInTheLobbyAndRemovesItsTemporaryHome) {
  qv::test::TempDir temp("qv-bot-tmp");
  BotProcess bot(logFile("idle.log"), common(uniqueName("idle"), "127.0.0.2") + QStringList{"--register"},
                 QString::fromStdString(temp.path().string()));
  EXPECT_EQ(bot.waitForExit(), 0) << bot.errors();
  EXPECT_EQ(bot.events().back().value("event").toString(), "joined");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the default home is removed at exit";

  // A home given is made and kept.
  const std::filesystem::path home = temp.path() / "home" / "of-bot";
  BotProcess kept(logFile("kept.log"),
                  common(uniqueName("kept"), "127.0.0.3") +
                      QStringList{"--register", "--home", QString::fromStdString(home.string())});
  EXPECT_EQ(kept.waitForExit(), 0) << kept.errors();
  EXPECT_TRUE(std::filesystem::is_directory(home));
}

TEST_F(BotRun, AnIrcServerThatCannotBeReachedIsAnErrorWithStatusOne) {
  QStringList args = common(uniqueName("lost"), "127.0.0.2");
  // Port 9 of loopback: nobody listens there.
  args.replace(args.indexOf("127.0.0.1:" + QString::number(ircPort())), "127.0.0.1:9");
  BotProcess bot(logFile("lost.log"), args + QStringList{"--register", "--accept"});
  EXPECT_EQ(bot.waitForExit(), 1);
  const auto errors = bot.events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].value("what").toString().startsWith("connection: ")) << errors[0].value("what").toString().toStdString();
  EXPECT_TRUE(bot.events("joined").empty());
}

TEST_F(BotRun, HostileLinesStartNothingAndAreLoggedAsIgnored) {
  using namespace qv::irc;
  const std::string name = uniqueName("calm");
  QStringList args = common(name, "127.0.0.2");
  args.replace(args.indexOf("40"), "6");
  BotProcess bot(logFile("calm.log"), args + QStringList{"--register", "--accept"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bot.events("joined").empty(); }, ExitWaitMs));

  // A raw client under a player's nick, on another address.
  IrcSocket raw;
  std::vector<std::string> lines;
  QObject::connect(&raw, &IrcSocket::lineReceived, [&](const std::string& l) { lines.push_back(l); });
  auto seen = [&](const std::function<bool(const Message&)>& wanted) {
    return QTest::qWaitFor(
        [&] {
          for (const std::string& l : lines)
            if (const auto m = parseLine(l); m && wanted(*m)) return true;
          return false;
        },
        ExitWaitMs);
  };
  raw.connectTo("127.0.0.1", ircPort(), "127.0.0.4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return raw.isConnected(); }, ExitWaitMs));
  const PlayerNick mallory{"mallory", 1500, false};
  const std::string botNick = name + "^1500fdsa";
  raw.send(userLine("evil"));
  raw.send(*nickLine(mallory.ircNick()));
  raw.send(*joinLine("#qvrtpl"));
  ASSERT_TRUE(seen([](const Message& m) { return m.numeric() == 366; }));
  // An acceptance nobody asked for, to the channel and to the bot.
  raw.send(*privmsgLine("#qvrtpl", "sutikimas:5"));
  raw.send(*privmsgLine(botNick, "sutikimas:5"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QJsonObject& e : bot.events("ignored"))
          if (e.value("line").toString().endsWith(QString::fromStdString(botNick + " :sutikimas:5"))) return true;
        return false;
      },
      ExitWaitMs));
  EXPECT_EQ(bot.waitForExit(), 3) << "no game: the bot waits until its timeout";
  EXPECT_TRUE(bot.events("game-start").empty());
  EXPECT_TRUE(bot.events("error").empty());
  for (const QJsonObject& e : bot.events("ignored")) EXPECT_FALSE(e.value("why").toString().isEmpty());
}

TEST(BotCommandLineRun, ABadCommandLineExitsWithTwoAndSaysWhy) {
  struct Case {
    QStringList args;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--game", "pool", "--name", "alice", "--password", "pw", "--seed", "5000", "--accept"}, "--seed"},
  };
  for (const Case& c : cases) {
    QProcess bot;
    bot.start(QV_BOT_EXE, c.args);
    ASSERT_TRUE(bot.waitForFinished(ExitWaitMs));
    EXPECT_EQ(bot.exitCode(), 2);
    const std::string err = bot.readAllStandardError().toStdString();
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    EXPECT_NE(err.find("--help"), std::string::npos) << err;
  }
  QProcess help;
  help.start(QV_BOT_EXE, {"--help"});
  ASSERT_TRUE(help.waitForFinished(ExitWaitMs));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().startsWith("usage: quorvanta-bot"));
}

// The events of a log as far as it is written: only whole lines, so that a
// line the bot is still writing is not read half.
std::vector<QJsonObject> loggedSoFar(const std::filesystem::path& log, const char* name) {
  std::vector<QJsonObject> out;
  const std::string text = qv::test::slurp(log);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(start, end - start))).object();
    if (object.value("event").toString() == name) out.push_back(object);
  }
  return out;
}

// A service of the test's own kept busy on purpose: the bot's registration,
// refused as busy, is sent again, and the log says so before each new try. A
// try can slip in between the service's own logins; a round where that
// happened shows nothing and is played again.
class BusyBotRun : public BotRun {
 protected:
  static constexpr int Rounds = 3;
  void SetUp() override {
    BotRun::SetUp();
    ASSERT_TRUE(busy_.running()) << "the busy service did not start";
  }
  QStringList onBusyService(const std::string& name) const {
    QStringList args = common(name, "127.0.0.2");
    args[args.indexOf("--service") + 1] = QString::fromStdString(busy_.url());
    return args + QStringList{"--register"};
  }
  static void expectRetry(const QJsonObject& retry, int attempt) {
    EXPECT_EQ(retry.value("request").toString(), "php-pool/php/pool.php a=n");
    EXPECT_EQ(retry.value("attempt").toInt(), attempt);
    EXPECT_EQ(retry.value("tries").toInt(), 5);
    // Half a second before the second try, doubling, each with at most a quarter more.
    const int base = 500 << (attempt - 2);
    EXPECT_GE(retry.value("waitMs").toInt(), base);
    EXPECT_LE(retry.value("waitMs").toInt(), base + base / 4);
  }

  qv::test::BusyService busy_{QV_SERVICE_EXE};
};

TEST_F(BusyBotRun, ARegistrationRefusedAsBusyIsTriedAgainUntilTheBotIsInTheLobby) {
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
    const std::filesystem::path log = logFile(("again-" + std::to_string(round) + ".log").c_str());
    BotProcess bot(log, onBusyService(uniqueName("again")));
    // The service is freed once the bot has said it tries again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !loggedSoFar(log, "retry").empty() || !loggedSoFar(log, "registered").empty(); }, 30000))
        << "the bot neither retried nor registered";
    busy_.release();
    ASSERT_EQ(bot.waitForExit(), 0) << bot.errors();
    const auto retries = bot.events("retry");
    if (retries.empty()) continue;  // its first try slipped in
    expectRetry(retries[0], 2);
    EXPECT_EQ(bot.events("registered").size(), 1u);
    EXPECT_EQ(bot.events("joined").size(), 1u);
    EXPECT_TRUE(bot.events("error").empty());
    return;
  }
  FAIL() << "no round was refused as busy";
}

TEST_F(BusyBotRun, BusyOnEveryTryTheBotGivesUpWithTheBusyMessageAfterTheFifth) {
  ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    BotProcess bot(logFile(("never-" + std::to_string(round) + ".log").c_str()), onBusyService(uniqueName("never")));
    const int status = bot.waitForExit();
    if (!bot.events("registered").empty()) continue;  // a try slipped in
    EXPECT_EQ(status, 1) << bot.errors();
    const auto retries = bot.events("retry");
    ASSERT_EQ(retries.size(), 4u);
    for (int k = 0; k < 4; ++k) expectRetry(retries[static_cast<std::size_t>(k)], k + 2);
    const auto errors = bot.events("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].value("what").toString(), "registration: The server is busy right now. Try again in a minute.");
    EXPECT_TRUE(bot.events("connected").empty());
    return;
  }
  FAIL() << "a try slipped in every round";
}

}  // namespace
