# The test host's terminal emulator as one target, QovaTest::vterm: libvterm,
# which shows a door's tests the caller's screen as a terminal would (the
# shared library pkg-config finds). The kit's package includes this file too.
if(TARGET QovaTest::vterm)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(QOVA_TEST_VTERM REQUIRED vterm)
add_library(QovaTest::vterm INTERFACE IMPORTED)
set_target_properties(QovaTest::vterm PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QOVA_TEST_VTERM_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES "${QOVA_TEST_VTERM_LINK_LIBRARIES}")
