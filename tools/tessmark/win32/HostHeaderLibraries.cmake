# CLI11 and nlohmann-json for the Windows build: both are header-only, so the
# build machine's headers serve. Only their own folders go on the include
# path, through links in the build tree: /usr/include itself holds the build
# machine's C library headers, which must not shadow the cross compiler's.
find_path(TESSMARK_HOST_CLI11_INCLUDE_DIR CLI/CLI.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(TESSMARK_HOST_JSON_INCLUDE_DIR nlohmann/json.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TESSMARK_HOST_CLI11_INCLUDE_DIR OR NOT TESSMARK_HOST_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "tessmark.exe needs the build machine's CLI11 and nlohmann-json headers "
                      "(Debian: libcli11-dev nlohmann-json3-dev)")
endif()

set(hostHeaders ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${hostHeaders})
foreach(library CLI11 JSON)
  set(includeDir ${TESSMARK_HOST_${library}_INCLUDE_DIR})
  set(folder CLI)
  set(target CLI11::CLI11)
  if(library STREQUAL "JSON")
    set(folder nlohmann)
    set(target nlohmann_json::nlohmann_json)
  endif()
  file(MAKE_DIRECTORY ${hostHeaders}/${library})
  file(CREATE_LINK ${includeDir}/${folder} ${hostHeaders}/${library}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${hostHeaders}/${library})
endforeach()
