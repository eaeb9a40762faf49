#!/usr/bin/env bash
# Configures and builds one flavour of the program: build.sh release|asan|fuzz|ci
# ci is what scripts/test.sh runs: one clang tree with AddressSanitizer and UBSan whose objects serve
# both the test programs and the libFuzzer targets, with precompiled headers and line tables only.
set -euo pipefail
cd "$(dirname "$0")/.."

# Paths below the checkout are hashed relative to it, so a fresh clone elsewhere (as CI makes)
# still finds earlier compilations in ccache. ccache reads "$name" in the setting as a variable and
# has no escape for "$": a checkout whose path holds one is cached by its absolute paths instead.
export CCACHE_NOHASHDIR=1
if [[ $PWD != *'$'* ]]; then
  export CCACHE_BASEDIR=$PWD
fi

flavour=${1:-release}
jobs=$(nproc)
case "$flavour" in
  release) dir=build; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFEROLUX_TESTS=OFF) ;;
  asan)    dir=build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DFEROLUX_SANITIZE=ON) ;;
  fuzz)    dir=build-fuzz; args=(-DCMAKE_BUILD_TYPE=Debug -DFEROLUX_FUZZ=ON -DFEROLUX_TESTS=OFF
                                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  ci)      dir=build-ci; args=(-DCMAKE_BUILD_TYPE=Debug -DFEROLUX_SANITIZE=ON -DFEROLUX_FUZZ=ON -DFEROLUX_PCH=ON
                               -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
                               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           # ccache caches sources built with a precompiled header only when told to trust its stamps.
           export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ;;
  *) echo "usage: $0 release|asan|fuzz|ci" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "$dir"
