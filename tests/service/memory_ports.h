/*
 * Holds players, tournaments, photos and archived games in standard containers and gives callers
 * fixed or scripted values for passwords, time and chance. The player store and the file store are
 * separate objects: a photo or archive's bytes live in one, the player or index row in the other,
 * and removeOrphans brings them back into step through callbacks the caller supplies. Tests steer
 * the fakes through public fields such as failWrites, overloaded, current and queued, and read
 * results from others such as archive and photos. Callbacks given to the player and tournament
 * stores run while the store's mutex is held.
 */
#pragma once
// In-memory stand-ins for the service's ports, for driving ServiceCore
// directly in unit tests and in the fuzz target. Passwords are "hashed" by a
// reversible prefix: never use these outside tests.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/ports.h"
#include "core/tournaments.h"

namespace qv::service::testing {

// Players are keyed by game and key together, so the same key may exist once in each game. Lookups
// hand out copies, so a caller's StoredPlayer does not follow later updates.
class MemoryPlayerStore final : public PlayerStore {
 public:
  bool failWrites = false;  // every write throws StorageError, as a full disk would

  std::optional<StoredPlayer> findPlayer(Game game, std::string_view key) override {
    std::lock_guard lock(mutex_);
    const auto found = players_.find({game, std::string(key)});
    if (found == players_.end()) return std::nullopt;
    return found->second.player;
  }
  // The address limit is tested before the name, so a full address gets addressLimit even for a
  // taken name. With a limit of 2 and two players of this game already from the address, the third
  // is refused; players of other games do not count. A limit of 0 refuses everybody, since 0 >= 0,
  // unlike the archive limits, where 0 switches a check off.
  CreateOutcome createPlayer(Game game, std::string_view key, const StoredPlayer& player, std::string_view address,
                             int limitPerAddress) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    int fromAddress = 0;
    for (const auto& [id, entry] : players_) fromAddress += id.first == game && entry.address == address ? 1 : 0;
    if (fromAddress >= limitPerAddress) return CreateOutcome::addressLimit;
    if (players_.count({game, std::string(key)}) != 0) return CreateOutcome::nameTaken;
    players_[{game, std::string(key)}] = Entry{player, std::string(address)};
    return CreateOutcome::created;
  }
  // Reading the old record, running change and storing its result happen under one lock, so two
  // updates at once cannot lose each other's work. The callback must not call back into this
  // store: the mutex is not recursive.
  bool updateRecord(Game game, std::string_view key, const RecordChange& change) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    const auto found = players_.find({game, std::string(key)});
    if (found == players_.end()) return false;
    found->second.player.record = change(found->second.player.record);
    return true;
  }
  bool deletePlayer(Game game, std::string_view key, const std::function<void()>& alsoInside) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    if (players_.count({game, std::string(key)}) == 0) return false;
    // Runs before the erase and under the same lock: if it throws, the player is still there. An
    // unknown player returns earlier, without running it.
    if (alsoInside) alsoInside();
    return players_.erase({game, std::string(key)}) > 0;
  }
  std::size_t playersFrom(Game game, std::string_view address) override {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [id, entry] : players_) count += id.first == game && entry.address == address ? 1 : 0;
    return count;
  }
  void addJournalEntry(Game, std::string_view, std::string_view) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    ++journalEntries;
  }
  // Asks whether an entry would fit and adds nothing, so added here means "there is room". The
  // lock is released on return, which is why addArchiveEntry checks again for itself.
  ArchiveOutcome archiveRoom(Game, std::string_view winnerKey, std::string_view address,
                             const ArchiveLimits& limits) override {
    std::lock_guard lock(mutex_);
    return roomFor(winnerKey, address, limits);
  }
  ArchiveOutcome addArchiveEntry(Game, std::string_view fileName, std::string_view winnerKey, std::string_view,
                                 std::size_t, std::string_view address, const ArchiveLimits& limits) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    // Check and insertion share one lock, so parallel uploads cannot both take the last free
    // place. On full or quota no row is added and the outcome tells the caller why.
    const ArchiveOutcome room = roomFor(winnerKey, address, limits);
    if (room == ArchiveOutcome::added) archive.push_back({std::string(fileName), std::string(winnerKey),
                                                          std::string(address)});
    return room;
  }
  std::vector<std::string> archiveFileNames(Game) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& row : archive) names.push_back(row.fileName);
    return names;
  }

  // The index rows (the memory store does not age them: all count as recent).
  struct ArchiveRow {
    std::string fileName;
    std::string winnerKey;
    std::string address;
  };
  std::size_t journalEntries = 0;
  std::vector<ArchiveRow> archive;

 private:
  struct Entry {
    StoredPlayer player;
    std::string address;
  };
  // Called before anything is changed, so a failed write leaves the store as it was.
  void throwIfFailing() const {
    if (failWrites) throw StorageError("disk full");
  }
  // The caller must hold mutex_. The total is tested first, so a full archive reports full even
  // when a quota is used up too. Each limit of 0 or less is skipped. With perName 2, a winner with
  // two rows gets quota. Rows carry no game, so the limits span all games.
  ArchiveOutcome roomFor(std::string_view winnerKey, std::string_view address, const ArchiveLimits& limits) const {
    if (limits.maxFiles > 0 && archive.size() >= limits.maxFiles) return ArchiveOutcome::full;
    int byName = 0;
    int byAddress = 0;
    for (const auto& row : archive) {
      byName += row.winnerKey == winnerKey ? 1 : 0;
      byAddress += row.address == address ? 1 : 0;
    }
    if (limits.perName > 0 && byName >= limits.perName) return ArchiveOutcome::quota;
    if (limits.perAddress > 0 && byAddress >= limits.perAddress) return ArchiveOutcome::quota;
    return ArchiveOutcome::added;
  }
  // Guards players_ and, inside the methods, archive and journalEntries as well.
  std::mutex mutex_;
  std::map<std::pair<Game, std::string>, Entry> players_;
};

// A photo arrives in two steps: stagePhoto returns a temporary name, then placePhoto moves the
// bytes under the player's key or discardPhoto drops them. Archives are stored at once under a
// generated name.
class MemoryFileStore final : public FileStore {
 public:
  std::string stagePhoto(Game, std::string_view jpeg) override {
    std::lock_guard lock(mutex_);
    const std::string staged = ".staged" + std::to_string(nextStaged_++);
    staging[staged] = std::string(jpeg);
    return staged;
  }
  void placePhoto(Game game, std::string_view key, std::string_view staged) override {
    std::lock_guard lock(mutex_);
    const auto found = staging.find(std::string(staged));
    if (found == staging.end()) throw StorageError("no staged photo");
    // Replaces any earlier photo of that player. The staged entry is then erased, so placing the
    // same staged name twice throws StorageError.
    photos[{game, std::string(key)}] = std::move(found->second);
    staging.erase(found);
  }
  void discardPhoto(Game, std::string_view staged) override {
    std::lock_guard lock(mutex_);
    // Erasing an unknown name does nothing, so discarding after a successful placement is
    // harmless.
    staging.erase(std::string(staged));
  }
  void deletePhoto(Game game, std::string_view key) override { photos.erase({game, std::string(key)}); }
  std::optional<std::string> readPhoto(Game game, std::string_view key) override {
    const auto found = photos.find({game, std::string(key)});
    if (found == photos.end()) return std::nullopt;
    return found->second;
  }
  std::string storeArchive(Game, std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    // The counter never goes back, so a removed archive's name is not handed out again:
    // game1.qvnt, then game2.qvnt.
    const std::string name = "game" + std::to_string(nextArchive_++) + ".qvnt";
    archive[name] = std::string(bytes);
    return name;
  }
  void removeArchive(Game, std::string_view fileName) override {
    std::lock_guard lock(mutex_);
    archive.erase(std::string(fileName));
  }
  // Returns how many items were dropped: two staged photos, one archive missing from the index and
  // one photo without an owner give 4. Staged photos and archives are not kept by game, so those
  // are swept whatever game is passed; photos of other games are carried over untouched.
  std::size_t removeOrphans(Game game, const IndexedArchive& indexed, const PhotoOwner& photoOwner) override {
    std::size_t removed = staging.size();
    staging.clear();
    removed += std::erase_if(archive, [&](const auto& file) { return !indexed(file.first); });
    std::map<std::pair<Game, std::string>, std::string> kept;
    for (auto& [id, jpeg] : photos) {
      if (id.first != game) {
        kept[id] = std::move(jpeg);
        continue;
      }
      const auto owner = photoOwner(id.second);
      // photoOwner may name a different key than the one the photo is stored under, and the photo
      // then moves to that key. If two photos map to one owner, the first in key order stays and
      // the later one counts as removed.
      if (!owner || kept.count({game, *owner}) != 0) {
        ++removed;
        continue;
      }
      kept[{game, *owner}] = std::move(jpeg);
    }
    photos = std::move(kept);
    return removed;
  }
  std::optional<FileStream> openProgramFile() override {
    if (program.empty()) return std::nullopt;
    FileStream stream;
    stream.size = program.size();
    // The stream captures its own copy of the bytes, so changing program later does not affect an
    // open stream.
    stream.read = [bytes = program](std::uint64_t offset, std::size_t length, std::string& out) {
      // An offset equal to the size is allowed and appends nothing; beyond it, append would throw
      // out_of_range. Near the end the length is cut: with 10 bytes, offset 8 and length 5 append
      // 2.
      if (offset > bytes.size()) return false;
      out.append(bytes, static_cast<std::size_t>(offset), length);
      return true;
    };
    return stream;
  }
  std::optional<std::string> readProgramSignature() override {
    if (program.empty()) return std::nullopt;
    return std::string("sig");
  }
  std::optional<std::uint64_t> programSize() override {
    if (program.empty()) return std::nullopt;
    return program.size();
  }

  std::map<std::pair<Game, std::string>, std::string> photos;
  std::map<std::string, std::string> staging;  // staged photos not yet placed
  std::map<std::string, std::string> archive;  // file name -> bytes
  // Empty means there is no program file: opening, signature and size then all return nullopt.
  std::string program;

 private:
  std::mutex mutex_;  // uploads may run at once
  int nextStaged_ = 1;
  int nextArchive_ = 1;
};

// Nothing is remembered between calls, so each verification that is not refused as overloaded
// raises the counter, even for a repeated password.
class PlainPasswordVault final : public PasswordVault {
 public:
  bool overloaded = false;  // every hash or verification throws Overloaded
  // How many hashes and verifications ran (what a real vault pays for).
  std::atomic<int> hashes{0};
  // Atomic because the vault has no mutex and requests may verify in parallel.
  std::atomic<int> verifications{0};
  // Runs in the middle of every verification: another request's work
  // landing between a request's password check and its write.
  std::function<void()> duringVerification;

  std::optional<std::string> hashPassword(std::string_view password) override {
    if (overloaded) throw Overloaded("busy");
    ++hashes;
    return "plain$" + std::string(password);
  }
  bool verifyPassword(std::string_view, std::string_view password, std::string_view storedHash, bool) override {
    if (overloaded) throw Overloaded("busy");
    ++verifications;
    // Runs before the comparison, yet the result still depends on the hash the caller passed in,
    // not on what the store holds by now.
    if (duringVerification) duringVerification();
    return storedHash == "plain$" + std::string(password);
  }
  void forget(std::string_view) override {}
  void remember(std::string_view, std::string_view, std::string_view) override {}
};

// The three readings are independent: moving current does not move local, and today stays the same
// throughout.
class FixedClock final : public Clock {
 public:
  std::string today() override { return "2026.12.15"; }
  std::chrono::steady_clock::time_point now() override { return current; }
  std::int64_t localSeconds() override { return local; }

  std::chrono::steady_clock::time_point current{};  // moved on by hand
  std::int64_t local = 1797625200;                  // 2026-12-18 20:20:00, moved on by hand
};

class MemoryTournamentStore final : public TournamentStore {
 public:
  bool failWrites = false;

  std::optional<StoredTournament> findTournament(Game game, int id) override {
    std::lock_guard lock(mutex_);
    const auto found = tournaments_.find({game, id});
    if (found == tournaments_.end()) return std::nullopt;
    return found->second;
  }
  int highestTournamentId(Game game) override {
    std::lock_guard lock(mutex_);
    int highest = 0;
    // Yields 0 when the game has no tournaments. Removing the highest one lowers the result to the
    // next id below it.
    for (const auto& [id, stored] : tournaments_) highest = id.first == game ? std::max(highest, id.second) : highest;
    return highest;
  }
  std::vector<StoredTournament> newestTournaments(Game game, int belowId, int count) override {
    return newest(game, belowId, count, [](const StoredTournament&) { return true; });
  }
  // Found by the names the real store indexes.
  std::vector<StoredTournament> tournamentsNamed(Game game, NameRole role, std::string_view key, int belowId,
                                                 int count) override {
    return newest(game, belowId, count, [&](const StoredTournament& stored) {
      const auto names = tournaments::searchNames(stored);
      if (role == NameRole::organiser) return names.organiser == key;
      return std::find(names.participants.begin(), names.participants.end(), key) != names.participants.end();
    });
  }
  void updateTournament(Game game, int id, const TournamentChange& change) override {
    std::lock_guard lock(mutex_);
    std::optional<StoredTournament> current;
    if (const auto found = tournaments_.find({game, id}); found != tournaments_.end()) current = found->second;
    // The callback sees an empty optional for an unknown id and edits current, a copy, so the map
    // changes only according to the outcome. For written, current must hold a value, as it is
    // dereferenced below.
    const Outcome outcome = change(current);
    // Tested after the callback, so unchanged succeeds even with failWrites set, while any other
    // outcome throws before the map is touched.
    if (outcome != Outcome::unchanged && failWrites) throw StorageError("disk full");
    if (outcome == Outcome::written) tournaments_[{game, id}] = *current;
    if (outcome == Outcome::removed) tournaments_.erase({game, id});
  }

 private:
  template <class Keep>
  std::vector<StoredTournament> newest(Game game, int belowId, int count, Keep keep) {
    std::lock_guard lock(mutex_);
    std::vector<StoredTournament> found;
    // Keys sort by game, then id, so walking backwards gives the newest first. belowId is
    // exclusive, which allows paging: with ids 1 to 5, belowId 4 and count 2 give 3 and 2, and
    // belowId 2 then gives 1. Only entries that pass keep use up count. The cast keeps the
    // comparison signed, so a negative count yields nothing.
    for (auto it = tournaments_.rbegin(); it != tournaments_.rend() && static_cast<int>(found.size()) < count; ++it) {
      if (it->first.first == game && it->first.second < belowId && keep(it->second)) found.push_back(it->second);
    }
    return found;
  }

  std::mutex mutex_;
  std::map<std::pair<Game, int>, StoredTournament> tournaments_;
};

// Chance the tests choose: the queued numbers first (each taken modulo the
// bound), then always 0.
class QueuedRandom final : public RandomSource {
 public:
  std::uint32_t below(std::uint32_t bound) override {
    if (queued.empty()) return 0;
    // bound must not be 0 while numbers are queued, because of the modulo. Queued 7 and 3 with
    // bounds 5 and 2 give 2, then 1.
    const std::uint32_t value = queued.front() % bound;
    queued.erase(queued.begin());
    return value;
  }
  std::vector<std::uint32_t> queued;
};


}  // namespace qv::service::testing
