#!/usr/bin/env bash
# Instructions per input byte of the packed-text writer (callgrind), on
# generated shapes and on given files (plain bytes, or packed blocks such as
# .bmiv files, which are expanded first).
#
#   bash bench/pack.sh [BUILD_DIR [BASE_BUILD_DIR]] [FILE...]
#
# Per input: bytes, packed size, instructions per input byte (the run on the
# input minus the run on an empty input, divided by the input's size) for
# each build. SHAPES (default: all of PackRun's shapes) and BYTES (default
# 1048576) choose the generated inputs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
shift || true
base=
if [ $# -gt 0 ] && [ -d "$1" ]; then base=$(cd "$1" && pwd); shift; fi
shapes=${SHAPES:-"random binary alpha4 run text blocks fan period"}
bytes=${BYTES:-1048576}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > "$tmp/empty"

instructions() {
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

builds=$build
[ -n "$base" ] && builds="$base $build"
printf '%-24s %9s %9s' input bytes packed
for b in $builds; do if [ "$b" = "$build" ]; then printf ' %9s' after; else printf ' %9s' before; fi; done
printf '\n'

row() {
    local name=$1 file=$2 n packed
    n=$(stat -c %s "$file")
    "$build/bench/PackRun" --write "$tmp/block" "$file"
    packed=$(stat -c %s "$tmp/block")
    printf '%-24s %9s %9s' "$name" "$n" "$packed"
    for b in $builds; do
        i0=$(instructions "$b/bench/PackRun" "$tmp/empty")
        i1=$(instructions "$b/bench/PackRun" "$file")
        awk -v a="$i0" -v c="$i1" -v n="$n" 'BEGIN { printf " %9.1f", (c - a) / n }'
    done
    printf '\n'
}

for shape in $shapes; do
    "$build/bench/PackRun" --shape-bytes "$shape" "$bytes" "$tmp/in"
    row "$shape" "$tmp/in"
done
for f in "$@"; do
    if "$build/bench/PackRun" --plain "$tmp/in" "$f" 2>/dev/null; then
        row "$(basename "$f") (expanded)" "$tmp/in"
    else
        row "$(basename "$f")" "$f"
    fi
done
