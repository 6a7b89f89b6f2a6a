#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Scanning speed against cp: an hour of LPCM song VOBs (15 songs of 4 minutes) scanned into
# VIDEO_TS, and the same bytes copied with cp, each twice (warm page cache). Peak memory of the
# scan comes from /usr/bin/time when it is installed.
#   bench/author-scan/run.sh [BUILD_FOLDER]     (default /work/build-bench)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-/work/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrel_author tavrel_mux -j4 >/dev/null
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/author-scan/scan_bench.cpp" \
    "$build/src/mux/libtavrel_mux.a" "$build/src/author/libtavrel_author.a" \
    "$build/src/base/libtavrel_base.a" -o "$work/scan_bench"

ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v 1 \
    -c:v mpeg2video -aspect 4:3 -b:v 4M -f mpeg2video "$work/still.m2v"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=240" \
    -ac 2 -c:a pcm_s16le "$work/song.wav"
"$work/scan_bench" mux "$work/still.m2v" "$work/song.wav" "$work/song.vob" 2>/dev/null
mkdir -p "$work/in"
vobs=""
for i in $(seq 1 15); do
    cp "$work/song.vob" "$work/in/song$i.vob"
    vobs="$vobs $work/in/song$i.vob"
done
du -sh "$work/in"

# Timed twice: writing into the page cache only, and with the final sync that puts the bytes
# on the disk; each round cleans up and syncs first so rounds do not overlap.
seconds() { date +%s.%N; }
for round in 1 2 3; do
    rm -rf "$work/cp" "$work/out"
    mkdir -p "$work/cp"
    sync
    start=$(seconds)
    cp $vobs "$work/cp/"
    mid=$(seconds)
    sync
    end=$(seconds)
    echo "round $round: cp   $(echo "$mid - $start" | bc) s cached, $(echo "$end - $start" | bc) s with sync"
    rm -rf "$work/cp"
    sync
    start=$(seconds)
    /usr/bin/time -f "%U s user, %S s system, peak RSS %M KiB" \
        "$work/scan_bench" scan "$work/out" $vobs 2>"$work/log" >/dev/null
    mid=$(seconds)
    sync
    end=$(seconds)
    echo "round $round: scan $(echo "$mid - $start" | bc) s cached, $(echo "$end - $start" | bc) s with sync; $(tr '\r' '\n' < "$work/log" | tail -1)"
done
