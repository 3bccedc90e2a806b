#!/usr/bin/env bash
# Load benchmark of lexorra-server: seeds PLAYERS players (default 1 000 000) straight into the
# database, starts one server on loopback and drives it with wrk (64 keep-alive connections):
# score writes with random scores (signed-token check and JSON included; most do not beat the
# player's best once the run is under way), score raises (every write a new best, the costly
# path; then again with a pause between a connection's writes), top-20 reads, own ranks, and
# random writes and own ranks at once. wrk's percentiles count the requests a stall held back, so
# one long stall shows in p99.
#   bash bench/server-load.sh [sqlite|postgres] [PLAYERS] [SECONDS]
# SERVER_CPUS and WRK_CPUS (taskset lists) give the server and wrk cores of their own, as a server
# machine and its clients would have; unset, they share whatever cores the script runs on. Pin to
# cores nothing else uses to compare runs (SERVER_CPUS=0-9 WRK_CPUS=10-14 bash bench/server-load.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-sqlite} players=${2:-1000000} seconds=${3:-10}
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXORRA_BENCH=ON -DLEXORRA_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target lexorra-server lexorra-seed-players >/dev/null
command -v wrk >/dev/null || { echo "server-load: wrk is missing (scripts/deps installs it)" >&2; exit 1; }

pin() {  # CPUS COMMAND…
  local cpus=$1; shift
  if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi
}
work=$(mktemp -d /tmp/lexorra-load.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  [ "$kind" = postgres ] && bash tests/server/pg-cluster.sh stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
export LEXORRA_SIGNING_KEY=load-benchmark-signing-key-0123456789
if [ "$kind" = postgres ]; then
  # The database runs on the server's cores: both are the server machine.
  pin "${SERVER_CPUS:-}" bash tests/server/pg-cluster.sh start "$work/pg" >/dev/null
  url=$(cat "$work/pg/url")
  [ -n "$url" ] || { echo "server-load: no PostgreSQL binaries" >&2; exit 1; }
else
  url=$work/lexorra.db
fi
echo "== $kind, $players players"
"$BUILD/bench/lexorra-seed-players" "$url" "$players" "$work/tokens"
# The seeding (and an earlier run's deleted files, which the disk discards) keeps the disk busy for
# a while: the phases start once it has settled, or the figures measure the previous run.
settle() {
  sync
  [ -r /proc/pressure/io ] || return 0
  for _ in $(seq 120); do
    awk '/^some/ { split($2, a, "="); exit !(a[2] < 1.0) }' /proc/pressure/io && return 0
    sleep 0.5
  done
  echo "server-load: the disk is still busy; the figures may suffer" >&2
}
settle
wrk_threads=$(pin "${WRK_CPUS:-}" nproc)
[ "$wrk_threads" -gt 8 ] && wrk_threads=8
if [ -n "${SERVER_CPUS:-}${WRK_CPUS:-}" ]; then
  echo "server on cores ${SERVER_CPUS:-any}, wrk on cores ${WRK_CPUS:-any} ($wrk_threads threads)"
else
  echo "server and wrk share $(nproc) cores (wrk: $wrk_threads threads)"
fi
# SERVER_BIN measures another build of the server against the same seeded data (an older one
# to compare with, say).
bin=${SERVER_BIN:-$BUILD/server/lexorra-server}
server=("$bin" --listen 127.0.0.1:0 --port-file "$work/port" --data-dir "$work/data"
  --database "$url" --server-key loadbench1 --rate-limit 0 --auth-rate-limit 0 --log-level warn)
# The phases write any score at any pace (builds from before those checks lack the options).
"$bin" --help | grep -q -- --max-score && server+=(--max-score 0 --score-rise-per-minute 0)
[ -n "${SERVER_CPUS:-}" ] && server=(taskset -c "$SERVER_CPUS" "${server[@]}")
"${server[@]}" &
pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
# The server's CPU time over a phase (user + system, in clock ticks) shows which side is the limit.
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
figures() { grep -E "Requests/sec|^ +50%|^ +99%|Non-2xx|Socket errors"; }
requests() { awk '/^ +[0-9]+ requests in/ { n += $1 } END { print n + 0 }' "$@"; }
server_cpu() {  # CPU_BEFORE REQUESTS: the server's cores in use, and its CPU time per request
  awk -v t="$(( $(cpu) - $1 ))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v n="$2" \
    'BEGIN { printf "server CPU: %.1f cores, %.1f us a request\n", t / hz / s, n ? t / hz / n * 1e6 : 0 }'
}
phase() {  # NAME SCRIPT [SCRIPT ARGUMENTS…]
  echo "-- $1"
  local before; before=$(cpu)
  pin "${WRK_CPUS:-}" wrk -t"$wrk_threads" -c64 -d"${seconds}s" --latency -s "bench/server/$2" \
    "http://127.0.0.1:$port" -- "$work/tokens" "$wrk_threads" "${@:3}" >"$work/phase"
  figures <"$work/phase"
  server_cpu "$before" "$(requests "$work/phase")"
}
phase "health checks (GET /healthz)" read.lua "/healthz"
phase "score writes, random scores (POST /v1/leaderboard/global)" write.lua
phase "score raises, each a new best (POST /v1/leaderboard/global)" raise.lua
# As fast as the server goes, a queue forms: the same raises with each connection pausing 1 ms
# after an answer show the latency at a rate a little below that.
phase "score raises, each connection pausing 1 ms between them" raise.lua 1
phase "top-20 reads (GET /v1/leaderboard/global?limit=20)" read.lua "/v1/leaderboard/global?limit=20"
# A player's own rank, as the leaderboard screen asks for it on every visit.
phase "own ranks (GET /v1/leaderboard/global/around?limit=1)" read.lua "/v1/leaderboard/global/around?limit=1"
# Both at once, as a live server sees them: 32 connections write random scores while 32 others
# read own ranks.
echo "-- random score writes (32 connections) and own ranks (32 more) at once"
before=$(cpu)
pin "${WRK_CPUS:-}" wrk -t"$(( (wrk_threads + 1) / 2 ))" -c32 -d"${seconds}s" --latency -s bench/server/write.lua \
  "http://127.0.0.1:$port" -- "$work/tokens" >"$work/mixed-writes" &
pin "${WRK_CPUS:-}" wrk -t"$(( (wrk_threads + 1) / 2 ))" -c32 -d"${seconds}s" --latency -s bench/server/read.lua \
  "http://127.0.0.1:$port" -- "$work/tokens" 1 "/v1/leaderboard/global/around?limit=1" >"$work/mixed-reads"
wait $!
for side in writes reads; do
  echo "  $side:"
  figures <"$work/mixed-$side"
done
server_cpu "$before" "$(requests "$work/mixed-writes" "$work/mixed-reads")"
