# The expected results and units of work of the benchmark shapes, shared
# by bench/callgrind.sh and bench/wall.sh (sourced, not run).

# A 32-bit script integer as the scripts see it (wrap-around).
wrap32() { local v=$(($1 & 0xFFFFFFFF)); ((v >= 0x80000000)) && v=$((v - 0x100000000)); echo $v; }
fib() { local n=$1 a=0 b=1 i t; for ((i = 0; i < n; i++)); do t=$((a + b)); a=$b; b=$t; done; echo $a; }
# Calls of the recursive Fibonacci for fib(n): 2 * F(n + 1) - 1.
fibcalls() { echo $((2 * $(fib $(($1 + 1))) - 1)); }
# Takeuchi's function tak (n, 8, 4) (the value, or with "calls" the
# number of calls of the recursion).
tak() {
    awk -v n="$1" -v what="${2:-value}" 'function t(x, y, z) { calls++; if (y < x) return t(t(x - 1, y, z), t(y - 1, z, x), t(z - 1, x, y)); return z }
        BEGIN { v = t(n, 8, 4); print (what == "calls" ? calls : v) }'
}
# Calls of Ackermann's function for ack (2, n): 2n^2 + 7n + 5.
ackcalls() { echo $((2 * $1 * $1 + 7 * $1 + 5)); }
# The sum of the target pegs of the moves of the towers of Hanoi for n
# discs from peg 1 to peg 3 (2^(n+1) - 1 calls).
hanoi() {
    awk -v n="$1" 'function h(n, a, b) { if (n == 0) return 0; return h(n - 1, a, 6 - a - b) + b + h(n - 1, 6 - a - b, b) }
        BEGIN { print h(n, 1, 3) }'
}
# t (n) = t (n - 1) + t (n - 2) + t (n - 3), 1 below 3 (the value, or with
# "calls" the number of calls of the recursion).
trib() {
    awk -v n="$1" -v what="${2:-value}" 'function t(n) { calls++; if (n < 3) return 1; return t(n - 1) + t(n - 2) + t(n - 3) }
        BEGIN { v = t(n); print (what == "calls" ? calls : v) }'
}
value() {  # expression, N
    case $1 in
    fib) fib "$2" ;;
    fib2) fib $(($2 + 2)) ;;
    fibcalls) fibcalls "$2" ;;
    tak) tak "$2" ;;
    takcalls) tak "$2" calls ;;
    ackcalls) ackcalls "$2" ;;
    hanoi) hanoi "$2" ;;
    hanoicalls) echo $(( (1 << ($2 + 1)) - 1 )) ;;
    trib) trib "$2" ;;
    tribcalls) trib "$2" calls ;;
    *) echo $(( ${1//N/$2} )) ;;
    esac
}
