# Test: installs the build into a fresh prefix and checks what a desktop needs is there.
# -DBUILD=<build dir> -DPREFIX=<empty folder>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/parlix bin/parlix-sim bin/parlix-cli share/applications/parlix.desktop
          share/icons/hicolor/scalable/apps/parlix.svg
          share/metainfo/example.ulvo.parlix.metainfo.xml
          share/man/man1/parlix.1.gz share/man/man1/parlix-cli.1.gz share/man/man1/parlix-sim.1.gz
          share/bash-completion/completions/parlix-cli share/doc/parlix/README.md)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/parlix.desktop" desktop)
foreach(line "Exec=parlix" "Icon=parlix" "Type=Application" "Categories=")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "parlix.desktop lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
