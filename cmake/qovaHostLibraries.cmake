# The Linux host's libraries as one target, QovaHost::libraries: ncursesw
# (with tinfo) for the sysop's terminal, libtelnet (with zlib, which it
# uses) for telnet lines. With QOVA_STATIC_HOST_LIBRARIES they are linked
# from their static archives, so a door loads no shared library but the C
# library (its start-up skips the loading, and the program is
# self-contained); otherwise they are the shared ones pkg-config finds.
# QovaHost::libraries only links: the libraries' compile flags (ncurses'
# feature macros) are QovaHost::headers, for the host's own files that
# include them, so they never reach a door's compiles.
# QovaHost::inih is the INI parser (libinih) a door's keyword file is read
# with, static or shared as the others.
# The kit's package includes this file too, with the choice it was built with.
if(TARGET QovaHost::libraries)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(QOVA_HOST_FLAGS REQUIRED ncursesw libtelnet)
pkg_check_modules(QOVA_INIH REQUIRED inih)
add_library(QovaHost::inih INTERFACE IMPORTED)
add_library(QovaHost::libraries INTERFACE IMPORTED)
add_library(QovaHost::headers INTERFACE IMPORTED)
set_target_properties(QovaHost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QOVA_HOST_FLAGS_INCLUDE_DIRS}"
  INTERFACE_COMPILE_OPTIONS "${QOVA_HOST_FLAGS_CFLAGS_OTHER}")
if(QOVA_STATIC_HOST_LIBRARIES)
  # The archives in the order they need each other.
  set(archives)
  foreach(lib ncursesw tinfo telnet z)
    find_library(QOVA_STATIC_LIB_${lib} NAMES lib${lib}.a REQUIRED)
    list(APPEND archives ${QOVA_STATIC_LIB_${lib}})
  endforeach()
  set_target_properties(QovaHost::libraries PROPERTIES INTERFACE_LINK_LIBRARIES "${archives}")
  find_library(QOVA_STATIC_LIB_inih NAMES libinih.a REQUIRED)
  set_target_properties(QovaHost::inih PROPERTIES INTERFACE_LINK_LIBRARIES "${QOVA_STATIC_LIB_inih}")
else()
  set(libraries ${QOVA_HOST_FLAGS_LINK_LIBRARIES} ${QOVA_HOST_FLAGS_LDFLAGS_OTHER})
  set_target_properties(QovaHost::libraries PROPERTIES INTERFACE_LINK_LIBRARIES "${libraries}")
  set_target_properties(QovaHost::inih PROPERTIES INTERFACE_LINK_LIBRARIES "${QOVA_INIH_LINK_LIBRARIES}")
endif()
