#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz and runs each for a
# bounded time (FUZZ_SECONDS, default 60) on its seed corpus. New inputs the
# fuzzer finds go to build-fuzz/corpus-<target>, never into the seeds; a
# crash leaves its input in build-fuzz and fails the script.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${FUZZ_SECONDS:-60}

# target, binary inside build-fuzz, seed corpus, longest input; the parser's
# seeds include listings of 1,000 records, so its inputs may be that long.
targets="capi_response_fuzz:capi/fuzz/capi_response_fuzz:capi/fuzz/corpus:262144
lm6261_frame_fuzz:6261api/lm6261_frame_fuzz:6261api/fuzz/corpus:8192
lm6261_order_fuzz:6261api/lm6261_order_fuzz:6261api/fuzz/order-corpus:16384
kob_parser_fuzz:qel/source/kob_parser_fuzz:qel/source/fuzz/corpus:8192
drive_data_fuzz:qtv/Generic/zuldReelcheck/drive_data_fuzz:qtv/Generic/zuldReelcheck/fuzz/corpus:8192
qotrd_dispatch_fuzz:pemox/src/qotrd_dispatch_fuzz:pemox/src/fuzz/corpus:8192
qotrd_serial_frame_fuzz:pemox/src/qotrd_serial_frame_fuzz:pemox/src/fuzz/serial-corpus:8192
qotrd_event_digest_fuzz:pemox/src/qotrd_event_digest_fuzz:pemox/src/fuzz/digest-corpus:8192
smc_driver_fuzz:pemox/src/smc_driver_fuzz:pemox/src/fuzz/smc-corpus:65536"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZULD_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
names=$(printf '%s\n' "$targets" | cut -d: -f1 | tr '\n' ' ')
# shellcheck disable=SC2086
cmake --build build-fuzz -j "$(nproc)" --target $names

printf '%s\n' "$targets" | while IFS=: read -r name binary seeds maxlen; do
  mkdir -p "build-fuzz/corpus-$name"
  echo "fuzzing $name for $seconds s"
  (cd build-fuzz && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "./$binary" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 -print_final_stats=0 \
    "corpus-$name" "$top/$seeds" 2>"fuzz-$name.log") || { tail -40 "build-fuzz/fuzz-$name.log"; exit 1; }
done
