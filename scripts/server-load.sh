#!/usr/bin/env bash
# Load figures for velunor-server on loopback (wrk; nginx only as the yardstick, never a
# dependency of the server):
#
#   scripts/server-load.sh list   [SERVER]   # the list against nginx serving the same bytes
#   scripts/server-load.sh rank   [SERVER]   # 1,000,000 players on PostgreSQL: a rank's latency,
#                                            # and the list's throughput with 8 rank clients
#   scripts/server-load.sh update [SERVER]   # updates per second against one PostgreSQL
#
# SERVER is a velunor-server program (default build/rel/server/velunor-server, a Release
# build). Everything listens on 127.0.0.1 only, and each run lasts DURATION seconds (default 10).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
what=${1:-}
server=${2:-$root/build/rel/server/velunor-server}
duration=${DURATION:-10}
threads=${THREADS:-4}
work=$(mktemp -d /tmp/velunor-load.XXXXXX)
chmod 755 "$work"  # nginx reads the body as its own user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -f "$work/cluster" ] && "$root/tests/server/pg_cluster.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
for tool in wrk "$server"; do
  command -v "$tool" >/dev/null || { echo "server-load.sh: $tool is missing (apt-get install wrk)" >&2; exit 1; }
done
list=/games/mirrowen/api/get_all_players.php

start_server() {  # PORT DB
  "$server" --listen "127.0.0.1:$1" --db "$2" >"$work/server-$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q listening "$work/server-$1.log" && return 0
    sleep 0.1
  done
  cat "$work/server-$1.log" >&2
  exit 1
}
rate() { wrk -t"$threads" -c64 -d"${duration}s" "$@" | awk '/Requests\/sec/ {print $2}'; }
cluster() {
  "$root/tests/server/pg_cluster.sh" start "$work/pg" >"$work/cluster"
  cat "$work/cluster"
}
rank_script() {  # the rank of the player with the id in $1
  cat >"$work/rank.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "method=getUserGlobalRankMatchingId&user_id=$1"
LUA
}

case "$what" in
  list)
    "$server" seed 10000 --db "sqlite:$work/players.sqlite" >/dev/null
    start_server 18480 "sqlite:$work/players.sqlite"
    mkdir -p "$work/site$(dirname $list)"
    curl -s "http://127.0.0.1:18480$list" >"$work/site$list"
    cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/json;
  keepalive_requests 100000;
  server { listen 127.0.0.1:18481; root $work/site; }
}
CONF
    nginx -c "$work/nginx.conf" -p "$work"
    sleep 0.5
    echo "body: $(wc -c <"$work/site$list") bytes, $(curl -s "http://127.0.0.1:18481$list" | cmp - "$work/site$list" && echo same on both)"
    ours=$(rate "http://127.0.0.1:18480$list")
    theirs=$(rate "http://127.0.0.1:18481$list")
    missing=$(rate "http://127.0.0.1:18480/nothing")
    kill "$(cat "$work/nginx.pid")"
    echo "velunor-server list: $ours req/s; nginx, same body: $theirs req/s; ratio $(awk "BEGIN {printf \"%.2f\", $ours / $theirs}")"
    echo "velunor-server 404: $missing req/s"
    ;;
  rank)
    uri=$(cluster)
    "$server" seed 1000000 --db "$uri" >/dev/null
    start_server 18482 "$uri"
    # The last of the demo players in the list's order: the most better players to count.
    last=$(psql -At "$uri" -c "SELECT social_id FROM players ORDER BY medal, score, social_id COLLATE \"C\" DESC LIMIT 1")
    rank_script "$last"
    echo "one rank client (the last of 1,000,000):"
    wrk -t1 -c1 -d"${duration}s" --latency -s "$work/rank.lua" "http://127.0.0.1:18482$list" | grep -E "Latency|50%|99%|Requests/sec"
    echo "list alone: $(rate "http://127.0.0.1:18482$list") req/s"
    wrk -t2 -c8 -d"$((duration + 2))s" -s "$work/rank.lua" "http://127.0.0.1:18482$list" >"$work/ranks.txt" &
    sleep 1
    echo "list with 8 rank clients: $(rate "http://127.0.0.1:18482$list") req/s"
    wait $!
    echo "the 8 rank clients: $(awk '/Requests\/sec/ {print $2}' "$work/ranks.txt") req/s"
    ;;
  update)
    uri=$(cluster)
    "$server" seed 100000 --db "$uri" >/dev/null
    start_server 18483 "$uri"
    cat >"$work/update.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
request = function()
  local id = string.format("demo-%04d", math.random(1, 100000))
  local body = "method=update&social_id=" .. id .. "&data=" .. math.random(0, 8000) .. "%7C" .. math.random(0, 60) .. "%7C3"
  return wrk.format(nil, nil, nil, body)
end
LUA
    echo "updates: $(rate -s "$work/update.lua" "http://127.0.0.1:18483/games/mirrowen/api/login.php") req/s"
    ;;
  *)
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
