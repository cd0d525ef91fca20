#!/usr/bin/env bash
# Builds the game (optimised) when something changed, then runs it with the given options.
# The leaderboard needs a game server: when the configured one is the local default and nothing
# answers there, a local velunor-server runs for as long as any ./play.sh of the user does, its
# players in a seeded SQLite file in the data folder. Something else answering there is named
# and left alone. A data folder that cannot be made ends the run with 4, as the game would.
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

# One local server per user, shared by every ./play.sh of that user: each run registers its own
# process (which becomes the game: exec below), and a watcher stops the server once none of
# them is left, however they ended (even SIGKILL). The server runs in a session of its own, so
# a Ctrl-C for the game does not reach it.
runtime=${XDG_RUNTIME_DIR:-/tmp}
[ -d "$runtime" ] && [ -w "$runtime" ] || runtime=/tmp
shared="$runtime/velunor-local-server-$(id -u)"

# What answers at the local address: 0 a game server, 1 something else (what it said is in
# $answered), 2 nothing.
probe() {
  answered=$(timeout 3 bash -c '
    exec 3<>"/dev/tcp/$1/$2" || exit 2
    printf "GET /games/mirrowen/api/get_all_players.php HTTP/1.0\r\nHost: %s:%s\r\n\r\n" "$1" "$2" >&3
    head -c 4096 <&3' _ "$LOCAL_HOST" "$LOCAL_PORT" 2>/dev/null | tr -d '\r') || true
  [ -n "$answered" ] || { answers && answered="no HTTP reply" && return 1; return 2; }
  local status body
  status=$(printf '%s\n' "$answered" | head -n 1)
  body=$(printf '%s\n' "$answered" | sed '1,/^$/d')
  if [[ $status == "HTTP/1."?" 200"* ]] && [[ $body == "["* ]]; then return 0; fi
  answered=$status
  return 1
}

# The start time of a process (field 22 of /proc/PID/stat), so a reused PID is not taken for
# a player still there.
started() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }

# Stops the server once no registered player is left. Runs detached, one per server.
watch_players() {
  local server=$1
  while kill -0 "$server" 2>/dev/null; do
    sleep 0.5
    exec 8>"$shared/lock"
    flock 8
    local file left=0
    for file in "$shared"/players/*; do
      [ -e "$file" ] || continue
      if [ "$(started "${file##*/}")" = "$(cat "$file" 2>/dev/null)" ]; then
        left=$((left + 1))
      else
        rm -f "$file"
      fi
    done
    if [ "$left" -eq 0 ]; then
      kill -TERM "$server" 2>/dev/null || true
      rm -f "$shared/server.pid"
      flock -u 8
      exit 0
    fi
    flock -u 8
  done
  rm -f "$shared/server.pid"
}

if [ -z "$help" ] && [ "$configured" = "http://$LOCAL_HOST:$LOCAL_PORT" ]; then
  if ! mkdir -p "$shared/players" 2>/dev/null; then
    echo "play.sh: cannot make $shared: the local server is not started" >&2
  else
    exec 9>"$shared/lock"
    flock 9
    echo "$(started $$)" >"$shared/players/$$"
    probe && found=0 || found=$?
    if [ "$found" -eq 1 ]; then
      echo "play.sh: something else answers at $LOCAL_HOST:$LOCAL_PORT ($answered), not a game server: the leaderboard will stay empty" >&2
    elif [ "$found" -eq 2 ]; then
      data=${data_option:-${VELUNOR_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velunor}}
      [[ $data == /* ]] || [ -n "$data_option${VELUNOR_DATA_DIR:-}" ] || data=$HOME/.local/share/velunor
      if ! mkdir -p "$data"; then
        echo "play.sh: cannot make the data folder $data" >&2
        exit 4
      fi
      db="$data/local-server.sqlite"
      log="$data/local-server.log"
      if [ ! -f "$db" ]; then "$SERVER" seed 40 --db "sqlite:$db" >/dev/null; fi
      setsid "$SERVER" --listen "$LOCAL_HOST:$LOCAL_PORT" --db "sqlite:$db" >"$log" 2>&1 </dev/null &
      server_pid=$!
      echo "$server_pid" >"$shared/server.pid"
      for _ in $(seq 50); do
        grep -q "^listening on" "$log" 2>/dev/null && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
      done
      if grep -q "^listening on" "$log" 2>/dev/null; then
        (trap '' INT HUP TERM && watch_players "$server_pid") 9>&- >/dev/null 2>&1 </dev/null &
      else
        echo "play.sh: the local server did not start (its log: $log):" >&2
        tail -n 3 "$log" >&2 || true
      fi
    fi
    flock -u 9
    exec 9>&-
  fi
fi

exec "$GAME" "$@"
