#pragma once
// Argon2id password hashes (libsodium, interactive limits, run in helper
// processes) and a short-lived
// record of passwords verified recently, so that the writes following a login
// do not each pay for a full Argon2id verification.
//
// The record never holds a password or anything a password could be guessed
// from offline: an entry is a BLAKE2b MAC of (name key, password, stored hash)
// under a random key that lives only in this process's memory. Binding the
// stored hash means a deleted and re-registered name never matches an old entry.
#include <sodium.h>

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/config.h"
#include "core/fair_slots.h"
#include "core/ports.h"
#include "hash_helpers.h"

namespace qv::service {

class SodiumPasswordVault final : public PasswordVault {
 public:
  // limits.slots bounds the Argon2id runs at once (each needs 64 MiB); a
  // request that waits longer than maxWait for one throws Overloaded rather
  // than pile up behind the others, and so does one that finds limits.waiters
  // waiting already. A lifetime of zero turns the record of recent
  // verifications off.
  // The runs themselves go to helper processes of `program` (hash_helpers.h).
  SodiumPasswordVault(const std::string& program, HashLimits limits, std::chrono::seconds maxWait,
                      std::chrono::seconds lifetime, std::size_t maxEntries);

  std::optional<std::string> hashPassword(std::string_view password) override;
  bool verifyPassword(std::string_view key, std::string_view password, std::string_view storedHash,
                      bool mayUseRecent) override;
  void forget(std::string_view key) override;
  void remember(std::string_view key, std::string_view password, std::string_view storedHash) override;

 private:
  using Tag = std::array<unsigned char, crypto_generichash_BYTES>;
  struct Entry {
    Tag tag;
    std::chrono::steady_clock::time_point expires;
  };

  Tag tagOf(std::string_view key, std::string_view password, std::string_view storedHash) const;
  class HashSlot;

  FairSlots hashSlots_;
  HashHelpers helpers_;
  std::mutex freeHelpersMutex_;
  std::vector<int> freeHelpers_;  // the helpers no slot holder uses now
  std::chrono::seconds maxWait_;
  std::chrono::seconds lifetime_;
  std::size_t maxEntries_;
  unsigned char macKey_[crypto_generichash_KEYBYTES];
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> recent_;
};

}  // namespace qv::service
