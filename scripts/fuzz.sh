#!/bin/bash
# Runs every fuzz target of a fuzzing build (make fuzz) for a bounded time, a few at a time, each
# on its working corpus (kept in the build folder, so runs add up) seeded from tests/fuzz/corpus.
# Fails when a target finds a crash, a sanitizer report, a hang or a leak: the input is left in
# <build>/fuzz-achados/<target>/; once the fault is mended, copy it into the target's corpus so
# that `make test` reads it for good.
set -euo pipefail
BUILD=${1:-build-fuzz}
SEGUNDOS=${2:-20}
PARALELOS=${3:-3}
# Only these targets (names without fuzz_, separated by spaces), when given: to run again the
# ones a mend touched.
SO=${4:-}
AQUI=$(cd "$(dirname "$0")" && pwd)
RAIZ=$(cd "$AQUI/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
SUPR="$RAIZ/tests/sanitizadores"
# The code the targets were built from, taken before they run: commits may come meanwhile.
VERSAO=$(git -C "$RAIZ" describe --always --dirty 2>/dev/null || echo -)

export ASAN_OPTIONS="suppressions=$SUPR/asan.supp:detect_stack_use_after_return=1"
# lsan.supp is the Qt WebEngine run's: no target loads it, so no leak is suppressed here.
export LSAN_OPTIONS="print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$SUPR/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export KALVO_HOME="$BUILD/fuzz-casa"
mkdir -p "$KALVO_HOME" "$BUILD/fuzz-logs"

alvos=()
for exe in "$BUILD"/tests/fuzz/fuzz_*; do
    nome=$(basename "$exe" | sed 's/^fuzz_//')
    [ -n "$SO" ] && [[ " $SO " != *" $nome "* ]] && continue
    [ -x "$exe" ] && alvos+=("$nome")
done
[ ${#alvos[@]} -gt 0 ] || { echo "fuzz: nenhum alvo em $BUILD/tests/fuzz" >&2; exit 2; }

rodar() {
    local nome=$1
    local trabalho="$BUILD/fuzz-corpus/$nome" achados="$BUILD/fuzz-achados/$nome/"
    local dic="$RAIZ/tests/fuzz/dicionarios/$nome.dict"
    mkdir -p "$trabalho" "$achados"
    local extra=()
    [ -f "$dic" ] && extra+=("-dict=$dic")
    local inicio=$SECONDS rc=0
    "$BUILD/tests/fuzz/fuzz_$nome" -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$achados" "${extra[@]}" "$trabalho" "$RAIZ/tests/fuzz/corpus/$nome" \
        >"$BUILD/fuzz-logs/$nome.log" 2>&1 || rc=$?
    # The seconds it really ran: a finding stops a target before its time.
    echo $((SECONDS - inicio)) >"$BUILD/fuzz-logs/$nome.segundos"
    if [ $rc -eq 0 ]; then
        echo "ok $nome"
    else
        echo "ACHADO $nome"
    fi
}
export -f rodar
export BUILD SEGUNDOS RAIZ

resultado=$(printf '%s\n' "${alvos[@]}" | xargs -P "$PARALELOS" -I{} bash -c 'rodar {}')
falhas=0
printf '%-22s %14s %8s\n' alvo execucoes corpus
for nome in "${alvos[@]}"; do
    log="$BUILD/fuzz-logs/$nome.log"
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    corpus=$(find "$BUILD/fuzz-corpus/$nome" -type f | wc -l)
    printf '%-22s %14s %8s\n' "$nome" "$execs" "$corpus"
    # What every run did, kept in the build folder: the time each target has had adds up there.
    printf '%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$VERSAO" \
        "$nome" "$(cat "$BUILD/fuzz-logs/$nome.segundos" 2>/dev/null || echo "$SEGUNDOS")" "$execs" >>"$BUILD/fuzz-logs/historico.tsv"
done
while read -r estado nome; do
    [ "$estado" = ok ] && continue
    falhas=1
    echo "--- fuzz_$nome: $BUILD/fuzz-logs/$nome.log" >&2
    grep -E 'ERROR|SUMMARY|runtime error|fuzz:|Test unit written' "$BUILD/fuzz-logs/$nome.log" | head -20 >&2 || true
done <<<"$resultado"
exit $falhas
