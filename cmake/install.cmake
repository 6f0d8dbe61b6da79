# Installs the two modules, the host, their headers and the package for find_package(VRD7).

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(headers ${CMAKE_INSTALL_INCLUDEDIR}/VRD7)
set(package ${CMAKE_INSTALL_LIBDIR}/cmake/VRD7)

set_target_properties(vrd7_host PROPERTIES EXPORT_NAME host)
set_target_properties(vrd7_controller PROPERTIES EXPORT_NAME controller)
install(TARGETS VRD7MAN VRD7_MC vrd7_host vrd7_headers vrd7_controller EXPORT VRD7 INCLUDES DESTINATION ${headers})
install(DIRECTORY mc_library/include/vrd7 shared platform host DESTINATION ${headers}
    FILES_MATCHING PATTERN *.h PATTERN *.def)

install(EXPORT VRD7 NAMESPACE VRD7:: FILE VRD7Targets.cmake DESTINATION ${package})
write_basic_package_version_file(VRD7ConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/VRD7Config.cmake ${PROJECT_BINARY_DIR}/VRD7ConfigVersion.cmake DESTINATION ${package})
