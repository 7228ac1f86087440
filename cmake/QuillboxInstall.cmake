# `make install` (cmake --install): the program, its resource and help files, the desktop entry,
# the MIME type of note files and the icons, under CMAKE_INSTALL_PREFIX (and DESTDIR).
include(GNUInstallDirs)
set(qb_share ${PROJECT_BINARY_DIR}/share/quillbox)
set(qb_desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
install(TARGETS quillbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qb_share}/Quillbox.rsrc ${qb_share}/Help.quillbox DESTINATION ${CMAKE_INSTALL_DATADIR}/quillbox)
install(FILES ${qb_desktop}/org.quillbox.Quillbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${qb_desktop}/org.quillbox.Quillbox.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${qb_desktop}/org.quillbox.Quillbox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${qb_desktop}/application-x-quillbox-notes.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
# On the system itself (no staging folder) the MIME and icon caches are brought up to date.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(qb_update_mime update-mime-database)
    if(qb_update_mime)
      execute_process(COMMAND \${qb_update_mime} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    find_program(qb_update_icons gtk-update-icon-cache)
    if(qb_update_icons)
      execute_process(COMMAND \${qb_update_icons} -q -t \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
    endif()
  endif()")
