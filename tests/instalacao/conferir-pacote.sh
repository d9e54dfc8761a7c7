#!/bin/bash
# The Debian package: `cpack -G DEB` of the build into a temporary folder, its control fields
# read back with dpkg-deb, and its dependencies checked against what the programs load: every
# library a program or library of the package names comes from a package in Depends, and so do
# the files loaded at run time (the Firebird client and embedded engine, Qt's platform plugin,
# translation and web process, the token module proxy, the fonts). No development package.
# Usage: QTPATHS=qtpaths conferir-pacote.sh BUILD
set -euo pipefail
BUILD=$(cd "$1" && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
falhas=0
falha() {
    echo "FALHOU: $*" >&2
    falhas=$((falhas + 1))
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

if ! cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP/pacote" > "$TMP/cpack.log" 2>&1; then
    cat "$TMP/cpack.log" >&2
    exit 1
fi
debs=("$TMP"/pacote/kalvo_*.deb)
[ -f "${debs[0]}" ] || { echo "nenhum kalvo_*.deb" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Suggests

[ "$(dpkg-deb -f "$deb" Package)" = kalvo ] || falha "nome do pacote"
[ "$(dpkg-deb -f "$deb" Version)" = "$(cache KALVO_VERSAO)" ] || falha "versao do pacote"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || falha "arquitetura"
# The package names, without versions or alternatives.
nomes=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d')
while read -r n; do
    case $n in *-dev) falha "dependencia de desenvolvimento: $n" ;; esac
    dpkg-query -W -f='${db:Status-Abbrev}' "$n" 2>/dev/null | grep -q '^ii' \
        || falha "dependencia que nao existe neste sistema: $n"
done <<< "$nomes"

conteudo=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kalvo ./usr/bin/kalvo-db ./usr/bin/kalvo-demo ./usr/share/applications/kalvo.desktop \
    "./usr/$(cache CMAKE_INSTALL_LIBEXECDIR)/kalvo/kalvo"; do
    grep -qF " $f" <<< "$conteudo" || falha "o pacote nao traz $f"
done

# The Debian package that ships a file of the system (merged /usr: either spelling).
pacote_de() {
    local c
    for c in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr$1"; do
        if r=$(dpkg -S "$c" 2>/dev/null); then
            head -n1 <<< "$r" | cut -d: -f1
            return 0
        fi
    done
    return 1
}
justificados=""
exige() { # file, why
    local p
    if ! p=$(pacote_de "$1"); then
        falha "$2: $1 nao pertence a nenhum pacote"
    elif ! grep -qx "$p" <<< "$nomes"; then
        falha "$2: $1 vem de $p, que nao esta em Depends"
    fi
    justificados+=$p$'\n'
}

dpkg-deb -x "$deb" "$TMP/x"
elfs=()
while IFS= read -r e; do
    head -c4 "$e" | grep -q ELF && elfs+=("$e")
done < <(find "$TMP/x" -type f)
# Where each library resolves: the programs' lists hold every library below them.
mapa=""
for e in "${elfs[@]}"; do
    case $e in *.so) ;; *) mapa+=$(env -u LD_LIBRARY_PATH ldd "$e")$'\n' ;; esac
done
vistas=""
for e in "${elfs[@]}"; do
    for lib in $(readelf -d "$e" | sed -n 's/.*Shared library: \[\([^]]*\)\].*/\1/p'); do
        case $lib in libkalvo_*) continue ;; esac
        # "name => path (address)", or the loader's own "path (address)".
        caminho=$(awk -v n="$lib" '$1 == n && $2 == "=>" { print $3; exit }
                                   $2 ~ /^\(0x/ && $1 ~ ("/" n "$") { print $1; exit }' <<< "$mapa")
        if [ -z "$caminho" ] || [ "$caminho" = "not" ]; then
            falha "${e#"$TMP"/x}: $lib nao encontrada"
            continue
        fi
        grep -qxF "$caminho" <<< "$vistas" && continue
        vistas+=$caminho$'\n'
        exige "$caminho" "${e#"$TMP"/x} liga $lib"
    done
done

# Loaded at run time, not linked.
multi=$(gcc -print-multiarch)
qt() { "$QTPATHS" --query "$1"; }
exige "/usr/lib/$multi/libfbclient.so.2" "cliente do Firebird"
exige "/usr/lib/$multi/firebird/3.0/plugins/libEngine12.so" "motor embutido do Firebird"
exige "$(pkg-config --variable=proxy_module p11-kit-1)" "modulo dos tokens"
exige "$(qt QT_INSTALL_PLUGINS)/platforms/libqxcb.so" "plugin de tela do Qt"
exige "$(qt QT_INSTALL_TRANSLATIONS)/qtbase_pt_BR.qm" "traducao do Qt"
exige "$(qt QT_INSTALL_LIBEXECS)/QtWebEngineProcess" "processo do visualizador HTML"
exige "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf" "fonte das telas"
exige "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" "fonte de largura fixa"

# And nothing more: every dependency is there for one of the above.
while read -r n; do
    grep -qx "$n" <<< "$justificados" || falha "dependencia que nada usa: $n"
done <<< "$nomes"

if [ "$falhas" -gt 0 ]; then
    echo "$falhas falha(s)" >&2
    exit 1
fi
echo "pacote $(basename "$deb") conferido"
