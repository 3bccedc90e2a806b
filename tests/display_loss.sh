#!/usr/bin/env bash
# The display goes away under a running game (Xvfb killed): the game must end within 2 s,
# not spin, and leave its save whole. Skips (77) where Xvfb is missing (scripts/deps installs it).
# usage: display_loss.sh GAME SAVE_TOOL WORKDIR
set -uo pipefail
GAME=$1 SAVE=$2 WORK=$3
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (scripts/deps installs it)"; exit 77; }
rm -rf "$WORK"; mkdir -p "$WORK/data"
export XDG_CONFIG_HOME="$WORK/config"  # whatever a windowed run writes for the user stays here
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; }
trap cleanup EXIT

# A display number of the server's own choosing, written to a pipe when it is ready.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 640x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
xvfb=$!; pids+=("$xvfb")
read -r -t 10 -u "$fd" display || { echo "FAIL: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }

DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$GAME" --data-dir "$WORK/data" \
  --renderer software >"$WORK/game.out" 2>&1 &
game=$!; pids+=("$game")
# Up once the first frame is drawn and the start-up save is on disk.
for _ in $(seq 100); do
  grep -q "first frame drawn" "$WORK/data/lexorra.log" 2>/dev/null && [ -s "$WORK/data/preferences.json" ] && break
  kill -0 "$game" 2>/dev/null || { echo "FAIL: the game ended before the display went"; cat "$WORK/game.out"; exit 1; }
  sleep 0.1
done
grep -q "first frame drawn" "$WORK/data/lexorra.log" || { echo "FAIL: the game never drew"; exit 1; }
sleep 1  # the first screen settles

kill -9 "$xvfb"
start=$(date +%s%N)
while kill -0 "$game" 2>/dev/null; do
  if [ $(( ($(date +%s%N) - start) / 1000000 )) -gt 2000 ]; then
    cpu=$(ps -o %cpu= -p "$game" | tr -d ' ')
    echo "FAIL: the game still runs 2 s after the display went (${cpu}% CPU)"; exit 1
  fi
  sleep 0.05
done
wait "$game"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" != 139 ] || { echo "FAIL: the game crashed (exit 139) when the display went"; exit 1; }

# The save is whole: the support tool reads it from the main file and finds the first session.
"$SAVE" --data-dir "$WORK/data" get player_session_count >"$WORK/count" 2>"$WORK/save.err" || {
  echo "FAIL: the save cannot be read"; cat "$WORK/save.err"; exit 1; }
[ "$(cat "$WORK/count")" = 1 ] || { echo "FAIL: PlayerSessionCount reads $(cat "$WORK/count"), not 1"; exit 1; }
[ ! -s "$WORK/save.err" ] || { echo "FAIL: the save tool fell back: $(cat "$WORK/save.err")"; exit 1; }
grep -q "connection to the display was lost" "$WORK/game.out" || { echo "FAIL: no line says why the game ended"; cat "$WORK/game.out"; exit 1; }
echo "ok: the game ended ${ms} ms after the display went (exit $rc), save intact"
