#!/usr/bin/env bash
# Installs what the viewer needs, builds it and starts it: scripts/run.sh [file]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh release

# Started beside its format table, which it also finds there from any other working folder.
cd build/app
if [ $# -gt 0 ]; then
  # Resolved before changing folder; a file that does not exist is the viewer's to report.
  file=$(realpath -m -- "$1")
  exec ./ferolux2 -f "$file"
fi
exec ./ferolux2
