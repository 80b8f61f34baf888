#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing; silent when all are there.
set -euo pipefail
# xmllint checks the JUnit report of `missionkit test` in the tests; clang-format keeps the layout
# .clang-format gives (scripts/format.sh).
# The viewer (missionkit play) takes SDL2, Dear ImGui, stb, OpenGL on Mesa and a font; its tests, Xvfb
# and xdotool (a person's keys and mouse in a test).
# help2man makes the manual page from the help texts; dpkg-dev (in build-essential) the Debian package.
# The schema test validates level data with python3-jsonschema. Recast and Detour make the enemies' navigation mesh.
packages=(build-essential cmake ninja-build pkg-config libbullet-dev librecast-dev libsqlite3-dev libglm-dev
          nlohmann-json3-dev libsimdjson-dev libcli11-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev clang-format help2man libxml2-utils
          libsdl2-dev libimgui-dev libstb-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth xdotool fonts-dejavu-core
          python3-jsonschema)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
