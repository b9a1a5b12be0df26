/*
 * Turns reads and changes of players, journal, archive and tournaments into SQLite statements
 * spread over three kinds of connection. A read borrows a pooled connection through ReaderLease
 * and runs one Statement on it, while a change is a lambda passed to write(), which queues it for
 * the single writer. Callers of write() take turns as the committing thread, so a lambda may run
 * on a thread other than its caller's. The constructor creates and migrates the tables on the
 * writer before it opens the other connections. It starts the checkpoint thread last, and the
 * destructor joins that thread before the connections close.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "core/player_record.h"
#include "core/tournaments.h"

namespace qv::service {
namespace {

// Connections opened per game, so a fifth simultaneous read of one game waits in ReaderLease until
// one is returned.
constexpr int ReaderCount = 4;
// WAL frames (pages, 4 KiB each, so 32 MiB) after which the WAL is made to start
// over: rare enough that its short pause of the writes seldom shows.
constexpr int WalRestartFrames = 8192;

// Run at each start, hence the IF NOT EXISTS. The two-column archive indexes serve the quota
// queries: equality on the first column, then a range on the time. New journal ids are one above
// the highest, which the pruning in addJournalEntry relies on.
constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS players(
  name_key        BLOB PRIMARY KEY,
  name            BLOB NOT NULL,
  password_hash   TEXT NOT NULL,
  record          BLOB NOT NULL,
  registered_from TEXT NOT NULL,
  registered_at   INTEGER NOT NULL,
  updated_at      INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS players_by_address ON players(registered_from);
CREATE TABLE IF NOT EXISTS journal(
  id       INTEGER PRIMARY KEY,
  name_key BLOB NOT NULL,
  event    TEXT NOT NULL,
  at       INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS archive(
  id            INTEGER PRIMARY KEY,
  file_name     TEXT NOT NULL UNIQUE,
  winner_key    BLOB NOT NULL,
  loser_key     BLOB NOT NULL,
  size          INTEGER NOT NULL,
  uploaded_from TEXT NOT NULL,
  at            INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS archive_by_winner ON archive(winner_key, at);
CREATE INDEX IF NOT EXISTS archive_by_address ON archive(uploaded_from, at);
CREATE TABLE IF NOT EXISTS tournaments(
  id            INTEGER PRIMARY KEY,
  record        BLOB NOT NULL,
  bracket       BLOB NOT NULL,
  password_hash TEXT NOT NULL,
  extra         BLOB NOT NULL,
  updated_at    INTEGER NOT NULL
);
)";

// Version 2: what searches and the archive's bound read, kept beside the rows
// they come from (in the same transaction) so that each is an index lookup:
// the name keys a tournament is found under (role 1 its organiser, 0 a
// participant), and the number of archived games, counted by triggers so
// that rows the keeper deletes by hand are counted too.
constexpr const char* SchemaVersion2 = R"(
CREATE TABLE IF NOT EXISTS tournament_names(
  role          INTEGER NOT NULL,
  name_key      BLOB NOT NULL,
  tournament_id INTEGER NOT NULL,
  PRIMARY KEY(role, name_key, tournament_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS tournament_names_by_tournament ON tournament_names(tournament_id);
CREATE TABLE IF NOT EXISTS archive_size(
  id    INTEGER PRIMARY KEY CHECK(id = 1),
  files INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS archive_size_added AFTER INSERT ON archive
  BEGIN UPDATE archive_size SET files = files + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS archive_size_removed AFTER DELETE ON archive
  BEGIN UPDATE archive_size SET files = files - 1 WHERE id = 1; END;
)";

// The text is the connection's latest error, so call this straight after the failing call, before
// another call on the same connection replaces it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StorageError(std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "no database"));
}

void execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // sqlite3_exec allocates the message, so it is copied and then freed before the throw.
    const std::string text = message != nullptr ? message : "unknown";
    sqlite3_free(message);
    throw StorageError(std::string("sqlite: ") + text);
  }
}

sqlite3* openConnection(const std::string& path) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own lock per connection, so two threads must not use one
  // connection at the same time. The committing flag ensures this for the writer, the lease for a
  // reader, and the checkpointer is used by one thread.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the error text and has to be
    // closed. The text is copied first because closing frees it.
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StorageError("cannot open " + path + ": " + message);
  }
  // Waits up to five seconds for another connection's lock instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A prepared statement, finalised when it goes out of scope. Values are always
// bound, never spliced into the SQL text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) fail(db, "prepare");
  }
  // Also ends a query left before its last row, as the single-row lookups do, so that it no longer
  // holds its read snapshot.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& blob(int index, std::string_view value) {
    // Empty blobs would bind as NULL with a null pointer; give SQLite a valid one.
    static const char Empty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may refer to a
    // temporary, as in updateRecord. Indexes start at 1, matching ?1 in the SQL.
    if (sqlite3_bind_blob(statement_, index, value.empty() ? &Empty : value.data(),
                          static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
      fail(db_, "bind");
    }
    return *this;
  }
  Statement& text(int index, std::string_view value) {
    if (sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
      fail(db_, "bind");
    }
    return *this;
  }
  Statement& integer(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
  }
  // True while a row is available.
  bool step() {
    // Anything but a row or the end, such as a broken UNIQUE constraint or a lock wait that timed
    // out, becomes a StorageError. Inside a write job that undoes the job's savepoint.
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
  }
  std::string column(int index) {
    // SQLite's buffer lasts only until the next step or finalise, so the bytes are copied out.
    // NULL and an empty blob both come back as a null pointer and read as an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
  }
  std::int64_t columnInteger(int index) { return sqlite3_column_int64(statement_, index); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Archive quotas count the last 24 hours.
constexpr std::int64_t QuotaWindowSeconds = 24 * 60 * 60;

// The archive's limits as seen from one connection (the writer inside the
// insert's transaction, or a reader for the cheap check before it).
ArchiveOutcome archiveRoomIn(sqlite3* db, std::string_view winnerKey, std::string_view address,
                             const ArchiveLimits& limits) {
  // A limit of zero or less switches its check off. With maxFiles at 1000, a count of 999 leaves
  // room for one more and 1000 is full.
  if (limits.maxFiles > 0) {
    Statement count(db, "SELECT files FROM archive_size WHERE id = 1");
    // addSearchIndexes puts this row in place and the triggers only update it, so without it the
    // bound could not be checked.
    if (!count.step()) throw StorageError("the archive's size row is missing");
    if (count.columnInteger(0) >= static_cast<std::int64_t>(limits.maxFiles)) return ArchiveOutcome::full;
  }
  // Each quota counts index entries of the last 24 hours, and no further than it needs.
  const std::int64_t since = unixNow() - QuotaWindowSeconds;
  if (limits.perName > 0) {
    // The inner LIMIT stops the count at the quota: with perName 5 and 300 recent games, five
    // index entries are read and 5 >= 5 refuses the upload.
    Statement count(db, "SELECT count(*) FROM (SELECT 1 FROM archive WHERE winner_key = ?1 AND at > ?2 LIMIT ?3)");
    count.blob(1, winnerKey).integer(2, since).integer(3, limits.perName);
    count.step();
    if (count.columnInteger(0) >= limits.perName) return ArchiveOutcome::quota;
  }
  if (limits.perAddress > 0) {
    Statement count(db,
                    "SELECT count(*) FROM (SELECT 1 FROM archive WHERE uploaded_from = ?1 AND at > ?2 LIMIT ?3)");
    count.text(1, address).integer(2, since).integer(3, limits.perAddress);
    count.step();
    if (count.columnInteger(0) >= limits.perAddress) return ArchiveOutcome::quota;
  }
  // Here this outcome means only that there is room; the insert is left to addArchiveEntry.
  return ArchiveOutcome::added;
}

// Databases written before names were compared as IRC nicks hold keys made
// by ASCII lower-casing only: recompute them once. Players whose names fold
// to one key keep their rows untouched (never lose data); the keeper is told.
void migrateNameKeys(sqlite3* db, const std::string& where) {
  // user_version is a number kept in the database file and is 0 in a new one, so a fresh database
  // passes through here too, with no players to move.
  Statement version(db, "PRAGMA user_version");
  version.step();
  if (version.columnInteger(0) >= 1) return;
  execute(db, "BEGIN IMMEDIATE");
  try {
    // Grouping all rows by new key before the first update shows which would collide. Two rows
    // under one key would break the primary key and fail the whole migration.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> byKey;  // new key -> (old key, name)
    {
      Statement list(db, "SELECT name_key, name FROM players");
      while (list.step()) byKey[nameKey(list.column(1))].emplace_back(list.column(0), list.column(1));
    }
    std::size_t moved = 0;
    for (const auto& [key, rows] : byKey) {
      if (rows.size() > 1) {
        std::string names;
        for (const auto& row : rows) names += (names.empty() ? "" : ", ") + row.second;
        std::fprintf(stderr,
                     "quorvanta-service: %s: players %s are one name as IRC compares nicks; kept as they were\n",
                     where.c_str(), names.c_str());
        continue;
      }
      const std::string& old = rows.front().first;
      if (old == key) continue;
      // Journal and archive refer to a player by key with no foreign key, so their rows have to
      // move along with the player's or they would no longer match.
      for (const char* sql : {"UPDATE players SET name_key = ?2 WHERE name_key = ?1",
                              "UPDATE journal SET name_key = ?2 WHERE name_key = ?1",
                              "UPDATE archive SET winner_key = ?2 WHERE winner_key = ?1",
                              "UPDATE archive SET loser_key = ?2 WHERE loser_key = ?1"}) {
        Statement update(db, sql);
        update.blob(1, old).blob(2, key);
        update.step();
      }
      ++moved;
    }
    // The version changes in the same transaction as the keys: if the process dies before the
    // commit, the old keys and the old version both remain and the next start repeats the work.
    execute(db, "PRAGMA user_version = 1");
    execute(db, "COMMIT");
    if (moved > 0) std::fprintf(stderr, "quorvanta-service: %s: %zu player keys recomputed\n", where.c_str(), moved);
  } catch (...) {
    // The result is ignored so that the exception already under way is the one that reaches the
    // caller.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// These numbers are stored in tournament_names.role, so changing the enum's values would change
// what existing rows mean.
constexpr int OrganiserRole = static_cast<int>(TournamentStore::NameRole::organiser);
constexpr int ParticipantRole = static_cast<int>(TournamentStore::NameRole::participant);

// Makes the name rows of tournament `id` those of `stored` (none when it is
// gone), touching only the rows that change.
void writeTournamentNames(sqlite3* db, int id, const StoredTournament* stored) {
  // Works on sets of (role, key) pairs. With (1,a) and (0,b) held, and (1,a) and (0,c) wanted, it
  // deletes (0,b), inserts (0,c) and leaves (1,a) alone. A set also merges repeated participants,
  // which the primary key would refuse, while one key in both roles stays two rows.
  std::set<std::pair<int, std::string>> wanted;
  if (stored != nullptr) {
    tournaments::SearchNames names = tournaments::searchNames(*stored);
    if (!names.organiser.empty()) wanted.emplace(OrganiserRole, std::move(names.organiser));
    for (auto& key : names.participants) wanted.emplace(ParticipantRole, std::move(key));
  }
  std::set<std::pair<int, std::string>> held;
  {
    Statement list(db, "SELECT role, name_key FROM tournament_names WHERE tournament_id = ?1");
    list.integer(1, id);
    while (list.step()) held.emplace(static_cast<int>(list.columnInteger(0)), list.column(1));
  }
  for (const auto& [role, key] : held) {
    if (wanted.count({role, key}) != 0) continue;
    Statement remove(db, "DELETE FROM tournament_names WHERE role = ?1 AND name_key = ?2 AND tournament_id = ?3");
    remove.integer(1, role).blob(2, key).integer(3, id);
    remove.step();
  }
  for (const auto& [role, key] : wanted) {
    if (held.count({role, key}) != 0) continue;
    Statement insert(db, "INSERT INTO tournament_names(role, name_key, tournament_id) VALUES(?1, ?2, ?3)");
    insert.integer(1, role).blob(2, key).integer(3, id);
    insert.step();
  }
}

// Databases of version 1 have neither the tournaments' names nor the
// archive's size: made from the rows once, before anything is served. (A
// database whose version was set back is made over the same way.)
void addSearchIndexes(sqlite3* db, const std::string& where) {
  Statement version(db, "PRAGMA user_version");
  version.step();
  if (version.columnInteger(0) >= 2) return;
  execute(db, "BEGIN IMMEDIATE");
  try {
    execute(db, SchemaVersion2);
    // Starts from an empty table, because writeTournamentNames corrects only the tournament it is
    // given and would leave the names of tournaments that no longer exist.
    execute(db, "DELETE FROM tournament_names");
    std::size_t indexed = 0;
    {
      // Only the id, record and bracket are loaded, so searchNames has to work from these alone
      // for this index to agree with the one updateTournament writes.
      Statement list(db, "SELECT id, record, bracket FROM tournaments");
      while (list.step()) {
        StoredTournament stored;
        stored.id = static_cast<int>(list.columnInteger(0));
        stored.record = list.column(1);
        stored.bracket = list.column(2);
        writeTournamentNames(db, stored.id, &stored);
        ++indexed;
      }
    }
    // The triggers count only changes made after they exist, so games already archived are counted
    // here. OR REPLACE overwrites a row left from an earlier run.
    execute(db, "INSERT OR REPLACE INTO archive_size(id, files) SELECT 1, count(*) FROM archive");
    execute(db, "PRAGMA user_version = 2");
    execute(db, "COMMIT");
    if (indexed > 0) {
      std::fprintf(stderr, "quorvanta-service: %s: names of %zu tournaments indexed\n", where.c_str(), indexed);
    }
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The query must select id, record, bracket, password_hash and extra in this order, since the
// fields are filled by position.
std::vector<StoredTournament> tournamentRows(Statement& rows) {
  std::vector<StoredTournament> found;
  while (rows.step()) {
    found.push_back(StoredTournament{static_cast<int>(rows.columnInteger(0)), rows.column(1), rows.column(2),
                                     rows.column(3), rows.column(4)});
  }
  return found;
}

}  // namespace

// One game's connections and their locks. queueMutex guards the queue, the committing flag and
// each job's finished flag; readerMutex guards idleReaders. The writer connection has no lock of
// its own: after construction it belongs to the thread that set committing.
struct SqliteStore::Database {
  // Writes are committed in groups: whoever finds no commit running takes
  // every queued write, runs each in its own savepoint inside one transaction
  // and commits them with one WAL sync; the others wait for that commit.
  struct WriteJob {
    // The job lives on its caller's stack and the queue holds a bare pointer to it, so the caller
    // may not leave write() before finished is set.
    std::function<void(sqlite3*)> work;
    std::exception_ptr error;
    bool finished = false;
  };
  std::mutex queueMutex;
  std::condition_variable committed;
  std::vector<WriteJob*> queue;
  bool committing = false;
  sqlite3* writer = nullptr;
  std::mutex readerMutex;
  std::condition_variable readerFree;
  std::vector<sqlite3*> idleReaders;
  // Includes the readers out on lease, which idleReaders lacks, so that the destructor can close
  // each one.
  std::vector<sqlite3*> allReaders;
  std::atomic<unsigned> journalInserts{0};
  // Copies the WAL back into the database file off the write path (the
  // writer's own automatic checkpoints would stall a whole commit group).
  sqlite3* checkpointer = nullptr;

  ~Database() {
    // Closing a null connection does nothing, so this also cleans up when the constructor throws
    // with only some connections open.
    for (sqlite3* reader : allReaders) sqlite3_close(reader);
    sqlite3_close(checkpointer);
    sqlite3_close(writer);
  }
};

// Holds one reader for the length of a scope. Declare the lease before any Statement that uses it:
// destruction runs in reverse, so the statement is finalised before another thread can get the
// connection.
class SqliteStore::ReaderLease {
 public:
  explicit ReaderLease(Database& database) : database_(database) {
    std::unique_lock lock(database_.readerMutex);
    // Waits without a time limit, so a thread should not take a second lease on a database while
    // holding one: four threads doing so could block each other for good.
    database_.readerFree.wait(lock, [&] { return !database_.idleReaders.empty(); });
    connection_ = database_.idleReaders.back();
    database_.idleReaders.pop_back();
  }
  ~ReaderLease() {
    {
      std::lock_guard lock(database_.readerMutex);
      database_.idleReaders.push_back(connection_);
    }
    // One connection came back, so waking one waiter is enough.
    database_.readerFree.notify_one();
  }
  ReaderLease(const ReaderLease&) = delete;
  ReaderLease& operator=(const ReaderLease&) = delete;
  sqlite3* get() const { return connection_; }

 private:
  Database& database_;
  sqlite3* connection_ = nullptr;
};

// Runs work(writer) as part of the next group commit and returns once that
// commit is durable. An exception from work undoes only its own savepoint.
template <class Work>
auto SqliteStore::write(Database& db, Work work) {
  using Result = decltype(work(db.writer));
  // Stays empty until the job runs. Work has to return a value, since an optional cannot hold
  // void, and it must not call write() on the same database: it would wait for the very commit it
  // is part of.
  std::optional<Result> result;
  Database::WriteJob job;
  // Capturing by reference is sound even when another thread runs the job, because this call stays
  // here until the job is finished.
  job.work = [&](sqlite3* writer) { result.emplace(work(writer)); };
  std::unique_lock lock(db.queueMutex);
  db.queue.push_back(&job);
  // While A commits, B and C queue their jobs and wait. Whichever of them wakes first finds no
  // commit running and takes both jobs; the other then finds its own finished and leaves. A thread
  // that gets to commit always has its own job in the batch, as an unfinished job is still queued
  // when committing is false.
  while (!job.finished) {
    if (db.committing) {
      db.committed.wait(lock);
      continue;
    }
    db.committing = true;
    std::vector<Database::WriteJob*> batch;
    batch.swap(db.queue);
    // Released during the SQL so that others can queue for the next group; committing alone keeps
    // them off the writer.
    lock.unlock();
    std::exception_ptr commitError;
    try {
      execute(db.writer, "BEGIN IMMEDIATE");
      for (Database::WriteJob* queued : batch) {
        execute(db.writer, "SAVEPOINT job");
        try {
          queued->work(db.writer);
          execute(db.writer, "RELEASE job");
        } catch (...) {
          queued->error = std::current_exception();
          // ROLLBACK TO undoes the job's changes but leaves the savepoint open, so it is released
          // as well before the next job opens its own. The jobs before and after it still commit.
          sqlite3_exec(db.writer, "ROLLBACK TO job; RELEASE job", nullptr, nullptr, nullptr);
        }
      }
      execute(db.writer, "COMMIT");
    } catch (...) {
      // When the shared transaction itself fails, nothing in it is kept, so every job of the batch
      // gets this error, including those whose work had succeeded.
      commitError = std::current_exception();
      sqlite3_exec(db.writer, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    lock.lock();
    for (Database::WriteJob* done : batch) {
      if (commitError) done->error = commitError;
      // Set under the lock and only after the commit. Once the lock is free the job's owner may
      // return and destroy it, so it must not be touched after that.
      done->finished = true;
    }
    db.committing = false;
    // Wakes everyone, since the waiters are a mix of finished jobs and newly queued ones. Waking
    // just one could pick a finished job and leave the queue with nobody to commit it.
    db.committed.notify_all();
  }
  lock.unlock();
  // Rethrown on the thread that asked for the write, whichever thread ran it. After a failed
  // commit a result may exist, but it is dropped here.
  if (job.error) std::rethrow_exception(job.error);
  return std::move(*result);
}

SqliteStore::SqliteStore(const std::string& dataDir, bool synchronousFull, std::size_t journalMaxEntries)
    : journalMaxEntries_(journalMaxEntries) {
  for (const Game game : {Game::pool, Game::snooker}) {
    const std::filesystem::path folder =
        std::filesystem::path(dataDir) / (game == Game::pool ? "pool" : "snooker");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "players.sqlite").string();
    auto database = std::make_unique<Database>();
    database->writer = openConnection(path);
    const char* synchronous = synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    // WAL mode is remembered in the file, but synchronous belongs to a connection, which is why
    // the checkpointer is given it again below.
    execute(database->writer, "PRAGMA journal_mode=WAL");
    execute(database->writer, synchronous);
    // Zero turns automatic checkpoints off on the writer, leaving the copying to checkpointLoop.
    execute(database->writer, "PRAGMA wal_autocheckpoint=0");
    // 67108864 bytes are 64 MiB, twice the size at which a restart is asked for. A WAL file that
    // has grown beyond this is cut back to it once it starts over.
    execute(database->writer, "PRAGMA journal_size_limit=67108864");
    execute(database->writer, Schema);
    // The order matters: addSearchIndexes sets version 2, after which migrateNameKeys would return
    // at once and leave the old keys, and the search index is built by the step that follows.
    migrateNameKeys(database->writer, path);
    addSearchIndexes(database->writer, path);
    database->checkpointer = openConnection(path);
    execute(database->checkpointer, synchronous);
    for (int i = 0; i < ReaderCount; ++i) {
      sqlite3* reader = openConnection(path);
      database->allReaders.push_back(reader);
      database->idleReaders.push_back(reader);
      // Makes SQLite refuse changes on a reader, so they can only go through write().
      execute(reader, "PRAGMA query_only=1");
    }
    databases_[static_cast<int>(game)] = std::move(database);
  }
  // Started once both databases are in place, because the loop dereferences each of them.
  checkpoints_ = std::thread([this] { checkpointLoop(); });
}

SqliteStore::~SqliteStore() {
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the loop's check and
    // its sleep. The join then waits for a round in progress, and only afterwards are the
    // connections closed.
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  checkpoints_.join();
}

void SqliteStore::checkpointLoop() {
  std::unique_lock lock(checkpointMutex_);
  // Starts a round 200 ms after the last one ended and leaves as soon as stopping_ is seen. The
  // mutex is free during the copying, so the destructor can set the flag meanwhile.
  while (!checkpointWake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping_; })) {
    lock.unlock();
    for (const auto& database : databases_) {
      // PASSIVE never blocks the writer or the readers; whatever it cannot
      // copy now is copied by a later round. Failures only delay the copy.
      int walFrames = 0;
      // walFrames receives the frames in the WAL, copied or not: 8192 is still within the bound,
      // 8193 asks for a restart.
      sqlite3_wal_checkpoint_v2(database->checkpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, &walFrames, nullptr);
      // Under unbroken load readers never leave the WAL, so it is never
      // started over and keeps growing. Past a bound, RESTART waits for the
      // readers, holds writes back for that moment and lets the WAL restart.
      if (walFrames > WalRestartFrames) {
        // Waits at most the busy timeout of openConnection, five seconds; if that runs out, a
        // later round tries again.
        sqlite3_wal_checkpoint_v2(database->checkpointer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      }
    }
    lock.lock();
  }
}

// The key is compared byte by byte, so it has to be folded already, the way nameKey does it.
std::optional<StoredPlayer> SqliteStore::findPlayer(Game game, std::string_view key) {
  ReaderLease reader(database(game));
  Statement find(reader.get(), "SELECT name, password_hash, record FROM players WHERE name_key = ?1");
  find.blob(1, key);
  if (!find.step()) return std::nullopt;
  return StoredPlayer{find.column(0), find.column(1), find.column(2)};
}

CreateOutcome SqliteStore::createPlayer(Game game, std::string_view key, const StoredPlayer& player,
                                        std::string_view address, int limitPerAddress) {
  // Both checks and the insert form one job and jobs run one after another, so two requests for
  // the same name cannot both pass. The address is checked first: at its limit the answer is
  // addressLimit even if the name is taken too. A limit of 0 refuses everyone, unlike in the
  // archive's limits.
  return write(database(game), [&](sqlite3* writer) {
    {
      Statement count(writer, "SELECT count(*) FROM players WHERE registered_from = ?1");
      count.text(1, address);
      count.step();
      if (count.columnInteger(0) >= limitPerAddress) return CreateOutcome::addressLimit;
    }
    {
      Statement exists(writer, "SELECT 1 FROM players WHERE name_key = ?1");
      exists.blob(1, key);
      if (exists.step()) return CreateOutcome::nameTaken;
    }
    Statement insert(writer,
                     "INSERT INTO players(name_key, name, password_hash, record, registered_from, registered_at, "
                     "updated_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    insert.blob(1, key).blob(2, player.name).text(3, player.passwordHash).blob(4, player.record);
    insert.text(5, address).integer(6, unixNow());
    insert.step();
    return CreateOutcome::created;
  });
}

bool SqliteStore::updateRecord(Game game, std::string_view key, const RecordChange& change) {
  // The record is read and written back in one job, so no other write can slip in between and be
  // lost. For an unknown player the change is not called.
  return write(database(game), [&](sqlite3* writer) {
    std::string current;
    {
      Statement find(writer, "SELECT record FROM players WHERE name_key = ?1");
      find.blob(1, key);
      if (!find.step()) return false;
      current = find.column(0);
    }
    Statement update(writer, "UPDATE players SET record = ?2, updated_at = ?3 WHERE name_key = ?1");
    // If the change throws, the savepoint is undone and its exception reaches the caller of
    // updateRecord.
    update.blob(1, key).blob(2, change(current)).integer(3, unixNow());
    update.step();
    return true;
  });
}

bool SqliteStore::deletePlayer(Game game, std::string_view key, const std::function<void()>& alsoInside) {
  return write(database(game), [&](sqlite3* writer) {
    {
      Statement exists(writer, "SELECT 1 FROM players WHERE name_key = ?1");
      exists.blob(1, key);
      if (!exists.step()) return false;
    }
    // Runs before the delete, so an exception from it keeps the player. Whatever it does outside
    // the database is not undone if the delete or the commit fails later. Other writes of this
    // game wait while it runs.
    if (alsoInside) alsoInside();
    // Only the player's row goes; journal and archive rows under the key stay.
    Statement remove(writer, "DELETE FROM players WHERE name_key = ?1");
    remove.blob(1, key);
    remove.step();
    return sqlite3_changes(writer) > 0;
  });
}

std::size_t SqliteStore::playersFrom(Game game, std::string_view address) {
  ReaderLease reader(database(game));
  Statement count(reader.get(), "SELECT count(*) FROM players WHERE registered_from = ?1");
  count.text(1, address);
  count.step();
  return static_cast<std::size_t>(count.columnInteger(0));
}

void SqliteStore::addJournalEntry(Game game, std::string_view key, std::string_view event) {
  Database& db = database(game);
  write(db, [&](sqlite3* writer) {
    Statement insert(writer, "INSERT INTO journal(name_key, event, at) VALUES(?1, ?2, ?3)");
    insert.blob(1, key).text(2, event).integer(3, unixNow());
    insert.step();
    // Anyone can add to the journal, so keep it bounded: now and then drop the oldest entries.
    if (db.journalInserts.fetch_add(1) % 256 == 255) {
      // fetch_add returns the value before adding, so this runs on the 256th insert since the
      // start, then the 512th. With a highest id of 10000 and a limit of 1000, ids up to 9000 are
      // dropped. Between prunes the table may exceed the limit.
      Statement prune(writer, "DELETE FROM journal WHERE id <= (SELECT max(id) FROM journal) - ?1");
      prune.integer(1, static_cast<std::int64_t>(journalMaxEntries_));
      prune.step();
    }
    // The value has no use except to give write() a result type that is not void.
    return true;
  });
}

ArchiveOutcome SqliteStore::archiveRoom(Game game, std::string_view winnerKey, std::string_view address,
                                       const ArchiveLimits& limits) {
  ReaderLease reader(database(game));
  return archiveRoomIn(reader.get(), winnerKey, address, limits);
}

std::vector<std::string> SqliteStore::archiveFileNames(Game game) {
  ReaderLease reader(database(game));
  Statement list(reader.get(), "SELECT file_name FROM archive");
  std::vector<std::string> names;
  while (list.step()) names.push_back(list.column(0));
  return names;
}

ArchiveOutcome SqliteStore::addArchiveEntry(Game game, std::string_view fileName, std::string_view winnerKey,
                                            std::string_view loserKey, std::size_t size, std::string_view address,
                                            const ArchiveLimits& limits) {
  return write(database(game), [&](sqlite3* writer) {
    // This check decides, as no other write can come between it and the insert; what archiveRoom
    // answered earlier may be out of date by now.
    const ArchiveOutcome room = archiveRoomIn(writer, winnerKey, address, limits);
    if (room != ArchiveOutcome::added) return room;
    Statement insert(writer,
                     "INSERT INTO archive(file_name, winner_key, loser_key, size, uploaded_from, at) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.text(1, fileName).blob(2, winnerKey).blob(3, loserKey);
    insert.integer(4, static_cast<std::int64_t>(size)).text(5, address).integer(6, unixNow());
    // A file name already in the table breaks its UNIQUE constraint and throws. The trigger raises
    // the archive's count within the same savepoint, so both are kept or both undone.
    insert.step();
    return ArchiveOutcome::added;
  });
}

std::optional<StoredTournament> SqliteStore::findTournament(Game game, int id) {
  ReaderLease reader(database(game));
  Statement find(reader.get(), "SELECT record, bracket, password_hash, extra FROM tournaments WHERE id = ?1");
  find.integer(1, id);
  if (!find.step()) return std::nullopt;
  return StoredTournament{id, find.column(0), find.column(1), find.column(2), find.column(3)};
}

int SqliteStore::highestTournamentId(Game game) {
  ReaderLease reader(database(game));
  Statement highest(reader.get(), "SELECT max(id) FROM tournaments");
  highest.step();
  return static_cast<int>(highest.columnInteger(0));  // NULL reads as 0
}

std::vector<StoredTournament> SqliteStore::newestTournaments(Game game, int belowId, int count) {
  ReaderLease reader(database(game));
  Statement rows(reader.get(),
                 "SELECT id, record, bracket, password_hash, extra FROM tournaments WHERE id < ?1 "
                 "ORDER BY id DESC LIMIT ?2");
  // The bound is exclusive, so the last id of one page is the belowId of the next. With ids 9, 7
  // and 4, belowId 9 and count 2 give 7 and 4.
  rows.integer(1, belowId).integer(2, count);
  return tournamentRows(rows);
}

std::vector<StoredTournament> SqliteStore::tournamentsNamed(Game game, NameRole role, std::string_view key,
                                                            int belowId, int count) {
  ReaderLease reader(database(game));
  // CROSS JOIN keeps the names outside: the walk goes down their index, newest first.
  Statement rows(reader.get(),
                 "SELECT t.id, t.record, t.bracket, t.password_hash, t.extra FROM tournament_names n "
                 "CROSS JOIN tournaments t ON t.id = n.tournament_id "
                 "WHERE n.role = ?1 AND n.name_key = ?2 AND n.tournament_id < ?3 "
                 "ORDER BY n.tournament_id DESC LIMIT ?4");
  rows.integer(1, static_cast<int>(role)).blob(2, key).integer(3, belowId).integer(4, count);
  return tournamentRows(rows);
}

void SqliteStore::updateTournament(Game game, int id, const TournamentChange& change) {
  write(database(game), [&](sqlite3* writer) {
    std::optional<StoredTournament> current;
    {
      Statement find(writer, "SELECT record, bracket, password_hash, extra FROM tournaments WHERE id = ?1");
      find.integer(1, id);
      if (find.step()) current = StoredTournament{id, find.column(0), find.column(1), find.column(2), find.column(3)};
    }
    // The callback edits the tournament in place, or fills the empty optional to create one, and
    // its return value decides what is stored. On unchanged, any edits it made are dropped.
    switch (change(current)) {
      case Outcome::unchanged:
        break;
      case Outcome::written: {
        if (!current) throw StorageError("tournament change wrote nothing");
        // Covers creating and updating alike. The row is stored under the id passed in, not the
        // one inside the changed tournament.
        Statement put(writer,
                      "INSERT OR REPLACE INTO tournaments(id, record, bracket, password_hash, extra, updated_at) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        put.integer(1, id).blob(2, current->record).blob(3, current->bracket).text(4, current->passwordHash);
        put.blob(5, current->extra).integer(6, unixNow());
        put.step();
        // In the same savepoint as the row, so a search cannot see new names with an old
        // tournament or the reverse.
        writeTournamentNames(writer, id, &*current);
        break;
      }
      case Outcome::removed: {
        Statement remove(writer, "DELETE FROM tournaments WHERE id = ?1");
        remove.integer(1, id);
        remove.step();
        // Null means no names are wanted, so every name row of this tournament is deleted.
        writeTournamentNames(writer, id, nullptr);
        break;
      }
    }
    return true;
  });
}

}  // namespace qv::service
