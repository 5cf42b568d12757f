# cmake -P script behind the package.deb test; see CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/../install/RunStep.cmake)
require_variables(RunPackageTest.cmake BUILD_DIR WORK_DIR SOURCE_DIR CONSUMER_DIR GENERATOR CXX_COMPILER CPACK DPKG_DEB)

file(REMOVE_RECURSE ${WORK_DIR})
set(root ${WORK_DIR}/root)

run("cpack" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
file(GLOB debs ${WORK_DIR}/out/tessmark_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}/out, found: ${debs}")
endif()

run("dependencies" ${DPKG_DEB} --field ${debs} Depends)
if(NOT output MATCHES "libxml2" OR NOT output MATCHES "libstdc\\+\\+")
  message(FATAL_ERROR "Depends does not name libxml2 and the C++ runtime: ${output}")
endif()

run("extract" ${DPKG_DEB} -x ${debs} ${root})
foreach(file
    usr/bin/tessmark
    usr/lib/tessmark/Tessmark.so
    usr/include/tessmark/ITaggedText.h
    usr/lib/cmake/Tessmark/TessmarkConfig.cmake
    usr/lib/pkgconfig/tessmark.pc
    usr/share/man/man1/tessmark.1.gz
    usr/share/bash-completion/completions/tessmark
    usr/share/doc/tessmark/copyright)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

# The command finds the plug-in beside it in the extracted tree. Not under
# --strict: the letter's phone and fax lookups write their alt texts on
# purpose, and each is warned of.
set(examples ${SOURCE_DIR}/examples)
run("tessmark render" ${root}/usr/bin/tessmark render
  --doc ${examples}/letter.xml
  --data customer=${examples}/data/customer.xml
  --data orders=${examples}/data/orders-1.xml,${examples}/data/orders-2.xml
  ${examples}/letter.xml)
if(NOT output MATCHES "Dear Mira Castellan," OR NOT output MATCHES "Letter letter.xml in ${examples},")
  message(FATAL_ERROR "unexpected render from the package:\n${output}")
endif()

# A host built against the extracted tree: the CMake package is relocatable,
# and pkgconf's --define-prefix takes the prefix from where the .pc file is.
set(consumerBuild ${WORK_DIR}/consumer-build)
set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/pkgconfig)
run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumerBuild}
  -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${root}/usr
  -DPKG_CONFIG_ARGN=--define-prefix)
run("consumer build" ${CMAKE_COMMAND} --build ${consumerBuild})
foreach(program consumer_find_package consumer_pkg_config)
  run("${program}" ${consumerBuild}/${program})
  string(FIND "${output}" "loaded ${root}/usr/lib/tessmark/Tessmark.so" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} did not load the packaged plug-in:\n${output}")
  endif()
endforeach()

if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} ${debs} OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian reports errors:\n${out}")
  endif()
  message(STATUS "lintian:\n${out}")
endif()
