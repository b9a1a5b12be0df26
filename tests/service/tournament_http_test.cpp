// Tournaments through the real quorvanta-service over HTTP: the routes of
// both games and tournaments kept across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/player_record.h"
#include "service_client.h"
#include "support/files.h"
#include "support/unique_names.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"
#include "web/request_check.h"

namespace qv::service::testing {
namespace {

constexpr std::string_view Pool = "php-pool/";
constexpr std::string_view Snooker = "php-snooker/";

// A player as the client registers it, with enough games played to organise.
std::string registeredPlayer(ServiceClient& client, std::string_view base, std::string_view prefix) {
  const std::string name = std::string(prefix) + test::uniqueLetters(5);
  EXPECT_EQ(client.registerName(base, name, "pw1234").body, "PR0");
  auto fields = *splitRecord(playerRecordTemplate());
  fields[1] = "25-5";
  EXPECT_EQ(client.write(base, name, "pw1234", joinRecord(fields)).body, "PR0");
  return name;
}

Reply trnWrite(ServiceClient& client, std::string_view base, const std::string& user, const std::string& query,
               const std::string& record = {}) {
  return client.get(std::string(base) + "php/trn.php?" + query + "&user=" + percentEncode(user) +
                    "&pw=pw1234&crc=" + web::requestCheckText(web::requestCheck(user, "pw1234", record)));
}

// Creates a tournament as the client does (new id, "a=n", "a=w"), its
// organiser's nick in field 18; returns its id.
std::string createTournament(ServiceClient& client, std::string_view base, const std::string& organiser) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Other tests may take the id between the two requests: then ask again.
    const std::string id = client.get(std::string(base) + "php/trnid.php").body;
    if (trnWrite(client, base, organiser, "a=n&l=" + id + "&p=a").body != "PR0") continue;
    const std::string record = "Taure`-`4`1`a`2`1`2030-1-1-0-0-0`1`1`1000-3000`1`1`4`0`720`2`" + organiser +
                               "^1500`0`2026.12.18; 20:20:00";
    EXPECT_EQ(trnWrite(client, base, organiser, "a=w&l=" + id + "&i=" + percentEncode(record), record).body, "PR0");
    return id;
  }
  ADD_FAILURE() << "no tournament id could be taken";
  return {};
}

TEST(TournamentHttpTest, EachGameServesItsOwnTournaments) {
  const std::string url = fixtureUrl();
  ASSERT_FALSE(url.empty()) << "the service fixture did not start";
  ServiceClient client(url, "10.9." + std::to_string(test::processToken() % 250) + "-" + test::uniqueLetters(5));
  const std::string organiser = registeredPlayer(client, Pool, "Org");
  const std::string player = registeredPlayer(client, Pool, "Dal");
  const std::string id = createTournament(client, Pool, organiser);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(trnWrite(client, Pool, player, "a=reg&l=" + id + "&pass=a&zaid=" + player + "&kom=t").body, "PR0");

  const Reply details = client.get("php-pool/php/trn.php?a=rd&l=" + id);
  EXPECT_EQ(details.status, 200);
  EXPECT_EQ(details.body.substr(0, details.body.find('|')), "," + player + "(1):`" + player + "^1500(0)");
  const auto list = trn::parseListReply(client.get("php-pool/php/trn.php?a=pateikti&nr=100&i=" + organiser +
                                                   "&nr1=19").body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, id);
  EXPECT_EQ(list[0].record.field(trn::field::Organiser), organiser + "^1500");
  // The snooker service knows neither the players nor the tournament.
  const Reply other = client.get("php-snooker/php/trn.php?a=pateikti&nr=100&i=" + organiser + "&nr1=19");
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body, "");
  EXPECT_EQ(trnWrite(client, Snooker, organiser, "a=start&l=" + id).body, "klaida:slaptazodis");
  EXPECT_EQ(client.get("php-snooker/php/trnid.php").status, 200);
  const std::string time = client.get("php-pool/php/trn.php?a=laikas").body;
  EXPECT_EQ(std::count(time.begin(), time.end(), '-'), 5) << time;
  // The script is not served to POST (the core's wrong-method refusal), and unknown operations are refused.
  EXPECT_EQ(client.post("php-pool/php/trn.php?a=rd&l=" + id, "x", "text/plain").status, 400);
  EXPECT_EQ(client.get("php-pool/php/trn.php?a=nera").status, 400);
  EXPECT_EQ(trnWrite(client, Pool, organiser, "a=t&l=" + id).body, "PR0");
  // Gone. New ids are the highest + 1, so another test may already have made
  // a tournament of its own under the freed one.
  const std::string after = client.get("php-pool/php/trn.php?a=rd&l=" + id).body;
  if (after != "PR1") {
    EXPECT_NE(trn::TournamentRecord::parse(fieldOf(after, '|', 2)).field(trn::field::Organiser), organiser + "^1500")
        << after;
  }
}

// The ids a search of the pool tournaments lists, newest first.
std::string searched(ServiceClient& client, const std::string& phrase, const std::string& kind) {
  std::string ids;
  for (const auto& entry :
       trn::parseListReply(client.get("php-pool/php/trn.php?a=pateikti&nr=100&i=" + percentEncode(phrase) +
                                      "&nr1=" + kind).body)) {
    ids += entry.id + " ";
  }
  return ids;
}

// Searches by organiser and by participant follow every change the service
// makes: players registering and leaving, the tournament deleted.
TEST(TournamentHttpTest, SearchesFollowEveryChange) {
  const std::string url = fixtureUrl();
  ASSERT_FALSE(url.empty()) << "the service fixture did not start";
  ServiceClient client(url, "10.8." + std::to_string(test::processToken() % 250) + "-" + test::uniqueLetters(5));
  const std::string organiser = registeredPlayer(client, Pool, "Org");
  const std::string first = registeredPlayer(client, Pool, "Dal");
  const std::string second = registeredPlayer(client, Pool, "Dal");
  const std::string id = createTournament(client, Pool, organiser);
  ASSERT_FALSE(id.empty());
  std::string upper = first;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(searched(client, organiser, "19"), id + " ");
  EXPECT_EQ(searched(client, first, "0"), "");
  ASSERT_EQ(trnWrite(client, Pool, first, "a=reg&l=" + id + "&pass=a&zaid=" + first + "&kom=t").body, "PR0");
  EXPECT_EQ(searched(client, upper, "0"), id + " ") << "a name as IRC compares nicks";
  EXPECT_EQ(searched(client, first, "19"), "") << "a participant is not the organiser";
  ASSERT_EQ(trnWrite(client, Pool, first, "a=delplayer&l=" + id + "&kom=1").body, "PR0");
  EXPECT_EQ(searched(client, first, "0"), "");
  ASSERT_EQ(trnWrite(client, Pool, second, "a=reg&l=" + id + "&pass=a&zaid=" + second + "&kom=u").body, "PR0");
  EXPECT_EQ(searched(client, second, "0"), id + " ");
  EXPECT_EQ(searched(client, id, "1"), id + " ");
  ASSERT_EQ(trnWrite(client, Pool, organiser, "a=t&l=" + id).body, "PR0");
  EXPECT_EQ(searched(client, organiser, "19"), "");
  EXPECT_EQ(searched(client, second, "0"), "");
  EXPECT_EQ(searched(client, id, "1"), "");
}

// A database the older service wrote (no index of names, no archive count;
// the sqlite3 tool makes one from ours) is searched and bounded as before
// once the service has opened it.
TEST(TournamentHttpTest, AnOlderDatabaseIsSearchedAndBoundedAfterItsUpgrade) {
  const std::string dir = std::string(QV_SERVICE_STATE_DIR) + "-upgrade-" + test::uniqueLetters(5);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::spit(dir + "/service.conf", "[service]\narchive_max_files = 3\n");
  const std::vector<std::string> args = {"--config", dir + "/service.conf"};
  std::string id;
  std::string organiser;
  std::string player;
  {
    ServiceProcess service(dir + "/data", args);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    organiser = registeredPlayer(client, Pool, "Org");
    player = registeredPlayer(client, Pool, "Dal");
    id = createTournament(client, Pool, organiser);
    ASSERT_EQ(trnWrite(client, Pool, player, "a=reg&l=" + id + "&pass=a&zaid=" + player + "&kom=t").body, "PR0");
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(client.uploadArchive(Pool, organiser + "-" + player, organiser, "pw1234", std::string(2000, 'g')).body,
                "PR0");
    }
    service.stop();
  }
  // As the older service left it, and one game its keeper removed by hand.
  const std::string database = dir + "/data/pool/players.sqlite";
  const std::string sql =
      "DROP TRIGGER archive_size_added; DROP TRIGGER archive_size_removed; DROP TABLE archive_size;"
      "DROP TABLE tournament_names; DELETE FROM archive WHERE id = 1; PRAGMA user_version = 1;";
  ASSERT_EQ(std::system(("sqlite3 " + database + " \"" + sql + "\"").c_str()), 0);
  {
    ServiceProcess service(dir + "/data", args);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    EXPECT_EQ(searched(client, organiser, "19"), id + " ");
    EXPECT_EQ(searched(client, player, "0"), id + " ");
    EXPECT_EQ(client.get("php-pool/php/trnid.php").body, std::to_string(std::stoi(id) + 1));
    const std::string pair = organiser + "-" + player;
    EXPECT_EQ(client.uploadArchive(Pool, pair, organiser, "pw1234", std::string(2000, 'h')).body, "PR0");
    const Reply full = client.uploadArchive(Pool, pair, organiser, "pw1234", std::string(2000, 'i'));
    EXPECT_EQ(full.status, 507);
    EXPECT_EQ(full.body, "klaida:vieta");
    // New writes keep the index.
    ASSERT_EQ(trnWrite(client, Pool, player, "a=delplayer&l=" + id + "&kom=1").body, "PR0");
    EXPECT_EQ(searched(client, player, "0"), "");
    service.stop();
  }
  std::filesystem::remove_all(dir);
}

TEST(TournamentHttpTest, TournamentsSurviveARestart) {
  const std::string dataDir = std::string(QV_SERVICE_STATE_DIR) + "-trn-" + test::uniqueLetters(5);
  std::filesystem::remove_all(dataDir);
  std::string id;
  std::string before;
  std::string organiser;
  {
    ServiceProcess service(dataDir);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    organiser = registeredPlayer(client, Snooker, "Org");
    const std::string player = registeredPlayer(client, Snooker, "Dal");
    id = createTournament(client, Snooker, organiser);
    ASSERT_EQ(id, "1");
    ASSERT_EQ(trnWrite(client, Snooker, player, "a=reg&l=1&pass=kpass&zaid=" + player + "&kom=t").body, "PR0");
    before = client.get("php-snooker/php/trn.php?a=rd&l=1").body;
    service.killHard();
  }
  {
    ServiceProcess service(dataDir);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    EXPECT_EQ(client.get("php-snooker/php/trn.php?a=rd&l=1").body, before);
    EXPECT_EQ(client.get("php-snooker/php/trnid.php").body, "2");
    EXPECT_EQ(client.get("php-pool/php/trnid.php").body, "1");
    // The organiser is still the organiser.
    EXPECT_EQ(trnWrite(client, Snooker, organiser, "a=rasytiparametra&l=1&i=600&nr=16").body, "PR0");
    EXPECT_EQ(trn::TournamentRecord::parse(client.get("php-snooker/php/trn.php?a=rn&l=1").body).field(16), "600");
    service.stop();
  }
  std::filesystem::remove_all(dataDir);
  std::filesystem::remove(dataDir + ".url");
}

}  // namespace
}  // namespace qv::service::testing
