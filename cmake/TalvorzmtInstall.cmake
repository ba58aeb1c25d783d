# Install rules and the CMake package so that a user's project can
#   find_package(talvorzmt REQUIRED)
#   target_link_libraries(app PRIVATE talvorzmt::talvorzmt)
include(CMakePackageConfigHelpers)

set(TALVORZMT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/talvorzmt)
set(TALVORZMT_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/talvorzmt/examples)

install(TARGETS talvorzmt EXPORT talvorzmtTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers: the public API and the base library it uses.
install(DIRECTORY include/zmt/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/talvorzmt/zmt
  FILES_MATCHING PATTERN "*.hpp" PATTERN "src" EXCLUDE PATTERN "internal" EXCLUDE)
install(DIRECTORY base/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/talvorzmt/base
  FILES_MATCHING PATTERN "*.hpp")

# The example programs' sources, for users to copy (talvorzmt_EXAMPLES_DIR).
install(DIRECTORY examples/ DESTINATION ${TALVORZMT_EXAMPLES_DIR}
  FILES_MATCHING PATTERN "*.cpp")

install(EXPORT talvorzmtTargets NAMESPACE talvorzmt:: DESTINATION ${TALVORZMT_CMAKE_DIR})
configure_package_config_file(cmake/talvorzmtConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/talvorzmtConfig.cmake
  INSTALL_DESTINATION ${TALVORZMT_CMAKE_DIR}
  PATH_VARS TALVORZMT_EXAMPLES_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/talvorzmtConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/talvorzmtConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/talvorzmtConfigVersion.cmake
  DESTINATION ${TALVORZMT_CMAKE_DIR})
