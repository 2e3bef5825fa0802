# Run by CPack on the staged files before it packs them: the static
# libraries without their debugging sections, as Debian ships them (a
# door's own build keeps its debugging information; the kit's would only
# make the package many times its size).
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a")
foreach(archive ${archives})
  execute_process(COMMAND ${CPACK_QOVA_STRIP} --strip-debug --enable-deterministic-archives ${archive}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip --strip-debug failed on ${archive}")
  endif()
endforeach()
