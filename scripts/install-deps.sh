#!/bin/sh
# Installs every Debian 12 package the project needs to build, run and test.
# Idempotent; run as root (or through sudo) on a fresh machine.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
  qt6-qpa-plugins qtkeychain-qt6-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  libcpp-httplib-dev libmicrohttpd-dev libsqlite3-dev libsodium-dev libjpeg-dev nginx openssl curl sqlite3
  ngircd xvfb xauth imagemagick xdotool dbus dbus-x11 gnome-keyring
  fonts-dejavu-core
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# ngircd's package starts a system-wide daemon on port 6667; we never use it.
$SUDO sh -c 'printf "#!/bin/sh\nexit 101\n" > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d'
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
$SUDO rm -f /usr/sbin/policy-rc.d
echo "install-deps: installed$missing"
