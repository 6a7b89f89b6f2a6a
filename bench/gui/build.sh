#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's build against tavrel-cli's: the same hour of generated songs (AC-3, PAL) built
# from the build page under Xvfb (build_paint_gaps) and by tavrel-cli build, interleaved, three
# rounds each; each round also builds once more from the program while asking the main window
# to repaint every 10 ms, and prints the largest gap between two of its paints. Three more
# builds are cancelled two seconds into the conversion: how long until each was over.
#   bench/gui/build.sh [BUILD_DIR] [MINUTES_PER_SONG] [SONGS]   (default build-bench-gui, 5 x 12)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-bench-gui}
minutes=${2:-5}
count=${3:-12}
cmake -S "$root" -B "$build" -DTAVREL_BENCH=ON -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target build_paint_gaps tavrel-cli -j "${JOBS:-8}" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TAVREL_CONFIG_DIR="$work/config" TAVREL_DATA_DIR="$root/res" TAVREL_VERBOSITY=0
mkdir -p "$TAVREL_CONFIG_DIR" "$work/songs"
printf '[Tip]\nStartUp=1\n' > "$TAVREL_CONFIG_DIR/tavrel.ini"
for i in $(seq -w 1 "$count"); do
  ffmpeg -nostdin -v error -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(200+10*$i)*t)|0.3*sin(2*PI*(300+10*$i)*t):s=44100:d=$((minutes * 60))" \
    -c:a libmp3lame -b:a 192k "$work/songs/song$i.mp3"
done
echo "cores: $(nproc), $count songs of $minutes minutes, AC-3, PAL"

now() { date +%s.%N; }
run() { xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/gui/build_paint_gaps" "$@" \
  "$work/out/" "$work/tmp/" "$work"/songs/*.mp3 2>/dev/null; }
programs=() clis=() ratios=()
for round in 1 2 3; do
  rm -rf "$work/out" "$work/tmp"
  echo "round $round: $(run)"
  rm -rf "$work/out" "$work/tmp"
  line=$(run --time-only)
  program=$(echo "$line" | sed -n 's/^program build \([0-9.]*\) s.*/\1/p')
  rm -rf "$work/out" "$work/tmp"
  start=$(now)
  "$build/src/cli/tavrel-cli" build --yes --tv pal --audio ac3 --output "$work/out" \
    --temp "$work/tmp" "$work/songs" >/dev/null 2>&1
  cli=$(awk "BEGIN { printf \"%.2f\", $(now) - $start }")
  echo "round $round: program build $program s, tavrel-cli build $cli s"
  programs+=("$program") clis+=("$cli")
  ratios+=("$(awk "BEGIN { printf \"%.3f\", $program / $cli }")")
done
for round in 1 2 3; do
  rm -rf "$work/out" "$work/tmp"
  echo "cancel $round: $(run --cancel)"
done
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "min %s median %s max %s", v[1], v[2], v[NR] }'; }
echo "program:    $(summary "${programs[@]}") s (adding the songs and the build)"
echo "tavrel-cli: $(summary "${clis[@]}") s (the whole command)"
echo "ratio per round: $(summary "${ratios[@]}")"
