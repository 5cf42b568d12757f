# `cpack -G DEB` in a build folder makes a Debian package of what the
# install rules install: the plug-in, the tessmark command, the headers, the
# CMake package, the pkg-config file, the manual page and the completion.
# Its dependencies are computed from the binaries (dpkg-shlibdeps).
include(GNUInstallDirs)

set(_tessmarkDocDir ${CMAKE_INSTALL_DATADIR}/doc/tessmark)
set(_tessmarkPackageDocs ${PROJECT_BINARY_DIR}/package/doc)
file(MAKE_DIRECTORY ${_tessmarkPackageDocs})
find_program(TESSMARK_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${_tessmarkPackageDocs}/changelog.gz
  COMMAND ${TESSMARK_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/package/changelog
    > ${_tessmarkPackageDocs}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/package/changelog
  VERBATIM)
add_custom_target(tessmark_package_docs ALL DEPENDS ${_tessmarkPackageDocs}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/copyright ${_tessmarkPackageDocs}/changelog.gz
  DESTINATION ${_tessmarkDocDir})

set(CPACK_PACKAGE_NAME tessmark)
set(CPACK_PACKAGE_VENDOR "Tessmark developers")
set(CPACK_PACKAGE_CONTACT "Tessmark developers <tessmark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tagged-text plug-in for host applications")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tessmark.so is an in-process plug-in that a host loads with dlopen. The host\n"
  "hands it tagged text, a small XML mark-up of text runs, paragraph breaks,\n"
  "fields and data look-ups, and the plug-in writes styled runs into a sink\n"
  "the host supplies.\n"
  "\n"
  "The package holds the plug-in, the tessmark command that renders tagged\n"
  "text from files, and the headers, CMake package and pkg-config file for\n"
  "host developers.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
include(CPack)
