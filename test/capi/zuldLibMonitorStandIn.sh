#!/bin/sh
# Stand-in for the library monitor program: notes its process id and
# arguments beside its pid file, writes the pid file as the monitor does,
# and runs until it is told to stop.
pidfile=${ZULD_LIBMON_PIDFILE:?}
printf '%s %s\n' "$$" "$*" >> "$pidfile.args"
trap 'kill "$child" 2>/dev/null; exit 0' TERM
sleep 60 &
child=$!
echo "$$" > "$pidfile"
wait "$child"
