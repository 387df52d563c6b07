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
             share/icons/hicolor/scalable/apps/tarvelo.svg share/mime/packages/tarvelo.xml
             share/icons/hicolor/48x48/apps/tarvelo.png share/icons/hicolor/256x256/apps/tarvelo.png
             share/metainfo/org.tarvelo.tarvelo.metainfo.xml share/man/man1/tarvelo.1.gz
             share/man/man1/tarvelo-cli.1.gz share/doc/tarvelo/copyright share/doc/tarvelo/changelog.gz
             share/doc/tarvelo/README.md)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing in the installed tree: ${path}")
  endif()
endforeach()
# The icons are PNG images of their folder's size (width and height in the IHDR chunk).
foreach(size 48 256)
  file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tarvelo.png" header LIMIT 24 HEX)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" side "${side}")
  string(LENGTH "${side}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT header STREQUAL "89504e470d0a1a0a0000000d49484452${zeros}${side}${zeros}${side}")
    message(FATAL_ERROR "the ${size}x${size} icon is no PNG of that size: ${header}")
  endif()
endforeach()
# Manual pages and changelog: gzip without a stored name or time stamp (gzip -9n),
# so that every build gives the same bytes.
foreach(gz share/man/man1/tarvelo.1.gz share/man/man1/tarvelo-cli.1.gz share/doc/tarvelo/changelog.gz)
  file(READ "${PREFIX}/${gz}" header LIMIT 10 HEX)
  if(NOT header MATCHES "^1f8b0800000000000203$")
    message(FATAL_ERROR "${gz} is not compressed with gzip -9n: ${header}")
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
