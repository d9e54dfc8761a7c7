#!/bin/bash
# Builds the demo store (rebuilt whenever db/ changed since it was made) and starts kalvo on it,
# as the installed kalvo-demo does, with the build's programs.
set -euo pipefail
BUILD=${1:-build}
[ $# -gt 0 ] && shift # the rest goes to kalvo
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
DEMO=$(cd "$BUILD" && pwd)/demo
mkdir -p "$DEMO"

selo=$(cd "$RAIZ" && find db scripts/demo.sh scripts/kalvo-demo.in -type f -print0 | sort -z | xargs -0 sha256sum \
    | sha256sum | cut -d' ' -f1)
if [ "$(cat "$DEMO/.selo" 2>/dev/null)" != "$selo" ]; then
    rm -f "$DEMO/.loja-demo"
    echo "$selo" > "$DEMO/.selo"
fi

# The report layouts and the official schemas, as the installed launcher lays them into the
# program folder: the current layout at the top of "Schemas", the previous one in its own folder.
mkdir -p "$DEMO/Relatorio" "$DEMO/Schemas"
cp "$RAIZ"/share/reports/*.json "$DEMO/Relatorio/"
cp -R "$RAIZ"/share/schemas/nfe/PL_010_V1.30/. "$DEMO/Schemas/"
cp -R "$RAIZ"/share/schemas/nfe/PL_009_V4 "$DEMO/Schemas/"

export KALVO_DEMO=$DEMO
export KALVO_DB=$BUILD/tools/kalvo-db/kalvo-db
export KALVO=$BUILD/src/app/kalvo
export KALVO_DEMO_NCM=$RAIZ/db/demo/KvNCM.json
exec "$BUILD/instalacao/kalvo-demo" "$@"
