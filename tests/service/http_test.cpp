// The real quorvanta-service over HTTP: the request forms of the client and
// the replies it expects, the refusals, and durability across a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/player_record.h"
#include "service_client.h"
#include "support/unique_names.h"
#include "support/files.h"
#include "web/build_signature.h"
#include "web/request_check.h"
#include "web/request_forms.h"

namespace qv::service::testing {
namespace {

constexpr std::string_view Pool = "php-pool/";
constexpr std::string_view Snooker = "php-snooker/";

// Names and client addresses unique to one test run, so tests can share the
// fixture's service (and run in parallel) without meeting each other.
std::string uniqueSuffix() { return test::uniqueLetters(5); }

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = fixtureUrl();
    ASSERT_FALSE(url_.empty()) << "the service fixture did not start";
    address_ = "10.0." + std::to_string(test::processToken() % 250) + "." +
               std::to_string(test::processToken() / 250 % 250) + "-" + uniqueSuffix();
    client_ = std::make_unique<ServiceClient>(url_, address_);
  }

  std::string name(std::string_view prefix) const { return std::string(prefix) + uniqueSuffix(); }

  // A registered player of a base, as the client registers: "a=n", then "a=w" with the template.
  std::string registered(std::string_view prefix, std::string_view password, std::string_view base = Pool) {
    const std::string player = name(prefix);
    EXPECT_EQ(client_->registerName(base, player, password).body, "PR0");
    EXPECT_EQ(client_->write(base, player, password, playerRecordTemplate()).body, "PR0");
    return player;
  }

  std::string url_;
  std::string address_;
  std::unique_ptr<ServiceClient> client_;
};

std::string withField(std::string record, std::size_t k, std::string_view value) {
  auto fields = *splitRecord(record);
  fields[k - 1] = std::string(value);
  return joinRecord(fields);
}

std::string jpegOf(std::size_t size) {
  std::string jpeg(size, 'j');
  jpeg[0] = '\xFF';
  jpeg[1] = '\xD8';
  jpeg[2] = '\xFF';
  return jpeg;
}

TEST_F(ServiceTest, LoginAcceptsTheRightPasswordOnly) {
  const std::string player = registered("Login", "slapt1");
  EXPECT_EQ(client_->login(Pool, player, "slapt1").body, "PR0");
  // Names are found without regard to letter case.
  EXPECT_EQ(client_->login(Pool, nameKey(player), "slapt1").body, "PR0");

  struct Case {
    std::string name;
    std::string password;
    std::string reply;
  };
  const Case failures[] = {
      {player, "slapt2", "klaida:slaptazodis"},
      {player, "", "klaida:slaptazodis"},
      {player, std::string(200, 'x'), "klaida:slaptazodis"},
      {"Nobody" + uniqueSuffix(), "slapt1", "PR1"},
      {"1digit", "slapt1", "PR1"},
      {std::string(40, 'a'), "slapt1", "PR1"},
  };
  for (const auto& failure : failures) {
    const Reply reply = client_->login(Pool, failure.name, failure.password);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, failure.reply) << failure.name << " / " << failure.password;
  }
  // The other game keeps its own players.
  EXPECT_EQ(client_->login(Snooker, player, "slapt1").body, "PR1");
  // A request that is not a login at all.
  const Reply missing = client_->get("php-pool/php/pool.php?a=c&l=" + player);
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body, "klaida:uzklausa");
}

TEST_F(ServiceTest, PasswordsAreWindows1257Bytes) {
  // "slaptažodis" in Windows-1257: "ž" is the byte 0xFE.
  const std::string password = "slapta\xFE odis";
  const std::string player = registered("Baltic", password);
  EXPECT_EQ(client_->login(Pool, player, password).body, "PR0");
  EXPECT_EQ(client_->login(Pool, player, "slapta\xC5\xBE odis").body, "klaida:slaptazodis");  // the UTF-8 form
  // A "+" in a query is a space, as HTML forms send it.
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=c&l=" + player + "&p=slapta%FE+odis").body, "PR0");
}

TEST_F(ServiceTest, RegistrationCreatesTheTemplateRecordWithTheDate) {
  const std::string player = name("Reg");
  EXPECT_EQ(client_->read(Pool, player).body, "PR1");
  ASSERT_EQ(client_->registerName(Pool, player, "pw1234").body, "PR0");
  const std::string record = client_->read(Pool, player).body;
  ASSERT_TRUE(splitRecord(record)) << record;
  EXPECT_EQ(fieldOf(record, '`', 1), "1500");
  EXPECT_EQ(fieldOf(record, '`', 3), "------");
  EXPECT_EQ(fieldOf(record, '`', 5).size(), 10u);  // yyyy.mm.dd
  EXPECT_EQ(fieldOf(record, '`', 5)[4], '.');
  EXPECT_EQ(fieldOf(record, '`', 11), "0");

  // The name is taken, in any letter case.
  EXPECT_EQ(client_->registerName(Pool, player, "pw1234").body, "klaida:uzimtas");
  EXPECT_EQ(client_->registerName(Pool, nameKey(player), "other1").body, "klaida:uzimtas");
  EXPECT_EQ(client_->login(Pool, player, "other1").body, "klaida:slaptazodis");
}

TEST_F(ServiceTest, RegistrationRefusesBadRequestsAndWritesNothing) {
  struct Case {
    std::string name;
    std::string password;
    std::string reply;
  };
  const Case cases[] = {
      {"ab", "pw1234", "klaida:vardas"},
      {"1abc" + uniqueSuffix(), "pw1234", "klaida:vardas"},
      {"abc_" + uniqueSuffix() + "_", "pw1234", "klaida:vardas"},
      {"Rob'); DROP TABLE players;--", "pw1234", "klaida:vardas"},
      {"Star" + uniqueSuffix(), "pw*1234", "klaida:netinkamas"},
      {"Long" + uniqueSuffix(), std::string(31, 'p'), "klaida:netinkamas"},
      {"Tick" + uniqueSuffix(), "pw`1", "klaida:netinkamas"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client_->registerName(Pool, c.name, c.password).body, c.reply) << c.name;
    EXPECT_EQ(client_->read(Pool, c.name).body, "PR1") << c.name;
  }
  // A wrong requestCheck.
  const std::string player = name("Crc");
  const std::string badCheck = web::requestCheckText(web::requestCheck(player, "pw1234") + 1);
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=n&l=" + player + "&p=pw1234&crc=" + badCheck).body,
            "klaida:crc");
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=n&l=" + player + "&p=pw1234").body, "klaida:crc");
  EXPECT_EQ(client_->read(Pool, player).body, "PR1");
}

TEST_F(ServiceTest, RegistrationsPerComputerAreLimited) {
  // The fixture allows 3 live players per client address and game.
  std::vector<std::string> players;
  for (int i = 0; i < 3; ++i) {
    players.push_back(name("Host"));
    ASSERT_EQ(client_->registerName(Pool, players.back(), "pw1234").body, "PR0");
  }
  const std::string fourth = name("Host");
  EXPECT_EQ(client_->registerName(Pool, fourth, "pw1234").body, "hostas");
  EXPECT_EQ(client_->read(Pool, fourth).body, "PR1");
  // Each game counts its own players.
  EXPECT_EQ(client_->registerName(Snooker, fourth, "pw1234").body, "PR0");
  // Deleting a player frees its place.
  ASSERT_EQ(client_->remove(Pool, players[0], "pw1234").body, "PR0");
  EXPECT_EQ(client_->registerName(Pool, fourth, "pw1234").body, "PR0");
}

TEST_F(ServiceTest, WriteStoresTheRecordAndFillsTheDate) {
  const std::string player = registered("Write", "pw1234");
  const std::string before = client_->read(Pool, player).body;
  std::string record = withField(playerRecordTemplate(), 1, "1515");
  record = withField(record, 2, "1-0");
  record = withField(record, 3, "data_cia");
  record = withField(record, 4, "[1");
  record = withField(record, 5, "1999.01.01");  // the registration date is the service's
  record = withField(record, 11, "1");          // and so is the photo flag
  record = withField(record, 19, "1-0");
  ASSERT_EQ(client_->write(Pool, player, "pw1234", record).body, "PR0");
  const std::string after = client_->read(Pool, player).body;
  EXPECT_EQ(fieldOf(after, '`', 1), "1515");
  EXPECT_EQ(fieldOf(after, '`', 2), "1-0");
  EXPECT_EQ(fieldOf(after, '`', 3), fieldOf(before, '`', 5));  // today, as at registration
  EXPECT_EQ(fieldOf(after, '`', 4), "[1");
  EXPECT_EQ(fieldOf(after, '`', 5), fieldOf(before, '`', 5));
  EXPECT_EQ(fieldOf(after, '`', 11), "0");
  EXPECT_EQ(fieldOf(after, '`', 19), "1-0");
}

TEST_F(ServiceTest, WriteIsRefusedWithoutThePasswordOrCheckAndChangesNothing) {
  const std::string player = registered("Guard", "pw1234");
  const std::string before = client_->read(Pool, player).body;
  const std::string record = withField(playerRecordTemplate(), 1, "2999");

  EXPECT_EQ(client_->write(Pool, player, "wrong1", record).body, "klaida:slaptazodis");
  const std::string crc = web::requestCheckText(web::requestCheck(player, "pw1234", record) ^ 1);
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=w&l=" + player + "&p=pw1234&i=" + percentEncode(record) +
                         "&crc=" + crc)
                .body,
            "klaida:crc");
  // The check covers the record: the same check with another record is refused.
  const std::string goodCrc = web::requestCheckText(web::requestCheck(player, "pw1234", record));
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=w&l=" + player + "&p=pw1234&i=" +
                         percentEncode(withField(record, 1, "3000")) + "&crc=" + goodCrc)
                .body,
            "klaida:crc");
  EXPECT_EQ(client_->write(Pool, "Ghost" + uniqueSuffix(), "pw1234", record).body, "PR1");
  EXPECT_EQ(client_->read(Pool, player).body, before);
}

TEST_F(ServiceTest, RecordTextsAreStoredVerbatimOrRefused) {
  const std::string player = registered("Verb", "pw1234");
  // SQL metacharacters and Windows-1257 letters in the personal fields come back byte for byte.
  const std::string hostile = "Robert');_DROP_TABLE_players;--_\"x\"_%_\\_\xE0\xE8\xE6";
  std::string record = withField(playerRecordTemplate(), 7, hostile);
  record = withField(record, 10, "'_OR_'1'='1");
  ASSERT_EQ(client_->write(Pool, player, "pw1234", record).body, "PR0");
  const std::string stored = client_->read(Pool, player).body;
  EXPECT_EQ(fieldOf(stored, '`', 7), hostile);
  EXPECT_EQ(fieldOf(stored, '`', 10), "'_OR_'1'='1");
  EXPECT_EQ(client_->login(Pool, player, "pw1234").body, "PR0");

  const std::string refused[] = {
      withField(record, 10, "a*b"),                                 // list separator
      withField(record, 10, "a|b"),                                 // sub-field separator
      withField(record, 10, "<script>"),                            // markup
      withField(record, 10, "line\nbreak"),                         // control byte
      withField(record, 10, std::string(161, 'x')),                 // over-long field
      withField(record, 1, "15x0"),                                 // rating not a number
      record.substr(0, record.size() - 1),                          // 23 fields and a tail
      record + "extra`",                                            // 25 fields
      std::string(2000, '`'),                                       // over-long record
  };
  for (const auto& bad : refused) {
    EXPECT_EQ(client_->write(Pool, player, "pw1234", bad).body, "klaida:irasas") << bad.substr(0, 80);
  }
  EXPECT_EQ(client_->read(Pool, player).body, stored);
}

TEST_F(ServiceTest, DeleteNeedsThePasswordAndRemovesPlayerAndPhoto) {
  const std::string player = registered("Del", "pw1234");
  ASSERT_EQ(client_->storePhoto(Pool, player, "pw1234", jpegOf(2000)).body, "PR0");
  EXPECT_EQ(client_->remove(Pool, player, "wrong1").body, "klaida:slaptazodis");
  EXPECT_EQ(client_->get("php-pool/php/pool.php?a=t&l=" + player + "&p=pw1234&crc=1").body, "klaida:crc");
  EXPECT_NE(client_->read(Pool, player).body, "PR1");

  EXPECT_EQ(client_->remove(Pool, player, "pw1234").body, "PR0");
  EXPECT_EQ(client_->read(Pool, player).body, "PR1");
  EXPECT_EQ(client_->login(Pool, player, "pw1234").body, "PR1");
  EXPECT_EQ(client_->get("php-pool/foto/" + player + ".jpg").status, 404);
  // What the client sends next: the photo delete of a player that is gone.
  EXPECT_EQ(client_->deletePhoto(Pool, player, "pw1234").body, "PR1");
  // The name is free again, with a new password; the old one no longer works.
  EXPECT_EQ(client_->registerName(Pool, player, "newpw1").body, "PR0");
  EXPECT_EQ(client_->write(Pool, player, "pw1234", playerRecordTemplate()).body, "klaida:slaptazodis");
  EXPECT_EQ(client_->remove(Pool, player, "pw1234").body, "klaida:slaptazodis");
}

TEST_F(ServiceTest, PhotoIsStoredServedAndDeleted) {
  const std::string player = registered("Foto", "pw1234");
  const std::string jpeg = jpegOf(5000);
  const std::string photoPath = "php-pool/foto/" + player + ".jpg";
  EXPECT_EQ(client_->get(photoPath).status, 404);

  EXPECT_EQ(client_->storePhoto(Pool, player, "wrong1", jpeg).body, "klaida:slaptazodis");
  EXPECT_EQ(client_->storePhoto(Pool, player, "pw1234", std::string(2000, 't')).body, "klaida:failas");
  EXPECT_EQ(client_->storePhoto(Pool, player, "pw1234", jpegOf(52001)).body, "klaida:dydis");
  EXPECT_EQ(client_->get(photoPath).status, 404);
  EXPECT_EQ(fieldOf(client_->read(Pool, player).body, '`', 11), "0");

  ASSERT_EQ(client_->storePhoto(Pool, player, "pw1234", jpeg).body, "PR0");
  const Reply photo = client_->get(photoPath);
  EXPECT_EQ(photo.status, 200);
  EXPECT_EQ(photo.body, jpeg);
  EXPECT_EQ(client_->get("php-pool/foto/" + nameKey(player) + ".jpg").body, jpeg);
  EXPECT_EQ(fieldOf(client_->read(Pool, player).body, '`', 11), "1");
  EXPECT_EQ(client_->get("php-snooker/foto/" + player + ".jpg").status, 404);

  EXPECT_EQ(client_->deletePhoto(Pool, player, "wrong1").body, "klaida:slaptazodis");
  EXPECT_EQ(client_->get(photoPath).status, 200);
  EXPECT_EQ(client_->deletePhoto(Pool, player, "pw1234").body, "PR0");
  EXPECT_EQ(client_->get(photoPath).status, 404);
  EXPECT_EQ(fieldOf(client_->read(Pool, player).body, '`', 11), "0");
}

TEST_F(ServiceTest, PathsOutsideTheServiceAreNotServed) {
  for (const char* path : {"php-pool/foto/..%2Fplayers.sqlite", "php-pool/foto/../players.sqlite",
                           "php-pool/players.sqlite", "../../etc/passwd", "php-pool/foto/%2e%2e/players.sqlite",
                           "php-pool/foto/a%00b.jpg", "php-pool/php/trn.php?a=l"}) {
    const Reply reply = client_->get(path);
    EXPECT_TRUE(reply.status == 404 || reply.status == 400) << path << " gave " << reply.status;
    EXPECT_EQ(reply.body.rfind("klaida:", 0), 0u) << path;
  }
}

TEST_F(ServiceTest, ArchiveUploadKeepsGamesOfKnownPlayersWithinBounds) {
  const std::string winner = registered("Win-", "pw1234");  // names may hold "-"
  const std::string loser = registered("Los", "pw1234");
  const std::string archive = fixtureDataDir() + "/pool/archive";
  // Other tests upload to the same service at the same time: only files that
  // carry this test's marker count.
  const std::string marker = "archive-test-" + winner + "|";
  auto game = [&](std::size_t bytes) { return marker + std::string(bytes - marker.size(), 'g'); };
  auto files = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(archive)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string head(marker.size(), '\0');
      if (in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == marker) ++count;
    }
    return count;
  };
  const std::string target =
      "php-pool/upload.php?zaide=" + web::archiveUploadQuery(winner + "-" + loser, winner, "pw1234");
  EXPECT_EQ(client_->uploadArchive(Pool, winner + "-" + loser, winner, "pw1234", game(1300)).body, "PR0");
  EXPECT_EQ(client_->post(target, clientUploadBody(game(80000)), ClientUploadType).body, "PR0");
  EXPECT_EQ(files(), 2);
  // Only the winner, signed in, may upload it.
  const Reply unsigned_ = client_->post("php-pool/upload.php?zaide=" + winner + "-" + loser,
                                        clientUploadBody(game(2000)), ClientUploadType);
  EXPECT_EQ(unsigned_.status, 400);
  EXPECT_EQ(unsigned_.body, "klaida:uzklausa");
  EXPECT_EQ(client_->uploadArchive(Pool, winner + "-" + loser, loser, "pw1234", game(2000)).body, "klaida:vardas");
  EXPECT_EQ(client_->uploadArchive(Pool, winner + "-" + loser, winner, "wrong1", game(2000)).body,
            "klaida:slaptazodis");
  EXPECT_EQ(client_->post(target + "1", clientUploadBody(game(2000)), ClientUploadType).body, "klaida:crc");

  EXPECT_EQ(client_->post(target, clientUploadBody(game(1299)), ClientUploadType).body,
            "klaida:dydis");
  EXPECT_EQ(client_->post(target, clientUploadBody(game(80001)), ClientUploadType).body,
            "klaida:dydis");
  const Reply broken = client_->post(target, game(2000), ClientUploadType);
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.body, "klaida:failas");
  EXPECT_EQ(client_->post(target, game(2000), "application/octet-stream").body, "klaida:failas");
  EXPECT_EQ(client_->uploadArchive(Pool, winner + "-Nobody" + uniqueSuffix(), winner, "pw1234", game(2000)).body,
            "klaida:vardas");
  EXPECT_EQ(client_->uploadArchive(Pool, "../../x", winner, "pw1234", game(2000)).body, "klaida:vardas");
  const Reply huge = client_->post(target, clientUploadBody(game(200000)), ClientUploadType);
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(files(), 2);
}

TEST_F(ServiceTest, SettingsRepliesHaveTheDescribedForm) {
  EXPECT_EQ(client_->get("php-pool/php/nustatymai1.php").body,
            "0.001`0.001`0`3000`5.5`127.0.0.1 6667`5-20`*Welcome to Quorvanta!");
  EXPECT_EQ(client_->get("php-snooker/php/nustatymai0.php").body,
            "0.001`0.001`0`3000`5.5`127.0.0.1 6667`5-20`*Sveiki atvyk\xE6 \xE1 Quorvanta!");
}

TEST_F(ServiceTest, VersionCheckAndProgramSize) {
  EXPECT_EQ(client_->get("bendras/versija.php?versija=151").body, "0");
  EXPECT_EQ(client_->get("bendras/versija.php?versija=150").body, "Naujausia versija|Newest version^151^151");
  EXPECT_EQ(client_->get("bendras/versija.php?versija=abc").status, 400);
  // No program file is installed in the fixture: the size is not found.
  EXPECT_EQ(client_->get("bendras/../html/exedydis.php?a=baitais").status, 404);
  EXPECT_EQ(client_->get("bendras/Quorvanta.exe").status, 404);
}

TEST_F(ServiceTest, HelpPagesAndJournal) {
  for (const char* page : {"html/pagalba.htm", "html/trnhelp.htm", "", "en/"}) {
    const Reply reply = client_->get(page);
    EXPECT_EQ(reply.status, 200) << page;
    EXPECT_NE(reply.body.find("<html"), std::string::npos) << page;
  }
  const std::string rules = client_->get("html/pagalba.htm").body;
  for (const char* anchor : {"id=\"bendra\"", "id=\"pulas\"", "id=\"snukeris\""}) {
    EXPECT_NE(rules.find(anchor), std::string::npos) << anchor;
  }
  const std::string player = registered("Jour", "pw1234");
  EXPECT_EQ(client_->get("php-pool/php/zurnalas.php?a=t&l=" + player).body, "PR0");
  EXPECT_EQ(client_->get("php-pool/php/zurnalas.php?a=t&l=Nobody" + uniqueSuffix()).body, "PR1");
}

TEST_F(ServiceTest, MalformedQueriesAreRefused) {
  for (const char* query : {"a=r&l=%zz", "a=r&l=%4", "a=r&a=c&l=abc", "a=x&l=abc", "l=abc", "=x&a=r&l=abc"}) {
    const Reply reply = client_->get(std::string("php-pool/php/pool.php?") + query);
    EXPECT_EQ(reply.status, 400) << query;
    EXPECT_EQ(reply.body, "klaida:uzklausa") << query;
  }
  // A POST to a GET script is the core's wrong method.
  const Reply posted = client_->post("php-pool/php/pool.php?a=r&l=abc", "x", "text/plain");
  EXPECT_EQ(posted.status, 400);
  EXPECT_EQ(posted.body, "klaida:uzklausa");
}

TEST(ServiceCrashTest, AnAcknowledgedWriteSurvivesKill9) {
  const std::string dataDir = std::string(QV_SERVICE_STATE_DIR) + "-crash-" + uniqueSuffix();
  std::filesystem::remove_all(dataDir);
  const std::string player = "Crash" + uniqueSuffix();
  const std::string record = withField(withField(playerRecordTemplate(), 1, "1777"), 10, "after_the_crash");
  {
    ServiceProcess service(dataDir);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    ASSERT_EQ(client.registerName(Pool, player, "pw1234").body, "PR0");
    ASSERT_EQ(client.storePhoto(Pool, player, "pw1234", jpegOf(3000)).body, "PR0");
    ASSERT_EQ(client.write(Pool, player, "pw1234", record).body, "PR0");
    service.killHard();
  }
  {
    ServiceProcess service(dataDir);
    ASSERT_TRUE(service.start());
    ServiceClient client(service.url());
    const std::string stored = client.read(Pool, player).body;
    EXPECT_EQ(fieldOf(stored, '`', 1), "1777");
    EXPECT_EQ(fieldOf(stored, '`', 10), "after_the_crash");
    EXPECT_EQ(fieldOf(stored, '`', 11), "1");
    EXPECT_EQ(client.get("php-pool/foto/" + player + ".jpg").body, jpegOf(3000));
    EXPECT_EQ(client.login(Pool, player, "pw1234").body, "PR0");
    service.stop();
  }
  std::filesystem::remove_all(dataDir);
  std::filesystem::remove(dataDir + ".url");
}

TEST(ServicePortTest, ASecondServiceOnTheSamePortRefusesToStart) {
  const std::string dataDir = std::string(QV_SERVICE_STATE_DIR) + "-port-" + uniqueSuffix();
  ServiceProcess first(dataDir);
  ASSERT_TRUE(first.start());
  const std::string url = first.url();  // http://127.0.0.1:PORT/
  const std::string port = url.substr(url.rfind(':') + 1, url.size() - url.rfind(':') - 2);
  const std::string command = std::string(QV_SERVICE_EXE) + " --host 127.0.0.1 --port " + port + " --data " +
                              dataDir + "-second 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a second service took port " << port;
  first.stop();
  std::filesystem::remove_all(dataDir);
  std::filesystem::remove_all(dataDir + "-second");
  std::filesystem::remove(dataDir + ".url");
}

// The service's command line: exit status and standard output.
struct CommandRun {
  int status = -1;
  std::string out;
};
CommandRun runService(const std::string& arguments) {
  CommandRun run;
  const std::string command = std::string(QV_SERVICE_EXE) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string buildBytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 251);
  return bytes;
}

// A key made, a build signed and published, and the service serving it (in
// pieces, with the size reply and the signature of the same build); a second
// publication replaces both at once.
TEST(ServiceBuildTest, KeySignPublishAndServe) {
  ASSERT_TRUE(web::signing::startSodium());
  const test::TempDir dir("service-build");
  const std::string key = (dir.path() / "publisher.key").string();
  const CommandRun made = runService("--generate-key " + key);
  ASSERT_EQ(made.status, 0);
  const auto publicKey = web::signing::parsePublicKey(made.out.substr(0, 64));
  ASSERT_TRUE(publicKey) << made.out;
  struct stat info {};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(runService("--generate-key " + key).status, 1) << "an existing key was replaced";

  const std::string build = (dir.path() / "build-152").string();
  const std::string bytes = buildBytes(3 * 1024 * 1024 + 17, 'a');
  test::spit(build, bytes);
  EXPECT_EQ(runService("--sign-build " + build + " --key " + key).status, 2);  // no version
  ASSERT_EQ(runService("--sign-build " + build + " --key " + key + " --build-version 152").status, 0);
  const auto signature = web::signing::parseSignatureFile(test::slurp(build + ".sig"));
  ASSERT_TRUE(signature);
  EXPECT_TRUE(web::signing::verify(*publicKey, *signature, 152, web::signing::digestOf(bytes)));
  EXPECT_FALSE(web::signing::verify(*publicKey, *signature, 151, web::signing::digestOf(bytes)));

  // A key others can read is not used.
  ::chmod(key.c_str(), 0644);
  EXPECT_EQ(runService("--sign-build " + build + " --key " + key + " --build-version 152").status, 1);
  ::chmod(key.c_str(), 0600);

  const std::string data = (dir.path() / "data").string();
  const std::string unsignedBuild = (dir.path() / "unsigned").string();
  test::spit(unsignedBuild, "no signature here");
  EXPECT_EQ(runService("--publish-build " + unsignedBuild + " --data " + data).status, 1);
  ASSERT_EQ(runService("--publish-build " + build + " --data " + data).status, 0);

  ServiceProcess service(data);
  ASSERT_TRUE(service.start());
  ServiceClient client(service.url());
  EXPECT_EQ(client.get("html/exedydis.php?a=baitais").body, std::to_string(bytes.size()));
  const Reply program = client.get("bendras/Quorvanta.exe");
  EXPECT_EQ(program.status, 200);
  EXPECT_TRUE(program.body == bytes) << "served " << program.body.size() << " bytes";
  EXPECT_EQ(client.get("bendras/Quorvanta.exe.sig").body, test::slurp(build + ".sig"));

  const std::string next = (dir.path() / "build-153").string();
  const std::string nextBytes = buildBytes(1000, 'b');
  test::spit(next, nextBytes);
  ASSERT_EQ(runService("--sign-build " + next + " --key " + key + " --build-version 153").status, 0);
  ASSERT_EQ(runService("--publish-build " + next + " --data " + data).status, 0);
  EXPECT_EQ(client.get("html/exedydis.php?a=baitais").body, "1000");
  EXPECT_EQ(client.get("bendras/Quorvanta.exe").body, nextBytes);
  EXPECT_EQ(client.get("bendras/Quorvanta.exe.sig").body, test::slurp(next + ".sig"));
  // Only the published build is kept.
  int builds = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data + "/bendras/builds")) ++builds;
  EXPECT_EQ(builds, 1);
  service.stop();
  std::filesystem::remove(data + ".url");
}

// Replies of requests sent all at once, each on a connection of its own,
// from one client address or (addressEach) each from an address of its own.
std::vector<Reply> concurrently(int count, const std::function<Reply(ServiceClient&, int)>& request,
                                const std::string& url, const std::string& address, bool addressEach = false) {
  std::vector<Reply> replies(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      ServiceClient client(url, addressEach ? address + "-" + std::to_string(i) : address);
      replies[static_cast<std::size_t>(i)] = request(client, i);
    });
  }
  for (auto& thread : threads) thread.join();
  return replies;
}

int countOf(const std::vector<Reply>& replies, std::string_view body) {
  return static_cast<int>(
      std::count_if(replies.begin(), replies.end(), [&](const Reply& r) { return r.body == body; }));
}

std::string hexOf(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex.push_back(Digits[static_cast<unsigned char>(c) >> 4]);
    hex.push_back(Digits[static_cast<unsigned char>(c) & 15]);
  }
  return hex;
}

// A service with a data folder of its own and the given [service] lines.
struct OwnService {
  explicit OwnService(std::string_view tag, const std::string& settings = {})
      : dir(std::string(QV_SERVICE_STATE_DIR) + "-" + std::string(tag) + "-" + uniqueSuffix()) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    test::spit(dir + "/service.conf", "[service]\n" + settings);
  }
  ~OwnService() {
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir + "/data.url");
  }
  std::unique_ptr<ServiceProcess> start() {
    auto service =
        std::make_unique<ServiceProcess>(dir + "/data", std::vector<std::string>{"--config", dir + "/service.conf"});
    if (!service->start()) return nullptr;
    return service;
  }
  std::string data() const { return dir + "/data"; }
  int filesIn(const std::string& folder) const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data() + "/" + folder)) ++count;
    return count;
  }
  std::string dir;
};

// The bursts below saturate the hashing on purpose, so each runs on a
// service of its own (2 hashing slots, clients named in X-Test-Client as in
// the shared fixture) where it cannot make other tests' requests busy.
const std::string BurstSettings =
    "client_address_header = X-Test-Client\nmax_connections_per_address = 0\nmax_concurrent_hashes = 2\n";

std::string registeredOn(ServiceClient& client, std::string_view prefix, std::string_view password) {
  const std::string player = std::string(prefix) + uniqueSuffix();
  EXPECT_EQ(client.registerName(Pool, player, password).body, "PR0");
  EXPECT_EQ(client.write(Pool, player, password, playerRecordTemplate()).body, "PR0");
  return player;
}

// A burst of wrong passwords from one address: the attempt is counted before
// the hash, so at most failed_logins_per_address (30) of them are checked.
TEST(ServiceBurstTest, ConcurrentWrongPasswordsAreCheckedAtMostTheLimit) {
  OwnService own("guard", BurstSettings);
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient owner(service->url(), "owner");
  const std::string player = registeredOn(owner, "Flood", "pw1234");
  const std::string attacker = "attacker";
  const auto replies = concurrently(
      120, [&](ServiceClient& client, int) { return client.login(Pool, player, "guess1"); }, service->url(),
      attacker);
  int checked = countOf(replies, "klaida:slaptazodis");
  EXPECT_LE(checked, 30);
  // The rest were refused without a hash: out of attempts, or no hashing slot
  // free and the waiting line full (a refusal that gives the attempt back).
  EXPECT_EQ(checked + countOf(replies, "klaida:per_daug") + countOf(replies, "klaida:perkrauta"), 120);
  // Whatever the burst left, the address gets no more than 30 checks in all.
  ServiceClient attack(service->url(), attacker);
  for (int i = 0; i < 40; ++i) checked += attack.login(Pool, player, "guess1").body == "klaida:slaptazodis" ? 1 : 0;
  EXPECT_EQ(checked, 30);
  EXPECT_EQ(attack.login(Pool, player, "pw1234").body, "klaida:per_daug");
  // Another address is not held back.
  EXPECT_EQ(owner.login(Pool, player, "pw1234").body, "PR0");
  service->stop();
}

// With 2 hashing slots at most 8 requests wait for one; the rest are told at
// once that it is busy instead of holding a worker.
TEST(ServiceBurstTest, HashWaitersAreBounded) {
  OwnService own("waiters", BurstSettings);
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient owner(service->url(), "owner");
  const std::string player = registeredOn(owner, "Waits", "pw1234");
  const auto replies = concurrently(
      40, [&](ServiceClient& client, int) { return client.login(Pool, player, "pw1234"); }, service->url(), "login",
      true);
  const int busy = countOf(replies, "klaida:perkrauta");
  EXPECT_GE(busy, 1);
  EXPECT_EQ(countOf(replies, "PR0") + busy, 40);
  for (const Reply& reply : replies) {
    if (reply.body == "klaida:perkrauta") {
      EXPECT_EQ(reply.status, 503);
    }
  }
  service->stop();
}

// The processes whose command line holds `text` (the service of a data folder),
// and the children of a process.
std::vector<pid_t> processesWith(const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline;
    std::getline(in, cmdline, '\x01');  // NUL-separated arguments, read whole
    if (cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child = 0; in >> child;) found.push_back(child);
  }
  return found;
}

// Passwords are hashed in helper processes, one per slot: one that dies (the
// kernel's choice when memory runs out) is replaced, so logins go on and a
// wrong password is still just wrong; they end with the service.
TEST(ServiceHashHelperTest, AHelperThatDiesIsReplacedAndAllEndWithTheService) {
  OwnService own("helpers", BurstSettings);
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient client(service->url(), "owner");
  const std::string player = registeredOn(client, "Helped", "pw1234");
  const auto services = processesWith(own.data() + '\0');
  ASSERT_EQ(services.size(), 1u);
  const auto helpers = childrenOf(services.front());
  ASSERT_EQ(helpers.size(), 2u) << "max_concurrent_hashes = 2";
  for (const pid_t helper : helpers) ASSERT_EQ(::kill(helper, SIGKILL), 0);
  EXPECT_EQ(client.login(Pool, player, "pw1234").body, "PR0");
  EXPECT_EQ(client.login(Pool, player, "guess1").body, "klaida:slaptazodis");
  const auto replaced = childrenOf(services.front());
  EXPECT_EQ(replaced.size(), 2u);
  service->stop();
  for (const pid_t helper : replaced) {
    EXPECT_NE(::kill(helper, 0), 0) << "helper " << helper << " outlived the service";
  }
}

// An address at its player limit is refused before any hash: a burst of such
// registrations neither queues for the hashing slots nor spends attempts.
TEST_F(ServiceTest, RegistrationsBeyondTheAddressLimitSpendNoHash) {
  for (int i = 0; i < 3; ++i) registered("Full", "pw1234");  // the fixture allows 3 per address
  const std::string prefix = name("Many");
  const auto replies = concurrently(
      50,
      [&](ServiceClient& client, int i) {
        return client.registerName(Pool, prefix + std::string(1, static_cast<char>('a' + i % 26)) +
                                              std::string(1, static_cast<char>('a' + i / 26)),
                                   "pw1234");
      },
      url_, address_);
  EXPECT_EQ(countOf(replies, "hostas"), 50);
}

// A photo store racing the player's deletion never leaves a photo behind,
// neither for the deleted player nor for the next one of that name.
TEST_F(ServiceTest, APhotoRacingTheDeletionNeverOutlivesThePlayer) {
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    ServiceClient client(url_, address_ + "-r" + std::to_string(round));
    const std::string player = name("Race");
    ASSERT_EQ(client.registerName(Pool, player, "pw1234").body, "PR0");
    ASSERT_EQ(client.login(Pool, player, "pw1234").body, "PR0");  // later writes may use the recent check
    // Photos stored back to back, so one is on its way whenever the deletion lands.
    std::atomic<int> stored{0};
    std::thread store([&] {
      ServiceClient photo(url_, address_ + "-r" + std::to_string(round));
      for (int i = 0; i < 1000 && photo.storePhoto(Pool, player, "pw1234", jpegOf(3000)).body == "PR0"; ++i) ++stored;
    });
    while (stored == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(client.remove(Pool, player, "pw1234").body, "PR0");
    store.join();
    EXPECT_EQ(client.get("php-pool/foto/" + player + ".jpg").status, 404);
    EXPECT_FALSE(std::filesystem::exists(fixtureDataDir() + "/pool/photos/" + hexOf(nameKey(player)) + ".jpg"));
    ASSERT_EQ(client.registerName(Pool, player, "pw5678").body, "PR0");
    EXPECT_EQ(client.get("php-pool/foto/" + player + ".jpg").status, 404);
    EXPECT_EQ(fieldOf(client.read(Pool, player).body, '`', 11), "0");
    EXPECT_EQ(client.remove(Pool, player, "pw5678").body, "PR0");
  }
}

TEST_F(ServiceTest, NamesAreUniqueAsIrcComparesNicks) {
  const std::string tail = uniqueSuffix();
  const std::string player = "Ab[c]" + tail;
  ASSERT_EQ(client_->registerName(Pool, player, "pw1234").body, "PR0");
  EXPECT_EQ(client_->registerName(Pool, "aB{C}" + tail, "pw1234").body, "klaida:uzimtas");
  EXPECT_EQ(client_->registerName(Pool, "AB{c]" + tail, "pw1234").body, "klaida:uzimtas");
  EXPECT_EQ(client_->login(Pool, "ab{c}" + tail, "pw1234").body, "PR0");
  EXPECT_NE(client_->read(Pool, "AB{C}" + tail).body, "PR1");
  ASSERT_EQ(client_->storePhoto(Pool, player, "pw1234", jpegOf(2000)).body, "PR0");
  EXPECT_EQ(client_->get("php-pool/foto/" + percentEncode("ab{c}" + tail) + ".jpg").body, jpegOf(2000));
}


// The archive's file cap is counted and taken in one transaction: 40
// uploads at once into an archive of 5 store exactly 5 games, and the index
// holds exactly those (a restart's sweep would remove unindexed files).
TEST(ServiceArchiveTest, TheCapHoldsUnderConcurrentUploads) {
  OwnService own("cap", "archive_max_files = 5\nfailed_logins_per_address = 1000\n");
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient client(service->url());
  ASSERT_EQ(client.registerName(Pool, "Winner", "pw1234").body, "PR0");
  ASSERT_EQ(client.registerName(Pool, "Loser", "pw1234").body, "PR0");
  ASSERT_EQ(client.login(Pool, "Winner", "pw1234").body, "PR0");
  const auto replies = concurrently(
      40,
      [&](ServiceClient& c, int i) {
        return c.uploadArchive(Pool, "Winner-Loser", "Winner", "pw1234",
                               std::string(2000, static_cast<char>('a' + i % 26)));
      },
      service->url(), {});
  EXPECT_EQ(countOf(replies, "PR0"), 5);
  EXPECT_EQ(countOf(replies, "klaida:vieta"), 35);
  EXPECT_EQ(own.filesIn("pool/archive"), 5);
  service->stop();
  service = own.start();
  ASSERT_TRUE(service);
  EXPECT_EQ(own.filesIn("pool/archive"), 5) << "every stored game has its index row";
  service->stop();
}

TEST(ServiceArchiveTest, QuotasPerWinnerAndPerAddress) {
  OwnService own("quota", "archive_uploads_per_name = 2\narchive_uploads_per_address = 3\n");
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient client(service->url());
  for (const char* player : {"Ona", "Jonas", "Petras"}) {
    ASSERT_EQ(client.registerName(Pool, player, "pw1234").body, "PR0");
  }
  const std::string game(2000, 'g');
  EXPECT_EQ(client.uploadArchive(Pool, "Ona-Jonas", "Ona", "pw1234", game).body, "PR0");
  EXPECT_EQ(client.uploadArchive(Pool, "Ona-Petras", "Ona", "pw1234", game).body, "PR0");
  const Reply perName = client.uploadArchive(Pool, "Ona-Jonas", "Ona", "pw1234", game);
  EXPECT_EQ(perName.status, 429);
  EXPECT_EQ(perName.body, "klaida:per_daug");
  EXPECT_EQ(client.uploadArchive(Pool, "Jonas-Ona", "Jonas", "pw1234", game).body, "PR0");
  EXPECT_EQ(client.uploadArchive(Pool, "Petras-Ona", "Petras", "pw1234", game).status, 429) << "3 from this address";
  EXPECT_EQ(own.filesIn("pool/archive"), 3);
  service->stop();
}

// Photo stores within 24 h: per player, counted only once the password is
// right (nobody else can use a player's quota up), and per client address.
TEST(ServicePhotoTest, QuotasPerPlayerAndPerAddress) {
  OwnService own("photos", "client_address_header = X-Test-Client\nphoto_uploads_per_name = 2\n"
                           "photo_uploads_per_address = 3\n");
  auto service = own.start();
  ASSERT_TRUE(service);
  ServiceClient first(service->url(), "first");
  ServiceClient second(service->url(), "second");
  for (const char* player : {"Ona", "Jonas"}) ASSERT_EQ(first.registerName(Pool, player, "pw1234").body, "PR0");
  const std::string jpeg = jpegOf(2000);
  EXPECT_EQ(first.storePhoto(Pool, "Ona", "pw1234", jpeg).body, "PR0");
  EXPECT_EQ(first.storePhoto(Pool, "Ona", "pw1234", jpeg).body, "PR0");
  const Reply overName = first.storePhoto(Pool, "Ona", "pw1234", jpeg);
  EXPECT_EQ(overName.status, 429);
  EXPECT_EQ(overName.body, "klaida:per_daug");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first.storePhoto(Pool, "Jonas", "guess1", jpeg).body, "klaida:slaptazodis");
  EXPECT_EQ(first.storePhoto(Pool, "Jonas", "pw1234", jpeg).body, "PR0") << "refusals took nothing";
  EXPECT_EQ(first.storePhoto(Pool, "Jonas", "pw1234", jpeg).status, 429) << "3 from this address";
  EXPECT_EQ(second.storePhoto(Pool, "Jonas", "pw1234", jpeg).body, "PR0");
  EXPECT_EQ(second.storePhoto(Pool, "Jonas", "pw1234", jpeg).status, 429) << "2 of this player";
  EXPECT_EQ(first.deletePhoto(Pool, "Ona", "pw1234").body, "PR0") << "deleting is not limited";
  service->stop();
}

// After a crash: temporary files, games without an index row and photos of
// players that do not exist are removed at start; what is indexed stays.
TEST(ServiceSweepTest, StartRemovesWhatACrashLeftBehind) {
  OwnService own("sweep");
  auto service = own.start();
  ASSERT_TRUE(service);
  {
    ServiceClient client(service->url());
    ASSERT_EQ(client.registerName(Pool, "Jonas", "pw1234").body, "PR0");
    ASSERT_EQ(client.registerName(Pool, "Petras", "pw1234").body, "PR0");
    ASSERT_EQ(client.uploadArchive(Pool, "Jonas-Petras", "Jonas", "pw1234", std::string(2000, 'g')).body, "PR0");
    ASSERT_EQ(client.storePhoto(Pool, "Jonas", "pw1234", jpegOf(2000)).body, "PR0");
  }
  service->killHard();
  const std::string archive = own.data() + "/pool/archive/";
  const std::string photos = own.data() + "/pool/photos/";
  ASSERT_EQ(own.filesIn("pool/archive"), 1);
  for (const std::string& path : {archive + ".1797625200-0011223344556677.qvnt.tmp-8899aabbccddeeff",
                                  archive + "1797625200-0011223344556677.qvnt", photos + ".photo.tmp-0123456789abcdef",
                                  photos + hexOf("ghost") + ".jpg"}) {
    test::spit(path, "left behind");
  }
  service = own.start();
  ASSERT_TRUE(service);
  EXPECT_EQ(own.filesIn("pool/archive"), 1);
  EXPECT_FALSE(std::filesystem::exists(archive + "1797625200-0011223344556677.qvnt"));
  EXPECT_EQ(own.filesIn("pool/photos"), 1);
  ServiceClient client(service->url());
  EXPECT_EQ(client.get("php-pool/foto/Jonas.jpg").body, jpegOf(2000));
  service->stop();
}

// A database from before names were compared as IRC nicks: its keys are
// recomputed at open and the photo follows; players whose names became one
// are both kept.
TEST(ServiceMigrationTest, OlderNameKeysAreRecomputedWithoutLosingPlayers) {
  OwnService own("keys");
  auto service = own.start();
  ASSERT_TRUE(service);
  {
    ServiceClient client(service->url());
    ASSERT_EQ(client.registerName(Pool, "Ab[c]d", "pw1234").body, "PR0");
    ASSERT_EQ(client.storePhoto(Pool, "Ab[c]d", "pw1234", jpegOf(2000)).body, "PR0");
    ASSERT_EQ(client.registerName(Pool, "Q[r]s", "pw1234").body, "PR0");
  }
  service->stop();
  // Back to the keys the older service made: ASCII lower case only.
  const std::string database = own.data() + "/pool/players.sqlite";
  const std::string sql =
      "UPDATE players SET name_key = CAST('ab[c]d' AS BLOB) WHERE name = CAST('Ab[c]d' AS BLOB);"
      "UPDATE players SET name_key = CAST('q[r]s' AS BLOB) WHERE name = CAST('Q[r]s' AS BLOB);"
      "INSERT INTO players SELECT CAST('q{r}s' AS BLOB), CAST('Q{r}s' AS BLOB), password_hash, record, "
      "registered_from, registered_at, updated_at FROM players WHERE name = CAST('Q[r]s' AS BLOB);"
      "PRAGMA user_version = 0;";
  ASSERT_EQ(std::system(("sqlite3 " + database + " \"" + sql + "\"").c_str()), 0);
  std::filesystem::rename(own.data() + "/pool/photos/" + hexOf("ab{c}d") + ".jpg",
                          own.data() + "/pool/photos/" + hexOf("ab[c]d") + ".jpg");
  service = own.start();
  ASSERT_TRUE(service);
  ServiceClient client(service->url());
  EXPECT_EQ(client.login(Pool, "AB{C}D", "pw1234").body, "PR0");
  EXPECT_EQ(client.get("php-pool/foto/" + percentEncode("ab{c}d") + ".jpg").body, jpegOf(2000));
  EXPECT_EQ(client.registerName(Pool, "Ab{c}d", "pw1234").body, "klaida:uzimtas");
  EXPECT_NE(client.read(Pool, "Q{r}s").body, "PR1");
  service->stop();
  FILE* rows = ::popen(("sqlite3 " + database + " \"SELECT count(*) FROM players\"").c_str(), "r");
  ASSERT_NE(rows, nullptr);
  char text[32] = {};
  ASSERT_NE(std::fgets(text, sizeof text, rows), nullptr);
  ::pclose(rows);
  EXPECT_EQ(std::string(text), "3\n") << "both players of one folded name are kept";
}

}  // namespace
}  // namespace qv::service::testing
