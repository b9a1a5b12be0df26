// A game's result as the other client sees it: 1 (local win) and 2 (local
// loss) swap, everything else reads the same.
#pragma once

namespace qv::rules::test {

inline int mirroredResult(int result) { return result == 1 ? 2 : result == 2 ? 1 : result; }

}  // namespace qv::rules::test
