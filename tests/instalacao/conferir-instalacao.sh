#!/bin/bash
# The install tree: `cmake --install` of the build into a temporary DESTDIR (prefix /usr, as in
# the package), then what a technician does with it: the programs, libraries and data are there
# and every library resolves inside the tree; kalvo-demo makes a demo store with the installed
# kalvo-db, and the installed kalvo starts on it offscreen and ends on SIGTERM; the launcher's
# choice of program folder, its refusal of one it cannot write, and an update left there.
# Usage: conferir-instalacao.sh BUILD
set -euo pipefail
BUILD=$(cd "$1" && pwd)
FONTE=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
rodando=""
fim() {
    [ -n "$rodando" ] && kill -KILL "$rodando" 2>/dev/null
    rm -rf "$TMP"
}
trap fim EXIT
falhas=0
falha() {
    echo "FALHOU: $*" >&2
    falhas=$((falhas + 1))
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

U=$TMP/raiz/usr
if ! DESTDIR=$TMP/raiz cmake --install "$BUILD" --prefix /usr > "$TMP/install.log" 2>&1; then
    cat "$TMP/install.log" >&2
    exit 1
fi
BIN=$U/$(cache CMAKE_INSTALL_BINDIR)
LIBEXEC=$U/$(cache CMAKE_INSTALL_LIBEXECDIR)
LIB=$U/$(cache CMAKE_INSTALL_LIBDIR)
SHARE=$U/$(cache CMAKE_INSTALL_DATADIR)
[ "$SHARE" != "$U/" ] || SHARE=$U/$(cache CMAKE_INSTALL_DATAROOTDIR)

# The files.
for f in "$BIN/kalvo" "$BIN/kalvo-demo" "$BIN/kalvo-db" "$BIN/kalvo-nfe" "$LIBEXEC/kalvo/kalvo"; do
    [ -f "$f" ] && [ -x "$f" ] || falha "programa ausente: $f"
done
for f in "$SHARE/applications/kalvo.desktop" "$SHARE/icons/hicolor/scalable/apps/kalvo.svg" \
    "$SHARE/icons/hicolor/48x48/apps/kalvo.png" "$SHARE/icons/hicolor/256x256/apps/kalvo.png" \
    "$SHARE/kalvo/demo/KvNCM.json"; do
    [ -s "$f" ] || falha "arquivo ausente: $f"
done
grep -qx 'Exec=kalvo' "$SHARE/applications/kalvo.desktop" || falha "a entrada do menu nao chama o lancador"
diff -r "$FONTE/share/reports" "$SHARE/kalvo/Relatorio" > /dev/null || falha "Relatorio difere de share/reports"
diff -r "$FONTE/share/schemas/nfe/PL_009_V4" "$SHARE/kalvo/Schemas/PL_009_V4" > /dev/null \
    || falha "Schemas/PL_009_V4 difere"
for x in "$FONTE"/share/schemas/nfe/PL_010_V1.30/*; do
    cmp -s "$x" "$SHARE/kalvo/Schemas/$(basename "$x")" || falha "Schemas: $(basename "$x")"
done

# The libraries: each program and library finds what it needs in the tree or in the system,
# never in the build; and no library is there that no program loads (tests, benches).
elfs=$(find "$U" -type f \( -perm -u+x -o -name '*.so*' \) -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
necessarias=""
for e in $elfs; do
    dinamica=$(readelf -d "$e")
    if grep -E 'R(UN)?PATH' <<< "$dinamica" | grep -qF "$BUILD"; then falha "$e: run path na pasta do build"; fi
    necessarias+=$(sed -n 's/.*Shared library: \[\(libkalvo_[^]]*\)\].*/\1/p' <<< "$dinamica")$'\n'
    # A program's list holds every library below it, ours among them.
    case $e in *.so) continue ;; esac
    saida=$(env -u LD_LIBRARY_PATH ldd "$e" 2>&1) || falha "ldd $e: $saida"
    if grep -q 'not found' <<< "$saida"; then falha "$e: $(grep 'not found' <<< "$saida" | tr -s ' \t' ' ')"; fi
    if grep -qF "$BUILD" <<< "$saida"; then falha "$e carrega da pasta do build"; fi
done
if [ "$(cache KALVO_BIBLIOTECAS_COMPARTILHADAS)" = ON ]; then
    [ -n "$(ls "$LIB/kalvo" 2>/dev/null)" ] || falha "nenhuma biblioteca em $LIB/kalvo"
    for b in "$LIB"/kalvo/*; do
        grep -qx "$(basename "$b")" <<< "$necessarias" || falha "biblioteca que nenhum programa carrega: $b"
    done
else
    [ ! -e "$LIB/kalvo" ] || falha "bibliotecas instaladas num build de bibliotecas estaticas"
fi

# The runs: offscreen, the start-up's boxes on the standard error, a lock folder of its own.
export QT_QPA_PLATFORM=offscreen KALVO_CAIXAS_NA_SAIDA=1 XDG_RUNTIME_DIR=$TMP/run HOME=$TMP/casa
unset KALVO_HOME KALVO_PASTA_MOTIVO XDG_DATA_HOME KALVO_DEMO KALVO_DB KALVO KALVO_DEMO_NCM
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"

log() { cat "$1"/logs/*/Sistema.log 2>/dev/null || true; }
no_log() { grep -qF -- "$2" <<< "$(log "$1")"; }
# Waits until the program folder's log holds the text, while the run lives.
esperar() {
    local pasta=$1 texto=$2 limite=$((SECONDS + ${3:-60}))
    while [ $SECONDS -lt $limite ]; do
        no_log "$pasta" "$texto" && return 0
        kill -0 "$rodando" 2>/dev/null || { no_log "$pasta" "$texto"; return; }
        sleep 0.2
    done
    return 1
}
# SIGTERM, then its exit code.
terminar() {
    local codigo=0
    kill -TERM "$rodando" 2>/dev/null || true
    wait "$rodando" || codigo=$?
    rodando=""
    return $codigo
}

# The demo: the store made by the installed tool, the installed program started on it.
DEMO=$TMP/demo
KALVO_DEMO=$DEMO "$BIN/kalvo-demo" > "$TMP/demo.out" 2> "$TMP/demo.err" &
rodando=$!
if esperar "$DEMO" "08/18 TFrmKalvo" 480; then
    L=$(log "$DEMO")
    grep -qF "pasta do programa | $DEMO/ | loja de demonstracao (kalvo-demo)" <<< "$L" || falha "demo: pasta do programa"
    grep -qF "exe $LIBEXEC/kalvo/kalvo |" <<< "$L" || falha "demo: nao rodou o programa instalado"
    grep -qF "traducao do Qt | " <<< "$L" && grep -qF "qtbase_pt_BR.qm" <<< "$L" || falha "demo: traducao do Qt"
    diff -r "$FONTE/share/reports" "$DEMO/Relatorio" > /dev/null || falha "demo: Relatorio nao foi posto na pasta"
    [ -s "$DEMO/Schemas/PL_009_V4/nfe_v4.00.xsd" ] || falha "demo: Schemas nao foi posto na pasta"
    [ -s "$DEMO/KvNCM.json" ] && [ -s "$DEMO/Conexao.dat" ] || falha "demo: loja incompleta"
    codigo=0
    terminar || codigo=$?
    [ "$codigo" = 0 ] || falha "demo: SIGTERM terminou com $codigo"
    no_log "$DEMO" "| programa encerrado | codigo 0" || falha "demo: sem o fim limpo no log"
else
    falha "demo: a tela de venda nao chegou"
    cat "$TMP/demo.err" >&2
    log "$DEMO" | tail -20 >&2
    kill -KILL "$rodando" 2>/dev/null || true
    wait "$rodando" 2>/dev/null || true
    rodando=""
fi

# The launcher's choice of program folder. A run with no store refuses the database after the
# line: SIGTERM ends it wherever it is.
escolha() { # pasta esperada, motivo, then the environment of the run
    local pasta=$1 motivo=$2
    shift 2
    env "$@" "$BIN/kalvo" > /dev/null 2> "$TMP/escolha.err" &
    rodando=$!
    if esperar "$pasta" "pasta do programa | $pasta/ | $motivo" 60; then
        [ -s "$pasta/Relatorio/RelReciboBobina.json" ] || falha "$pasta: Relatorio nao foi posto"
    else
        falha "escolha: esperava $pasta ($motivo) com $*"
        cat "$TMP/escolha.err" >&2
    fi
    terminar || true
}
if [ -d /var/lib/kalvo ] && [ -w /var/lib/kalvo ]; then
    echo "nota: /var/lib/kalvo existe neste computador e vence as pastas do usuario; esses casos ficam de fora"
else
    escolha "$HOME/.local/share/kalvo" "pasta de dados do usuario (~/.local/share)"
    escolha "$TMP/xdg/kalvo" "pasta de dados do usuario (XDG_DATA_HOME)" XDG_DATA_HOME="$TMP/xdg"
    escolha "$HOME/.local/share/kalvo" "pasta de dados do usuario (~/.local/share)" XDG_DATA_HOME=relativa
fi
escolha "$TMP/propria" "KALVO_HOME definida no ambiente" KALVO_HOME="$TMP/propria"

# A folder it cannot write: the program says so and ends with 1.
: > "$TMP/arquivo"
codigo=0
KALVO_HOME=$TMP/arquivo/loja "$BIN/kalvo" > /dev/null 2> "$TMP/sem-gravacao.err" || codigo=$?
[ "$codigo" = 1 ] || falha "pasta sem gravacao: codigo $codigo"
grep -qF "O Kalvo não consegue gravar na pasta do programa:" "$TMP/sem-gravacao.err" \
    && grep -qF "$TMP/arquivo/loja/" "$TMP/sem-gravacao.err" || { falha "pasta sem gravacao: sem a mensagem"; cat "$TMP/sem-gravacao.err" >&2; }

# An update the program installed into its folder runs while it is not older than the
# installed program; an older one, or one without a version, does not.
instalada=$(LC_ALL=C grep -a -o -m1 'KALVOVER:[0-9][0-9.]*' "$LIBEXEC/kalvo/kalvo" | head -n1 | cut -d: -f2)
for caso in "99.0.0.0:roda" "$instalada:roda" "0.0.1.0:nao" "-:nao"; do
    versao=${caso%%:*}
    pasta=$TMP/atualizada-$versao
    mkdir -p "$pasta"
    { echo '#!/bin/sh'; [ "$versao" != - ] && echo "# KALVOVER:$versao"; echo 'echo rodou > "$KALVO_HOME/rodou"; exit 7'; } > "$pasta/kalvo"
    chmod +x "$pasta/kalvo"
    if [ "${caso##*:}" = roda ]; then
        codigo=0
        KALVO_HOME=$pasta "$BIN/kalvo" > /dev/null 2>&1 || codigo=$?
        [ "$codigo" = 7 ] && [ -f "$pasta/rodou" ] || falha "atualizacao $versao: nao rodou a da pasta ($codigo)"
    else
        escolha "$pasta" "KALVO_HOME definida no ambiente" KALVO_HOME="$pasta"
        [ ! -f "$pasta/rodou" ] || falha "atualizacao $versao: rodou a da pasta"
    fi
done

if [ "$falhas" -gt 0 ]; then
    echo "$falhas falha(s)" >&2
    exit 1
fi
echo "arvore de instalacao conferida"
