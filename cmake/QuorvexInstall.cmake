# What `cmake --install` puts where, the packages a host finds the library by (CMake config,
# pkg-config), the API reference, and CPack: a .deb of the Linux build, a zip of the Windows one.
#
# Components: runtime (the shared library), tools (qvx), development (headers, import
# libraries, the .def, the CMake and pkg-config files), reference_host (from host/), docs.
include(CMakePackageConfigHelpers)

# On Windows the import libraries and the .def lie beside the DLL.
if(WIN32)
  set(QVX_INSTALL_IMPLIBDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(QVX_INSTALL_IMPLIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(QVX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quorvex)

# Every public header, found when installing: headers added since configuring are installed too.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/quorvex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development FILES_MATCHING PATTERN "*.h")
install(FILES ${QVX_GENERATED_INCLUDE}/quorvex/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvex
        COMPONENT development)

install(TARGETS quorvex EXPORT QuorvexTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${QVX_INSTALL_IMPLIBDIR} COMPONENT development)
if(WIN32)
  # The exports with their __stdcall decorations: what both import libraries are made from.
  install(FILES ${QVX_IMPORT_DEF} DESTINATION ${QVX_INSTALL_IMPLIBDIR} RENAME Quorvex.def COMPONENT development)
  install(FILES $<TARGET_LINKER_FILE_DIR:quorvex>/Quorvex.lib DESTINATION ${QVX_INSTALL_IMPLIBDIR}
          COMPONENT development OPTIONAL)
endif()

# find_package(Quorvex 1.0 CONFIG REQUIRED [COMPONENTS reference_host]) -> Quorvex::quorvex.
install(EXPORT QuorvexTargets NAMESPACE Quorvex:: DESTINATION ${QVX_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorvexConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/QuorvexConfig.cmake
                              INSTALL_DESTINATION ${QVX_INSTALL_CMAKEDIR})
# Any 1.x satisfies a request for 1.0; a 64-bit project never takes the 32-bit package.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/QuorvexConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/QuorvexConfig.cmake ${CMAKE_BINARY_DIR}/package/QuorvexConfigVersion.cmake
        DESTINATION ${QVX_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config files whose prefix is found from their own place, so an unpacked tree works too.
file(RELATIVE_PATH QVX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QVX_PC_TO_PREFIX "${QVX_PC_TO_PREFIX}")
if(WIN32)
  set(QVX_PC_LIBS "-L\${prefix}/${QVX_INSTALL_IMPLIBDIR} -lQuorvex")
  set(QVX_PC_HOST_LIBS "-L\${libdir} -lquorvex_reference_host -lbcrypt")
else()
  set(QVX_PC_LIBS "-L\${libdir} -lquorvex")
  set(QVX_PC_HOST_LIBS "-L\${libdir} -lquorvex_reference_host")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/quorvex.pc.in ${CMAKE_BINARY_DIR}/package/quorvex.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quorvex-reference-host.pc.in
               ${CMAKE_BINARY_DIR}/package/quorvex-reference-host.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/quorvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/package/quorvex-reference-host.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT reference_host)

# The host guide, and the API reference when the docs target has been built.
install(FILES ${CMAKE_SOURCE_DIR}/docs/host-guide.md DESTINATION ${QVX_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${CMAKE_BINARY_DIR}/docs/html/ DESTINATION ${QVX_INSTALL_DOCDIR}/api COMPONENT docs OPTIONAL)

# The API reference from the public headers: `cmake --build DIR --target docs` (not part of
# the default build; docs/Doxyfile treats every warning as an error).
find_program(QVX_DOXYGEN doxygen)
if(QVX_DOXYGEN)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/docs/Doxyfile CONTENT
"@INCLUDE = ${CMAKE_SOURCE_DIR}/docs/Doxyfile
INPUT += ${QVX_GENERATED_INCLUDE}/quorvex/version.h
OUTPUT_DIRECTORY = ${CMAKE_BINARY_DIR}/docs
PROJECT_NUMBER = ${PROJECT_VERSION}
")
  add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/docs/html
                    COMMAND ${QVX_DOXYGEN} ${CMAKE_BINARY_DIR}/docs/Doxyfile
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
endif()

# Packages: quorvex_1.0_amd64.deb (everything, /usr) and quorvex-1.0-win32.zip.
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR Quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Object model of the DER formats of the Ukrainian national PKI (certificates, lists, CMS)")
set(CPACK_PACKAGE_CONTACT "Quorvex developers <quorvex@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_ZIP_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
