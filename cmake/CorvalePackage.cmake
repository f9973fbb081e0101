# `cpack -G DEB` in the build folder: corvale_<version>_amd64.deb with the install target's
# files under /usr. The service unit is installed, not enabled: the administrator decides.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvale)
set(CPACK_PACKAGE_VENDOR "Corvale maintainers")
set(CPACK_PACKAGE_CONTACT "Corvale maintainers <maintainers@users.noreply.c-seed-ae8c4f29.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "staff telephone directory for an organisation's intranet")
# The synopsis comes from the summary; this is the extended description.
set(CPACK_PACKAGE_DESCRIPTION "Corvale keeps a staff telephone directory in one data file and serves
it to every browser on the network through its own HTTP server (port 81
by default). People list, search and sort the directory, add, change
and delete entries, and upload portrait photos, which Corvale scales
down to fit 120 by 120 pixels.
.
The package holds the headless server corvale-server, with a systemd
unit that runs it as a hardened service (installed, not enabled), and
the desktop console corvale, which shows the log and the switches and
imports a directory from a semicolon-separated file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Control files with the owner and permissions dpkg expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
