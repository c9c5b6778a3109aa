#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero when any test fails.
# Then, for the code that reads hostile font files: the reading tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), and a
# bounded libFuzzer run of the font-file reader seeded with the fixture fonts
# (build-fuzz). FL_SKIP_HARDENING=1 leaves those two out (quick local runs).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$jobs"

if [ -n "${FL_SKIP_HARDENING:-}" ]; then
  exit 0
fi

# Sanitizer build: only the tests of the areas that read font files.
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFONTLARK_SANITIZE=ON >/dev/null
asan_targets=$(ninja -C build-asan -t targets all \
  | sed -n 's/^\(\(platform\|fontfiles\)_Test[A-Za-z0-9]*\):.*/\1/p' | sort -u)
# shellcheck disable=SC2086
cmake --build build-asan --parallel "$jobs" --target fixtures $asan_targets
ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  ctest --test-dir build-asan -L '^(platform|fontfiles)$' --output-on-failure --parallel "$jobs"

# Fuzzing: about a minute on a copy of the fixtures (libFuzzer adds to its corpus).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFONTLARK_FUZZ=ON -DFONTLARK_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_fontfile
corpus=$(mktemp -d "${TMPDIR:-/tmp}/fontlark-fuzz.XXXXXX")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fontlark-fuzz-run.XXXXXX")
trap 'rm -rf "$corpus" "$scratch"' EXIT
find build/fixtures -maxdepth 1 -type f \
  \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' -o -name '*.woff' -o -name '*.woff2' -o -name '*.dfont' \) \
  -size -1024k -exec cp {} "$corpus"/ \;
cp tests/platform/crashers/* "$corpus"/
mkdir -p build-fuzz/artifacts
XDG_RUNTIME_DIR="$scratch" build-fuzz/fuzz_fontfile -max_total_time=60 -timeout=25 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "$corpus"
