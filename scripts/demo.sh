#!/bin/bash
# Builds the demo store (rebuilt whenever db/ changed since it was made) and starts kalvo on it.
set -euo pipefail
BUILD=${1:-build}
[ $# -gt 0 ] && shift # the rest goes to kalvo
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
DEMO=$(cd "$BUILD" && pwd)/demo
BANCO=$DEMO/kalvo.fdb
mkdir -p "$DEMO"

selo=$(cd "$RAIZ" && find db scripts/demo.sh -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)
if [ ! -f "$BANCO" ] || [ "$(cat "$DEMO/.selo" 2>/dev/null)" != "$selo" ]; then
    echo "demo: criando a loja de demonstracao em $DEMO"
    rm -f "$DEMO/.selo"
    # The company's A1 certificate for homologation: self-signed, the CNPJ after the name in
    # its subject; its password (made here, once per store) is the store's SENHACERTIFICADO.
    mkdir -p "$DEMO/Certificados"
    SENHA_PFX=$(openssl rand -hex 12)
    CERT_TMP=$(mktemp -d)
    openssl req -x509 -newkey rsa:2048 -nodes -days 730 -keyout "$CERT_TMP/chave.pem" -out "$CERT_TMP/cert.pem" \
        -subj "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=MERCADINHO BOA VISTA COMERCIO DE ALIMENTOS LTDA:47318925000149" \
        2>/dev/null
    openssl pkcs12 -export -inkey "$CERT_TMP/chave.pem" -in "$CERT_TMP/cert.pem" -name kalvo-demo \
        -passout "pass:$SENHA_PFX" -out "$DEMO/Certificados/MercadinhoBoaVista.pfx"
    rm -rf "$CERT_TMP"
    chmod 600 "$DEMO/Certificados/MercadinhoBoaVista.pfx"
    KALVO_DEMO_SENHA_CERTIFICADO=$SENHA_PFX "$BUILD/tools/kalvo-db/kalvo-db" create --recreate --demo "$BANCO"
    # Empty IP: the embedded engine opens the path directly.
    printf '[BD]\r\nIP=\r\nPath=%s\r\nUSER=SYSDBA\r\n' "$BANCO" > "$DEMO/Banco.ini"
    # The store's enciphered connection (its key in Instalacao.ini, made once), also published.
    "$BUILD/tools/kalvo-db/kalvo-db" conexao --banco "$BANCO" --publicar "$BANCO" "$DEMO"
    echo "$selo" > "$DEMO/.selo"
fi

# The official NCM list the product registry checks a code against, as its component keeps it
# beside the program: the demo's copy holds the chapters a grocery sells. Copied each time, so
# it is never older than its validity and no fetch is tried.
cp "$RAIZ/db/demo/KvNCM.json" "$DEMO/KvNCM.json"
# The report layouts, as an installation puts them into the program folder's "Relatorio".
mkdir -p "$DEMO/Relatorio"
cp "$RAIZ"/share/reports/*.json "$DEMO/Relatorio/"
# The official schemas as the installation lays them out: the current layout at the top of
# "Schemas", the previous one in its own folder.
mkdir -p "$DEMO/Schemas"
cp -R "$RAIZ"/share/schemas/nfe/PL_010_V1.30/. "$DEMO/Schemas/"
cp -R "$RAIZ"/share/schemas/nfe/PL_009_V4 "$DEMO/Schemas/"

export KALVO_HOME=$DEMO
exec "$BUILD/src/app/kalvo" "$@"
