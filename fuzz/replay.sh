#!/usr/bin/env bash
# Runs every fuzz target once over every test file, so a crash found earlier stays fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
export ASAN_OPTIONS=detect_leaks=1
# The sanitizers cut their options at blanks and colons: the path goes in quotes of a kind it does not hold.
suppressions=$(pwd)/tests/lsan.supp
if [[ $suppressions == *"'"* ]]; then suppressions="\"$suppressions\""; else suppressions="'$suppressions'"; fi
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1
export QT_QPA_PLATFORM=offscreen

corpora=()
for corpus in tests/data fuzz/crashes; do
  [ -d "$corpus" ] && corpora+=("$corpus")
done

passed=0
failed=0
for target in "$dir"/fuzz/fuzz_*; do
  # Qt's automoc leaves fuzz_<name>_autogen folders beside the targets.
  [ -f "$target" ] && [ -x "$target" ] || continue
  # A build folder reused across checkouts can hold targets whose source is gone.
  name=$(basename "$target")
  [ -f "fuzz/${name#fuzz_}.cpp" ] || continue
  if "$target" -runs=0 -rss_limit_mb=4096 -timeout=25 "${corpora[@]}" >/dev/null 2>"$target.log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "replay failed: $(basename "$target")"
    tail -40 "$target.log"
  fi
done
echo "fuzz replay: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
