#pragma once
// Argon2id runs in helper processes (this program started with
// --hash-helper), one per hashing slot, never in the process that serves
// requests. libsodium maps each run's 64 MiB with MAP_POPULATE and unmaps it
// after: in the serving process every worker and the event loop that needed
// the address space meanwhile (a heap growing, a connection's buffers) waited
// tens of milliseconds for it, again and again under a hash flood. A helper
// is also what the kernel picks first when memory runs out, not the service.
//
// Each helper serves one request at a time over a socket pair of its own;
// one that fails or dies is started again for the next request.
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::service {

class HashHelpers {
 public:
  // Starts `count` helpers of `program` (throws std::runtime_error when one
  // cannot be started).
  HashHelpers(std::string program, int count);
  ~HashHelpers();
  HashHelpers(const HashHelpers&) = delete;
  HashHelpers& operator=(const HashHelpers&) = delete;

  // The caller holds hashing slot `slot` (0 .. count-1): one request per
  // helper at a time. Nothing when the helper failed (or ran out of memory).
  std::optional<std::string> hash(int slot, std::string_view password);
  std::optional<bool> verify(int slot, std::string_view storedHash, std::string_view password);

 private:
  struct Helper {
    pid_t pid = -1;
    int socket = -1;
  };
  std::optional<std::string> exchange(int slot, const std::string& message);
  void start(Helper& helper);
  static void finish(Helper& helper);

  std::string program_;
  std::vector<Helper> helpers_;
};

// The helper's side: serves requests on `fd` until it closes. The exit status.
int runHashHelper(int fd);

}  // namespace qv::service
