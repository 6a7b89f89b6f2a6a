#!/usr/bin/env bash
# Times a whole build of one hour of generated songs (LPCM and AC-3) against what the same work
# costs with standard tools in the same run: the ffmpeg command line doing the same audio
# conversions, plus a cp of the finished disc's bytes. Prints our time divided by that sum.
#   bench/build.sh [MINUTES_PER_SONG] [SONGS]     (default 5 x 12 = one hour)
# Run by hand; needs a built tavrel-cli (BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cli="$build_dir/src/cli/tavrel-cli"
minutes=${1:-5}
count=${2:-12}
[ -x "$cli" ] || { echo "bench/build.sh: build tavrel-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TAVREL_CONFIG_DIR="$work/config"
mkdir -p "$work/songs"

echo "generating $count songs of $minutes minutes (MP3, 44.1 kHz stereo)"
for i in $(seq -w 1 "$count"); do
  ffmpeg -nostdin -v error -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(200+10*$i)*t)*(0.7+0.3*sin(2*PI*0.5*t))|0.3*sin(2*PI*(300+10*$i)*t):s=44100:d=$((minutes * 60))" \
    -c:a libmp3lame -b:a 192k "$work/songs/song$i.mp3"
done

now() { date +%s.%N; }
elapsed() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }

printf "\n%-6s %10s %10s %8s %10s %7s\n" format tavrel ffmpeg cp "ffmpeg+cp" ratio
for format in lpcm ac3; do
  out="$work/out-$format"
  start=$(now)
  "$cli" build --yes --audio "$format" --output "$out" --temp "$work/tmp" "$work/songs" \
    >/dev/null 2>"$work/build-$format.log" || { cat "$work/build-$format.log" >&2; exit 1; }
  ours=$(elapsed "$start" "$(now)")

  mkdir -p "$work/ffmpeg-$format"
  start=$(now)
  for song in "$work"/songs/*.mp3; do
    name=$(basename "$song" .mp3)
    if [ "$format" = lpcm ]; then
      ffmpeg -nostdin -v error -y -i "$song" -ar 48000 -ac 2 -c:a pcm_s16le \
        "$work/ffmpeg-$format/$name.wav"
    else
      ffmpeg -nostdin -v error -y -i "$song" -ar 48000 -ac 2 -c:a ac3 -b:a 192k \
        "$work/ffmpeg-$format/$name.ac3"
    fi
  done
  tools=$(elapsed "$start" "$(now)")
  rm -rf "$work/ffmpeg-$format"

  start=$(now)
  cp -r "$out/VIDEO_TS" "$work/copy-$format"
  sync -f "$work/copy-$format" 2>/dev/null || true
  copy=$(elapsed "$start" "$(now)")
  rm -rf "$work/copy-$format" "$out"

  printf "%-6s %9ss %9ss %7ss %9ss %7s\n" "$format" "$ours" "$tools" "$copy" \
    "$(awk "BEGIN { printf \"%.2f\", $tools + $copy }")" \
    "$(awk "BEGIN { printf \"%.2f\", $ours / ($tools + $copy) }")"
done
