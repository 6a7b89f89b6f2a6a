#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Responsiveness of the audio list page while 99 songs are added (each probed): the largest gap
# between two paints of the list, three rounds under Xvfb, beside ffprobe reading the same 99
# files one after the other (the work the probing does, without a window).
#   bench/gui/run.sh [BUILD_DIR] [SECONDS]   defaults: build-bench-gui, 240-second songs
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-bench-gui}
seconds=${2:-240}
cmake -S "$root" -B "$build" -DTAVREL_BENCH=ON -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target paint_gaps -j "${JOBS:-8}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=$seconds" -ac 2 -b:a 192k \
    "$work/song.mp3"
for i in $(seq -w 1 99); do cp "$work/song.mp3" "$work/song$i.mp3"; done
echo "cores: $(nproc), song: $seconds s MP3 at 192 kbit/s"
export TAVREL_CONFIG_DIR="$work/config"
mkdir -p "$TAVREL_CONFIG_DIR"
printf '[Tip]\nStartUp=1\n' > "$TAVREL_CONFIG_DIR/tavrel.ini"
for round in 1 2 3; do
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/gui/paint_gaps" "$work"/song??.mp3 \
        2>/dev/null
    start=$(date +%s.%N)
    for f in "$work"/song??.mp3; do ffprobe -v error -show_entries format=duration "$f" >/dev/null; done
    end=$(date +%s.%N)
    echo "ffprobe of the 99 files: $(echo "($end - $start) * 1000" | bc) ms"
done
