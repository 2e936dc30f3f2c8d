#!/usr/bin/env bash
# The demo of Tornivo on a fresh machine: installs what is missing, builds
# the program, makes a small data folder (and a demo database when the
# database script is there) with a job that backs them up, runs the job as
# cron would (unattended, no display), then lists the archives it made and
# checks every one of them with an independent reader.
#
#   bash scripts/demo.sh [demo folder]     (default /tmp/tornivo-demo)
#
# The folder is made anew on every run. The exit code is Tornivo's own
# (0: all went well), or 3 when an archive does not pass its check.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=${1:-/tmp/tornivo-demo}
case "$demo" in
  /*) ;;
  *) demo="$(pwd)/$demo" ;;
esac

bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target tornivo -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
programa="$(pwd)/build/dev/src/tornivo/tornivo"

rm -rf "$demo"
mkdir -p "$demo/dados/empresa/notas" "$demo/dados/empresa/sistema" \
  "$demo/dados/empresa/cache" "$demo/dados/fotos" "$demo/backup"

# Data as a small business keeps it: text that packs well, photos that do
# not, build leftovers and a cache that the job excludes.
for i in $(seq 1 40); do
  printf 'Cliente %03d;Rua das Flores, %d;São Paulo;%s\n' "$i" "$i" "$(date +%F)"
done >"$demo/dados/empresa/clientes.csv"
for i in $(seq 1 12); do
  printf 'Nota fiscal %d\nValor: R$ %d,00\n' "$i" "$((i * 137))" >"$demo/dados/empresa/notas/nf$i.txt"
done
head -c 200000 /dev/urandom >"$demo/dados/empresa/sistema/modulo.dcu"
head -c 100000 /dev/urandom >"$demo/dados/empresa/cache/miniaturas.bin"
head -c 300000 /dev/urandom >"$demo/dados/fotos/loja.jpg"
head -c 250000 /dev/urandom >"$demo/dados/fotos/vitrine.jpg"

# A command line of the job: it runs before packing, so what it writes goes
# into the archive.
cat >"$demo/preparar.sh" <<EOF
#!/bin/sh
date '+Exportado em %d/%m/%Y %H:%M:%S' >"$demo/dados/empresa/exportado.txt"
EOF
chmod +x "$demo/preparar.sh"

# The settings file: CR LF line ends, "{#13#10}" between the lines of a
# multi-line field.
nl='{#13#10}'
{
  printf '[nfrmBackup]\r\n'
  printf 'MemoLinhaComando=%s\r\n' "$demo/preparar.sh"
  printf 'MemoBackup=%s%s%s%s%s\r\n' "$demo/dados/empresa/" "$nl" "_empresa" "$nl" "$demo/dados/fotos/"
  printf 'MemoExclusao=%s%s%s\r\n' '*.dcu' "$nl" '*cache*'
  printf 'EditDestino=%s%s%s\r\n' "$demo/backup/" "$nl" "$demo/copia"
  printf 'EditMascara=YYMMDDHHNN\r\n'
} >"$demo/demo.tnv"

# The demo database, dumped by the job first, when its script is there.
if [ -f scripts/demo-db.sh ]; then
  mkdir -p "$demo/bases"
  bash scripts/demo-db.sh "$demo/bases/mirvane.fdb"
  {
    printf '[fb_0]\r\n'
    printf 'EditServidor=\r\nEditPorta=\r\nEditBase=%s\r\nEditUser=SYSDBA\r\n' "$demo/bases/mirvane.fdb"
  } >>"$demo/demo.tnv"
fi

echo "== tornivo $demo/demo.tnv /auto (sem tela)"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$programa" "$demo/demo.tnv" /auto
codigo=$?
set -e
echo "== código de saída: $codigo"

resultado=$codigo
for pasta in "$demo/backup" "$demo/copia"; do
  echo "== arquivos em $pasta"
  ls -l "$pasta"
  for zip in "$pasta"/*.zip; do
    [ -e "$zip" ] || continue
    if unzip -tq "$zip"; then
      unzip -Z1 "$zip" | sed 's/^/     /'
    else
      resultado=3
    fi
  done
done
exit "$resultado"
