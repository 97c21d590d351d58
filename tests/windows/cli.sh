#!/usr/bin/env bash
# The command line built for Windows, under Wine, against the Linux build: the same version and
# help, the same usage errors, a sample game written into a folder whose name is outside the
# system code page (Japanese with an é, while Wine runs with the Japanese code page 932), and
# every accepted mode's databases, byte for byte the Linux program's. Every Wine run is bounded.
# Usage: tests/windows/cli.sh [VUROVAZ-CLI.EXE]   (default: build/mingw/cli/vurovaz-cli.exe)
# Environment: VUROVAZ_CLI, the Linux program (default build/default/cli/vurovaz).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
exe=$(realpath "${1:-build/mingw/cli/vurovaz-cli.exe}")
cli=$(realpath "${VUROVAZ_CLI:-build/default/cli/vurovaz}")
out=$root/build/windows-cli-test

say() { printf '\n== %s\n' "$*"; }
fail() { printf '\nFAIL: %s\n' "$*" >&2; exit 1; }
[[ -f $exe ]] || fail "$exe is missing (cmake --build --preset mingw)"
[[ -x $cli ]] || fail "$cli is missing (cmake --build --preset default)"
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[[ -n $wineserver ]] || wineserver=/usr/lib/wine/wineserver
[[ -x $wine && -x $wineserver ]] || fail "wine64 and wineserver not found"
locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' || fail "the ja_JP.UTF-8 locale is missing (tools/install-deps.sh test makes it)"

WINEPREFIX=$out/prefix "$wineserver" -k >/dev/null 2>&1 || true
rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
unset DISPLAY WINELOADER WINESERVER
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
timeout 180 "$wine" wineboot -i </dev/null >"$out/wineboot.log" 2>&1 || fail "wineboot failed (see $out/wineboot.log)"

winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# Runs the Windows program; its standard output and error go to $out/win.out and $out/win.err
# with the C runtime's CR LF line ends made LF. Returns its exit status.
run_win() {
  local status=0
  timeout 150 "$wine" "$exe" "$@" </dev/null >"$out/win.out" 2>"$out/win.err" || status=$?
  sed -i 's/\r$//' "$out/win.out" "$out/win.err"
  return $status
}
run_linux() {
  local status=0
  timeout 150 "$cli" "$@" </dev/null >"$out/linux.out" 2>"$out/linux.err" || status=$?
  return $status
}
same_run() {  # ARGS...: the same exit status, output and messages on both
  local win_status=0 linux_status=0
  run_win "$@" || win_status=$?
  run_linux "$@" || linux_status=$?
  # The Windows build names itself vurovaz-cli and writes variables as Windows does.
  sed -i 's/vurovaz-cli/vurovaz/g; s/%VUROVAZ_GAME_DIR%/$VUROVAZ_GAME_DIR/g' "$out/win.out" "$out/win.err"
  [[ $win_status == "$linux_status" ]] || fail "$*: exit status $win_status on Windows, $linux_status on Linux"
  cmp -s "$out/win.out" "$out/linux.out" || fail "$*: standard output differs: $(diff "$out/linux.out" "$out/win.out" | head)"
  cmp -s "$out/win.err" "$out/linux.err" || fail "$*: messages differ: $(diff "$out/linux.err" "$out/win.err" | head)"
  echo "same on both (exit $win_status): $*"
}

say "version, help and usage errors"
same_run --version
same_run --help
same_run help convert
same_run convert --game nowhere --mode 800x600-8bpp
same_run frobnicate

say "a sample game in a folder named outside the code page"
folder=$out/データ表é
game=$folder/game
run_win make-sample "$(winpath "$game")" || fail "make-sample under Wine: $(cat "$out/win.err")"
run_linux make-sample "$out/linux-game" || fail "make-sample on Linux"
diff -r "$out/linux-game" "$game" >/dev/null || fail "the Windows program's sample game differs from the Linux one's"
echo "same sample game: $(find "$game" -type f | wc -l) files under $game"

say "conversions compared with the Linux program's"
for mode in 160x160-4bpp 160x160-8bpp 160x160-16bpp 320x320-4bpp 320x320-8bpp; do
  mkdir -p "$folder/$mode" "$out/linux-$mode"
  run_win convert --game "$(winpath "$game")" --out "$(winpath "$folder/$mode")" --mode "$mode" ||
    fail "convert $mode under Wine: $(tail -n 5 "$out/win.err")"
  # The summary names the databases, with the folder's name as UTF-8 text and their real size.
  summary=$(tail -n 1 "$out/win.err")
  [[ $summary == *"データ表é\\$mode\\qlrimg.pdb"* && $summary != *" 0 bytes"* ]] ||
    fail "convert $mode: the summary line does not name the databases as written: $summary"
  run_linux convert --game "$game" --out "$out/linux-$mode" --mode "$mode" || fail "convert $mode on Linux"
  for database in qlrimg.pdb qlrscn.pdb; do
    cmp "$out/linux-$mode/$database" "$folder/$mode/$database" || fail "$database ($mode) differs"
  done
  echo "same databases: $mode"
done
run_win convert --game "$(winpath "$out/missing")" --out "$(winpath "$folder")" && fail "a missing game folder was accepted"
grep -q '^vurovaz-cli: .*missing' "$out/win.err" ||
  fail "the refusal is not a vurovaz-cli: message naming the folder: $(cat "$out/win.err")"

say "the Windows command line in the user's display language"
# The Windows side's environment without the locale variables, so that only the display
# language (Wine takes it from the locale it starts in) or --lang chooses; VARS are set first.
run_display() {  # UNIX-LOCALE "VARS" ARGS...
  local locale=$1 vars=$2 status=0
  shift 2
  "$wineserver" -k >/dev/null 2>&1 || true  # the display language is read when Wine starts
  LANG=$locale LC_ALL=$locale timeout 150 "$wine" cmd /c \
    "set LANG=&& set LC_ALL=&& set LC_MESSAGES=&& $vars $(winpath "$exe") $*" </dev/null \
    >"$out/display.out" 2>"$out/display.err" || status=$?
  sed -i 's/\r$//' "$out/display.out" "$out/display.err"
  return $status
}
run_display ja_JP.UTF-8 "" --help || fail "--help under a Japanese display language: $(cat "$out/display.err")"
grep -q '^使い方: vurovaz-cli \[オプション\]' "$out/display.out" ||
  fail "--help under a Japanese display language is not Japanese: $(head -3 "$out/display.out")"
grep -q '%VUROVAZ_GAME_DIR%' "$out/display.out" || fail "the help does not name %VUROVAZ_GAME_DIR%"
! grep -q 'Usage\|\$VUROVAZ_GAME_DIR\|vurovaz help' "$out/display.out" ||
  fail "the Japanese help names the Linux program or speaks English: $(grep 'Usage\|\$VUROVAZ\|vurovaz help' "$out/display.out")"
echo "Japanese help: $(head -1 "$out/display.out")"
run_display en_US.UTF-8 "" --help || fail "--help under an English display language"
grep -q '^Usage: vurovaz-cli \[OPTIONS\]' "$out/display.out" || fail "--help under an English display language is not English"
run_display ja_JP.UTF-8 "set LANG=en_US.UTF-8&&" --help || fail "--help with LANG"
grep -q '^Usage: vurovaz-cli' "$out/display.out" || fail "LANG does not win over the display language"
run_display ja_JP.UTF-8 "" --lang en help convert || fail "help convert with --lang en"
grep -q '^Usage: vurovaz-cli convert' "$out/display.out" || fail "--lang does not win over the display language"
echo "LANG and --lang win over the display language"
run_display ja_JP.UTF-8 "" inspect 'Z:\vurovaz-none.pdb' && fail "inspect of a missing file succeeded"
grep -q '^vurovaz-cli: エラー: .*vurovaz-none.pdb: [^A-Za-z]*$' "$out/display.err" ||
  fail "the system's reason is not in Japanese: $(cat "$out/display.err")"
echo "the system's reason in Japanese: $(cat "$out/display.err")"

say "preview: the Linux build's pixels, into a Japanese folder of 200 characters"
# 200 characters in four folders of 50 (a Linux file name holds at most 255 bytes, 85 of them).
part=$(printf '画像%.0s' $(seq 25))
long=$folder/preview/$part/$part/$part/$part
mkdir -p "$long"
# The same pixels (RGB and alpha), size and colour type, decoded by netpbm.
same_png() {
  local a=$1 b=$2
  pngtopnm "$a" >"$out/a.pnm" 2>/dev/null || fail "$a is not a PNG netpbm reads"
  pngtopnm "$b" >"$out/b.pnm" 2>/dev/null || fail "$b is not a PNG netpbm reads"
  cmp -s "$out/a.pnm" "$out/b.pnm" || fail "$b: its pixels differ from $a"
  pngtopnm -alpha "$a" >"$out/a.pgm" 2>/dev/null && pngtopnm -alpha "$b" >"$out/b.pgm" 2>/dev/null ||
    fail "$a or $b: no alpha"
  cmp -s "$out/a.pgm" "$out/b.pgm" || fail "$b: its transparency differs from $a"
  [[ $(od -An -tx1 -j24 -N2 "$a") == "$(od -An -tx1 -j24 -N2 "$b")" ]] || fail "$b: another bit depth or colour type"
}
for mode in 160x160-4bpp 160x160-8bpp 160x160-16bpp 320x320-4bpp 320x320-8bpp; do
  for how in game guess; do
    game_args=()
    [[ $how == game ]] && game_args=(--game "$(winpath "$game")")
    run_win preview "$(winpath "$folder/$mode/qlrimg.pdb")" --out "$(winpath "$long/$mode-$how")" \
      --sheet "$(winpath "$long/$mode-$how.png")" "${game_args[@]}" ||
      fail "preview $mode ($how) under Wine: $(tail -n 3 "$out/win.err")"
    [[ $how == game ]] && game_args=(--game "$game")
    run_linux preview "$out/linux-$mode/qlrimg.pdb" --out "$out/linux-preview/$mode-$how" \
      --sheet "$out/linux-preview/$mode-$how.png" "${game_args[@]}" || fail "preview $mode ($how) on Linux"
    linux_files=$(cd "$out/linux-preview/$mode-$how" && ls)
    [[ $linux_files == "$(cd "$long/$mode-$how" && ls)" ]] || fail "preview $mode ($how): other files under Wine"
    for file in $linux_files; do same_png "$out/linux-preview/$mode-$how/$file" "$long/$mode-$how/$file"; done
    same_png "$out/linux-preview/$mode-$how.png" "$long/$mode-$how.png"
  done
  echo "same pictures and sheets: $mode ($(wc -w <<<"$linux_files") files, with and without the game)"
done
# The database itself as the sheet is refused, and the database is left as it was.
cp "$folder/320x320-8bpp/qlrimg.pdb" "$out/before.pdb"
run_win preview "$(winpath "$folder/320x320-8bpp/qlrimg.pdb")" --sheet "$(winpath "$folder/320x320-8bpp/qlrimg.pdb")" &&
  fail "preview wrote its sheet over its own database"
grep -q '^vurovaz-cli: エラー: .*qlrimg.pdb: ' "$out/win.err" || fail "the refusal does not name the file: $(cat "$out/win.err")"
cmp -s "$out/before.pdb" "$folder/320x320-8bpp/qlrimg.pdb" || fail "the database was changed"
echo "the sheet is not written over the database it shows"

echo
echo "Windows command-line tests passed."
