#!/bin/bash
# A repair of a ~450 MB database (make_db.sh) against a plain gbak backup and
# restore of the same database: both on the embedded engine, page size 8192.
# The repair is the wizard's "Recuperar" page through its engine
# (reparo_bench): checked copy, row counts, gfix -mend, tolerant backup,
# restore, row counts of the result, report. Goal: repair < 2 x plain.
#
# usage: run_reparo.sh BUILD_DIR WORK_DIR [SCALE]   (SCALE 0.23 ~ 450 MB)
set -euo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
WORK=${2:?work dir}
SCALE=${3:-0.23}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
DB="$WORK/bench.fdb"
[ -f "$DB" ] || bash "${MAKE_DB:-$(dirname "$0")/../../tests/fixtures/dados/erp/make_db.sh}" "$DB" "$SCALE" >/dev/null
echo "database: $(du -m "$DB" | cut -f1) MB"
agora() { date +%s.%N; }
for rodada in 1 2 3; do
  rm -f "$WORK/plain.fbk" "$WORK/plain.fdb"
  t0=$(agora)
  gbak -backup -user SYSDBA "$DB" "$WORK/plain.fbk"
  gbak -c -user SYSDBA -page_size 8192 "$WORK/plain.fbk" "$WORK/plain.fdb"
  t1=$(agora)
  rm -rf "$WORK/r"; mkdir -p "$WORK/r"; cp "$DB" "$WORK/r/bench.fdb"
  saida=$("$BUILD/bench/fendral/reparo_bench" --reparar-sempre "$WORK/r/bench.fdb")
  reparo=$(echo "$saida" | awk -F'\t' '/^TEMPO_REPARO_MS/{print $2/1000}')
  validacao=$(echo "$saida" | awk -F'\t' '/^TEMPO_VALIDACAO_MS/{print $2/1000}')
  simples=$(echo "$t1 - $t0" | bc)
  echo "round $rodada: plain backup+restore ${simples} s; validation ${validacao} s; repair ${reparo} s; repair/plain $(echo "scale=2; $reparo / $simples" | bc)"
done
