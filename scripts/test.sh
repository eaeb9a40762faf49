#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UBSan, runs every test
# (offscreen and under Xvfb), then builds the fuzz targets and replays the test files through them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
bash scripts/build.sh asan

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
export TZ=UTC LC_ALL=C.UTF-8

ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 600

if compgen -G 'fuzz/*.cpp' >/dev/null; then
  bash scripts/build.sh fuzz
  bash fuzz/replay.sh build-fuzz
fi
