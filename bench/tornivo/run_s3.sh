#!/usr/bin/env bash
# Upload of a 1 GiB archive to the two loopback S3 servers (s3rver and
# OpenStack Swift's S3 API): EnviarS3 in 64 MiB parts against curl's one
# Signature V4 PUT, alternating rounds, medians (bench/tornivo/S3Bench.cpp).
# The machine's load is printed before and after: the servers and both
# uploaders share its processors with whatever else runs.
#   bash bench/tornivo/run_s3.sh [SIZE_MIB] [ROUNDS] [s3rver|swift|ambos]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target s3_bench >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
build/release/bench/tornivo/s3_bench "${1:-1024}" "${2:-3}" "${3:-ambos}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
