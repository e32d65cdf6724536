#!/usr/bin/env bash
# Installs what is needed, configures, builds and runs the whole test suite.
#   SOLVANE_SANITIZE=1 ./scripts/test.sh   builds with AddressSanitizer and UBSan
#   SOLVANE_BUILD_DIR=dir                  overrides the build folder
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

sanitize=${SOLVANE_SANITIZE:-0}
if [ "$sanitize" = 1 ]; then
    build=${SOLVANE_BUILD_DIR:-build-sanitize}
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
else
    build=${SOLVANE_BUILD_DIR:-build}
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLVANE_SANITIZE="$sanitize"
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
