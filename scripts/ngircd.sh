#!/bin/bash
# Starts ngircd on loopback with a configuration generated for the lobby:
# long nicks with "^" and "_", no DNS, ident or PAM.
#   scripts/ngircd.sh PORT STATE_DIR     (prints the daemon's pid)
#
# The lobby channels of both games are made by the server at start-up, so
# nobody becomes their operator by joining first. Optional settings:
#   QV_NGIRCD_MAX_PENALTY    the flood throttle's MaxPenaltyTime (0: off)
#   QV_NGIRCD_OPERATOR       "NAME PASSWORD" of an IRC operator: after
#                            "oper NAME PASSWORD" a client is made channel
#                            operator of the lobby channels as it joins them
#   QV_NGIRCD_LOG_CAP        bytes of ngircd.log kept (16 MiB)
set -eu
port=${1:-6667}
state=${2:-"${TMPDIR:-/tmp}/quorvanta-ngircd"}
cap=${QV_NGIRCD_LOG_CAP:-16777216}
mkdir -p "$state"
conf="$state/ngircd.conf"
log="$state/ngircd.log"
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
    OperChanPAutoOp = yes
# The lobby channels (lobbyChannel in src/web/service_urls.cpp), secret as
# their clients would make them. Tournament channels ("#qvrtpl-17") are made
# at run time by their first member, who is their operator; a kick there
# touches no game (src/irc/session.cpp).
[Channel]
    Name = #qvrtpl
    Modes = +s
[Channel]
    Name = #qvrtsn
    Modes = +s
CONF
if [ -n "${QV_NGIRCD_OPERATOR:-}" ]; then
  read -r oper_name oper_password <<<"$QV_NGIRCD_OPERATOR"
  printf '[Operator]\n    Name = %s\n    Password = %s\n' "$oper_name" "$oper_password" >> "$conf"
fi

# ngircd 26.1 can write its log without end: a NUL byte hides the end of a
# client's line from it, and once a line's worth waits behind it, ngircd stops
# reading that client and spins (one core busy); when the client has gone, a
# line for it that cannot be written is logged as a "Write error" on every
# turn (about 10 MB a second) until the ping timeout closes the connection
# (PingTimeout + PongTimeout: 3 minutes). The log keeps its first $cap bytes and a
# line saying it was cut; the rest is read and dropped, so ngircd neither
# waits on a full pipe nor dies of a closed one.
cap_log() {
  # Unbuffered: each line is in the file as soon as ngircd has written it.
  stdbuf -o0 head -c "$cap"
  if [ "$(head -c 1 | wc -c)" -gt 0 ]; then
    printf '\n[ngircd.sh] the log is cut at %s bytes; the rest is dropped\n' "$cap"
    cat > /dev/null
  fi
}
# The capper lets go of this script's output at once: a caller may be
# reading it to its end ("$(scripts/ngircd.sh ...)").
exec 3> >(exec > "$log" 2>/dev/null; cap_log)
capper=$!
ngircd --config "$conf" --nodaemon >&3 2>&3 3>&- &
pid=$!
exec 3>&-
# Wait until it accepts connections.
i=0
while [ $i -lt 50 ]; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  if ! kill -0 $pid 2>/dev/null; then wait $capper 2>/dev/null || true; cat "$log" >&2; exit 1; fi
  sleep 0.1; i=$((i + 1))
done
echo $pid
