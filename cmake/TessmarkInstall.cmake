# Install rules for host developers: the public headers, a CMake package
# (find_package(Tessmark)) and a pkg-config file (tessmark.pc). The plug-in
# itself is installed by the module's own CMakeLists; this file adds what a
# host needs around it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSMARK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tessmark)
set(TESSMARK_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/tessmark)
set(TESSMARK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessmark)
set(TESSMARK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(_tessmarkPackageDir ${PROJECT_BINARY_DIR}/package)
get_target_property(_tessmarkPublicHeaders tessmark_headers TESSMARK_PUBLIC_HEADERS)
install(FILES ${_tessmarkPublicHeaders} DESTINATION ${TESSMARK_INSTALL_INCLUDEDIR})

# CMake package: relocatable, so `cmake --install --prefix` anywhere works.
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/TessmarkConfig.cmake.in
  ${_tessmarkPackageDir}/TessmarkConfig.cmake
  INSTALL_DESTINATION ${TESSMARK_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR TESSMARK_INSTALL_MODULEDIR)
write_basic_package_version_file(
  ${_tessmarkPackageDir}/TessmarkConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${_tessmarkPackageDir}/TessmarkConfig.cmake
  ${_tessmarkPackageDir}/TessmarkConfigVersion.cmake
  DESTINATION ${TESSMARK_INSTALL_CMAKEDIR})

# pkg-config: the file names the prefix it is installed under, so that the
# flags it gives are plain absolute paths. The prefix is the one of the
# install itself (`cmake --install --prefix`, or /usr inside the package),
# so the file is written at install time.
function(_tessmark_pc_path outVar dir)
  if(IS_ABSOLUTE "${dir}")
    set(${outVar} "${dir}" PARENT_SCOPE)
  else()
    set(${outVar} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
_tessmark_pc_path(TESSMARK_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
_tessmark_pc_path(TESSMARK_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
set(TESSMARK_PC_PREFIX "@TESSMARK_PC_PREFIX@") # filled in at install time
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessmark.pc.in ${_tessmarkPackageDir}/tessmark.pc.in
  @ONLY)
install(CODE "
  set(TESSMARK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${_tessmarkPackageDir}/tessmark.pc.in\" \"${_tessmarkPackageDir}/installed/tessmark.pc\" @ONLY)
")
install(FILES ${_tessmarkPackageDir}/installed/tessmark.pc
  DESTINATION ${TESSMARK_INSTALL_PKGCONFIGDIR})
