#!/usr/bin/env bash
# Compares what two builds' translators make of the same inputs: result
# code, error position and the whole tree as MIV text (TranslateRun --dump
# for files, --fuzz for fuzz inputs).
#
#   bash bench/translate-compare.sh BASE_BUILD NEW_BUILD [SCRIPTS_FOLDER]
#
# Inputs: every examples/, lib/ and tests/ script, the scripts of
# SCRIPTS_FOLDER (for instance the make-ups bench/compile.sh keeps with
# KEEP=...), and every seed of the fuzz corpora of the translator, compiler,
# preprocessor, syntax checker, run and script-file targets, read as
# translator fuzz inputs. Prints each input that differs and the counts;
# the exit status is 1 when any differs.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
base=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
extra=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
same=0
differ=0
compare() {
    local mode=$1 file=$2
    local args=(--dump)
    [ "$mode" = fuzz ] && args=(--fuzz)
    env XMIV_UI=batch timeout 600 "$base/bench/TranslateRun" "${args[@]}" "$file" > "$tmp/a" 2>&1
    echo "exit $?" >> "$tmp/a"
    env XMIV_UI=batch timeout 600 "$new/bench/TranslateRun" "${args[@]}" "$file" > "$tmp/b" 2>&1
    echo "exit $?" >> "$tmp/b"
    if cmp -s "$tmp/a" "$tmp/b"; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        echo "DIFFERS ($mode): $file"
    fi
}
while IFS= read -r f; do compare dump "$f"; done < <(
    find "$root/examples" "$root/lib" "$root/tests" -type f \( -name '*.xmiv' -o -name '*.miv' \) | sort
    [ -n "$extra" ] && find "$extra" -type f \( -name '*.xmiv' -o -name '*.miv' \) | sort)
for target in translate_fuzz compile_fuzz preprocess_fuzz syntax_check_fuzz run_fuzz script_file_fuzz; do
    [ -d "$root/fuzz/corpus/$target" ] || continue
    while IFS= read -r f; do compare fuzz "$f"; done < <(find "$root/fuzz/corpus/$target" -type f | sort)
done
echo "inputs compared: $((same + differ)), same: $same, different: $differ"
[ "$differ" = 0 ]
