#!/usr/bin/env bash
# Sets up the browser build (the `web` preset, scripts/web.sh, the `web` tests): Emscripten and
# Chromium from Debian, playwright-core from npm into build/web-tools, and the libraries the viewer
# links, built for the browser from Debian's own source packages at the versions the native build
# uses, into build/web-deps/prefix. The machine's apt setup is left as it is: the sources come
# through a private source list under build/web-deps/apt. Kept between runs: a library is built again
# only when its version (or its recipe here) changes. Quiet when everything is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build/web-deps
prefix=$deps/prefix
tools=$root/build/web-tools
jobs=$(nproc)
say() { echo "web_setup: $*" >&2; }

# The native packages first: their versions are the ones built here, and the browser tests compare
# the page with the native viewer.
"$root/scripts/setup.sh"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
packages=(emscripten chromium dpkg-dev xz-utils)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$deps" "$prefix" "$prefix/.stamps"
log=$deps/build.log
# Runs a build step with its output in the log; on failure, shows the end of the log.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $* (the end of $log follows)"
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# Emscripten's own configuration freezes its cache under /usr; ours writes to a cache of the build's
# own that starts as links to the prebuilt one (the system libraries built for other modes land here).
emconfig=$deps/emscripten.config
if [ ! -f "$emconfig" ] || [ ! -d "$deps/emcache" ]; then
  rm -rf "$deps/emcache"
  mkdir -p "$deps/emcache"
  cp -as /usr/share/emscripten/cache/. "$deps/emcache/"
  rm -f "$deps/emcache/cache.lock" "$deps/emcache/sanity.txt"
  { sed -e 's/^FROZEN_CACHE.*/FROZEN_CACHE = False/' -e '/^CACHE *=/d' /usr/share/emscripten/.emscripten
    printf "\nCACHE = '%s'\n" "$deps/emcache"; } > "$emconfig.tmp"
  mv "$emconfig.tmp" "$emconfig"
fi
export EM_CONFIG=$emconfig
# The machine's node may not be Debian's: Emscripten's tools look for their modules here.
export NODE_PATH=/usr/share/nodejs

# A private source list: a deb-src line for each deb line of the machine's own sources.
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas, one-line entries of each URI and suite of the enabled ones that serve "deb".
    awk 'function flush() {
           if (types ~ /(^| )deb( |$)/ && enabled != "no") {
             n = split(uris, u, " "); m = split(suites, s, " ")
             for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
               printf "deb-src %s%s %s %s\n", (signed != "" ? "[signed-by=" signed "] " : ""), u[i], s[j], comps
           }
           types = uris = suites = comps = signed = enabled = ""
         }
         /^[[:space:]]*#/ { next }
         /^[[:space:]]*$/ { flush(); next }
         { key = tolower($1); sub(/^[^:]*:[[:space:]]*/, ""); val = $0 }
         key == "types:" { types = val } key == "uris:" { uris = val } key == "suites:" { suites = val }
         key == "components:" { comps = val } key == "signed-by:" { signed = val } key == "enabled:" { enabled = tolower(val) }
         END { flush() }' "$f"
  done
} > "$apt_dir/sources.list.new"
if ! cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list"; then
  mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
  rm -f "$apt_dir/updated"
else
  rm -f "$apt_dir/sources.list.new"
fi
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Dir::State::status=/var/lib/dpkg/status"
          -o APT::Sandbox::User=root -o Debug::NoLocking=1 -qq)
apt_update() {
  say "reading Debian's source indexes"
  apt-get "${apt_opts[@]}" update >/dev/null
  touch "$apt_dir/updated"
}

# The version of a library the native build links: that of its installed -dev package.
native_version() { dpkg-query -W -f='${source:Version}' "$1"; }

# Fetches and unpacks the source package of binary package $1 at the native version into
# build/web-deps/src and prints the unpacked folder. apt checks each file against the signed index.
fetch_source() {
  local bin=$1 version src dir
  version=$(native_version "$bin")
  src=$(dpkg-query -W -f='${source:Package}' "$bin")
  dir=$deps/src/$src-$version
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/download"
    [ -f "$apt_dir/updated" ] || apt_update
    say "fetching the source of $src $version"
    if ! (cd "$dir/download" && apt-get "${apt_opts[@]}" source --download-only "$src=$version" >/dev/null 2>&1); then
      apt_update
      (cd "$dir/download" && quietly apt-get "${apt_opts[@]}" source --download-only "$src=$version")
    fi
    # The .dsc's own signature is its uploader's, whose key this machine lacks: apt has checked the
    # files against Debian's signed index, and dpkg-source checks them against the .dsc.
    (cd "$dir" && quietly dpkg-source -x download/*.dsc tree)
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

# One exception mode for every C++ object of the page (mixing them fails at link time): WebAssembly's
# own, which costs less than Emscripten's JavaScript-based catching.
cxxflags="-O2 -fwasm-exceptions"
cflags="-O2"
stamps=$prefix/.stamps
# Builds a library once for its version and the recipe's revision ($3); `$2` is the -dev package.
built() { [ "$(cat "$stamps/$1" 2>/dev/null)" = "$(native_version "$2") $3" ]; }
mark() { native_version "$2" > "$stamps/$1.tmp"; sed -i "s/\$/ $3/" "$stamps/$1.tmp"; mv "$stamps/$1.tmp" "$stamps/$1"; }
cmake_lib() {  # source folder, build folder, cmake options...
  local src=$1 out=$2
  shift 2
  rm -rf "$out"
  quietly emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DBUILD_SHARED_LIBS=OFF "$@"
  quietly cmake --build "$out" -j "$jobs"
  quietly cmake --install "$out"
}

if ! built bullet libbullet-dev 1; then
  src=$(fetch_source libbullet-dev)
  say "building Bullet $(native_version libbullet-dev)"
  # The libraries Debian's single-precision build installs as libbullet-dev, nothing else.
  cmake_lib "$src" "$deps/obj/bullet" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET3=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DINSTALL_LIBS=ON
  mark bullet libbullet-dev 1
fi

if ! built sdl2 libsdl2-dev 1; then
  src=$(fetch_source libsdl2-dev)
  say "building SDL2 $(native_version libsdl2-dev)"
  # The browser gives one thread: SDL's own threads stay out.
  cmake_lib "$src" "$deps/obj/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
  mark sdl2 libsdl2-dev 1
fi

if ! built simdjson libsimdjson-dev 1; then
  src=$(fetch_source libsimdjson-dev)
  say "building simdjson $(native_version libsimdjson-dev)"
  cmake_lib "$src" "$deps/obj/simdjson" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF
  mark simdjson libsimdjson-dev 1
fi

if ! built fmt libfmt-dev 1; then
  src=$(fetch_source libfmt-dev)
  say "building fmt $(native_version libfmt-dev)"
  cmake_lib "$src" "$deps/obj/fmt" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
  mark fmt libfmt-dev 1
fi

if ! built recast librecast-dev 1; then
  src=$(fetch_source librecast-dev)
  say "building Recast and Detour $(native_version librecast-dev)"
  cmake_lib "$src" "$deps/obj/recast" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
  mark recast librecast-dev 1
fi

if ! built sqlite libsqlite3-dev 1; then
  src=$(fetch_source libsqlite3-dev)
  say "building SQLite $(native_version libsqlite3-dev)"
  # The amalgamation is made by the source's own tools, built for this machine; then compiled for the
  # browser, with no threads and no extensions loaded from files, and Debian's secure deletion.
  out=$deps/obj/sqlite
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$out" && quietly "$src/configure" --disable-tcl && quietly make -j "$jobs" sqlite3.c)
  quietly emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_SECURE_DELETE \
    -DSQLITE_OMIT_LOOKASIDE=1 -c "$out/sqlite3.c" -o "$out/sqlite3.o"
  mkdir -p "$prefix/include" "$prefix/lib"
  quietly emar rcs "$out/libsqlite3.a" "$out/sqlite3.o"
  install -m 0644 "$out/sqlite3.h" "$out/sqlite3ext.h" "$prefix/include/"
  install -m 0644 "$out/libsqlite3.a" "$prefix/lib/"
  mark sqlite libsqlite3-dev 1
fi

# stb as Debian installs it (headers only in /usr/include/stb), its implementations compiled here one
# to an object, so that a program that compiles one of them itself (the viewer's PNG reader) takes
# only the others.
if ! built stb libstb-dev 2; then
  say "building stb $(native_version libstb-dev)"
  out=$deps/obj/stb
  rm -rf "$out" "$prefix/include/stb"
  mkdir -p "$out" "$prefix/include/stb" "$prefix/lib/pkgconfig"
  cp /usr/include/stb/*.h "$prefix/include/stb/"
  for part in image image_write truetype rect_pack; do
    upper=$(echo "$part" | tr a-z A-Z)
    # The font packer packs with stb's rectangle packer (as Dear ImGui, which shares its rectangles,
    # expects), not with the small one of its own it falls back to.
    [ "$part" = truetype ] && echo '#include <stb_rect_pack.h>' > "$out/stb_$part.c" || : > "$out/stb_$part.c"
    printf '#define STB_%s_IMPLEMENTATION\n#include <stb_%s.h>\n' "$upper" "$part" >> "$out/stb_$part.c"
    quietly emcc $cflags -I"$prefix/include/stb" -c "$out/stb_$part.c" -o "$out/stb_$part.o"
  done
  rm -f "$out/libstb.a"
  quietly emar rcs "$out/libstb.a" "$out"/stb_*.o
  install -m 0644 "$out/libstb.a" "$prefix/lib/"
  sed -e "s|^prefix=.*|prefix=$prefix|" -e 's|^libdir=.*|libdir=${prefix}/lib|' \
    "$(pkg-config --variable=pcfiledir stb)/stb.pc" > "$prefix/lib/pkgconfig/stb.pc"
  mark stb libstb-dev 2
fi

# Dear ImGui as Debian builds it (stb's font and packing code from stb), with the SDL2 and OpenGL 3
# backends the viewer draws with.
if ! built imgui libimgui-dev 1; then
  src=$(fetch_source libimgui-dev)
  say "building Dear ImGui $(native_version libimgui-dev)"
  out=$deps/obj/imgui
  rm -rf "$out" "$prefix/include/imgui"
  mkdir -p "$out" "$prefix/include/imgui/backends" "$prefix/lib/pkgconfig"
  objs=()
  for f in imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp misc/cpp/imgui_stdlib.cpp \
           backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
    o=$out/$(basename "$f" .cpp).o
    quietly em++ $cxxflags -I"$src" -I"$prefix/include/stb" -I"$prefix/include/SDL2" \
      -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION '-DIMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>' \
      -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION '-DIMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>' \
      -I"$prefix/include" -c "$src/$f" -o "$o"
    objs+=("$o")
  done
  quietly emar rcs "$out/libimgui.a" "${objs[@]}"
  install -m 0644 "$out/libimgui.a" "$prefix/lib/"
  install -m 0644 "$src"/*.h "$src"/misc/cpp/*.h "$prefix/include/imgui/"
  install -m 0644 "$src"/backends/*.h "$prefix/include/imgui/backends/"
  sed -e "s|@prefix@|$prefix|" -e 's|@libdir@|lib|' -e 's|@includedir@|include/imgui|' \
    -e "s|@version@|$(native_version libimgui-dev | sed 's/+.*//')|" "$src/imgui.pc.in" > "$prefix/lib/pkgconfig/imgui.pc"
  mark imgui libimgui-dev 1
fi

# The header-only libraries as installed, with their CMake packages (they find their headers beside
# themselves, so the prefix holds links to the installed ones).
mkdir -p "$prefix/include" "$prefix/share/cmake"
for h in glm nlohmann CLI; do ln -sfn "/usr/include/$h" "$prefix/include/$h"; done
for c in glm nlohmann_json CLI11; do
  rm -rf "$prefix/share/cmake/$c"
  cp -r "/usr/share/cmake/$c" "$prefix/share/cmake/$c"
done

# playwright-core (the browser tests' driver; it drives Debian's Chromium and downloads no browser),
# as apps/web/package-lock.json pins it, installed beside the build.
mkdir -p "$tools"
if ! cmp -s "$root/apps/web/package-lock.json" "$tools/package-lock.json" || [ ! -d "$tools/node_modules/playwright-core" ]; then
  say "installing playwright-core into build/web-tools"
  cp "$root/apps/web/package.json" "$root/apps/web/package-lock.json" "$tools/"
  quietly npm ci --prefix "$tools" --no-audit --no-fund --ignore-scripts
fi
