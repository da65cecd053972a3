#!/bin/sh
# Builds the fuzz targets (preset "fuzz") and runs each for FUZZ_SECONDS
# (default 60) over its seed corpus. Inputs that grow coverage collect in
# build/fuzz/corpus/<target>/; a failing input is saved as
# build/fuzz/artifacts/<target>/crash-*, and the run stops there.
#   scripts/fuzz.sh [target...]      (default: every target)
set -eu
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

/usr/bin/python3 fuzz/make_corpus.py . build/fuzz/seeds

if [ "$#" -eq 0 ]; then
    set -- $(cd fuzz && ls *.cpp | sed 's/\.cpp$//')
fi
for target in "$@"; do
    echo "== fuzz_$target for ${seconds}s"
    # A target without seeds of its own starts from an empty folder.
    mkdir -p "build/fuzz/corpus/$target" "build/fuzz/artifacts/$target" "build/fuzz/seeds/$target"
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/artifacts/$target/" \
        "build/fuzz/corpus/$target" "build/fuzz/seeds/$target"
done
