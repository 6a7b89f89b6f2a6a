#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Authoring an hour of LPCM song VOBs (one album) against copying the same VOB bytes with cat, in
# one run. Authoring reads every VOB once and rewrites the NAV packs in place, so it should stay
# close to the copy: about twice its time, most of it the scan (figures in bench/README.md).
#   bench/author/album_hour.sh [BUILD_DIR] [WORK_DIR]
# BUILD_DIR is a configured and built tree (default: build; tavrel_author, tavrel_mux and
# tavrel_base built); WORK_DIR gets ~2.8 GB of files and is removed afterwards.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../src
work=${2:-$(mktemp -d /tmp/tavrel-bench-author.XXXXXX)}
songs=15          # 15 songs of 4 minutes
seconds=240
mkdir -p "$work/in" "$work/cp"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -I"$src" "$here/author_album.cpp" "$build/src/author/libtavrel_author.a" \
    "$build/src/base/libtavrel_base.a" -o "$work/author_album"
c++ -std=c++20 -O2 -I"$src" "$here/../mux/mux_songs.cpp" "$build/src/mux/libtavrel_mux.a" \
    "$build/src/base/libtavrel_base.a" -o "$work/mux_songs"

ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v 1 \
    -c:v mpeg2video -g 1 -bf 0 -b:v 8M -maxrate 9M -bufsize 1835k -f mpeg2video "$work/in/still.m2v"
i=1
while [ $i -le $songs ]; do
    ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=d=$seconds:r=48000:a=0.3:s=$i" -ac 2 \
        -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$work/in/song$i.wav"
    i=$((i + 1))
done
"$work/mux_songs" "$work/in/still.m2v" "$work/in" "$work"/in/song*.wav
rm -f "$work"/in/song*.wav
touch "$work/in/page.sub"
sync
cat "$work"/in/*.vob >/dev/null

now() { date +%s.%N; }
start=$(now)
# cat, not cp: cp may clone the file's extents and then writes nothing.
for f in "$work"/in/*.vob; do cat "$f" >"$work/cp/$(basename "$f")"; done
sync
copied=$(echo "$(now) - $start" | bc)
rm -rf "$work/cp"

start=$(now)
TAVREL_VERBOSITY=0 "$work/author_album" "$work/disc" "$work/in/page.sub" "$work"/in/*.vob
sync
authored=$(echo "$(now) - $start" | bc)
du -sh "$work/disc/VIDEO_TS"
echo "copy: ${copied}s  authoring: ${authored}s  ratio: $(echo "scale=2; $authored / $copied" | bc)"
