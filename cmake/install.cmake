# What `cmake --install` puts under the prefix, the CMake package and pkg-config file an engine finds
# it by, the manual page, the shell completion and the Debian package (`cpack -G DEB`).
#
#   bin/missionkit, bin/missionkit-play             the programs (the viewer when it is built)
#   lib/libmissionkit-{platform,game,host}.a        the libraries
#   include/missionkit/{platform,host,missions,...}/ their headers, included as "platform/host.h"
#   lib/cmake/missionkit/, lib/pkgconfig/            find_package(missionkit 0.3), pkg-config missionkit
#   share/missionkit/{games,scenarios}/             the demo game and its scenarios, as data
#   share/doc/missionkit/                            the docs and examples/embed
#   share/man/man1/missionkit.1, share/bash-completion/completions/missionkit
include(CMakePackageConfigHelpers)

set(MK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/missionkit)

install(TARGETS missionkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET missionkit-play)
  install(TARGETS missionkit-play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS mk_platform mk_game mk_host EXPORT missionkitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/missionkit
        FILE_SET generated DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/missionkit)
install(EXPORT missionkitTargets NAMESPACE missionkit:: DESTINATION ${MK_CMAKE_DIR})
configure_package_config_file(cmake/missionkitConfig.cmake.in ${CMAKE_BINARY_DIR}/missionkitConfig.cmake
                              INSTALL_DESTINATION ${MK_CMAKE_DIR} PATH_VARS CMAKE_INSTALL_DATADIR)
# 0.x: a minor release may change the interface, so 0.3 accepts 0.3.x only.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/missionkitConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/missionkitConfig.cmake ${CMAKE_BINARY_DIR}/missionkitConfigVersion.cmake
        DESTINATION ${MK_CMAKE_DIR})

# pkg-config: paths relative to the file's own place, so the tree may be moved after installing.
file(RELATIVE_PATH MK_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" MK_PC_PREFIX "\${pcfiledir}/${MK_PC_PREFIX}")
configure_file(cmake/missionkit.pc.in ${CMAKE_BINARY_DIR}/missionkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/missionkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The demo game and its scenarios keep their places relative to each other ("../games/demo/game.json").
install(DIRECTORY games scenarios DESTINATION ${CMAKE_INSTALL_DATADIR}/missionkit
        PATTERN "*.db" EXCLUDE PATTERN "*.db-journal" EXCLUDE)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/embed DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples PATTERN "build" EXCLUDE)

install(FILES packaging/missionkit.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME missionkit)

# The manual page, made from the program's own help texts, so it says what the program does.
find_program(MK_HELP2MAN help2man)
if(MK_HELP2MAN)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/missionkit.1
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:missionkit> -DHELP2MAN=${MK_HELP2MAN}
                             -DSECTIONS=${CMAKE_SOURCE_DIR}/packaging/missionkit.h2m -DOUT=${CMAKE_BINARY_DIR}/missionkit.1
                             -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
                     DEPENDS missionkit $<TARGET_NAME_IF_EXISTS:missionkit-play> cmake/manpage.cmake
                             packaging/missionkit.h2m
                     COMMENT "Manual page missionkit.1 from the help texts")
  add_custom_target(mk_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/missionkit.1)
  install(FILES ${CMAKE_BINARY_DIR}/missionkit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page (scripts/setup.sh installs it)")
endif()

# The Debian package. Its run-time libraries come from dpkg-shlibdeps; the headers' and the CMake
# package's dependencies are the -dev packages that find_dependency looks for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME missionkit)
set(CPACK_PACKAGE_VENDOR missionkit)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "The game logic of a small first-person mission game as C++20 script components, the host they run "
       "on, a headless scenario runner and checker (missionkit) and a viewer (missionkit-play), with the "
       "demo game, its scenarios, and the libraries, headers and CMake package to embed the components in "
       "an engine.")
set(CPACK_PACKAGE_CONTACT "missionkit maintainers <maintainers@missionkit.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libbullet-dev, librecast-dev, libsqlite3-dev, libglm-dev, nlohmann-json3-dev, libsimdjson-dev, libfmt-dev")
# The viewer's font and software rendering; it runs without them, with ImGui's own font or a GPU driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
