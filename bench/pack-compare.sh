#!/usr/bin/env bash
# Compares the packed outputs of two builds byte for byte: every script of
# the repository (examples, libraries, test fixtures, bench shapes), the
# generated make-ups of bench/compile.sh and the fuzz corpora converted by
# `XMIVCompiler` BINARY (.bmiv), PACK and EXPACK (.pmiv); every file of the
# repository packed directly by the writer (bench/PackRun); and the
# compiler's packed resources.
#
#   bash bench/pack-compare.sh NEW_BUILD OLD_BUILD
#
# MAKEUP_SIZES (default "1") gives the make-ups' sizes in MB. Prints one line
# per difference and the counts; the exit status is 1 when anything differs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
new=$(cd "$1" && pwd)
old=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/rt" "$tmp/new" "$tmp/old" && chmod 700 "$tmp/rt"
same=0
different=0
refused=0

# Scripts: the repository's and the generated make-ups.
mapfile -t scripts < <(cd "$root" && find . \( -path ./.git -o -path './build*' \) -prune -o \
    -type f \( -name '*.miv' -o -name '*.xmiv' \) -print | sort)
for i in "${!scripts[@]}"; do scripts[$i]=$root/${scripts[$i]#./}; done
KEEP=$tmp/makeups SIZES=${MAKEUP_SIZES:-1} GEN_ONLY=1 bash "$here/compile.sh" "$new" > /dev/null
for f in "$tmp"/makeups/*.miv "$tmp"/makeups/*.xmiv; do scripts+=("$f"); done
for f in "$root"/fuzz/corpus/compile_fuzz/* "$root"/fuzz/corpus/preprocess_fuzz/*; do
    [ -f "$f" ] && scripts+=("$f")
done

convert() {  # BUILD MODE SOURCE OUT: exit status of the conversion
    local status=0
    env XMIV_UI=batch XDG_RUNTIME_DIR="$tmp/rt" "$1/bin/XMIVCompiler" "$2" "SRC_FILES=$3" "OUT_FILE=$4" \
        "LOG_FILE=$tmp/log" QUIET_RUN NO_EXIT_MSG > /dev/null 2>&1 < /dev/null || status=$?
    echo "$status"
}

for mode in BINARY PACK EXPACK; do
    ext=pmiv
    [ "$mode" = BINARY ] && ext=bmiv
    for f in "${scripts[@]}"; do
        rm -f "$tmp/new/out.$ext" "$tmp/old/out.$ext"
        sn=$(convert "$new" "$mode" "$f" "$tmp/new/out.$ext")
        so=$(convert "$old" "$mode" "$f" "$tmp/old/out.$ext")
        en=0; [ -f "$tmp/new/out.$ext" ] && en=1
        eo=0; [ -f "$tmp/old/out.$ext" ] && eo=1
        if [ "$sn" != "$so" ] || [ "$en" != "$eo" ]; then
            echo "DIFFERENT exit status or output: $mode $f ($sn / $so)"
            different=$((different + 1))
        elif [ ! -f "$tmp/new/out.$ext" ]; then
            refused=$((refused + 1))
        elif cmp -s "$tmp/new/out.$ext" "$tmp/old/out.$ext"; then
            same=$((same + 1))
        else
            echo "DIFFERENT: $mode $f"
            different=$((different + 1))
        fi
    done
done
echo "XMIVCompiler outputs: $same the same, $different different, $refused not converted by either build"

# Every file of the repository, packed directly.
files_same=0
mapfile -t files < <(cd "$root" && find . \( -path ./.git -o -path './build*' \) -prune -o -type f -print | sort)
for f in "${files[@]}" "${scripts[@]}"; do
    [ "${f#/}" = "$f" ] && f=$root/${f#./}
    "$new/bench/PackRun" --write "$tmp/new/block" "$f"
    "$old/bench/PackRun" --write "$tmp/old/block" "$f"
    if cmp -s "$tmp/new/block" "$tmp/old/block"; then
        files_same=$((files_same + 1))
    else
        echo "DIFFERENT block: $f"
        different=$((different + 1))
    fi
done
echo "files packed directly: $files_same the same"

if cmp -s "$new/generated/CompilerResourceData.cpp" "$old/generated/CompilerResourceData.cpp"; then
    echo "compiler resources: the same"
else
    echo "DIFFERENT: compiler resources"
    different=$((different + 1))
fi
[ "$different" = 0 ]
