#!/usr/bin/env bash
# Side-by-side benchmark of our ZIP writer against zip -6, 7-Zip's ZIP at -mx5
# and pigz -6, on one data set made here: one ~1 GiB semi-compressible file
# (like a database dump) and ~20,000 small mixed files. The run's 7-Zip path
# ("Usar 7 Zip": lists, script and 7zz making a .7z) is measured on the same
# data, with and without password, with its cancel latency.
#   bash bench/zip/run.sh [DATA_DIR]
# Environment: TN_BENCH_MIB (size of the big file, default 1024), GEN_TREE
# (path of gen_tree.py), KEEP=1 keeps the archives.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/../.."
REPO=$(pwd)
DATA=${1:-/tmp/tnzb}
MIB=${TN_BENCH_MIB:-1024}
GEN_TREE=${GEN_TREE:-}
for c in "$GEN_TREE" "$REPO/../shared/benchdata/gen_tree.py" /work/shared/benchdata/gen_tree.py; do
  if [ -n "$c" ] && [ -f "$c" ]; then GEN_TREE=$c; break; fi
done
for p in zip 7zz pigz /usr/bin/time taskset python3; do
  command -v "$p" >/dev/null || { echo "missing: $p (bash scripts/setup.sh)" >&2; exit 1; }
done

cmake --preset release >/dev/null
cmake --build --preset release --target tn_zip_bench sevenzip_bench >/dev/null
OURS=$REPO/build/release/bench/zip/tn_zip_bench
SETE=$REPO/build/release/bench/sevenzip/sevenzip_bench

mkdir -p "$DATA"
# Data is made under temporary names and renamed when complete, so runs
# that share the folder never read half-written data.
if [ ! -f "$DATA/big.fbk" ] || [ "$(stat -c %s "$DATA/big.fbk")" -ne $((MIB << 20)) ]; then
  echo "generating $DATA/big.fbk ($MIB MiB)..." >&2
  python3 bench/zip/gerar_grande.py "$DATA/big.fbk.$$" "$MIB"
  mv -f "$DATA/big.fbk.$$" "$DATA/big.fbk"
fi
if [ ! -d "$DATA/tree" ]; then
  [ -f "$GEN_TREE" ] || { echo "gen_tree.py not found; set GEN_TREE" >&2; exit 1; }
  echo "generating $DATA/tree..." >&2
  python3 "$GEN_TREE" "$DATA/tree.$$" >/dev/null
  mv -T "$DATA/tree.$$" "$DATA/tree" 2>/dev/null || rm -rf "$DATA/tree.$$"
fi
# Each run writes its archives in a folder of its own.
OUT=$(mktemp -d "$DATA/out.XXXXXX")
# Every tool is run from / on the same relative paths, so all of them store
# the same names ("tmp/tnzb/..."), which our writer derives from full paths.
REL=${DATA#/}

declare -A WALL CPU MEM SIZE
medir() { # name outfile command...
  local nome=$1 saida=$2; shift 2
  rm -f "$saida" "${saida%.*}".z[0-9][0-9]
  sync
  (cd / && /usr/bin/time -v "$@" >/dev/null 2>"$OUT/$nome.time") || {
    echo "$nome failed:" >&2; tail -5 "$OUT/$nome.time" >&2; exit 1; }
  local w u s m
  w=$(grep 'Elapsed (wall clock)' "$OUT/$nome.time" | awk '{print $NF}')
  u=$(grep 'User time' "$OUT/$nome.time" | awk '{print $NF}')
  s=$(grep 'System time' "$OUT/$nome.time" | awk '{print $NF}')
  m=$(grep 'Maximum resident set size' "$OUT/$nome.time" | awk '{print $NF}')
  WALL[$nome]=$(python3 -c "p='$w'.split(':'); print(sum(float(x)*60**i for i,x in enumerate(reversed(p))))")
  CPU[$nome]=$(python3 -c "print($u+$s)")
  MEM[$nome]=$((m / 1024))
  local arquivos=("$saida" "${saida%.*}".z[0-9][0-9])
  SIZE[$nome]=$(stat -c %s "${arquivos[@]}" | awk '{s+=$1} END {print s}')
}

# Warm the page cache so every tool reads from memory alike.
cat "$DATA/big.fbk" >/dev/null; find "$DATA/tree" -type f -exec cat {} + >/dev/null

medir ours        "$OUT/ours.zip"   "$OURS" "$OUT/ours.zip" "$REL/big.fbk" "$REL/tree"
medir ours_nosync "$OUT/ours2.zip"  "$OURS" --sem-sync "$OUT/ours2.zip" "$REL/big.fbk" "$REL/tree"
medir zip6        "$OUT/zip6.zip"   zip -q -r -6 "$OUT/zip6.zip" "$REL/big.fbk" "$REL/tree"
medir 7zz_mx5     "$OUT/7zz.zip"    7zz a -bd -tzip -mx5 "$OUT/7zz.zip" "$REL/big.fbk" "$REL/tree"
medir ours_big    "$OUT/big.zip"    "$OURS" "$OUT/big.zip" "$REL/big.fbk"
medir pigz6_big   "$OUT/big.gz"     sh -c "pigz -6 -c '$REL/big.fbk' > '$OUT/big.gz'"
medir ours_2cpu   "$OUT/ours3.zip"  taskset -c 0,1 "$OURS" "$OUT/ours3.zip" "$REL/big.fbk" "$REL/tree"
medir zip6_2cpu   "$OUT/zip6b.zip"  taskset -c 0,1 zip -q -r -6 "$OUT/zip6b.zip" "$REL/big.fbk" "$REL/tree"
medir ours_split  "$OUT/split.zip"  "$OURS" -s 104857600 "$OUT/split.zip" "$REL/big.fbk" "$REL/tree"
mkdir -p "$OUT/7z" "$OUT/7zs"
medir 7zip_run    "$OUT/7z/bench.7z"  "$SETE" "$OUT/7z" "/$REL/big.fbk" "/$REL/tree"
medir 7zip_senha  "$OUT/7zs/bench.7z" "$SETE" -p bench "$OUT/7zs" "/$REL/big.fbk" "/$REL/tree"

echo
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); data: $MIB MiB file + $(find "$DATA/tree" -type f | wc -l) files, $(du -sb "$DATA/big.fbk" "$DATA/tree" | awk '{s+=$1} END {print s}') bytes"
printf '%-12s %9s %9s %9s %13s %11s %11s\n' run wall_s cpu_s peak_MiB size_bytes wall/ours ours/size
row() { # name reference
  local n=$1 r=$2
  python3 - "$n" "${WALL[$n]}" "${CPU[$n]}" "${MEM[$n]}" "${SIZE[$n]}" "${WALL[$r]}" "${SIZE[$r]}" <<'PY'
import sys
n, w, c, m, s, rw, rs = sys.argv[1], *map(float, sys.argv[2:])
print("%-12s %9.2f %9.2f %9d %13d %10.2fx %10.4f" % (n, w, c, m, s, w / rw, rs / s))
PY
}
row ours ours; row ours_nosync ours; row zip6 ours; row 7zz_mx5 ours
row ours_big ours_big; row pigz6_big ours_big
row ours_2cpu ours_2cpu; row zip6_2cpu ours_2cpu
row ours_split ours
row 7zip_run ours; row 7zip_senha ours
echo "(wall/ours: how many times longer than ours; ours/size: our size over theirs, below 1 is smaller)"
echo "split run: $(ls "$OUT"/split.z* | wc -l) files"
for f in ours.zip zip6.zip big.zip; do
  unzip -tq "$OUT/$f" >/dev/null || { echo "unzip -t failed on $f" >&2; exit 1; }
done
7zz t "$OUT/split.zip" >/dev/null || { echo "7zz t failed on the split set" >&2; exit 1; }
echo "integrity: unzip -t on ours.zip, zip6.zip, big.zip and 7zz t on the split set passed"
7zz t "$OUT/7z/bench.7z" >/dev/null && 7zz t -pbench "$OUT/7zs/bench.7z" >/dev/null ||
  { echo "7zz t failed on the 7-Zip path's archives" >&2; exit 1; }
echo "integrity: 7zz t on the 7-Zip path's archives (the second with its password) passed"
for ms in 500 3000; do
  (cd / && "$SETE" --cancelar-apos $ms "$OUT/7z" "/$REL/big.fbk" "/$REL/tree") | sed "s/^/7-Zip path, cancel after ${ms} ms: /"
done
[ "${KEEP:-0}" = 1 ] || rm -rf "$OUT"
