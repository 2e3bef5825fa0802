# The manual pages: docs/man/NAME.SECTION.scd, turned into roff by scdoc and
# compressed as Debian installs them (gzip -9n: no name, no time stamp;
# the page's date is the release's, so the same page makes the same file).
# Each page goes with its program's component.
find_program(QOVA_SCDOC scdoc)
if(QOVA_SCDOC)
  set(scdoc_found ON)
else()
  set(scdoc_found OFF)
endif()
option(QOVA_MAN_PAGES "Build the manual pages (needs scdoc)" ${scdoc_found})
if(NOT QOVA_MAN_PAGES)
  return()
endif()
if(NOT QOVA_SCDOC)
  message(FATAL_ERROR "QOVA_MAN_PAGES needs scdoc (Debian's scdoc package)")
endif()
find_program(QOVA_GZIP gzip REQUIRED)

set(pages rumour.1:door ra-files.1:door door-node.8:node door-sysop.1:node qova.3:dev)
set(outputs)
foreach(entry ${pages})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 page)
  list(GET entry 1 component)
  string(REGEX REPLACE "^.*\\." "" section "${page}")
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd)
  set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QOVA_RELEASE_EPOCH}
                             ${QOVA_SCDOC} < ${source} > ${CMAKE_BINARY_DIR}/man/${page}
                     COMMAND ${QOVA_GZIP} -9nf ${CMAKE_BINARY_DIR}/man/${page}
                     DEPENDS ${source} VERBATIM)
  list(APPEND outputs ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
add_custom_target(qova_man_pages ALL DEPENDS ${outputs})
