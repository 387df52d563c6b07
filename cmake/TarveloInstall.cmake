# Installation under CMAKE_INSTALL_PREFIX and the Debian package (cpack -G DEB).
#
#   bin/tarvelo, bin/tarvelo-cli
#   share/tarvelo/Doc/            help pages (the program also looks there
#                                 when no Doc folder stands beside it)
#   share/tarvelo/examples/       Beispiel.cnc and a sample tarvelo.ini
#   share/applications/tarvelo.desktop
#   share/icons/hicolor/scalable/apps/tarvelo.svg
#   share/icons/hicolor/NxN/apps/tarvelo.png   rendered from the SVG at build time
#   share/mime/packages/tarvelo.xml   *.cnc as text/x-tarvelo-cnc
#   share/metainfo/org.tarvelo.tarvelo.metainfo.xml   AppStream
#   share/man/man1/tarvelo.1.gz, tarvelo-cli.1.gz
#   share/doc/tarvelo/            copyright, changelog.gz, README.md
#
# The package build takes its compiler and linker flags from dpkg-buildflags
# (scripts/package.sh), as Debian's own packages do.
include(GNUInstallDirs)

find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
set(package_dir ${PROJECT_BINARY_DIR}/package)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
find_program(GZIP_PROGRAM gzip REQUIRED)

# The PNG icons: Qt's SVG renderer in a small helper, so no further drawing
# tool is needed to build.
add_executable(tarvelo_render_icon ${packaging}/render_icon.cpp)
target_link_libraries(tarvelo_render_icon PRIVATE Qt6::Gui Qt6::Svg)
# A tool of the build, not part of the program: a sanitizer build must not
# fail on what the leak checker finds in Qt's start-up.
target_compile_options(tarvelo_render_icon PRIVATE -fno-sanitize=all)
target_link_options(tarvelo_render_icon PRIVATE -fno-sanitize=all)
set_target_properties(tarvelo_render_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${package_dir})
set(package_files)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${package_dir}/icons/${size}x${size}/tarvelo.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/icons/${size}x${size}
    COMMAND tarvelo_render_icon ${PROJECT_SOURCE_DIR}/resources/icons/programm.svg ${size} ${png}
    DEPENDS tarvelo_render_icon ${PROJECT_SOURCE_DIR}/resources/icons/programm.svg
    COMMENT "Programmsymbol ${size}x${size}" VERBATIM)
  list(APPEND package_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog carry the version; Debian wants them
# compressed with gzip -9n (no name, no time stamp: the same bytes every build).
foreach(file tarvelo.1 tarvelo-cli.1 changelog)
  set(source ${packaging}/${file})
  if(file STREQUAL "changelog")
    set(source ${packaging}/changelog.in)
  endif()
  configure_file(${source} ${package_dir}/${file} @ONLY)
  add_custom_command(OUTPUT ${package_dir}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${package_dir}/${file}
    DEPENDS ${package_dir}/${file} VERBATIM)
  list(APPEND package_files ${package_dir}/${file}.gz)
endforeach()
configure_file(${packaging}/org.tarvelo.tarvelo.metainfo.xml ${package_dir}/org.tarvelo.tarvelo.metainfo.xml @ONLY)
add_custom_target(tarvelo_package_files ALL DEPENDS ${package_files})

install(TARGETS tarvelo tarvelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Doc DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvelo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/examples/Beispiel.cnc
              ${PROJECT_SOURCE_DIR}/resources/examples/tarvelo.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvelo/examples)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/tarvelo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/programm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tarvelo.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/tarvelo-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tarvelo.xml)
install(FILES ${package_dir}/org.tarvelo.tarvelo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${package_dir}/tarvelo.1.gz ${package_dir}/tarvelo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${package_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvelo)

set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR "Tarvelo")
set(CPACK_PACKAGE_VERSION ${TARVELO_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CNC control for a small home-built milling machine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tarvelo writes, previews and runs jobs for a small home-built three-axis
milling and engraving machine on the PC's parallel port. A job is a
line-numbered CNC script of straight moves, rapid positioning, Z infeeds,
arcs, pauses, remarks, loops, engraved text, spindle and coolant; the
preview draws it to scale.

Every move runs as a closed loop on the pulses of a sensor per axis,
through the kernel's ppdev driver or raw I/O ports. A built-in simulated
machine runs the jobs without hardware. The companion tarvelo-cli expands,
draws, dry-runs and exports scripts as RS274 G-code without a window.

The user interface is German.")
set(CPACK_PACKAGE_CONTACT "Tarvelo maintainers <maintainers@tarvelo.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvelo maintainers <maintainers@tarvelo.org>")
# The shared libraries the programs link (Qt 6 Core, Gui, Widgets, Network,
# Svg, OpenGL and OpenGLWidgets for the 3-D view, libstdc++, libc) come from
# dpkg-shlibdeps (package dpkg-dev); libqt6svg6
# among them also brings the SVG image and icon plugins the pictures need, and
# libqt6gui6 the xcb and offscreen platform plugins. qt6-qpa-plugins holds only
# the VNC platform and a TUIO touch plugin, so it is not needed.
# qt6-translations-l10n puts Qt's own dialogs into German.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
