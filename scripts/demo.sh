#!/bin/bash
# Builds the demo store (rebuilt whenever db/ changed since it was made) and starts kalvo on it.
set -euo pipefail
BUILD=${1:-build}
[ $# -gt 0 ] && shift # the rest goes to kalvo
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
DEMO=$(cd "$BUILD" && pwd)/demo
BANCO=$DEMO/kalvo.fdb
mkdir -p "$DEMO"

selo=$(cd "$RAIZ" && find db -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
if [ ! -f "$BANCO" ] || [ "$(cat "$DEMO/.selo" 2>/dev/null)" != "$selo" ]; then
    echo "demo: criando a loja de demonstracao em $DEMO"
    rm -f "$DEMO/.selo"
    "$BUILD/tools/kalvo-db/kalvo-db" create --recreate --demo "$BANCO"
    # Empty IP: the embedded engine opens the path directly.
    printf '[BD]\r\nIP=\r\nPath=%s\r\nUSER=SYSDBA\r\n' "$BANCO" > "$DEMO/Banco.ini"
    # The store's enciphered connection (its key in Instalacao.ini, made once), also published.
    "$BUILD/tools/kalvo-db/kalvo-db" conexao --banco "$BANCO" --publicar "$BANCO" "$DEMO"
    echo "$selo" > "$DEMO/.selo"
fi

# The report layouts, as an installation puts them into the program folder's "Relatorio".
mkdir -p "$DEMO/Relatorio"
cp "$RAIZ"/share/reports/*.json "$DEMO/Relatorio/"

export KALVO_HOME=$DEMO
exec "$BUILD/src/app/kalvo" "$@"
