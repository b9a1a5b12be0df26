// Results of rated games, the tournament bonus, pending losses and the
// archive upload, written to the real reference service.
#include <QTest>
#include <fstream>
#include <regex>

#include "files/local_lists.h"
#include "recording_host.h"
#include "web/result_report.h"
#include "web_ui_fixture.h"

namespace qv::web::testing {
namespace {

// Each test gets its own player, newly registered on the service and logged in at 1500, so one
// test's results do not show in another's record. The host only records what the account asks of
// it: nick changes, chat lines, IRC lines.
class AccountTest : public WebUiTest {
 protected:
  void SetUp() override {
    WebUiTest::SetUp();
    // The pending-loss files live in the user's temporary folder.
    ::setenv("TMPDIR", home_.c_str(), 1);
    // TMPDIR has to be set by now, so that the pending-loss file used by account_ lands in the
    // test's own home_.
    name_ = uniqueName("acct");
    registerPlayer(*link_, name_, "secret");
    account_ = std::make_unique<Account>(*link_, host_);
    account_->loggedIn(name_, "secret", 1500);
  }
  void TearDown() override {
    // The account works through link_, which comes from the base class, so it has to go before the
    // base tears down.
    account_.reset();
    ::unsetenv("TMPDIR");
    WebUiTest::TearDown();
  }

  // opponentRating is not set here, so the rating in the nick, such as the 1500 in "rival^1500",
  // is the one the result is scored against.
  static GameInProgress gameAgainst(std::string nick, int shots) {
    GameInProgress game;
    game.opponentNick = std::move(nick);
    game.shotsWithPower = shots;
    game.ownBallsPotted = 5;
    game.ownShots = 12;
    game.balanceChange = 3;
    return game;
  }

  RecordingHost host_;
  std::string name_;
  std::unique_ptr<Account> account_;
};

TEST_F(AccountTest, WonAndLostGamesWriteTheirFields) {
  struct Case {
    ResultKind kind;
    const char* rating;
    const char* wonLost;
    const char* streak;
  };
  for (const Case& c : {Case{ResultKind::Won, "1515", "1-0", "[1"}, Case{ResultKind::Lost, "1485", "0-1", "-1"}}) {
    SCOPED_TRACE(c.rating);
    // Both rows expect a start at 1500 and 0-0, which the first report would have changed, so each
    // gets a new player. The host is shared, so its lists are cleared instead.
    const std::string name = uniqueName("res");
    registerPlayer(*link_, name, "pw");
    Account account(*link_, host_);
    account.loggedIn(name, "pw", 1500);
    host_.nickChanges.clear();
    host_.ircLines.clear();

    const PlayerRecord before = readRecord(*link_, name);
    EXPECT_EQ(account.reportResult(c.kind, gameAgainst("rival^1500", 10)), ReportOutcome::Written);
    const PlayerRecord after = readRecord(*link_, name);

    EXPECT_EQ(after.at(field::Rating), c.rating);
    EXPECT_EQ(after.at(field::WonLost), c.wonLost);
    EXPECT_EQ(after.at(field::Streak), c.streak);
    EXPECT_TRUE(std::regex_match(after.at(field::LastGameDate), std::regex(R"(\d{4}\.\d{2}\.\d{2})")))
        << after.at(field::LastGameDate);
    EXPECT_EQ(after.at(field::PottedShots), "5-12");
    EXPECT_EQ(after.at(field::Balance), "3");
    // Leaves out 1, 2, 3, 4, 6 and 12, the fields a game outside a tournament writes; the others
    // must equal what was read before it.
    for (int k : {5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
      EXPECT_EQ(after.at(k), before.at(k)) << "field " << k;
    }
    const std::string nick = name + "^" + c.rating;
    EXPECT_EQ(account.session().ownNick, nick);
    ASSERT_EQ(host_.nickChanges.size(), 1u);
    EXPECT_EQ(host_.nickChanges[0].second, nick);
    if (c.kind == ResultKind::Won) {
      // The announcement has the own nick with the new rating, but the opponent's name without
      // "^1500".
      EXPECT_EQ(host_.ircLines, std::vector<std::string>{"privmsg #qvrtpl :ivykis:2|" + nick + "|rival|"});
    } else {
      EXPECT_TRUE(host_.ircLines.empty());
    }
    EXPECT_TRUE(host_.windowsEnabled);
    EXPECT_TRUE(requests_.empty());
  }
}

TEST_F(AccountTest, TheOpponentsRatingIsTheOneAtTheStartOfTheGame) {
  // The opponent reported first and its nick already carries 1530; the game
  // was played against its 1800. Without a start rating the nick counts.
  struct Case {
    int atStart;
    int counted;
  };
  for (const Case c : {Case{1800, 1800}, Case{0, 1530}}) {
    SCOPED_TRACE(c.atStart);
    const std::string name = uniqueName("start");
    registerPlayer(*link_, name, "pw");
    Account account(*link_, host_);
    account.loggedIn(name, "pw", 1500);
    GameInProgress game = gameAgainst("rival^1530", 10);
    game.opponentRating = c.atStart;
    EXPECT_EQ(account.reportResult(ResultKind::Won, game), ReportOutcome::Written);
    const int expected = newRating(1500, c.counted, true);
    EXPECT_EQ(readRecord(*link_, name).at(field::Rating), std::to_string(expected));
    EXPECT_EQ(account.session().rating, expected);
  }
  // Guards the test itself: a win gives 1525 against 1800 but 1516 against 1530, so counting the
  // wrong rating would show.
  EXPECT_NE(newRating(1500, 1800, true), newRating(1500, 1530, true));
}

TEST_F(AccountTest, NothingIsReportedWithoutALoginOrAnOpponent) {
  Account loggedOut(*link_, host_);
  EXPECT_EQ(loggedOut.reportResult(ResultKind::Won, gameAgainst("rival^1500", 10)), ReportOutcome::NothingToWrite);
  EXPECT_EQ(account_->reportResult(ResultKind::Won, gameAgainst("", 10)), ReportOutcome::NothingToWrite);
  EXPECT_EQ(readRecord(*link_, name_).at(field::WonLost), "0-0");
  // Both calls give up before the windows are disabled, so there is nothing to enable again.
  EXPECT_EQ(host_.disableCount, 0);
}

TEST_F(AccountTest, TooFewShotsChangeNothingAndSayWhy) {
  const PlayerRecord before = readRecord(*link_, name_);
  // Two is one short of the minimum. The outcome is the same as for a draw, so the chat message is
  // what tells the player why the win did not count.
  EXPECT_EQ(account_->reportResult(ResultKind::Won, gameAgainst("rival^1500", 2)), ReportOutcome::NothingToWrite);
  EXPECT_EQ(readRecord(*link_, name_), before);
  ASSERT_EQ(host_.gameChat.size(), 1u);
  EXPECT_EQ(host_.gameChat[0].first, ui::messageText(MsgTooFewTurns));
  EXPECT_EQ(host_.gameChat[0].second, QColor(0, 128, 128));
  EXPECT_EQ(account_->session().ownNick, name_ + "^1500");
  EXPECT_TRUE(host_.ircLines.empty());
}

TEST_F(AccountTest, AFailedReportKeepsTheLossForTheNextLogin) {
  const std::filesystem::path pending = account_->pendingLossFile();
  ASSERT_TRUE(files::appendPendingLoss(pending, "rival^1600"));

  // A second Account for the same player uses the same pending file but cannot reach the service.
  // Its report fails at the read and, being a loss, leaves the entry in place.
  auto offline = makeLink(unreachableServiceRoot());
  Account unreachable(*offline, host_);
  unreachable.loggedIn(name_, "secret", 1500);
  EXPECT_EQ(unreachable.reportResult(ResultKind::Lost, gameAgainst("rival^1600", 10)), ReportOutcome::ReadFailed);
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgHttpProblem, MsgResultNotScored}));
  EXPECT_EQ(files::readFirstPendingLoss(pending), std::optional<std::string>("rival^1600"));
  EXPECT_TRUE(host_.windowsEnabled);

  // The next login's settings fetch reports it as a lost game.
  requests_.clear();
  // The entry is scored as a loss to 1600: 1500 - 30 * 0.36 = 1489.2, so 1489. It is then removed,
  // and the session takes over the stored rating.
  ASSERT_TRUE(account_->fetchServerSettings(true));
  EXPECT_TRUE(requests_.empty());
  EXPECT_FALSE(files::readFirstPendingLoss(pending).has_value());
  const PlayerRecord after = readRecord(*link_, name_);
  EXPECT_EQ(after.at(field::WonLost), "0-1");
  EXPECT_EQ(after.at(field::Rating), std::to_string(newRating(1500, 1600, false)));
  EXPECT_EQ(account_->session().rating, newRating(1500, 1600, false));
}

TEST_F(AccountTest, OneLoginStoresAtMostAHundredPendingLosses) {
  // The loop takes the file's first entry again after each report; the cap
  // keeps a file that cannot be changed from scoring one loss for ever.
  const std::filesystem::path pending = account_->pendingLossFile();
  // One entry more than the cap, so a run that stops in time leaves exactly one behind.
  for (int k = 0; k < MaxPendingLossReports + 1; ++k) ASSERT_TRUE(files::appendPendingLoss(pending, "rival^1500"));
  ASSERT_TRUE(account_->fetchServerSettings(false));
  EXPECT_EQ(readRecord(*link_, name_).at(field::WonLost), "0-" + std::to_string(MaxPendingLossReports));
  EXPECT_EQ(files::readFirstPendingLoss(pending), std::optional<std::string>("rival^1500"));
  // Takes out one of several equal entries, so an empty file after it proves that just one was
  // left.
  ASSERT_TRUE(files::removePendingLoss(pending, "rival^1500"));
  EXPECT_FALSE(files::readFirstPendingLoss(pending).has_value()) << "one left for the next login";
}

// Unlike after a failed loss, the entry goes although nothing was stored: left in the file, it
// would be reported at the next login and turn a won game into a lost one.
TEST_F(AccountTest, AWonGameLeavesThePendingFileEvenWhenNotScored) {
  const std::filesystem::path pending = account_->pendingLossFile();
  ASSERT_TRUE(files::appendPendingLoss(pending, "rival^1600"));
  auto offline = makeLink(unreachableServiceRoot());
  Account unreachable(*offline, host_);
  unreachable.loggedIn(name_, "secret", 1500);
  EXPECT_EQ(unreachable.reportResult(ResultKind::Won, gameAgainst("rival^1600", 10)), ReportOutcome::ReadFailed);
  EXPECT_FALSE(files::readFirstPendingLoss(pending).has_value());
}

TEST_F(AccountTest, SettingsFetchAppliesNumbersAndShowsTheNews) {
  ASSERT_TRUE(account_->fetchServerSettings(true));
  ASSERT_EQ(host_.appliedSettings.size(), 1u);
  EXPECT_EQ(host_.appliedSettings[0].ircPort, 6667);
  EXPECT_FLOAT_EQ(host_.appliedSettings[0].spinGain, 5.5f);
  ASSERT_EQ(host_.lobbyChat.size(), 1u);
  EXPECT_EQ(host_.lobbyChat[0].first, QString("Welcome to Quorvanta!"));
  EXPECT_GE(host_.saves, 1);
  // Without news (the deferred fetch after a game) nothing goes to the chat.
  ASSERT_TRUE(account_->fetchServerSettings(false));
  EXPECT_EQ(host_.lobbyChat.size(), 1u);
}

TEST_F(AccountTest, TournamentBonusWaitsForTheEndOfTheGame) {
  account_->tournamentBonus(100, /*duringGame=*/true);
  EXPECT_TRUE(account_->bonusPending());
  EXPECT_EQ(readRecord(*link_, name_).at(field::TournamentsWon), "");
  // A draw writes nothing of its own, so the changes below come from the held bonus, which is
  // stored once the game has been reported: 40% of 100 on top of 1500.
  account_->reportResult(ResultKind::Draw, gameAgainst("rival^1500", 10));
  EXPECT_FALSE(account_->bonusPending());
  const PlayerRecord after = readRecord(*link_, name_);
  EXPECT_EQ(after.at(field::Rating), "1540");
  EXPECT_EQ(after.at(field::TournamentsWon), "1");
  EXPECT_EQ(account_->session().ownNick, name_ + "^1540");
  ASSERT_FALSE(host_.lobbyChat.empty());
  // The message names the gain of 40, not the amount of 100.
  EXPECT_EQ(host_.lobbyChat.back().first, ui::messageText(MsgRatingRises) + "40");
}

TEST_F(AccountTest, ArchiveUploadSkipsShortRecords) {
  const std::string opponent = uniqueName("opp");
  registerPlayer(*link_, opponent, "pw");
  // Reuses one path; trunc drops the earlier content, so the file has exactly the number of bytes
  // asked for.
  const auto file = [&](std::size_t bytes) {
    const std::filesystem::path path = home_ / "inttemp.qvnt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(bytes, 'q');
    return path;
  };
  const std::string pair = Account::archiveNamePair(name_, opponent + "_");
  EXPECT_EQ(pair, name_ + "-" + opponent);
  // 1300 bytes is the smallest size that is uploaded. A shorter record is skipped without a
  // message, as the empty requests_ shows.
  EXPECT_FALSE(account_->uploadRecord(file(1299), pair));
  EXPECT_TRUE(account_->uploadRecord(file(1300), pair));
  EXPECT_EQ(currentWaitBox(), nullptr);
  EXPECT_TRUE(requests_.empty());
}

}  // namespace
}  // namespace qv::web::testing

