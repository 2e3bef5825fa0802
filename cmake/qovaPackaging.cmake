# The programs' installation and the Debian packages made from it.
#
# Each install() rule names its component, and each component becomes one
# package (scripts/package runs cpack):
#   door  qova-door    the rumour door and ra-files
#   node  qova-node    door-node and door-sysop, the example systemd unit, the qova user
#   dev   libqova-dev  the kit: libraries, headers, CMake package, pkg-config files,
#                      the examples' sources and the guide (every rule that names no
#                      component: CMakeLists.txt makes dev the default)
include(GNUInstallDirs)

set(QOVA_DOC_ROOT ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(QOVA_MAINTAINER "The qova developers <qova@example.org>")
# The release's date, as seconds since 1970: the changelog entry's and the
# manual pages' (the same sources make the same files on any day).
set(QOVA_RELEASE_EPOCH 1799064000)
set(ENV{SOURCE_DATE_EPOCH} ${QOVA_RELEASE_EPOCH})
string(TIMESTAMP QOVA_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
unset(ENV{SOURCE_DATE_EPOCH})
set(QOVA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/cmake/packaging)

install(TARGETS rumour ra-files RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT door)
install(TARGETS door-node door-sysop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT node)
install(FILES ${QOVA_PACKAGING_DIR}/door-node.service ${QOVA_PACKAGING_DIR}/README.examples
        DESTINATION ${QOVA_DOC_ROOT}/qova-node/examples COMPONENT node)

install(FILES ${CMAKE_SOURCE_DIR}/docs/door-guide.md ${CMAKE_SOURCE_DIR}/docs/kit-reference.md
        DESTINATION ${QOVA_DOC_ROOT}/libqova-dev COMPONENT dev)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/hello ${CMAKE_SOURCE_DIR}/examples/wall ${CMAKE_SOURCE_DIR}/examples/vote
        DESTINATION ${QOVA_DOC_ROOT}/libqova-dev/examples COMPONENT dev)

include(${CMAKE_CURRENT_LIST_DIR}/qovaManPages.cmake)

# Each package's copyright file (the licence of LICENSE) and changelog.
set(QOVA_PACKAGES door:qova-door node:qova-node dev:libqova-dev)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE QOVA_LICENSE_TEXT)
string(FIND "${QOVA_LICENSE_TEXT}" "Permission is hereby granted" permission)
string(SUBSTRING "${QOVA_LICENSE_TEXT}" ${permission} -1 QOVA_LICENSE_TEXT)
# The licence's text as the copyright file's License paragraph: each line
# indented by one space, an empty line as " .".
string(REGEX REPLACE "\n$" "" QOVA_LICENSE_TEXT "${QOVA_LICENSE_TEXT}")
string(REGEX REPLACE "\n\n" "\n.\n" QOVA_LICENSE_TEXT "${QOVA_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " QOVA_LICENSE_PARAGRAPH " ${QOVA_LICENSE_TEXT}")
configure_file(${QOVA_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${QOVA_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(QOVA_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND ${QOVA_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(qova_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
foreach(entry ${QOVA_PACKAGES})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${QOVA_DOC_ROOT}/${package} COMPONENT ${component})
endforeach()

# ---- CPack: one Debian package per component ---------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qova developers")
set(CPACK_PACKAGE_CONTACT ${QOVA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL door node dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs load (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The programs are stripped by CPack, the static libraries of their debugging sections here.
set(CPACK_QOVA_STRIP ${CMAKE_STRIP})  # CPack hands its scripts the CPACK_ variables
set(CPACK_PRE_BUILD_SCRIPTS ${QOVA_PACKAGING_DIR}/strip_archives.cmake)
# Directories as dpkg expects them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_DOOR_PACKAGE_NAME qova-door)
set(CPACK_DEBIAN_DOOR_PACKAGE_SECTION net)
set(CPACK_COMPONENT_DOOR_DESCRIPTION "Qel!Rumour, a door for Remote Access style BBSes
The rumour door: a caller types one rumour, saves it to the door's
RUMOUR.DAT (shared by every node, the last 100 kept) and sees the credits.
The door reads the BBS's configuration and drop files (Remote Access,
DOOR32.SYS, DOOR.SYS), talks to the caller over a telnet socket, a serial
port or standard input and output, and shows the sysop the call with a
status line and hot keys.

ra-files makes and prints the files a Remote Access BBS hands a door, to try
a door without a BBS.")

set(CPACK_DEBIAN_NODE_PACKAGE_NAME qova-node)
set(CPACK_DEBIAN_NODE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_NODE_PACKAGE_DEPENDS passwd)
set(CPACK_DEBIAN_NODE_PACKAGE_RECOMMENDS qova-door)
set(CPACK_DEBIAN_NODE_PACKAGE_CONTROL_EXTRA ${QOVA_PACKAGING_DIR}/qova-node/postinst
                                            ${QOVA_PACKAGING_DIR}/qova-node/postrm)
set(CPACK_COMPONENT_NODE_DESCRIPTION "door server and sysop's seat for qova doors
door-node takes callers over telnet, SSH, rlogin and the web (its own page,
a terminal in the browser), gives each a free node, drop files from the
caller's remembered record and a door on the connection. door-sysop lists the live nodes of a
headless door and lets the sysop watch one or take over its keyboard.

The package makes the system user qova; an example systemd unit that runs
door-node as that user is in /usr/share/doc/qova-node/examples.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqova-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The kit's CMake package and qova.pc find the host's libraries with
# pkg-config; a door's keyword file is read with libinih, and the test host
# links libvterm.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libncurses-dev, libtelnet-dev, libinih-dev, libvterm-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "g++ (>= 4:12)")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS cmake)
set(CPACK_COMPONENT_DEV_DESCRIPTION "qova door kit: static library and headers for BBS doors
The runtime of the rumour door as a kit for any door (C++20): the BBS's
files, the caller's line, the sysop's screen and keys, time and carrier are
the kit's business; a door is a function that talks to the caller.

This package holds the static libraries, the headers (qova/door.h), the
CMake package (find_package(qova)), the pkg-config file, the door author's
guide and the examples' sources.")

include(CPack)
