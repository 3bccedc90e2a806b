#!/usr/bin/env bash
# Idle CPU of the browser build (bench/web-idle-cpu.js) in Debian's Chromium, pinned like the
# desktop benchmark.
#
#   bench/web-idle-cpu.sh [build-web dir]
#
# SETTLE and SECONDS_MEASURED (default 5 and 20) set the settle and the interval; CPUS the cores
# (default 10-14). Needs the browser build (bash scripts/web build) and Playwright's driver,
# which tests/web/run installs.
set -euo pipefail
cd "$(dirname "$0")/.."
export LEXORRA_WEB_BUILD=$(readlink -f "${1:-build-web}")
[ -f "$LEXORRA_WEB_BUILD/index.html" ] || { echo "web-idle-cpu: no $LEXORRA_WEB_BUILD/index.html (bash scripts/web build)" >&2; exit 1; }
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm install --no-package-lock --no-audit --no-fund --loglevel=error >/dev/null)
fi
export NODE_PATH=$PWD/tests/web/node_modules
exec taskset -c "${CPUS:-10-14}" node bench/web-idle-cpu.js
