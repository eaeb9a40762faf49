#!/usr/bin/env bash
# Installs what the tests need, builds once with AddressSanitizer and UBSan (the test programs and the
# fuzz targets from the same objects), runs every test (offscreen and under Xvfb), then replays the
# test files through the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh ci

# The tests carry their own environment (sanitizer options, time zone, locale, display).
ctest --test-dir build-ci --output-on-failure -j "$(nproc)" --timeout 600

if compgen -G 'fuzz/*.cpp' >/dev/null; then
  bash fuzz/replay.sh build-ci
fi
