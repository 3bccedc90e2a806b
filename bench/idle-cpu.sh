#!/usr/bin/env bash
# Idle CPU of the game's window: starts lexorra windowed, lets it settle, then reads the CPU
# time it used over a quiet interval. Run it on a real display or under Xvfb:
#   xvfb-run -a env SDL_VIDEODRIVER=x11 bench/idle-cpu.sh [build dir] [seconds]
# (SDL's offscreen driver cannot block waiting for events, so it polls and reads higher.)
set -euo pipefail
build=${1:-build}
secs=${2:-10}
data=$(mktemp -d)
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/lexorra" --data-dir "$data" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$data"' EXIT
sleep 3
ticks=$(getconf CLK_TCK)
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$pid/stat)
sleep "$secs"
read -r u2 s2 < <(awk '{print $14, $15}' /proc/$pid/stat)
cpu=$(echo "scale=2; 100 * (($u2 + $s2) - ($u1 + $s1)) / $ticks / $secs" | bc -l)
echo "idle CPU over ${secs}s: ${cpu}% of one core"
