#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Background decode + resample benchmark on one core (CORE=n picks it; see bench/README.md).
#   bench/images/run.sh [BUILD_DIR]     default BUILD_DIR: build-bench-images
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench-images}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=4000x3000:rate=1" -frames:v 1 -q:v 2 "$work/big.jpg"
ls -l "$work/big.jpg" | awk '{print "picture bytes:", $5}'
taskset -c "${CORE:-0}" "$build/image_bench" "$work/big.jpg" 15
