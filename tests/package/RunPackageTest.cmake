# cmake -P script behind the package.deb test; see CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/../install/RunStep.cmake)
require_variables(RunPackageTest.cmake SOURCE_DIR BUILD_DIR VERSION JOBS CONSUMER_DIR GENERATOR
  CXX_COMPILER DPKG_BUILDPACKAGE DPKG_DEB LINTIAN DH GIT)

foreach(tool DPKG_BUILDPACKAGE DPKG_DEB LINTIAN DH)
  if(NOT ${tool})
    string(TOLOWER "${tool}" name)
    string(REPLACE "_" "-" name "${name}")
    message("package test skipped: ${name} is not installed (scripts/install-deps installs it)")
    return()
  endif()
endforeach()

# Everything happens in a fresh temporary folder: dpkg-buildpackage writes the
# packages beside the tree it builds, and `debian/rules clean` into it. The
# folder is removed when the test passes and left for a look when it fails.
execute_process(COMMAND mktemp -d -t tessmark-package.XXXXXX
  RESULT_VARIABLE rc OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mktemp failed")
endif()
set(source ${work}/tessmark-${VERSION})
set(root ${work}/root)
file(MAKE_DIRECTORY ${source} ${work}/packages)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}\n(the packages and their build are left in ${work})")
endfunction()

function(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    fail("${name} failed (${rc}):\n  ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The copy: what git sees in the work tree (tracked and new files, less the
# ignored ones such as build folders); without git, all but .git and build*.
set(copied FALSE)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} ls-files -z --cached --others --exclude-standard
    COMMAND tar -C ${SOURCE_DIR} --null --files-from=- --ignore-failed-read -cf -
    COMMAND tar -C ${source} -xf -
    RESULTS_VARIABLE results ERROR_VARIABLE errors)
  if(results MATCHES "^0;0;0$")
    set(copied TRUE)
  endif()
endif()
if(NOT copied)
  file(RELATIVE_PATH buildInSource ${SOURCE_DIR} ${BUILD_DIR})
  step("copy" tar -C ${SOURCE_DIR} --exclude=./.git --exclude=./build* --exclude=./${buildInSource}
    -cf ${work}/source.tar .)
  step("unpack" tar -C ${source} -xf ${work}/source.tar)
endif()

step("changelog" dpkg-parsechangelog -l ${source}/debian/changelog -S Version)
string(STRIP "${output}" packageVersion)
if(NOT packageVersion STREQUAL VERSION)
  fail("debian/changelog is at ${packageVersion}, the project at ${VERSION}")
endif()
step("architecture" dpkg-architecture -q DEB_HOST_ARCH)
string(STRIP "${output}" arch)
step("multiarch" dpkg-architecture -q DEB_HOST_MULTIARCH)
string(STRIP "${output}" triplet)

# The packages only: no test suites (nocheck), the builder's share of cores.
set(ENV{DEB_BUILD_OPTIONS} "nocheck parallel=${JOBS}")
execute_process(COMMAND ${DPKG_BUILDPACKAGE} -us -uc -b -Pnocheck
  WORKING_DIRECTORY ${source} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(WRITE ${work}/build.log "${out}")
if(NOT rc EQUAL 0)
  string(LENGTH "${out}" length)
  math(EXPR from "${length} - 6000")
  if(from GREATER 0)
    string(SUBSTRING "${out}" ${from} -1 out)
  endif()
  fail("dpkg-buildpackage failed (${rc}); the end of its output (all of it in build.log):\n"
    "${out}")
endif()

set(changes ${work}/tessmark_${VERSION}_${arch}.changes)
step("lintian" ${LINTIAN} --fail-on error,warning ${changes})
message(STATUS "lintian:\n${output}")

# Each package holds what it is for, and the debug symbols are packaged.
set(plugin usr/lib/${triplet}/tessmark/Tessmark.so)
set(tessmark-plugin_files ${plugin} usr/share/doc/tessmark-plugin/copyright)
set(tessmark-dev_files
  usr/include/tessmark/TessmarkTypes.h
  usr/include/tessmark/ITaggedText.h
  usr/include/tessmark/ComPtr.h
  usr/include/tessmark/ComError.h
  usr/include/tessmark/TessmarkText.h
  usr/include/tessmark/TessmarkHost.h
  usr/include/tessmark/TessmarkMerge.h
  usr/include/tessmark/ISourceDataCache.h
  usr/lib/${triplet}/cmake/Tessmark/TessmarkConfig.cmake
  usr/lib/${triplet}/cmake/Tessmark/TessmarkConfigVersion.cmake
  usr/lib/${triplet}/pkgconfig/tessmark.pc
  usr/share/doc/tessmark-dev/copyright)
set(tessmark_files
  usr/bin/tessmark
  usr/share/man/man1/tessmark.1.gz
  usr/share/bash-completion/completions/tessmark
  usr/share/zsh/vendor-completions/_tessmark
  usr/share/fish/vendor_completions.d/tessmark.fish
  usr/share/doc/tessmark/copyright)
set(python_package usr/lib/python3/dist-packages/tessmark)
set(python3-tessmark_files
  ${python_package}/__init__.py
  ${python_package}/dask.py
  ${python_package}/py.typed
  ${python_package}/_tessmark.pyi
  usr/share/doc/python3-tessmark/copyright)
set(tessmark-plugin-dbgsym_files usr/lib/debug/.build-id)
set(tessmark-dbgsym_files usr/lib/debug/.build-id)
set(python3-tessmark-dbgsym_files usr/lib/debug/.build-id)
foreach(package tessmark-plugin tessmark-dev tessmark python3-tessmark tessmark-plugin-dbgsym
                tessmark-dbgsym python3-tessmark-dbgsym)
  set(deb ${work}/${package}_${VERSION}_${arch}.deb)
  if(NOT EXISTS ${deb})
    fail("no package ${package}: ${deb}")
  endif()
  step("extract ${package}" ${DPKG_DEB} -x ${deb} ${work}/packages/${package})
  foreach(file IN LISTS ${package}_files)
    if(NOT EXISTS ${work}/packages/${package}/${file})
      fail("not in ${package}: ${file}")
    endif()
  endforeach()
  step("extract ${package} into the root" ${DPKG_DEB} -x ${deb} ${root})
endforeach()

step("dependencies" ${DPKG_DEB} --field ${work}/tessmark-plugin_${VERSION}_${arch}.deb Depends)
if(NOT output MATCHES "libxml2" OR NOT output MATCHES "libstdc\\+\\+")
  fail("tessmark-plugin's Depends does not name libxml2 and the C++ runtime: ${output}")
endif()
# The Python package's extension, and the plug-in reached through a link that
# keeps its name (caption mode finds its captions through it).
file(GLOB extension ${work}/packages/python3-tessmark/${python_package}/_tessmark.*.so)
if(NOT extension)
  fail("no compiled extension in python3-tessmark")
endif()
file(REAL_PATH ${root}/${python_package}/Tessmark.so linked)
file(REAL_PATH ${root}/${plugin} plugin_file)
if(NOT linked STREQUAL plugin_file)
  fail("python3-tessmark's Tessmark.so is not the plug-in's link: ${linked}")
endif()
# (No ';' in the code: step() takes its command as a CMake list.)
step("the Python package" ${CMAKE_COMMAND} -E env PYTHONPATH=${root}/usr/lib/python3/dist-packages
  /usr/bin/python3 -c "print(__import__('tessmark').render('<?xml version=\\\"1.0\\\"?><body><docname/></body>', caption=True).text, end='')")
if(NOT output STREQUAL "Document Name\n")
  fail("the Python package rendered: ${output}")
endif()
foreach(package tessmark tessmark-dev python3-tessmark)
  step("dependencies" ${DPKG_DEB} --field ${work}/${package}_${VERSION}_${arch}.deb Depends)
  if(NOT output MATCHES "tessmark-plugin \\(= ${VERSION}\\)")
    fail("${package} does not depend on this version of tessmark-plugin: ${output}")
  endif()
endforeach()

# The command finds the plug-in where the package puts it, relative to itself.
# Not under --strict: the letter's phone and fax lookups write their alt texts
# on purpose, and each is warned of.
set(examples ${SOURCE_DIR}/examples)
step("tessmark render" ${root}/usr/bin/tessmark render
  --doc ${examples}/letter.xml
  --data customer=${examples}/data/customer.xml
  --data orders=${examples}/data/orders-1.xml,${examples}/data/orders-2.xml
  ${examples}/letter.xml)
if(NOT output MATCHES "Dear Mira Castellan," OR NOT output MATCHES "Letter letter.xml in ${examples},")
  fail("unexpected render from the package:\n${output}")
endif()

# Installed, tessmark.pc names the plug-in at its multiarch path.
set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/${triplet}/pkgconfig)
step("pkg-config" pkg-config --variable=module tessmark)
string(STRIP "${output}" module)
if(NOT module STREQUAL "/${plugin}")
  fail("pkg-config --variable=module tessmark gives ${module}, not /${plugin}")
endif()

# Hosts built against the extracted tree: the CMake package is relocatable,
# and pkg-config prefixes its paths with the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
set(consumerBuild ${work}/consumer-build)
step("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumerBuild}
  -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=Debug
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${root}/usr)
step("consumer build" ${CMAKE_COMMAND} --build ${consumerBuild})
foreach(program consumer_find_package consumer_pkg_config)
  step("${program}" ${consumerBuild}/${program})
  string(FIND "${output}" "loaded ${root}/${plugin}" at)
  if(at EQUAL -1)
    fail("${program} did not load the packaged plug-in:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE ${work})
