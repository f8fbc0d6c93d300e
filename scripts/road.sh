#!/bin/sh
# The whole road of a mount: an application (orvclient, linked against
# liborv) mounts and demounts a volume through qotrd, which talks to the
# library-manager emulator zuld6261 on the media-manager server stand-in.
# The application and qotrd run in one network namespace, zuld6261 and the
# server in another, since both daemons listen on the LM port on every
# address and tell their peers apart by address. Printed: the
# application's calls with their completion codes, the daemon's trace with
# its frames decoded, and what the server was asked.
#
# Needs root (network namespaces); without it the script says so and stops.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
volser=${1:-JA0001}

if [ "$(id -u)" -ne 0 ]; then
  echo "road: network namespaces need root; run scripts/demo.sh for the emulator road alone" >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mmserver zuld6261 qotrd orvclient >/dev/null

work=$(mktemp -d)
tag="road$$"
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  [ -s "$work/etc/orvatl.pid" ] && kill "$(cat "$work/etc/orvatl.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  ip netns del "$tag-lib" 2>/dev/null || true
  ip netns del "$tag-host" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

ip netns add "$tag-lib"
ip netns add "$tag-host"
ip link add "$tag-a" type veth peer name "$tag-b"
ip link set "$tag-a" netns "$tag-lib"
ip link set "$tag-b" netns "$tag-host"
ip -n "$tag-lib" addr add 10.213.9.1/24 dev "$tag-a"
ip -n "$tag-host" addr add 10.213.9.2/24 dev "$tag-b"
for ns in "$tag-lib" "$tag-host"; do
  ip -n "$ns" link set lo up
done
ip -n "$tag-lib" link set "$tag-a" up
ip -n "$tag-host" link set "$tag-b" up

wait_for() { # seconds, what, command...
  limit=$(($1 * 10))
  what=$2
  shift 2
  tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -le "$limit" ] || { echo "road: $what" >&2; exit 1; }
    sleep 0.1
  done
}

ip netns exec "$tag-lib" build/sim/mmserver/mmserver --listen 127.0.0.1:0 --port-file "$work/port" \
  --catalogue sim/mmserver/fixtures/demo.cat --log "$work/statements.log" &
pids="$pids $!"
wait_for 10 "the media-manager server did not start" test -s "$work/port"
cat >"$work/zuld6261.cfg" <<CFG
host = 127.0.0.1
port = $(cat "$work/port")
hostfile = $work/lmclients.txt
logfile = $work/zuld6261.log
securityfile = $work/zuldsecurity.conf
CFG
ip netns exec "$tag-lib" build/6261api/zuld6261 -cf "$work/zuld6261.cfg" >"$work/zuld6261.out" 2>&1 &
pids="$pids $!"

mkdir -p "$work/etc" "$work/var/log" "$work/bin"
echo "LIB1 10.213.9.1 HOSTA" >"$work/etc/orvatl.conf"
ZULD_ROOT=$work ip netns exec "$tag-host" build/pemox/src/qotrd
ring="$work/var/log/LIB11_atl.log"
online() { strings "$ring" | grep -q "ONLINE (0x54)"; }
wait_for 120 "qotrd did not see the library come online" online

echo "== the application: open, device list, mount and demount of $volser, close"
device=$(ZULD_ROOT=$work ip netns exec "$tag-host" build/pemox/src/orvclient LIB1 devinfo |
  sed -n 's/^device \([0-9A-F]*\) .*/\1/p' | head -n 1)
status=0
ZULD_ROOT=$work ip netns exec "$tag-host" build/pemox/src/orvclient -d LIB1 devinfo \
  "mount:$device:$volser:1" "demount:$device:$volser:1" close | grep -v '^device ' || status=$?

echo
echo "== what qotrd traced for the library (frames decoded)"
strings -n 8 "$ring" | grep -E "^[a-z_]+ +[0-9]+: "
echo
echo "== what the media-manager server was asked"
cat "$work/statements.log"
exit "$status"
