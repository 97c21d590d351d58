#!/usr/bin/env bash
# The Windows program under Wine: builds vurovaz.exe and its test driver with MinGW-w64, checks
# that it imports no ...A text function, starts Xvfb and a fresh Japanese Wine prefix (system
# code page 932), runs the unit tests, then works the real program through its windows:
# resources and manifest, the panel as it opens, its texts measured against their controls,
# refused starts, the keyboard, both folder choosers (a folder too long for quillmer2.exe after
# it included), conversions compared byte for byte with the command-line program, cancelling,
# the About box, closing during a job, and a REG_EXPAND_SZ game folder in the registry. Then the
# program in a folder named "出力 Café" converts from the registry's "Café ゲーム" game folder,
# in that prefix and in a fresh English one (code page 1252, the dialog font missing), and the
# texts are measured again at 144 and 192 DPI in both. Wine's own fonts (fonts-wine) draw the
# frames. Screenshots go to build/windows-test/. Every wait is bounded; Xvfb and wineserver are stopped at the end.
#
# Environment: VUROVAZ_CLI, the command-line program (default build/default/cli/vurovaz, built
# when missing); VUROVAZ_WINDOWS_TEST_DIR, the stage (default build/windows-test);
# VUROVAZ_SCREENSHOTS, a folder for pictures of the panel and the About box in both languages at
# 96 and 192 DPI (tools/screenshots.sh); VUROVAZ_JOBS, the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=${VUROVAZ_WINDOWS_TEST_DIR:-$root/build/windows-test}
cli=${VUROVAZ_CLI:-$root/build/default/cli/vurovaz}
app_build=$root/build/mingw
step_timeout=150  # seconds for one Wine step; the driver bounds its own waits below this

say() { printf '\n== %s\n' "$*"; }
fail() { printf '\nFAIL: %s\n' "$*" >&2; exit 1; }

# --- what the test needs -------------------------------------------------------------------
tools/install-deps.sh test
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[[ -n $wineserver ]] || wineserver=/usr/lib/wine/wineserver
[[ -x $wine && -x $wineserver ]] || fail "wine64 and wineserver not found"

say "building vurovaz.exe and the test driver (preset mingw)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "${VUROVAZ_JOBS:-$(nproc)}" --target vurovaz_app vurovaz_test_driver test_windows_app_rules
exe=$app_build/app/vurovaz.exe
driver=$app_build/tests/windows/vurovaz_test_driver.exe
unit_tests=$app_build/tests/windows/test_windows_app_rules.exe
if [[ ! -x $cli ]]; then
  say "building the command-line program (preset default)"
  cmake --preset default >/dev/null
  cmake --build --preset default -j "${VUROVAZ_JOBS:-$(nproc)}" --target vurovaz
  cli=$root/build/default/cli/vurovaz
fi

say "vurovaz.exe calls the UTF-16 forms of Windows' text functions"
# Every ...A import would take its text in the system's code page. The few the runtime libraries
# bring (the thread library's unnamed events and semaphores and its debug output, the start-up's
# look-up of its own DLLs by ASCII name, the C++ library's system error texts, which the program
# never shows) are the only ones allowed.
runtime_ansi='^(CreateEventA|CreateSemaphoreA|OutputDebugStringA|GetModuleHandleA|FormatMessageA)$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^\tDLL Name:/ {dll = 1} dll && NF == 3 {print $3}')
grep -qx 'SetDlgItemTextW' <<<"$imports" || fail "the import check reads no imports"
ansi_imports=$(grep -E 'A$' <<<"$imports" | grep -Ev "$runtime_ansi" || true)
[[ -z $ansi_imports ]] || fail "vurovaz.exe imports ...A functions: $(echo $ansi_imports)"
echo "no ...A text function imported"

# --- aligned vector moves (the vector search's section) ---------------------------------------
say "no aligned vector move to memory in the Windows programs, no dirty upper halves at a call"
# The stack is not aligned for the spills of the AVX2 and AVX-512 paths, so the build assembles
# every vector move unaligned (CMakeLists.txt); an aligned VEX or EVEX move left would fault on
# the first misaligned slot (the runtime's own SSE saves need the 16 bytes Windows keeps). The
# wide paths must be there, or the check would see nothing.
for program in "$exe" "$app_build/cli/vurovaz-cli.exe"; do
  [[ -f $program ]] || continue
  code=$(x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$program" | awk -F'\t' 'NF >= 2 { print $2 }')
  grep -qE '%zmm' <<<"$code" || fail "$(basename "$program") holds no AVX-512 code to check"
  aligned=$(grep -E '^(vmovdqa|vmovap[sd]|vmovdqa(32|64)|vmovnt[a-z0-9]*) .*\(' <<<"$code" || true)
  [[ -z $aligned ]] || fail "$(basename "$program") moves vectors aligned: $(head -3 <<<"$aligned" | tr '\n' ';')"
  echo "$(basename "$program"): no aligned vector move to or from memory"
  "$root/tests/imaging/upper_halves_cleared.sh" "$program" x86_64-w64-mingw32-objdump ||
    fail "$(basename "$program") calls legacy SSE code with the upper halves dirty"
done

# --- a clean stage -------------------------------------------------------------------------
# A session left over from an interrupted run would hold the old prefix.
for prefix in prefix prefix-en; do WINEPREFIX=$out/$prefix "$wineserver" -k >/dev/null 2>&1 || true; done
rm -rf "$out"
mkdir -p "$out"
export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
unset WINELOADER WINESERVER

xvfb_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# Windows paths of the stage: Wine maps the Unix root to drive Z:.
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
game=$out/game/データ表   # its last character, 表, ends in the byte 0x5C in CP932
game_win=$(winpath "$game")
exe_folder_win="$(winpath "$app_build/app")\\"

# A folder whose path leaves no room for quillmer2.exe in a 260-byte buffer: 249 bytes as Z:\….
long_folder=$out/$(printf 'L%.0s' $(seq $((249 - ${#out} - 3))))
mkdir -p "$long_folder"
long_folder_win=$(winpath "$long_folder")

say "sample game and the command-line program's databases"
"$cli" make-sample "$game" >/dev/null
# Enough pictures for a run that lasts a few seconds, to be photographed at work.
large_game=$out/game/large
"$cli" make-sample --pictures 300 "$large_game" >/dev/null
: >"$game/quillmer2.exe"   # what the game folder chooser looks for
mkdir -p "$out/cli-all" "$out/cli-images-320" "$out/app-all" "$out/app-images-320" "$out/app-cancelled" \
  "$out/app-closed" "$out/app-large"
"$cli" convert --game "$game" --out "$out/cli-all" --mode 160x160-8bpp --files all >"$out/cli-all.log" 2>&1 ||
  fail "the command-line conversion failed (see $out/cli-all.log)"
"$cli" convert --game "$game" --out "$out/cli-images-320" --mode 320x320-8bpp --files images \
  >"$out/cli-images-320.log" 2>&1 || fail "the command-line conversion failed (see $out/cli-images-320.log)"

# --- X server and Wine prefixes -----------------------------------------------------------
say "starting Xvfb"
# Xvfb picks a free display and writes its number to fd 3. Room for the panel at 192 DPI.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $out/display ]] && break; sleep 0.1; done
[[ -s $out/display ]] || fail "Xvfb did not start (see $out/xvfb.log)"
export DISPLAY=:$(head -n 1 "$out/display")

run_wine() { timeout "$step_timeout" "$wine" "$@" </dev/null; }
reg_add() { run_wine reg add "$@" /f >/dev/null 2>&1 || fail "reg add $*"; }
# A new session of the current prefix, which takes the settings made before it.
restart_session() {
  "$wineserver" -k >/dev/null 2>&1 || true
  timeout 30 "$wineserver" -w || fail "the Wine session did not end"
  "$wineserver" -p </dev/null >>"$out/wineserver.log" 2>&1 || fail "wineserver did not start"
}
# open_prefix NAME LOCALE: a fresh Wine prefix for a Windows in that locale's language and code
# page, with the settings every run needs. One persistent server for every step, so that no
# step's output stays held open by it.
open_prefix() {
  "$wineserver" -k >/dev/null 2>&1 || true
  export WINEPREFIX=$out/$1 LANG=$2 LC_ALL=$2
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p </dev/null >>"$out/wineserver.log" 2>&1 || fail "wineserver did not start (see $out/wineserver.log)"
  timeout 180 "$wine" wineboot -i </dev/null >"$out/wineboot-$1.log" 2>&1 || fail "wineboot failed (see $out/wineboot-$1.log)"
  # A virtual desktop, so that Wine draws the window frames itself; no crash dialog.
  reg_add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default
  reg_add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1600x1200
  reg_add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
  # Wine's own frame fonts (the caption buttons are Marlett glyphs), where this Wine's font
  # search does not look.
  for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
    [[ -f /usr/share/wine/fonts/$font ]] && cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
}
# set_dpi DPI: the screen's DPI for the next session (Windows' scaling: 96 = 100 %).
set_dpi() {
  reg_add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1"
  restart_session
}
start_program() {  # start_program EXE [ENVIRONMENT...]
  local exe_path=$1
  shift
  (cd "$out" && exec env "$@" "$wine" "$exe_path" </dev/null >>"$out/vurovaz.log" 2>&1) &
}

say "a Japanese Wine prefix"
open_prefix prefix ja_JP.UTF-8
# The dialog font mapped to the installed Japanese font.
reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic'
# Where the game's (32-bit) installer records its folder, here without the trailing backslash.
reg_add 'HKLM\SOFTWARE\marten\Quillmer2' /v DataDirectory /d "$game_win" /reg:32
mkdir -p "$WINEPREFIX/drive_c/vurovaz-out"
set_dpi 96

screenshot() {
  xwd -root -silent -display "$DISPLAY" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$1.png"
  echo "screenshot: $out/$1.png"
}
# shot NAME [about]: the main window, or the About box, alone, for the documentation, into
# $VUROVAZ_SCREENSHOTS when it is set.
shot() {
  [[ -n ${VUROVAZ_SCREENSHOTS:-} ]] || return 0
  local frame
  frame=$(run_wine "$driver" frame "${2:-}" | tr -d '\r' | sed -n 's/^frame: //p')
  [[ -n $frame ]] || fail "no frame to photograph for $1"
  read -r x y w h <<<"$frame"
  sleep 1  # let the windows paint
  mkdir -p "$VUROVAZ_SCREENSHOTS"
  xwd -root -silent -display "$DISPLAY" | xwdtopnm 2>/dev/null |
    pnmcut -left "$x" -top "$y" -width "$w" -height "$h" | pnmquant 64 2>/dev/null |
    pnmtopng -compression 9 >"$VUROVAZ_SCREENSHOTS/$1.png"
  echo "screenshot: $VUROVAZ_SCREENSHOTS/$1.png"
}
drive() {
  echo "-- $*"
  run_wine "$driver" "$@" || fail "driver step: $*"
}
same_file() {
  cmp "$1" "$2" || fail "$2 differs from the command-line program's $1"
  echo "same bytes: $(basename "$2") ($(stat -c %s "$2") bytes)"
}

# --- the tests -----------------------------------------------------------------------------
say "unit tests"
run_wine "$unit_tests" || fail "unit tests"

say "resources"
drive resources "$(winpath "$exe")"

say "the running program"
(cd "$out" && exec "$wine" "$exe" </dev/null >"$out/vurovaz.log" 2>&1) &
drive panel "$game_win\\" "$exe_folder_win"
drive text-fits
drive refused-modes "$exe_folder_win"
drive no-game-folder
mkdir -p "$out/not-a-game" "$out/app-refused"
printf 'an earlier qlrimg.pdb' >"$out/app-refused/qlrimg.pdb"
drive no-game-data "$(winpath "$out/not-a-game")" "$(winpath "$out/app-refused")"
[[ $(cat "$out/app-refused/qlrimg.pdb") == "an earlier qlrimg.pdb" && $(ls "$out/app-refused") == qlrimg.pdb ]] ||
  fail "a refused game folder changed the output folder: $(ls "$out/app-refused")"
drive browse-game "$game_win"
drive browse-long-folder "$long_folder_win"
# A folder at the top of drive C:, which Wine's browser reaches: deep Z:\ folders it does not
# always reach before it shows.
drive browse-output 'C:\vurovaz-out'

say "conversion, default mode, every database"
drive convert "$game_win" "$(winpath "$out/app-all")" 1 0
screenshot panel-finished
drive dismiss "変換終了しました"
same_file "$out/cli-all/qlrimg.pdb" "$out/app-all/qlrimg.pdb"
same_file "$out/cli-all/qlrscn.pdb" "$out/app-all/qlrscn.pdb"

say "conversion, 320x320 8-bit, images only, with the About box open during the job"
drive convert "$game_win" "$(winpath "$out/app-images-320")" 4 2 about
drive dismiss "変換終了しました"
same_file "$out/cli-images-320/qlrimg.pdb" "$out/app-images-320/qlrimg.pdb"
[[ ! -e $out/app-images-320/qlrscn.pdb ]] || fail "images only also wrote qlrscn.pdb"

say "a longer run, photographed at work"
drive start "$(winpath "$large_game")" "$(winpath "$out/app-large")"
screenshot panel-running
drive dismiss "変換終了しました"

say "start pressed twice"
drive cancel "$game_win" "$(winpath "$out/app-cancelled")"
[[ -z $(ls -A "$out/app-cancelled") ]] || fail "a cancelled run wrote files: $(ls "$out/app-cancelled")"

say "About box"
drive about
screenshot about-box
drive close-about

say "closing the window during a job"
drive close-during-job "$game_win" "$(winpath "$out/app-closed")"

say "a REG_EXPAND_SZ game folder, expanded"
reg_add 'HKLM\SOFTWARE\marten\Quillmer2' /v DataDirectory /t REG_EXPAND_SZ /d '%VUROVAZ_TEST_STAGE%\game\データ表' /reg:32
(cd "$out" && VUROVAZ_TEST_STAGE=$(winpath "$out") exec "$wine" "$exe" </dev/null >>"$out/vurovaz.log" 2>&1) &
drive game-folder "$game_win\\"
drive quit

# --- any folder name, any display language, any DPI ----------------------------------------
# The program in a folder and the game in another whose names no single code page holds; the
# game folder comes from the registry, the databases go to the program's own folder.
cafe_game=$out/game/"Café ゲーム"
cafe_program=$out/"出力 Café"
mkdir -p "$cafe_program"
cp -r "$game" "$cafe_game"
cafe_game_win=$(winpath "$cafe_game")
cafe_program_win="$(winpath "$cafe_program")\\"

# cafe_conversion: the texts as the panel and the About box show them and their fit at 96 DPI, a
# conversion from the
# registry's game folder into the program's folder, the same bytes as the command line's.
cafe_conversion() {
  rm -f "$cafe_program"/*.pdb
  cp "$exe" "$cafe_program/vurovaz.exe"
  reg_add 'HKLM\SOFTWARE\marten\Quillmer2' /v DataDirectory /d "$cafe_game_win" /reg:32
  start_program "$cafe_program/vurovaz.exe"
  drive panel "$cafe_game_win\\" "$cafe_program_win"
  drive text-fits
  drive about
  shot "about-$1-96dpi" about
  drive close-about
  shot "panel-$1-96dpi"
  drive convert-shown
  drive quit
  same_file "$out/cli-all/qlrimg.pdb" "$cafe_program/qlrimg.pdb"
  same_file "$out/cli-all/qlrscn.pdb" "$cafe_program/qlrscn.pdb"
}
# fits_at DPI NAME: every text fits its control at that DPI; photographed at 192.
fits_at() {
  set_dpi "$1"
  start_program "$cafe_program/vurovaz.exe"
  drive text-fits
  if [[ $1 == 192 ]]; then
    shot "panel-$2-192dpi"
    drive about
    shot "about-$2-192dpi" about
    drive close-about
  fi
  drive quit
}

say "Japanese Windows: the program in $cafe_program, the game in $cafe_game"
cafe_conversion ja
for dpi in 144 192; do
  say "Japanese Windows at $dpi DPI"
  fits_at "$dpi" ja
done

say "an English Wine prefix (code page 1252), without the dialog font: Wine substitutes one"
open_prefix prefix-en en_US.UTF-8
# As on a Western Windows, the font Wine takes in the face's place draws the Japanese letters
# through a linked font. (Wine's edit controls do not follow the link: their Japanese letters
# show as boxes here, while WM_GETTEXT reads them right.)
cp /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
for face in 'DejaVu Sans' Tahoma 'Microsoft Sans Serif'; do
  reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic'
done
set_dpi 96
say "English Windows: the program in $cafe_program, the game in $cafe_game"
cafe_conversion en
for dpi in 144 192; do
  say "English Windows at $dpi DPI"
  fits_at "$dpi" en
done

echo
echo "Windows program tests passed. Screenshots: $out/panel-running.png, $out/panel-finished.png, $out/about-box.png"
