# The page (build/web/): the viewer built for the browser as missionkit-play.js and .wasm, the demo
# game, the scenarios and the viewer's font packed beside them as missionkit-play.data, and the page
# itself (index.html, page.js, page.css).

set(MK_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_sources(mk_viewer PRIVATE ${CMAKE_SOURCE_DIR}/apps/web/browser_loop.cpp ${CMAKE_SOURCE_DIR}/apps/web/touch.cpp)
set_target_properties(missionkit-play PROPERTIES SUFFIX ".js")
# The files are laid out as in the source tree, under /app, the program's working folder; the font
# where the viewer looks for it. A change to any of them packs them again.
file(GLOB_RECURSE MK_WEB_PACKED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/games/* ${CMAKE_SOURCE_DIR}/scenarios/*)
target_link_options(missionkit-play PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB -lidbfs.js
  "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency']"
  # What SDL's own JavaScript calls (its sound resumes on the first input, as browsers require):
  # a file, since CMake quotes a dollar sign twice on the command line.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/apps/web/sdl_js_deps.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/games@/app/games"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenarios@/app/scenarios"
  "SHELL:--preload-file ${MK_WEB_FONT}@${MK_WEB_FONT}")
set_property(TARGET missionkit-play APPEND PROPERTY LINK_DEPENDS ${MK_WEB_PACKED} ${MK_WEB_FONT})

set(MK_WEB_PAGE)
foreach(f index.html page.js page.css)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f} DEPENDS ${CMAKE_SOURCE_DIR}/apps/web/${f}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/apps/web/${f} ${CMAKE_BINARY_DIR}/${f})
  list(APPEND MK_WEB_PAGE ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_target(mk_web_page ALL DEPENDS ${MK_WEB_PAGE})

# The headless program under node (real files, its exit code as the process's), built only when
# asked for (`--target missionkit`): `missionkit test` names signals as glibc does, which
# Emscripten's C library cannot.
set_target_properties(missionkit PROPERTIES EXCLUDE_FROM_ALL ON)
target_link_options(missionkit PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                    -sTOTAL_STACK=8MB -sWASM_ASYNC_COMPILATION=0)
