#!/usr/bin/env bash
# Installs what the tests need, builds once with AddressSanitizer and UBSan (the test programs and the
# fuzz targets from the same objects), runs every test (offscreen and under Xvfb, each test program's
# cases in a shuffled order), then replays the test files through the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh ci

# Every test program runs its cases in a shuffled order, so none can lean on what an earlier case left
# behind. The seed is shown here and in a failing program's output; GTEST_RANDOM_SEED=N replays it.
export GTEST_SHUFFLE=1
export GTEST_RANDOM_SEED=${GTEST_RANDOM_SEED:-$(shuf -i 1-99999 -n 1)}
echo "Test programs shuffle their cases with seed $GTEST_RANDOM_SEED"

# The tests carry their own environment (sanitizer options, time zone, locale, display).
ctest --test-dir build-ci --output-on-failure -j "$(nproc)" --timeout 600

if compgen -G 'fuzz/*.cpp' >/dev/null; then
  bash fuzz/replay.sh build-ci
fi
