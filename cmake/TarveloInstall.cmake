# Installation under CMAKE_INSTALL_PREFIX and the Debian package (cpack -G DEB).
#
#   bin/tarvelo, bin/tarvelo-cli
#   share/tarvelo/Doc/            help pages (the program also looks there
#                                 when no Doc folder stands beside it)
#   share/tarvelo/examples/       Beispiel.cnc and a sample tarvelo.ini
#   share/applications/tarvelo.desktop
#   share/icons/hicolor/scalable/apps/tarvelo.svg
#   share/mime/packages/tarvelo.xml   *.cnc as text/x-tarvelo-cnc
include(GNUInstallDirs)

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

set(CPACK_PACKAGE_NAME tarvelo)
set(CPACK_PACKAGE_VENDOR "Tarvelo")
set(CPACK_PACKAGE_VERSION ${TARVELO_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CNC-Steuerung für eine kleine Fräs- und Graviermaschine am Parallelport")
set(CPACK_PACKAGE_CONTACT "Tarvelo <tarvelo@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvelo <tarvelo@localhost>")
# The shared libraries the programs link (Qt 6 Core, Gui, Widgets, Network,
# Svg, libstdc++, libc) come from dpkg-shlibdeps (package dpkg-dev); libqt6svg6
# among them also brings the SVG image and icon plugins the pictures need. The
# extra platform plugins are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
