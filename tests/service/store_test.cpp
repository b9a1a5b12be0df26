// The SQLite store itself, on a data folder of its own: the names a
// tournament is searched by follow every write of it, the archive's count
// follows every row, and a database of the older layout gets both at open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/player_record.h"
#include "sqlite_store.h"
#include "support/unique_names.h"

namespace qv::service {
namespace {

using Role = TournamentStore::NameRole;

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : dir_((std::filesystem::temp_directory_path() / ("qv-store-" + test::uniqueLetters(8))).string()) {
    open();
  }
  ~StoreTest() override {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  void open() { store_ = std::make_unique<SqliteStore>(dir_, false, 1000); }
  void close() { store_.reset(); }

  // Writes tournament `id` with the organiser nick and a bracket of one slot per player.
  void put(int id, const std::string& organiserNick, const std::vector<std::string>& playerNicks) {
    std::string bracket;
    int team = 1;
    for (const auto& nick : playerNicks) {
      const std::string number = std::to_string(team++);
      bracket += ",t" + number + "(" + number + "):`" + nick + "(0)";
    }
    const std::string record = "T`-`4`1`a`2`1`2030-1-1-0-0-0`1`1`1000-3000`1`1`4`0`720`2`" + organiserNick +
                               "`0`2026.12.18; 20:20:00";
    store_->updateTournament(Game::pool, id, [&](std::optional<StoredTournament>& stored) {
      stored = StoredTournament{id, record, bracket, "", ""};
      return TournamentStore::Outcome::written;
    });
  }
  void remove(int id) {
    store_->updateTournament(Game::pool, id, [](std::optional<StoredTournament>& stored) {
      return stored ? TournamentStore::Outcome::removed : TournamentStore::Outcome::unchanged;
    });
  }
  // The ids a search finds, newest first, as one text.
  std::string named(Role role, const std::string& name, int count = 100, int below = 1000000) {
    std::string ids;
    for (const auto& t : store_->tournamentsNamed(Game::pool, role, nameKey(name), below, count)) {
      ids += std::to_string(t.id) + " ";
    }
    return ids;
  }

  // SQL on the database file from outside the store (as the keeper would with the sqlite3 tool).
  void sql(const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/pool/players.sqlite").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << "\n" << text;
    sqlite3_free(error);
    sqlite3_close(db);
  }
  void archive(int n, const std::string& winner, const ArchiveLimits& limits, ArchiveOutcome expected) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(store_->addArchiveEntry(Game::pool, winner + std::to_string(i) + "-" + test::uniqueLetters(6),
                                        nameKey(winner), "loser", 2000, "1.2.3.4", limits),
                expected);
    }
  }

  std::string dir_;
  std::unique_ptr<SqliteStore> store_;
};

TEST_F(StoreTest, SearchesFollowEveryWriteOfATournament) {
  put(1, "Ona^1500", {"Jonas^1500", "Petras^1600"});
  put(2, "Rasa^1500", {"Jonas^1500"});
  struct Step {
    const char* what;
    std::function<void()> change;
    // Ids found, for: organiser Ona, organiser Rasa, organiser Tomas, player Jonas, Petras, Lina, Jonukas.
    const char* found[7];
  };
  const Step steps[] = {
      {"as written", [] {}, {"1 ", "2 ", "", "2 1 ", "1 ", "", ""}},
      {"players changed: Petras leaves, Lina joins",
       [&] { put(1, "Ona^1500", {"Jonas^1500", "Lina^1500"}); },
       {"1 ", "2 ", "", "2 1 ", "", "1 ", ""}},
      {"organiser changed", [&] { put(1, "Tomas^1700", {"Jonas^1500", "Lina^1500"}); },
       {"", "2 ", "1 ", "2 1 ", "", "1 ", ""}},
      // The same name in other letters and rating is the same player; another name is not.
      {"renamed",
       [&] {
         put(2, "RASA^1800", {"JONUKAS^1500"});
         put(1, "Tomas^1700", {"jONAS^1900", "Lina^1500"});
       },
       {"", "2 ", "1 ", "1 ", "", "1 ", "2 "}},
      {"a player in two slots (the next round) counts once",
       [&] { put(1, "Tomas^1700", {"Jonas^1500", "Lina^1500", "Jonas^1500"}); },
       {"", "2 ", "1 ", "1 ", "", "1 ", "2 "}},
      {"deleted", [&] { remove(1); }, {"", "2 ", "", "", "", "", "2 "}},
      {"deleted again: nothing", [&] { remove(1); }, {"", "2 ", "", "", "", "", "2 "}},
  };
  for (const Step& step : steps) {
    step.change();
    const std::pair<Role, const char*> searches[] = {
        {Role::organiser, "Ona"},      {Role::organiser, "rasa"},     {Role::organiser, "TOMAS"},
        {Role::participant, "Jonas"}, {Role::participant, "Petras"}, {Role::participant, "Lina"},
        {Role::participant, "Jonukas"}};
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(named(searches[k].first, searches[k].second), step.found[k]) << step.what << ": " << searches[k].second;
    }
    // An organiser is no participant, and the reverse.
    EXPECT_EQ(named(Role::participant, "Tomas"), "") << step.what;
    EXPECT_EQ(named(Role::organiser, "Lina"), "") << step.what;
  }
  // The same after the database is opened again.
  close();
  open();
  EXPECT_EQ(named(Role::organiser, "Rasa"), "2 ");
  EXPECT_EQ(named(Role::participant, "Jonukas"), "2 ");
  EXPECT_EQ(named(Role::participant, "Jonas"), "");
}

TEST_F(StoreTest, ListsGoNewestFirstFromWhereTheyAreAsked) {
  EXPECT_EQ(store_->highestTournamentId(Game::pool), 0);
  EXPECT_TRUE(store_->newestTournaments(Game::pool, 1000, 10).empty());
  for (const int id : {3, 1, 7, 5, 12}) put(id, "Ona^1500", {"Jonas^1500"});
  put(9, "Rasa^1500", {"Petras^1500"});
  EXPECT_EQ(store_->highestTournamentId(Game::pool), 12);
  EXPECT_EQ(store_->highestTournamentId(Game::snooker), 0) << "each game has its own";
  std::string newest;
  for (const auto& t : store_->newestTournaments(Game::pool, 1000, 4)) newest += std::to_string(t.id) + " ";
  EXPECT_EQ(newest, "12 9 7 5 ");
  newest.clear();
  for (const auto& t : store_->newestTournaments(Game::pool, 7, 10)) newest += std::to_string(t.id) + " ";
  EXPECT_EQ(newest, "5 3 1 ");
  EXPECT_EQ(named(Role::organiser, "Ona", 3), "12 7 5 ");
  EXPECT_EQ(named(Role::organiser, "Ona", 3, 5), "3 1 ");
  const auto found = store_->tournamentsNamed(Game::pool, Role::participant, nameKey("Petras"), 1000, 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].record.substr(0, 2), "T`");  // the whole row comes with it
  EXPECT_NE(found[0].bracket.find("Petras^1500"), std::string::npos);
  remove(12);
  EXPECT_EQ(store_->highestTournamentId(Game::pool), 9);
}

// The archive's bound reads a count kept with the rows: it follows every
// insert, and rows the keeper deletes by hand.
TEST_F(StoreTest, TheArchiveCountFollowsItsRows) {
  const ArchiveLimits cap{3, 0, 0};
  archive(3, "Jonas", cap, ArchiveOutcome::added);
  archive(1, "Petras", cap, ArchiveOutcome::full);
  EXPECT_EQ(store_->archiveRoom(Game::pool, nameKey("Petras"), "5.6.7.8", cap), ArchiveOutcome::full);
  close();
  sql("DELETE FROM archive WHERE id = (SELECT min(id) FROM archive)");
  open();
  EXPECT_EQ(store_->archiveRoom(Game::pool, nameKey("Petras"), "5.6.7.8", cap), ArchiveOutcome::added);
  archive(1, "Petras", cap, ArchiveOutcome::added);
  archive(1, "Petras", cap, ArchiveOutcome::full);
  // The quotas still count the last 24 hours per winner and per address.
  archive(2, "Rasa", ArchiveLimits{0, 2, 0}, ArchiveOutcome::added);
  archive(1, "Rasa", ArchiveLimits{0, 2, 0}, ArchiveOutcome::quota);
  archive(1, "Lina", ArchiveLimits{0, 0, 5}, ArchiveOutcome::quota);
  EXPECT_EQ(store_->archiveFileNames(Game::pool).size(), 5u);
}

// A database of the layout before the names and the count were kept: both
// are made from its rows when it is opened, once.
TEST_F(StoreTest, AnOlderDatabaseGetsItsIndexesAtOpen) {
  put(1, "Ona^1500", {"Jonas^1500"});
  put(2, "Rasa^1500", {"Jonas^1500", "Petras^1500"});
  archive(2, "Jonas", ArchiveLimits{}, ArchiveOutcome::added);
  close();
  sql("DROP TRIGGER archive_size_added; DROP TRIGGER archive_size_removed; DROP TABLE archive_size;"
      "DROP TABLE tournament_names; PRAGMA user_version = 1;");
  // Rows the older service wrote after: they must be found too.
  sql("INSERT INTO tournaments SELECT 3, record, bracket, password_hash, extra, updated_at FROM tournaments "
      "WHERE id = 2; INSERT INTO archive(file_name, winner_key, loser_key, size, uploaded_from, at) "
      "VALUES('old.qvnt', CAST('jonas' AS BLOB), CAST('x' AS BLOB), 2000, '1.2.3.4', 0);");
  open();
  EXPECT_EQ(named(Role::participant, "Jonas"), "3 2 1 ");
  EXPECT_EQ(named(Role::participant, "Petras"), "3 2 ");
  EXPECT_EQ(named(Role::organiser, "Rasa"), "3 2 ");
  EXPECT_EQ(store_->archiveRoom(Game::pool, nameKey("Jonas"), "1.2.3.4", ArchiveLimits{3, 0, 0}),
            ArchiveOutcome::full);
  EXPECT_EQ(store_->archiveRoom(Game::pool, nameKey("Jonas"), "1.2.3.4", ArchiveLimits{4, 0, 0}),
            ArchiveOutcome::added);
  // Opened again, nothing is made over: a row changed behind the store's back stays as it was.
  close();
  sql("DELETE FROM tournament_names WHERE tournament_id = 1");
  open();
  EXPECT_EQ(named(Role::participant, "Jonas"), "3 2 ");
  // A version set back (as the keeper's tools do) makes them over.
  close();
  sql("PRAGMA user_version = 1");
  open();
  EXPECT_EQ(named(Role::participant, "Jonas"), "3 2 1 ");
}

}  // namespace
}  // namespace qv::service
