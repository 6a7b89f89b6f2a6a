#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real tavrel under Xvfb, driven with xdotool: open a project given on the command line,
# add a song with key A through the file dialog, add the two tracks of a CUE/BIN image through
# the CD tracks dialog, save with the Save button, take a screenshot, quit, then read the saved
# project, the ripped WAV files and option.ini. Run inside xvfb-run; TAVREL_E2E_SCREENSHOT
# names a file to keep the screenshot in.
# usage: program_e2e_test.sh PATH_TO_TAVREL
set -euo pipefail
tavrel=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=0
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/config" "$work/music" "$work/home"
# Qt's file dialog keeps its history under $HOME; the user's stays untouched.
export HOME="$work/home"
# The CD's tracks go into the default temporary folder, ~/.cache/tavrel/.
unset XDG_CACHE_HOME
printf '[Tip]\nStartUp=1\n' > "$work/config/tavrel.ini"
# No name server past 127.0.0.1: the CDDB server alone, which has no e-mail address to ask with.
printf '[CD names]\nSources=CDDB\n' > "$work/config/option.ini"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 "$work/music/first.wav"
ffmpeg -v error -f lavfi -i sine=frequency=660:duration=2 "$work/music/added.wav"
# A CD image of two tracks, 2 s (150 sectors) each.
mkdir -p "$work/cd"
ffmpeg -v error -f lavfi -i sine=frequency=550:duration=4 -f s16le -ac 2 -ar 44100 "$work/cd/disc.bin"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n' \
    > "$work/cd/disc.cue"
cat > "$work/opened.prj" <<PRJ
[Title]
0=Party disc
1=Album 1 - Evening
1-1=first
[Path]
1-1=$work/music/first.wav
[Time]
1-1=00:00:01
[Duration]
1-1=1.000000
PRJ

# window NAME: the id of the visible window with exactly that title, waiting for it.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    fail "no window '$1'"
}

# click_until_shown NAME X Y: clicks the main window at (X, Y) until a window of that title
# shows (a loaded machine may still be busy with the last step when the click arrives), then
# prints its id.
click_until_shown() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")"
    for _ in $(seq 5); do
        xdotool windowfocus --sync "$main"
        xdotool mousemove $((X + $2)) $((Y + $3)) click 1
        for _ in $(seq 20); do
            xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && break 2
            sleep 0.1
        done
    done
    window "$1"
}

# gone NAME: waits until no visible window has that title (the program handled the dialog).
gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' stayed"
}

TAVREL_CONFIG_DIR="$work/config" TAVREL_CD_IMAGES="$work/cd/disc.cue" "$tavrel" "$work/opened.prj" &
pid=$!
main=$(window Tavrel)
sleep 0.5
xdotool windowfocus --sync "$main"
xdotool key a
dialog=$(window "Add audio files to audio list")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 10 "$work/music/added.wav"
xdotool key Return
gone "Add audio files to audio list"

# "Import CD tracks" sits at (555, 260), 229 x 36 on the page. The dialog loads the image after
# it shows; Return presses "Add to audio list" once the tracks are there.
# Like the Save button below, it is clicked again until the dialog shows.
dialog=$(click_until_shown "Add CD tracks to audio list" $((555 + 114)) $((72 + 260 + 18)))
for _ in $(seq 50); do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Return
    xdotool search --onlyvisible --name "^Add CD tracks to audio list\$" >/dev/null 2>&1 || break
    sleep 0.2
done
gone "Add CD tracks to audio list"
for track in 01 02; do
    wav="$work/home/.cache/tavrel/AudioTrack $track.wav"
    [ -f "$wav" ] || fail "no $wav"
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$wav")
    [ "$seconds" = "2.000000" ] || fail "$wav lasts $seconds s, not 2"
done

# The Save button sits at (727, 60) on the page, which starts 72 pixels down.
# A loaded machine may still be adding the song when the click arrives: click again until the
# dialog shows.
dialog=$(click_until_shown "Save audio DVD project" $((727 + 27)) $((72 + 60 + 18)))
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 10 "$work/saved"
xdotool key Return
gone "Save audio DVD project"
for _ in $(seq 50); do [ -f "$work/saved.prj" ] && break; sleep 0.1; done

import -window root "$work/screen.png"
[ "$(identify -format '%w' "$work/screen.png")" -gt 0 ] || fail "no screenshot"
if [ -n "${TAVREL_E2E_SCREENSHOT:-}" ]; then cp "$work/screen.png" "$TAVREL_E2E_SCREENSHOT"; fi

xdotool windowfocus --sync "$main"
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "tavrel did not end"
wait "$pid" || fail "tavrel ended with status $?"

saved="$work/saved.prj"
[ -f "$saved" ] || fail "no $saved"
expect() { grep -qxF -- "$1" "$saved" || { cat "$saved" >&2; fail "saved project lacks '$1'"; }; }
expect "0=Party disc"
expect "1=Album 1 - Evening"
expect "1-1=first"
expect "1-2=added"
expect "1-1=$work/music/first.wav"
expect "1-2=$work/music/added.wav"
expect "1-2=00:00:02"
expect "1-2=2.000000"
expect "1-3=AudioTrack 01"
expect "1-4=AudioTrack 02"
expect "1-3=$work/home/.cache/tavrel/AudioTrack 01.wav"
expect "1-4=$work/home/.cache/tavrel/AudioTrack 02.wav"
expect "1-4=00:00:01"
grep -q '^TV mode=' "$work/config/option.ini" || fail "option.ini was not written"
echo "program end-to-end: passed"
