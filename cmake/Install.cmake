# What `cmake --install build` puts in place, under the prefix (/usr/local, ~/.local, or /usr
# in the Debian package): the three programs, the menu entry, the MIME type of parameter
# files, the logo as a scalable icon, the demo parameter set, the AppStream data, the man
# pages, the bash completion of parlix-cli and the README with the package's copyright and
# changelog. The target `programs` builds all of it and nothing
# else, so that install works after `cmake --build build --target programs`.
include(GNUInstallDirs)
set(PARLIX_PROGRAMS parlix parlix-sim parlix-cli)
foreach(program IN LISTS PARLIX_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

add_subdirectory(man)

install(FILES ${CMAKE_SOURCE_DIR}/resources/parlix.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/parlix-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME parlix.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/pictures/logo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME parlix.svg)
install(FILES ${CMAKE_SOURCE_DIR}/sim/demo/QM52DEMO.PAR
  DESTINATION ${CMAKE_INSTALL_DATADIR}/parlix/demo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/example.ulvo.parlix.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The nightly drift check of a hall and the plant view, as systemd user units.
install(FILES ${CMAKE_SOURCE_DIR}/resources/systemd/parlix-drift@.service
              ${CMAKE_SOURCE_DIR}/resources/systemd/parlix-drift@.timer
              ${CMAKE_SOURCE_DIR}/resources/systemd/parlix-serve.service
  DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/resources/parlix-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME parlix-cli)

# The documentation folder of a Debian package: copyright and a gzip'd changelog beside the
# README.
set(PARLIX_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${PARLIX_CHANGELOG}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${PARLIX_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  COMMENT "gzip changelog")
add_custom_target(parlix_changelog ALL DEPENDS ${PARLIX_CHANGELOG})
set(PARLIX_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/parlix)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/resources/debian/copyright
              ${PARLIX_CHANGELOG}
  DESTINATION ${PARLIX_DOCDIR})

add_custom_target(programs DEPENDS ${PARLIX_PROGRAMS} parlix_man parlix_changelog)
