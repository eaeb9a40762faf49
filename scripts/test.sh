#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UBSan, runs every test
# (offscreen and under Xvfb), then builds the fuzz targets and replays the test files through them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh asan

# The tests carry their own environment (sanitizer options, time zone, locale, display).
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 600

if compgen -G 'fuzz/*.cpp' >/dev/null; then
  bash scripts/build.sh fuzz
  bash fuzz/replay.sh build-fuzz
fi
