#!/bin/sh
# Installs what a fresh Debian machine lacks to build and test the tree;
# with the argument "demo" only what scripts/demo.sh needs.
set -eu
# The native build (its configuration looks for GoogleTest and Google
# Benchmark) and ss.
DEMO_PACKAGES="cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev iproute2"
# Besides: the fuzz build, the Windows cross build and Wine for its tests,
# and sg3_utils for the drive model's cross-check.
PACKAGES="$DEMO_PACKAGES clang libclang-rt-14-dev g++-mingw-w64-x86-64 wine wine64 sg3-utils"
case "${1:-}" in
  "") ;;
  demo) PACKAGES=$DEMO_PACKAGES ;;
  *) echo "usage: $0 [demo]" >&2; exit 2 ;;
esac
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
