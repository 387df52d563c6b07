# Checks that every project include points down the layers:
#   app/  ->  ui/  ->  render/  ->  preview/ machine/  ->  core/
#   cli/  ->  render/ and below (no window code)
# and inside ui/ from the program's composition down to its small widgets:
#   ui/ (ProgramWindows)  ->  main_window/  ->  main_window/panels/
#   ->  command_windows/ setup_windows/ info_windows/ view3d/  ->  machine_bridge/ platform/
#   ->  state/ widgets/
# A file may include files of its own folder and of any lower rank, never of
# its own rank elsewhere or above. Run with -DSOURCE_DIR=<project root>.
set(rank_core 90)
set(rank_machine 80)
set(rank_preview 80)
set(rank_render 70)
set(rank_ui/state 60)
set(rank_ui/widgets 60)
set(rank_ui/machine_bridge 50)
set(rank_ui/platform 50)
set(rank_ui/command_windows 40)
set(rank_ui/setup_windows 40)
set(rank_ui/info_windows 40)
set(rank_ui/view3d 40)
set(rank_ui/main_window/panels 30)
set(rank_ui/main_window 20)
set(rank_ui 10)
set(rank_cli 65) # tarvelo-cli uses no window code, only the picture
set(rank_app 0)

set(faults "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp
     ${SOURCE_DIR}/machine/*.h ${SOURCE_DIR}/machine/*.cpp
     ${SOURCE_DIR}/preview/*.h ${SOURCE_DIR}/preview/*.cpp
     ${SOURCE_DIR}/render/*.h ${SOURCE_DIR}/render/*.cpp
     ${SOURCE_DIR}/ui/*.h ${SOURCE_DIR}/ui/*.cpp
     ${SOURCE_DIR}/cli/*.h ${SOURCE_DIR}/cli/*.cpp
     ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
foreach(source IN LISTS sources)
  get_filename_component(from ${source} DIRECTORY)
  if(NOT DEFINED rank_${from})
    string(APPEND faults "${source}: folder ${from} has no place in the layers\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
    get_filename_component(to ${target} DIRECTORY)
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED rank_${to})
      continue() # not a project folder (a test helper, a generated header)
    endif()
    if(NOT rank_${to} GREATER rank_${from})
      string(APPEND faults "${source} includes ${target}: ${to} is not below ${from}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that point up or sideways:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files: every include points down")
