# Every file the program writes goes through the one safe writer (src/pdb/atomic_file*): no other
# source of the program may open a file for writing, create, copy or rename one. Each row is a
# pattern of such a call; a line that matches one outside the writer's files fails the check.
cmake_minimum_required(VERSION 3.20)

set(patterns
    # what                                  regular expression
    "fopen for writing or appending|fw?open[ \t]*\\(.*\"[wa][bt+x]*\""
    "freopen|freopen[ \t]*\\("
    "an output file stream|(^|[^a-zA-Z_])(w?ofstream|w?fstream|basic_ofstream|basic_fstream)[ \t<(]"
    "open flags that write or create|O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)"
    "creat or a temporary file of the C library|(^|[^a-zA-Z_])(creat|mkstemps?|mkostemps?|tmpfile)[ \t]*\\("
    "Win32 creation for writing|GENERIC_WRITE|FILE_(APPEND|WRITE)_DATA|CREATE_ALWAYS|CREATE_NEW|OPEN_ALWAYS"
    "copying or renaming a file|(copy_file|copy_symlink|MoveFile[A-Za-z]*|CopyFile[A-Za-z]*)[ \t]*\\(|filesystem::(copy|rename)[ \t]*\\(|(^|[^a-zA-Z_.>])rename[ \t]*\\(")

# Files whose writes are still being moved to the writer, each with its owner's rework.
set(pending)

if(NOT SOURCE_SUFFIX)
  set(SOURCE_SUFFIX .cpp)  # the rule's own test reads a probe that is not built
endif()
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*${SOURCE_SUFFIX} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/cli/*${SOURCE_SUFFIX}
     ${SOURCE_DIR}/cli/*.h ${SOURCE_DIR}/app/*${SOURCE_SUFFIX} ${SOURCE_DIR}/app/*.h)
set(failures "")
foreach(source ${sources})
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
  if(relative MATCHES "^src/pdb/atomic_file")
    continue()
  endif()
  file(STRINGS ${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Comments may name the calls.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    foreach(row ${patterns})
      string(FIND "${row}" "|" bar)
      string(SUBSTRING "${row}" 0 ${bar} what)
      math(EXPR start "${bar} + 1")
      string(SUBSTRING "${row}" ${start} -1 pattern)
      if(code MATCHES "${pattern}")
        string(APPEND failures "${relative}:${number}: ${what} outside the safe writer:\n  ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  # Unwrapped, one line per finding: the rule's own test reads them.
  message(NOTICE "${failures}")
  message(FATAL_ERROR "Write files through replaceFile or writeFile (pdb/atomic_file.h)")
endif()
