#!/usr/bin/env bash
# Takes the pictures of the help pages: starts Tornivo and Fendral under a
# virtual X server (Xvfb), drives them with real key presses and saves each
# window as a PNG in help/imagens/. Rerun it after a change to the windows.
#
#   bash scripts/screenshots.sh [folder with the programs]
#
# The folder defaults to the dev build (build/dev/src/...); an installed
# program folder such as /opt/tornivo works too. Nothing outside a scratch
# folder is touched: the desktop registration that Tornivo makes at start
# goes into a private home, and the databases are made there.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$(pwd)

if [ -z "${TN_SCREENSHOTS_XVFB:-}" ]; then
  for p in xvfb-run xwd xwdtopnm pnmtopng pamcut xdotool xwininfo isql-fb gbak gfix; do
    command -v "$p" >/dev/null || { echo "falta $p: rode bash scripts/setup.sh" >&2; exit 1; }
  done
  export TN_SCREENSHOTS_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$@"
fi

if [ $# -ge 1 ]; then
  tornivo=$1/tornivo
  fendral=$1/fendral
else
  tornivo=$raiz/build/dev/src/tornivo/tornivo
  fendral=$raiz/build/dev/src/fendral/fendral
fi
[ -x "$tornivo" ] && [ -x "$fendral" ] || { echo "programas não encontrados: $tornivo $fendral" >&2; exit 1; }

saida=$raiz/help/imagens
mkdir -p "$saida"
# A short fixed folder: its paths show in the pictures.
trabalho=/tmp/tornivo-ajuda
rm -rf "$trabalho"
mkdir -p "$trabalho"
pids=()
terminar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$trabalho"
}
trap terminar EXIT

export HOME=$trabalho/casa XDG_CONFIG_HOME=$trabalho/casa/.config XDG_DATA_HOME=$trabalho/casa/.local/share
export XDG_RUNTIME_DIR=$trabalho/run LANG=pt_BR.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Scheduling writes a crontab: a stand-in on PATH keeps it in the scratch
# folder, so the real crontab of whoever runs this stays as it was.
mkdir -p "$trabalho/bin"
cat >"$trabalho/bin/crontab" <<'SH'
#!/bin/sh
tabela="$TN_CRONTAB_FALSO"
case "$1" in
  -l) if [ -f "$tabela" ]; then cat "$tabela"; else echo "no crontab for $(id -un)" >&2; exit 1; fi ;;
  -r) rm -f "$tabela" ;;
  -) cat >"$tabela" ;;
  *) exit 1 ;;
esac
SH
chmod +x "$trabalho/bin/crontab"
export PATH=$trabalho/bin:$PATH TN_CRONTAB_FALSO=$trabalho/crontab.txt
# The embedded engine's lock folder must be ours.
export FIREBIRD_LOCK=$trabalho/lock
mkdir -p "$FIREBIRD_LOCK"

# --- helpers ---------------------------------------------------------------

# Waits for a window whose title contains $1; prints its id.
esperar_janela() {
  local titulo=$1 limite=${2:-20} id
  for _ in $(seq $((limite * 10))); do
    id=$(xdotool search --onlyvisible --name "$titulo" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "janela \"$titulo\" não apareceu" >&2
  return 1
}

# Geometry "x y w h" of a window on the screen.
geometria() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Saves the screen area covered by every window given (a window with its
# message box on top of it) as $1.
capturar() {
  local arquivo=$1; shift
  local x0=99999 y0=99999 x1=0 y1=0 x y w h janela
  for janela in "$@"; do
    read -r x y w h < <(geometria "$janela")
    (( x < x0 )) && x0=$x; (( y < y0 )) && y0=$y
    (( x + w > x1 )) && x1=$((x + w)); (( y + h > y1 )) && y1=$((y + h))
  done
  # A window that was just mapped may not be painted yet: wait until the
  # area is no longer plain black.
  local recorte=$trabalho/recorte.pnm
  for _ in $(seq 20); do
    sleep 0.5
    xwd -root -silent | xwdtopnm 2>/dev/null |
      pamcut -left "$x0" -top "$y0" -width $((x1 - x0)) -height $((y1 - y0)) >"$recorte"
    media=$(pamsumm -mean -brief "$recorte" 2>/dev/null || echo 0)
    [ "${media%.*}" -gt 0 ] && break
  done
  if [ "${media%.*}" -eq 0 ]; then
    echo "AVISO: a janela de $arquivo não foi desenhada; imagem não gravada" >&2
    return 1
  fi
  pnmtopng -compression 9 <"$recorte" >"$saida/$arquivo"
  echo "imagens/$arquivo"
}

teclar() { # window, keys...
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --delay 60 "$@"
}

fechar() { # pid
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

criar_banco() { # path
  printf "SET SQL DIALECT 3;\nCREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n%s\nCOMMIT;\n" \
    "$1" "CREATE TABLE CLIENTE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60));
INSERT INTO CLIENTE VALUES (1, 'Padaria Estrela');
INSERT INTO CLIENTE VALUES (2, 'Mercado Sol');" |
    ISC_USER=SYSDBA isql-fb -q >/dev/null
}

# --- Tornivo ---------------------------------------------------------------

dados=$trabalho/vovevuzi
mkdir -p "$dados/Usuario" "$dados/Fotos" "$dados/Backup"
criar_banco "$dados/mirvane.fdb"

tarefa() { # file, page (0 FTP, 1 Email, 2 S3, 3 SFTP)
  local crlf=$'\r\n'
  cat >"$1" <<INI
[nfrmBackup]
MemoLinhaComando=/vovevuzi/scripts/exportar-notas.sh
MemoBackup=/vovevuzi/Usuario/{#13#10}/vovevuzi/Config/*.ini{#13#10}_dados;documentos e configuração{#13#10}/vovevuzi/Fotos/{#13#10}_fotos
MemoExclusao=*.tmp{#13#10}*.bak
EditDestino=/vovevuzi/Backup/{#13#10}/mnt/servidor/backup/
EditMascara=YYYYMMDD_HHNN
CheckBoxDelLocal=0
CheckBoxHibernar=0
CheckBoxUsar7Zip=0
PageControl1=$2
CheckBoxCopiarServidor=1
EditUsuario=backup
EditHost=ftp.exemplo.com.br
EditDiretorio=/mirvane/
CheckBoxModoPassivo=1
CheckBoxFtpTls=1
CheckBoxCopiarSftp=1
EditSftpHost=sftp.exemplo.com.br
EditSftpPorta=22
EditSftpDiretorio=/srv/backup/mirvane
EditSftpUsuario=backup
EditSftpChave=/root/.ssh/id_ed25519
CheckBoxEnviarEmail=1
EditEmailUsuario=backup@exemplo.com.br
EditEmailHost=smtp.exemplo.com.br:587
EditEmails=suporte@exemplo.com.br
EditDivdirAnexo=10000000
CheckBoxEmailTls=1
CheckBoxRestore=0
CheckBoxCopiarS3=1
EditS3Endpoint=https://s3.sa-east-1.amazonaws.com
EditS3Regiao=sa-east-1
EditS3Bucket=mirvane-backups
EditS3Prefixo=loja-centro/
EditS3Chave=AKIAEXEMPLO7LOJA
CheckBoxS3EstiloCaminho=0

[fb_0]
EditServidor=localhost
EditPorta=3050
EditBase=/vovevuzi/mirvane.fdb
EditUser=SYSDBA
INI
  sed -i "s/\$/${crlf%$'\n'}/" "$1"
}

tarefa "$trabalho/diario.tnv" 1
"$tornivo" "$trabalho/diario.tnv" &
pids+=($!)
id=$(esperar_janela "Mirvane - Backup")
capturar tornivo-janela.png "$id"
fechar "${pids[-1]}"

tarefa "$trabalho/diario.tnv" 0
"$tornivo" "$trabalho/diario.tnv" &
pids+=($!)
id=$(esperar_janela "Mirvane - Backup")
capturar tornivo-ftp.png "$id"
# The schedule of this job: the line goes into the stand-in crontab and its
# editor opens.
teclar "$id" alt+a
agenda=$(esperar_janela "Agendamento: diario" 20)
capturar tornivo-agendamento.png "$agenda" || true
fechar "${pids[-1]}"

tarefa "$trabalho/diario.tnv" 2
"$tornivo" "$trabalho/diario.tnv" &
pids+=($!)
id=$(esperar_janela "Mirvane - Backup")
capturar tornivo-s3.png "$id"
fechar "${pids[-1]}"

tarefa "$trabalho/diario.tnv" 3
"$tornivo" "$trabalho/diario.tnv" &
pids+=($!)
id=$(esperar_janela "Mirvane - Backup")
capturar tornivo-sftp.png "$id"
fechar "${pids[-1]}"

# A real run of a small job on this folder, and the window when it ends.
echo "relatório de vendas" >"$dados/Usuario/vendas.txt"
printf '[nfrmBackup]\r\nMemoBackup=%s/Usuario/\r\nEditDestino=%s/Backup/\r\n\r\n[fb_0]\r\nEditServidor=\r\nEditPorta=\r\nEditBase=%s/mirvane.fdb\r\nEditUser=SYSDBA\r\n' \
  "$dados" "$dados" "$dados" >"$trabalho/demo.tnv"
"$tornivo" "$trabalho/demo.tnv" &
pids+=($!)
id=$(esperar_janela "Mirvane - Backup")
xdotool mousemove --window "$id" 40 605 click 1 # "Iniciar"
for _ in $(seq 60); do
  ls "$dados"/Backup/*.zip >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 2
capturar tornivo-finalizado.png "$id"
fechar "${pids[-1]}"

# --- Fendral ---------------------------------------------------------------

clicar() { # window, x, y inside it
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# A sound database: the first page, the validation's message, its answer.
"$fendral" "$dados/mirvane.fdb" &
pids+=($!)
id=$(esperar_janela "Recuperar \[Arquivos\]")
capturar fendral-arquivos.png "$id"
teclar "$id" alt+p
caixa=$(esperar_janela "^Fendral$" 60)
capturar fendral-verificar-mensagem.png "$caixa"
teclar "$caixa" Return
sleep 0.5
capturar fendral-verificar.png "$id"
fechar "${pids[-1]}"

# "Arrumar" on the sound database: mend, backup and a restore beside it.
"$fendral" "$dados/mirvane.fdb" &
pids+=($!)
id=$(esperar_janela "Recuperar \[Arquivos\]")
clicar "$id" 243 238
caixa=$(esperar_janela "^Fendral$" 120)
capturar fendral-recuperado.png "$id" "$caixa"
teclar "$caixa" Return
# The tuning window, over the wizard.
teclar "$id" alt+f
conf=$(esperar_janela "irebird" 30)
# "Esta máquina é o servidor...": the machine's memory, processors and the
# Firebird folders are read.
clicar "$conf" 18 20
sleep 1
capturar fendral-firebird-conf.png "$conf"
fechar "${pids[-1]}"

# A file that is no database at all: nothing can be recovered.
head -c 300000 /dev/urandom >"$dados/quebrado.fdb"
"$fendral" "$dados/quebrado.fdb" &
pids+=($!)
id=$(esperar_janela "Recuperar \[Arquivos\]")
teclar "$id" alt+p
caixa=$(esperar_janela "^Fendral$" 60)
capturar fendral-com-problema.png "$caixa"
teclar "$caixa" Return
sleep 0.5
teclar "$id" alt+p
esperar_janela "Recuperar \[Recuperar\]" 30 >/dev/null
sleep 8
# Wide enough for the command lines in the memo. Only after the last new
# window of this program: under Xvfb a window opened after a resize of the
# main one is not painted.
xdotool windowsize "$id" 780 440
capturar fendral-impossivel.png "$id"
fechar "${pids[-1]}"
