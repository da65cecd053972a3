#!/bin/sh
# Builds the fuzz targets (preset "fuzz") and runs each for FUZZ_SECONDS
# (default 60) over its seed corpus, FUZZ_JOBS targets at a time (default:
# half the cores, no more than the free memory holds at 2 GiB a target).
# Every target runs even when another fails. Inputs that grow coverage
# collect in build/fuzz/corpus/<target>/; a failing input is saved as
# build/fuzz/artifacts/<target>/crash-* (or timeout-, oom-, leak-), and each
# target's output is kept in build/fuzz/logs/<target>.log. One line a target
# tells its runs and result; the script fails at the end naming each failing
# target with its input.
#   scripts/fuzz.sh [target...]      (default: every target)
# A target's own libFuzzer flags, if it needs any, are the words of
# fuzz/<target>.options; they come after the common ones, so they win.
set -eu
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$self")/.."

seconds="${FUZZ_SECONDS:-60}"
logs=build/fuzz/logs
results=build/fuzz/results

# Runs one target: its log in logs/, and one line in results/<target>:
# "<runs> ok" or "<runs> <kind> <input>" (kind: crash, timeout, oom, leak,
# or "failed" with the exit status when the run left no input).
if [ "${1:-}" = "--one" ]; then
    target="$2"
    log="$logs/$target.log"
    # A target without seeds of its own starts from an empty folder.
    mkdir -p "build/fuzz/corpus/$target" "build/fuzz/artifacts/$target" "build/fuzz/seeds/$target"
    options=""
    if [ -f "fuzz/$target.options" ]; then
        options="$(cat "fuzz/$target.options")"
    fi
    status=0
    # shellcheck disable=SC2086 # the options are words
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/artifacts/$target/" $options \
        "build/fuzz/corpus/$target" "build/fuzz/seeds/$target" >"$log" 2>&1 || status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    if [ -z "$runs" ]; then
        runs="$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)"
    fi
    runs="${runs:-0}"
    input="$(sed -n 's/.*Test unit written to \([^ ]*\).*/\1/p' "$log" | tail -n 1)"
    if [ -n "$input" ]; then
        kind="$(basename "$input" | sed 's/-.*//')"
        line="$runs $kind $input"
    elif [ "$status" -ne 0 ]; then
        line="$runs failed(exit-$status) $log"
    else
        line="$runs ok"
    fi
    echo "$line" >"$results/$target"
    printf '%-24s %10s  %s\n' "$target" "$runs" "${line#* }"
    exit 0
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

/usr/bin/python3 fuzz/make_corpus.py . build/fuzz/seeds

if [ "$#" -eq 0 ]; then
    set -- $(cd fuzz && ls *.cpp | sed 's/\.cpp$//')
fi
jobs="${FUZZ_JOBS:-}"
if [ -z "$jobs" ]; then
    cores="$(nproc)"
    free_mb="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)"
    jobs=$((cores / 2))
    if [ "$jobs" -gt $((free_mb / 2048)) ]; then jobs=$((free_mb / 2048)); fi
    if [ "$jobs" -lt 1 ]; then jobs=1; fi
fi
rm -rf "$results"
mkdir -p "$logs" "$results"
echo "== $# targets for ${seconds}s each, $jobs at a time (logs in $logs/)"
printf '%-24s %10s  %s\n' target runs result
printf '%s\n' "$@" | xargs -P "$jobs" -I '{}' sh "$self" --one '{}'

failed=""
for target in "$@"; do
    line="$(cat "$results/$target" 2>/dev/null || echo "0 failed(no-result) $logs/$target.log")"
    case "$line" in
        *" ok") ;;
        *) failed="$failed
  $target: ${line#* }" ;;
    esac
done
if [ -n "$failed" ]; then
    echo "== failing targets (kind, input):$failed"
    exit 1
fi
echo "== every target ran clean"
