#!/usr/bin/env bash
# What a user of the installed missionkit gets, checked from the release build (CI runs this, so that
# neither the package nor the embedding example can rot):
#   1. `cmake --install` into an empty prefix;
#   2. examples/embed configured with that prefix alone, built, and run: a demo level played to its
#      end through the host library, and the components in a host of the example's own;
#   3. the pkg-config file compiles and links the example's own host and its level played through the
#      host library too;
#   4. the installed missionkit runs every installed scenario of the demo;
#   5. `cpack -G DEB`: the package's contents and declared dependencies, each of which Debian 12's
#      archive must have in a version that satisfies it.
# Usage: scripts/install_check.sh [WORKDIR]   (build/install-check by default; emptied first)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-build/install-check}")
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
step() { echo "install-check: $*" >&2; }

step "release build"
cmake --preset release >/dev/null
cmake --build --preset release

step "install into $prefix"
cmake --install build/release --prefix "$prefix" >"$work/install.log"

step "examples/embed against the installed tree only"
cmake -S examples/embed -B "$work/embed" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  >"$work/embed-configure.log"
cmake --build "$work/embed"
ctest --test-dir "$work/embed" --output-on-failure

step "pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/release/CMakeCache.txt)/pkgconfig"
want=$(sed -n 's/^project(missionkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(pkg-config --modversion missionkit)" = "$want" ] || { step "pkg-config gives another version"; exit 1; }
# shellcheck disable=SC2046
c++ -O1 -Wall -Wextra -Werror -o "$work/own_host_pc" examples/embed/own_host.cpp $(pkg-config --cflags --libs missionkit)
"$work/own_host_pc" >/dev/null
# The host library too, through the pkg-config file alone (its Requires carry what the host links).
demo="$(pkg-config --variable=datadir missionkit)/games/demo/game.json"
# shellcheck disable=SC2046
c++ -O1 -Wall -Wextra -Werror -DMK_DEMO_GAME="\"$demo\"" -o "$work/play_level_pc" examples/embed/play_level.cpp \
  $(pkg-config --cflags --libs missionkit)
"$work/play_level_pc" >/dev/null

step "the installed missionkit over the installed scenarios"
mk=$prefix/bin/missionkit
[ "$("$mk" --version)" = "missionkit $want" ] || { step "missionkit --version does not say $want"; exit 1; }
"$mk" --help | grep -q "$prefix/share/missionkit/scenarios/" || { step "--help does not name the installed data"; exit 1; }
"$mk" check "$prefix/share/missionkit/games/demo/game.json" >/dev/null 2>&1
# Where there is no scenarios/ at hand, `missionkit test` runs the installed demo's.
(cd "$work" && "$mk" test -q -j 4 --junit "$work/installed-scenarios.xml")

step "Debian package"
(cd build/release && cpack -G DEB >"$work/cpack.log")
deb=$(ls build/release/missionkit_*.deb)
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
dpkg-deb -c "$deb" >"$work/contents.txt"
for f in ./usr/bin/missionkit ./usr/bin/missionkit-play ./usr/include/missionkit/platform/host.h \
         ./usr/include/missionkit/platform/version.h ./usr/include/missionkit/host/frame/world.h \
         ./usr/share/missionkit/games/demo/game.json ./usr/share/missionkit/scenarios/campaign.json \
         ./usr/share/man/man1/missionkit.1 ./usr/share/bash-completion/completions/missionkit \
         ./usr/share/doc/missionkit/examples/embed/README.md; do
  grep -q " $f\$" "$work/contents.txt" || { step "the package lacks $f"; exit 1; }
done
for f in 'libmissionkit-platform\.a' 'libmissionkit-game\.a' 'libmissionkit-host\.a' \
         'cmake/missionkit/missionkitConfig\.cmake' 'cmake/missionkit/missionkitConfigVersion\.cmake' \
         'cmake/missionkit/missionkitTargets\.cmake' 'pkgconfig/missionkit\.pc'; do
  grep -q "/$f\$" "$work/contents.txt" || { step "the package lacks $f"; exit 1; }
done
# Every dependency (or one of its alternatives) must be in the archive in a version that satisfies it.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | while read -r group; do
  ok=""
  IFS='|' read -ra alts <<<"$group"
  for alt in "${alts[@]}"; do
    name=$(awk '{print $1}' <<<"$alt")
    rel=$(sed -n 's/.*(\([<>=]*\) *\([^)]*\)).*/\1 \2/p' <<<"$alt")
    cand=$(apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [ -z "$cand" ] || [ "$cand" = "(none)" ] && continue
    if [ -z "$rel" ] || dpkg --compare-versions "$cand" "$(sed 's/^>>$/gt/;s/^<<$/lt/;s/^>=$/ge/;s/^<=$/le/;s/^=$/eq/' <<<"${rel%% *}")" "${rel#* }"; then
      ok=$name
      break
    fi
  done
  [ -n "$ok" ] || { step "no package in the archive satisfies '$group' (apt-get update first?)"; exit 1; }
done
step "done: $deb"
