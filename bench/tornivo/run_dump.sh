#!/usr/bin/env bash
# Dump-step overhead against gbak itself on a ~1 GiB database (made once
# with the shared generator, on the embedded engine).
#   bash bench/tornivo/run_dump.sh [DATA_DIR] [REPETITIONS] [--restore]
# With BENCH=servico_bench: a row of a private server on this machine, the
# wire-protocol command against the services manager (dump, whole job and
# restore; the restore over the wire alone takes some 12 minutes here):
#   BENCH=servico_bench bash bench/tornivo/run_dump.sh [DATA_DIR] [ROUNDS] \
#       [--sem-restore | --so-restore]
# Environment: MAKE_DB (path of make_db.sh), SCALE (default 0.5, ~975 MB).
set -euo pipefail
cd "$(dirname "$0")/../.."
REPO=$(pwd)
DATA=${1:-/tmp/tn-dump-bench}
REPS=${2:-5}
shift $(( $# > 2 ? 2 : $# )) || true
MAKE_DB=${MAKE_DB:-}
for c in "$MAKE_DB" "$REPO/../shared/benchdata/make_db.sh" "$REPO/tests/fixtures/dados/erp/make_db.sh"; do
  if [ -n "$c" ] && [ -f "$c" ]; then MAKE_DB=$c; break; fi
done
cmake --preset release >/dev/null
BENCH=${BENCH:-dump_bench}
cmake --build --preset release --target "$BENCH" >/dev/null
mkdir -p "$DATA"
DB=$DATA/erp.fdb
if [ ! -f "$DB" ]; then
  [ -f "$MAKE_DB" ] || { echo "make_db.sh not found; set MAKE_DB" >&2; exit 1; }
  echo "generating $DB..." >&2
  ISC_USER=SYSDBA bash "$MAKE_DB" "$DB" "${SCALE:-0.5}" >&2
fi
"$REPO/build/release/bench/tornivo/$BENCH" "$DB" "$DATA/out" "$REPS" "$@"
