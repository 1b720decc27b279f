# What `cmake --install` puts under its prefix: the library with its soname,
# the one public header, the host program, the report files where the
# library looks for them, a CMake package and a pkg-config file; and the
# Debian package that `cpack -G DEB` makes of the same.
include(CMakePackageConfigHelpers)

install(TARGETS k2vs5017 EXPORT k2vs5017Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/k2vs5017)
install(TARGETS dividozori-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB k2_report_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/reports/*.rpt")
install(FILES ${k2_report_files} DESTINATION ${K2_INSTALL_DATADIR}/reports)

set(k2_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/k2vs5017)
install(EXPORT k2vs5017Targets NAMESPACE k2vs5017:: DESTINATION ${k2_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/k2vs5017Config.cmake.in
    ${PROJECT_BINARY_DIR}/k2vs5017Config.cmake INSTALL_DESTINATION ${k2_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/k2vs5017ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/k2vs5017Config.cmake
    ${PROJECT_BINARY_DIR}/k2vs5017ConfigVersion.cmake DESTINATION ${k2_cmake_dir})

# Relative to its own folder, so the file holds wherever the tree is installed.
file(RELATIVE_PATH K2_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" K2_PC_PREFIX_FROM_PCDIR "${K2_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/k2vs5017.pc.in ${PROJECT_BINARY_DIR}/k2vs5017.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/k2vs5017.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_PACKAGE_NAME k2vs5017)
set(CPACK_PACKAGE_VENDOR "Varnet")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Customer settlement component of the Varnet accounting suite")
set(CPACK_PACKAGE_CONTACT "Varnet developers <dev@varnet.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6, libqt6gui6, libqt6widgets6, libqt6sql6, libqt6sql6-sqlite, libqt6printsupport6, libpq5")
include(CPack)
