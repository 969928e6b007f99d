#!/usr/bin/env bash
# Starts the unit simulator on a free loopback port and Quellmar with a private
# settings profile that reaches it over TCP (identifier 1, password 8073).
# Closing Quellmar stops the simulator.  Usage: scripts/demo.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)

profile=$(mktemp -d /tmp/quellmar-demo.XXXXXX)
simlog="$profile/fieldbeacon-sim.log"
"$build/bin/fieldbeacon-sim" --tcp 127.0.0.1:0 --log >"$simlog" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$profile"' EXIT

# The simulator's first line names the port it picked.
port=""
for _ in $(seq 100); do
  first=$(head -n 1 "$simlog" 2>/dev/null || true)
  case "$first" in listening*) port=${first##*:}; break ;; esac
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start:" >&2; cat "$simlog" >&2; exit 1; }

mkdir -p "$profile/Quellmar"
cat >"$profile/Quellmar/Quellmar.ini" <<INI
[Properties]
EnableSerial=0
EnableTCP=1
HostIp=127.0.0.1
HostPort=$port
Wait=1
Retry=2

[Fieldbeacon]
Id=1
HwPassword=8073
INI
chmod 600 "$profile/Quellmar/Quellmar.ini"

echo "fieldbeacon-sim on 127.0.0.1:$port (frames logged to $simlog)"
# Started from the home folder: the source tree is no working folder of the program.
(cd "$HOME" && XDG_CONFIG_HOME="$profile" "$build/bin/quellmar")
