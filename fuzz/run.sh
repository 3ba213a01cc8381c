#!/bin/bash
# Runs every libFuzzer target of a fuzz build for a set time each.
#
#     fuzz/run.sh <build dir> <seconds per target>
#
# FUZZ_SEED fixes libFuzzer's random seed (0, the default, lets it choose),
# so that a short run in CI mutates the same way every time. FUZZ_FLAGS adds
# libFuzzer flags (e.g. -entropic=0, which skips the per-run feature
# frequency update that costs about a third of a run of these targets).
# FUZZ_TIMEOUT (default 60) is the wall-clock seconds after which one input
# counts as a hang: the slowest inputs found so far take about 15 s of CPU
# under the sanitizers (large DFAs under REG_STADFA), more on a loaded machine.
#
# Each target starts from its checked-in corpus (fuzz/corpus/<name>/) plus
# what earlier runs in the same build dir found (<build>/corpus/<name>/);
# inputs that fail are written to <build>/artifacts/. The status is non-zero
# if any target found a fault.
set -u
build=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
status=0
mkdir -p "$build/artifacts"
for bin in "$build"/fuzz/fuzz_*; do
    [ -x "$bin" ] || continue
    name=$(basename "$bin")
    name=${name#fuzz_}
    [ "$name" = seeds ] && continue
    work="$build/corpus/$name"
    mkdir -p "$work"
    seeds=()
    [ -d "$src/corpus/$name" ] && seeds=("$src/corpus/$name")
    echo "fuzz_$name: ${seconds}s"
    # shellcheck disable=SC2086
    if ! "$bin" ${FUZZ_FLAGS:-} -seed="${FUZZ_SEED:-0}" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 -max_len=256 \
            -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
            "$work" "${seeds[@]}" > "$build/fuzz_$name.log" 2>&1; then
        echo "fuzz_$name: FAILED (see $build/fuzz_$name.log and $build/artifacts/)"
        grep -E -A3 "disagreement|ERROR|SUMMARY" "$build/fuzz_$name.log" | head -20
        status=1
    fi
    grep -E "^stat::number_of_executed_units" "$build/fuzz_$name.log" | sed "s/^/fuzz_$name: /"
done
exit $status
