#!/bin/bash
# Sets everything up and runs Quorvanta against a local web service and IRC
# server on loopback. Extra arguments go to the program.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build"

state=${QUORVANTA_STATE:-"$HOME/.local/state/quorvanta-local"}
mkdir -p "$state"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

pids+=("$("$top/scripts/ngircd.sh" 6667 "$state/ngircd")")
if [ -x "$top/build/quorvanta-service" ]; then
  # A local service for trying everything at once: new players may take part
  # in and organise tournaments without the public games thresholds.
  config="$state/service.conf"
  [ -f "$config" ] || printf '[game]\ntournament_join_games = 0\ntournament_organise_games = 0\n' > "$config"
  "$top/build/quorvanta-service" --port 8080 --data "$state/service" --config "$config" &
  pids+=($!)
  export QUORVANTA_SERVICE_URL=http://127.0.0.1:8080/
fi

if [ -x "$top/build/quorvanta" ]; then
  "$top/build/quorvanta" "$@"
else
  # A build without the desktop client: show the simulation.
  "$top/build/quorvanta-sim" rack --game pool --seed 1
  "$top/build/quorvanta-sim" shots --game pool --seed 1 651.232.95.490.485.
fi
