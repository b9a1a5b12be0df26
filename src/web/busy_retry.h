#pragma once
// A busy service, asked again. The service answers "klaida:perkrauta" with
// HTTP 503 only before it has acted on a request: no password-hashing slot
// came within its wait, too many requests already waited for one, or its
// worker queue was full (service/README.md: "nothing changed, try again").
// Hashing comes before every transaction, and a refused request gives its
// password attempt back. So that one reply makes a new try safe whatever the
// request would change, which matters here because most writes are GETs
// (registration, record writes, deletions): the method tells nothing. Any
// other failure (no answer, a timeout, a cut connection, another status or
// text) may have been taken and is never sent again.
#include <optional>
#include <string_view>

namespace qv::web {

// The service's busy reply: status 503 and the body "klaida:perkrauta"
// (surrounding blanks ignored). A 503 without it (a proxy's, or the service's
// "klaida:vidine" after a failed hash) is not one, nor is that text with any
// other status.
bool isBusyReply(int status, std::string_view body);

struct BusyRetryPolicy {
  int tries = 5;          // requests in all, the first one included; 1 sends nothing again
  int firstWaitMs = 500;  // before the second try; each later wait is twice the one before
};

// The wait before the next try once `busyReplies` (1, 2, ...) busy replies
// came in a row, or nothing when the policy's tries are spent. `jitter`
// (0 <= jitter < 1) adds up to a quarter of the wait, so that clients turned
// away together do not all come back together.
std::optional<int> busyRetryWaitMs(const BusyRetryPolicy& policy, int busyReplies, double jitter = 0.0);

// The longest time a request waits between its tries under `policy` (every
// try busy, the largest jitter).
int longestBusyWaitMs(const BusyRetryPolicy& policy);

}  // namespace qv::web
