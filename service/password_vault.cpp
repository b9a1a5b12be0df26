/*
 * Runs password hashing in a fixed set of helpers and keeps keyed tags of recent successes to
 * spare repeated runs. A check first looks for a live matching tag, which needs no slot; otherwise
 * it takes a HashSlot, asks that slot's helper, and records a success. One mutex guards the list
 * of free helpers and another the record, and neither is held while a helper works.
 */
#include "password_vault.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qv::service {
namespace {

// Without the lengths, "ab" then "c" would feed the same bytes as "a" then "bc".
void absorb(crypto_generichash_state& state, std::string_view part) {
  // Length first, so that no two different triples give the same input.
  const std::uint64_t length = part.size();
  unsigned char prefix[8];
  // Writes the lowest byte first on any machine: a length of 300 gives 44, 1 and six zeros.
  for (int i = 0; i < 8; ++i) prefix[i] = static_cast<unsigned char>(length >> (8 * i));
  crypto_generichash_update(&state, prefix, sizeof prefix);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
}

// The memory budget counts each run at what libsodium's interactive level takes.
static_assert(crypto_pwhash_MEMLIMIT_INTERACTIVE == static_cast<std::size_t>(HashMemoryMiB) << 20);

// Gives at least one slot even for a limit of 0, and no more than the memory budget holds. The
// slots, the helpers and the free list must all use this same number.
int slotsFor(const HashLimits& limits) { return std::clamp(limits.slots, 1, MaxHashMemoryMiB / HashMemoryMiB); }

}  // namespace

// Holds one of the limited hashing slots, and the helper that goes with it, for the scope.
class SodiumPasswordVault::HashSlot {
 public:
  explicit HashSlot(SodiumPasswordVault& vault) : vault_(vault) {
    // Throwing here leaves nothing to return: the object was never constructed, so its destructor
    // does not run.
    if (!vault_.hashSlots_.acquire(vault_.maxWait_)) throw Overloaded("all password hashing slots busy");
    std::lock_guard lock(vault_.freeHelpersMutex_);
    helper_ = vault_.freeHelpers_.back();  // as many helpers as slots: one is free
    vault_.freeHelpers_.pop_back();
  }
  ~HashSlot() {
    {
      // The helper goes back before the slot is released. In the other order, a waiter could get
      // the slot and find the list empty.
      std::lock_guard lock(vault_.freeHelpersMutex_);
      vault_.freeHelpers_.push_back(helper_);
    }
    vault_.hashSlots_.release();
  }
  HashSlot(const HashSlot&) = delete;
  HashSlot& operator=(const HashSlot&) = delete;
  int helper() const { return helper_; }

 private:
  SodiumPasswordVault& vault_;
  int helper_ = 0;
};

SodiumPasswordVault::SodiumPasswordVault(const std::string& program, HashLimits limits, std::chrono::seconds maxWait,
                                         std::chrono::seconds lifetime, std::size_t maxEntries)
    : hashSlots_(slotsFor(limits), limits.waiters),
      helpers_(program, slotsFor(limits)),
      maxWait_(maxWait),
      lifetime_(lifetime),
      maxEntries_(maxEntries) {
  for (int i = 0; i < slotsFor(limits); ++i) freeHelpers_.push_back(i);
  randombytes_buf(macKey_, sizeof macKey_);
}

std::optional<std::string> SodiumPasswordVault::hashPassword(std::string_view password) {
  HashSlot slot(*this);
  return helpers_.hash(slot.helper(), password);
}

SodiumPasswordVault::Tag SodiumPasswordVault::tagOf(std::string_view key, std::string_view password,
                                                    std::string_view storedHash) const {
  crypto_generichash_state state;
  crypto_generichash_init(&state, macKey_, sizeof macKey_, crypto_generichash_BYTES);
  absorb(state, key);
  absorb(state, password);
  absorb(state, storedHash);
  Tag tag{};
  crypto_generichash_final(&state, tag.data(), tag.size());
  return tag;
}

bool SodiumPasswordVault::verifyPassword(std::string_view key, std::string_view password,
                                         std::string_view storedHash, bool mayUseRecent) {
  if (mayUseRecent && lifetime_.count() > 0) {
    // Computed before locking, so that hashing the inputs doesn't hold up other threads.
    const Tag tag = tagOf(key, password, storedHash);
    std::lock_guard lock(mutex_);
    const auto found = recent_.find(std::string(key));
    if (found != recent_.end() && found->second.expires > std::chrono::steady_clock::now() &&
        sodium_memcmp(found->second.tag.data(), tag.data(), tag.size()) == 0) {
      return true;
    }
  }
  std::optional<bool> matches;
  {
    // The scope gives the slot back as soon as the helper answers, before the record is updated.
    HashSlot slot(*this);
    matches = helpers_.verify(slot.helper(), storedHash, password);
  }
  // A helper that failed twice checked nothing: not a wrong password.
  if (!matches) throw StorageError("password hashing helper failed");
  // Done even when mayUseRecent is false: that flag forces a full check but still lets its success
  // serve later calls.
  if (*matches) remember(key, password, storedHash);
  return *matches;
}

void SodiumPasswordVault::forget(std::string_view key) {
  std::lock_guard lock(mutex_);
  recent_.erase(std::string(key));
}

void SodiumPasswordVault::remember(std::string_view key, std::string_view password, std::string_view storedHash) {
  if (lifetime_.count() <= 0) return;
  const Tag tag = tagOf(key, password, storedHash);
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // A key already present is overwritten and adds no entry, so room is made only for a new one.
  if (recent_.size() >= maxEntries_ && recent_.find(std::string(key)) == recent_.end()) {
    std::erase_if(recent_, [&](const auto& item) { return item.second.expires <= now; });
    // Still full: forgetting some entries only costs those players one full verification.
    while (recent_.size() >= maxEntries_) recent_.erase(recent_.begin());
  }
  // Each key has one entry; a new success replaces its tag and restarts its lifetime.
  recent_[std::string(key)] = Entry{tag, now + lifetime_};
}

}  // namespace qv::service
