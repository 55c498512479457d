#!/usr/bin/env bash
# Writes the list of functions that the programs' link places first
# (cmake/ProgramOrder.txt, given to the linker when ld.lld is found): every
# function that XMIVCompiler BINARY and RunXMIV run on the make-ups of
# bench/compile.sh (256 KB each) and on one-statement scripts, hottest
# first. The kernel maps a program's file in windows of 64 KB around each
# page that runs, so the few hundred functions a compilation runs, spread
# over the whole code, made most of the code resident; placed together they
# fill a few windows. Only the layout changes, never what the code does; a
# function the list does not name is placed after those it names.
#
#   bash bench/order.sh [BUILD_DIR] > cmake/ProgramOrder.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
command -v valgrind > /dev/null || { echo "needs valgrind" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/rt" "$tmp/cg" && chmod 700 "$tmp/rt"
KEEP=$tmp/scripts SIZES="256K tiny" GEN_ONLY=1 bash "$here/compile.sh" "$build" > /dev/null
n=0
run() {
    n=$((n + 1))
    env XMIV_UI=batch XDG_RUNTIME_DIR="$tmp/rt" valgrind --tool=callgrind --demangle=no \
        --callgrind-out-file="$tmp/cg/$n.out" "$@" > /dev/null 2>&1 || true
}
for file in "$tmp"/scripts/*.miv "$tmp"/scripts/*.xmiv; do
    run "$build/bin/XMIVCompiler" BINARY "SRC_FILES=$file" "OUT_FILE=$tmp/out.bmiv" "LOG_FILE=$tmp/compile.log" \
        QUIET_RUN NO_EXIT_MSG
    case $file in
        *.miv) run "$build/bin/RunXMIV" NO_LOADER NO_EXIT_MSG "LOG_FILE=$tmp/run.log" "SCRIPTS=$file" ;;
        *) run "$build/bin/RunXMIV" NO_EXIT_MSG "LOG_FILE=$tmp/run.log" "SCRIPTS=$file" ;;
    esac
done
# Every function of the programs' own files that ran: those that more runs
# ran first (what every run needs, then what every XMIV compilation needs,
# and so on, so that one run's functions stay together), hottest first among
# equals; the names as the linker sees them.
awk -v bins="$build/bin/XMIVCompiler $build/bin/RunXMIV" '
    # "key=(id) name" defines a name for id; "key=(id)" refers to it.
    function id(line) { return substr(line, index(line, "(") + 1, index(line, ")") - index(line, "(") - 1) }
    function name(line) { return index(line, ") ") ? substr(line, index(line, ") ") + 2) : "" }
    BEGIN { split(bins, b, " "); for (i in b) own[b[i]] = 1 }
    FNR == 1 { split("", obj); split("", fns); cur = ""; curobj = "" }
    /^ob=/ { k = id($0); if (name($0) != "") obj[k] = name($0); curobj = obj[k]; next }
    /^cob=/ { k = id($0); if (name($0) != "") obj[k] = name($0); next }
    /^fn=/ { k = id($0); if (name($0) != "") fns[k] = name($0); cur = (curobj in own) ? fns[k] : ""; next }
    /^cfn=/ { k = id($0); if (name($0) != "") fns[k] = name($0); next }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ {
        if (skip) { skip = 0; next }
        if (cur == "") next
        cost[cur] += $2
        if (!((FILENAME, cur) in seen)) { seen[FILENAME, cur] = 1; runs[cur]++ }
        next
    }
    END { for (f in cost) printf "%d %d %s\n", runs[f], cost[f], f }
' "$tmp"/cg/*.out | sort -k1,1nr -k2,2nr -k3 | awk '{ print $3 }'
