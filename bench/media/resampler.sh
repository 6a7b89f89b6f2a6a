#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The 44.1 -> 48 kHz resampler (run by hand): CPU per ten minutes of 44.1 kHz stereo and the
# quality of the 16-bit result, for soxr at its default precision (what the converter uses),
# soxr at precision 16 and libswresample's own filter (the ffmpeg command line's default).
# All three run in ffmpeg's aresample filter on float input, so the resampler works in float as
# ours does; the converter's own output is checked against the first row. sox measures levels.
#   bench/media/resampler.sh [BUILD_DIR] [ROUNDS]   (default: build-bench beside the source, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-5}
work=${TMPDIR:-/tmp}/tavrel-resampler-bench
mkdir -p "$work"
ffmpeg=(ffmpeg -nostdin -v error -y)
ff() { "${ffmpeg[@]}" "$@"; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrel_media -j8 >/dev/null
libs=$(pkg-config --libs libavformat libavcodec libavutil libswresample libswscale)
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/media/media_bench.cpp" \
    "$build/src/media/libtavrel_media.a" "$build/src/mpeg/libtavrel_mpeg.a" \
    "$build/src/base/libtavrel_base.a" $libs -o "$work/media_bench"

names=(soxr-default soxr-precision16 swr-default)
filters=("aresample=48000:resampler=soxr" "aresample=48000:resampler=soxr:precision=16"
         "aresample=48000")

echo "cores: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Ten minutes of 44.1 kHz stereo float: a tone and noise (the filter's cost does not depend on
# the signal).
ten="$work/ten.f32"
[ -s "$ten" ] || ff -f lavfi -i "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=600" \
    -f lavfi -i "anoisesrc=r=44100:d=600:a=0.05" \
    -filter_complex "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2" -f f32le "$ten"
[ -s "$work/ten.wav" ] || ff -f f32le -ar 44100 -ac 2 -i "$ten" -c:a pcm_f32le "$work/ten.wav"
[ -s "$work/ten.mp3" ] || ff -f f32le -ar 44100 -ac 2 -i "$ten" -c:a libmp3lame -b:a 192k "$work/ten.mp3"

# CPU seconds of a command that works through PARTS times ten minutes, per ten minutes.
cpu() {
    local parts=$1
    shift
    /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 |
        awk -v n="$parts" '{printf "%.3f", ($1 + $2) / n}'
}
stats() { sort -n | awk '{v[NR] = $1} END {printf "%.3f / %.3f / %.3f", v[1], v[int((NR + 1) / 2)], v[NR]}'; }

echo "== CPU seconds (user + system) per ten minutes, $rounds interleaved rounds, min / median / max"
echo "(the ffmpeg rows read the ten minutes six times over, so start-up and noise weigh less)"
looped=(-stream_loop 5 -f f32le -ar 44100 -ac 2 -i "$ten")
declare -A times
for _ in $(seq "$rounds"); do
    # The same command without resampling: reading the input and the conversion to 16 bits.
    times[baseline]+="$(cpu 6 "${ffmpeg[@]}" "${looped[@]}" -c:a pcm_s16le -f null -) "
    for i in "${!names[@]}"; do
        times[${names[$i]}]+="$(cpu 6 "${ffmpeg[@]}" "${looped[@]}" -af "${filters[$i]}" \
            -c:a pcm_s16le -f null -) "
    done
    times[ours]+="$(cpu 1 "$work/media_bench" convert "$work/ten.wav" "$work/ours.wav") "
    times[mp3]+="$(cpu 1 "${ffmpeg[@]}" -i "$work/ten.mp3" -f null -) "
    times[oursMp3]+="$(cpu 1 "$work/media_bench" convert "$work/ten.mp3" "$work/ours.wav") "
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
base=$(echo "${times[baseline]}" | median)
printf '%-18s %s\n' "ffmpeg, no resampling" "$(echo "${times[baseline]}" | tr ' ' '\n' | grep . | stats)"
for name in "${names[@]}"; do
    m=$(echo "${times[$name]}" | median)
    printf '%-18s %s (median less the no-resampling run: %.3f)\n' "$name" \
        "$(echo "${times[$name]}" | tr ' ' '\n' | grep . | stats)" "$(echo "$m - $base" | bc)"
done
printf '%-18s %s (float WAV source)\n' "convertAudio" "$(echo "${times[ours]}" | tr ' ' '\n' | grep . | stats)"
printf '%-18s %s (the MP3 below to .wav)\n' "convertAudio" "$(echo "${times[oursMp3]}" | tr ' ' '\n' | grep . | stats)"
printf '%-18s %s (for scale: a 192 kbit/s MP3 decoded, no resampling)\n' "MP3 decoding" \
    "$(echo "${times[mp3]}" | tr ' ' '\n' | grep . | stats)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The RMS level of the left channel in dB after the sox effects given, from 0.5 s to 3.5 s (the
# filters' own start and end transients left out).
level() {
    local file=$1
    shift
    sox "$file" -n remix 1 "$@" trim 0.5 3 stats 2>&1 | awk '/RMS lev dB/ {print $4}'
}

echo "== quality: tones near 1, 10, 18, 19, 20, 21 kHz, -6 dBFS peak (-9.03 dB RMS), 44.1 kHz float"
echo "-> 48 kHz 16-bit"
echo "gain: output RMS less input RMS (dB); image: dB re the tone in 200 Hz around the image at"
echo "44.1 kHz - f (folded at 24 kHz); rest: dB re the tone of all but +-300 Hz around the tone"
echo "(images and the 16-bit rounding, whose floor is about -92 dB; sox's own floor is -144 dB)"
printf '%-18s %6s %9s %9s %9s %9s\n' config tone gain image@ image rest
# Where the image of a tone at f lands: 44.1 kHz - f, folded at 24 kHz (and kept 110 Hz below
# it, so that the 200 Hz band around it fits).
imageOf() {
    local image=$((44100 - $1))
    [ $image -gt 24000 ] && image=$((48000 - image))
    [ $image -gt 23890 ] && image=23890
    echo $image
}
# Not round frequencies: the rounding error of a tone whose period is a few samples falls on
# the tone's own harmonics and would hide the 16-bit floor.
for f in 997 9997 17997 18997 19997 20997; do
    src="$work/tone$f.wav"
    [ -s "$src" ] || ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*$f*t)|0.5*sin(2*PI*$f*t):s=44100:d=4" \
        -c:a pcm_f32le "$src"
    image=$(imageOf $f)
    for i in "${!names[@]}"; do
        out="$work/${names[$i]}-$f.wav"
        ff -i "$src" -af "${filters[$i]}" -c:a pcm_s16le "$out"
        tone=$(level "$out")
        printf '%-18s %6d %9.3f %9d %9.1f %9.1f\n' "${names[$i]}" "$f" \
            "$(echo "$tone + 9.031" | bc)" "$image" \
            "$(echo "$(level "$out" sinc -a 140 -t 150 $((image - 100))-$((image + 100))) - $tone" | bc)" \
            "$(echo "$(level "$out" sinc -a 140 -t 150 $((f + 300))-$((f - 300))) - $tone" | bc)"
    done
    # The converter's own output beside the first row: the largest sample difference, in LSB.
    "$work/media_bench" convert "$src" "$work/ours-$f.wav" >/dev/null
    worst=$(sox -m -v 1 "$work/ours-$f.wav" -v -1 "$work/${names[0]}-$f.wav" -n stats 2>&1 |
        awk '/^Max level|^Min level/ {v = $3 < 0 ? -$3 : $3; if (v > m) m = v} END {printf "%.0f", m * 32768}')
    printf '%-18s %6d %9.3f   (largest difference from the soxr-default row: %s LSB)\n' \
        convertAudio "$f" "$(echo "$(level "$work/ours-$f.wav") + 9.031" | bc)" "$worst"
done

echo "== the same tones through the encoders (ffmpeg's ac3 at 192k, mp2 at 224k) and decoded back:"
echo "tone level (dBFS RMS) and image re the tone (dB); the encoders' own low-pass decides"
printf '%-18s %6s %-5s %9s %9s\n' config tone codec tone image
for f in 17997 18997 19997 20997; do
    image=$(imageOf $f)
    for name in soxr-default swr-default; do
        for codec in ac3:192k mp2:224k; do
            ff -i "$work/$name-$f.wav" -c:a "${codec%:*}" -b:a "${codec#*:}" "$work/coded.${codec%:*}"
            ff -i "$work/coded.${codec%:*}" -c:a pcm_s16le "$work/decoded.wav"
            tone=$(level "$work/decoded.wav")
            printf '%-18s %6d %-5s %9.1f %9.1f\n' "$name" "$f" "${codec%:*}" "$tone" \
                "$(echo "$(level "$work/decoded.wav" sinc -a 140 -t 150 $((image - 100))-$((image + 100))) - $tone" | bc)"
        done
    done
done
