#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Multiplexing an hour of LPCM songs against copying the same input bytes with cp, in one run.
# The multiplexer should be bound by the disk: at most 1.3 times the time of cp.
#   bench/mux/lpcm_hour.sh [BUILD_DIR] [WORK_DIR]
# BUILD_DIR is a configured and built tree (default: build); WORK_DIR gets ~2.2 GB of files and
# is removed afterwards (default: a fresh folder under /tmp). The songs go through the
# multiplexer in one process, as a build runs it (bench/mux/mux_songs.cpp); `tavrel-cli mux`
# per song is timed as well, which adds the program's start-up each time.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../src
cli=$build/src/cli/tavrel-cli
work=${2:-$(mktemp -d /tmp/tavrel-bench-mux.XXXXXX)}
songs=15          # 15 songs of 4 minutes
seconds=240
mkdir -p "$work/in" "$work/cp" "$work/vob" "$work/cli"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -I"$src" "$here/mux_songs.cpp" "$build/src/mux/libtavrel_mux.a" \
    "$build/src/base/libtavrel_base.a" -o "$work/mux_songs"

ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v 1 \
    -c:v mpeg2video -g 1 -bf 0 -b:v 8M -maxrate 9M -bufsize 1835k -f mpeg2video "$work/in/still.m2v"
i=1
while [ $i -le $songs ]; do
    # -bitexact keeps the header at 44 bytes.
    ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=d=$seconds:r=48000:a=0.3:s=$i" -ac 2 \
        -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$work/in/song$i.wav"
    i=$((i + 1))
done
sync
# Warm the page cache the same way for both runs.
cat "$work"/in/*.wav >/dev/null

now() { date +%s.%N; }
# Seconds for a command, its data on the disk (sync) included.
timed() {
    sync
    t0=$(now)
    "$@"
    sync
    echo "$(now) - $t0" | bc
}
copy_all() { cp "$work"/in/song*.wav "$work/cp/"; }
mux_all() { "$work/mux_songs" "$work/in/still.m2v" "$work/vob" "$work"/in/song*.wav; }
cli_all() {
    for wav in "$work"/in/song*.wav; do
        "$cli" mux --video "$work/in/still.m2v" --audio "$wav" \
            --output "$work/cli/$(basename "$wav" .wav).vob"
    done
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

in=$(du -cb "$work"/in/*.wav | tail -1 | cut -f1)
echo "input  $in bytes in $songs songs of $seconds s"
rounds=3
copies="" muxes="" clis=""
r=1
while [ $r -le $rounds ]; do
    rm -f "$work"/cp/* "$work"/vob/* "$work"/cli/*
    c=$(timed copy_all)
    m=$(timed mux_all)
    out=$(du -cb "$work"/vob/*.vob | tail -1 | cut -f1)
    l=$(timed cli_all)
    printf 'round %d: cp %.2f s, mux %.2f s (%.2f), tavrel-cli %.2f s (%.2f)\n' "$r" "$c" "$m" \
        "$(echo "$m / $c" | bc -l)" "$l" "$(echo "$l / $c" | bc -l)"
    copies="$copies $c" muxes="$muxes $m" clis="$clis $l"
    r=$((r + 1))
done
echo "output $out bytes"
c=$(median $copies) m=$(median $muxes) l=$(median $clis)
printf 'median: cp %.2f s, mux %.2f s, ratio %.2f; tavrel-cli %.2f s, ratio %.2f\n' "$c" "$m" \
    "$(echo "$m / $c" | bc -l)" "$l" "$(echo "$l / $c" | bc -l)"
