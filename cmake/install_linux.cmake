# Installing Hedgerow on Linux (cmake --install, and the .deb built with
# cpack -G DEB): the program, its close helper in libexec, the desktop
# launcher, icons, AppStream metainfo and the man page. The helper is owned by
# root and the group hedgerow, mode 0750, with cap_net_admin+ep: set here when
# the install runs as root, otherwise the install prints the one command that
# does it. Nothing else of Hedgerow ever holds a capability.
include(GNUInstallDirs)

set(HEDGEROW_GROUP hedgerow)
set(HEDGEROW_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/hedgerow)
set(HEDGEROW_LINUX_ASSETS ${PROJECT_SOURCE_DIR}/assets/linux)

install(TARGETS hedgerow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# No one but the owner and the group may run it, even before the capability is set.
install(TARGETS hedgerow-close-helper RUNTIME DESTINATION ${HEDGEROW_HELPER_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
install(FILES ${HEDGEROW_LINUX_ASSETS}/org.example.hedgerow.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HEDGEROW_LINUX_ASSETS}/org.example.hedgerow.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${HEDGEROW_LINUX_ASSETS}/hedgerow.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${HEDGEROW_LINUX_ASSETS}/icons/hedgerow-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME hedgerow.png)
endforeach()
install(FILES ${HEDGEROW_LINUX_ASSETS}/hedgerow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The helper's group, owner, mode and capability, in that order (a change of
# owner clears the capability). Not while CPack stages the package: its
# maintainer scripts do it on the machine it is installed on.
install(CODE "
  set(helper \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HEDGEROW_HELPER_DIR}/hedgerow-close-helper\")
  if(IS_ABSOLUTE \"${HEDGEROW_HELPER_DIR}\")
    set(helper \"\$ENV{DESTDIR}${HEDGEROW_HELPER_DIR}/hedgerow-close-helper\")
  endif()
  set(command \"sudo groupadd -f --system ${HEDGEROW_GROUP} && sudo chown root:${HEDGEROW_GROUP} '\${helper}' && sudo chmod 0750 '\${helper}' && sudo setcap cap_net_admin+ep '\${helper}'\")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(CPACK_GENERATOR OR DEFINED ENV{DESTDIR})
    message(STATUS \"Close helper: its group and capability are set where the package is installed\")
  elseif(uid STREQUAL \"0\")
    execute_process(COMMAND sh -c \"getent group ${HEDGEROW_GROUP} >/dev/null || groupadd --system ${HEDGEROW_GROUP}\"
                    RESULT_VARIABLE failed)
    if(NOT failed)
      execute_process(COMMAND chown root:${HEDGEROW_GROUP} \${helper} RESULT_VARIABLE failed)
    endif()
    if(NOT failed)
      execute_process(COMMAND chmod 0750 \${helper} RESULT_VARIABLE failed)
    endif()
    if(NOT failed)
      execute_process(COMMAND setcap cap_net_admin+ep \${helper} RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(WARNING \"Could not set up the close helper; Hedgerow will not close connections. Run: \${command}\")
    else()
      message(STATUS \"Close helper: root:${HEDGEROW_GROUP} 0750 cap_net_admin+ep: \${helper}\")
      message(STATUS \"Members of the group ${HEDGEROW_GROUP} may close connections: sudo usermod -aG ${HEDGEROW_GROUP} USER, then log in again\")
    endif()
  else()
    message(STATUS \"Installed without root: to let Hedgerow close connections, run: \${command}\")
    message(STATUS \"then add each user who may close connections: sudo usermod -aG ${HEDGEROW_GROUP} USER, and log in again\")
  endif()
")

# The .deb: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME hedgerow)
set(CPACK_PACKAGE_VENDOR "The Hedgerow developers")
set(CPACK_PACKAGE_CONTACT "The Hedgerow developers <hedgerow@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Close TCP connections to blocked address ranges")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://hedgerow.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, passwd, xdg-utils")
# The group stays after a purge, as system groups do: files may still belong to it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${HEDGEROW_LINUX_ASSETS}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
