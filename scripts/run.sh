#!/usr/bin/env bash
# Installs what the viewer needs, builds it and starts it: scripts/run.sh [file]
set -euo pipefail

# Resolved against the caller's folder before changing it; a file that does not exist is the
# viewer's to report.
file=""
if [ $# -gt 0 ]; then
  file=$(realpath -m -- "$1")
fi

cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release

# Started beside its format table, which it also finds there from any other working folder.
cd build/app
if [ -n "$file" ]; then
  exec ./ferolux2 -f "$file"
fi
exec ./ferolux2
