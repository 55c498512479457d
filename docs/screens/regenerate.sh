#!/usr/bin/env bash
# Regenerates the pictures of the windows in this folder: builds, then opens
# each window with Qt's offscreen platform and grabs it.
# Usage: bash docs/screens/regenerate.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/docs/screens"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j3 --target desktop_tests RunXMIV XMIVCompiler xmiv_desktop >/dev/null
export QT_QPA_PLATFORM=offscreen XMIV_UI=desktop
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# Windows the module's tests open (message box, file dialog, drawn controls,
# a script dialog with its controls, the debugger's windows after 30 steps
# through a script longer than a screen).
XMIV_SCREENS_DIR="$out" XMIV_BIN_DIR="$build/bin" "$build/tests/desktop_tests" \
    --gtest_filter='*KeptAsPicture*:*OwnerDrawnButtonDiffers*:*PicksAFileThroughTheListing*:Screens.*:*ComboBoxIsOneLineHigh*:*AfterThirtyStepsTheNewestLine*' >/dev/null 2>&1
# The runner's main dialog and about box, as the program shows them.
XMIV_DESKTOP_STEPS="grab=$out/runner-main-dialog.png;click=1019;grab=$out/about-box.png;click=1;click=2" \
    "$build/bin/RunXMIV" START NO_LOADER </dev/null >/dev/null 2>&1
# A script's folder picker: the dialog in folder mode, then its question.
pick="$(mktemp -d)"
mkdir -p "$pick/scripts/tools" "$pick/scripts/tests"
printf 'custom 157 custom 181 1 "Pick a folder" "" "" 0 "" "" "";\n' > "$pick/pick.miv"
(cd "$pick/scripts" &&
 XMIV_DESKTOP_STEPS="grab=$out/folder-picker.png;click=2;grab=$out/folder-question.png;click=6" \
     "$build/bin/RunXMIV" NO_EXIT_MSG NO_LOADER SCRIPTS="$pick/pick.miv" </dev/null >/dev/null 2>&1 || true)
rm -rf "$pick"
# The compiler's argument-file editor and its error and warning viewer.
if [ -x "$build/bin/XMIVCompiler" ]; then
    work="$(mktemp -d)"
    printf 'x = 1\nif (\n' > "$work/broken.xmiv"
    (cd "$work" &&
     XMIV_DESKTOP_STEPS="grab=$out/argument-file-editor.png;click=1053" \
         "$build/bin/XMIVCompiler" </dev/null >/dev/null 2>&1 || true
     XMIV_DESKTOP_STEPS="grab=$out/error-viewer.png;click=2" \
         "$build/bin/XMIVCompiler" SYNTAX SRC_FILES="$work/broken.xmiv" </dev/null >/dev/null 2>&1 || true)
    rm -rf "$work"
fi
ls "$out"/*.png
