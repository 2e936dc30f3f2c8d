#!/usr/bin/env bash
# Builds the Debian package from the build tree's install rules and checks
# what a user would get from it: the program folder, the desktop side, the
# help pages with no broken link, and a Depends line that names every
# library the programs link and every program or plugin they load at run
# time. Arguments: build folder, scratch folder, expected version.
set -uo pipefail

construcao=$1
saida=$2
versao=$3

falhas=0
falhar() { echo "FALHA: $*" >&2; falhas=$((falhas + 1)); }

rm -rf "$saida"
mkdir -p "$saida"
if ! cpack --config "$construcao/CPackConfig.cmake" -B "$saida" >"$saida/cpack.log" 2>&1; then
  cat "$saida/cpack.log" >&2
  echo "FALHA: cpack não gerou o pacote" >&2
  exit 1
fi

shopt -s nullglob
pacotes=("$saida"/tornivo_*_amd64.deb)
if [ ${#pacotes[@]} -ne 1 ]; then
  echo "FALHA: esperado um tornivo_<versão>_amd64.deb, achados: ${pacotes[*]:-nenhum}" >&2
  exit 1
fi
deb=${pacotes[0]}
[ "$(basename "$deb")" = "tornivo_${versao}_amd64.deb" ] || falhar "nome do pacote: $(basename "$deb")"

# --- control fields
[ "$(dpkg-deb -f "$deb" Package)" = tornivo ] || falhar "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$versao" ] || falhar "Version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || falhar "Architecture"
depends=$(dpkg-deb -f "$deb" Depends)
# Package names of the Depends line, alternatives included.
nomes=" $(echo "$depends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | tr '\n' ' ') "
declarado() { [[ "$nomes" == *" $1 "* ]]; }

# Loaded or started at run time, so no linker can find them.
for p in qt6-qpa-plugins libqt6sql6-ibase libfbclient2 firebird3.0-utils \
         firebird3.0-server-core 7zip xdg-utils desktop-file-utils shared-mime-info cron \
         qt6-translations-l10n; do
  declarado "$p" || falhar "Depends não traz $p: $depends"
done

# --- contents
dpkg-deb -c "$deb" >"$saida/conteudo.txt"
raiz="$saida/raiz"
mkdir -p "$raiz"
dpkg-deb -x "$deb" "$raiz"

for programa in tornivo fendral; do
  [ -x "$raiz/opt/tornivo/$programa" ] || falhar "/opt/tornivo/$programa ausente ou não executável"
  [ "$(readlink "$raiz/usr/bin/$programa")" = "/opt/tornivo/$programa" ] ||
    falhar "/usr/bin/$programa não aponta para /opt/tornivo/$programa"
done
for pasta in udf_linux32 udf_linux64; do
  [ -d "$raiz/opt/tornivo/$pasta" ] || falhar "pasta $pasta ausente"
  # The UDF copier copies everything it finds there into the server.
  extra=$(find "$raiz/opt/tornivo/$pasta" -type f ! -name '*.so' ! -name '*.so.*')
  [ -z "$extra" ] || falhar "arquivo que não é biblioteca em $pasta: $extra"
done
for pagina in Tornivo.html Fendral.html; do
  [ -f "$raiz/opt/tornivo/ajuda/$pagina" ] || falhar "ajuda/$pagina ausente"
done
# Only the program folder and the desktop side; nothing of the build tree.
fora=$(cd "$raiz" && find . -mindepth 1 | sed 's|^\./||' |
       grep -vE '^(opt|opt/tornivo(/.*)?|usr|usr/bin(/.*)?|usr/share(/.*)?)$' || true)
[ -z "$fora" ] || falhar "arquivos fora do lugar: $fora"
restos=$(grep -E '_tests|CMakeFiles|\.o$|\.a$' "$saida/conteudo.txt" || true)
[ -z "$restos" ] || falhar "restos da construção no pacote: $restos"

# --- every linked library comes from a declared package
for programa in tornivo fendral; do
  while read -r soname; do
    caminho=$(ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64/ {print $NF; exit}')
    if [ -z "$caminho" ]; then
      falhar "$programa: biblioteca $soname não encontrada"
      continue
    fi
    dono=$(dpkg -S "$(readlink -f "$caminho")" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$dono" ] || dono=$(dpkg -S "$caminho" 2>/dev/null | head -1 | cut -d: -f1)
    if [ -z "$dono" ]; then
      falhar "$programa: nenhum pacote traz $caminho"
    elif ! declarado "$dono"; then
      falhar "$programa precisa de $soname ($dono), que não está em Depends"
    fi
  done < <(readelf -d "$raiz/opt/tornivo/$programa" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
done

# --- desktop side
tipo=application/x-tornivo
mime="$raiz/usr/share/mime/packages/tornivo.xml"
grep -q "type=\"$tipo\"" "$mime" 2>/dev/null || falhar "tipo $tipo ausente em tornivo.xml"
grep -q 'pattern="\*\.tnv"' "$mime" 2>/dev/null || falhar "*.tnv ausente em tornivo.xml"
for programa in tornivo fendral; do
  entrada="$raiz/usr/share/applications/$programa.desktop"
  if [ ! -f "$entrada" ]; then
    falhar "$programa.desktop ausente"
    continue
  fi
  # Bare: xdg-open without a desktop environment cannot read a quoted program.
  grep -qx "Exec=/opt/tornivo/$programa %f" "$entrada" || falhar "Exec de $programa.desktop"
  icone=$(sed -n 's/^Icon=//p' "$entrada")
  [ -f "$raiz/usr/share/icons/hicolor/scalable/apps/$icone.svg" ] || falhar "ícone $icone ausente"
done
grep -qx "MimeType=$tipo;" "$raiz/usr/share/applications/tornivo.desktop" 2>/dev/null ||
  falhar "tornivo.desktop não abre $tipo"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$raiz"/usr/share/applications/*.desktop || falhar "desktop-file-validate"
elif [ "${CI:-}" = true ]; then
  falhar "desktop-file-validate não instalado"
else
  echo "desktop-file-validate ausente: entradas não validadas" >&2
fi

# --- help pages: every local link and picture is in the package
ajuda="$raiz/opt/tornivo/ajuda"
for pagina in "$ajuda"/*.html; do
  while read -r alvo; do
    case "$alvo" in
      http:* | https:* | mailto:* | "") continue ;;
    esac
    arquivo=${alvo%%#*}
    ancora=${alvo#"$arquivo"}
    ancora=${ancora#\#}
    destino=$pagina
    if [ -n "$arquivo" ]; then destino="$ajuda/$arquivo"; fi
    if [ ! -f "$destino" ]; then
      falhar "$(basename "$pagina"): link quebrado $alvo"
    elif [ -n "$ancora" ] && ! grep -q "id=\"$ancora\"" "$destino"; then
      falhar "$(basename "$pagina"): âncora inexistente $alvo"
    fi
  done < <(grep -oE '(href|src)="[^"]*"' "$pagina" | sed -E 's/^(href|src)="//; s/"$//')
done

# --- manual pages, copyright, changelog and Debian's policy check
for programa in tornivo fendral; do
  pagina="$raiz/usr/share/man/man1/$programa.1.gz"
  if [ ! -f "$pagina" ]; then
    falhar "página de manual $programa.1.gz ausente"
  elif ! zcat "$pagina" | grep -q "CÓDIGOS DE SAÍDA"; then
    falhar "$programa.1 sem os códigos de saída"
  fi
done
[ -f "$raiz/usr/share/doc/tornivo/copyright" ] || falhar "copyright ausente"
[ -f "$raiz/usr/share/doc/tornivo/changelog.gz" ] || falhar "changelog ausente"
if command -v lintian >/dev/null; then
  # A self-contained program folder under /opt is the package's design;
  # anything else lintian says is a fault.
  lintian --tag-display-limit 0 "$deb" >"$saida/lintian.txt" 2>&1
  if grep -E '^[EW]: ' "$saida/lintian.txt" | grep -v 'dir-or-file-in-opt' >"$saida/lintian-falhas.txt"; then
    falhar "lintian: $(cat "$saida/lintian-falhas.txt")"
  fi
elif [ "${CI:-}" = true ]; then
  falhar "lintian não instalado"
fi

if [ $falhas -ne 0 ]; then
  echo "$falhas falha(s) no pacote $deb" >&2
  exit 1
fi
echo "pacote $(basename "$deb") conferido"
