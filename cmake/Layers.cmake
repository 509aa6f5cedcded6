# The engine's folders as libraries, each linking only the layers below it. A folder may
# include its own headers and those of every layer it links, directly or through another
# layer; the check below fails the build of a folder that includes anything else.

set(DW_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)

# engine_layer(NAME [LAYERS lower...] [LIBS external...] [WINDOW])
# WINDOW marks a layer of the window program only: it may use SDL and OpenGL headers.
function(engine_layer name)
  cmake_parse_arguments(L "WINDOW" "" "LAYERS;LIBS" ${ARGN})
  set(allowed ${name})
  set(targets)
  foreach(lower ${L_LAYERS})
    if(NOT TARGET dw_${lower})
      message(FATAL_ERROR "engine layer ${name} names ${lower}, which is not declared below it")
    endif()
    get_property(below GLOBAL PROPERTY DW_LAYER_ALLOWED_${lower})
    list(APPEND allowed ${below})
    list(APPEND targets dw_${lower})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY DW_LAYER_ALLOWED_${name} ${allowed})
  set_property(GLOBAL APPEND PROPERTY DW_LAYERS ${name})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/${name}/*.cpp)
  add_library(dw_${name} STATIC ${sources})
  target_include_directories(dw_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(dw_${name} PUBLIC ${targets} ${L_LIBS})

  string(REPLACE ";" "," allowed_list "${allowed}")
  set(window OFF)
  if(L_WINDOW)
    set(window ON)
  endif()
  add_custom_target(dw_${name}_layers
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFOLDER=engine/${name}
            -DALLOWED=${allowed_list} -DWINDOW=${window} -P ${DW_LAYER_CHECK}
    COMMENT "Checking the includes of engine/${name}" VERBATIM)
  add_dependencies(dw_${name} dw_${name}_layers)
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFOLDER=engine/${name}
            -DALLOWED=${allowed_list} -DWINDOW=${window} -P ${DW_LAYER_CHECK})
endfunction()
