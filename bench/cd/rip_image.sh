#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `tavrel-cli rip` of every track of a generated CUE/BIN image against `cp` of its BIN,
# interleaved rounds, each followed by `sync`; prints min/median/max of both and of the ratio.
#   bench/cd/rip_image.sh [MINUTES] [TRACKS] [ROUNDS]     (default 20 minutes, 5 tracks, 5 rounds)
# Run by hand; needs a built tavrel-cli (BUILD_DIR, default build/) and sox.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
cli="$build_dir/src/cli/tavrel-cli"
minutes=${1:-20}
tracks=${2:-5}
rounds=${3:-5}
[ -x "$cli" ] || { echo "bench/cd/rip_image.sh: build tavrel-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-rip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# No option.ini: the CDDB server is not asked, so only the rip is timed.
export TAVREL_CONFIG_DIR="$work/config" XDG_DATA_HOME="$work/data"

seconds=$((minutes * 60 / tracks))
echo "generating $tracks tracks of $seconds s (44.1 kHz 16-bit stereo) as disc.cue/disc.bin"
: >"$work/disc.bin"
echo 'FILE "disc.bin" BINARY' >"$work/disc.cue"
for i in $(seq 1 "$tracks"); do
  start=$(( (i - 1) * seconds ))
  printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n' "$i" $((start / 60)) $((start % 60)) \
    >>"$work/disc.cue"
  sox -n -r 44100 -c 2 -b 16 -e signed -t raw - synth "$seconds" sine $((200 + 50 * i)) \
    >>"$work/disc.bin"
done
size=$(stat -c %s "$work/disc.bin")
echo "BIN: $((size / 1024 / 1024)) MiB; $(nproc) cores; $(uname -r)"

now() { date +%s.%N; }
elapsed() { awk "BEGIN { printf \"%.3f\", $2 - $1 }"; }
: >"$work/times"
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/cp" "$work/rip"
  mkdir -p "$work/cp"
  sync
  start=$(now)
  cp "$work/disc.bin" "$work/cp/"
  sync
  copy=$(elapsed "$start" "$(now)")

  sync
  start=$(now)
  "$cli" rip "$work/disc.cue" --output "$work/rip" >/dev/null 2>"$work/rip.log" ||
    { cat "$work/rip.log" >&2; exit 1; }
  sync
  rip=$(elapsed "$start" "$(now)")
  echo "$copy $rip $(awk "BEGIN { print $rip / $copy }")" >>"$work/times"
  printf "round %d: cp %.3f s, rip %.3f s, ratio %.2f\n" "$round" "$copy" "$rip" \
    "$(awk "BEGIN { print $rip / $copy }")"
done

stats() {  # column N of $work/times -> "min median max"
  awk "{ print \$$1 }" "$work/times" | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.3f %.3f %.3f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}
read -r cmin cmed cmax <<<"$(stats 1)"
read -r rmin rmed rmax <<<"$(stats 2)"
read -r qmin qmed qmax <<<"$(stats 3)"
printf "\n%-6s %8s %8s %8s\n" "" min median max
printf "%-6s %8s %8s %8s\n" cp "$cmin" "$cmed" "$cmax" rip "$rmin" "$rmed" "$rmax" \
  ratio "$qmin" "$qmed" "$qmax"
