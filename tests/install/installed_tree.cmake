# Installs the build into a fresh temporary prefix and runs the installed
# tarvelo-cli from there: --version and a small render of the installed example.
# -DBUILD_DIR=... -DPREFIX=... -DVERSION=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${error}")
endif()

foreach(path bin/tarvelo bin/tarvelo-cli share/tarvelo/Doc/Index.htm share/tarvelo/examples/Beispiel.cnc
             share/tarvelo/examples/tarvelo.ini share/applications/tarvelo.desktop
             share/icons/hicolor/scalable/apps/tarvelo.svg share/mime/packages/tarvelo.xml)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing in the installed tree: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/tarvelo.desktop" desktop)
if(NOT desktop MATCHES "\nExec=tarvelo %f\n" OR NOT desktop MATCHES "\nMimeType=text/x-tarvelo-cnc;\n")
  message(FATAL_ERROR "the desktop file does not open *.cnc scripts with tarvelo")
endif()
file(READ "${PREFIX}/share/mime/packages/tarvelo.xml" mime)
if(NOT mime MATCHES "<glob pattern=\"\\*\\.cnc\"/>")
  message(FATAL_ERROR "the MIME type does not claim *.cnc")
endif()

execute_process(COMMAND "${PREFIX}/bin/tarvelo-cli" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT out STREQUAL "tarvelo-cli ${VERSION}\n")
  message(FATAL_ERROR "installed tarvelo-cli --version: ${result} '${out}' ${error}")
endif()

set(png "${PREFIX}/render.png")
execute_process(COMMAND "${PREFIX}/bin/tarvelo-cli" render "${PREFIX}/share/tarvelo/examples/Beispiel.cnc"
                        -o "${png}" --ini "${PREFIX}/share/tarvelo/examples/tarvelo.ini" --size 200x150
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT EXISTS "${png}")
  message(FATAL_ERROR "installed tarvelo-cli render: ${result} '${out}' ${error}")
endif()
if(NOT out MATCHES "^-?[0-9]+ -?[0-9]+ -?[0-9,]+\n$")
  message(FATAL_ERROR "installed tarvelo-cli render printed no read-outs: '${out}'")
endif()
file(READ "${png}" header LIMIT 8 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "installed tarvelo-cli render wrote no PNG")
endif()
file(REMOVE_RECURSE "${PREFIX}")
