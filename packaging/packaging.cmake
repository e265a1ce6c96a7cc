# Installing the window with its desktop entry, icon and the man page of
# tolvane-cli, and the Debian package of both programs (`cpack -G DEB` in the
# build folder). Included from app/qt/CMakeLists.txt, once tolvane exists.
include(GNUInstallDirs)

set(TOLVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS tolvane RUNTIME DESTINATION bin)
install(FILES ${TOLVANE_PACKAGING_DIR}/tolvane.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${TOLVANE_PACKAGING_DIR}/tolvane.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

# Man pages go compressed, as Debian keeps them.
set(TOLVANE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/tolvane-cli.1.gz)
add_custom_command(
    OUTPUT ${TOLVANE_MAN_PAGE}
    COMMAND gzip -9 -n -c ${TOLVANE_PACKAGING_DIR}/tolvane-cli.1 > ${TOLVANE_MAN_PAGE}
    DEPENDS ${TOLVANE_PACKAGING_DIR}/tolvane-cli.1
    COMMENT "Compressing the man page of tolvane-cli"
    VERBATIM)
add_custom_target(tolvane_man_page ALL DEPENDS ${TOLVANE_MAN_PAGE})
install(FILES ${TOLVANE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "salvage QSOs from damaged Logger32 logs into ADIF")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvane scans a damaged Logger32 log (.isd) byte by byte for its QSO records and writes every record it can decode as an ADIF line (.adi) that logging programs can import. It comes as a small window (tolvane) and as a command-line tool for batch use (tolvane-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt, the C++ runtime) as dpkg-shlibdeps
# finds them; it needs dpkg-dev. The X11 platform plugin comes with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
