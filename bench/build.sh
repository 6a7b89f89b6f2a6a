#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole build of one hour of MP3 (15 songs of 4 minutes, 44.1 kHz stereo, 192 kbit/s) in
# LPCM, AC-3 and MP2, side by side in one run with what the same work costs with standard
# tools: (a) the ffmpeg command line converting one song after another, (b) 16 ffmpeg processes
# at once (xargs -P 16), each followed by `cp -r` of the finished VIDEO_TS. Rounds interleave
# the three; printed are min / median / max of our time divided by (a) and by (b), the bytes
# our build writes per byte of the disc (write() calls and what reached the storage layer, from
# /proc/PID/io, and the sectors the disk took in, dirty pages flushed before and after), the
# longest stretch in which the build kept fewer than two cores busy (share of its wall time),
# and the peak RSS of builds of 15 and of 99 songs.
#   bench/build.sh [ROUNDS]        (default 3; BUILD_DIR default build/, WORK_DIR default /tmp)
# Run by hand on an otherwise quiet machine if you can; it needs about 25 GB free in WORK_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cli="$build_dir/src/cli/tavrel-cli"
rounds=${1:-3}
measure="bench/measure.py"
[ -x "$cli" ] || { echo "bench/build.sh: build tavrel-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d "${WORK_DIR:-${TMPDIR:-/tmp}}/tavrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TAVREL_CONFIG_DIR="$work/config"
mkdir -p "$work/songs" "$work/songs99"

echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "generating 15 songs of 4 minutes (MP3, 44.1 kHz stereo, 192 kbit/s)"
for i in $(seq -w 1 15); do
  ffmpeg -nostdin -v error -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(200+10*$i)*t)*(0.7+0.3*sin(2*PI*0.5*t))|0.3*sin(2*PI*(300+10*$i)*t):s=44100:d=240" \
    -c:a libmp3lame -b:a 192k "$work/songs/song$i.mp3"
done

# field NAME of the last measure.py line in FILE
field() { sed -n 's/.*\b'"$2"'=\([0-9.]*\).*/\1/p' "$1" | tail -1; }
mib() { awk "BEGIN { printf \"%.0f\", $1 / 1024 }"; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
stats() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  printf "%s / %s / %s", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'; }

ffmpeg_args() {  # FORMAT: the output options of the same conversion our build makes
  case $1 in
    lpcm) echo "-ar 48000 -ac 2 -c:a pcm_s16le -f wav" ;;
    ac3) echo "-ar 48000 -ac 2 -c:a ac3 -b:a 192k -f ac3" ;;
    mp2) echo "-ar 48000 -ac 2 -c:a mp2 -b:a 224k -f mp2" ;;
  esac
}

ours_build() {  # FORMAT SONG_FOLDER LOG [JOBS]
  rm -rf "$work/out" "$work/tmp"
  python3 "$measure" --disk "$work" "$cli" build --yes --jobs "${4:-0}" --audio "$1" --output "$work/out" \
    --temp "$work/tmp" "$2" >/dev/null 2>"$3" || { cat "$3" >&2; exit 1; }
}

copy_disc() {  # LOG: cp -r of the disc our build made
  rm -rf "$work/copy"
  python3 "$measure" cp -r "$work/out/VIDEO_TS" "$work/copy" 2>"$1"
  rm -rf "$work/copy"
}

percent() { awk "BEGIN { printf \"%.1f\", 100 * $1 / $2 }"; }
declare -A against_a against_b per_disc wall_ours wall_a wall_b rss15 storage_per_disc \
  disk_per_disc low_cpu
for round in $(seq 1 "$rounds"); do
  for format in lpcm ac3 mp2; do
    ours_build "$format" "$work/songs" "$work/ours.log"
    ours=$(field "$work/ours.log" wall)
    disc=$(du -sb "$work/out/VIDEO_TS" | cut -f1)
    wchar=$(field "$work/ours.log" wchar)
    rss15[$format]+="$(field "$work/ours.log" rss_kib) "
    per_disc[$format]+="$(ratio "$wchar" "$disc") "
    storage_per_disc[$format]+="$(ratio "$(field "$work/ours.log" write_bytes)" "$disc") "
    disk_per_disc[$format]+="$(ratio "$(field "$work/ours.log" disk_bytes)" "$disc") "
    low_cpu[$format]+="$(percent "$(field "$work/ours.log" low_cpu_longest)" "$ours") "

    rm -rf "$work/conv" && mkdir -p "$work/conv"
    python3 "$measure" bash -c 'for song in "$1"/*.mp3; do
        ffmpeg -nostdin -v error -y -i "$song" '"$(ffmpeg_args "$format")"' \
          "$2/$(basename "$song" .mp3)"; done' _ "$work/songs" "$work/conv" 2>"$work/a.log"
    copy_disc "$work/cp.log"
    a=$(awk "BEGIN { print $(field "$work/a.log" wall) + $(field "$work/cp.log" wall) }")

    rm -rf "$work/conv" && mkdir -p "$work/conv"
    python3 "$measure" bash -c 'ls "$1"/*.mp3 | xargs -P 16 -I{} sh -c '"'"'ffmpeg -nostdin -v error -y \
        -i "$1" '"$(ffmpeg_args "$format")"' "$2/$(basename "$1" .mp3)"'"'"' _ {} "$2"' \
      _ "$work/songs" "$work/conv" 2>"$work/b.log"
    copy_disc "$work/cp.log"
    b=$(awk "BEGIN { print $(field "$work/b.log" wall) + $(field "$work/cp.log" wall) }")
    rm -rf "$work/conv" "$work/out" "$work/tmp"

    wall_ours[$format]+="$ours "
    wall_a[$format]+="$a "
    wall_b[$format]+="$b "
    against_a[$format]+="$(ratio "$ours" "$a") "
    against_b[$format]+="$(ratio "$ours" "$b") "
    echo "round $round $format: ours ${ours}s, (a) ${a}s, (b) ${b}s"
  done
done

echo "99 songs (copies of the 15) for the memory of a large build"
for i in $(seq -w 1 99); do
  cp "$work/songs/song$(printf %02d $(( (10#$i - 1) % 15 + 1 ))).mp3" "$work/songs99/song$i.mp3"
done
declare -A rss99 per_disc99 rss15_8 rss99_8
for format in lpcm ac3 mp2; do
  ours_build "$format" "$work/songs99" "$work/ours99.log"
  disc=$(du -sb "$work/out/VIDEO_TS" | cut -f1)
  rss99[$format]=$(field "$work/ours99.log" rss_kib)
  per_disc99[$format]=$(ratio "$(field "$work/ours99.log" wchar)" "$disc")
  echo "99 songs $format: $(field "$work/ours99.log" wall)s, disc $disc bytes"
  # With 15 songs a worker per core is not kept busy to the end; 8 workers are, at both sizes.
  ours_build "$format" "$work/songs" "$work/ours15-8.log" 8
  rss15_8[$format]=$(field "$work/ours15-8.log" rss_kib)
  ours_build "$format" "$work/songs99" "$work/ours99-8.log" 8
  rss99_8[$format]=$(field "$work/ours99-8.log" rss_kib)
  rm -rf "$work/out" "$work/tmp"
done

echo
echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, min / median / max"
printf "%-5s | %-22s | %-22s | %-22s | %-17s | %-17s | %s\n" format "ours s" "(a) seq ffmpeg + cp s" \
  "(b) 16 ffmpeg + cp s" "ours / (a)" "ours / (b)" "written per disc byte 15 / 99; RSS MiB 15 / 99; with --jobs 8"
for format in lpcm ac3 mp2; do
  rss15_mib=$(echo "${rss15[$format]}" | tr ' ' '\n' | grep . | sort -g | tail -1 | awk '{ printf "%.0f", $1 / 1024 }')
  printf "%-5s | %-22s | %-22s | %-22s | %-17s | %-17s | %s / %s; %s / %s; %s / %s\n" "$format" \
    "$(echo "${wall_ours[$format]}" | stats)" "$(echo "${wall_a[$format]}" | stats)" \
    "$(echo "${wall_b[$format]}" | stats)" "$(echo "${against_a[$format]}" | stats)" \
    "$(echo "${against_b[$format]}" | stats)" \
    "$(echo "${per_disc[$format]}" | tr ' ' '\n' | grep . | tail -1)" "${per_disc99[$format]}" \
    "$rss15_mib" "$(mib "${rss99[$format]}")" "$(mib "${rss15_8[$format]}")" \
    "$(mib "${rss99_8[$format]}")"
done
echo
echo "ours, 15 songs, min / median / max: bytes per disc byte written by write(), reaching the"
echo "storage layer and taken in by the disk; longest stretch below two busy cores, % of wall"
for format in lpcm ac3 mp2; do
  printf "%-5s | write() %s | storage %s | disk %s | below two cores %s %%\n" "$format" \
    "$(echo "${per_disc[$format]}" | stats)" "$(echo "${storage_per_disc[$format]}" | stats)" \
    "$(echo "${disk_per_disc[$format]}" | stats)" "$(echo "${low_cpu[$format]}" | stats)"
done
