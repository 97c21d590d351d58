# Compiles "#include <header>" with the include path of a layer's sources, for each row of the
# table: a header of a layer it links must build, any other layer's header must be not found.
# Then makes sure no source reaches another layer relative to its own folder.
set(cases
    # layer      header                      outcome
    "imaging     base/bytes.h                builds"
    "image       jobapi/job_context.h        builds"
    "image       imaging/record_format.h     builds"
    "scenario    image/catalog.h             builds"
    "job         jobapi/settings.h           builds"
    "preview     imaging/pixels.h            builds"
    "base        jobapi/settings.h           missing"
    "imaging     jobapi/settings.h           missing"
    "imaging     job/conversion_job.h        missing"
    "imaging     preview/preview.h           missing"
    "pdb         imaging/pixels.h            missing"
    "jobapi      image/catalog.h             missing"
    "image       scenario/translator.h       missing"
    "image       job/conversion_job.h        missing"
    "image       gamewriter/sample_game.h    missing"
    "scenario    job/job_steps.h             missing"
    "scenario    textconv/textconv.h         missing")

set(failures "")
set(index 0)
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(row ${cases})
  string(REGEX MATCHALL "[^ ]+" fields "${row}")
  list(GET fields 0 layer)
  list(GET fields 1 header)
  list(GET fields 2 outcome)
  string(REPLACE "|" ";" dirs "${INCLUDES_${layer}}")
  set(flags "")
  foreach(dir ${dirs})
    list(APPEND flags "-I${dir}")
  endforeach()
  math(EXPR index "${index} + 1")
  set(probe ${WORK_DIR}/probe_${index}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${probe} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(outcome STREQUAL "builds" AND NOT result EQUAL 0)
    string(APPEND failures "${layer} cannot include ${header}:\n${output}\n")
  elseif(outcome STREQUAL "missing")
    if(result EQUAL 0)
      string(APPEND failures "${layer} can include ${header}, a layer it does not link\n")
    elseif(NOT output MATCHES "${header}[^\n]*(No such file|file not found)")
      string(APPEND failures "${layer} including ${header} failed for another reason:\n${output}\n")
    endif()
  endif()
endforeach()

# A quoted include is first looked up beside the including file: a layer folder with a subfolder,
# or an include that climbs out with "..", would reach past the include roots.
file(GLOB layer_folders LIST_DIRECTORIES true ${SOURCE_DIR}/src/*)
foreach(folder ${layer_folders})
  if(IS_DIRECTORY ${folder})
    file(GLOB entries LIST_DIRECTORIES true ${folder}/*)
    foreach(entry ${entries})
      if(IS_DIRECTORY ${entry})
        string(APPEND failures "${entry}: a layer folder holds no folders\n")
      endif()
    endforeach()
  endif()
endforeach()
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source ${sources})
  file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\.")
  if(climbing)
    string(APPEND failures "${source}: ${climbing}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Layer includes:\n${failures}")
endif()
