#!/bin/bash
# A private Firebird server on loopback, for tests: its own root, port, security
# database and a SYSDBA password made for this run. Several can run side by side.
#
#   firebird-server.sh start [ROOT]   start one (ROOT defaults to a new temporary folder);
#                                     prints the ROOT
#   firebird-server.sh env ROOT       prints export lines: KALVO_FB_HOST, _PORT, _USER, _PASSWORD, _ROOT
#   firebird-server.sh stop ROOT      stops it (by its pid) and removes ROOT
set -euo pipefail

MOTOR=${KALVO_FB_ENGINE:-/usr/lib/x86_64-linux-gnu/firebird/3.0}
SERVIDOR=${KALVO_FB_SERVER:-/usr/sbin/firebird}
ISQL=${KALVO_ISQL:-/usr/bin/isql-fb}

porta_livre() {
    local p tentativa
    for tentativa in $(seq 1 200); do
        p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
        if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then
            echo "$p"; return 0
        fi
    done
    return 1
}

responde() { (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; }

preparar_raiz() {
    local raiz=$1 porta=$2 senha=$3
    mkdir -p "$raiz/lock" "$raiz/tmp"
    for item in plugins intl; do ln -sfn "$MOTOR/$item" "$raiz/$item"; done
    cp "$MOTOR/firebird.msg" "$raiz/"
    cp "$MOTOR/plugins.conf" "$raiz/" 2>/dev/null || : > "$raiz/plugins.conf"
    cat > "$raiz/databases.conf" <<CONF
security.db = $raiz/security3.fdb
CONF
    cat > "$raiz/firebird.conf" <<CONF
RemoteServicePort = $porta
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $raiz/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
TempDirectories = $raiz/tmp
CONF
    rm -f "$raiz/security3.fdb"
    # The security database is made through the embedded engine of this root.
    FIREBIRD=$raiz FIREBIRD_LOCK=$raiz/lock "$ISQL" -q >"$raiz/seguranca.log" 2>&1 <<SQL
create database '$raiz/security3.fdb' user 'SYSDBA';
create user SYSDBA password '$senha' using plugin Srp;
commit;
SQL
}

iniciar() {
    local raiz=${1:-}
    if [ -z "$raiz" ]; then raiz=$(mktemp -d "${TMPDIR:-/tmp}/kalvo-fb.XXXXXX"); fi
    mkdir -p "$raiz"
    raiz=$(cd "$raiz" && pwd)
    local senha porta tentativa
    senha=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
    for tentativa in 1 2 3 4 5; do
        porta=$(porta_livre)
        preparar_raiz "$raiz" "$porta" "$senha"
        FIREBIRD=$raiz FIREBIRD_LOCK=$raiz/lock FIREBIRD_TMP=$raiz/tmp KALVO_FB_ROOT=$raiz \
            setsid "$SERVIDOR" >"$raiz/servidor.log" 2>&1 </dev/null &
        echo $! > "$raiz/pid"
        for _ in $(seq 1 150); do
            if responde "$porta"; then
                cat > "$raiz/env" <<ENV
export KALVO_FB_HOST=127.0.0.1
export KALVO_FB_PORT=$porta
export KALVO_FB_USER=SYSDBA
export KALVO_FB_PASSWORD=$senha
export KALVO_FB_ROOT=$raiz
ENV
                echo "$raiz"
                return 0
            fi
            kill -0 "$(cat "$raiz/pid")" 2>/dev/null || break
            sleep 0.1
        done
        kill "$(cat "$raiz/pid")" 2>/dev/null || true
    done
    echo "firebird-server: o servidor nao respondeu; veja $raiz/servidor.log" >&2
    return 1
}

parar() {
    local raiz=${1:?informe a pasta do servidor}
    if [ -f "$raiz/pid" ]; then
        local pid; pid=$(cat "$raiz/pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    fi
    case "$raiz" in
        */kalvo-fb.*) rm -rf "$raiz" ;;
        *) rm -f "$raiz/pid" "$raiz/env" ;;
    esac
}

case "${1:-}" in
    start) iniciar "${2:-}" ;;
    stop) parar "${2:-}" ;;
    env) cat "${2:?informe a pasta do servidor}/env" ;;
    *) echo "uso: $0 start [PASTA] | env PASTA | stop PASTA" >&2; exit 2 ;;
esac
