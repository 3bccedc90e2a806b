#!/usr/bin/env bash
# The display goes away under a running game (Xvfb killed), once while it plays and once while
# it is quitting: the game must end within 2 s, neither spin nor crash, and leave its save
# whole. Skips (77) where Xvfb is missing (scripts/deps installs it).
# usage: display_loss.sh GAME SAVE_TOOL WORKDIR
set -uo pipefail
GAME=$1 SAVE=$2 WORK=$3
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (scripts/deps installs it)"; exit 77; }
rm -rf "$WORK"
export XDG_CONFIG_HOME="$WORK/config"  # whatever a windowed run writes for the user stays here
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; }
trap cleanup EXIT
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

# case: "playing" kills the display under a running game; "quitting" asks the game to quit
# (SIGTERM, as a session's end does) and kills the display a moment later.
run_case() {
  local name=$1 dir="$WORK/$1"
  mkdir -p "$dir/data"
  # A display number of the server's own choosing, written to a pipe when it is ready.
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 640x1000x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  local xvfb=$!; pids+=("$xvfb")
  read -r -t 10 -u "$fd" display || { echo "FAIL: Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
  DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$GAME" --data-dir "$dir/data" \
    --renderer software >"$dir/game.out" 2>&1 &
  local game=$!; pids+=("$game")
  # Up once the first frame is drawn and the start sequence has saved.
  for _ in $(seq 100); do
    "$SAVE" --data-dir "$dir/data" get player_session_count >/dev/null 2>&1 && break
    kill -0 "$game" 2>/dev/null || { echo "FAIL ($name): the game ended before the display went"; cat "$dir/game.out"; exit 1; }
    sleep 0.1
  done
  grep -q "first frame drawn" "$dir/data/lexorra.log" || { echo "FAIL ($name): the game never drew"; exit 1; }
  sleep 1  # the first screen settles
  if [ "$name" = quitting ]; then kill -TERM "$game"; sleep 0.03; fi
  kill -9 "$xvfb"
  local start; start=$(date +%s%N)
  while kill -0 "$game" 2>/dev/null; do
    if [ "$(ms_since "$start")" -gt 2000 ]; then
      echo "FAIL ($name): the game still runs 2 s after the display went ($(ps -o %cpu= -p "$game" | tr -d ' ')% CPU)"; exit 1
    fi
    sleep 0.02
  done
  wait "$game"; local rc=$?
  local ms; ms=$(ms_since "$start")
  [ "$rc" -lt 128 ] || { echo "FAIL ($name): the game died of signal $((rc - 128)) when the display went"; exit 1; }
  # The save is whole: the support tool reads it from the main file and finds the first session.
  "$SAVE" --data-dir "$dir/data" get player_session_count >"$dir/count" 2>"$dir/save.err" || {
    echo "FAIL ($name): the save cannot be read"; cat "$dir/save.err"; exit 1; }
  [ "$(cat "$dir/count")" = 1 ] || { echo "FAIL ($name): player_session_count reads $(cat "$dir/count"), not 1"; exit 1; }
  [ ! -s "$dir/save.err" ] || { echo "FAIL ($name): the save tool fell back: $(cat "$dir/save.err")"; exit 1; }
  if [ "$name" = playing ] && ! grep -q "connection to the display was lost" "$dir/game.out"; then
    echo "FAIL ($name): no line says why the game ended"; cat "$dir/game.out"; exit 1
  fi
  echo "ok ($name): the game ended ${ms} ms after the display went (exit $rc), save intact"
}

run_case playing
run_case quitting
