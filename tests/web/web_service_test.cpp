// The client's request forms against the real reference service (started by
// the CTest fixture): register, log in, read, write a scored game and read it
// back, with passwords whose bytes need escaping.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "text/cp1257.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/result_report.h"
#include "web/server_settings.h"
#include "web/service_urls.h"

namespace qv::web {
namespace {

std::string uniqueLetters() { return test::uniqueLetters(6); }

// A plain GET of one of the URL table's addresses, as the desktop shell will
// send it: the query is already encoded, so the HTTP client must not touch it.
class WebServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture did not start";
    std::string hostPort = root_.substr(std::string_view("http://").size());
    hostPort.pop_back();  // the trailing "/"
    const auto colon = hostPort.rfind(':');
    client_ = std::make_unique<httplib::Client>(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
    client_->set_url_encode(false);
    client_->set_read_timeout(30, 0);
    // The fixture's service counts registrations per address named here.
    headers_.emplace("X-Test-Client", "web-" + uniqueLetters());
  }

  std::string get(const std::string& url) {
    EXPECT_EQ(url.compare(0, root_.size(), root_), 0) << url;
    const auto result = client_->Get("/" + url.substr(root_.size()), headers_);
    if (!result) {
      ADD_FAILURE() << "no reply for " << url;
      return {};
    }
    return result->body;
  }

  std::string root_;
  std::unique_ptr<httplib::Client> client_;
  httplib::Headers headers_;
};

TEST_F(WebServiceTest, RegisterLoginAndScoreAGame) {
  const ServiceUrls urls = buildServiceUrls(root_, GameChoice::Pool);
  const std::string name = "Web" + uniqueLetters();
  const std::string opponent = "Opp" + uniqueLetters();
  // Lithuanian letters and the bytes that would break an unescaped query.
  const std::string password = text::utf8ToCp1257("ąž&=?%^ x");
  ASSERT_EQ(registrationCheckMessage(name, password, password), std::nullopt);

  for (const auto& player : {name, opponent}) {
    ASSERT_EQ(get(urls.playerScript + registerQuery(player, password)), "PR0");
    ASSERT_EQ(get(urls.playerScript + writeQuery(player, password, playerRecordTemplate())), "PR0");
  }
  EXPECT_EQ(classifyRegistrationReply(get(urls.playerScript + registerQuery(name, password))),
            RegistrationReply::Refused);
  EXPECT_EQ(get(urls.journal(name)), "PR0");

  EXPECT_EQ(get(urls.playerScript + loginQuery(name, password)), ReplySuccess);
  EXPECT_NE(get(urls.playerScript + loginQuery(name, password + "x")), ReplySuccess);

  // A won game: read, plan, write, read back.
  RecordRead read = parsePlayerRecord(get(urls.playerScript + readQuery(name)));
  ASSERT_TRUE(read.record);
  FinishedGame game;
  game.kind = ResultKind::Won;
  game.ownNickRating = 1500;
  game.opponentRating = 1500;
  game.shotsWithPower = 12;
  game.ownBallsPotted = 7;
  game.ownShots = 6;
  game.balanceChange = eightBallBalanceChange(0, 3);
  const ResultPlan won = planResult(*read.record, game);
  ASSERT_TRUE(won.recordToWrite);
  EXPECT_EQ(get(urls.playerScript + writeQuery(name, password, formatPlayerRecord(*won.recordToWrite))), "PR0");

  read = parsePlayerRecord(get(urls.playerScript + readQuery(name)));
  ASSERT_TRUE(read.record);
  const PlayerRecord& stored = *read.record;
  EXPECT_EQ(stored.at(field::Rating), "1515");
  EXPECT_EQ(stored.at(field::WonLost), "1-0");
  EXPECT_NE(stored.at(field::LastGameDate), "data_cia");  // the service put the date there
  EXPECT_EQ(stored.at(field::LastGameDate).size(), 10u);
  EXPECT_EQ(stored.at(field::Streak), "[1");
  EXPECT_EQ(stored.at(field::PottedShots), "7-6");
  EXPECT_EQ(stored.at(field::Balance), "3");

  // Then a lost one on top of it.
  game.kind = ResultKind::Lost;
  game.ownNickRating = won.rating;
  const ResultPlan lost = planResult(stored, game);
  ASSERT_TRUE(lost.recordToWrite);
  EXPECT_EQ(get(urls.playerScript + writeQuery(name, password, formatPlayerRecord(*lost.recordToWrite))), "PR0");
  read = parsePlayerRecord(get(urls.playerScript + readQuery(name)));
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->at(field::Rating), std::to_string(newRating(1515, 1500, false)));
  EXPECT_EQ(read.record->at(field::WonLost), "1-1");
  EXPECT_EQ(read.record->at(field::Streak), "-1");
  EXPECT_EQ(read.record->at(field::PottedShots), "14-12");

  // Deleting needs the password and the check; the record is gone afterwards.
  EXPECT_NE(get(urls.playerScript + deleteQuery(name, "wrong")), ReplySuccess);
  EXPECT_EQ(get(urls.photoScript + photoDeleteQuery(name, password)), "PR0");
  EXPECT_EQ(get(urls.playerScript + deleteQuery(name, password)), ReplySuccess);
  EXPECT_EQ(parsePlayerRecord(get(urls.playerScript + readQuery(name))).error, RecordReadError::NoSuchPlayer);
  EXPECT_EQ(get(urls.playerScript + deleteQuery(opponent, password)), ReplySuccess);
}

TEST_F(WebServiceTest, GamesHaveTheirOwnPlayers) {
  const std::string name = "Sn" + uniqueLetters();
  const ServiceUrls snooker = buildServiceUrls(root_, GameChoice::Snooker);
  const ServiceUrls pool = buildServiceUrls(root_, GameChoice::Pool);
  ASSERT_EQ(get(snooker.playerScript + registerQuery(name, "pw")), "PR0");
  EXPECT_EQ(get(snooker.playerScript + loginQuery(name, "pw")), "PR0");
  EXPECT_NE(get(pool.playerScript + loginQuery(name, "pw")), "PR0");
  EXPECT_EQ(get(snooker.playerScript + deleteQuery(name, "pw")), "PR0");
}

TEST_F(WebServiceTest, SettingsAndVersionReplies) {
  const ServiceUrls urls = buildServiceUrls(root_);
  for (const int language : {0, 1}) {
    const auto settings = parseServerSettings(get(urls.serverSettings(language)));
    ASSERT_TRUE(settings) << language;
    EXPECT_FLOAT_EQ(settings->spinGain, 5.5f);
    EXPECT_EQ(settings->ircPort, 6667);
    EXPECT_EQ(settings->tournamentOrganiseGames, 20);
    EXPECT_FALSE(settings->news.empty());
  }
  EXPECT_EQ(get(urls.versionCheck()), "0");
}

}  // namespace
}  // namespace qv::web
