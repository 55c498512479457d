#!/usr/bin/env bash
# Wall time, user time and peak memory of the MIV workloads
# (examples/bench_*.miv) at their full sizes, run by bench/tools/MivRun.
#
#   bash bench/memory.sh [BUILD_DIR] [RUNS]
#
# Each workload runs RUNS times (default 5); the table gives the best wall
# and user times, the median and highest peak resident size (/usr/bin/time's
# "maximum resident set size", which moves by a few pages from run to run
# with where the program is loaded), and the heap peak that valgrind's massif
# reports (requested bytes plus the allocator's own, one run; "-" when
# valgrind is not installed).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
runner="$build/bench/MivRun"
if [ ! -x "$runner" ]; then
    echo "no $runner: configure with -DXMIV_BENCH=ON and build the MivRun target" >&2
    exit 2
fi
if [ ! -x /usr/bin/time ]; then
    echo "needs /usr/bin/time (Debian package time)" >&2
    exit 2
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

printf '%-16s %9s %9s %11s %11s %12s\n' workload "wall s" "user s" "RSS KB med" "RSS KB max" "heap peak B"
for file in "$here"/examples/bench_*.miv; do
    name="$(basename "$file" .miv)"
    : > "$tmp/times"
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -f '%e %U %M' -o "$tmp/one" "$runner" "$file" > /dev/null
        cat "$tmp/one" >> "$tmp/times"
    done
    wall="$(cut -d' ' -f1 "$tmp/times" | sort -g | head -1)"
    user="$(cut -d' ' -f2 "$tmp/times" | sort -g | head -1)"
    rss_med="$(cut -d' ' -f3 "$tmp/times" | sort -n | sed -n "$(((runs + 1) / 2))p")"
    rss_max="$(cut -d' ' -f3 "$tmp/times" | sort -n | tail -1)"
    heap=-
    if command -v valgrind > /dev/null; then
        valgrind --tool=massif --massif-out-file="$tmp/massif" "$runner" "$file" > /dev/null 2>&1
        heap="$(awk -F= '/^mem_heap_B=/ { h = $2 } /^mem_heap_extra_B=/ { if (h + $2 > best) best = h + $2 }
                        END { print best + 0 }' "$tmp/massif")"
    fi
    printf '%-16s %9s %9s %11s %11s %12s\n' "$name" "$wall" "$user" "$rss_med" "$rss_max" "$heap"
done
