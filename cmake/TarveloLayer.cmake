# Each layer offers its headers as "<layer>/name.h" through a folder of its own
# in the build tree that holds only a link to that layer. A target sees the
# layers it links and nothing above them, so a lower layer cannot include an
# upper one.
function(tarvelo_layer_headers target layer)
  set(folder ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${folder})
  if(NOT EXISTS ${folder}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${folder}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
