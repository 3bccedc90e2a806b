#!/usr/bin/env bash
# lexorra-server with 10 000 hostile connections open (idle ones, ones trickling a header byte a
# second, an endless chunked body, 50 000 header fields) while a player keeps playing: prints the
# player's p50/p99 beside them and the server's peak RSS. The same script as the CTest
# server.hostile_load, at a larger scale.
#   bash bench/server-hostile.sh [IDLE] [SECONDS]    (SERVER_CPUS / CLIENT_CPUS pin each side)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
[ -x "$BUILD/server/lexorra-server" ] || cmake --build "$BUILD" --target lexorra-server
idle=${1:-10000}
seconds=${2:-30}
client=()
[ -n "${CLIENT_CPUS:-}" ] && client=(taskset -c "$CLIENT_CPUS")
server=()
[ -n "${SERVER_CPUS:-}" ] && server=(--server-cpus "$SERVER_CPUS")
# No pass/fail here: the figures are the result (a latency bound of a minute only catches a stall).
exec "${client[@]}" python3 tests/server/hostile-load.py "$BUILD/server/lexorra-server" --idle "$idle" \
  --trickle 200 --seconds "$seconds" --max-latency 60 --max-rss 100000 "${server[@]}"
