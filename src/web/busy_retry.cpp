#include "web/busy_retry.h"

#include <algorithm>

#include "web/reply_text.h"

namespace qv::web {
namespace {

// Waits double from try to try; this bounds the doubling of a policy with
// many tries (the clients' own policies stay far below it).
constexpr int LongestSingleWaitMs = 60000;

}  // namespace

bool isBusyReply(int status, std::string_view body) { return status == 503 && trimmedReply(body) == RefusalOverloaded; }

std::optional<int> busyRetryWaitMs(const BusyRetryPolicy& policy, int busyReplies, double jitter) {
  if (busyReplies < 1 || busyReplies >= policy.tries) return std::nullopt;
  long long wait = std::max(policy.firstWaitMs, 0);
  for (int k = 1; k < busyReplies && wait < LongestSingleWaitMs; ++k) wait *= 2;
  wait = std::min<long long>(wait, LongestSingleWaitMs);
  const double extra = std::clamp(jitter, 0.0, 1.0) * 0.25 * static_cast<double>(wait);
  return static_cast<int>(wait + static_cast<long long>(extra));
}

int longestBusyWaitMs(const BusyRetryPolicy& policy) {
  long long total = 0;
  for (int busy = 1; busy < policy.tries; ++busy) total += *busyRetryWaitMs(policy, busy, 1.0);
  return static_cast<int>(std::min<long long>(total, 1 << 30));
}

}  // namespace qv::web
