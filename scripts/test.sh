#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero when any test fails.
# Then, for the code that reads hostile font files: the reading tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), and
# bounded libFuzzer runs of the font-file reader and of the colour-glyph
# readers seeded with the fixture fonts (build-fuzz). FL_SKIP_HARDENING=1
# leaves those out (quick local runs).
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
LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}" \
  ctest --test-dir build-asan -L '^(platform|fontfiles)$' --output-on-failure --parallel "$jobs"

# Fuzzing, briefly, on copies of the fixtures (libFuzzer adds to its corpus):
# the font-file reader seeded with every fixture under 1 MB, then the
# colour-glyph readers (COLR/CPAL, sbix, CBDT/CBLC) seeded with the colour
# fixtures. find rounds -size up to whole units: "-1M" would match only empty
# files, so the limit is given in KiB.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFONTLARK_FUZZ=ON -DFONTLARK_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_fontfile fuzz_colourglyphs
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fontlark-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/fonts" "$scratch/colour" build-fuzz/artifacts
chmod 700 "$scratch/runtime"
find build/fixtures -maxdepth 1 -type f \
  \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' -o -name '*.woff' -o -name '*.woff2' -o -name '*.dfont' \) \
  -size -1024k -exec cp {} "$scratch/fonts"/ \;
cp tests/platform/crashers/* "$scratch/fonts"/
cp build/fixtures/Colour-*.ttf build/fixtures/SpecimenCbdt.ttf "$scratch/colour"/
for run in "fuzz_fontfile fonts 45" "fuzz_colourglyphs colour 30"; do
  read -r target corpus seconds <<<"$run"
  echo "Fuzzing $target for $seconds s on $(ls "$scratch/$corpus" | wc -l) seeds"
  XDG_RUNTIME_DIR="$scratch/runtime" "build-fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "$scratch/$corpus"
done
