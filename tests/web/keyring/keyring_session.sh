#!/bin/sh
# keyring_session.sh PROGRAM [ARGS...]
#
# Runs PROGRAM with a private, unlocked Secret Service: a temporary HOME and
# XDG_RUNTIME_DIR (0700), its own session bus (dbus-run-session) and a
# gnome-keyring-daemon whose login keyring is unlocked with a throw-away
# password. Tests never touch the user's real keyring, need no display and
# work as root. PROGRAM's exit status is passed through; every process started
# here and the temporary folders are removed afterwards.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

if [ -z "${QV_KEYRING_SESSION_INNER:-}" ]; then
  # Outer half: private folders, then this script again on a new bus.
  for tool in dbus-run-session gnome-keyring-daemon dbus-send; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$0: $tool not found (install dbus and gnome-keyring)" >&2
      exit 2
    fi
  done
  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/qv-keyring.XXXXXX") || exit 2
  chmod 700 "$session_dir"
  mkdir -m 700 "$session_dir/home" "$session_dir/runtime" || exit 2

  # Every process started below inherits QV_KEYRING_SESSION_ID, so whatever
  # the bus leaves behind (a daemon still starting when PROGRAM ended, or
  # everything after a kill from outside) is found by it and ended.
  end_session() {
    for environ_file in $(grep -lzxF "QV_KEYRING_SESSION_ID=$session_dir" \
      /proc/[0-9]*/environ 2>/dev/null); do
      stray_pid=${environ_file#/proc/}
      stray_pid=${stray_pid%/environ}
      [ "$stray_pid" != "$$" ] && kill -9 "$stray_pid" 2>/dev/null
    done
    rm -rf "$session_dir"
  }
  trap 'end_session; exit 143' TERM
  trap 'end_session; exit 130' INT
  trap 'end_session; exit 129' HUP

  # Nothing of the caller's desktop session may leak in (its bus, its
  # keyring). The display stays, for GUI tests run under Xvfb. Run in the
  # background so that a signal reaches the traps at once; stdin is passed on
  # explicitly because a background job would get /dev/null.
  exec 3<&0
  QV_KEYRING_SESSION_INNER=1 QV_KEYRING_SESSION_ID="$session_dir" \
    HOME="$session_dir/home" XDG_RUNTIME_DIR="$session_dir/runtime" \
    env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL -u SSH_AUTH_SOCK \
    dbus-run-session -- "$0" "$@" <&3 3<&- &
  session_pid=$!
  exec 3<&-
  wait "$session_pid"
  status=$?
  end_session
  exit $status
fi

# Inner half: runs on the private session bus.
unset QV_KEYRING_SESSION_INNER
keyring_pid=""
# True while the process runs (an exited daemon stays a zombie until init,
# not us, reaps it).
running() {
  state=Z
  { read -r _ _ state _ <"/proc/$1/stat"; } 2>/dev/null
  [ "$state" != Z ]
}
stop_keyring() {
  if [ -n "$keyring_pid" ]; then
    kill "$keyring_pid" 2>/dev/null
    # It daemonises, so it is not our child: poll briefly, then insist.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      running "$keyring_pid" || break
      sleep 0.1
    done
    kill -9 "$keyring_pid" 2>/dev/null
    keyring_pid=""
  fi
}
trap 'stop_keyring' EXIT
trap 'stop_keyring; exit 143' TERM
trap 'stop_keyring; exit 130' INT
trap 'stop_keyring; exit 129' HUP

# --unlock reads the password from stdin and creates the login keyring on a
# first run. What it prints are NAME=value lines for the programs it serves.
keyring_env=$(printf '%s' "qv-keyring-test" |
  gnome-keyring-daemon --unlock --components=secrets) || {
  echo "$0: gnome-keyring-daemon failed to start" >&2
  exit 2
}
for assignment in $keyring_env; do
  case "$assignment" in
    [A-Za-z_]*=*) export "$assignment" ;;
  esac
done

# The daemon forks before it claims its bus name: wait for it (up to ~10 s).
secret_service_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.freedesktop.secrets 2>/dev/null | awk '/uint32/ { print $2 }'
}
tries=0
while [ -z "$keyring_pid" ] && [ $tries -lt 100 ]; do
  keyring_pid=$(secret_service_pid)
  [ -n "$keyring_pid" ] || sleep 0.1
  tries=$((tries + 1))
done
if [ -z "$keyring_pid" ]; then
  echo "$0: the Secret Service did not come up on the private bus" >&2
  exit 2
fi

"$@"
status=$?
stop_keyring
exit $status
