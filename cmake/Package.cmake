# SPDX-License-Identifier: MIT
# The package's files that the build writes from templates, at configure
# time, into build/<preset>/package_files/ (scripts/package.sh copies them):
#   lib/cmake/JEK_PL_M3U/  the CMake package configuration, for
#                          find_package(JEK_PL_M3U CONFIG)
#   lib/pkgconfig/         jek_host.pc, jek_host_c.pc, jek_host_c_dll.pc
#   docs/                  the documents that name the version, with
#                          @JEK_VERSION@ replaced by project(VERSION) and
#                          @JEK_PRODUCT_VERSION@ by the version resource's
#                          ProductVersion text (plugin/identity/
#                          identity_config.h.in: the last number 0),
#                          @JEK_GCC_MAJOR@ by the major version of the GCC
#                          that compiled the archives
include(CMakePackageConfigHelpers)
set(JEK_PACKAGE_FILES ${PROJECT_BINARY_DIR}/package_files)
set(jek_package_templates ${PROJECT_SOURCE_DIR}/cmake/package)

configure_file(${jek_package_templates}/JEK_PL_M3UConfig.cmake.in
               ${JEK_PACKAGE_FILES}/lib/cmake/JEK_PL_M3U/JEK_PL_M3UConfig.cmake @ONLY)
write_basic_package_version_file(
  ${JEK_PACKAGE_FILES}/lib/cmake/JEK_PL_M3U/JEK_PL_M3UConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
foreach(pc jek_host jek_host_c jek_host_c_dll)
  configure_file(${jek_package_templates}/${pc}.pc.in ${JEK_PACKAGE_FILES}/lib/pkgconfig/${pc}.pc
                 @ONLY)
endforeach()

set(jek_product_version
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
# The major version of the GCC that compiled the archives, which alone links them.
string(REGEX MATCH "^[0-9]+" jek_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
foreach(doc host-guide.md plhost.md)
  set(source ${PROJECT_SOURCE_DIR}/docs/${doc})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REPLACE "@JEK_VERSION@" "${PROJECT_VERSION}" text "${text}")
  string(REPLACE "@JEK_PRODUCT_VERSION@" "${jek_product_version}" text "${text}")
  string(REPLACE "@JEK_GCC_MAJOR@" "${jek_gcc_major}" text "${text}")
  file(WRITE ${JEK_PACKAGE_FILES}/docs/${doc} "${text}")
endforeach()
