// The HTTP layer against the real reference service: replies, failures and
// their one message, the upload bounds, the background jobs.
#include <QTest>
#include <fstream>

#include "support/busy_service.h"
#include "web/ui/wait_box.h"
#include "web_ui_fixture.h"

namespace qv::web::testing {
namespace {

// Drives a ServiceLink against a running service and compares the returned reply, the failed flag
// and the recorded message boxes; for background jobs it also watches the reply handler and the
// jobDelivered signal. Plain requests can be judged right after the call, while job cases have to
// run the event loop with qWaitFor first. Players are registered under unique names because the
// service outlives a single test. The last cases replace the link with one to a service kept busy,
// to follow the retries.
class ServiceLinkTest : public WebUiTest {
 protected:
  // The size is part of the name, so files of different sizes can lie side by side in the test's
  // home folder. The content is the same byte throughout, which leaves the length as the only
  // difference between them.
  std::filesystem::path fileOfSize(std::size_t bytes) {
    const std::filesystem::path path = home_ / ("upload-" + std::to_string(bytes) + ".qvnt");
    test::spit(path, std::string(bytes, 'x'));
    return path;
  }
};

TEST_F(ServiceLinkTest, PasswordBytesReachTheServiceUnchanged) {
  // A space, "&", "=", "%", "?" and bytes above 0x7F would each be altered
  // or cut by an unencoded query.
  const std::string name = uniqueName("bytes");
  const std::string password = "a b&c=d%e?f\xE0\xF0 g";
  registerPlayer(*link_, name, password);
  EXPECT_EQ(link_->serviceGet(link_->urls().playerScript + loginQuery(name, password)), "PR0");
  // Differs from the registered password in one byte above 0x7F, F1 instead of F0. Any reply but
  // PR0 shows that such bytes are not folded together on the way.
  EXPECT_NE(link_->serviceGet(link_->urls().playerScript + loginQuery(name, "a b&c=d%e?f\xE0\xF1 g")), "PR0");
  // A refused login is still an answer from the service, so it neither sets the flag nor shows a
  // message.
  EXPECT_FALSE(link_->serviceFailed());
  EXPECT_TRUE(requests_.empty());
}

TEST_F(ServiceLinkTest, EachFailureShowsMessage48OnceAndSetsTheFlag) {
  struct Case {
    const char* what;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"nobody listening", unreachableServiceRoot() + "php-pool/php/pool.php?a=r&l=x"},
      {"HTTP 404", root_ + "php-pool/no-such-script.php"},
      {"malformed URL", "http://[::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets an empty record and a new link, so the single message expected below can only
    // come from its own request.
    requests_.clear();
    auto link = makeLink(root_);
    EXPECT_EQ(link->serviceGet(c.url), "");
    EXPECT_TRUE(link->serviceFailed());
    EXPECT_EQ(shownMessages(), std::vector<int>{MsgHttpProblem});
    EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Error);
    // The next request starts with the flag cleared.
    EXPECT_EQ(link->serviceGet(link->urls().playerScript + readQuery("nobodyhere")), "PR1");
    // PR1 is the reply for a name nobody registered. A negative answer counts as a successful
    // request, so the flag stays clear.
    EXPECT_FALSE(link->serviceFailed());
  }
}

TEST_F(ServiceLinkTest, ProxySettingRoutesRequestsAndJobs) {
  // An unregistered name is enough here: a request that gets through returns PR1, one that fails
  // returns the empty string, and the two cannot be confused.
  const std::string url = link_->urls().playerScript + readQuery("nobodyhere");
  // A proxy nobody listens on: the request and the job fail through it.
  link_->setProxy(ProxySettings{true, "127.0.0.1", 9});
  EXPECT_EQ(link_->serviceGet(url), "");
  EXPECT_TRUE(link_->serviceFailed());
  int delivered = 0;
  bool jobFailed = false;
  QObject::connect(link_.get(), &ServiceLink::jobDelivered, [&](int, bool failed) {
    ++delivered;
    jobFailed = failed;
  });
  link_->startJob(url, job::TournamentList);
  // The job finishes through the event loop, so the test has to keep it running. The wait ends as
  // soon as the condition holds; ten seconds is only the limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 1; }, 10000));
  EXPECT_TRUE(jobFailed);
  // One message comes from the direct request and one from the job.
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgHttpProblem, MsgHttpProblem}));

  // Switched off (or incomplete), requests go straight to the service again.
  for (const ProxySettings& off : {ProxySettings{false, "127.0.0.1", 9}, ProxySettings{true, "", 9}}) {
    link_->setProxy(off);
    EXPECT_EQ(link_->serviceGet(url), "PR1");
  }
}

TEST_F(ServiceLinkTest, SnookerChoiceMovesEveryGameUrlButTheCommonOnes) {
  const std::string name = uniqueName("pool");
  registerPlayer(*link_, name, "pw");
  // The registration above went out under the link's initial choice. The lookups below show where
  // it landed: snooker answers PR1 for the name, pool does not.
  link_->setGameChoice(GameChoice::Snooker);
  EXPECT_EQ(link_->urls().playerScript, root_ + "php-snooker/php/pool.php?");
  EXPECT_EQ(link_->urls().tournamentScript, root_ + "php-snooker/php/trn.php?");
  EXPECT_EQ(link_->urls().archiveUpload, root_ + "php-snooker/upload.php?zaide=");
  EXPECT_EQ(link_->urls().versionCheck(), root_ + "bendras/versija.php?versija=151");
  // Each game keeps its own players.
  EXPECT_EQ(link_->serviceGet(link_->urls().playerScript + readQuery(name)), "PR1");
  link_->setGameChoice(GameChoice::Pool);
  EXPECT_NE(link_->serviceGet(link_->urls().playerScript + readQuery(name)), "PR1");
}

TEST_F(ServiceLinkTest, UploadsOnlyFilesWithinTheBounds) {
  const std::string winner = uniqueName("win");
  const std::string loser = uniqueName("los");
  registerPlayer(*link_, winner, "pw");
  registerPlayer(*link_, loser, "pw");
  // The query names the pair as winner-loser and carries the winner's login, which is why both
  // players are registered first.
  const std::string upload = link_->urls().archiveUpload + archiveUploadQuery(winner + "-" + loser, winner, "pw");
  // Both bounds are inclusive: 1300 and 80000 bytes are sent, while 1299 and 80001 are refused, as
  // is an empty file.
  const std::vector<std::pair<std::size_t, bool>> cases = {
      {1299, false}, {1300, true}, {80000, true}, {80001, false}, {0, false}};
  for (const auto& [bytes, sent] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(link_->postFileUpload(fileOfSize(bytes), upload, ""), sent);
    // Only a file that was sent has a reply of its own to look at.
    if (sent) {
      EXPECT_EQ(link_->lastReply(), "PR0");
    }
  }
  EXPECT_FALSE(link_->postFileUpload(home_ / "missing.qvnt", upload, ""));
  EXPECT_TRUE(requests_.empty()) << "uploads fail silently";
}

TEST_F(ServiceLinkTest, NoUploadAfterAFailedRequest) {
  const std::string winner = uniqueName("win");
  const std::string loser = uniqueName("los");
  registerPlayer(*link_, winner, "pw");
  registerPlayer(*link_, loser, "pw");
  link_->serviceGet(root_ + "php-pool/no-such-script.php");
  ASSERT_TRUE(link_->serviceFailed());
  // 2000 bytes lie within the bounds and the login is valid, so the failed flag left by the
  // request above is the only reason to refuse.
  EXPECT_FALSE(link_->postFileUpload(
      fileOfSize(2000), link_->urls().archiveUpload + archiveUploadQuery(winner + "-" + loser, winner, "pw"), ""));
}

TEST_F(ServiceLinkTest, JobsDeliverTheirReplyOrMessage48) {
  const std::string name = uniqueName("job");
  registerPlayer(*link_, name, "pw");
  std::vector<std::pair<int, std::string>> handled;
  // The handler records successful replies only, while the signal below counts every job, failed
  // or not. Comparing the two shows which jobs were kept from the handler.
  link_->setJobHandler([&](int kind, const std::string& reply) { handled.emplace_back(kind, reply); });
  int delivered = 0;
  QObject::connect(link_.get(), &ServiceLink::jobDelivered, [&] { ++delivered; });

  link_->startJob(link_->urls().playerScript + readQuery(name), job::TournamentList);
  link_->startJob(unreachableServiceRoot() + "php-pool/php/trn.php?a=x", job::OwnTournaments);
  link_->startJob("http://[::1", job::ActivityReport);
  // Even the malformed URL counts as running: its failure is delivered later through the event
  // loop, not from inside startJob.
  EXPECT_EQ(link_->jobsRunning(), 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 3; }, 10000));
  EXPECT_EQ(link_->jobsRunning(), 0);
  ASSERT_EQ(handled.size(), 1u) << "a failed job's handler never runs";
  EXPECT_EQ(handled[0].first, job::TournamentList);
  EXPECT_EQ(handled[0].second.substr(0, 5), "1500`");
  // Three jobs, two messages: one for each failure and none for the job that was answered.
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgHttpProblem, MsgHttpProblem}));
}

TEST_F(ServiceLinkTest, TheServicesLockoutIsShownAsWhatItIs) {
  const std::string name = uniqueName("lock");
  registerPlayer(*link_, name, "pw");
  // Leaves requests_ empty, so the message found below belongs to the correct login and not to the
  // wrong ones before it.
  provokeLockout(*link_, name);

  // Even the right password is refused now: a failure for the caller, but
  // the user reads why instead of "no connection".
  EXPECT_EQ(link_->serviceGet(link_->urls().playerScript + loginQuery(name, "pw")), "");
  EXPECT_TRUE(link_->serviceFailed());
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgTooManyFailures});
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Error);
  EXPECT_EQ(requests_.at(0).text, text::message(MsgTooManyFailures));

  // The same for a background job; its handler does not run.
  requests_.clear();
  int handled = 0;
  bool jobFailed = false;
  link_->setJobHandler([&](int, const std::string&) { ++handled; });
  QObject::connect(link_.get(), &ServiceLink::jobDelivered, [&](int, bool failed) { jobFailed = failed; });
  link_->startJob(link_->urls().playerScript + loginQuery(name, "pw"), job::TournamentList);
  ASSERT_TRUE(QTest::qWaitFor([&] { return link_->jobsRunning() == 0; }, 10000));
  EXPECT_TRUE(jobFailed);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgTooManyFailures});

  // Another address is not locked out.
  requests_.clear();
  // makeLink gives every link a different X-Test-Client header, and that is what makes this one a
  // new address to the service.
  auto other = makeLink(root_);
  EXPECT_EQ(other->serviceGet(other->urls().playerScript + loginQuery(name, "pw")), "PR0");
  EXPECT_TRUE(requests_.empty());
}

TEST_F(ServiceLinkTest, WaitBoxDisablesTheMainWindowWhileUp) {
  QWidget main;
  main.show();
  setWaitBoxMainWindow(&main);
  showWaitBoxMessage(24, WaitBoxWidthNormal, true);
  ASSERT_NE(currentWaitBox(), nullptr);
  EXPECT_FALSE(main.isEnabled());
  EXPECT_EQ(currentWaitBox()->size(), QSize(150, 70));
  showWaitBoxMessage(1);  // replaces the first
  EXPECT_EQ(currentWaitBox()->size(), QSize(150, 50));
  closeWaitBox();
  EXPECT_EQ(currentWaitBox(), nullptr);
  // The second box went up while the first had already disabled the window. Being enabled again
  // shows that the state restored is the one from before both boxes.
  EXPECT_TRUE(main.isEnabled());
  closeWaitBox();  // harmless when none is up

  // A window that was disabled before the box (a dialog keeps the lobby
  // disabled) stays disabled after it.
  main.setEnabled(false);
  showWaitBoxMessage(24);
  closeWaitBox();
  EXPECT_FALSE(main.isEnabled());
  // main lives on this stack frame, but the registration is kept outside the test, so it has to be
  // withdrawn before main is destroyed.
  setWaitBoxMainWindow(nullptr);
}

// The service kept busy on purpose (a service of the test's own): a waited-on
// request is sent again, the wait box saying so, and only the last busy reply
// is shown. A try can slip in between the service's own logins; a round where
// that happened shows nothing and is played again.
class BusyServiceLinkTest : public ServiceLinkTest {
 protected:
  // Limits the replays, so a service that never refuses a try ends in a failed assertion instead
  // of an endless loop.
  static constexpr int Rounds = 5;
  static constexpr int PleaseWait = 24;  // the connect dialog's wait box
  void SetUp() override {
    ServiceLinkTest::SetUp();
    ASSERT_TRUE(busy_.running()) << "the busy service did not start";
    // Replaces the link made by the base set-up, so signals and retry policies must be attached
    // after this point.
    link_ = makeLink(busy_.url());
  }
  // Only builds the URL. Callers pass a new unique name each round, so a registration that slipped
  // through earlier cannot collide with the next one.
  std::string registration(const std::string& name) const {
    return link_->urls().playerScript + registerQuery(name, "pw1");
  }

  // TearDown drops the link before the fixture's members are destroyed, so this service outlives
  // the link that talks to it.
  test::BusyService busy_{QV_SERVICE_EXE};
};

TEST_F(BusyServiceLinkTest, TheWaitBoxSaysTheRequestIsSentAgainAndThenShowsItsOwnTextAgain) {
  struct Seen {
    int jobKind, attempt, tries, waitMs;
    QString box;
  };
  std::vector<Seen> seen;
  QObject::connect(link_.get(), &ServiceLink::busyRetrying, [&](int jobKind, int attempt, int tries, int waitMs) {
    // The box text has to be read here, during the wait, because the caller's own text is back
    // once the request is answered. Releasing the service afterwards lets the next try succeed.
    seen.push_back({jobKind, attempt, tries, waitMs, waitBoxText()});
    busy_.release();
  });
  std::string reply;
  for (int round = 0; round < Rounds && seen.empty(); ++round) {
    ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
    showWaitBoxMessage(PleaseWait);
    reply = link_->serviceGet(registration(uniqueName("box")));
    ASSERT_NE(currentWaitBox(), nullptr);
    // The caller's box keeps its own text once the request is answered.
    EXPECT_EQ(waitBoxText(), ui::messageText(PleaseWait));
    closeWaitBox();
    busy_.release();
  }
  ASSERT_EQ(seen.size(), 1u) << "no round was refused as busy";
  EXPECT_EQ(reply, "PR0");
  EXPECT_FALSE(link_->serviceFailed());
  EXPECT_TRUE(requests_.empty()) << "a busy reply that was tried again is no failure";
  // A waited-on request reports 0, whereas a job reports its own kind, as the job case further
  // down checks.
  EXPECT_EQ(seen[0].jobKind, 0);
  // The number is that of the try about to be made: the first was refused, so the signal announces
  // try 2 of 5.
  EXPECT_EQ(seen[0].attempt, 2);
  EXPECT_EQ(seen[0].tries, 5);
  EXPECT_EQ(seen[0].box, busyRetryText(2, 5, seen[0].waitMs));
  EXPECT_EQ(seen[0].box.toStdString(), "The server is busy; trying again in 1 s (try 2 of 5)...");
}

TEST_F(BusyServiceLinkTest, BusyOnEveryTryTheLinkShowsABoxForTheWaitAndThenTheBusyMessage) {
  link_->setBusyRetryPolicy({3, 50});
  std::vector<bool> boxUp;
  QObject::connect(link_.get(), &ServiceLink::busyRetrying,
                   [&](int, int, int, int) { boxUp.push_back(currentWaitBox() != nullptr); });
  // Nothing in this test releases the service, so it is saturated once for all rounds.
  ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
  for (int round = 0; round < Rounds && !link_->serviceFailed(); ++round) {
    boxUp.clear();
    requests_.clear();
    const std::string reply = link_->serviceGet(registration(uniqueName("full")));
    // Reply and flag must agree in either outcome: empty when all tries were refused, PR0 when one
    // slipped in and the round is repeated.
    EXPECT_EQ(reply, link_->serviceFailed() ? "" : "PR0");
  }
  ASSERT_TRUE(link_->serviceFailed()) << "a try slipped in every round";
  // Three tries have two waits between them, and the signal comes once for each. The test shows no
  // box itself, so the one seen is the link's.
  EXPECT_EQ(boxUp, (std::vector<bool>{true, true}));
  EXPECT_EQ(currentWaitBox(), nullptr) << "the box shown for the wait is gone";
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgServiceBusy});
}

TEST_F(BusyServiceLinkTest, AJobRefusedAsBusyIsSentAgainFromATimer) {
  std::vector<std::string> handled;
  link_->setJobHandler([&](int, const std::string& reply) { handled.push_back(reply); });
  std::vector<int> retried;
  QObject::connect(link_.get(), &ServiceLink::busyRetrying, [&](int jobKind, int, int, int) {
    retried.push_back(jobKind);
    busy_.release();
  });
  for (int round = 0; round < Rounds && retried.empty(); ++round) {
    handled.clear();
    ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
    link_->startJob(registration(uniqueName("job")), job::OwnTournaments);
    // A job waiting for its next try still counts as running; otherwise this wait could end before
    // the reply reached the handler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link_->jobsRunning() == 0; }, 30000));
    busy_.release();
  }
  ASSERT_EQ(retried, std::vector<int>{job::OwnTournaments}) << "no round was refused as busy";
  EXPECT_EQ(handled, std::vector<std::string>{"PR0"});
  EXPECT_TRUE(requests_.empty());
}

}  // namespace
}  // namespace qv::web::testing

