#!/bin/sh
# Installs what a fresh Debian machine lacks to build and test the tree.
set -eu
PACKAGES="cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev \
clang libclang-rt-14-dev g++-mingw-w64-x86-64 wine wine64 iproute2 sg3-utils"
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
