#!/bin/bash
# Starts ngircd on loopback with a configuration generated for the lobby:
# long nicks with "^" and "_", no DNS, ident or PAM.
#   scripts/ngircd.sh PORT STATE_DIR     (prints the daemon's pid)
set -eu
port=${1:-6667}
state=${2:-"${TMPDIR:-/tmp}/quorvanta-ngircd"}
mkdir -p "$state"
conf="$state/ngircd.conf"
cat > "$conf" <<CONF
[Global]
    Name = irc.quorvanta.local
    Info = Quorvanta lobby
    Listen = 127.0.0.1
    Ports = $port
    MotdPhrase = Welcome to the Quorvanta lobby
[Limits]
    MaxNickLength = 30
    MaxJoins = 50
    PingTimeout = 120
    PongTimeout = 60
    MaxPenaltyTime = ${QV_NGIRCD_MAX_PENALTY:--1}
[Options]
    PAM = no
    DNS = no
    Ident = no
    OperCanUseMode = yes
CONF
ngircd --config "$conf" --nodaemon >"$state/ngircd.log" 2>&1 &
pid=$!
# Wait until it accepts connections.
i=0
while [ $i -lt 50 ]; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  if ! kill -0 $pid 2>/dev/null; then cat "$state/ngircd.log" >&2; exit 1; fi
  sleep 0.1; i=$((i + 1))
done
echo $pid
