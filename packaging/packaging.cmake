# Installing Tolvane on Linux and its Debian package (`cpack -G DEB` in the
# build folder, or scripts/release). Included from the top level after the
# front ends, whichever of them were built: tolvane-cli always, the window
# with its desktop entry, icon, MIME type, AppStream data and man page when
# it was built. Without the window the package is tolvane-cli alone.
include(GNUInstallDirs)

set(TOLVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOLVANE_PACKAGING_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
# The AppStream id, which also names the desktop entry.
set(TOLVANE_APP_ID org.example.Tolvane)

if(TARGET tolvane)
    set(TOLVANE_PACKAGE_NAME tolvane)
else()
    set(TOLVANE_PACKAGE_NAME tolvane-cli)
endif()
set(TOLVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TOLVANE_PACKAGE_NAME})

# The changelog's newest entry names the version being built.
file(STRINGS ${TOLVANE_PACKAGING_DIR}/changelog TOLVANE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TOLVANE_CHANGELOG_TOP MATCHES "^tolvane \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}: ${TOLVANE_CHANGELOG_TOP}")
endif()

# Man pages and the changelog go compressed, as Debian keeps them; -n keeps
# the time out of the archive, so a rebuild gives the same bytes.
function(tolvane_gzip_file source compressed)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND gzip -9 -n -c ${source} > ${compressed}
        DEPENDS ${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
endfunction()

set(TOLVANE_COMPRESSED_FILES)
foreach(program tolvane-cli tolvane)
    if(NOT TARGET ${program})
        continue()
    endif()
    configure_file(${TOLVANE_PACKAGING_DIR}/${program}.1 ${TOLVANE_PACKAGING_BUILD_DIR}/${program}.1 @ONLY)
    tolvane_gzip_file(${TOLVANE_PACKAGING_BUILD_DIR}/${program}.1 ${TOLVANE_PACKAGING_BUILD_DIR}/${program}.1.gz)
    list(APPEND TOLVANE_COMPRESSED_FILES ${TOLVANE_PACKAGING_BUILD_DIR}/${program}.1.gz)
    install(FILES ${TOLVANE_PACKAGING_BUILD_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

tolvane_gzip_file(${TOLVANE_PACKAGING_DIR}/changelog ${TOLVANE_PACKAGING_BUILD_DIR}/changelog.gz)
list(APPEND TOLVANE_COMPRESSED_FILES ${TOLVANE_PACKAGING_BUILD_DIR}/changelog.gz)
add_custom_target(tolvane_packaging_files ALL DEPENDS ${TOLVANE_COMPRESSED_FILES})

install(FILES ${TOLVANE_PACKAGING_BUILD_DIR}/changelog.gz DESTINATION ${TOLVANE_DOC_DIR})
install(FILES ${TOLVANE_PACKAGING_DIR}/copyright DESTINATION ${TOLVANE_DOC_DIR})

if(TARGET tolvane)
    install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${TOLVANE_PACKAGING_DIR}/tolvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications RENAME ${TOLVANE_APP_ID}.desktop)
    install(FILES ${TOLVANE_PACKAGING_DIR}/tolvane.svg
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
    install(FILES ${TOLVANE_PACKAGING_DIR}/tolvane-mime.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME tolvane.xml)
    configure_file(${TOLVANE_PACKAGING_DIR}/tolvane.metainfo.xml
                   ${TOLVANE_PACKAGING_BUILD_DIR}/${TOLVANE_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${TOLVANE_PACKAGING_BUILD_DIR}/${TOLVANE_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
endif()

# ---- The Debian package ---------------------------------------------------
set(CPACK_PACKAGE_NAME ${TOLVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tolvane")
set(CPACK_PACKAGE_CONTACT "Tolvane developers <tolvane@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description in lines Debian's tools show as they are (at most 80
# columns); CPack puts the summary before it.
if(TARGET tolvane)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "salvage QSOs from damaged Logger32 logs into ADIF")
    set(TOLVANE_FRONT_ENDS
        "It comes as a small window (tolvane) and as a command-line tool for\nbatch use (tolvane-cli).")
    # The window and the command line in one package; the package of the
    # command line alone installs the same program.
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS tolvane-cli)
else()
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "salvage QSOs from damaged Logger32 logs into ADIF (command line)")
    set(TOLVANE_FRONT_ENDS "This package holds the command-line tool (tolvane-cli) alone.")
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS tolvane)
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane scans a damaged Logger32 log (.isd) byte by byte for its QSO records
and writes every record it can decode as an ADIF line (.adi) that logging
programs can import. A record damaged part-way still yields the fields read
before the damage.
.
${TOLVANE_FRONT_ENDS}")

if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps knows only the libraries of the build machine's own
    # architecture: name what a C++ program of this Debian release needs.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
    else()
        message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: cpack would mislabel the package")
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
else()
    # The libraries the programs link (Qt, the C++ runtime) as dpkg-shlibdeps
    # finds them; it needs dpkg-dev. The X11 platform plugin comes with
    # libqt6gui6.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
