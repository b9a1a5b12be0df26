// The widget-free client against a service made busy on purpose (one of the
// test's own, its one hashing slot kept taken): a request refused as busy is
// sent again after growing waits, each new try told first, and only the last
// busy reply is the failure. A try can slip in between two of the service's
// own logins; a round where that happened shows nothing and is played again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/busy_service.h"
#include "support/unique_names.h"
#include "text/messages.h"
#include "web/net/http_client.h"
#include "web/net/service_login.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"

namespace {

using namespace qv::web;

constexpr int Rounds = 5;

class BusyRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(busy_.running()) << "the busy service did not start";
    urls_ = buildServiceUrls(busy_.url(), GameChoice::Pool);
    http_.setTimeoutMs(30000);
    http_.addHeader("X-Test-Client", QByteArray::fromStdString("retry-" + qv::test::uniqueLetters(10)));
  }

  qv::test::BusyService busy_{QV_SERVICE_EXE};
  ServiceUrls urls_;
  HttpClient http_;
  std::vector<HttpClient::BusyRetry> retries_;
};

// A registration is a GET that writes; refused as busy it was not taken, so
// it is sent again, and the player exists once.
TEST_F(BusyRetryTest, ARequestRefusedAsBusyIsSentAgainUntilTheServiceTakesIt) {
  // Busy until the second new try is announced.
  http_.setBusyRetryNotice([this](const HttpClient::BusyRetry& retry) {
    retries_.push_back(retry);
    if (retries_.size() == 2) busy_.release();
  });
  std::string name;
  for (int round = 0; round < Rounds && retries_.size() < 2; ++round) {
    retries_.clear();
    ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
    name = qv::test::uniqueName("again");
    const std::optional<std::string> error = registerPlayer(http_, urls_, name, "pw1");
    busy_.release();
    ASSERT_EQ(error, std::nullopt) << "round " << round;
  }
  ASSERT_EQ(retries_.size(), 2u) << "no round was refused twice";
  for (std::size_t k = 0; k < retries_.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(retries_[k].attempt, static_cast<int>(k) + 2);
    EXPECT_EQ(retries_[k].tries, 5);
    EXPECT_EQ(retries_[k].request, "php-pool/php/pool.php a=n");
    // Half a second, then twice that, each with at most a quarter more.
    const int base = 500 << k;
    EXPECT_GE(retries_[k].waitMs, base);
    EXPECT_LE(retries_[k].waitMs, base + base / 4);
  }
  EXPECT_TRUE(loginPlayer(http_, urls_, name, "pw1").ok);
  EXPECT_EQ(registerPlayer(http_, urls_, name, "pw1"),
            qv::text::messageIn(qv::text::Language::English, MsgNameTaken));
}

// Busy on every try: the last busy reply is the failure, and none of the
// tries stored anything.
TEST_F(BusyRetryTest, AServiceBusyOnEveryTryFailsWithTheLastBusyReplyAndStoresNothing) {
  http_.setBusyRetryPolicy({4, 50});
  http_.setBusyRetryNotice([this](const HttpClient::BusyRetry& retry) { retries_.push_back(retry); });
  ASSERT_TRUE(busy_.saturate()) << "the service was never busy";
  std::string name;
  HttpClient::Result last;
  for (int round = 0; round < Rounds && !last.busy; ++round) {
    retries_.clear();
    name = qv::test::uniqueName("never");
    last = http_.get(urls_.playerScript + registerQuery(name, "pw1"));
  }
  ASSERT_TRUE(last.busy) << "a try slipped in every round";
  EXPECT_FALSE(last.succeeded);
  EXPECT_EQ(last.status, 503);
  EXPECT_EQ(last.body, RefusalOverloaded);
  EXPECT_EQ(last.busyReplies, 3);
  ASSERT_EQ(retries_.size(), 3u);
  for (std::size_t k = 0; k < retries_.size(); ++k) {
    EXPECT_EQ(retries_[k].attempt, static_cast<int>(k) + 2);
    EXPECT_EQ(retries_[k].tries, 4);
  }
  busy_.release();
  // Nothing was registered by any of the tries.
  EXPECT_EQ(http_.get(urls_.playerScript + readQuery(name)).body, ReplyNoRecord);
}

}  // namespace
