#!/bin/sh
# Builds the response parser's fuzz target with clang in build-fuzz and runs
# it for a bounded time on the seed corpus. New inputs the fuzzer finds go to
# build-fuzz/corpus, never into the seeds; a crash leaves its input in
# build-fuzz and fails the script.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZULD_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target ResponseParserFuzz

mkdir -p build-fuzz/corpus
cd build-fuzz
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ./capi/fuzz/ResponseParserFuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  corpus "$top/capi/fuzz/corpus"
