#!/usr/bin/env bash
# Runs a test program inside a D-Bus session of its own, with a GNOME keyring unlocked in it, in a
# home and runtime folder of its own (removed afterwards). The keyring is started here and stopped
# by its own process id when the program ends; the session bus ends with dbus-run-session.
# Usage: keyring-session.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

if [[ ${1-} != --inside ]]; then
  for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "keyring-session: $tool is missing (scripts/install-deps)" >&2; exit 1; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/runtime" "$work/home"
  status=0
  env XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CONFIG_HOME="$work/home/.config" dbus-run-session -- "$0" --inside "$@" || status=$?
  exit "$status"
fi
shift

printf '%s' 'keyring-session-unlock' |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
keyring=$!
stop_keyring() {
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
}
trap stop_keyring EXIT

# The keyring is ready once it owns the Secret Service's name on the bus.
ready=0
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    ready=1
    break
  fi
  sleep 0.1
done
if [[ $ready != 1 ]]; then
  echo "keyring-session: the keyring did not come up" >&2
  cat "$XDG_RUNTIME_DIR/keyring.log" >&2 || true
  exit 1
fi
"$@"
