# Where a Linux desktop finds the program: the programs in bin/, a .desktop entry and the
# logo as a scalable icon. `cmake --install build --prefix ~/.local` installs for one user.
include(GNUInstallDirs)
foreach(program parlix parlix-sim parlix-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/parlix.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/logo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME parlix.svg)
