#!/usr/bin/env bash
# Wall time, user time and peak memory of the MIV workloads
# (examples/bench_*.miv) at their full sizes, run by bench/tools/MivRun.
#
#   bash bench/memory.sh [RUNS] [BUILD_DIR ...]
#
# RUNS (default 5) runs of each workload per build directory (default
# build); with several build directories the runs alternate between them,
# so that a change in machine load falls on all of them alike. One table per
# build directory: the best wall and user times, the mean and median peak
# resident size (/usr/bin/time's "maximum resident set size"), the mean
# resident size at the end of the run counted page by page (MivRun
# --resident, same number of runs), and the heap peak that valgrind's massif
# reports (requested bytes plus the allocator's own, one run; "-" without
# valgrind).
#
# Resident sizes move by up to 150 KB from run to run: where the program and
# its libraries are loaded decides which 64 KB windows of their code the
# kernel maps around the pages that run. The peak figure is moreover taken
# from counters the kernel keeps in per-CPU batches of 32 pages, so it can be
# off by 128 KB or more either way, in a way that depends on the exact number
# of pages a run touches: two programs whose true peaks differ by less than
# that can come out in either order. The end-of-run figure is exact (it
# misses only memory freed before the end, such as the compiler's nodes).
# Compare means of many runs (25 or more) taken together.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$here/build")
for build in "${builds[@]}"; do
    if [ ! -x "$build/bench/MivRun" ]; then
        echo "no $build/bench/MivRun: configure with -DXMIV_BENCH=ON and build the MivRun target" >&2
        exit 2
    fi
done
if [ ! -x /usr/bin/time ]; then
    echo "needs /usr/bin/time (Debian package time)" >&2
    exit 2
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

for file in "$here"/examples/bench_*.miv; do
    name="$(basename "$file" .miv)"
    for ((b = 0; b < ${#builds[@]}; ++b)); do : > "$tmp/times.$b.$name"; done
    for ((i = 0; i < runs; ++i)); do
        for ((b = 0; b < ${#builds[@]}; ++b)); do
            /usr/bin/time -f '%e %U %M' -o "$tmp/one" "${builds[$b]}/bench/MivRun" "$file" > /dev/null
            cat "$tmp/one" >> "$tmp/times.$b.$name"
        done
    done
done

for ((b = 0; b < ${#builds[@]}; ++b)); do
    runner="${builds[$b]}/bench/MivRun"
    echo "${builds[$b]} ($runs runs)"
    printf '%-16s %8s %8s %12s %11s %11s %12s\n' workload "wall s" "user s" "RSS KB mean" "RSS KB med" "end KB mean" "heap peak B"
    for file in "$here"/examples/bench_*.miv; do
        name="$(basename "$file" .miv)"
        times="$tmp/times.$b.$name"
        wall="$(cut -d' ' -f1 "$times" | sort -g | head -1)"
        user="$(cut -d' ' -f2 "$times" | sort -g | head -1)"
        rss_mean="$(awk '{ s += $3 } END { printf "%.0f", s / NR }' "$times")"
        rss_med="$(cut -d' ' -f3 "$times" | sort -n | sed -n "$(((runs + 1) / 2))p")"
        end_mean="$(for ((i = 0; i < runs; ++i)); do "$runner" --resident "$file" | tail -1; done |
                     awk '{ s += $1 } END { printf "%.0f", s / NR }')"
        heap=-
        if command -v valgrind > /dev/null; then
            valgrind --tool=massif --massif-out-file="$tmp/massif" "$runner" "$file" > /dev/null 2>&1
            heap="$(awk -F= '/^mem_heap_B=/ { h = $2 } /^mem_heap_extra_B=/ { if (h + $2 > best) best = h + $2 }
                            END { print best + 0 }' "$tmp/massif")"
        fi
        printf '%-16s %8s %8s %12s %11s %11s %12s\n' "$name" "$wall" "$user" "$rss_mean" "$rss_med" "$end_mean" "$heap"
    done
done
