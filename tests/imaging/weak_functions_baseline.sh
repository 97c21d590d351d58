#!/usr/bin/env bash
# Every function of a static library that the linker may merge across units (a weak symbol: inline
# functions and templates from headers) holds baseline x86-64 code only. The wider vector paths are
# compiled beside the baseline in the same program; were one such function compiled for a wider
# target in one unit, the linker could give that copy to every caller, and a processor without
# the extension would stop on its first instruction.
#
# Usage: weak_functions_baseline.sh LIBRARY.a [NM OBJDUMP]
set -euo pipefail
library=$(realpath "$1")
nm=${2:-nm}
objdump=${3:-objdump}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ar x "$library"
checked=0
wide=0
for object in *.o; do
  while read -r symbol; do
    checked=$((checked + 1))
    # VEX and EVEX instructions all start with v; the 256/512-bit and mask registers are wider still.
    if "$objdump" -d --no-show-raw-insn --disassemble="$symbol" "$object" |
      awk -F'\t' 'NF >= 2 { print $2 }' | grep -qE '^v|%[yz]mm|%k[0-7]'; then
      echo "wider than the baseline: $object: $(c++filt "$symbol")"
      wide=$((wide + 1))
    fi
  done < <("$nm" --defined-only "$object" | awk '$2 == "W" { print $3 }')
done
echo "$checked weak functions in $(basename "$library"), $wide wider than the baseline"
[[ $checked -gt 0 && $wide -eq 0 ]]
