#!/usr/bin/env bash
# Instruction counts of the benchmark shapes (bench/shapes/) under
# valgrind's callgrind, which machine load does not change, printed next to
# the figures from before the speed work on these shapes
# (bench/shapes/before.txt, measured on main at 2512a1e).
#
#   bash bench/callgrind.sh [BUILD_DIR] [SHAPE ...]   (default: build, all)
#
# Each shape is a script with a size placeholder (@N@) and the expected
# result (@E@), which the script checks itself: a wrong result ends the run
# with an error, and the bench stops. It runs at two sizes; the difference
# between the two runs divided by the difference in work gives the cost of
# one unit of work without the start-up and compile cost. The empty scripts
# are measured whole (one run, every instruction of the process).
#
# MIV shapes (*.miv) run in bench/tools/MivRun; for them the executed
# objects are counted as well, by a run with a counting debugger attached
# (MivRun --count). XMIV shapes (*.xmiv) run in RunXMIV with its default
# loader script, which brings in the run-time library.
# Needs MivRun (configure with -DXMIV_BENCH=ON) and RunXMIV.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
shift || true
only=("$@")
build=$(cd "$build" && pwd)
mivrun=$build/bench/MivRun
runxmiv=$build/bin/RunXMIV
[ -x "$mivrun" ] || { echo "MivRun not found in $build/bench (configure with -DXMIV_BENCH=ON)" >&2; exit 2; }
[ -x "$runxmiv" ] || { echo "RunXMIV not found in $build/bin" >&2; exit 2; }
shapes=$here/shapes
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name      file                 small  large  unit     units (of N)  expected result (of N)
table="
loops_stack loops_stack.miv      20000  40000  pass     N             N
loops_var   loops_var.miv        20000  40000  pass     N             N
for_stack   for_stack.miv        20000  40000  pass     N             N*(N+1)/2
for_var     for_var.miv          20000  40000  pass     N             N*(N+1)/2
while_stack while_stack.miv      20000  40000  pass     N             N
while_var   while_var.miv        20000  40000  pass     N             N
repeat_stack repeat_stack.miv    20000  40000  pass     N             N
repeat_var  repeat_var.miv       20000  40000  pass     N             N
with_stack  with_stack.miv       200    400    pass     N*100         N*5050
with_var    with_var.miv         200    400    pass     N*100         N*5050
for_two     for_two.miv          20000  40000  pass     N             N*(N+1)/2+N
while_names while_names.miv      20000  40000  pass     N             N
repeat_mid  repeat_mid.miv       20000  40000  pass     N             3*N-2
with_strings with_strings.miv    200    400    pass     N*100         N*292
for_if      for_if.miv           20000  40000  pass     N             N
for_down    for_down.miv         20000  40000  pass     N             2*N+N*(N+1)/2
loops_if    loops_if.miv         20000  40000  pass     N             3*N-10
repeat_else repeat_else.miv      20000  40000  pass     N             N*(N+1)/2+N
loops_nested loops_nested.miv    4000   8000   pass     N*5           10*N
with_text_cmp with_text_cmp.miv  200    400    pass     N*100         N
with_two    with_two.miv         200    400    pass     N*100         N*5150
with_reals  with_reals.miv       200    400    pass     N*100         N*2525
with_text_order with_text_order.miv 200 400  pass     N*100         N*55045
with_real_cmp with_real_cmp.miv  200    400    pass     N*100         N*2575

for_nested  for_nested.miv       4000   8000   pass     N*5           10*N
while_nested while_nested.miv    4000   8000   pass     N*5           10*N
for_while_nested for_while_nested.miv 4000 8000 pass   N*5           10*N
until_nested until_nested.miv    4000   8000   pass     N*5           10*N
repeat_nested repeat_nested.miv  4000   8000   pass     N*5           10*N
nested_long nested_long.miv      200    400    pass     N*101         5050*N
nested_triple nested_triple.miv  1000   2000   pass     N*16          30*N
nested_names nested_names.miv    4000   8000   pass     N*5           10*N
repeat_over_loops repeat_over_loops.miv 4000 8000 pass  N*5           4*N
fib_if      fib_if.miv           14     16     call     fibcalls      fib
fib_goend   fib_goend.miv        14     16     call     fibcalls      fib
fib_switch  fib_switch.miv       14     16     call     fibcalls      fib
fib_args    fib_args.miv         14     16     call     fibcalls      fib
fib_mutual  fib_mutual.miv       14     16     call     fibcalls      fib
fib_dict    fib_dict.miv         14     16     call     fibcalls      fib
proc_loop   proc_loop.miv        2000   4000   call     N             N*3
binom       binom.miv            40     50     call     N*(N-1)*(N-2)/3-1  N*(N-1)*(N-2)/6
tak         tak.miv              16     20     call     takcalls      tak
fib_ifelse  fib_ifelse.miv       14     16     call     fibcalls      fib
rec_ack     rec_ack.miv          100    150    call     ackcalls      2*N+3
rec_local   rec_local.miv        14     16     call     fibcalls      fib
rec_local2  rec_local2.miv       14     16     call     fibcalls      fib
rec_local_glob rec_local_glob.miv 14   16     call     fibcalls      fib
rec_hanoi   rec_hanoi.miv        12     14     call     hanoicalls    hanoi
string_append string_append.miv  20000  40000  append   N             N*20
dict_names  dict_names.miv       10000  20000  round    N             N*2
dict_text   dict_text.miv        5000   10000  entry    N             N*(N+1)/2
seq_sum     seq_sum.miv          20000  40000  element  N             N*(N+1)/2
seq_gather  seq_gather.miv       20000  40000  element  N             N
seq_append  seq_append.miv       20000  40000  element  N             N
seq_texts   seq_texts.miv        20000  40000  element  N             N
x_fib       x_fib.xmiv           10     12     call     fibcalls      fib
x_call_loop x_call_loop.xmiv     200    400    pass     N             N
x_call_if_loop x_call_if_loop.xmiv 200  400    pass     N             N
x_if_loop   x_if_loop.xmiv       1000   2000   pass     N             N
x_data      x_data.xmiv          1000   2000   pass     N             N
x_call_args x_call_args.xmiv     200    400    pass     N             N
x_call_nested x_call_nested.xmiv 200    400    pass     N             N*N
x_if_elseif x_if_elseif.xmiv      1000   2000   pass     N             N
x_while_if  x_while_if.xmiv       1000   2000   pass     N             N
x_data1     x_data1.xmiv          1000   2000   pass     N             N
x_data3     x_data3.xmiv          1000   2000   pass     N             N
x_data_str  x_data_str.xmiv       1000   2000   pass     N             N
x_call_locals x_call_locals.xmiv 200    400    pass     N             N
x_call_exprs x_call_exprs.xmiv   200    400    pass     N             N
x_data_fn   x_data_fn.xmiv        1000   2000   pass     N             N
x_data_dec  x_data_dec.xmiv       1000   2000   pass     N             N
x_data_two  x_data_two.xmiv       1000   2000   pass     N             N
x_data_arg  x_data_arg.xmiv       200    400    pass     N             N
x_data_deep x_data_deep.xmiv      1000   2000   pass     N             N
for_step    for_step.miv         20000  40000  pass     N             N*(N+1)
for_down_step for_down_step.miv  20000  40000  pass     N             2*N-N/3
loops_text  loops_text.miv       20000  40000  pass     N             N-1
loops_lookup loops_lookup.miv    20000  40000  pass     N             3*N
dict_below  dict_below.miv       20000  40000  pass     N             3*N
while_and   while_and.miv        20000  40000  pass     N             N
while_or    while_or.miv         20000  40000  pass     N             2*N
for_proc    for_proc.miv         20000  40000  pass     N             N*(N+1)/2
proc_args4  proc_args4.miv       20000  40000  call     N             N*(N+1)/2+5*N
rec_exec    rec_exec.miv         14     16     call     fibcalls      fib
seq_computed seq_computed.miv    20000  40000  element  N             N*(N+1)
x_rec2      x_rec2.xmiv          10     12     call     fibcalls      fib
x_ifelse_call x_ifelse_call.xmiv 200    400    pass     N             N
x_while_call x_while_call.xmiv   200    400    pass     N             N
x_call_text x_call_text.xmiv     200    400    call     N             N
x_seq_sum   x_seq_sum.xmiv       1000   2000   element  N             N*(N+1)
empty_noloader empty.miv         -      -      run      whole         -
empty_loader empty.miv           -      -      run      whole         -
rec_local_mutual rec_local_mutual.miv 14 16 call   fibcalls      fib
rec_trib    rec_trib.miv         12     14     call     tribcalls     trib
with_mixed  with_mixed.miv       200    400    pass     N*100         N*3825/2+N*40
with_real_range with_real_range.miv 200 400 pass     N*100         N*51049
with_text_ne with_text_ne.miv     200    400    pass     N*100         N*99
with_sum_first with_sum_first.miv 200  400    pass     N*100         N*2575
rec_exec_arg rec_exec_arg.miv    14     16     call     fibcalls      fib
x_rec3      x_rec3.xmiv          10     12     call     fibcalls      fib
x_call_mixed x_call_mixed.xmiv   200    400    call     N             N*(N+1)/2
x_seq_texts x_seq_texts.xmiv     1000   2000   element  N             N
while_eq    while_eq.miv         20000  40000  pass     N             N
loops_sub3  loops_sub3.miv       20000  40000  pass     N             -3*N
with_count_first with_count_first.miv 200 400 pass   N*100         N*155
with_sum_both with_sum_both.miv  200    400    pass     N*100         N*2525+N*49051
with_mixed_first with_mixed_first.miv 200 400 pass   N*100         N*3825/2+N*40
with_real_sub with_real_sub.miv  200    400    pass     N*100         N*75
x_seq_fn    x_seq_fn.xmiv        1000   2000   element  N             N*(N+1)/2
x_call_label x_call_label.xmiv   200    400    call     N             N*2
rec_lucas   rec_lucas.miv        14     16     call     fibcalls      fib2
rec_paths   rec_paths.miv        12     14     call     2*(N+4)*(N+3)*(N+2)*(N+1)/24-1  (N+4)*(N+3)*(N+2)*(N+1)/24
rec_args4   rec_args4.miv        14     16     call     fibcalls      fib
rec_list    rec_list.miv         14     16     call     fibcalls      fib
rec_exec_two rec_exec_two.miv    12     14     call     2*(N+4)*(N+3)*(N+2)*(N+1)/24-1  (N+4)*(N+3)*(N+2)*(N+1)/24
x_call_guard3 x_call_guard3.xmiv  200    400    call     N             N*(N+1)/2-N
x_while_ifelse_call x_while_ifelse_call.xmiv 200 400 pass N         N-2
x_call_retext x_call_retext.xmiv  200    400    call     N             N*4
while_chars while_chars.miv      200    400    pass     3*N           N
repeat_lookup repeat_lookup.miv  20000  40000  pass     N             2*N
for_switch  for_switch.miv       20000  40000  pass     N             N
for_index   for_index.miv        200    400    pass     N*100         N*5050
proc_list   proc_list.miv        20000  40000  call     N             3*N
loops_strcmp loops_strcmp.miv    20000  40000  pass     N             N/2
dict_count  dict_count.miv       200    400    pass     N*10          N*10
x_nested_data x_nested_data.xmiv 200    400    pass     N*5           N
x_chars     x_chars.xmiv         200    400    pass     N*3           N
x_when_loop x_when_loop.xmiv     1000   2000   pass     N             N
x_call_list x_call_list.xmiv     200    400    call     N             N
x_for_step  x_for_step.xmiv      1000   2000   pass     N             N*(3*N-1)/2
x_elseif_fn x_elseif_fn.xmiv     200    400    pass     N             2*(N/3)+(N%3>0)+2*(N%3>1)
x_seq_index x_seq_index.xmiv     20     40     pass     N*100         N
x_text_cmp  x_text_cmp.xmiv      1000   2000   pass     N             N
x_repeat_exit x_repeat_exit.xmiv 1000   2000   pass     N             N
x_dict_fields x_dict_fields.xmiv 20     40     pass     N*10          N
rec_local4  rec_local4.miv       14     16     call     fibcalls      fib
rec_local_loop rec_local_loop.miv 14   16     call     fibcalls      fib
x_call_two_local x_call_two_local.xmiv 200 400 call N             N
x_while_else_label x_while_else_label.xmiv 200 400 pass N           2*N-2
x_call_sizes x_call_sizes.xmiv   200    400    call     N             5*N
x_call_fnarg x_call_fnarg.xmiv   200    400    pass     N             N
x_rec_list  x_rec_list.xmiv      200    400    call     N*9           N
x_call_dec  x_call_dec.xmiv      200    400    call     N             N
rec_text_args rec_text_args.miv  14     16     call     fibcalls      fib
rec_sum     rec_sum.miv          500    1000   call     N+1           N*(N+1)/2
with_short  with_short.miv       2000   4000   pass     N*5           N*15
with_for_texts with_for_texts.miv 1000  2000   pass     N*10          N*2
loops_add4  loops_add4.miv       20000  40000  pass     N             6*N
for_if_steps for_if_steps.miv    20000  40000  pass     N             3*N/2
loops_if_call loops_if_call.miv  20000  40000  pass     N             2*N-5
x_chars_wide x_chars_wide.xmiv  200    400    pass     N*3           N
x_chars_pair x_chars_pair.xmiv  200    400    pass     N*3           N
loops_count loops_count.miv      20000  40000  pass     N             300*N
proc_local  proc_local.miv       20000  40000  call     N             3*N
rec_local_text rec_local_text.miv 14   16     call     fibcalls      fib
rec_local_branch rec_local_branch.miv 14 16   call     fibcalls      fib
with_in_walk with_in_walk.miv    200    400    pass     N*100         N*550
"

. "$here/shape-values.sh"

# The command line that runs a shape's file.
command_for() {  # name, file
    case $1 in
    empty_noloader) echo "$runxmiv NO_LOADER NO_EXIT_MSG SCRIPTS=$2" ;;
    empty_loader) echo "$runxmiv NO_EXIT_MSG SCRIPTS=$2" ;;
    *) case $2 in
       *.xmiv) echo "$runxmiv NO_EXIT_MSG SCRIPTS=$2" ;;
       *) echo "$mivrun $2" ;;
       esac ;;
    esac
}

# Instructions of one run; the bench stops when the run fails (a wrong
# result included).
instructions() {  # name, file
    local out status
    set +e
    out=$(cd "$tmp" && valgrind --tool=callgrind --callgrind-out-file=/dev/null $(command_for "$1" "$2") \
          </dev/null 2>&1 >/dev/null)
    status=$?
    set -e
    if [ $status -ne 0 ]; then
        echo "$1: the run of $(basename "$2") failed (status $status)" >&2
        echo "$out" | grep -v '^==' >&2 || true
        exit 1
    fi
    echo "$out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# Executed objects of one MIV run.
objects() { "$mivrun" --count "$1" | sed -n 2p; }

before() { [ -f "$shapes/before.txt" ] && awk -v n="$1" '$1 == n { print $2 }' "$shapes/before.txt" || true; }

printf "%-14s %-8s %11s %11s %8s %10s %14s\n" shape unit "before" "instr/unit" "before/" "objs/unit" "total instr"
while read -r name file small large unit units expect; do
    [ -n "$name" ] || continue
    if [ ${#only[@]} -gt 0 ]; then
        keep=0
        for o in "${only[@]}"; do [ "$o" = "$name" ] && keep=1; done
        [ $keep = 1 ] || continue
    fi
    src=$shapes/$file
    old=$(before "$name"); old=${old:--}
    if [ "$units" = whole ]; then
        total=$(instructions "$name" "$src")
        awk -v n="$name" -v u="$unit" -v t="$total" -v b="$old" 'BEGIN {
            r = (b == "-" ? "-" : sprintf("%.2fx", b / t));
            printf "%-14s %-8s %11s %11.0f %8s %10s %14.0f\n", n, u, b, t, r, "-", t }'
        continue
    fi
    ext=${file##*.}
    f1=$tmp/${name}_1.$ext f2=$tmp/${name}_2.$ext
    e1=$(wrap32 "$(value "$expect" "$small")"); e2=$(wrap32 "$(value "$expect" "$large")")
    sed -e "s/@N@/$small/g" -e "s/@E@/$e1/g" "$src" > "$f1"
    sed -e "s/@N@/$large/g" -e "s/@E@/$e2/g" "$src" > "$f2"
    u1=$(value "$units" "$small"); u2=$(value "$units" "$large")
    i1=$(instructions "$name" "$f1"); i2=$(instructions "$name" "$f2")
    dobj=-
    if [ "$ext" = miv ]; then dobj=$(( $(objects "$f2") - $(objects "$f1") )); fi
    awk -v n="$name" -v u="$unit" -v du=$((u2 - u1)) -v di=$((i2 - i1)) -v do_="$dobj" -v tot="$i2" -v b="$old" 'BEGIN {
        per = di / du;
        r = (b == "-" ? "-" : sprintf("%.2fx", b / per));
        o = (do_ == "-" ? "-" : sprintf("%.1f", do_ / du));
        printf "%-14s %-8s %11s %11.1f %8s %10s %14.0f\n", n, u, b, per, r, o, tot }'
done <<< "$table"
