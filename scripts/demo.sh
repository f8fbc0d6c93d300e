#!/bin/sh
# The main job end to end on the bundled simulator: the media-manager server
# stand-in with its demo catalogue, the library-manager emulator zuld6261 on
# it, and a host library driver that mounts and demounts a volume through the
# emulator. Every frame is printed decoded, then what the server was asked.
#
# Everything runs on loopback: the emulator on 127.0.0.1, the host on
# 127.0.0.2, both at one LM port, as a library and its host do. The port is
# the first free one from 16261 on, or LM_PORT.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
volser=${1:-JA0001}

scripts/install-deps.sh demo
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mmserver zuld6261 lmdemo >/dev/null

# Whether anything listens on TCP port $1, at any address.
port_taken() {
  ss -ltnH "sport = :$1" | grep -q .
}

if [ -n "${LM_PORT:-}" ]; then
  lmport=$LM_PORT
  if port_taken "$lmport"; then
    echo "demo: LM port $lmport is taken (another demo running?); choose another with LM_PORT:" >&2
    ss -ltnpH "sport = :$lmport" >&2 || true
    exit 1
  fi
else
  lmport=16261
  while port_taken "$lmport"; do
    lmport=$((lmport + 1))
    if [ "$lmport" -gt 16299 ]; then
      echo "demo: LM ports 16261 to 16299 are all taken (other demos running?); free one or set LM_PORT" >&2
      exit 1
    fi
  done
fi

work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A signal (a closed pipe too) ends the demo through the cleanup.
trap 'exit 1' INT TERM HUP PIPE

# Prints file $2 under the heading $1, indented, or says that it is empty.
show_file() {
  echo "$1" >&2
  if [ -s "$2" ]; then sed 's/^/  /' "$2" >&2; else echo "  (nothing)" >&2; fi
}

# Prints the lines of file $1 (or of standard input); a long one is cut,
# with the number of characters left out, so that every line stays one line.
cut_long() {
  awk -v width=150 '{
    if (length($0) > width) print substr($0, 1, width) " ... (" length($0) - width " more characters)"
    else print
  }' "$@"
}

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
# Not detached, so that what it says on a failed start reaches the file.
build/6261api/zuld6261 -cf "$work/zuld6261.cfg" >"$work/zuld6261.out" 2>&1 &
zpid=$!
pids="$pids $zpid"
tries=0
# Started once this zuld6261 itself listens on the LM port; a failed start
# says so on standard error and then only waits to exit.
until ss -ltnpH "sport = :$lmport" | grep -q "pid=$zpid,"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || grep -q '^zuld6261: ' "$work/zuld6261.out" || ! kill -0 "$zpid" 2>/dev/null; then
    echo "demo: zuld6261 did not start" >&2
    show_file "== what it printed" "$work/zuld6261.out"
    show_file "== its trace" "$work/zuld6261.log"
    exit 1
  fi
  sleep 0.1
done

echo "media-manager server on 127.0.0.1:$mmport, zuld6261 on 127.0.0.1:$lmport"
status=0
build/test/lmhost/lmdemo -s 127.0.0.2 -d 127.0.0.1 -p "$lmport" -t 40 "$volser" || status=$?
if [ "$status" -ne 0 ]; then
  echo
  echo "== the end of zuld6261's trace"
  tail -n 20 "$work/zuld6261.log" | cut_long
fi

echo
echo "== what the media-manager server was asked"
cut_long "$work/statements.log"
exit "$status"
