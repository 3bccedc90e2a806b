#!/usr/bin/env bash
# Exec to the first drawn frame (the splash) of the real game under Xvfb (X11 driver), warm,
# several runs, with the time of each start-up step the game logs (--verbose).
#
#   bench/first-frame.sh [build dir] [runs]
#
# Prints, per step, the median and the spread (min–max) in ms after exec. Set CPUS to pin the
# game (default 10-14, the cores kept free for benchmarks) and RENDERER to choose one.
set -euo pipefail
build=${1:-build}
runs=${2:-11}
cpus=${CPUS:-10-14}
renderer=${RENDERER:-auto}
game=$(readlink -f "$build/lexorra")
save=$(readlink -f "$build/lexorra-save")
command -v Xvfb >/dev/null || { echo "first-frame: Xvfb is missing" >&2; exit 1; }

work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it is ready.
taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=:$(head -1 "$work/display")
export DISPLAY=$display

# A returning player on level 12, so the play screen comes after the splash as usual.
"$save" --data-dir "$work/save" set tutorials_completed 1 --int >/dev/null
"$save" --data-dir "$work/save" set player_session_count 4 --int >/dev/null
"$save" --data-dir "$work/save" set Player_Current_Level_New 12 --protected --int >/dev/null
"$save" --data-dir "$work/save" set Player_Level_New 12 --protected --int >/dev/null

steps=(main "SDL video up" "window up" "game ready" "scene built" "first frame drawn")
: >"$work/all.txt"
for i in $(seq 0 "$runs"); do
  dir="$work/data"
  rm -rf "$dir"
  cp -r "$work/save" "$dir"
  # Keep the picture cache between runs: a warm start is the one measured.
  [ -d "$work/cache" ] && cp -r "$work/cache" "$dir/cache"
  log="$work/log.txt"
  t0=$(date +%s%3N)
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} taskset -c "$cpus" \
    "$game" --verbose --data-dir "$dir" --renderer "$renderer" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do grep -q 'first frame drawn' "$log" && break; sleep 0.02; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -d "$dir/cache" ]; then rm -rf "$work/cache"; cp -r "$dir/cache" "$work/cache"; fi
  [ "$i" = 0 ] && continue  # the first run warms the page cache and the picture cache
  for s in "${steps[@]}"; do
    t=$(grep -F "$s" "$log" | grep -o 'wall clock [0-9]*' | head -1 | grep -o '[0-9]*$' || true)
    if [ -n "$t" ]; then echo "$s|$((t - t0))" >>"$work/all.txt"; fi
  done
done

printf '%-20s %8s %14s  (%s runs, %s, cores %s)\n' step median spread "$runs" "$renderer" "$cpus"
for s in "${steps[@]}"; do
  { grep -F "$s|" "$work/all.txt" || true; } | cut -d'|' -f2 | sort -n | awk -v s="$s" '
    {v[NR] = $1} END {
      if (NR == 0) { printf "%-20s %8s\n", s, "?"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-20s %6s ms %6s–%s ms\n", s, m, v[1], v[NR] }'
done
