#pragma once
// Players, journal, archive index and tournaments in SQLite, one database per game
// (<data>/<game>/players.sqlite), in WAL mode. Opening a database written
// before names were compared as IRC nicks recomputes its name keys once; one
// written before tournaments were searched by index gets its indexes once.
//
// Durability: every acknowledged change is one committed transaction. With
// synchronous=FULL the WAL is fsynced at each commit, so a commit survives a
// power loss; with NORMAL it is written to the WAL (the OS page cache) before
// the commit returns, which survives the process being killed but may lose
// the last commits on a power loss. FULL is the default. Concurrent writes
// share one commit (group commit), so FULL costs one sync per group, not per
// write; the WAL is copied back into the database by a background thread.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ports.h"

struct sqlite3;

namespace qv::service {

class SqliteStore final : public PlayerStore, public TournamentStore {
 public:
  SqliteStore(const std::string& dataDir, bool synchronousFull, std::size_t journalMaxEntries);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::optional<StoredPlayer> findPlayer(Game game, std::string_view key) override;
  CreateOutcome createPlayer(Game game, std::string_view key, const StoredPlayer& player,
                             std::string_view address, int limitPerAddress) override;
  bool updateRecord(Game game, std::string_view key, const RecordChange& change) override;
  bool deletePlayer(Game game, std::string_view key, const std::function<void()>& alsoInside) override;
  std::size_t playersFrom(Game game, std::string_view address) override;
  void addJournalEntry(Game game, std::string_view key, std::string_view event) override;
  ArchiveOutcome archiveRoom(Game game, std::string_view winnerKey, std::string_view address,
                             const ArchiveLimits& limits) override;
  ArchiveOutcome addArchiveEntry(Game game, std::string_view fileName, std::string_view winnerKey,
                                 std::string_view loserKey, std::size_t size, std::string_view address,
                                 const ArchiveLimits& limits) override;
  std::vector<std::string> archiveFileNames(Game game) override;

  std::optional<StoredTournament> findTournament(Game game, int id) override;
  int highestTournamentId(Game game) override;
  std::vector<StoredTournament> newestTournaments(Game game, int belowId, int count) override;
  std::vector<StoredTournament> tournamentsNamed(Game game, NameRole role, std::string_view key, int belowId,
                                                 int count) override;
  void updateTournament(Game game, int id, const TournamentChange& change) override;

 private:
  struct Database;
  // Readers come from a small pool so reads run beside the one writer.
  class ReaderLease;

  Database& database(Game game) { return *databases_[static_cast<int>(game)]; }
  template <class Work>
  auto write(Database& db, Work work);

  void checkpointLoop();

  std::unique_ptr<Database> databases_[2];
  std::size_t journalMaxEntries_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpoints_;
};

}  // namespace qv::service
