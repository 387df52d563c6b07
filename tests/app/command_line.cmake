# Runs tarvelo with no display at all (no DISPLAY, WAYLAND_DISPLAY or
# QT_QPA_PLATFORM): --help, --version and a wrong command line must be answered
# before the program needs a window, in German, with exit status 0 or 2.
# -DTARVELO=... -DVERSION=...

# Each case: the arguments (separated by |), the expected exit status, a
# regular expression the output must match (stdout for 0, stderr for 2).
set(cases
  "--help|0|^Aufruf: tarvelo \\[OPTIONEN\\] \\[DATEI\\.cnc\\]\n.*--ini PFAD.*--port ANSCHLUSS.*Diese Hilfe anzeigen"
  "-h|0|^Aufruf: tarvelo "
  "-platform|offscreen|--help|0|^Aufruf: tarvelo "
  "--version|0|^Tarvelo ${VERSION}\n$"
  "--bogus|2|^tarvelo: Unbekannte Option „--bogus“\\.\nAufruf: tarvelo "
  "-platform|offscreen|-x|datei.cnc|2|^tarvelo: Unbekannte Option „-x“\\."
  "datei.cnc|--ini|2|^tarvelo: Nach der Option „--ini“ fehlt ihr Wert\\.\n"
  "--port|2|^tarvelo: Nach der Option „--port“ fehlt ihr Wert\\.\n"
)
# Words of Qt's own English help and error texts.
set(english "Usage|Options|Arguments|Displays|Unknown option|Missing value")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_BACK parts pattern)
  list(POP_BACK parts status)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            "${TARVELO}" ${parts}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 60)
  if(status EQUAL 0)
    set(text "${out}")
    set(other "${err}")
  else()
    set(text "${err}")
    set(other "${out}")
  endif()
  if(NOT result STREQUAL status OR NOT text MATCHES "${pattern}" OR NOT other STREQUAL ""
     OR text MATCHES "${english}")
    message(FATAL_ERROR "tarvelo ${parts}: exit ${result} (expected ${status})\n"
                        "stdout: ${out}\nstderr: ${err}")
  endif()
endforeach()
