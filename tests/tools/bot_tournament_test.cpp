// Whole tournaments through the real service and a real ngircd: quorvanta-bot
// processes register, play their rounds' pairings over IRC, report their
// wins, and stop once the tournament is finished; the test is the organiser
// (and, for the refused requests, the other players) over plain HTTP.
#include <gtest/gtest.h>

// The tournament headers come before Qt's: one of their members is named
// "slots", which Qt's keywords would take.
#include "tournaments/bracket_text.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"
// Then Qt and the rest.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/ngircd_server.h"
#include "support/service_fixture.h"
#include "support/tournament_service.h"
#include "support/unique_names.h"
#include "web/reply_text.h"

namespace {

using qv::test::TournamentService;
using qv::test::uniqueLetters;

constexpr int RunWaitMs = 175000;  // only reached when a bot hangs: their own --timeout ends them first

class BotProcess {
 public:
  BotProcess(const std::filesystem::path& log, const QStringList& args) : log_(log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANTA_SERVICE_CLIENT", QString::fromStdString("trnbot-" + uniqueLetters(12)));
    process_.setProcessEnvironment(env);
    process_.setProgram(QV_BOT_EXE);
    process_.setArguments(args + QStringList{"--log", QString::fromStdString(log.string())});
    process_.start();
  }
  ~BotProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // The exit status, or -1 when it did not end in time or crashed.
  int waitForExit(int ms) {
    // It may have ended already, inside an event loop the test ran meanwhile;
    // waitForFinished() then says false.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
    if (process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  std::string errors() { return process_.readAllStandardError().toStdString(); }
  // The log's tournament events and game ends, then its last lines whatever
  // they are (where a stalled game stopped), for a failure's message.
  std::string story() const {
    const QList<QByteArray> lines = QByteArray::fromStdString(qv::test::slurp(log_)).split('\n');
    std::string out;
    for (const QByteArray& line : lines) {
      const QString event = QJsonDocument::fromJson(line).object().value("event").toString();
      if (event.startsWith("tournament-") || event.startsWith("game-") || event == "error" || event == "refused" ||
          event == "warning" || event == "challenge-refused" || event == "timeout" ||
          event == "same-computer")
        out += line.toStdString() + "\n";
    }
    constexpr qsizetype LastLines = 12;
    out += "last lines:\n";
    for (qsizetype k = std::max<qsizetype>(0, lines.size() - LastLines); k < lines.size(); ++k)
      out += lines[k].toStdString() + "\n";
    return out;
  }
  std::vector<QJsonObject> events(const char* name) const {
    std::vector<QJsonObject> out;
    for (const QByteArray& line : QByteArray::fromStdString(qv::test::slurp(log_)).split('\n')) {
      const QJsonObject object = QJsonDocument::fromJson(line).object();
      if (object.value("event").toString() == name) out.push_back(object);
    }
    return out;
  }

 private:
  std::filesystem::path log_;
  QProcess process_;
};

// The status and the winner text of a tournament as the service has it now.
struct Standing {
  int status = 0;
  std::string winner;
};
Standing standing(TournamentService& service, const std::string& id) {
  const std::string reply = service.details(id);
  Standing s;
  s.status = qv::trn::TournamentRecord::parse(qv::web::fieldOf(reply, '|', 2)).status();
  s.winner = qv::trn::winnerText(qv::trn::parseBracket(qv::web::fieldOf(reply, '|', 1)));
  return s;
}

class TournamentRun : public ::testing::Test {
 protected:
  void SetUp() override { useService(qv::test::fixtureServiceRoot()); }
  void useService(const std::string& root) {
    ASSERT_TRUE(irc_.running()) << "ngircd did not start";
    root_ = root;
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
    service_ = std::make_unique<TournamentService>(root_, qv::web::GameChoice::Pool);
    organiser_ = "Org" + uniqueLetters(6);
    ASSERT_TRUE(service_->addPlayer(organiser_, Password));
  }
  std::string newPlayer(const char* prefix) {
    const std::string name = prefix + uniqueLetters(6);
    EXPECT_TRUE(service_->addPlayer(name, Password)) << name;
    return name;
  }
  std::unique_ptr<BotProcess> startBot(const std::string& name, const std::string& id, const QStringList& extra = {},
                                       const char* timeout = "165") {
    const QStringList args{"--game", "pool", "--name", QString::fromStdString(name), "--password", Password,
                           "--service", QString::fromStdString(root_), "--irc",
                           "127.0.0.1:" + QString::number(irc_.port()), "--bind", nextAddress(), "--timeout", timeout,
                           "--tournament", QString::fromStdString(id), "--strength", "0", "--pause", "0"};
    return std::make_unique<BotProcess>(dir_.path() / (name + ".log"), args + extra);
  }
  // Each bot comes from a loopback address of its own: the lobby drops a
  // challenge from its own computer.
  QString nextAddress() { return "127.0.0." + QString::number(10 + bound_++); }
  // Waits until every bot logged `event` (or one of them ended).
  static bool waitForAll(const std::vector<std::unique_ptr<BotProcess>>& bots, const char* event, int ms) {
    return QTest::qWaitFor(
        [&] {
          return std::all_of(bots.begin(), bots.end(),
                             [&](const auto& bot) { return !bot->running() || !bot->events(event).empty(); });
        },
        ms);
  }
  std::string start(const std::string& id) {
    return service_->request(qv::trn::startQuery({organiser_, Password}, id));
  }

  // After the start: every bot ends by itself once the tournament is
  // finished, all saw the same winner, the one the bracket holds, every win
  // it reported counted, and each player of the winning team (and nobody
  // else) got the bonus of 5 per registered team, stored once.
  void expectPlayedThrough(const std::vector<std::unique_ptr<BotProcess>>& bots, const std::vector<std::string>& names,
                           const std::string& id, bool individual, int teams) {
    for (std::size_t k = 0; k < bots.size(); ++k)
      EXPECT_EQ(bots[k]->waitForExit(RunWaitMs), 0) << names[k] << ": " << bots[k]->errors() << bots[k]->story();
    const Standing end = standing(*service_, id);
    EXPECT_EQ(end.status, 3);
    ASSERT_FALSE(end.winner.empty());
    const int playersPerTeam = static_cast<int>(names.size()) / teams;
    int winners = 0, reports = 0;
    for (std::size_t k = 0; k < bots.size(); ++k) {
      SCOPED_TRACE(names[k]);
      const auto finished = bots[k]->events("tournament-finished");
      ASSERT_EQ(finished.size(), 1u) << bots[k]->story();
      EXPECT_EQ(finished[0].value("winner").toString().toStdString(), end.winner);
      EXPECT_FALSE(bots[k]->events("tournament-round").empty());
      EXPECT_TRUE(bots[k]->events("error").empty());
      for (const QJsonObject& report : bots[k]->events("tournament-report")) {
        EXPECT_EQ(report.value("reply").toString(), "PR0") << bots[k]->story();
        ++reports;
      }
      const auto bonus = bots[k]->events("tournament-bonus");
      if (qv::trn::ownNameInWinner(end.winner, names[k], individual)) {
        ++winners;
        ASSERT_EQ(bonus.size(), 1u);
        EXPECT_EQ(bonus[0].value("amount").toInt(), 5 * teams);
        EXPECT_EQ(bonus[0].value("gain").toInt(), 5 * teams * 2 / 5);
        EXPECT_EQ(service_->rating(names[k]), bonus[0].value("rating").toInt());
      } else {
        EXPECT_TRUE(bonus.empty());
      }
    }
    EXPECT_EQ(winners, playersPerTeam) << end.winner;
    // At least one won game per pairing and player: teams - 1 pairings.
    EXPECT_GE(reports, (teams - 1) * playersPerTeam);
  }

  static constexpr const char* Password = "pw1234";
  qv::test::NgircdServer irc_;
  qv::test::TempDir dir_{"qv-trn-bot"};
  std::string root_;
  std::unique_ptr<TournamentService> service_;
  std::string organiser_;
  int bound_ = 0;
};

// Eight bots of an individual tournament: three rounds, each game offered,
// played and reported through the lobby.
TEST_F(TournamentRun, EightPlayersPlayItThroughAndTheWinnerGetsTheBonusOnce) {
  const std::string id = service_->create(organiser_, Password, 8, 1, 1);
  ASSERT_FALSE(id.empty());
  std::vector<std::string> names;
  std::vector<std::unique_ptr<BotProcess>> bots;
  for (int k = 0; k < 8; ++k) {
    names.push_back(newPlayer("Tb"));
    bots.push_back(startBot(names.back(), id));
  }
  ASSERT_TRUE(waitForAll(bots, "tournament-registered", RunWaitMs));
  ASSERT_EQ(start(id), "PR0");
  expectPlayedThrough(bots, names, id, true, 8);
  int reports = 0;
  for (const auto& bot : bots) reports += static_cast<int>(bot->events("tournament-report").size());
  EXPECT_EQ(reports, 7) << "four quarter-finals, two semi-finals and the final";
}

// Four teams of two: captains register their teams with a team password,
// their partners join them; the parallel series (and a decider on a tie)
// are played, and both winners get the bonus.
TEST_F(TournamentRun, FourPairsPlayItThroughAndBothWinnersGetTheBonusOnce) {
  const std::string id = service_->create(organiser_, Password, 4, 2, 1);
  ASSERT_FALSE(id.empty());
  std::vector<std::string> names;
  std::vector<std::unique_ptr<BotProcess>> bots;
  std::vector<QString> teams;
  for (int t = 0; t < 4; ++t) {
    teams.push_back(QString::fromStdString("Kom" + uniqueLetters(6)));
    names.push_back(newPlayer("Tc"));
    bots.push_back(startBot(names.back(), id, {"--team", teams.back(), "--team-password", "tp" + QString::number(t)}));
  }
  ASSERT_TRUE(waitForAll(bots, "tournament-registered", RunWaitMs));
  for (int t = 0; t < 4; ++t) {
    names.push_back(newPlayer("Tj"));
    bots.push_back(
        startBot(names.back(), id, {"--team", teams[t], "--join", "--team-password", "tp" + QString::number(t)}));
  }
  ASSERT_TRUE(waitForAll(bots, "tournament-registered", RunWaitMs));
  for (const auto& bot : bots) ASSERT_EQ(bot->events("tournament-registered").size(), 1u) << bot->story();
  ASSERT_EQ(start(id), "PR0");
  expectPlayedThrough(bots, names, id, false, 4);
}

// A registered player that never comes: its opponent stays active, the
// organiser ends the round early, and the present one wins the final and its
// bonus. Meanwhile the requests nobody may make are refused and leave the
// running tournament as it was.
TEST_F(TournamentRun, AnAbsentPlayerLosesWhenTheRoundEndsAndForgedRequestsChangeNothing) {
  const std::string id = service_->create(organiser_, Password, 4, 1, 1);
  ASSERT_FALSE(id.empty());
  const std::string present = newPlayer("Tp");
  const std::string absent = newPlayer("Ta");
  const std::string stranger = newPlayer("Ts");
  const int ratingBefore = service_->rating(present);
  std::vector<std::unique_ptr<BotProcess>> bots;
  bots.push_back(startBot(present, id));
  ASSERT_TRUE(waitForAll(bots, "tournament-registered", RunWaitMs));
  const std::string absentNick = absent + "^1500";
  ASSERT_EQ(service_->request(qv::trn::registerTeamQuery({absent, Password}, id, "a", absentNick, "kmd" + absentNick,
                                                         "a")),
            "PR0");
  ASSERT_EQ(start(id), "PR0");
  const std::string running = service_->details(id);
  ASSERT_EQ(standing(*service_, id).status, 2);

  // Only the winner itself (or the organiser) reports a win; only the player
  // itself or the organiser deletes a player; the status is the service's.
  const qv::trn::ActingPlayer asStranger{stranger, Password};
  const qv::trn::ActingPlayer asAbsent{absent, Password};
  EXPECT_EQ(service_->request(qv::trn::reportWinQuery(asStranger, id, present, absent)), "klaida:teises");
  EXPECT_EQ(service_->request(qv::trn::reportWinQuery(asAbsent, id, present, absent)), "klaida:teises");
  EXPECT_NE(service_->request(qv::trn::deletePlayerByNickQuery(asStranger, id, present)), "PR0");
  EXPECT_EQ(service_->request(qv::trn::reportWinQuery({stranger, "wrong1"}, id, stranger, present)),
            "klaida:slaptazodis");
  qv::trn::TournamentRecord finishedRecord = qv::trn::TournamentRecord::parse(qv::web::fieldOf(running, '|', 2));
  finishedRecord.setField(qv::trn::field::Status, "3");
  finishedRecord.setField(qv::trn::field::Round, "9");
  service_->request(qv::trn::writeRecordQuery({organiser_, Password}, id, finishedRecord.text()));
  EXPECT_EQ(service_->details(id), running) << "nothing of the running tournament changed";

  // The present bot's activity reaches the service, then the round ends.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QJsonObject& e : bots[0]->events("tournament-activity"))
          if (e.value("reply").toString() == "PR0") return true;
        return !bots[0]->running();
      },
      RunWaitMs));
  EXPECT_EQ(service_->request(qv::trn::setParameterQuery({organiser_, Password}, id, 16, "60")), "PR0");
  EXPECT_EQ(bots[0]->waitForExit(RunWaitMs), 0) << bots[0]->errors() << bots[0]->story();

  const Standing end = standing(*service_, id);
  EXPECT_EQ(end.status, 3);
  EXPECT_TRUE(qv::trn::ownNameInWinner(end.winner, present, true)) << end.winner;
  const auto bonus = bots[0]->events("tournament-bonus");
  ASSERT_EQ(bonus.size(), 1u);
  EXPECT_EQ(bonus[0].value("amount").toInt(), 10) << "two registered players";
  EXPECT_EQ(service_->rating(present), ratingBefore + 4);
  EXPECT_TRUE(bots[0]->events("tournament-report").empty()) << "no game was played";
}

// A deleted tournament frees its id, and the service gives the next creator
// that id again (the highest + 1): on the shared service another test's new
// tournament may stand under it before the bot looks again. These run on a
// service of their own.
class LoneTournamentRun : public TournamentRun {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ownDir_.path().empty());
    // Each player registers from a client address of its own, as on the fixture's.
    qv::test::spit(ownDir_.path() / "service.conf", "[service]\nclient_address_header = X-Test-Client\n");
    ASSERT_TRUE(own_.start()) << "the service of its own did not start";
    useService(own_.url());
  }

  qv::test::TempDir ownDir_{"qv-trn-alone"};
  qv::test::ServiceProcess own_{QV_SERVICE_EXE, (ownDir_.path() / "data").string(),
                                {"--config", (ownDir_.path() / "service.conf").string()}};
};

// A bot that may not register says why and ends with status 1; one that is
// registered ends by itself when the organiser deletes the tournament.
TEST_F(LoneTournamentRun, ARefusedRegistrationAndADeletedTournamentEndTheBot) {
  const std::string id = service_->create(organiser_, Password, 4, 1, 1, "sesame");
  ASSERT_FALSE(id.empty());
  const std::string outsider = newPlayer("Tw");
  const std::string player = newPlayer("Tr");
  const std::unique_ptr<BotProcess> refusedBot = startBot(outsider, id, {"--tournament-password", "wrong1"});
  EXPECT_EQ(refusedBot->waitForExit(RunWaitMs), 1);
  const auto refused = refusedBot->events("refused");
  ASSERT_EQ(refused.size(), 1u) << refusedBot->story();
  EXPECT_EQ(refused[0].value("why").toString().toStdString(), qv::trn::RefusalTournamentPassword);
  EXPECT_TRUE(refusedBot->events("tournament-registered").empty());
  EXPECT_EQ(service_->details(id).find(outsider), std::string::npos);

  std::vector<std::unique_ptr<BotProcess>> bots;
  bots.push_back(startBot(player, id, {"--tournament-password", "sesame"}));
  ASSERT_TRUE(waitForAll(bots, "tournament-registered", RunWaitMs));
  EXPECT_NE(service_->details(id).find(player + "^"), std::string::npos);
  EXPECT_EQ(service_->request(qv::trn::deleteTournamentQuery({organiser_, Password}, id)), "PR0");
  EXPECT_EQ(bots[0]->waitForExit(RunWaitMs), 0) << bots[0]->errors() << bots[0]->story();
  EXPECT_FALSE(bots[0]->events("warning").empty());
  EXPECT_TRUE(bots[0]->events("tournament-finished").empty());
}

}  // namespace
