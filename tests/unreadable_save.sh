#!/usr/bin/env bash
# A save that exists but cannot be read is not damage: the game starts, says which file it
# cannot read, and leaves it alone (no set-aside copy, nothing written over it).
# usage: unreadable_save.sh GAME WORKDIR
set -euo pipefail
GAME=$1 WORK=$2
rm -rf "$WORK"; mkdir -p "$WORK/data/preferences.json"   # a folder where the file should be
echo keep > "$WORK/data/preferences.json/inside"
cat > "$WORK/script.txt" <<SCRIPT
wait 3
expect _saveNoticeTitle PROGRESS IS NOT BEING SAVED
expect _saveNoticeText Your saved progress in $WORK/data/preferences.json cannot be read: it is a folder, not a file. The game will not save over it this time.
screenshot unreadable.png
SCRIPT
(cd "$WORK" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$GAME" --headless --data-dir "$WORK/data" --now 2026-12-23T10:00:00 --script "$WORK/script.txt")
[ "$(cat "$WORK/data/preferences.json/inside")" = keep ] || { echo "FAIL: the unreadable save was touched"; exit 1; }
if ls "$WORK/data" | grep -q damaged; then echo "FAIL: an unreadable save was set aside as damaged"; exit 1; fi
[ ! -e "$WORK/data/preferences.json.tmp" ] || { echo "FAIL: a write was started"; exit 1; }
echo "ok: unreadable save reported and left alone"
