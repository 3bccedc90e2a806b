#!/usr/bin/env bash
# Idle cost of the game's real window under Xvfb (X11 driver), measured from outside through
# /proc: CPU time of the whole process (all threads) over a quiet interval after a settle,
# peak RSS (VmHWM), and the heap (the [heap] mapping and all anonymous memory).
#
#   bench/idle-cpu.sh [build dir] [settle seconds] [measure seconds]
#
# Cases, each in a fresh data folder holding a returning player on level 12 (tutorials done):
#   play   the play screen, nothing touched (its attention bounces run)
#   popup  the same with the hint popup open (tapped through xdotool)
#   start  exec to the first drawn frame (the splash), from the game's own log (warm: the
#          picture cache is shared by every launch)
# for each renderer (auto, software, opengl), and the same CPU/RSS figures for tuxtype
# (SDL 1.2, windowed) in the same run, as a yardstick.
# Installs what it needs (Xvfb, xdotool, tuxtype) when missing and run as root.
set -euo pipefail
build=${1:-build}
settle=${2:-5}
secs=${3:-20}
renderers=${RENDERERS:-auto software opengl}
# The game and tuxtype run on these cores (the ones kept free for benchmarks).
cpus=${CPUS:-10-14}
game=$(readlink -f "$build/lexorra")
save=$(readlink -f "$build/lexorra-save")

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
[ -x /usr/games/tuxtype ] || need+=(tuxtype)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  else
    echo "idle-cpu: missing ${need[*]} (install them, or run as root)" >&2
    exit 1
  fi
fi

work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it is ready.
taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=:$(head -1 "$work/display")
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }
heap_kib() { awk '/\[heap\]/ {h=1; next} /^[0-9a-f]+-/ {h=0} h && /^Rss:/ {s+=$2} END {print s+0}' "/proc/$1/smaps"; }
anon_kib() { awk '/^Anonymous:/ {print $2}' "/proc/$1/smaps_rollup"; }

# Prints "cpu% hwmMiB rssMiB heapMiB anonMiB" for a running pid.
measure() {
  local pid=$1 c1 c2
  if [ ! -d "/proc/$pid" ]; then
    echo "idle-cpu: the program exited before the measurement; its log ends:" >&2
    tail -5 "${log:-/dev/null}" >&2
    exit 1
  fi
  c1=$(cpu_ticks "$pid")
  sleep "$secs"
  c2=$(cpu_ticks "$pid")
  echo "$(awk -v d=$((c2 - c1)) -v t="$ticks" -v s="$secs" 'BEGIN {printf "%.2f", 100 * d / t / s}')" \
       "$(( $(kib "$pid" VmHWM) / 1024 ))" "$(( $(kib "$pid" VmRSS) / 1024 ))" \
       "$(( $(heap_kib "$pid") / 1024 ))" "$(( $(anon_kib "$pid") / 1024 ))"
}

fresh_save() {
  local dir=$1
  "$save" --data-dir "$dir" set tutorials_completed 1 --int >/dev/null
  "$save" --data-dir "$dir" set player_session_count 4 --int >/dev/null
  "$save" --data-dir "$dir" set Player_Current_Level_New 12 --protected --int >/dev/null
  "$save" --data-dir "$dir" set Player_Level_New 12 --protected --int >/dev/null
  "$save" --data-dir "$dir" set Safe_Bulb_Counter 100 --protected --int >/dev/null
}

# Starts the game; sets $pid, $log and $t0.
launch() {
  local renderer=$1 tag=$2
  local dir="$work/data-$tag-$renderer"
  if [ ! -d "$work/save" ]; then fresh_save "$work/save"; fi
  rm -rf "$dir"
  cp -r "$work/save" "$dir"
  # One picture cache for every launch, as one player's folder keeps it between runs.
  mkdir -p "$work/cache"
  ln -s "$work/cache" "$dir/cache"
  log="$work/log-$tag-$renderer.txt"
  t0=$(date +%s%3N)  # exec time, for the start case
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} taskset -c "$cpus" \
    "$game" --verbose --data-dir "$dir" --renderer "$renderer" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
}

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

printf '%-34s %8s %9s %8s %9s %9s\n' case "cpu%" "peakRSS" "RSS" "heap" "anon"
for r in $renderers; do
  launch "$r" play
  sleep "$settle"
  read -r cpu hwm rss heap anon < <(measure "$pid")
  driver=$(grep -o 'renderer: [a-z0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-34s %7s%% %6s MiB %5s MiB %5s MiB %5s MiB\n' "lexorra play screen ($r→$driver)" "$cpu" "$hwm" "$rss" "$heap" "$anon"
  stop "$pid"

  launch "$r" popup
  sleep "$settle"
  # The hint button, in window points of the 540×960 window.
  wid=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  xdotool mousemove --window "$wid" 95 660 click 1
  sleep "$settle"
  read -r cpu hwm rss heap anon < <(measure "$pid")
  printf '%-34s %7s%% %6s MiB %5s MiB %5s MiB %5s MiB\n' "lexorra hint popup open ($r)" "$cpu" "$hwm" "$rss" "$heap" "$anon"
  stop "$pid"
done

# Exec to first frame: the game logs the wall clock when it presents its first frame. One
# launch to warm up, then the median and spread of seven (bench/first-frame.sh has the steps).
for r in $renderers; do
  times=()
  for i in 0 1 2 3 4 5 6 7; do
    launch "$r" start
    for _ in $(seq 100); do grep -q 'first frame drawn' "$log" && break; sleep 0.05; done
    t1=$(grep -o 'first frame drawn.*wall clock [0-9]*' "$log" | grep -o '[0-9]*$' | head -1)
    stop "$pid"
    if [ "$i" != 0 ] && [ -n "$t1" ]; then times+=($((t1 - t0))); fi
  done
  read -r med lo hi < <(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)], v[1], v[NR]}')
  printf '%-34s %s ms median (%s–%s ms, %s warm runs)\n' "lexorra exec→first frame ($r)" "$med" "$lo" "$hi" "${#times[@]}"
done

HOME="$work" taskset -c "$cpus" /usr/games/tuxtype --window --nosound >"$work/tuxtype.log" 2>&1 &
tux=$!
pids+=("$tux")
sleep "$settle"
read -r cpu hwm rss heap anon < <(measure "$tux")
printf '%-34s %7s%% %6s MiB %5s MiB %5s MiB %5s MiB\n' "tuxtype (menu, windowed)" "$cpu" "$hwm" "$rss" "$heap" "$anon"
stop "$tux"
