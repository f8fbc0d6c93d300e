#!/bin/sh
# The main job end to end on the bundled simulator: the media-manager server
# stand-in with its demo catalogue, the library-manager emulator zuld6261 on
# it, and a host library driver that mounts and demounts a volume through the
# emulator. Every frame is printed decoded, then what the server was asked.
#
# Everything runs on loopback: the emulator on 127.0.0.1, the host on
# 127.0.0.2, both at one LM port, as a library and its host do.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
volser=${1:-JA0001}
lmport=${LM_PORT:-16261}

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mmserver zuld6261 lmdemo >/dev/null

work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

build/sim/mmserver/mmserver --listen 127.0.0.1:0 --port-file "$work/port" \
  --catalogue sim/mmserver/fixtures/demo.cat --log "$work/statements.log" &
pids="$pids $!"
tries=0
until [ -s "$work/port" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || { echo "demo: the media-manager server did not start" >&2; exit 1; }
  sleep 0.1
done
mmport=$(cat "$work/port")

cat >"$work/zuld6261.cfg" <<CFG
host = 127.0.0.1
port = $mmport
port6261 = $lmport
listenaddress = 127.0.0.1
hostfile = $work/lmclients.txt
logfile = $work/zuld6261.log
securityfile = $work/zuldsecurity.conf
CFG
build/6261api/zuld6261 -d -cf "$work/zuld6261.cfg" >"$work/zuld6261.out" 2>&1 &
pids="$pids $!"
tries=0
until grep -q "6261" "$work/zuld6261.log" 2>/dev/null && ss -ltn "sport = :$lmport" | grep -q LISTEN; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || { echo "demo: zuld6261 did not start:" >&2; cat "$work/zuld6261.out" >&2; exit 1; }
  sleep 0.1
done

echo "media-manager server on 127.0.0.1:$mmport, zuld6261 on 127.0.0.1:$lmport"
status=0
build/test/lmhost/lmdemo -s 127.0.0.2 -d 127.0.0.1 -p "$lmport" -t 40 "$volser" || status=$?

echo
echo "== what the media-manager server was asked"
cat "$work/statements.log"
exit "$status"
