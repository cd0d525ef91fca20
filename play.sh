#!/usr/bin/env bash
# Builds the game (optimised) when something changed, then runs it with the given options.
# The leaderboard needs a game server: when the configured one is the local default and nothing
# answers there, a local velunor-server runs for as long as the game does, its players in a
# seeded SQLite file in the data folder.
#
# ./play.sh --web [--data-dir DIR] builds the web version instead (build/web/site/) and serves it
# with a local velunor-server at http://127.0.0.1:8470/play/ until Ctrl-C.
set -euo pipefail
VELUNOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VELUNOR_ROOT/scripts/setup.sh"
velunor_install_packages
velunor_build "$VELUNOR_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DVELUNOR_TESTS=OFF

GAME="$VELUNOR_ROOT/build/release/app/velunor"
SERVER="$VELUNOR_ROOT/build/release/server/velunor-server"
LOCAL_HOST=127.0.0.1
LOCAL_PORT=8470

answers() { (exec 3<>"/dev/tcp/$LOCAL_HOST/$LOCAL_PORT") 2>/dev/null; }

if [ "${1:-}" = "--web" ]; then
  web_data=""
  case "${2:-}" in
    "") ;;
    --data-dir) web_data=${3:?--data-dir needs a folder} ;;
    *) echo "usage: ./play.sh --web [--data-dir DIR]" >&2 && exit 2 ;;
  esac
  "$VELUNOR_ROOT/scripts/web-build.sh"
  if answers; then
    echo "Something already answers at $LOCAL_HOST:$LOCAL_PORT: stop it, then run ./play.sh --web again." >&2
    exit 1
  fi
  data=${web_data:-${VELUNOR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velunor}}
  mkdir -p "$data"
  db="$data/local-server.sqlite"
  log="$data/local-web-server.log"
  if [ ! -f "$db" ]; then "$SERVER" seed 40 --db "sqlite:$db" >/dev/null; fi
  "$SERVER" --listen "$LOCAL_HOST:$LOCAL_PORT" --db "sqlite:$db" \
    --web "$VELUNOR_ROOT/build/web/site" >"$log" 2>&1 &
  server_pid=$!
  trap 'kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; exit 0' INT TERM
  for _ in $(seq 100); do
    grep -q "^listening on" "$log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "^listening on" "$log" 2>/dev/null; then
    echo "The local server did not start:" >&2
    cat "$log" >&2
    kill -TERM "$server_pid" 2>/dev/null || true
    exit 1
  fi
  echo "Open http://$LOCAL_HOST:$LOCAL_PORT/play/ (Ctrl-C stops the server; its log: $log)"
  status=0
  wait "$server_pid" || status=$?
  exit "$status"
fi

# What the game will use: --server, else the "server" of the resource file "online".
server_option="" data_option="" resources_option="" help=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --server) server_option=${args[$((i + 1))]:-} ;;
    --data-dir) data_option=${args[$((i + 1))]:-} ;;
    --resources) resources_option=${args[$((i + 1))]:-} ;;
    --help | -h) help=1 ;;
  esac
done
resources=${resources_option:-${VELUNOR_RESOURCE_DIR:-$VELUNOR_ROOT/resources}}
configured=$server_option
if [ -z "$configured" ] && [ -f "$resources/online.json" ]; then
  configured=$(sed -n 's/.*"server"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$resources/online.json" | head -n 1)
fi
configured=${configured%/}

server_pid=""
if [ -z "$help" ] && [ "$configured" = "http://$LOCAL_HOST:$LOCAL_PORT" ] && ! answers; then
  data=${data_option:-${VELUNOR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velunor}}
  mkdir -p "$data"
  db="$data/local-server.sqlite"
  if [ ! -f "$db" ]; then "$SERVER" seed 40 --db "sqlite:$db" >/dev/null; fi
  "$SERVER" --listen "$LOCAL_HOST:$LOCAL_PORT" --db "sqlite:$db" >"$data/local-server.log" 2>&1 &
  server_pid=$!
  trap 'kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    grep -q "^listening on" "$data/local-server.log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
fi

if [ -z "$server_pid" ]; then exec "$GAME" "$@"; fi
status=0
"$GAME" "$@" || status=$?
exit "$status"
