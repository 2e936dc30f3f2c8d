#!/usr/bin/env bash
# Read-back of ZIP archives against packing them, on the ZIP writer's
# benchmark data (one ~1 GiB dump-like file and ~20,000 small files, as
# bench/zip/run.sh makes them) and on the gbak dump of the shared business
# database (~975 MB, 577 MB dump): plain, split every 100 MB, and split with
# a password. Each case runs REPETITIONS times, the cases alternating; the
# medians are printed.
#   bash bench/tornivo/run_leitura.sh [DATA_DIR] [REPETITIONS]
# Environment: MAKE_DB (path of make_db.sh), GEN_TREE (path of gen_tree.py),
# SEM_BANCO=1 leaves out the database.
set -euo pipefail
cd "$(dirname "$0")/../.."
REPO=$(pwd)
DATA=${1:-/tmp/tn-leitura-bench}
REPS=${2:-3}
MAKE_DB=${MAKE_DB:-}
GEN_TREE=${GEN_TREE:-}
for c in "$MAKE_DB" "$REPO/../shared/benchdata/make_db.sh" "$REPO/tests/fixtures/dados/erp/make_db.sh"; do
  if [ -n "$c" ] && [ -f "$c" ]; then MAKE_DB=$c; break; fi
done
for c in "$GEN_TREE" "$REPO/../shared/benchdata/gen_tree.py" /work/shared/benchdata/gen_tree.py; do
  if [ -n "$c" ] && [ -f "$c" ]; then GEN_TREE=$c; break; fi
done
cmake --preset release >/dev/null
cmake --build --preset release --target prova_bench >/dev/null
BENCH=$REPO/build/release/bench/tornivo/prova_bench
mkdir -p "$DATA"
# Data is made under temporary names and renamed when complete.
if [ ! -f "$DATA/big.fbk" ]; then
  python3 bench/zip/gerar_grande.py "$DATA/big.fbk.$$" 1024
  mv -f "$DATA/big.fbk.$$" "$DATA/big.fbk"
fi
if [ ! -d "$DATA/tree" ]; then
  [ -f "$GEN_TREE" ] || { echo "gen_tree.py not found; set GEN_TREE" >&2; exit 1; }
  python3 "$GEN_TREE" "$DATA/tree.$$" >/dev/null
  mv -T "$DATA/tree.$$" "$DATA/tree"
fi
# name|options|sources
casos=("plain||$DATA/big.fbk $DATA/tree" "split|-s 104857600|$DATA/big.fbk $DATA/tree"
       "password|-p bench -s 104857600|$DATA/big.fbk $DATA/tree")
if [ "${SEM_BANCO:-0}" != 1 ]; then
  if [ ! -f "$DATA/erp.fbk" ]; then
    [ -f "$MAKE_DB" ] || { echo "make_db.sh not found; set MAKE_DB or SEM_BANCO=1" >&2; exit 1; }
    ISC_USER=SYSDBA bash "$MAKE_DB" "$DATA/erp.fdb" 0.5 >&2
    ISC_USER=SYSDBA gbak -b "$DATA/erp.fdb" "$DATA/erp.fbk.$$"
    mv -f "$DATA/erp.fbk.$$" "$DATA/erp.fbk"
  fi
  casos+=("database dump||$DATA/erp.fbk")
fi
# Every source from memory, as the run packs a dump it has just written.
cat "$DATA/big.fbk" >/dev/null
[ "${SEM_BANCO:-0}" = 1 ] || cat "$DATA/erp.fbk" >/dev/null
find "$DATA/tree" -type f -exec cat {} + >/dev/null
LOG=$DATA/leitura.log
: >"$LOG"
for r in $(seq 1 "$REPS"); do
  for c in "${casos[@]}"; do
    IFS='|' read -r nome opcoes fontes <<<"$c"
    # shellcheck disable=SC2086
    "$BENCH" leitura $opcoes "$DATA/out" $fontes | sed "s/^/$nome|/" >>"$LOG"
  done
done
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $REPS repetitions, medians"
python3 - "$LOG" <<'PY'
import re, statistics, sys
linhas = [l.rstrip("\n").split("|", 1) for l in open(sys.argv[1])]
casos = list(dict.fromkeys(n for n, _ in linhas))
print("%-14s %10s %12s %8s %16s %8s" % ("case", "packing_s", "read-back_s", "ratio", "without_index_s", "ratio"))
for c in casos:
    def tempos(prefixo):
        return [float(re.search(r"([\d.]+) s", t).group(1)) for n, t in linhas if n == c and t.startswith(prefixo)]
    p, l, s = map(statistics.median, (tempos("packing:"), tempos("read-back:"), tempos("read-back without")))
    print("%-14s %10.2f %12.2f %7.1f%% %16.2f %7.1f%%" % (c, p, l, 100 * l / p, s, 100 * s / p))
PY
