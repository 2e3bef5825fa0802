# Installing the kit: `cmake --install build --prefix DIR` puts the static
# libraries, the public headers, the CMake package (find_package(qova)
# giving qova::door, and qova::test for a door's tests on the fake host)
# and qova.pc under DIR.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The libraries a door links, from the top down.
set(QOVA_LIBRARIES doorrun doorkit doordoor doorsysop doorservices doorcomm doorcore doorutil
                   doorlinux doorposix doorplatform)

# What a door names: qova::door (the kit and the real host).
add_library(qova_door INTERFACE)
target_link_libraries(qova_door INTERFACE doorrun)
set_target_properties(qova_door PROPERTIES EXPORT_NAME door)
add_library(qova::door ALIAS qova_door)

install(TARGETS qova_door ${QOVA_LIBRARIES} EXPORT qovaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/qova DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QOVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qova)
install(EXPORT qovaTargets NAMESPACE qova:: DESTINATION ${QOVA_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/qovaConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/qovaConfig.cmake INSTALL_DESTINATION ${QOVA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qovaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qovaConfig.cmake ${CMAKE_BINARY_DIR}/qovaConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/qovaHostLibraries.cmake
        DESTINATION ${QOVA_CMAKE_DIR})

# qova.pc: the same libraries for a build without CMake.
list(TRANSFORM QOVA_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE QOVA_PC_LIBS)
list(JOIN QOVA_PC_LIBS " " QOVA_PC_LIBS)
file(RELATIVE_PATH QOVA_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${CMAKE_SOURCE_DIR}/cmake/qova.pc.in ${CMAKE_BINARY_DIR}/qova.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qova.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
