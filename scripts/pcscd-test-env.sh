#!/usr/bin/env bash
# The PC/SC test environment: a pcscd of our own with vsmartcard's virtual
# reader driver (vpcd), into which vreader-vicc puts the demo cards. vpcd
# serves two readers from one reader.conf entry, "Virtual PCD 00 00" on
# port 35963 and "Virtual PCD 00 01" on 35964: the tests use them as the
# contact slot and the contactless field of one dual-interface reader.
#   scripts/pcscd-test-env.sh start [DIR]   start it (when possible) and wait until it is up
#   scripts/pcscd-test-env.sh stop DIR      stop what start started
# DIR (or PELMORA_PCSC_ENV_DIR) holds the configuration, log and pid file.
# Without one, start makes a private folder (mktemp -d, mode 0700) and says
# which; a given folder must be a real folder (not a link) that belongs to
# the user running the script and that no one else can write (no write bit
# for group or others): the reader.conf in it tells a root pcscd which
# driver to load, and the log and pid file written there would follow any
# link another user had planted.
# Where it cannot start (pcscd or vpcd missing, no right to create
# /run/pcscd) it says so and exits 0: the PC/SC tests then skip. A pcscd
# that is already running is used as it is (the tests skip unless it has
# vpcd's reader), and stop only ever stops the pcscd that start started,
# by its process id.
set -euo pipefail

state="${2:-${PELMORA_PCSC_ENV_DIR:-}}"
socket=/run/pcscd/pcscd.comm
port=35963        # vpcd's first reader
wait_seconds=10

say() { echo "pcscd-test-env: $*"; }

refuse() {
  echo "pcscd-test-env: refusing $state: $*" >&2
  exit 2
}

# The state folder: a given one must be a real folder of our own (not a
# link, not someone else's, writable by no one else); without one, start
# makes a private one.
own_state() {
  if [ -z "$state" ]; then
    [ "$1" = start ] || { echo "usage: $0 stop DIR (the folder start printed)" >&2; exit 2; }
    state=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-pcscd-test.XXXXXXXX")
    chmod 700 "$state"
    say "state folder $state (stop with: $0 stop $state)"
    return 0
  fi
  # "link/" would follow the link.
  while [ "${#state}" -gt 1 ] && [ "${state%/}" != "$state" ]; do
    state=${state%/}
  done
  if [ ! -e "$state" ] && [ ! -L "$state" ] && [ "$1" = start ]; then
    mkdir -m 700 -- "$state" 2>/dev/null || true
  fi
  if [ -L "$state" ]; then
    refuse "a symbolic link, not a folder"
  fi
  if [ ! -d "$state" ]; then
    refuse "not a folder"
  fi
  if [ ! -O "$state" ]; then
    refuse "not owned by $(id -un)"
  fi
  local mode
  mode=$(stat -c %a -- "$state")
  if (( 8#$mode & 8#022 )); then
    refuse "writable by group or others (mode $mode; chmod go-w it, or give no folder)"
  fi
  # Nor may anyone else swap the folder for another: its parent is ours or
  # root's, and one that others can write keeps their hands off ours
  # (sticky, as /tmp).
  local parent owner
  parent=$(dirname -- "$state")
  owner=$(stat -L -c %u -- "$parent")
  mode=$(stat -L -c %a -- "$parent")
  if { [ "$owner" != 0 ] && [ "$owner" != "$(id -u)" ]; } || { (( 8#$mode & 8#022 )) && ! (( 8#$mode & 8#1000 )); }; then
    refuse "its parent $parent can be changed by others (mode $mode)"
  fi
}

# A TCP port in the listening state, from the kernel's tables.
listening() {
  local hex
  hex=$(printf '%04X' "$1")
  grep -qiE "^ *[0-9]+: [0-9A-F]+:${hex} [0-9A-F]+:0000 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# The pcscd of the pid file is still there (and is a pcscd, not a process
# that got its number since).
running() {
  [ -f "$state/pcscd.pid" ] || return 1
  local pid
  pid=$(cat "$state/pcscd.pid")
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pcscd ]
}

start() {
  if [ -S "$socket" ]; then
    say "a pcscd already serves $socket; the tests use it as it is (they need its vpcd reader)"
    return 0
  fi
  if ! command -v pcscd >/dev/null; then
    say "pcscd is not installed (scripts/setup.sh installs it); the PC/SC tests will be skipped"
    return 0
  fi
  local driver
  driver=$(dpkg -L vsmartcard-vpcd 2>/dev/null | grep -E '/libifdvpcd\.so$' | head -n 1 || true)
  if [ -z "$driver" ]; then
    say "vsmartcard-vpcd is not installed; the PC/SC tests will be skipped"
    return 0
  fi
  if ! mkdir -p /run/pcscd 2>/dev/null || [ ! -w /run/pcscd ]; then
    say "no right to create /run/pcscd (pcscd's fixed place); the PC/SC tests will be skipped"
    return 0
  fi

  mkdir -p "$state/conf"
  cat >"$state/conf/reader.conf" <<CONF
FRIENDLYNAME "Virtual PCD"
DEVICENAME   /dev/null:0x8C7B
LIBPATH      $driver
CHANNELID    0x8C7B
CONF
  pcscd --foreground --config "$state/conf" </dev/null >"$state/pcscd.log" 2>&1 &
  echo $! >"$state/pcscd.pid"

  local tries=$((wait_seconds * 10))
  while [ $tries -gt 0 ]; do
    if [ -S "$socket" ] && listening $port; then
      say "pcscd (pid $(cat "$state/pcscd.pid")) is up with vpcd on port $port"
      return 0
    fi
    if ! running; then
      break
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  say "pcscd did not come up within ${wait_seconds}s; the PC/SC tests will be skipped. Its log:"
  tail -n 20 "$state/pcscd.log" || true
  stop
  return 0
}

stop() {
  [ -f "$state/pcscd.pid" ] || return 0
  local pid
  pid=$(cat "$state/pcscd.pid")
  if running; then
    kill -TERM "$pid" 2>/dev/null || true
    local tries=50
    while kill -0 "$pid" 2>/dev/null && [ $tries -gt 0 ]; do
      sleep 0.1
      tries=$((tries - 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
    say "pcscd (pid $pid) stopped"
  fi
  rm -f "$state/pcscd.pid"
}

case "${1:-}" in
  start) own_state start; start ;;
  stop) own_state stop; stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
