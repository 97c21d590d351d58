#!/usr/bin/env bash
# No function that uses the 256- or 512-bit registers calls, or jumps on to, a function of legacy
# SSE code while their upper halves may be dirty. The baseline loops behind such a call run
# several times slower on many processors, and go on doing so until the next vzeroupper; GCC does
# not always clear them itself.
#
# Read in each function's layout order, a wide register dirties the state and vzeroupper clears
# it; a check of every path is more than this needs, since the compiler clears right before a call.
#
# Usage: upper_halves_cleared.sh PROGRAM [OBJDUMP]   (an ELF or a PE program with its symbols)
set -euo pipefail
program=$1
objdump=${2:-objdump}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$objdump" -d --no-show-raw-insn "$program" >"$listing"

report=$(awk -F'\t' '
  # Pass 1: the functions holding legacy SSE code (an xmm register in an instruction without VEX).
  FNR == NR {
    if (match($0, /^[0-9a-f]+ <[^>]+>:$/)) { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
    if (NF >= 2 && $2 !~ /^v/ && $2 ~ /%xmm/) legacy[name] = 1
    next
  }
  # Pass 2: the calls and jumps out of functions with wide registers.
  match($0, /^[0-9a-f]+ <[^>]+>:$/) { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); dirty = 0; next }
  NF >= 2 {
    if ($2 ~ /^vzero(upper|all)/) { dirty = 0; next }
    if ($2 ~ /%[yz]mm/) { dirty = 1; wide[name] = 1 }
    if (dirty && $2 ~ /^(call|jmp) +[0-9a-f]+ </) {
      target = $2; sub(/^[^<]*</, "", target); sub(/>.*$/, "", target)
      if (target !~ /\+0x/ && target != name && (target in legacy)) {
        print "upper halves dirty at a call of legacy SSE code: " name " -> " target
        found++
      }
    }
  }
  END {
    for (f in wide) functions++
    print functions + 0 " functions with wide registers, " found + 0 " dirty calls of legacy SSE code"
  }
' "$listing" "$listing" | c++filt)
echo "$report"
# The program has wide loops to check, and none of them calls legacy code dirty.
[[ $report =~ ([0-9]+)\ functions\ with\ wide\ registers,\ 0\ dirty ]] && [[ ${BASH_REMATCH[1]} -gt 0 ]]
