# The Debian package: `cpack -G DEB` in the build folder packs the installed files for /usr,
# with Debian's own files beside them (the copyright in Debian's format, the changelog), and
# the programs in /usr/games, as Debian keeps those of section games (packaging/stage.cmake).
#
# lintian passes it without an error or a warning (tests/package_test.sh checks). What it
# says below that, and why it stays:
# - hardening-no-bindnow, hardening-no-fortify-functions: only for a package made from a
#   build other than Release (the README's steps make a Release build, which has both).
# - spelling-error-in-binary "mor": a chance run of bytes in the machine code, no text.
# The contact is the project's address on its code host.

set(QUARNEL_CONTACT "The Quarnel developers <quarnel@users.noreply.github.com>")

# Debian's own files, in the package's documentation folder (also in a prefix's).
set(packed_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${packed_changelog} COMMAND_ERROR_IS_FATAL ANY)
install(FILES packaging/copyright ${packed_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR "The Quarnel developers")
set(CPACK_PACKAGE_CONTACT ${QUARNEL_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random star maps for Orbivex game masters")
# CPack puts the summary before these lines (at most 80 characters each).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quarnel makes a random star map for Orbivex, the twelve-race play-by-mail
space strategy game, and saves it as a FULL Report: one cluster of planets
for each race, twelve clusters in six pairs. It shows the map with figures
of its fairness. The window and the command-line program quarnel-cli make
the same report from the same values and seed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARNEL_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/stage.cmake)
# The libraries come from dpkg-shlibdeps; the window also needs Qt's platform plugins, which
# the Qt libraries only recommend, and speaks Russian in Qt's own texts with its translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
