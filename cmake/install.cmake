# cmake --install: the module, and on Linux the CMake package TintraSrvr with the target
# TintraSrvr::client (the generated header TintraSrvr.h, the GUIDs and the platform layer), so
# that a client outside the tree builds with find_package(TintraSrvr). The programs install
# themselves (tools/, sim/).
include(CMakePackageConfigHelpers)

if(WIN32)
  install(TARGETS TintraSrvr LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()

install(TARGETS TintraSrvr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# What a client links: no sources of its own, only the usage requirements.
add_library(tintra_client INTERFACE)
set_target_properties(tintra_client PROPERTIES EXPORT_NAME client)
target_link_libraries(tintra_client INTERFACE tintra_idl tintra_guids tintra_platform)
# The generated header goes beside the platform's stand-in system headers.
target_include_directories(tintra_client INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tintra>)

install(TARGETS tintra_client tintra_idl tintra_guids EXPORT TintraSrvrTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${TINTRA_IDL_DIR}/TintraSrvr.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tintra)

set(tintra_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TintraSrvr)
install(EXPORT TintraSrvrTargets NAMESPACE TintraSrvr:: DESTINATION ${tintra_package_dir})

set(tintra_config_in ${CMAKE_BINARY_DIR}/generated/package/TintraSrvrConfig.cmake.in)
file(WRITE ${tintra_config_in} [=[
# The TintraSrvr package: link TintraSrvr::client. TintraSrvr_MODULE is the installed module and
# TintraSrvr_REGSVR the program that registers it.
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/TintraSrvrTargets.cmake")
set_and_check(TintraSrvr_MODULE "@PACKAGE_CMAKE_INSTALL_LIBDIR@/TintraSrvr.so")
set(TintraSrvr_REGSVR "@PACKAGE_CMAKE_INSTALL_BINDIR@/tintra-regsvr")
check_required_components(TintraSrvr)
]=])
configure_package_config_file(${tintra_config_in} ${CMAKE_BINARY_DIR}/generated/package/TintraSrvrConfig.cmake
  INSTALL_DESTINATION ${tintra_package_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/package/TintraSrvrConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/generated/package/TintraSrvrConfig.cmake
  ${CMAKE_BINARY_DIR}/generated/package/TintraSrvrConfigVersion.cmake
  DESTINATION ${tintra_package_dir})
