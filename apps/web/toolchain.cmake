# The browser build (the `web` preset, Emscripten): what every target of it compiles and links with,
# included before any target is made. The libraries come from build/web-deps/prefix
# (scripts/web_setup.sh), which the preset names as the root that packages are found under.

# One exception mode for every object (the libraries in the prefix were built with it too):
# WebAssembly's own, cheaper than Emscripten's JavaScript catching.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# What the browser's C++ library (libc++ 13) lacks of C++20, in one header included first everywhere.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/apps/web/compat)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/apps/web/compat/libcxx13.h>")
# glm's half floats use a volatile compound assignment that clang 14 warns of in C++20.
add_compile_options(-Wno-deprecated-volatile)
# clang 14 takes the coroutine names libcxx13.h brings into std, and says where they came from.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)

# OpenGL is WebGL 2 (OpenGL ES 3.0), linked in by Emscripten itself.
add_library(mk_webgl INTERFACE)
target_link_options(mk_webgl INTERFACE -sUSE_WEBGL2=1 -sFULL_ES3=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(OpenGL::OpenGL ALIAS mk_webgl)
set(OpenGL_OpenGL_FOUND ON)
