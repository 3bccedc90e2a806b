#!/usr/bin/env bash
# A private PostgreSQL for the server tests: `start STATE_DIR` initialises and starts a throw-away
# cluster on a free loopback port and writes its URL to STATE_DIR/url; `stop STATE_DIR` stops it
# and deletes it. Without the PostgreSQL binaries `start` writes no URL and the tests skip.
# The machine's own clusters are never touched.
set -euo pipefail
cmd=$1 state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
as_pg() {
  if [ "$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "$1"; else bash -c "$1"; fi
}
case $cmd in
start)
  mkdir -p "$state"; rm -f "$state/url"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then echo "pg-cluster: no PostgreSQL binaries, skipping"; exit 0; fi
  if [ -f "$state/dir" ]; then "$0" stop "$state" || true; fi
  d=$(mktemp -d /tmp/lexorra-pg.XXXXXX)
  [ "$(id -u)" = 0 ] && chown postgres "$d"
  echo "$d" > "$state/dir"
  as_pg "$bin/initdb -D $d/data -A trust -U lexorra >$d/initdb.log 2>&1"
  # The free port is only free when asked: on a busy machine another process may take it before
  # the cluster binds it, so a failed start tries again on a new one (and shows why it failed).
  started=""
  for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    if as_pg "$bin/pg_ctl -D $d/data -o '-p $port -k $d -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200' -l $d/log -w start >/dev/null"; then
      started=1; break
    fi
    echo "pg-cluster: start $attempt on port $port failed:" >&2
    tail -n 5 "$d/log" >&2 || true
  done
  [ -n "$started" ] || exit 1
  "$bin/psql" -q -h 127.0.0.1 -p "$port" -U lexorra postgres -c 'create database lexorra_test' >/dev/null
  echo "postgresql://lexorra@127.0.0.1:$port/lexorra_test" > "$state/url"
  echo "pg-cluster: $(cat "$state/url")"
  ;;
stop)
  [ -f "$state/dir" ] || exit 0
  d=$(cat "$state/dir")
  if [ -n "$bin" ] && [ -d "$d/data" ]; then as_pg "$bin/pg_ctl -D $d/data -m fast -w stop >/dev/null" || true; fi
  rm -rf "$d" "$state/dir" "$state/url"
  ;;
*) echo "usage: pg-cluster.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
