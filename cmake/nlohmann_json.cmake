# nlohmann's JSON library, for the command line's --json output and its tests: header-only, so a
# cross build takes the build machine's headers, through a folder of their own as with CLI11.
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  return()
endif()
find_path(VUROVAZ_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_only ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_only})
file(CREATE_LINK ${VUROVAZ_JSON_INCLUDE_DIR}/nlohmann ${json_only}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${json_only})
