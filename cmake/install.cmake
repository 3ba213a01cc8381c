# Installation: the public header, libtarvo.so.2 with its links, libtarvo.a,
# a CMake package (find_package(tarvo) gives tarvo::tarvo, and
# tarvo::tarvo_static for the static library) and the pkg-config file tarvo.pc.
#
# Both descriptions locate the installation from their own place in it, so the
# prefix may be chosen at install time (cmake --install --prefix) and the tree
# may be moved afterwards.
include(CMakePackageConfigHelpers)

set(TARVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tarvo)
set(TARVO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS tarvo tarvo_static EXPORT tarvo_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tarvo/regex.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvo)
install(EXPORT tarvo_targets
  NAMESPACE tarvo::
  FILE tarvo-targets.cmake
  DESTINATION ${TARVO_CMAKE_DIR})

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/tarvo-config.cmake.in
  ${PROJECT_BINARY_DIR}/tarvo-config.cmake
  INSTALL_DESTINATION ${TARVO_CMAKE_DIR})
# The interface changes only with the major version (the soname's number).
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/tarvo-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/tarvo-config.cmake
  ${PROJECT_BINARY_DIR}/tarvo-config-version.cmake
  DESTINATION ${TARVO_CMAKE_DIR})

# tarvo.pc finds the prefix from its own directory (${pcfiledir}).
file(RELATIVE_PATH TARVO_PC_TO_PREFIX
  /root/${TARVO_PKGCONFIG_DIR} /root)
string(REGEX REPLACE "/$" "" TARVO_PC_TO_PREFIX "${TARVO_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvo.pc.in
  ${PROJECT_BINARY_DIR}/tarvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarvo.pc DESTINATION ${TARVO_PKGCONFIG_DIR})
