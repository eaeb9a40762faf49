#!/usr/bin/env bash
# Configures and builds one flavour of the program: build.sh release|asan|fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

# Paths below the checkout are hashed relative to it, so a fresh clone elsewhere (as CI makes)
# still finds earlier compilations in ccache.
export CCACHE_BASEDIR=$(pwd) CCACHE_NOHASHDIR=1

flavour=${1:-release}
jobs=$(nproc)
case "$flavour" in
  release) dir=build; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFEROLUX_TESTS=OFF) ;;
  asan)    dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DFEROLUX_SANITIZE=ON) ;;
  fuzz)    dir=build-fuzz; args=(-DCMAKE_BUILD_TYPE=Debug -DFEROLUX_FUZZ=ON
                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 release|asan|fuzz" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "$dir"
