# The Debian package (scripts/package.sh): CPack's DEB generator over the
# install step. Dependencies come from the shared libraries (dpkg-shlibdeps)
# plus what no library names: Qt's X11 platform plugin and the fonts of the
# printed sheets. The MIME, desktop and icon caches are refreshed by the
# Debian triggers of shared-mime-info, desktop-file-utils and the icon
# theme, so the package needs no maintainer scripts.
set(QM_MAINTAINER "The Quaymark developers <maintainers@quaymark.example>")

# Debian wants a copyright file and a compressed changelog beside the package.
execute_process(COMMAND date -u -R -d "${QM_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE QM_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(qm_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quaymark)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quaymark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo-finish timing of regatta heats")
# The extended description; CPack indents it and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION "Quaymark opens the capture file of a regatta heat (KV2 files with DV frames
stamped by the capture computer's clock, and AVI, VDV and raw DV files),
shows it field by field with the time of every field from the heat start,
and lets the operator time every boat on the goal line. Results are stored
in the capture file, ranked, exported as CSV and XML result files and
printed on result sheets with photo-finish pictures.

The package holds the desktop program quaymark, the command-line tool
qmtool and the trace viewer qmtrace.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.quaymark.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
