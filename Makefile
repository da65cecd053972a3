# The two commands of the README, plus the benchmarks. CI sets
# ZUV_WERROR=ON so that a compiler warning fails its build.
ZUV_WERROR ?= OFF

.PHONY: deps test run bench build clean format format-check fuzz

deps:
	./scripts/install-deps.sh

test: deps
	cmake --preset dev -DZUV_WERROR=$(ZUV_WERROR)
	cmake --build --preset dev
	ctest --preset dev

build: deps
	cmake --preset release
	cmake --build --preset release

run: build
	@if [ -x build/release/editor/app/zuv_editor ]; then \
		build/release/editor/app/zuv_editor examples/starter; \
	else \
		echo "zuv_editor is not built yet"; exit 1; \
	fi

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	@for b in build/bench/bench/bench_*; do \
		[ -x "$$b" ] && "$$b" || exit 1; \
	done

# The fuzz targets, each for FUZZ_SECONDS (default 60); not part of `test`.
fuzz:
	./scripts/install-deps.sh fuzz
	./scripts/fuzz.sh

clean:
	rm -rf build

# Every C++ file git knows, formatted by the repository's .clang-format.
SOURCES = git ls-files '*.cpp' '*.hpp' '*.h' '*.c'

format: deps
	$(SOURCES) | xargs clang-format -i

format-check: deps
	$(SOURCES) | xargs clang-format --dry-run --Werror
