# Targets for the two-process single-instance tests.
# The probe compiles the hand-over source itself so that it needs Qt Core and
# Network only, as a second program start does.
add_executable(tarvelo_instance_probe
  ${CMAKE_CURRENT_LIST_DIR}/instance_probe/probe_main.cpp
  ${PROJECT_SOURCE_DIR}/ui/platform/SingleInstance.h
  ${PROJECT_SOURCE_DIR}/ui/platform/SingleInstance.cpp
)
set_target_properties(tarvelo_instance_probe PROPERTIES AUTOMOC ON)
target_include_directories(tarvelo_instance_probe PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tarvelo_instance_probe PRIVATE Qt6::Core Qt6::Network)

add_dependencies(tarvelo_ui_tests tarvelo_instance_probe)
target_compile_definitions(tarvelo_ui_tests PRIVATE
  TARVELO_INSTANCE_PROBE="$<TARGET_FILE:tarvelo_instance_probe>")
