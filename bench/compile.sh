#!/usr/bin/env bash
# Compile throughput and memory on generated scripts of several make-ups.
#
#   bash bench/compile.sh [BUILD_DIR [BASE_BUILD_DIR]]     (default: build)
#
# Each make-up is generated at every size of SIZES (MB of source) and given
# to three programs of each build: the translator alone (bench/TranslateRun:
# read, normalise, wrap, preprocess, tokenize, rewrite into a token tree),
# `XMIVCompiler BINARY` (a .bmiv written) and `RunXMIV` (compiled and run,
# no loader script for MIV text). With a second build directory (the figures
# before a change) both run side by side, one after the other on the same
# file. Per run: CPU seconds (user + system, which the machine's load
# changes less than wall time), MB of source per CPU second, the peak
# resident size (/usr/bin/time's maximum RSS) in MB and per source byte. The
# same statements are compiled by `luac5.4 -p` where Lua has them, and the
# ratio of its throughput to XMIVCompiler BINARY's is given.
#
# Instructions per source byte come from callgrind: each program on the
# make-up at CG_KB KB minus the same on a one-statement script, divided by
# the difference in bytes (start-up is left out).
#
# Settings (environment):
#   MAKEUPS    make-ups to run (default: all of miv-assign miv-proc xmiv-mixed
#              xmiv-nested xmiv-list xmiv-deep)
#   SIZES      sizes in MB (default "1 10 100"); BASE_SIZES for the base
#              build (default: SIZES)
#   TOOLS      programs (default "translate binary run")
#   CG_KB      callgrind size in KB (default 1024; 0: no callgrind)
#   KEEP       a folder in which the generated scripts are kept (and reused)
#   GEN_ONLY   when set, the scripts (and their Lua forms) are only generated
#              into KEEP
#
# Make-ups (about one line per 60 to 200 bytes):
#   miv-assign   MIV text: assignments of sums, strings and decimals
#   miv-proc     MIV text: procedures (braces with labels) and sequence
#                literals
#   xmiv-mixed   XMIV: assignments, strings, comments, function definitions,
#                if, loops
#   xmiv-nested  XMIV: "if" nested 100 levels deep, again and again
#   xmiv-list    XMIV: one assignment of one long sequence literal
#   miv-text     MIV text: comment blocks, indented lines, strings with
#                escapes, long names
#   xmiv-text    XMIV: indented lines, comments, strings with escapes, if
#                blocks spread over lines
#   xmiv-deep    XMIV: one "if" nesting as deep as the size allows (refused
#                past 200 levels: the time to find that out); sizes are
#                capped at 25 MB (a million levels)
#   xmiv-calls   XMIV: functions of three parameters with a local, and calls
#                of them with arguments in variables and literals
#   xmiv-while   XMIV: "do while" loops whose body holds an "if" with a
#                second condition and an "else", counters counted up
#   xmiv-data    XMIV: data objects, their fields read, counted up and
#                appended to, sequences of fields
#   xmiv-dense   XMIV written with as few blanks as it takes (none inside
#                sequences and blocks, short names): the most tokens per byte
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
base=${2:-}
[ -n "$base" ] && base=$(cd "$base" && pwd)
makeups=${MAKEUPS:-"miv-assign miv-proc miv-text xmiv-mixed xmiv-nested xmiv-list xmiv-deep xmiv-text xmiv-calls xmiv-while xmiv-data xmiv-dense"}
sizes=${SIZES:-"1 10 100"}
base_sizes=${BASE_SIZES:-$sizes}
tools=${TOOLS:-"translate binary run"}
cg_kb=${CG_KB:-1024}
for b in "$build" $base; do
    for p in bench/TranslateRun bin/XMIVCompiler bin/RunXMIV; do
        [ -x "$b/$p" ] || { echo "no $b/$p (configure with -DXMIV_BENCH=ON and build)" >&2; exit 2; }
    done
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/rt" && chmod 700 "$tmp/rt"
store=${KEEP:-$tmp/scripts}
mkdir -p "$store"

# generate MAKEUP BYTES FILE [lua]: a script of the make-up of about BYTES
# bytes (whole statements); with "lua" the same statements in Lua.
generate() {
    local makeup=$1 bytes=$2 file=$3 lua=${4:-}
    awk -v m="$makeup" -v n="$bytes" -v lua="$lua" '
    function out(s) { printf "%s", s; size += length(s) }
    BEGIN {
        size = 0
        # MIV text names its dictionary first.
        if (m ~ /^miv-/ && !lua) out("new_dict \"bench\" 1000 ;\n")
        if (m == "miv-proc") out(lua ? "a = 0\n" : "a := 0 ;\n")
        if (m == "miv-assign") {
            for (i = 0; size < n; ++i) {
                k = i % 1000
                if (lua) out(sprintf("v%d = (%d + 3); s%d = \"text %d\"; d%d = 2.5\n", k, i, k, i, k))
                else out(sprintf("v%d := ( %d + 3 ) ; s%d := \"text %d\" ; d%d := 2.5 ;\n", k, i, k, i, k))
            }
        } else if (m == "miv-proc") {
            for (i = 0; size < n; ++i) {
                k = i % 1000
                if (lua) out(sprintf("p%d = function() a = (a + %d); return \"str %d\", 2.5 end; q%d = {%d, 2, \"x\", 3.5, {4, 5}}\n", k, i, i, k, i))
                else out(sprintf("p%d := { `a `:= `( `a `+ %d `) , \"str %d\" , 2.5 } ; q%d := [ %d , 2 , \"x\" , 3.5 , [ 4 , 5 ] ] ;\n", k, i, i, k, i))
            }
        } else if (m == "miv-text") {
            for (i = 0; size < n; ++i) {
                k = i % 500
                if (lua) {
                    out(sprintf("-- entry %d of the table, kept as text\n", i))
                    out(sprintf("    message_%d = \"line %d: a \\\"quoted\\\" word, tabs\\tand more\"\n", k, i))
                    out(sprintf("        counter_value_%d = (%d.25 + 1)\n", k, i))
                } else {
                    out(sprintf("[* entry %d of the table, kept as text *]\n", i))
                    out(sprintf("    message_%d := \"line %d: a \\\"quoted\\\" word, tabs\\tand more\" ;\n", k, i))
                    out(sprintf("        counter_value_%d := ( %d.25 + 1 ) ;\n", k, i))
                }
            }
        } else if (m == "xmiv-text") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "grand_sum = 0\n" : "grand_sum := 0 ;\n")
            for (i = 0; size < n; ++i) {
                k = i % 200
                if (lua) {
                    out(sprintf("-- step %d: the counters of section %d\n", i, k))
                    out(sprintf("    counter_%d = %d\n", k, i))
                    out(sprintf("    if counter_%d >= 10 then\n        label_%d = \"counter %d, \\\"high\\\"\"\n        grand_sum = grand_sum + counter_%d\n    end\n", k, k, i, k))
                } else {
                    out(sprintf("    [* step %d: the counters of section %d *]\n", i, k))
                    out(sprintf("    counter_%d := %d ;\n", k, i))
                    out(sprintf("    if (counter_%d >= 10) then {\n        label_%d := \"counter %d, \\\"high\\\"\" ;\n        grand_sum += counter_%d ;\n    } endif ;\n", k, k, i, k))
                }
            }
        } else if (m == "xmiv-mixed") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "t = 0\n" : "t := 0 ;\n")
            for (i = 0; size < n; ++i) {
                k = i % 100
                if (lua) {
                    out(sprintf("v%d = %d + 3; s%d = \"text %d\"; f%d = 2.5\n", k, i, k, i, k))
                    out(sprintf("g%d = function(a, b) return (a + b) end\n", k))
                    out(sprintf("if v%d > 3 then t = 1 else t = 2 end\n", k))
                    out("for i = 1, 2 do t = t + i end\n")
                } else {
                    out(sprintf("v%d := (%d + 3) ; s%d := \"text %d\" ; [* note *] f%d := 2.5 ;\n", k, i, k, i, k))
                    out(sprintf("g%d := fnt: (a b) { (a + b) ; } ;\n", k))
                    out(sprintf("if (v%d > 3) then { t := 1 ; } else { t := 2 ; } endif ;\n", k))
                    out("do i from 1 to 2 { t += i ; } ;\n")
                }
            }
        } else if (m == "xmiv-nested") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "x = 1\n" : "x := 1 ;\n")
            for (i = 0; size < n; ++i) {
                for (d = 0; d < 100; ++d) out(lua ? "if x > 0 then " : "if (x > 0) then { ")
                out(lua ? "y = 1 " : "y := 1 ; ")
                for (d = 0; d < 100; ++d) out(lua ? "end " : "} endif ; ")
                out("\n")
            }
        } else if (m == "xmiv-list") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "s = { 0" : "s := [ 0")
            for (i = 1; size < n; ++i) {
                if (i % 4 == 1) out(sprintf(" , %d", i))
                else if (i % 4 == 2) out(sprintf(" , \"t%d\"", i))
                else if (i % 4 == 3) out(sprintf(" , %d.5", i))
                else out(sprintf(" , %d\n", i))
            }
            out(lua ? " }\n" : " ] ;\n")
        } else if (m == "xmiv-calls") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "u = 1\n" : "u := 1 ;\n")
            for (i = 0; size < n; ++i) {
                k = i % 100
                if (lua) {
                    out(sprintf("function h%d(a, b, c) local t = a + b; return t - c end\n", k))
                    out(sprintf("r%d = h%d(u, %d, 1); u = h%d(r%d, 2, u)\n", k, k, i, k, k))
                } else {
                    out(sprintf("h%d := fnt: (a b c) { t := (a + b) ; (t - c) ; } ;\n", k))
                    out(sprintf("r%d := h%d(u %d 1) ; u := h%d(r%d 2 u) ;\n", k, k, i, k, k))
                }
            }
        } else if (m == "xmiv-while") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            for (i = 0; size < n; ++i) {
                if (lua) {
                    out("n = 0; t = 0\n")
                    out(sprintf("while n < %d do n = n + 1; if t == 0 then t = 1 elseif t == 1 then t = 2 else t = 0 end end\n", i % 3 + 1))
                } else {
                    out("n := 0 ; t := 0 ;\n")
                    out(sprintf("do while (n < %d) { n += 1 ; if (t = 0) then { t := 1 ; } (t = 1) then { t := 2 ; } else { t := 0 ; } endif ; } ;\n", i % 3 + 1))
                }
            }
        } else if (m == "xmiv-data") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            for (i = 0; size < n; ++i) {
                k = i % 100
                if (lua) {
                    out(sprintf("p%d = { t = \"x%d\", n = %d }; p%d.n = p%d.n + 1; p%d.t = p%d.t .. \"y\"\n", k, i, i, k, k, k, k))
                    out(sprintf("w%d = { p%d.n, \"s\", 2.5, p%d.t }\n", k, k, k))
                } else {
                    out(sprintf("p%d := data: { t := \"x%d\" ; n := %d ; } ; p%d.n++ ; p%d.t += \"y\" ;\n", k, i, i, k, k))
                    out(sprintf("w%d := [ p%d.n , \"s\" , 2.5 , p%d.t ] ;\n", k, k, k))
                }
            }
        } else if (m == "xmiv-dense") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "u = 1\n" : "u := 1;\n")
            for (i = 0; size < n; ++i) {
                k = i % 100
                if (lua) {
                    out(sprintf("v%d = (u + %d); w%d = {v%d,1,\"a\",2.5}; if u > 3 then u = u + 1 end\n", k, i, k, k))
                    out(sprintf("function f%d(a, b) return (a + b) end; r = f%d(u, 2); p%d = {t = \"x\", n = %d}; p%d.n = p%d.n + 1\n", k, k, k, i, k, k))
                } else {
                    out(sprintf("v%d := (u + %d);w%d := [v%d,1,\"a\",2.5];if (u > 3) then {u := u + 1;} endif;\n", k, i, k, k))
                    out(sprintf("f%d := fnt:(a b){(a + b);};r := f%d(u 2);p%d := data:{t := \"x\";n := %d;};p%d.n++;\n", k, k, k, i, k))
                }
            }
        } else if (m == "xmiv-deep") {
            if (!lua) out("[*::10XMIV-SOURCE-V1::*]\n")
            out(lua ? "x = 1\n" : "x := 1 ;\n")
            depth = int((n - size) / 30)
            if (depth < 1) depth = 1
            for (d = 0; d < depth; ++d) out(lua ? "if x > 0 then\n" : "if (x > 0) then {\n")
            out(lua ? "y = 1\n" : "y := 1 ;\n")
            for (d = 0; d < depth; ++d) out(lua ? "end\n" : "} endif ;\n")
        }
    }' > "$file"
}

# The script of a make-up and size (MB, or "tiny": one statement).
script() {
    local makeup=$1 size=$2 lua=${3:-}
    local ext=miv
    case $makeup in xmiv-*) ext=xmiv ;; esac
    [ -n "$lua" ] && ext=lua
    local file=$store/$makeup-$size.$ext
    if [ ! -s "$file" ]; then
        local bytes
        case $size in
            tiny) bytes=1 ;;
            *K) bytes=$((${size%K} * 1024)) ;;
            *) bytes=$((size * 1048576)) ;;
        esac
        generate "$makeup" "$bytes" "$file" "$lua"
    fi
    echo "$file"
}

# command TOOL BUILD FILE: the command line of a program on a script.
command_of() {
    local tool=$1 b=$2 file=$3
    case $tool in
        translate) echo "$b/bench/TranslateRun $file" ;;
        binary) echo "$b/bin/XMIVCompiler BINARY SRC_FILES=$file OUT_FILE=$tmp/out.bmiv LOG_FILE=$tmp/compile.log QUIET_RUN NO_EXIT_MSG" ;;
        run)
            case $file in
                *.miv) echo "$b/bin/RunXMIV NO_LOADER NO_EXIT_MSG LOG_FILE=$tmp/run.log SCRIPTS=$file" ;;
                *) echo "$b/bin/RunXMIV NO_EXIT_MSG LOG_FILE=$tmp/run.log SCRIPTS=$file" ;;
            esac ;;
    esac
}

# measure TOOL BUILD FILE: "cpu-seconds max-rss-kb status" of one run.
measure() {
    local cmd status
    cmd=$(command_of "$1" "$2" "$3")
    rm -f "$tmp/out.bmiv"
    set +e
    env XMIV_UI=batch XDG_RUNTIME_DIR="$tmp/rt" /usr/bin/time -f '%U %S %M' -o "$tmp/time" $cmd > /dev/null 2> "$tmp/stderr"
    status=$?
    set -e
    # A failing command adds a line before the figures.
    tail -n 1 "$tmp/time" | awk -v s="$status" '{ printf "%.2f %d %d\n", $1 + $2, $3, s }'
}

# instructions TOOL BUILD FILE: instructions of one run under callgrind.
instructions() {
    local cmd
    cmd=$(command_of "$1" "$2" "$3")
    { env XMIV_UI=batch XDG_RUNTIME_DIR="$tmp/rt" valgrind --tool=callgrind --callgrind-out-file=/dev/null $cmd 2>&1 >/dev/null || true; } |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

if [ -n "${GEN_ONLY:-}" ]; then
    for makeup in $makeups; do
        for size in $sizes; do
            script "$makeup" "$size" > /dev/null
            script "$makeup" "$size" lua > /dev/null
        done
    done
    exit 0
fi

label() { if [ "$1" = "$build" ]; then echo after; else echo before; fi; }

printf '%-11s %5s %-9s %-6s %8s %8s %9s %7s %8s %s\n' make-up MB program build "CPU s" "MB/s" "RSS MB" "RSS B/B" "instr/B" "exit status"
for makeup in $makeups; do
    for size in $sizes; do
        msize=$size
        [ "$makeup" = xmiv-deep ] && [ "$size" -gt 25 ] && msize=25
        file=$(script "$makeup" "$msize")
        bytes=$(stat -c %s "$file")
        mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
        for tool in $tools; do
            builds=$build
            if [ -n "$base" ] && [[ " $base_sizes " == *" $size "* ]]; then builds="$base $build"; fi
            for b in $builds; do
                read -r cpu rss status < <(measure "$tool" "$b" "$file")
                ipb=-
                if [ "$cg_kb" != 0 ] && [ "$size" = "$(echo "$sizes" | awk '{ print $1 }')" ] && command -v valgrind > /dev/null; then
                    small=$(script "$makeup" "${cg_kb}K")
                    tiny=$(script "$makeup" tiny)
                    i1=$(instructions "$tool" "$b" "$tiny")
                    i2=$(instructions "$tool" "$b" "$small")
                    ipb=$(awk -v a="$i1" -v c="$i2" -v s1="$(stat -c %s "$tiny")" -v s2="$(stat -c %s "$small")" \
                        'BEGIN { printf "%.0f", (c - a) / (s2 - s1) }')
                fi
                mbps=$(awk -v b="$bytes" -v cpu="$cpu" 'BEGIN { printf "%.1f", (cpu > 0 ? b / 1048576 / cpu : 0) }')
                [ "$tool" = binary ] && [ "$b" = "$build" ] && binary_mbps=$mbps
                awk -v m="$makeup" -v mb="$mb" -v t="$tool" -v l="$(label "$b")" -v cpu="$cpu" -v rss="$rss" \
                    -v bytes="$bytes" -v ipb="$ipb" -v st="$status" -v mbps="$mbps" '
                    BEGIN { printf "%-11s %5s %-9s %-6s %8.2f %8s %9.1f %7.1f %8s %s\n", m, mb, t, l, cpu,
                            mbps, rss / 1024, rss * 1024 / bytes, ipb, st }'
            done
        done
        if [ "$makeup" != xmiv-nested ] && [ "$makeup" != xmiv-deep ] && command -v luac5.4 > /dev/null; then
            lfile=$(script "$makeup" "$msize" lua)
            lbytes=$(stat -c %s "$lfile")
            lstatus=0
            /usr/bin/time -f '%U %S %M' -o "$tmp/time" luac5.4 -p "$lfile" > /dev/null 2> "$tmp/stderr" || lstatus=$?
            read -r lcpu lrss < <(tail -n 1 "$tmp/time" | awk '{ printf "%.2f %d\n", $1 + $2, $3 }')
            awk -v m="$makeup" -v mb="$(awk -v b="$lbytes" 'BEGIN { printf "%.1f", b / 1048576 }')" -v cpu="$lcpu" \
                -v rss="$lrss" -v bytes="$lbytes" -v xb="${binary_mbps:-0}" -v st="$lstatus" \
                -v err="$(grep -v 'exit status' "$tmp/stderr" | head -1 | sed 's/^luac5.4: //')" '
                BEGIN { l = (cpu > 0 ? bytes / 1048576 / cpu : 0)
                        printf "%-11s %5s %-9s %-6s %8.2f %8.1f %9.1f %7.1f %8s %s\n", m, mb, "luac -p", "-", cpu,
                        l, rss / 1024, rss * 1024 / bytes, "-",
                        (st != 0 ? "refused: " err : xb > 0 ? sprintf("luac/BINARY %.1f", l / xb) : "") }'
        fi
    done
done
