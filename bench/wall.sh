#!/usr/bin/env bash
# Wall time of every benchmark shape (bench/shapes/) at a size that runs
# for a noticeable time, side by side for two builds, with hyperfine
# (several runs each, the two builds' runs one after the other per shape).
# Prints the median wall time of each build and their ratio, and the mean
# CPU time (user + system) of each, which a loaded machine moves less.
#
#   bash bench/wall.sh BEFORE_BUILD [AFTER_BUILD] [RUNS] [SHAPE ...]
#
# (AFTER_BUILD defaults to build, RUNS to 7.) Each build directory needs
# bench/MivRun and bin/RunXMIV with the library beside it. The shapes check
# their results as in bench/callgrind.sh: a wrong result stops the bench.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
before=$(cd "${1:?usage: wall.sh BEFORE_BUILD [AFTER_BUILD] [RUNS] [SHAPE ...]}" && pwd)
after=$(cd "${2:-$root/build}" && pwd)
runs=${3:-7}
shift $(( $# < 3 ? $# : 3 ))
only=("$@")
command -v hyperfine >/dev/null || { echo "needs hyperfine" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name      size     expected result (of N)
table="
loops_stack 1000000  N
loops_var   1000000  N
for_stack   1000000  N*(N+1)/2
for_var     1000000  N*(N+1)/2
while_stack 1000000  N
while_var   1000000  N
repeat_stack 1000000 N
repeat_var  1000000  N
with_stack  10000    N*5050
with_var    10000    N*5050
for_two     1000000  N*(N+1)/2+N
while_names 1000000  N
repeat_mid  1000000  3*N-2
with_strings 10000   N*292
for_if      1000000  N
for_down    1000000  2*N+N*(N+1)/2
loops_if    1000000  3*N-10
repeat_else 1000000  N*(N+1)/2+N
loops_nested 200000  10*N
with_text_cmp 10000  N
with_two    10000    N*5150
with_reals  10000    N*2525
with_text_order 10000 N*55045
with_real_cmp 10000  N*2575
for_nested  200000   10*N
nested_long 10000    5050*N
nested_triple 50000  30*N
nested_names 200000  10*N
repeat_over_loops 200000 4*N
while_nested 200000  10*N
for_while_nested 200000 10*N
until_nested 200000  10*N
repeat_nested 200000 10*N
fib_if      27       fib
fib_goend   27       fib
fib_switch  27       fib
fib_args    27       fib
fib_mutual  27       fib
fib_dict    27       fib
fib_ifelse  27       fib
proc_loop   500000   N*3
binom       100      N*(N-1)*(N-2)/6
tak         40       tak
rec_ack     500      2*N+3
rec_local   24       fib
rec_local_glob 24    fib
rec_local2  24       fib
rec_hanoi   17       hanoi
string_append 100000 N*20
dict_names  1000000  N*2
dict_text   20000    N*(N+1)/2
seq_sum     1000000  N*(N+1)/2
seq_gather  1000000  N
seq_append  200000   N
seq_texts   100000   N
x_fib       22       fib
x_call_loop 200000   N
x_call_if_loop 200000 N
x_if_loop   100000   N
x_data      20000    N
x_call_args 100000   N
x_call_nested 300    N*N
x_if_elseif 100000   N
x_while_if  100000   N
x_data1     20000    N
x_data3     20000    N
x_data_str  20000    N
x_call_locals 100000 N
x_call_exprs 100000  N
x_data_fn   20000    N
x_data_dec  20000    N
x_data_two  20000    N
x_data_arg  20000    N
x_data_deep 20000    N
for_step    1000000  N*(N+1)
for_down_step 1000000 2*N-N/3
loops_text  1000000  N-1
loops_lookup 1000000 3*N
dict_below  1000000  3*N
while_and   1000000  N
while_or    1000000  2*N
for_proc    1000000  N*(N+1)/2
proc_args4  1000000  N*(N+1)/2+5*N
rec_exec    27       fib
seq_computed 1000000 N*(N+1)
x_rec2      22       fib
x_ifelse_call 200000 N
x_while_call 200000  N
x_call_text 200000   N
x_seq_sum   100000   N*(N+1)
empty_noloader -     -
empty_loader -       -
rec_local_mutual 24  fib
rec_trib    22       trib
with_mixed  10000    N*3825/2+N*40
with_real_range 10000 N*51049
with_text_ne 10000   N*99
rec_exec_arg 27      fib
x_rec3      22       fib
x_call_mixed 200000  N*(N+1)/2
x_seq_texts 100000   N
while_eq    1000000  N
loops_sub3  1000000  -3*N
x_seq_fn    100000   N*(N+1)/2
x_call_label 200000  N*2
rec_lucas   27       fib2
rec_paths   40       (N+4)*(N+3)*(N+2)*(N+1)/24
rec_args4   27       fib
rec_list    25       fib
rec_exec_two 40      (N+4)*(N+3)*(N+2)*(N+1)/24
"

. "$here/shape-values.sh"

command_for() {  # build, name, file
    case $2 in
    empty_noloader) echo "$1/bin/RunXMIV NO_LOADER NO_EXIT_MSG SCRIPTS=$3" ;;
    empty_loader | x_*) echo "$1/bin/RunXMIV NO_EXIT_MSG SCRIPTS=$3" ;;
    *) echo "$1/bench/MivRun $3" ;;
    esac
}

printf "%-14s %10s %10s %8s %10s %10s\n" shape "before ms" "after ms" "speed-up" "cpu before" "cpu after"
while read -r name size expect; do
    [ -n "$name" ] || continue
    if [ ${#only[@]} -gt 0 ]; then
        keep=0
        for o in "${only[@]}"; do [ "$o" = "$name" ] && keep=1; done
        [ $keep = 1 ] || continue
    fi
    case $name in
    empty_*) file=$tmp/empty.miv; : > "$file" ;;
    *)
        src=$(ls "$here/shapes/$name".*)
        file=$tmp/$name.${src##*.}
        e=$(value "$expect" "$size")
        sed -e "s/@N@/$size/g" -e "s/@E@/$(wrap32 "$e")/g" "$src" > "$file" ;;
    esac
    for b in "$before" "$after"; do
        (cd "$tmp" && $(command_for "$b" "$name" "$file") </dev/null >/dev/null 2>&1) ||
            { echo "$name: the run in $b failed" >&2; exit 1; }
    done
    (cd "$tmp" && hyperfine -N --style none --runs "$runs" --export-json "$tmp/$name.json" \
        -n before "$(command_for "$before" "$name" "$file")" \
        -n after "$(command_for "$after" "$name" "$file")" </dev/null >/dev/null 2>&1)
    python3 - "$tmp/$name.json" "$name" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
b, a = r[0]["median"] * 1000, r[1]["median"] * 1000
cb, ca = (r[0]["user"] + r[0]["system"]) * 1000, (r[1]["user"] + r[1]["system"]) * 1000
print("%-14s %10.2f %10.2f %7.2fx %10.2f %10.2f" % (sys.argv[2], b, a, b / a, cb, ca))
EOF
done <<< "$table"
