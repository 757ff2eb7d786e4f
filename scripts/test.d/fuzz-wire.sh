#!/usr/bin/env bash
# Builds the wire decoder's libFuzzer target with clang and runs it for a bounded time; fails on a crash.
set -euo pipefail
cd "$(dirname "$0")/../.."

case "${1:-}" in
  -h|--help)
    echo "usage: scripts/test.d/fuzz-wire.sh   (ZIRH_BUILD=dir for the output, ZIRH_FUZZ_SECONDS=n, default 30)"
    exit 0 ;;
esac

build="${ZIRH_BUILD:-build/asan}/fuzz"
seconds="${ZIRH_FUZZ_SECONDS:-30}"
mkdir -p "$build/corpus"
if ! command -v clang++ >/dev/null; then
  echo "fuzz-wire: clang++ not found; run scripts/setup (it installs clang and libclang-rt-14-dev)" >&2
  exit 1
fi
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/fuzz/wire_fuzz.cpp src/platform/net/wire/*.cpp -o "$build/wire_fuzz"
echo "fuzz-wire: fuzzing the wire decoder for ${seconds}s"
# -rss_limit_mb stays under CI's memory; the corpus persists between runs in the build dir.
"$build/wire_fuzz" -artifact_prefix="$build/" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=4096 -print_final_stats=1 \
  "$build/corpus" 2>"$build/fuzz.log" || { tail -50 "$build/fuzz.log" >&2; echo "fuzz-wire: the decoder crashed; reproducer in $build (crash-*)" >&2; exit 1; }
grep -E "stat::number_of_executed_units|Done" "$build/fuzz.log" || true
