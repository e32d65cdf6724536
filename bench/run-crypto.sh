#!/usr/bin/env bash
# Runs bench_crypto twice: first with OpenSSL's AES-NI, SSSE3 and PCLMULQDQ code off, so its
# AES runs on its table code like ours, then with everything on for reference. Prints the
# medians and our throughput as a share of OpenSSL's.
#   bench/run-crypto.sh [build dir] [extra benchmark arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
exe="$build/bench/bench_crypto"
[ -x "$exe" ] || { echo "build $exe first" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {
    local label=$1 json=$2
    shift 2
    echo "== $label"
    env "$@" "$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_out="$json" --benchmark_out_format=json "${extra[@]}" >/dev/null 2>"$json.log"
    grep -E '^Run on|^Load Average' "$json.log" || true
    python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b["bytes_per_second"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
pairs = [("BM_Rijndael_AES192_CBC_Encrypt_16KiB", "BM_OpenSSL_AES192_CBC_Encrypt_16KiB"),
         ("BM_Rijndael_AES192_CBC_Decrypt_16KiB", "BM_OpenSSL_AES192_CBC_Decrypt_16KiB")]
pairs += [("BM_Md5/%d" % n, "BM_OpenSSL_Md5/%d" % n) for n in (64, 1024, 1048576)]
for ours, theirs in pairs:
    a, b = runs[ours] / 1e6, runs[theirs] / 1e6
    print("%-38s %9.1f MB/s   OpenSSL %9.1f MB/s   ours/OpenSSL %5.0f%%" % (ours[3:], a, b, 100 * a / b))
PY
}

extra=("$@")
run "OpenSSL without AES-NI/SSSE3 (OPENSSL_ia32cap=~0x200020200000000)" "$out/table.json" \
    OPENSSL_ia32cap="~0x200020200000000"
run "OpenSSL with AES-NI (reference)" "$out/aesni.json"
