#!/usr/bin/env bash
# The storage's cost per call (own rank, the page around a player, raises, random writes) without
# the HTTP front: seeds PLAYERS players (default 1 000 000) into a fresh SQLite file, then runs
# lexorra-storage-bench on it. CPUS (a taskset list) pins it.
#   bash bench/storage-bench.sh [PLAYERS] [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
players=${1:-1000000}
shift || true
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXORRA_BENCH=ON -DLEXORRA_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target lexorra-seed-players lexorra-storage-bench >/dev/null
work=$(mktemp -d /tmp/lexorra-storage.XXXXXX)
trap 'rm -rf "$work"' EXIT
LEXORRA_SIGNING_KEY=storage-benchmark-signing-key-0123456 "$BUILD/bench/lexorra-seed-players" "$work/lexorra.db" "$players" "$work/tokens"
sync
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); else pin=(); fi
"${pin[@]}" "$BUILD/bench/lexorra-storage-bench" "$work/lexorra.db" "$players" --benchmark_min_time=2 "$@"
