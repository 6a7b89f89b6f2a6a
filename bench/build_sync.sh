#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What syncing the finished disc before it moves in costs: an hour of 48 kHz WAV songs (15 of 4
# minutes, so the conversion costs next to nothing and the writing is all) built into LPCM by
# each tavrel-cli given, rounds interleaved; printed per run are the build's wall time and that
# time plus a `sync` afterwards (what the disc costs until it is on the disk).
#   bench/build_sync.sh CLI [OTHER_CLI]   (ROUNDS default 3, WORK_DIR default /tmp)
# Give a build without the sync as OTHER_CLI to compare.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/build_sync.sh CLI [OTHER_CLI]" >&2; exit 2; }
work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/tavrel-sync.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TAVREL_CONFIG_DIR="$work/config"
mkdir -p "$work/songs"
for i in $(seq -w 1 15); do
  ffmpeg -nostdin -v error -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(200+10*$i)*t)|0.3*sin(2*PI*(300+10*$i)*t):s=48000:d=240" \
    -c:a pcm_s16le "$work/songs/song$i.wav"
done
now() { date +%s.%N; }
echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "${ROUNDS:-3}"); do
  for cli in "$@"; do
    rm -rf "$work/out" "$work/tmp"
    sync
    start=$(now)
    "$cli" build --yes --audio lpcm --output "$work/out" --temp "$work/tmp" "$work/songs" \
      >/dev/null 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
    built=$(now)
    sync
    synced=$(now)
    awk -v c="$cli" -v r="$round" -v s="$start" -v b="$built" -v y="$synced" \
      'BEGIN { printf "round %s  %s  build %.2f s  build+sync %.2f s\n", r, c, b - s, y - s }'
  done
done
echo "disc: $(du -sm "$work/out/VIDEO_TS" | cut -f1) MiB"
