#!/bin/bash
# Sets everything up and runs every test:
#   1. an optimised gcc build (warnings as errors): the whole test suite;
#   2. an unoptimised gcc build of the simulation: its tests and the
#      determinism corpus;
#   3. a clang build with AddressSanitizer and UndefinedBehaviorSanitizer:
#      the whole test suite (and the corpus again, under clang);
#   4. short libFuzzer runs of every parser (QV_FUZZ_SECONDS each, default 10),
#      built in the sanitizer build (its libraries carry the coverage
#      instrumentation, which the tests do not mind).
# The signature of the determinism corpus must be the same in every build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

jobs=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_seconds=${QV_FUZZ_SECONDS:-10}
export CTEST_OUTPUT_ON_FAILURE=1

step() { printf '\n==== %s\n' "$*"; }

# Window tests run on Qt's offscreen platform by default. In this build the
# labels render, lobby and irc_ui run on a real X server (Xvfb) instead, with
# the OpenGL view's tests (render_gl, which skip without an OpenGL context);
# the sanitizer build runs them offscreen, so both platforms are covered. On
# X each test program starts an Xvfb display of its own (tests/support/qt),
# so they run side by side like the rest.
window_labels='^(render|render_gl|lobby|irc_ui)$'

# The tests mostly wait (on the IRC server, the service, timers), so the
# other builds compile in the background, at the lowest priority, while the
# optimised build's tests run; the fuzzers likewise run beside the sanitizer
# build's tests. Each background step logs to its own file, shown on failure.
logs="$top/build/background"
background() {  # background NAME command... : runs it niced, logging to $logs/NAME.log; its pid is $!
  local name=$1
  shift
  mkdir -p "$logs"
  (renice -n 19 "$BASHPID" > /dev/null && "$@") > "$logs/$name.log" 2>&1 &
}
trap 'kill $(jobs -p) 2> /dev/null || true' EXIT
await() {  # await NAME PID : waits for a background step, shows its log when it failed
  if ! wait "$2"; then
    tail -n 60 "$logs/$1.log"
    echo "background step $1 failed" >&2
    exit 1
  fi
}

build_debug() {
  scripts/build.sh build-debug -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON -DQV_BUILD_SERVICE=OFF -DQV_BUILD_GUI=OFF \
    -DQV_BUILD_BENCH=OFF -DQV_BUILD_TEXT=OFF -DQV_BUILD_FILES=OFF -DQV_BUILD_RULES=OFF -DQV_BUILD_WEB=OFF
}
build_asan() {
  CC=clang CXX=clang++ scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON \
    -DQV_FUZZ=ON -DQV_WERROR=ON -DQV_BUILD_BENCH=OFF -DQV_BUILD_GUI=ON
}
other_builds() { build_debug && build_asan; }

run_fuzzers() {
  for f in build-asan/fuzzers/*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    work="build-asan/corpus/$name"
    mkdir -p "$work"
    dirs=("$work")
    for d in "$top"/fuzz/*/seeds/"$name" "$top"/fuzz/*/corpus/"$name"; do [ -d "$d" ] && dirs+=("$d"); done
    echo "-- $name"
    "$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dirs[@]}" \
      > "build-asan/$name.log" 2>&1 || { tail -n 40 "build-asan/$name.log"; return 1; }
    grep -E '^stat::number_of_executed_units|^Done' "build-asan/$name.log" | tail -n 2
  done
}

step "optimised build (gcc)"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_BUILD_GUI=ON
background other-builds other_builds
builds_pid=$!
(cd build && ctest -j "$jobs" -LE "$window_labels" --timeout 300)

step "window tests on a real X server (Xvfb)"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  ctest -j "$jobs" -L "$window_labels" --timeout 300)

step "unoptimised (gcc -O0), sanitizer (clang ASan/UBSan) and fuzzing builds"
await other-builds "$builds_pid"
tail -n 3 "$logs/other-builds.log"

step "unoptimised build of the simulation (gcc -O0)"
(cd build-debug && ctest -j "$jobs" -L sim --timeout 300)

step "sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer), fuzzers beside it"
background fuzzers run_fuzzers
fuzz_pid=$!
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest -j "$jobs" --timeout 600)
# The OpenGL view on Xvfb too; leak checks off: Mesa's driver leaves a few
# blocks behind and is unloaded before the report can name them.
(cd build-asan && xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
  ctest -j "$jobs" -L '^render_gl$' --timeout 600)

step "determinism: corpus signature of every build"
sigs=$(for b in build build-debug build-asan; do "$b/quorvanta-sim" signature; done | sort -u)
echo "$sigs"
[ "$(echo "$sigs" | wc -l)" -eq 1 ] || { echo "builds disagree on the corpus" >&2; exit 1; }

step "fuzzing (clang libFuzzer, ${fuzz_seconds}s per target)"
await fuzzers "$fuzz_pid"
cat "$logs/fuzzers.log"
step "all tests passed"
