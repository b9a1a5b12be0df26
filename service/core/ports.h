#pragma once
// What the request logic needs from the outside world. The service provides
// SQLite, file and libsodium implementations; every method is thread-safe and
// reports a storage failure by throwing StorageError.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace qv::service {

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown when a request cannot be served in time (all password-hashing slots
// stayed busy); the request changed nothing and may be repeated later.
struct Overloaded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StoredPlayer {
  std::string name;          // as registered (letter case kept)
  std::string passwordHash;  // Argon2id string
  std::string record;        // 24-field record
};

enum class CreateOutcome { created, nameTaken, addressLimit };

// Bounds on the archive of a game: files in all, and games archived per
// winner and per client address within the last 24 hours (0: no bound).
struct ArchiveLimits {
  std::size_t maxFiles = 0;
  int perName = 0;
  int perAddress = 0;
};
enum class ArchiveOutcome { added, full, quota };

// An open file served in pieces, so a large one is never held in memory whole.
struct FileStream {
  std::uint64_t size = 0;
  // Appends up to `length` bytes from `offset` to `out`; false on a read error.
  std::function<bool(std::uint64_t offset, std::size_t length, std::string& out)> read;
};

class PlayerStore {
 public:
  virtual ~PlayerStore() = default;
  virtual std::optional<StoredPlayer> findPlayer(Game game, std::string_view key) = 0;
  // Creates the player unless the key is taken or the address already has
  // limitPerAddress live players; decided and written in one transaction.
  virtual CreateOutcome createPlayer(Game game, std::string_view key, const StoredPlayer& player,
                                     std::string_view address, int limitPerAddress) = 0;
  // Replaces a player's record by change(current record), read and written in
  // one transaction so concurrent changes cannot undo each other. False when
  // the player does not exist (any more).
  using RecordChange = std::function<std::string(const std::string& current)>;
  virtual bool updateRecord(Game game, std::string_view key, const RecordChange& change) = 0;
  // Deletes the player; alsoInside runs within the same transaction, before
  // the row goes (the photo's removal, ordered against photo stores). False
  // when the player does not exist (alsoInside is not run then).
  virtual bool deletePlayer(Game game, std::string_view key, const std::function<void()>& alsoInside) = 0;
  // Live players registered from the address (a cheap read: the create
  // transaction decides).
  virtual std::size_t playersFrom(Game game, std::string_view address) = 0;
  virtual void addJournalEntry(Game game, std::string_view key, std::string_view event) = 0;
  // Whether the limits leave room for one more game by this winner from this
  // address now (a cheap read before the password is checked).
  virtual ArchiveOutcome archiveRoom(Game game, std::string_view winnerKey, std::string_view address,
                                     const ArchiveLimits& limits) = 0;
  // Indexes a stored file unless the limits refuse it; counted and inserted
  // in one transaction, so concurrent uploads cannot pass a bound together.
  virtual ArchiveOutcome addArchiveEntry(Game game, std::string_view fileName, std::string_view winnerKey,
                                         std::string_view loserKey, std::size_t size, std::string_view address,
                                         const ArchiveLimits& limits) = 0;
  // Every file name the archive index holds.
  virtual std::vector<std::string> archiveFileNames(Game game) = 0;
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // A photo is written and synced under a temporary name first (slow, outside
  // any transaction), then put in place by one rename inside the
  // transaction that sets the player's photo flag; what is never placed is
  // discarded. The returned text names the staged file.
  virtual std::string stagePhoto(Game game, std::string_view jpeg) = 0;
  virtual void placePhoto(Game game, std::string_view key, std::string_view staged) = 0;
  virtual void discardPhoto(Game game, std::string_view staged) = 0;
  virtual void deletePhoto(Game game, std::string_view key) = 0;  // no photo is not an error
  virtual std::optional<std::string> readPhoto(Game game, std::string_view key) = 0;
  // Stores an archived game under a name the store makes (durable before
  // returning), and returns it; removeArchive takes one back.
  virtual std::string storeArchive(Game game, std::string_view bytes) = 0;
  virtual void removeArchive(Game game, std::string_view fileName) = 0;
  // What a crash can leave behind, removed before serving: temporary files,
  // archived games the index does not name, and photos whose key has no
  // player. photoOwner(key) tells the key a photo belongs under (itself, a
  // new key of the same player) or nothing (remove it). Returns how many
  // files were removed.
  using IndexedArchive = std::function<bool(std::string_view fileName)>;
  using PhotoOwner = std::function<std::optional<std::string>(std::string_view key)>;
  virtual std::size_t removeOrphans(Game game, const IndexedArchive& indexed, const PhotoOwner& photoOwner) = 0;
  // The published program file ("Quorvanta.exe"), open for reading in
  // pieces, and its detached signature (".sig", small, read whole). The
  // stream keeps the file it opened even when a newer build is published
  // meanwhile.
  virtual std::optional<FileStream> openProgramFile() = 0;
  virtual std::optional<std::string> readProgramSignature() = 0;
  // The size of the file openProgramFile would open now.
  virtual std::optional<std::uint64_t> programSize() = 0;
};

class PasswordVault {
 public:
  virtual ~PasswordVault() = default;
  // An Argon2id hash string, or nothing when hashing failed (out of memory).
  virtual std::optional<std::string> hashPassword(std::string_view password) = 0;
  // True when password matches storedHash. With mayUseRecent a match verified
  // shortly before for the same key and stored hash is accepted without
  // hashing again; a full verification (always when not) refreshes that.
  virtual bool verifyPassword(std::string_view key, std::string_view password, std::string_view storedHash,
                              bool mayUseRecent) = 0;
  // Forgets recent verifications of a key (the player was deleted).
  virtual void forget(std::string_view key) = 0;
  // Remembers a password just hashed for a key, as if verified.
  virtual void remember(std::string_view key, std::string_view password, std::string_view storedHash) = 0;
};

// One tournament as stored. The record is the 20-field text with field 5
// already hidden ("a" or "#"); the password itself is only kept as a hash.
struct StoredTournament {
  int id = 0;
  std::string record;
  std::string bracket;
  std::string passwordHash;  // empty: no tournament password
  std::string extra;         // the service's own facts (team passwords, seeds, ...)
};

class TournamentStore {
 public:
  virtual ~TournamentStore() = default;
  virtual std::optional<StoredTournament> findTournament(Game game, int id) = 0;
  // The highest stored id; 0 when there is none.
  virtual int highestTournamentId(Game game) = 0;
  // Up to `count` tournaments with ids below `belowId`, highest (newest) first.
  virtual std::vector<StoredTournament> newestTournaments(Game game, int belowId, int count) = 0;
  // The same among the tournaments whose organiser (or one of whose
  // participants) has the name key `key`, as tournaments::searchNames names
  // them. The store keeps those names beside each tournament, written in the
  // transaction that writes the tournament, so a search is an index lookup.
  enum class NameRole { organiser = 1, participant = 0 };
  virtual std::vector<StoredTournament> tournamentsNamed(Game game, NameRole role, std::string_view key, int belowId,
                                                         int count) = 0;
  // What a change did to the tournament it was given.
  enum class Outcome { unchanged, written, removed };
  // Runs change(current) (nothing when the id is free) and stores what it
  // made, read and written in one transaction so concurrent requests (and the
  // time-driven changes each of them applies) cannot undo each other.
  using TournamentChange = std::function<Outcome(std::optional<StoredTournament>& tournament)>;
  virtual void updateTournament(Game game, int id, const TournamentChange& change) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The date written in place of "data_cia": "yyyy.mm.dd" in the service's local time.
  virtual std::string today() = 0;
  // A monotonic time, for counting attempts within a window.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // The wall clock in the service's local time, as seconds since 1970-01-01
  // 00:00:00 of that local calendar (tournament times are local date texts).
  virtual std::int64_t localSeconds() = 0;
};

// Chance, where the tournaments need it (random seeding, random decider).
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform number in [0, bound); bound >= 1.
  virtual std::uint32_t below(std::uint32_t bound) = 0;
};

}  // namespace qv::service
