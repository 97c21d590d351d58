# CLI11, the command line's option parser: header-only, so a cross build takes the build machine's
# headers. Its package config would put the build machine's whole /usr/include on the include
# path, so a cross build sees only CLI/ through a folder of its own.
if(TARGET CLI11::CLI11)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(CLI11 CONFIG REQUIRED)
  return()
endif()
find_path(VUROVAZ_CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(cli11_only ${PROJECT_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${cli11_only})
file(CREATE_LINK ${VUROVAZ_CLI11_INCLUDE_DIR}/CLI ${cli11_only}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${cli11_only})
