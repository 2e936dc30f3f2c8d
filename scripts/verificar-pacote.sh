#!/usr/bin/env bash
# Checks the Debian package as a new user meets it: installs it with apt,
# validates its desktop entries and the .tnv type, starts both programs
# from a terminal and from their desktop entries under Xvfb, presses F1,
# opens a .tnv file through xdg-open, runs a small job with a demo database
# unattended from the installed program, and removes the package again.
#
#   sudo bash scripts/verificar-pacote.sh [tornivo_<version>_amd64.deb]
#
# Without an argument it uses build/package/ (made by scripts/package.sh).
# Refuses to run when tornivo is already installed, so that it never removes
# an installation it did not make. Packages apt pulled in stay installed.
set -uo pipefail
cd "$(dirname "$0")/.."
raiz=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "rode como root (instala e remove o pacote)" >&2
  exit 2
fi
deb=${1:-$(ls -1 "$raiz"/build/package/tornivo_*_amd64.deb 2>/dev/null | tail -1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "pacote não encontrado; rode antes: bash scripts/package.sh" >&2
  exit 2
fi
deb=$(readlink -f "$deb")
if dpkg-query -W -f='${Status}' tornivo 2>/dev/null | grep -q 'install ok installed'; then
  echo "o pacote tornivo já está instalado nesta máquina; nada foi feito" >&2
  exit 2
fi

falhas=0
ok() { echo "OK    $*"; }
falha() { echo "FALHA $*"; falhas=$((falhas + 1)); }

trabalho=$(mktemp -d /tmp/tn-verificar.XXXXXX)
remover() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tornivo >/dev/null 2>&1
  rm -rf "$trabalho"
}
trap remover EXIT

echo "== apt-get install $deb"
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$trabalho/apt.log" 2>&1; then
  tail -20 "$trabalho/apt.log"
  falha "apt-get install"
  exit 1
fi
ok "instalado: $(dpkg-query -W -f='${Package} ${Version}' tornivo)"

for p in tornivo fendral; do
  [ -x /opt/tornivo/$p ] && [ "$(readlink -f /usr/bin/$p)" = /opt/tornivo/$p ] &&
    ok "/usr/bin/$p -> /opt/tornivo/$p" || falha "programa $p"
  desktop-file-validate /usr/share/applications/$p.desktop && ok "$p.desktop válido" ||
    falha "$p.desktop"
done
[ -f /opt/tornivo/ajuda/Tornivo.html ] && [ -f /opt/tornivo/ajuda/Fendral.html ] &&
  ok "ajuda instalada" || falha "ajuda"

printf '[nfrmBackup]\r\n' >"$trabalho/tarefa.tnv"
if command -v mimetype >/dev/null; then
  tipo=$(xdg-mime query filetype "$trabalho/tarefa.tnv")
  [ "$tipo" = application/x-tornivo ] && ok "tipo de .tnv: $tipo" || falha "tipo de .tnv: $tipo"
else
  echo "AVISO sem o programa mimetype (libfile-mimeinfo-perl), xdg-open sem ambiente" \
    "gráfico vê um .tnv como texto; teste do xdg-open pulado"
fi

# Every desktop session step runs under a private home, as a new user.
cat >"$trabalho/bin-xdg-open" <<EOF
#!/bin/sh
echo "\$@" >>"$trabalho/ajuda.log"
EOF
chmod +x "$trabalho/bin-xdg-open"
mkdir -p "$trabalho/falso"
cp "$trabalho/bin-xdg-open" "$trabalho/falso/xdg-open"

# The window of a title (a pattern) once it shows, waited for up to 10 s;
# sourced by both desktop sessions below.
cat >"$trabalho/janela.sh" <<'EOF'
janela() {
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
EOF
chmod 644 "$trabalho/janela.sh"

cat >"$trabalho/tela.sh" <<'EOF'
t=$1
export HOME=$t/casa XDG_RUNTIME_DIR=$t/run
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
. "$t/janela.sh"
encerrar() { pkill -f "^/opt/tornivo/$1" 2>/dev/null; sleep 0.5; }
exec_de() { sed -n 's/^Exec=//p' "/usr/share/applications/$1.desktop" | sed 's/ %f$//'; }

if command -v mimetype >/dev/null; then
  xdg-open "$t/tarefa.tnv" >/dev/null 2>&1 &
  janela "Mirvane - Backup \[$t/tarefa.tnv\]" >/dev/null &&
    echo "OK    xdg-open tarefa.tnv abre o Tornivo nela" || echo "FALHA xdg-open tarefa.tnv"
  encerrar tornivo
fi

PATH=$t/falso:$PATH tornivo "$t/tarefa.tnv" >/dev/null 2>&1 &
if w=$(janela "Mirvane - Backup \[$t/tarefa.tnv\]"); then
  echo "OK    tornivo no terminal: $(xdotool getwindowname "$w")"
  xdotool windowfocus --sync "$w"; xdotool key F1; sleep 1
else
  echo "FALHA tornivo no terminal"
fi
encerrar tornivo

PATH=$t/falso:$PATH $(exec_de fendral) >/dev/null 2>&1 &
if w=$(janela "Recuperar \[Arquivos\]"); then
  echo "OK    fendral pela entrada do menu: $(xdotool getwindowname "$w")"
  xdotool windowfocus --sync "$w"; xdotool key F1; sleep 1
else
  echo "FALHA fendral pela entrada do menu"
fi
encerrar fendral

$(exec_de tornivo) >/dev/null 2>&1 &
janela "Mirvane - Backup" >/dev/null && echo "OK    tornivo pela entrada do menu" ||
  echo "FALHA tornivo pela entrada do menu"
encerrar tornivo
# The package's entry keeps its icon: no entry of the user's shadows it.
if [ -e "$HOME/.local/share/applications/tornivo.desktop" ] ||
   [ -e "$HOME/.local/share/applications/tornivo-local.desktop" ]; then
  echo "FALHA o Tornivo gravou uma entrada do usuário sobre a do pacote"
else
  echo "OK    a entrada do menu continua a do pacote (com ícone)"
fi
EOF
echo "== janelas (Xvfb)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$trabalho/tela.sh" "$trabalho" >"$trabalho/tela.out" 2>/dev/null
cat "$trabalho/tela.out"
falhas=$((falhas + $(grep -c '^FALHA' "$trabalho/tela.out")))
for pagina in Tornivo Fendral; do
  grep -qx "file:///opt/tornivo/ajuda/$pagina.html" "$trabalho/ajuda.log" 2>/dev/null &&
    ok "F1 abre ajuda/$pagina.html" || falha "F1 não abriu ajuda/$pagina.html"
done

echo "== sem tela"
for p in tornivo fendral; do
  texto=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $p 2>&1)
  [[ "$texto" == *"não há tela"* ]] && ok "$p sem tela explica o motivo" ||
    falha "$p sem tela: $texto"
done

echo "== um usuário comum: menu, salvar, agendar, o agendamento roda"
# A throwaway user with a home of its own: from the menu entry the job is
# ~/.config/tornivo/tornivo.tnv, Ctrl+S saves it there, "Agendar tarefa"
# writes the user's crontab, and the line runs the program as cron would.
usuario=tnverif$$
if useradd -m -s /bin/sh "$usuario" 2>/dev/null; then
  casa=$(getent passwd "$usuario" | cut -d: -f6)
  cat >"$trabalho/usuario.sh" <<'EOF2'
export XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
. "$(dirname "$0")/janela.sh"
$(sed -n 's/^Exec=//p' /usr/share/applications/tornivo.desktop | sed 's/ %f$//') >/dev/null 2>&1 &
if w=$(janela "Mirvane - Backup \[$HOME/.config/tornivo/tornivo.tnv\]"); then
  echo "OK    pela entrada do menu, o trabalho é ~/.config/tornivo/tornivo.tnv"
  xdotool windowfocus --sync "$w"; xdotool key ctrl+s; sleep 1
  [ -f "$HOME/.config/tornivo/tornivo.tnv" ] && echo "OK    Ctrl+S salvou em ~/.config/tornivo/" ||
    echo "FALHA Ctrl+S não salvou em ~/.config/tornivo/"
  xdotool windowfocus --sync "$w"; xdotool key alt+a
  if d=$(janela "Agendamento: tornivo"); then
    xdotool windowfocus --sync "$d"; xdotool key Return; sleep 2
  fi
  crontab -l 2>/dev/null | grep -q '# tornivo: tornivo' && echo "OK    agendado no crontab do usuário" ||
    echo "FALHA agendamento não criado"
else
  echo "FALHA o menu não abriu o trabalho em ~/.config/tornivo/"
fi
pkill -u "$(id -u)" -f '^/opt/tornivo/tornivo' 2>/dev/null; sleep 0.5
[ ! -e "$HOME/.local/share/applications/tornivo.desktop" ] &&
  echo "OK    nenhuma entrada do usuário esconde a do pacote" ||
  echo "FALHA uma entrada do usuário esconde a do pacote"
EOF2
  chmod 644 "$trabalho/usuario.sh"
  chmod 711 "$trabalho"
  su - "$usuario" -c "xvfb-run -a -s '-screen 0 1280x1024x24' sh '$trabalho/usuario.sh'" \
    >"$trabalho/usuario.out" 2>/dev/null
  cat "$trabalho/usuario.out"
  falhas=$((falhas + $(grep -c '^FALHA' "$trabalho/usuario.out")))
  # The line as cron runs it, as the user: the program starts and logs.
  linha=$(crontab -l -u "$usuario" 2>/dev/null | grep '# tornivo: tornivo' | head -1)
  if [ -n "$linha" ]; then
    echo "$linha" | cut -d' ' -f6- | sed 's/ # tornivo: .*$//' >"$trabalho/cron.sh"
    chmod 644 "$trabalho/cron.sh"
    su - "$usuario" -c "env -i HOME=$casa PATH=/usr/bin:/bin SHELL=/bin/sh LOGNAME=$usuario /bin/sh '$trabalho/cron.sh'" \
      >/dev/null 2>&1
    grep -q "Tornivo: início do backup agendado" "$casa/.config/tornivo/tornivo.log" 2>/dev/null &&
      ok "o agendamento executou o Tornivo (registro em ~/.config/tornivo/tornivo.log)" ||
      falha "o agendamento não executou o Tornivo"
  fi
  crontab -r -u "$usuario" 2>/dev/null
  userdel -r "$usuario" 2>/dev/null
else
  echo "AVISO sem useradd: o passeio do usuário comum foi pulado"
fi

echo "== tarefa de demonstração pelo programa instalado"
demo=$trabalho/demo
mkdir -p "$demo/dados" "$demo/backup"
for i in $(seq 1 20); do echo "Cliente $i" >>"$demo/dados/clientes.csv"; done
bash scripts/demo-db.sh "$demo/mirvane.fdb" >/dev/null
printf '[nfrmBackup]\r\nMemoBackup=%s/dados/\r\nEditDestino=%s/backup/\r\n\r\n[fb_0]\r\nEditServidor=\r\nEditPorta=\r\nEditBase=%s/mirvane.fdb\r\nEditUser=SYSDBA\r\n' \
  "$demo" "$demo" "$demo" >"$demo/demo.tnv"
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  tornivo "$demo/demo.tnv" /auto /restore >"$demo/saida.txt" 2>&1)
codigo=$?
[ $codigo -eq 0 ] && ok "tornivo demo.tnv /auto /restore: código 0" ||
  { falha "tornivo demo.tnv /auto /restore: código $codigo"; tail -5 "$demo/saida.txt"; }
zips=("$demo"/backup/*.zip)
if [ -f "${zips[0]}" ] && unzip -tq "${zips[0]}" >/dev/null &&
  unzip -Z1 "${zips[0]}" | grep -q 'mirvane.FBK$'; then
  ok "arquivo $(basename "${zips[0]}") íntegro, com o dump do banco"
else
  falha "arquivo do backup"
fi

echo "== $falhas falha(s)"
[ $falhas -eq 0 ]
