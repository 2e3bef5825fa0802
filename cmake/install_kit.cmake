# Installing the kit: `cmake --install build --prefix DIR` puts the kit's two
# archives, the public headers, the CMake package (find_package(qova)
# giving qova::door, and qova::test for a door's tests on the fake host)
# and the pkg-config files under DIR:
#   lib/libqova.a, lib/libqova-test.a           the archives
#   include/qova/                               the public headers
#   lib/cmake/qova/                             the CMake package
#   lib/pkgconfig/qova.pc, qova-test.pc         the pkg-config files
# Inside the build the layers stay libraries of their own (the layer order
# is linked only downward); the installed archives gather their objects.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The layers a door links, from the top down: the kit and the real host.
set(QOVA_LIBRARIES doorrun doorkit doordoor doorsysop doorservices doorcomm doorcore doorutil
                   doorlinux doorposix doorplatform)
# The test host's own parts beside them: its BBS trees and the fake host.
set(QOVA_TEST_LIBRARIES qovatest bbstree doorfake)

# What a door names in the tree: qova::door (the kit and the real host).
add_library(qova_door INTERFACE)
target_link_libraries(qova_door INTERFACE doorrun)
add_library(qova::door ALIAS qova_door)

# libqova.a: every object of the layers a door links, in one archive; the
# installed package's qova::door.
list(TRANSFORM QOVA_LIBRARIES REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE qova_objects)
add_library(qova_archive STATIC ${qova_objects})
set_target_properties(qova_archive PROPERTIES OUTPUT_NAME qova EXPORT_NAME door LINKER_LANGUAGE CXX)
target_link_libraries(qova_archive INTERFACE QovaHost::libraries QovaHost::inih)
target_compile_features(qova_archive INTERFACE cxx_std_20)

# libqova-test.a: the test host's objects; the installed package's qova::test.
list(TRANSFORM QOVA_TEST_LIBRARIES REPLACE "(.+)" "$<TARGET_OBJECTS:\\1>" OUTPUT_VARIABLE qova_test_objects)
add_library(qova_test_archive STATIC ${qova_test_objects})
set_target_properties(qova_test_archive PROPERTIES OUTPUT_NAME qova-test EXPORT_NAME test LINKER_LANGUAGE CXX)
target_link_libraries(qova_test_archive INTERFACE qova_archive QovaTest::vterm)

install(TARGETS qova_archive qova_test_archive EXPORT qovaTargets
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
              ${CMAKE_SOURCE_DIR}/cmake/qovaTestLibraries.cmake
        DESTINATION ${QOVA_CMAKE_DIR})

# qova.pc and qova-test.pc: the same archives for a build without CMake.
# The door's compiles get the headers' directory alone; its link names the
# host's libraries itself (the shared ones; with --static also what their
# archives need: libtelnet's zlib, which its own .pc does not name).
file(RELATIVE_PATH QOVA_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
list(TRANSFORM QOVA_HOST_FLAGS_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE pc_host_libs)
list(APPEND pc_host_libs -linih)
list(JOIN pc_host_libs " " QOVA_PC_HOST_LIBS)
set(pc_static_libs ${QOVA_HOST_FLAGS_STATIC_LIBRARIES} z)
list(REMOVE_ITEM pc_static_libs ${QOVA_HOST_FLAGS_LIBRARIES})
list(REMOVE_DUPLICATES pc_static_libs)
list(TRANSFORM pc_static_libs PREPEND "-l")
list(JOIN pc_static_libs " " QOVA_PC_HOST_STATIC_LIBS)
foreach(pc qova qova-test)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
