# The installed tool and its Debian package. `cmake --install` lays out the program folder
# the build stages (the tool, its command-line tool velkor and data/) under lib/velkor-tool,
# with the marker that makes both work in a per-user program folder, the two commands on the
# PATH, a desktop entry and an icon;
# `cpack` (in the build folder) makes the Debian package of the same files.
set(VELKOR_INSTALL_PROGRAM_DIR lib/velkor-tool)
set(_packaging ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS velkor-tool velkor RUNTIME DESTINATION ${VELKOR_INSTALL_PROGRAM_DIR})
# Fixed permissions, whatever the checkout's umask left: the scripts the tool starts are
# executable, everything else is read by all.
install(DIRECTORY ${VELKOR_DATA_DIR}/ DESTINATION ${VELKOR_INSTALL_PROGRAM_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  PATTERN updater.sh
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${_packaging}/velkor-tool.installed DESTINATION ${VELKOR_INSTALL_PROGRAM_DIR})
# The command is a relative link, so the tool still finds its program folder through
# /proc/self/exe and the installed tree can be moved (or unpacked anywhere) as a whole.
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  foreach(_command velkor-tool velkor)
    file(CREATE_LINK ../${VELKOR_INSTALL_PROGRAM_DIR}/\${_command} \"\${_bin}/\${_command}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/\${_command} -> ../${VELKOR_INSTALL_PROGRAM_DIR}/\${_command}\")
  endforeach()")
install(FILES ${_packaging}/velkor-tool.desktop DESTINATION share/applications)
install(FILES ${_packaging}/velkor-tool.png DESTINATION share/icons/hicolor/128x128/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor-tool)
set(CPACK_PACKAGE_VENDOR Velkor)
set(CPACK_PACKAGE_CONTACT "Velkor tool developers <tools@velkor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Service and provisioning tool for the Velkor ESP32-S3 J2534 pass-thru interfaces")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintenance scripts flash with esptool and show their output in a terminal.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "esptool, xterm | x-terminal-emulator")
include(CPack)
