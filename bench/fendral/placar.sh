#!/bin/bash
# The damage scorecard: Firebird's sample database (Debian's
# firebird3.0-examples) and a generated business database, each damaged in
# the ways disks and users damage them, each run through the repair engine
# (reparo_bench: the wizard's "Verificar" and "Recuperar" pages with the
# answers Sim). One table row per case: the verdict, the rows of the result
# against the sound database, whether the result opens clean, and whether
# the original kept every byte.
#
# usage: [BASES="employee erp"] [CASOS="..."] placar.sh BUILD_DIR WORK_DIR [SCALE]
#        (SCALE of make_db.sh, default 0.04 ~ 77 MB)
set -uo pipefail
BUILD=$(cd "${1:?build dir}" && pwd)
WORK=${2:?work dir}
SCALE=${3:-0.04}
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH="$BUILD/bench/fendral/reparo_bench"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)

contar() { # total rows of every user table, or -1
  local out
  out=$(isql-fb -q -user SYSDBA "$1" 2>/dev/null <<'SQL'
set list on;
set term ^;
execute block returns (n bigint) as declare t varchar(63); declare c bigint; begin
  n = 0;
  for select trim(rdb$relation_name) from rdb$relations
      where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null into :t do begin
    execute statement 'select count(*) from "' || t || '"' into :c;
    n = n + c;
  end
  suspend;
end^
SQL
)
  echo "$out" | awk '/^N /{print $2; f=1} END{if(!f) print -1}'
}

sao() { [ -n "$1" ] && [ -f "$1" ] && [ -z "$(gfix -v -full -n -user SYSDBA "$1" 2>&1)" ]; }

fazer_bases() {
  if [ ! -f "$WORK/employee.fdb" ]; then
    (cd "$WORK" && zcat /usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz | isql-fb -q -user SYSDBA >/dev/null 2>&1)
    isql-fb -q -user SYSDBA "$WORK/employee.fdb" <<'SQL' >/dev/null
insert into customer (cust_no, customer) values (287454020, 'Dup A');
insert into customer (cust_no, customer) values (287454021, 'Dup B');
commit;
SQL
  fi
  if [ ! -f "$WORK/erp.fdb" ]; then
    bash "${MAKE_DB:-$(dirname "$0")/../../tests/fixtures/dados/erp/make_db.sh}" "$WORK/erp.fdb" "$SCALE" >/dev/null
    isql-fb -q -user SYSDBA "$WORK/erp.fdb" <<'SQL' >/dev/null
insert into customers (id, cust_no, created_at) values (287454020, 'DUP-A', current_timestamp);
insert into customers (id, cust_no, created_at) values (287454021, 'DUP-B', current_timestamp);
commit;
SQL
  fi
}

caso() { # base case
  local base=$1 caso=$2 dir="$WORK/$1-$2" banco veredito resultado intacto linhas original abre segura=""
  rm -rf "$dir"; mkdir -p "$dir"
  banco="$dir/$base.fdb"
  cp "$WORK/$base.fdb" "$banco"
  original=$(contar "$WORK/$base.fdb")
  local saida="$dir/saida.txt"
  case "$caso" in
    em-uso)
      (sleep 600 | isql-fb -q -user SYSDBA "$banco" >/dev/null 2>&1 &)
      sleep 2
      "$BENCH" --reparar-sempre "$banco" >"$saida" 2>&1
      pkill -f "isql-fb -q -user SYSDBA $banco" ;;
    sem-permissao)
      chmod 0777 "$dir"; chmod 0666 "$banco"
      setpriv --reuid=65534 --regid=65534 --clear-groups env -u FIREBIRD_LOCK "$BENCH" "$banco" >"$saida" 2>&1 ;;
    sadio) "$BENCH" "$banco" >"$saida" 2>&1 ;;
    *) python3 "$HERE/danificar.py" "$banco" "$caso" >/dev/null || { echo "| $base | $caso | (dano não aplicado) |"; return; }
       "$BENCH" --reparar-sempre "$banco" >"$saida" 2>&1 ;;
  esac
  veredito=$(awk -F'\t' '/^VEREDITO/{print $2}' "$saida" | LC_ALL=C.UTF-8 sed -E 's/^(.{0,70}).*/\1/')
  resultado=$(awk -F'\t' '/^RESULTADO/{print $2}' "$saida")
  intacto=$(awk -F'\t' '/^ORIGINAL_INTACTO/{print $2}' "$saida")
  if [ -n "$resultado" ]; then
    linhas=$(contar "$resultado")
    if sao "$resultado"; then abre=sim; else abre="não"; fi
  else
    linhas="-"; abre="não (nenhum banco novo)"
  fi
  echo "| $base | $caso | $veredito | $linhas / $original | $abre | $intacto |"
}

fazer_bases
echo "| base | caso | veredito | linhas no resultado / no original sadio | banco utilizável | original intacto |"
echo "|---|---|---|---|---|---|"
# BASES and CASOS may name a subset.
for base in ${BASES:-employee erp}; do
  for c in ${CASOS:-sobrescrever-dados zerar-dados zerar-ponteiro truncar inverter-indice duplicar-chave zerar-cabecalho em-uso sem-permissao}; do
    caso "$base" "$c"
  done
done
