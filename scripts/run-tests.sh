#!/bin/bash
# Runs the tests with a private loopback Firebird server, stopped also on failure.
set -euo pipefail
BUILD=${1:-build}
JOBS=${2:-$(nproc)}
AQUI=$(cd "$(dirname "$0")" && pwd)

RAIZ=$("$AQUI/firebird-server.sh" start)
trap '"$AQUI/firebird-server.sh" stop "$RAIZ"' EXIT
# shellcheck disable=SC1090
source <("$AQUI/firebird-server.sh" env "$RAIZ")

cd "$BUILD"
ctest --output-on-failure -j"$JOBS" --timeout 600
