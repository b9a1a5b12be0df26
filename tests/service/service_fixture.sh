#!/bin/sh
# Starts or stops one quorvanta-service for the HTTP tests.
#   service_fixture.sh start SERVICE_EXE STATE_DIR
#   service_fixture.sh stop STATE_DIR
# start: fresh data folder, a free loopback port chosen by the service itself,
# waits until it accepts connections and leaves its base URL in STATE_DIR/url.
set -eu

# Stops the service a state folder's pid file names, if it still runs.
stop_service() {
  state=$1
  [ -f "$state/pid" ] || return 0
  pid=$(cat "$state/pid")
  rm -f "$state/pid"
  kill "$pid" 2>/dev/null || return 0
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $tries -ge 50 ]; then
      kill -9 "$pid" 2>/dev/null || true
      break
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
}

case "${1:-}" in
start)
  exe=$2
  state=$3
  # A repeated run (ctest --repeat) starts again without a stop in between.
  stop_service "$state"
  rm -rf "$state"
  mkdir -p "$state"
  # A small registration limit so the "hostas" reply can be reached; tests
  # name their client address in X-Test-Client so they do not share the limit.
  # As behind a proxy, every connection comes from one peer address, so the
  # per-address connection limit is off (bursts of 120 clients would pass it).
  cat >"$state/service.conf" <<'CONF'
[service]
registrations_per_address = 3
client_address_header = X-Test-Client
max_connections_per_address = 0
# The photo race test stores photos back to back; the quotas have a test of their own.
photo_uploads_per_name = 0
photo_uploads_per_address = 0
# Every test program that registers or logs in hashes here, as many at once
# as ctest runs (-j30 on 15 cores; a tournament test starts nine players
# together). Hashes are bounded by memory, not by cores: 8 Argon2id runs are
# 512 MiB, and more gain little (they share the memory bandwidth). The rest
# wait in line instead of being refused: 200 waiters are what 8 slots clear
# within the wait, each holds a worker (so 256 workers), and a wait ends
# before the tests' 10-second request timeout so the client hears "busy".
hash_memory_mib = 512
max_concurrent_hashes = 8
max_hash_waiters = 200
hash_wait_seconds = 8
threads = 256
CONF
  "$exe" --host 127.0.0.1 --port 0 --data "$state/data" --config "$state/service.conf" \
    --ready-file "$state/url" </dev/null >"$state/service.log" 2>&1 &
  echo $! >"$state/pid"
  tries=0
  while [ ! -s "$state/url" ]; do
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null || [ $tries -ge 100 ]; then
      echo "quorvanta-service did not start:" >&2
      cat "$state/service.log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  echo "service at $(cat "$state/url")"
  ;;
stop)
  stop_service "$2"
  ;;
*)
  echo "usage: $0 start SERVICE_EXE STATE_DIR | stop STATE_DIR" >&2
  exit 2
  ;;
esac
