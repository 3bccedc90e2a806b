#!/usr/bin/env bash
# Two games on one save folder: the second says in one line that the game is already running
# and exits 1, the first goes on untouched, and once it has quit the folder is free again.
# usage: second_instance.sh GAME WORKDIR
set -uo pipefail
GAME=$1 WORK=$2
rm -rf "$WORK"; mkdir -p "$WORK/data"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
echo quit > "$WORK/quit.txt"
first=""
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null' EXIT

"$GAME" --headless --data-dir "$WORK/data" >"$WORK/first.out" 2>&1 &
first=$!
for _ in $(seq 200); do [ -s "$WORK/data/preferences.json" ] && break; sleep 0.05; done
[ -s "$WORK/data/preferences.json" ] || { echo "FAIL: the first game never saved"; cat "$WORK/first.out"; exit 1; }
# Its start saves more than once (the launch count, then what the first screens settle): take the
# save once it has stood still for a second, so only the second game could change it afterwards.
before=$(cat "$WORK/data/preferences.json")
for _ in $(seq 20); do
  sleep 1
  now=$(cat "$WORK/data/preferences.json")
  [ "$now" = "$before" ] && break
  before=$now
done

for mode in --headless ""; do  # a script run, and a windowed launch (offscreen: no window to see)
  "$GAME" $mode --data-dir "$WORK/data" --script "$WORK/quit.txt" >"$WORK/second.out" 2>"$WORK/second.err"
  rc=$?
  [ "$rc" = 1 ] || { echo "FAIL: the second game ${mode:-windowed} exited $rc, not 1"; cat "$WORK/second.err"; exit 1; }
  [ "$(wc -l <"$WORK/second.err")" = 1 ] || { echo "FAIL: not one line:"; cat "$WORK/second.err"; exit 1; }
  grep -q "already running" "$WORK/second.err" || { echo "FAIL: the line does not say so: $(cat "$WORK/second.err")"; exit 1; }
done
kill -0 "$first" 2>/dev/null || { echo "FAIL: the first game ended"; exit 1; }
[ "$(cat "$WORK/data/preferences.json")" = "$before" ] || { echo "FAIL: the second game wrote the save"; exit 1; }

kill -TERM "$first"; wait "$first"; first=""
"$GAME" --headless --data-dir "$WORK/data" --script "$WORK/quit.txt" >"$WORK/third.out" 2>&1 || {
  echo "FAIL: the folder is still taken after the first game quit"; cat "$WORK/third.out"; exit 1; }
echo "ok: one game per save folder"
