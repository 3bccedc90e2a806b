#!/usr/bin/env bash
# The installed systemd unit: `cmake --install` puts it and the program in a scratch prefix,
# systemd-analyze verifies it and rates its sandbox, and its own command line is run by hand (the
# options it passes must be the program's). Without systemd-analyze the unit is not verified and
# the test says so and skips (77).
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work/state"
cmake --install "$build" --prefix "$work/prefix" --component server >/dev/null
unit=$work/prefix/lib/systemd/system/lexorra-server.service
for f in "$unit" "$work/prefix/bin/lexorra-server" "$work/prefix/etc/lexorra-server/name-blocklist.txt"; do
  [ -e "$f" ] || { echo "not installed: $f"; exit 1; }
done

exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
read -r -a cmd <<<"${exec_line//\$\{STATE_DIRECTORY\}/$work/state}"
# A later --listen wins: a free port instead of the unit's.
"${cmd[@]}" --listen 127.0.0.1:0 --port-file "$work/port" 2>"$work/server.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 300); do [ -s "$work/port" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the unit's command line did not start:"; cat "$work/server.log"; exit 1; }
python3 -c "import sys, urllib.request; sys.exit(0 if urllib.request.urlopen('http://127.0.0.1:$(cat "$work/port")/healthz', timeout=5).status == 200 else 1)"
kill -TERM $pid
wait $pid || { echo "SIGTERM did not stop it cleanly ($?)"; cat "$work/server.log"; exit 1; }
trap - EXIT
echo "the unit's command line serves and stops cleanly on SIGTERM"

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found: the unit is not verified"
  exit 77
fi
# verify warns about unknown keys without failing: any word from it is a fault.
out=$(systemd-analyze verify "$unit" 2>&1) || { echo "systemd-analyze verify failed: $out"; exit 1; }
[ -z "$out" ] || { echo "systemd-analyze verify: $out"; exit 1; }
systemd-analyze security --offline=yes --threshold=30 "$unit" >"$work/security.txt" 2>&1 ||
  { echo "the sandbox rates worse than 3.0:"; tail -3 "$work/security.txt"; exit 1; }
echo "systemd-analyze verify: clean; $(grep -o 'Overall exposure level.*' "$work/security.txt")"
