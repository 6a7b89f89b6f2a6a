#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Thumbnails of 200 JPEGs of 4000 x 3000 loading while the window keeps painting: the largest
# gap between two paints (aim: under 50 ms) and the time until the list is full, beside ffmpeg
# decoding and scaling the same 200 pictures to 140 pixels wide in one process (the peer).
#   bench/thumbnails/run.sh [BUILD_DIR] [ROUNDS]     needs xvfb-run; BUILD_DIR default: build
set -eu
build=${1:-build}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../../src
work=$(mktemp -d /tmp/tavrel-bench-thumbs.XXXXXX)
trap 'rm -rf "$work"' EXIT
libs=""
for m in ui menu project author mpeg base; do libs="$libs $build/src/$m/libtavrel_$m.a"; done
c++ -std=c++20 -O2 -fPIC -I"$src" "$here/paint_gaps.cpp" $libs \
    $(pkg-config --cflags --libs Qt6Widgets libwmf) -ljpeg -lgif -o "$work/paint_gaps"
mkdir "$work/pictures"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=4000x3000:rate=1" -frames:v 1 -q:v 2 \
    "$work/model.jpg"
for i in $(seq -w 1 200); do cp "$work/model.jpg" "$work/pictures/photo$i.jpg"; done
echo "cores: $(nproc); picture: 4000 x 3000, $(stat -c %s "$work/model.jpg") bytes, 200 copies"
now() { date +%s.%N; }
for round in $(seq 1 "$rounds"); do
  start=$(now)
  ffmpeg -nostdin -v error -threads 1 -pattern_type glob -i "$work/pictures/*.jpg" \
      -vf scale=140:-1 -f null -
  peer=$(awk "BEGIN { printf \"%.0f\", ($(now) - $start) * 1000 }")
  ours=$(TAVREL_DATA_DIR=$here/../../res xvfb-run -a -s "-screen 0 1024x768x24" \
      "$work/paint_gaps" "$work/pictures" 200)
  echo "round $round: $ours; ffmpeg $peer ms"
done
