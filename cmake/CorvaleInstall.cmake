# What `cmake --install` puts under the prefix: both executables, the default pictures the
# first start copies into a new base folder, the desktop entry with its icons, the service
# unit and the documentation.
include(GNUInstallDirs)
# Installing (and cpack) needs only the two executables, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Named after the package, not the project (GNUInstallDirs would say "doc/Corvale").
set(CORVALE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvale)

# Relative to the prefix, so a test can install into a temporary folder.
set(CORVALE_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder of systemd system units, relative to the installation prefix")

install(TARGETS corvale corvale-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/tidewell.gif
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvale/pictures)

install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/corvale.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/corvale-48.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME corvale.png)

# The entry and the unit name the installed executables by their full path, so they are
# written at install time, when the prefix is known (`--prefix` may differ from the configured one).
install(CODE "
  set(CORVALE_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(CORVALE_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CORVALE_INSTALL_DOCDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/corvale.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/corvale.desktop\" @ONLY)
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/corvale-server.service.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/corvale-server.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvale-server.service DESTINATION ${CORVALE_SYSTEMD_UNIT_DIR})

# The change log compressed as Debian keeps it, without a time stamp so builds are repeatable.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
execute_process(COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${changelog} COMMAND_ERROR_IS_FATAL ANY)
foreach(page corvale.1 corvale-server.1)
  execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/${page}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
        DESTINATION ${CORVALE_INSTALL_DOCDIR})
