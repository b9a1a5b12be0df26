// The headless result report and archive upload against the reference
// service of the CTest fixture: what the stored record becomes after a won,
// lost or drawn game, the cases that write nothing, failures reported as
// such, and a won game's record landing in the archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/game_record.h"
#include "sim/rack.h"
#include "support/files.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "web/net/http_client.h"
#include "web/net/result_upload.h"
#include "web/net/service_login.h"
#include "web/player_record.h"
#include "web/request_forms.h"

namespace {

using namespace qv::web;

class HeadlessReport : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = qv::test::fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
    urls_ = buildServiceUrls(root_, GameChoice::Pool);
    http_.setTimeoutMs(10000);
    // A client address of its own: registrations and wrong passwords are
    // counted per address.
    http_.addHeader("X-Test-Client", QByteArray::fromStdString("report-" + qv::test::uniqueLetters(10)));
  }

  std::string registered(const std::string& prefix) {
    const std::string name = qv::test::uniqueName(prefix);
    const auto error = registerPlayer(http_, urls_, name, "pw-" + name);
    EXPECT_EQ(error, std::nullopt) << name;
    return name;
  }
  PlayerRecord stored(const std::string& name) {
    const HttpClient::Result reply = http_.get(urls_.playerScript + readQuery(name));
    EXPECT_TRUE(reply.succeeded);
    const RecordRead read = parsePlayerRecord(reply.body);
    EXPECT_TRUE(read.record.has_value()) << reply.body;
    return read.record.value_or(PlayerRecord{});
  }
  static FinishedGame game(ResultKind kind, int opponentRating, int shots) {
    FinishedGame g;
    g.kind = kind;
    g.ownNickRating = 1500;
    g.opponentRating = opponentRating;
    g.shotsWithPower = shots;
    g.ownBallsPotted = 4;
    g.ownShots = 9;
    g.balanceChange = 2;
    return g;
  }

  std::string root_;
  ServiceUrls urls_;
  HttpClient http_;
};

TEST_F(HeadlessReport, WonAndLostGamesStoreWhatThePlanSays) {
  struct Case {
    ResultKind kind;
    int opponentRating;
    const char* wonLost;
  };
  for (const Case& c : {Case{ResultKind::Won, 1720, "1-0"}, Case{ResultKind::Lost, 1310, "0-1"}}) {
    SCOPED_TRACE(c.wonLost);
    const std::string name = registered("hrep");
    const PlayerRecord before = stored(name);
    const FinishedGame g = game(c.kind, c.opponentRating, 10);
    const ResultPlan plan = planResult(before, g);
    ASSERT_TRUE(plan.recordToWrite);

    const SubmittedResult result = reportGameResult(http_, urls_, name, "pw-" + name, g);
    EXPECT_EQ(result.outcome, ReportOutcome::Written);
    const int expected = newRating(1500, c.opponentRating, c.kind == ResultKind::Won);
    EXPECT_EQ(result.rating, expected);
    EXPECT_NE(expected, 1500);

    const PlayerRecord after = stored(name);
    EXPECT_EQ(after.at(field::Rating), std::to_string(expected));
    EXPECT_EQ(after.at(field::WonLost), c.wonLost);
    EXPECT_EQ(after.at(field::PottedShots), "4-9");
    EXPECT_EQ(after.at(field::Balance), "2");
    // Every other field as planned; the service puts the date in field 3.
    for (int k = 1; k <= RecordFieldCount; ++k) {
      if (k == field::LastGameDate) continue;
      EXPECT_EQ(after.at(k), plan.recordToWrite->at(k)) << "field " << k;
    }
    EXPECT_NE(after.at(field::LastGameDate), before.at(field::LastGameDate));
  }
}

TEST_F(HeadlessReport, DrawsAndShortGamesWriteNothing) {
  // One player for every case (registrations per address are few): each
  // case must leave its record as it was.
  const std::string name = registered("hnot");
  const PlayerRecord before = stored(name);
  struct Case {
    const char* what;
    ResultKind kind;
    int shots;
    bool tooFewShots;
  };
  for (const Case& c : {Case{"draw", ResultKind::Draw, 10, false}, Case{"won after 2 shots", ResultKind::Won, 2, true},
                        Case{"lost after 2 shots", ResultKind::Lost, 2, true},
                        Case{"won without a shot", ResultKind::Won, 0, true}}) {
    SCOPED_TRACE(c.what);
    FinishedGame g = game(c.kind, 1700, c.shots);
    g.ownNickRating = 1500;
    const SubmittedResult result = reportGameResult(http_, urls_, name, "pw-" + name, g);
    EXPECT_EQ(result.outcome, ReportOutcome::NothingToWrite);
    EXPECT_EQ(result.rating, 1500);
    EXPECT_EQ(result.plan.tooFewShots, c.tooFewShots);
    EXPECT_FALSE(result.plan.announceWin);
    EXPECT_EQ(stored(name), before);
  }
}

TEST_F(HeadlessReport, FailuresAreReportedAsFailuresAndKeepTheRating) {
  const std::string name = registered("hfail");
  const PlayerRecord before = stored(name);
  const FinishedGame won = game(ResultKind::Won, 1500, 10);

  // The service refuses a write with the wrong password.
  const SubmittedResult refused = reportGameResult(http_, urls_, name, "not-the-password", won);
  EXPECT_EQ(refused.outcome, ReportOutcome::WriteFailed);
  EXPECT_EQ(refused.rating, 1500);
  EXPECT_EQ(stored(name), before);

  // No such player: nothing to read, so nothing is written.
  const SubmittedResult stranger = reportGameResult(http_, urls_, qv::test::uniqueName("ghost"), "pw", won);
  EXPECT_EQ(stranger.outcome, ReportOutcome::ReadFailed);
  EXPECT_EQ(stranger.rating, 1500);

  // No service at all.
  const ServiceUrls nowhere = buildServiceUrls(qv::test::unreachableServiceRoot(), GameChoice::Pool);
  const SubmittedResult lost = reportGameResult(http_, nowhere, name, "pw-" + name, won);
  EXPECT_EQ(lost.outcome, ReportOutcome::ReadFailed);
  EXPECT_EQ(lost.rating, 1500);
  EXPECT_EQ(stored(name), before);
}

// The record writer's upload through the headless uploader, into the
// fixture's archive folder.
class HeadlessUpload : public HeadlessReport {
 protected:
  void SetUp() override {
    HeadlessReport::SetUp();
    ASSERT_FALSE(home_.path().empty());
    ::setenv("QUORVANTA_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("QUORVANTA_HOME"); }

  // A game of `shots` positions from a real rack.
  static qv::files::SnapshotList gameOf(int shots) {
    qv::sim::TableState s;
    qv::sim::newRack(s, qv::sim::GameKind::EightBall, 42);
    qv::files::SnapshotList list;
    for (int k = 0; k < shots; ++k) qv::files::takeSnapshot(list, s, qv::sim::ShotParams{300 + k, 200, 40, 490, 485});
    return list;
  }
  // Archive files whose record names this pair of players.
  static int archivedGamesOf(const std::string& winner, const std::string& loser) {
    const std::filesystem::path archive = qv::test::fixtureStateDir() / "data" / "pool" / "archive";
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(archive, error)) {
      const qv::files::RecordDump dump = qv::files::dumpRecord(entry.path());
      if (dump.checksumOk && dump.player1 == winner && dump.player2 == loser) ++count;
    }
    return count;
  }

  qv::test::TempDir home_{"qv-upload-home"};
};

TEST_F(HeadlessUpload, AWonGamesRecordLandsInTheArchiveOnce) {
  const std::string winner = registered("upw");
  const std::string loser = registered("upl");
  qv::files::GameRecordInfo info;
  info.player1 = winner;
  info.player2 = loser + "_";
  info.winner = 1;
  ArchiveUploader uploader(http_, urls_, winner, "pw-" + winner);
  qv::files::RecordWriteOptions options;
  options.upload = true;
  options.uploader = &uploader;
  options.keeping = qv::files::RecordKeeping::Nothing;

  const auto written = qv::files::writeGameRecord(gameOf(12), home_.path() / "games" / "x.qvnt", info, options);
  EXPECT_TRUE(written.uploadAttempted);
  EXPECT_TRUE(written.uploaded) << uploader.lastReply();
  EXPECT_EQ(uploader.lastReply(), "PR0");
  EXPECT_EQ(archivedGamesOf(winner, loser), 1);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "inttemp.qvnt"));
}

TEST_F(HeadlessUpload, ShortRecordsAndUnknownPlayersAreNotArchived) {
  const std::string winner = registered("upw");
  const std::string loser = registered("upl");
  ArchiveUploader uploader(http_, urls_, winner, "pw-" + winner);
  qv::files::RecordWriteOptions options;
  options.upload = true;
  options.uploader = &uploader;
  options.keeping = qv::files::RecordKeeping::Nothing;
  qv::files::GameRecordInfo info;
  info.player1 = winner;
  info.player2 = loser;

  // One position makes a record far below 1300 bytes: nothing is sent.
  const auto tiny = qv::files::writeGameRecord(gameOf(1), home_.path() / "t.qvnt", info, options);
  EXPECT_TRUE(tiny.uploadAttempted);
  EXPECT_FALSE(tiny.uploaded);
  EXPECT_EQ(uploader.lastReply(), "");

  // The service refuses a pair that does not name two players.
  info.player2 = qv::test::uniqueName("nobody");
  const auto refused = qv::files::writeGameRecord(gameOf(12), home_.path() / "r.qvnt", info, options);
  EXPECT_FALSE(refused.uploaded);
  EXPECT_EQ(uploader.lastReply(), "klaida:vardas");
  EXPECT_EQ(archivedGamesOf(winner, loser), 0);
  EXPECT_EQ(archivedGamesOf(winner, info.player2), 0);

  // No service: a quiet failure.
  ArchiveUploader lost(http_, buildServiceUrls(qv::test::unreachableServiceRoot(), GameChoice::Pool), winner,
                       "pw-" + winner);
  options.uploader = &lost;
  info.player2 = loser;
  EXPECT_FALSE(qv::files::writeGameRecord(gameOf(12), home_.path() / "n.qvnt", info, options).uploaded);
}

}  // namespace
