# cmake -P script behind the install.consumer test; see CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/RunStep.cmake)
require_variables(RunInstallTest.cmake BUILD_DIR CONFIG WORK_DIR CONSUMER_DIR GENERATOR CXX_COMPILER LIBDIR INCLUDEDIR)

set(prefix ${WORK_DIR}/prefix)
set(consumerBuild ${WORK_DIR}/consumer-build)
file(REMOVE_RECURSE ${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

set(expected
    ${INCLUDEDIR}/tessmark/TessmarkTypes.h
    ${INCLUDEDIR}/tessmark/ITaggedText.h
    ${INCLUDEDIR}/tessmark/ComPtr.h
    ${INCLUDEDIR}/tessmark/ComError.h
    ${INCLUDEDIR}/tessmark/TessmarkText.h
    ${INCLUDEDIR}/tessmark/TessmarkHost.h
    ${LIBDIR}/tessmark/Tessmark.so
    ${LIBDIR}/cmake/Tessmark/TessmarkConfig.cmake
    ${LIBDIR}/cmake/Tessmark/TessmarkConfigVersion.cmake
    ${LIBDIR}/pkgconfig/tessmark.pc)
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The consumer sees nothing of the source or build tree: only the prefix.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
# The flags name the prefix itself, without ".." steps.
run("pkg-config" pkg-config --cflags tessmark)
if(NOT output MATCHES "^-I${prefix}/${INCLUDEDIR}[ \n]" OR output MATCHES "\\.\\.")
  message(FATAL_ERROR "pkg-config --cflags tessmark gives: ${output}")
endif()

run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumerBuild}
  -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}")
run("consumer build" ${CMAKE_COMMAND} --build ${consumerBuild})

foreach(program consumer_find_package consumer_pkg_config)
  run("${program}" ${consumerBuild}/${program})
  message(STATUS "${program}: ${output}")
  # The path compiled into the host must be the installed plug-in.
  string(FIND "${output}" "loaded ${prefix}/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} did not load the plug-in from ${prefix}:\n${output}")
  endif()
endforeach()
