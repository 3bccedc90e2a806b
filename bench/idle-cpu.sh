#!/usr/bin/env bash
# Idle cost of every screen of the game's real window under Xvfb (X11 driver), measured from
# outside through /proc: CPU time of the whole process (all threads) over a quiet interval after
# a settle, peak RSS (VmHWM), the heap (the [heap] mapping and all anonymous memory), and the
# frames run and drawn from the game's own exit line. tuxtype (SDL 1.2, windowed) is measured
# the same way in each round, as a yardstick.
#
#   bench/idle-cpu.sh [build dir] [settle seconds] [measure seconds]
#
# Each screen starts in a fresh data folder (a returning player, tutorials done, no gift due)
# and is reached by a harness script (--script; a windowed run's waits are real seconds), which
# then waits untouched. The launches share one picture cache, as a returning player's folder
# keeps it; the first launch of a run fills it and is listed on its own ("first launch"): a
# player's very first start rasterises the full-screen background on the splash. Environment:
#   SCREENS    the cases, default: play popup home levelend levels settings gifts challenge
#              leaderboard wheel
#   ROUNDS     interleaved rounds (default 1); the table gives the spread over them
#   RENDERER   default auto
#   CPUS       cores the game, Xvfb and tuxtype run on (default 10-14, kept free for benchmarks)
#   STARTS     warm exec→first-frame launches (default 7; 0 skips)
#   SHOTS      a folder: a screenshot of each screen as measured goes there (the read-back and
#              the PNG raise the peak RSS by ~3.4 MiB: measure memory without it)
#   MAPS       a folder: each screen's resident memory by mapping (smaps) goes there
# Installs what it needs (Xvfb, xdotool, tuxtype) when missing and run as root.
set -euo pipefail
build=${1:-build}
settle=${2:-5}
secs=${3:-20}
screens=${SCREENS:-play popup home levelend levels settings gifts challenge leaderboard wheel}
rounds=${ROUNDS:-1}
renderer=${RENDERER:-auto}
cpus=${CPUS:-10-14}
starts=${STARTS:-7}
shots=${SHOTS:-}
maps=${MAPS:-}
game=$(readlink -f "$build/lexorra")
save=$(readlink -f "$build/lexorra-save")
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(readlink -f "$shots")
[ -n "$maps" ] && mkdir -p "$maps" && maps=$(readlink -f "$maps")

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
libs_kib() { awk '/^[0-9a-f]+-/ {l = $6 ~ /\.so/} l && /^Rss:/ {s+=$2} END {print s+0}' "/proc/$1/smaps"; }
# Resident KiB by mapping name (anonymous ones as [anon]), largest first.
by_mapping() {
  awk '/^[0-9a-f]+-/ {n = $6 == "" ? "[anon]" : $6} /^Rss:/ {r[n]+=$2} /^Anonymous:/ {a[n]+=$2}
       END {for (n in r) if (r[n]) printf "%8d %8d  %s\n", r[n], a[n], n}' "/proc/$1/smaps" | sort -rn
}

# Prints "cpu% hwmMiB rssMiB heapMiB anonMiB libsMiB" for a running pid.
measure() {
  local pid=$1 c1 c2
  if [ ! -d "/proc/$pid" ]; then
    echo "idle-cpu: ${tag:-the program} exited before the measurement; its errors and last lines:" >&2
    grep -E '^\[(error|warning)\]' "${log:-/dev/null}" | tail -5 >&2
    tail -3 "${log:-/dev/null}" >&2
    exit 1
  fi
  c1=$(cpu_ticks "$pid")
  sleep "$secs"
  c2=$(cpu_ticks "$pid")
  echo "$(awk -v d=$((c2 - c1)) -v t="$ticks" -v s="$secs" 'BEGIN {printf "%.2f", 100 * d / t / s}')" \
       "$(awk -v k="$(kib "$pid" VmHWM)" 'BEGIN {printf "%.1f", k / 1024}')" \
       "$(awk -v k="$(kib "$pid" VmRSS)" 'BEGIN {printf "%.1f", k / 1024}')" \
       "$(( $(heap_kib "$pid") / 1024 ))" "$(( $(anon_kib "$pid") / 1024 ))" \
       "$(awk -v k="$(libs_kib "$pid")" 'BEGIN {printf "%.1f", k / 1024}')"
  if [ -n "$maps" ]; then
    { echo "# rss KiB, anonymous KiB, mapping"; by_mapping "$pid"; } >"$maps/${tag:-$pid}.txt"
  fi
}

now=2026-12-23T10:00:00
setkey() { "$save" --data-dir "$1" set "${@:2}" >/dev/null; }

# A returning player on level 12, tutorials done, today's gift taken and today's challenge
# played, so no offer or calendar comes up by itself. Players past the home tutorial start
# on the home screen, the others on the play screen.
make_save() {
  local dir=$1 start=$2
  setkey "$dir" tutorials_completed 1 --int
  setkey "$dir" leaderboard_tutorial_completed 1 --int
  setkey "$dir" Player_Current_Level_New 12 --protected --int
  setkey "$dir" Player_Level_New 12 --protected --int
  setkey "$dir" levels_grand_total 11 --int
  setkey "$dir" Safe_Bulb_Counter 100 --protected --int
  setkey "$dir" reward_claim_datetime 2026-12-23T09:00:00
  setkey "$dir" spin_wheel_level_counter 3 --int
  setkey "$dir" daily_challenge_level_completed_1 1 --int
  setkey "$dir" DC_LastChallengeDay 2026-12-23T08:30:00
  if [ "$start" = home ]; then
    setkey "$dir" main_menu_tutorial_completed 1 --int
    setkey "$dir" player_session_count 2 --int
  else
    setkey "$dir" player_session_count 4 --int
  fi
}

# The harness steps that reach a case's screen (after them the script marks itself ready).
steps() {
  case $1 in
    play | first) echo "wait 3" ;;
    popup) printf 'wait 3\ntap HintButton\nwait 1\n' ;;
    levelend) printf 'wait 3\nsolve\nwait 3\n' ;;
    home) echo "wait 2" ;;
    levels) printf 'wait 3\ntap LevelsButton\nwait 1\n' ;;
    settings) printf 'wait 2\ntap SettingsButton\nwait 1\n' ;;
    gifts) printf 'wait 2\ntap DailyRewardButton\nwait 1\n' ;;
    challenge) printf 'wait 2\nopen DailyChallengeMenu\nwait 1\n' ;;
    leaderboard) printf 'wait 2\ntap LeaderboardButton\nwait 2\n' ;;
    wheel) printf 'wait 2\ntap WheelRewardButton\nwait 3.5\n' ;;
    *) echo "idle-cpu: no case $1" >&2; exit 1 ;;
  esac
}
start_of() { case $1 in first | play | popup | levelend | levels) echo play ;; *) echo home ;; esac; }
label() {
  case $1 in
    first) echo "play, first launch (no cache)" ;;
    play) echo "play screen (its bounces)" ;;
    popup) echo "hint popup over play" ;;
    levelend) echo "level end, just solved" ;;
    home) echo "home" ;;
    levels) echo "levels list" ;;
    settings) echo "settings" ;;
    gifts) echo "daily-gift calendar at rest" ;;
    challenge) echo "daily challenge" ;;
    leaderboard) echo "leaderboard (backend offline)" ;;
    wheel) echo "spin wheel at rest" ;;
    tuxtype) echo "tuxtype (menu, windowed)" ;;
    *) echo "$1" ;;
  esac
}

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# Starts the game on a case's screen (blocks until it is there); sets $pid and $log.
launch() {
  local tag=$1 dir="$work/data-$1"
  local start
  start=$(start_of "$tag")
  [ -d "$work/save-$start" ] || make_save "$work/save-$start" "$start"
  rm -rf "$dir"
  cp -r "$work/save-$start" "$dir"
  # One picture cache for every launch, as one player's folder keeps it between runs.
  mkdir -p "$work/cache"
  ln -s "$work/cache" "$dir/cache"
  {
    steps "$tag"
    echo "dump $work/ready-$tag.json"
    [ -n "$shots" ] && echo "screenshot $shots/$tag.png"
    echo "wait 86400"
  } >"$work/script-$tag.txt"
  rm -f "$work/ready-$tag.json"
  log="$work/log-$tag.txt"
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} taskset -c "$cpus" \
    "$game" --verbose --data-dir "$dir" --renderer "$renderer" --now "$now" --seed 1 \
    --script "$work/script-$tag.txt" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 300); do
    [ -s "$work/ready-$tag.json" ] && return 0
    [ -d "/proc/$pid" ] || break
    sleep 0.1
  done
  echo "idle-cpu: case $tag never got to its screen; its log ends:" >&2
  tail -5 "$log" >&2
  exit 1
}

results="$work/results.txt"
: >"$results"
for round in $(seq "$rounds"); do
  cases=$screens
  [ "$round" = 1 ] && cases="first $cases"
  for tag in $cases; do
    launch "$tag"
    shown=$(sed -n 's/.*"screen": *"\([A-Za-z]*\)".*/\1/p' "$work/ready-$tag.json" | head -1)
    sleep "$settle"
    read -r cpu hwm rss heap anon libs < <(measure "$pid")
    stop "$pid"
    frames=$(grep -o 'app: [0-9]* frames, [0-9]* drawn' "$log" | tail -1 | awk '{print $2 "/" $4}')
    driver=$(grep -o 'renderer: [a-z0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    echo "$tag $cpu $hwm $rss $heap $anon ${frames:-?} ${shown:-?} ${driver:-?} $libs" >>"$results"
  done
  HOME="$work" taskset -c "$cpus" /usr/games/tuxtype --window --nosound >"$work/tuxtype.log" 2>&1 &
  tux=$!
  pids+=("$tux")
  sleep "$settle"
  tag=tuxtype
  read -r cpu hwm rss heap anon libs < <(measure "$tux")
  stop "$tux"
  echo "tuxtype $cpu $hwm $rss $heap $anon - - - $libs" >>"$results"
done

echo "idle cost, renderer $renderer, $rounds round(s), CPU over ${secs} s after a ${settle} s settle, cores $cpus"
printf '| %-30s | %-13s | %-15s | %-13s | %-9s | %-9s | %-9s | %s\n' "screen / program" "CPU" "frames/drawn" "peak RSS MiB" "heap MiB" "anon MiB" "libs MiB" "screen, driver"
printf '| %-30s | %-13s | %-15s | %-13s | %-9s | %-9s | %-9s | %s\n' --- --- --- --- --- --- --- ---
for tag in first $screens tuxtype; do
  awk -v t="$tag" -v name="$(label "$tag")" '
    $1 == t {
      n++; c[n] = $2; h[n] = $3; hp[n] = $5; an[n] = $6; lb[n] = $10; f = f (f == "" ? "" : " ") $7; s = $8 ", " $9
    }
    function span(a, n,   lo, hi, i) {
      lo = a[1]; hi = a[1]
      for (i = 2; i <= n; i++) { if (a[i] + 0 < lo + 0) lo = a[i]; if (a[i] + 0 > hi + 0) hi = a[i] }
      return lo == hi ? lo : lo "–" hi
    }
    END {
      if (!n) exit
      printf "| %-30s | %-13s | %-15s | %-13s | %-9s | %-9s | %-9s | %s\n", name, span(c, n) " %", f, span(h, n), span(hp, n), span(an, n), span(lb, n), s
    }' "$results"
done

# Exec to first frame: the game logs the wall clock when it presents its first frame. One
# launch to warm up, then the median and spread (bench/first-frame.sh has the steps).
if [ "$starts" -gt 0 ]; then
  times=()
  [ -d "$work/save-play" ] || make_save "$work/save-play" play
  for i in $(seq 0 "$starts"); do
    dir="$work/data-start"
    rm -rf "$dir"
    cp -r "$work/save-play" "$dir"
    mkdir -p "$work/cache"
    ln -s "$work/cache" "$dir/cache"
    log="$work/log-start.txt"
    t0=$(date +%s%3N)
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} taskset -c "$cpus" \
      "$game" --verbose --data-dir "$dir" --renderer "$renderer" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do grep -q "first frame drawn" "$log" 2>/dev/null && break; sleep 0.05; done
    t1=$(grep -o 'first frame drawn.*wall clock [0-9]*' "$log" | grep -o '[0-9]*$' | head -1)
    stop "$pid"
    if [ "$i" != 0 ] && [ -n "$t1" ]; then times+=($((t1 - t0))); fi
  done
  read -r med lo hi < <(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)], v[1], v[NR]}')
  echo "exec→first frame ($renderer): $med ms median ($lo–$hi ms, ${#times[@]} warm runs)"
fi
