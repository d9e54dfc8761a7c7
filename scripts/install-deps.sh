#!/bin/sh
# Installs, only when missing, the Debian packages Kalvo builds, runs and tests with; with the
# argument "fuzz" also the compiler of the fuzzing build (clang with libFuzzer).
# The Firebird server package is installed for its engine and tools; its system
# service is never started (tests run private servers on loopback).
set -eu

PACOTES="g++ cmake ninja-build ccache mold make pkg-config
qt6-base-dev qt6-qpa-plugins qt6-translations-l10n qt6-webengine-dev qt6-multimedia-dev
firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
libssl-dev openssl libxml2-dev xmlsec1 libxml2-utils libcurl4-openssl-dev
libp11-kit-dev p11-kit-modules softhsm2
nlohmann-json3-dev libzip-dev zlib1g-dev libqrencode-dev zbar-tools
fonts-noto-core fonts-dejavu-core
libgtest-dev libgmock-dev libbenchmark-dev
libcups2-dev cups-daemon cups-client
dbus-daemon
xvfb xauth
poppler-utils"
if [ "${1:-}" = fuzz ]; then
    PACOTES="$PACOTES clang-14 libclang-rt-14-dev llvm-14"
fi

faltam=""
for p in $PACOTES; do
    st=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    case "$st" in
        ii*) ;;
        *) faltam="$faltam $p" ;;
    esac
done

[ -z "$faltam" ] && exit 0

echo "install-deps: installing$faltam"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Keep package scripts from starting the system's Firebird service.
politica=/usr/sbin/policy-rc.d
criou_politica=0
if [ ! -e "$politica" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$politica" >/dev/null
    $SUDO chmod +x "$politica"
    criou_politica=1
fi
limpar() { [ "$criou_politica" = 1 ] && $SUDO rm -f "$politica"; return 0; }
trap limpar EXIT

export DEBIAN_FRONTEND=noninteractive
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $faltam

exit 0
