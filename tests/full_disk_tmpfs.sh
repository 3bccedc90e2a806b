#!/usr/bin/env bash
# The game on a real full disk: a small tmpfs holds the data folder and a filler takes the rest
# of its space. The first save of the run fails, the banner names the cause, the game plays on;
# with space again, the next run saves and shows no banner. Skips (77) where no tmpfs can be
# mounted (not root, or a container without the right).
# usage: full_disk_tmpfs.sh GAME SAVE WORKDIR
set -euo pipefail
GAME=$1 SAVE=$2 WORK=$3
rm -rf "$WORK"; mkdir -p "$WORK/data"
[ "$(id -u)" = 0 ] || { echo "skip: needs root to mount a tmpfs"; exit 77; }
mount -t tmpfs -o size=512k,mode=0700 lexorra-full "$WORK/data" 2>/dev/null || { echo "skip: cannot mount a tmpfs"; exit 77; }
trap 'umount -l "$WORK/data" 2>/dev/null || true' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

"$SAVE" --data-dir "$WORK/data" set tutorials_completed 1 --int >/dev/null
"$SAVE" --data-dir "$WORK/data" set player_session_count 1 --int >/dev/null
"$SAVE" --data-dir "$WORK/data" set reward_claim_datetime 2026-12-23T10:00:00 >/dev/null
"$SAVE" --data-dir "$WORK/data" set Safe_Bulb_Counter 200 --int --protected >/dev/null
# Fill every byte left (dd stops with "No space left on device").
dd if=/dev/zero of="$WORK/data/filler" bs=4k 2>/dev/null || true

cat > "$WORK/full.txt" <<'SCRIPT'
wait 3
expect _saveNoticeTitle PROGRESS IS NOT BEING SAVED
expect _saveNoticeText The disk is full. Keep playing: the game keeps trying to save.
tap HintButton
wait 0.6
expect-global BulbCounter 150
screenshot full.png
SCRIPT
cat > "$WORK/freed.txt" <<'SCRIPT'
wait 3
expect-absent _saveNoticeTitle
expect-global BulbCounter 200
SCRIPT
before=$(sha256sum "$WORK/data/preferences.json")
(cd "$WORK" && "$GAME" --headless --data-dir "$WORK/data" --now 2026-12-23T10:00:00 --seed 1 --script "$WORK/full.txt")
after=$(sha256sum "$WORK/data/preferences.json")
[ "$before" = "$after" ] || { echo "FAIL: the save changed on a full disk"; exit 1; }
[ ! -e "$WORK/data/preferences.json.tmp" ] || { echo "FAIL: a partial temporary file was left"; exit 1; }
rm -f "$WORK/data/filler"
# Nothing of the first run reached the disk (it was full until the end), so the second run
# starts from the seeded 200 bulbs, and its start-up save works again.
(cd "$WORK" && "$GAME" --headless --data-dir "$WORK/data" --now 2026-12-23T10:00:00 --seed 1 --script "$WORK/freed.txt")
echo "ok: full disk reported, save untouched, next run saves"
