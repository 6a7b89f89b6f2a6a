#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writing the DVD image of an hour's disc (an LPCM hour: about 700 MB of VOBs) with
# `tavrel-cli burn --image` against `cp -r` of the same VIDEO_TS folder, each followed by sync,
# in interleaved rounds. The image reads every file once and writes it once, beside a few hundred
# sectors of tables, so it should stay within 1.1 times the copy (figures in bench/README.md).
#   bench/burn/image_hour.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
# BUILD_DIR holds a built tavrel-cli (default: build); WORK_DIR gets ~2.1 GB and is removed.
set -eu
build=${1:-build}
work=${2:-$(mktemp -d /tmp/tavrel-bench-burn.XXXXXX)}
rounds=${3:-5}
cli=$build/src/cli/tavrel-cli
trap 'rm -rf "$work"' EXIT
v=$work/disc/VIDEO_TS
mkdir -p "$v" "$work/disc/AUDIO_TS"

# The files of an authored hour: the image does not look inside them, so random bytes do.
block() { head -c "$1" /dev/urandom >"$2"; }
block $((12 * 2048)) "$v/VIDEO_TS.IFO"
cp "$v/VIDEO_TS.IFO" "$v/VIDEO_TS.BUP"
block $((40 * 2048)) "$v/VTS_01_0.IFO"
cp "$v/VTS_01_0.IFO" "$v/VTS_01_0.BUP"
block $((700 * 1024 * 1024)) "$v/VTS_01_1.VOB"
sync

now() { date +%s.%N; }
echo "cores: $(nproc)"
i=1
while [ "$i" -le "$rounds" ]; do
    rm -rf "$work/copy" "$work/disc.iso"
    sync
    start=$(now)
    # --reflink=never: a copy that clones extents writes nothing and would not be a peer.
    cp -r --reflink=never "$work/disc" "$work/copy"
    sync
    copied=$(echo "$(now) - $start" | bc)
    rm -rf "$work/copy"
    sync
    start=$(now)
    "$cli" burn "$work/disc" --image "$work/disc.iso" >/dev/null 2>&1
    sync
    imaged=$(echo "$(now) - $start" | bc)
    echo "round $i: cp ${copied}s  image ${imaged}s  ratio $(echo "scale=3; $imaged / $copied" | bc)"
    i=$((i + 1))
done | tee "$work/rounds"
sed -n 's/.*ratio //p' "$work/rounds" | sort -n | awk '{ r[NR] = $1 } END {
    printf "ratio min %.3f median %.3f max %.3f (%d rounds)\n", r[1], r[int((NR + 1) / 2)], r[NR], NR }'
