// The headless registration and login against the reference service of the
// CTest fixture: the connect dialog's requests, with plain results.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "text/messages.h"
#include "web/net/http_client.h"
#include "web/net/service_login.h"
#include "web/player_record.h"

namespace {

using namespace qv::web;

// Registers and logs in over real HTTP against the fixture's service, with no window involved.
// SetUp builds the service URLs and gives the client an identity, and the tests pass both to
// registerPlayer and loginPlayer. The first answers nullopt on success or an error text, the
// second a LoginResult with ok, error, rating and settings. Refusals are compared with the English
// message table, which this helper asks for by language.
std::string english(int message) { return qv::text::messageIn(qv::text::Language::English, message); }

class ServiceLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = qv::test::fixtureServiceRoot();
    // A fatal failure in SetUp makes gtest skip the test body, so no request goes to a URL built
    // from an empty root.
    ASSERT_FALSE(root.empty()) << "the service fixture left no URL";
    urls_ = buildServiceUrls(root, GameChoice::Snooker);
    http_.setTimeoutMs(10000);
    // A client address of its own for the registrations-per-address limit.
    http_.addHeader("X-Test-Client", QByteArray::fromStdString("login-" + qv::test::uniqueLetters(10)));
  }
  HttpClient http_;
  ServiceUrls urls_;
};

TEST_F(ServiceLogin, RegistersThenLogsInWithTheRecordsRatingAndTheIrcServer) {
  const std::string name = qv::test::uniqueName("hl");
  EXPECT_EQ(registerPlayer(http_, urls_, name, "pw1"), std::nullopt);
  const LoginResult login = loginPlayer(http_, urls_, name, "pw1");
  ASSERT_TRUE(login.ok) << login.error;
  EXPECT_EQ(login.rating, 1500);
  EXPECT_TRUE(login.settingsRead);
  EXPECT_EQ(login.settings.ircHost, "127.0.0.1");
  EXPECT_EQ(login.settings.ircPort, 6667);

  // The same name again is refused; its record is untouched.
  EXPECT_EQ(registerPlayer(http_, urls_, name, "other"), english(MsgNameTaken));
  // The first password still works, so the refused registration did not replace it with "other".
  EXPECT_TRUE(loginPlayer(http_, urls_, name, "pw1").ok);
}

TEST_F(ServiceLogin, FailuresComeBackAsTextsNeverAsSuccess) {
  const std::string stranger = qv::test::uniqueName("hx");
  struct Case {
    std::string name, password, error;
  };
  const std::vector<Case> logins = {
      {stranger, "pw", english(MsgWrongLogin)},
      {stranger, "", english(MsgEmptyFields)},
  };
  for (const Case& c : logins) {
    const LoginResult login = loginPlayer(http_, urls_, c.name, c.password);
    EXPECT_FALSE(login.ok);
    EXPECT_EQ(login.error, c.error);
  }
  EXPECT_EQ(registerPlayer(http_, urls_, "9lives", "pw"), english(MsgNameBadCharacters));
  EXPECT_EQ(registerPlayer(http_, urls_, "ab", "pw"), english(MsgNameTooShort));
  // The name is valid here, so the "|" in the password is the sole ground for refusal.
  EXPECT_EQ(registerPlayer(http_, urls_, stranger, "a|b"), english(MsgPasswordBadCharacters));

  const ServiceUrls nowhere = buildServiceUrls(qv::test::unreachableServiceRoot(), GameChoice::Pool);
  const LoginResult unreachable = loginPlayer(http_, nowhere, stranger, "pw");
  EXPECT_FALSE(unreachable.ok);
  // rfind with position 0 matches at the start alone, a prefix test that leaves the rest of the
  // text free.
  EXPECT_EQ(unreachable.error.rfind("login: no answer from the web service", 0), 0u) << unreachable.error;
  const auto failedRegistration = registerPlayer(http_, nowhere, stranger, "pw");
  ASSERT_TRUE(failedRegistration);
  EXPECT_EQ(failedRegistration->rfind("registration: no answer", 0), 0u) << *failedRegistration;
}

}  // namespace
