# The Debian package, parlix_<version>_<arch>.deb: everything cmake/Install.cmake installs,
# under /usr. `scripts/package` builds it; its dependencies come from the binaries through
# dpkg-shlibdeps (package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ULVO Steuerungstechnik GmbH")
set(CPACK_PACKAGE_CONTACT "ULVO Steuerungstechnik GmbH <info@ulvo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.ulvo.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plant view serves Debian's chart library. The windows are laid out for Arial;
# Liberation Sans has its metrics and is the font the program asks for. Qt's own dialogs
# speak the language chosen with Qt's translations; a file manager knows parameter files by
# the MIME database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-chart.js, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, shared-mime-info")
# The history's remote as the README sets it up (git init --bare) needs the git program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "git")
# The first line is the synopsis; CPack indents the rest and turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "parameters of a sewing machine control: read, write, compare, print
Parlix PC Software is the desktop companion of the electronic control of an
industrial sewing machine: over an RS-232 line it reads, writes and compares
the control's numbered parameters, edits values within their limits, keeps
parameter sets as text files and prints them.

The package holds the window program parlix, parlix-cli, which runs the same
transfer commands from a script, and parlix-sim, a simulated control for
trying the program without a machine.")

include(CPack)
