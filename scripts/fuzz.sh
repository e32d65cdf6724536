#!/usr/bin/env bash
# Builds the libFuzzer targets in a clang tree of their own and runs them.
#   ./scripts/fuzz.sh                     smoke test: each target for a fixed number of runs
#                                         from its seed corpus (as CI runs it)
#   ./scripts/fuzz.sh --seconds 600       each target for 600 seconds instead
#   ./scripts/fuzz.sh --workers 2         with -fork=2: two fuzzing processes per target
#   ./scripts/fuzz.sh fuzz_replies        only the targets named
#   ./scripts/fuzz.sh ... -- -flag=value  passes the flags after "--" on to libFuzzer
#   SOLVANE_FUZZ_BUILD_DIR=dir            overrides the build folder (default build-fuzz)
# Inputs found in timed runs are kept in <build>/fuzz-corpus/<target>, crashes in
# <build>/fuzz-artifacts, each target's output in <build>/fuzz-logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

all_targets=(fuzz_startup fuzz_settingsfile fuzz_replies)
# Smoke-test runs, each a few tens of seconds on one core.
declare -A runs=([fuzz_startup]=1000 [fuzz_settingsfile]=600 [fuzz_replies]=10000)
declare -A dicts=([fuzz_startup]=settings.dict [fuzz_settingsfile]=settings.dict
    [fuzz_replies]=replies.dict)
# Room for user names past the XML reader's 4,096-character limit.
declare -A max_len=([fuzz_startup]=8192 [fuzz_settingsfile]=8192 [fuzz_replies]=4096)

seconds=0
workers=0
targets=()
extra=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds)
        seconds=$2
        shift 2
        ;;
    --workers)
        workers=$2
        shift 2
        ;;
    --)
        shift
        extra=("$@")
        break
        ;;
    -h | --help)
        sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    fuzz_*)
        targets+=("$1")
        shift
        ;;
    *)
        echo "fuzz.sh: unknown argument $1 (try --help)" >&2
        exit 2
        ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if [ -z "${runs[$t]:-}" ]; then
        echo "fuzz.sh: no target $t (there are ${all_targets[*]})" >&2
        exit 2
    fi
done

./scripts/install-deps.sh

build=${SOLVANE_FUZZ_BUILD_DIR:-build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DSOLVANE_BUILD_FUZZ=ON \
    -DSOLVANE_BUILD_TESTS=OFF -DSOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
built=$SECONDS

# Each fuzzing process makes its home folder here; tmpfs where there is one, since the
# program's saves sync every file they write.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    homes=$(mktemp -d /dev/shm/solvane-fuzz.XXXXXX)
else
    mkdir -p "$build/fuzz-tmp"
    homes=$(mktemp -d "$build/fuzz-tmp/XXXXXX")
fi
trap 'rm -rf "$homes"' EXIT

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"

passed=0
failed=0
for t in "${targets[@]}"; do
    flags=(-dict="fuzz/${dicts[$t]}" -max_len="${max_len[$t]}" -timeout=25
        -artifact_prefix="$build/fuzz-artifacts/$t-")
    if [ "$seconds" -gt 0 ]; then
        # Timed runs grow a corpus of their own, read together with the seeds.
        corpus=$build/fuzz-corpus/$t
        flags+=(-max_total_time="$seconds")
        what="$seconds s"
    else
        # The smoke test starts from the seeds alone, with a fixed seed, every time alike.
        corpus=$build/fuzz-smoke/$t
        rm -rf "$corpus"
        flags+=(-runs="${runs[$t]}" -seed=1)
        what="${runs[$t]} runs"
    fi
    [ "$workers" -gt 0 ] && flags+=(-fork="$workers")
    mkdir -p "$corpus"
    log=$build/fuzz-logs/$t.log
    t0=$SECONDS
    if TMPDIR=$homes "$build/fuzz/$t" "${flags[@]}" ${extra[@]+"${extra[@]}"} \
        "$corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
        passed=$((passed + 1))
        executions=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')
        echo "$t: $what, no crash ($((SECONDS - t0)) s, ${executions:-0} executions)"
    else
        failed=$((failed + 1))
        echo "$t: FAILED after $((SECONDS - t0)) s; the end of $log:"
        grep -vE '^#[0-9]+ +(NEW|REDUCE|pulse)' "$log" | tail -40
    fi
done

echo "fuzz: build $((built - started)) s, runs $((SECONDS - built)) s"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
