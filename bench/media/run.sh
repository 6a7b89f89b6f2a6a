#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmarks for media/ (run by hand): probing 99 songs, converting one hour of 44.1 kHz MP3 to
# each output beside the ffmpeg command line doing the same conversion, encoding a still page.
#   bench/media/run.sh [BUILD_DIR]   (default: build-bench beside the source tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
work=${TMPDIR:-/tmp}/tavrel-media-bench
mkdir -p "$work"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrel_media -j"$(nproc)" >/dev/null
libs=$(pkg-config --libs libavformat libavcodec libavutil libswresample libswscale)
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/media/media_bench.cpp" \
    "$build/src/media/libtavrel_media.a" "$build/src/base/libtavrel_base.a" $libs \
    -o "$work/media_bench"
bench="$work/media_bench"
ff() { ffmpeg -nostdin -v error -y "$@"; }

# One hour of 44.1 kHz stereo MP3 at 192 kbit/s: two tones and some noise, so the encoder
# has something to code.
hour="$work/hour.mp3"
if [ ! -s "$hour" ]; then
    ff -f lavfi -i "sine=f=440:r=44100:d=3600" -f lavfi -i "anoisesrc=r=44100:d=3600:a=0.05" \
       -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" \
       -c:a libmp3lame -b:a 192k "$hour"
fi

echo "== conversion of one hour of 44.1 kHz MP3 (3 rounds, ours and ffmpeg alternating; best)"
# Wall-clock and CPU seconds (user + system) of one run.
timed() { /usr/bin/time -f "%e %U %S" "$@" 2>&1 >/dev/null | tail -1; }
for kind in ${KINDS:-wav ac3 mp2}; do
    case $kind in
        wav) args=(-c:a pcm_s16le) ;;
        ac3) args=(-c:a ac3 -b:a 192k) ;;
        mp2) args=(-c:a mp2 -b:a 224k) ;;
    esac
    ours=999999 theirs=999999 oursCpu=999999 theirsCpu=999999
    for _ in 1 2 3; do
        read -r wall user sys < <(timed "$bench" convert "$hour" "$work/ours.$kind")
        ours=$(echo "if ($wall < $ours) $wall else $ours" | bc)
        cpu=$(echo "$user + $sys" | bc); oursCpu=$(echo "if ($cpu < $oursCpu) $cpu else $oursCpu" | bc)
        read -r wall user sys < <(timed ffmpeg -nostdin -v error -y -i "$hour" -map 0:a:0 \
            -af aresample=resampler=soxr -ar 48000 -ac 2 "${args[@]}" "$work/theirs.$kind")
        theirs=$(echo "if ($wall < $theirs) $wall else $theirs" | bc)
        cpu=$(echo "$user + $sys" | bc); theirsCpu=$(echo "if ($cpu < $theirsCpu) $cpu else $theirsCpu" | bc)
    done
    printf '%s: wall ours %.2f s, ffmpeg %.2f s, ratio %.3f; cpu ours %.2f s, ffmpeg %.2f s, ratio %.3f\n' \
        "$kind" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" \
        "$oursCpu" "$theirsCpu" "$(echo "$oursCpu / $theirsCpu" | bc -l)"
    rm -f "$work/ours.$kind" "$work/theirs.$kind"
done

echo "== probing 99 four-minute songs (page cache warm)"
song="$work/song.mp3"
[ -s "$song" ] || ff -f lavfi -i "sine=f=440:r=44100:d=240" -c:a libmp3lame -b:a 192k "$song"
mkdir -p "$work/songs"
for i in $(seq -w 1 99); do cp -f "$song" "$work/songs/$i.mp3"; done
"$bench" probe "$work"/songs/*.mp3 >/dev/null
"$bench" probe "$work"/songs/*.mp3

echo "== still page 720x480 (mean of 20)"
ff -f lavfi -i "testsrc2=size=720x480" -frames:v 1 "$work/page.bmp"
"$bench" still "$work/page.bmp" "$work/page.m2v" ntsc 20
ff -f lavfi -i "testsrc2=size=720x576" -frames:v 1 "$work/page576.bmp"
"$bench" still "$work/page576.bmp" "$work/page576.m2v" pal 20
