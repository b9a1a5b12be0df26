#pragma once
// In-memory stand-ins for the service's ports, for driving ServiceCore
// directly in unit tests and in the fuzz target. Passwords are "hashed" by a
// reversible prefix: never use these outside tests.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/ports.h"

namespace qv::service::testing {

class MemoryPlayerStore final : public PlayerStore {
 public:
  bool failWrites = false;  // every write throws StorageError, as a full disk would

  std::optional<StoredPlayer> findPlayer(Game game, std::string_view key) override {
    std::lock_guard lock(mutex_);
    const auto found = players_.find({game, std::string(key)});
    if (found == players_.end()) return std::nullopt;
    return found->second.player;
  }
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
  bool updateRecord(Game game, std::string_view key, const RecordChange& change) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    const auto found = players_.find({game, std::string(key)});
    if (found == players_.end()) return false;
    found->second.player.record = change(found->second.player.record);
    return true;
  }
  bool deletePlayer(Game game, std::string_view key) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    return players_.erase({game, std::string(key)}) > 0;
  }
  void addJournalEntry(Game, std::string_view, std::string_view) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    ++journalEntries;
  }
  std::size_t archiveCount(Game) override {
    std::lock_guard lock(mutex_);
    return archiveEntries;
  }
  void addArchiveEntry(Game, std::string_view, std::string_view, std::string_view, std::size_t,
                       std::string_view) override {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    ++archiveEntries;
  }

  std::size_t journalEntries = 0;
  std::size_t archiveEntries = 0;

 private:
  struct Entry {
    StoredPlayer player;
    std::string address;
  };
  void throwIfFailing() const {
    if (failWrites) throw StorageError("disk full");
  }
  std::mutex mutex_;
  std::map<std::pair<Game, std::string>, Entry> players_;
};

class MemoryFileStore final : public FileStore {
 public:
  void storePhoto(Game game, std::string_view key, std::string_view jpeg) override {
    photos[{game, std::string(key)}] = std::string(jpeg);
  }
  void deletePhoto(Game game, std::string_view key) override { photos.erase({game, std::string(key)}); }
  std::optional<std::string> readPhoto(Game game, std::string_view key) override {
    const auto found = photos.find({game, std::string(key)});
    if (found == photos.end()) return std::nullopt;
    return found->second;
  }
  std::string storeArchive(Game, std::string_view bytes) override {
    archive.emplace_back(bytes);
    return "game" + std::to_string(archive.size()) + ".qvnt";
  }
  std::optional<FileStream> openProgramFile() override {
    if (program.empty()) return std::nullopt;
    FileStream stream;
    stream.size = program.size();
    stream.read = [bytes = program](std::uint64_t offset, std::size_t length, std::string& out) {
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
  std::vector<std::string> archive;
  std::string program;
};

class PlainPasswordVault final : public PasswordVault {
 public:
  bool overloaded = false;  // every hash or verification throws Overloaded

  std::optional<std::string> hashPassword(std::string_view password) override {
    if (overloaded) throw Overloaded("busy");
    return "plain$" + std::string(password);
  }
  bool verifyPassword(std::string_view, std::string_view password, std::string_view storedHash, bool) override {
    if (overloaded) throw Overloaded("busy");
    return storedHash == "plain$" + std::string(password);
  }
  void forget(std::string_view) override {}
  void remember(std::string_view, std::string_view, std::string_view) override {}
};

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
  std::vector<int> tournamentIds(Game game) override {
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (auto it = tournaments_.rbegin(); it != tournaments_.rend(); ++it) {
      if (it->first.first == game) ids.push_back(it->first.second);
    }
    return ids;
  }
  void updateTournament(Game game, int id, const TournamentChange& change) override {
    std::lock_guard lock(mutex_);
    std::optional<StoredTournament> current;
    if (const auto found = tournaments_.find({game, id}); found != tournaments_.end()) current = found->second;
    const Outcome outcome = change(current);
    if (outcome != Outcome::unchanged && failWrites) throw StorageError("disk full");
    if (outcome == Outcome::written) tournaments_[{game, id}] = *current;
    if (outcome == Outcome::removed) tournaments_.erase({game, id});
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<Game, int>, StoredTournament> tournaments_;
};

// Chance the tests choose: the queued numbers first (each taken modulo the
// bound), then always 0.
class QueuedRandom final : public RandomSource {
 public:
  std::uint32_t below(std::uint32_t bound) override {
    if (queued.empty()) return 0;
    const std::uint32_t value = queued.front() % bound;
    queued.erase(queued.begin());
    return value;
  }
  std::vector<std::uint32_t> queued;
};


}  // namespace qv::service::testing
