#!/bin/bash
# Runs every bench program with a private loopback Firebird server, stopped also on failure.
# Arguments after the build folder go to each program (e.g. --benchmark_filter=...).
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
shift || true
AQUI=$(cd "$(dirname "$0")" && pwd)

RAIZ=$("$AQUI/firebird-server.sh" start)
trap '"$AQUI/firebird-server.sh" stop "$RAIZ"' EXIT
# shellcheck disable=SC1090
source <("$AQUI/firebird-server.sh" env "$RAIZ")

# The benches find the schemas under the source root.
cd "$AQUI/.."
falhas=()
while IFS= read -r b; do
    echo "== ${b#"$BUILD"/}"
    "$b" "$@" || falhas+=("${b##*/}")
done < <(find "$BUILD/bench" -type f -name "kalvo_bench_*" -perm -u+x | sort)

if [ ${#falhas[@]} -gt 0 ]; then
    echo "run-benches: falharam: ${falhas[*]}" >&2
    exit 1
fi
