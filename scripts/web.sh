#!/usr/bin/env bash
# Builds the game for the browser and serves the page on this machine: prints its address and
# serves until stopped (Ctrl-C). Usage: scripts/web.sh [--port N] [--no-build]
#   --port N     the port on 127.0.0.1 (default 8080)
#   --no-build   serve build/web as it is
# The first run sets up the browser build (scripts/web_setup.sh: a few minutes); later runs build
# only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] ||
        { echo "web: --port takes a number from 1 to 65535" >&2; exit 2; }
      port=$2
      shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web: unknown option $1 (scripts/web.sh --help)" >&2; exit 2 ;;
  esac
done
if [ "$build" = 1 ]; then
  ./scripts/web_setup.sh
  cmake --preset web >/dev/null
  cmake --build --preset web
fi
[ -f build/web/index.html ] || { echo "web: no page in build/web (run scripts/web.sh without --no-build)" >&2; exit 2; }
echo "web: the game is at http://127.0.0.1:$port/ (?scene=NAME, ?script=SCENARIO; Ctrl-C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
