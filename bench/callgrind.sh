#!/usr/bin/env bash
# Instructions per byte of one anchored match with every group captured, per
# engine and workload, counted by callgrind on the matching call alone.
# Instruction counts do not depend on the machine's load, so they compare
# runs that timings cannot.
#
#   bench/callgrind.sh BUILD_DIR
#
# Environment: ENGINES (space-separated names, default all; see
# `callgrind_workloads --engines`), BYTES (subject size, default 1 MB) and
# NFA_BYTES (subject size for the NFA simulations, default 64 KB: their cost
# per byte does not depend on the length and they are slow under callgrind).
set -euo pipefail

build=${1:-build}
prog=$build/bench/callgrind_workloads
[ -x "$prog" ] || { echo "$prog not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

engines=${ENGINES:-$("$prog" --engines)}
workloads=$("$prog" --workloads)
bytes=${BYTES:-1048576}
nfa_bytes=${NFA_BYTES:-65536}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf '%-26s' "instructions/byte"
for w in $workloads; do printf ' %10s' "$w"; done
printf '\n'
for e in $engines; do
    n=$bytes
    case $e in tarvo_nfa*) n=$nfa_bytes ;; esac
    printf '%-26s' "$e"
    for w in $workloads; do
        out=$tmp/cg.out
        if len=$(valgrind --tool=callgrind --collect-atstart=no \
                     --toggle-collect='*measured_match*' --callgrind-out-file="$out" \
                     "$prog" "$e" "$w" "$n" 2>/dev/null); then
            ir=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out" | head -n 1)
            awk -v ir="$ir" -v n="$len" 'BEGIN { printf " %10.1f", ir / n }'
        else
            printf ' %10s' "-"
        fi
    done
    printf '\n'
done
