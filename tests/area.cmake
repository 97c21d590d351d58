# vurovaz_area_tests(AREA LIBS ... [LABELS ...]): one test program per *_test.cpp of the area's
# folder, named test_<area>_<file>, so a failing build or test names its file.
function(vurovaz_area_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    vurovaz_add_test(test_${area}_${stem} SOURCES ${source} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
  endforeach()
endfunction()
