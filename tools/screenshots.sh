#!/usr/bin/env bash
# Pictures of the real vurovaz.exe for the documentation: the panel and the About box on a
# Japanese and an English Windows, at 96 and 192 DPI (100 % and 200 % scaling), taken under Wine
# and Xvfb by the Windows program's test, which runs whole on the way (a few minutes). The PNGs
# go to docs/screenshots/. Usage: tools/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
shots=$PWD/docs/screenshots
# A short stage, so that the folder fields show a readable path.
stage=/tmp/vurovaz-shots
rm -rf "$shots"
mkdir -p "$shots"
VUROVAZ_WINDOWS_TEST_DIR=$stage VUROVAZ_SCREENSHOTS=$shots VUROVAZ_JOBS=${VUROVAZ_JOBS:-4} \
  timeout 1800 tests/windows/run.sh
ls -l "$shots"
