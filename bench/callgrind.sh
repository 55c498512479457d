#!/usr/bin/env bash
# Instruction counts of the MIV workloads (examples/bench_*.miv) under
# valgrind's callgrind, which machine load does not change.
#
#   bash bench/callgrind.sh [BUILD_DIR]      (default: build)
#
# Each workload runs at two small sizes (its count replaced in a copy of the
# file); the difference between the two runs divided by the difference in
# work gives the cost of one unit of work without the start-up and compile
# cost. Executed objects are counted by a second run with a counting
# debugger attached (MivRun --count), which sees every object the engine
# executes. Needs MivRun (configure with -DXMIV_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
run=$build/bench/MivRun
[ -x "$run" ] || { echo "MivRun not found in $build/bench (configure with -DXMIV_BENCH=ON)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions of one run.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$run" "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# Executed objects of one run.
objects() { "$run" --count "$1" | sed -n 2p; }

# fib calls for fib(n): 2 * F(n + 1) - 1.
fib_calls() {
    local n=$1 a=0 b=1 i
    for ((i = 0; i < n + 1; i++)); do local t=$((a + b)); a=$b; b=$t; done
    echo $((2 * a - 1))
}

# workload file, text to replace, small size, large size, unit
measure() {
    local name=$1 file=$2 from=$3 small=$4 large=$5 unit=$6
    local f1=$tmp/${name}_1.miv f2=$tmp/${name}_2.miv
    sed "s/$from/${from%%[0-9]*}$small/" "$root/examples/$file" > "$f1"
    sed "s/$from/${from%%[0-9]*}$large/" "$root/examples/$file" > "$f2"
    local u1=$small u2=$large
    if [ "$unit" = call ]; then u1=$(fib_calls "$small"); u2=$(fib_calls "$large"); fi
    local i1 i2 o1 o2
    i1=$(instructions "$f1"); i2=$(instructions "$f2")
    o1=$(objects "$f1"); o2=$(objects "$f2")
    local du=$((u2 - u1)) di=$((i2 - i1)) do_=$((o2 - o1))
    awk -v n="$name" -v u="$unit" -v du="$du" -v di="$di" -v do_="$do_" -v tot="$i2" -v size="$large" \
        'BEGIN { printf "%-9s %-8s %10.1f %10.1f %10.2f %14d  (size %s)\n", n, u, di / du, do_ / du, di / do_, tot, size }'
}

printf "%-9s %-8s %10s %10s %10s %14s\n" workload unit "instr/unit" "objs/unit" "instr/obj" "total instr"
measure loop     bench_loop.miv     10000000 20000 40000  pass
measure fib      bench_fib.miv      "fib 27"  14    16     call
measure sequence bench_sequence.miv 100000   20000 40000  element
measure dict     bench_dict.miv     1000000  10000 20000  round
measure append   bench_append.miv   100000   20000 40000  append
