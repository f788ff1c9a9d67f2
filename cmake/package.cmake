# The Debian package (`cmake --build build --target package`): the installation
# folder under /opt/kelb-xml-dududozid/, and what the system needs to offer the
# program: the commands /usr/bin/dududozid and /usr/bin/dududozid-check, their
# manual pages, the menu entry, the icon, the AppStream data, the copyright file,
# the Debian changelog, lintian's overrides and the user service that watches
# an export folder. Those lie outside the folder, so
# they are an install component of their own that a plain `cmake --install`
# leaves out: it keeps producing a portable folder.

set(DUDUDOZID_PACKAGE_PREFIX /opt/kelb-xml-dududozid)
set(DUDUDOZID_APP_ID de.kelb_labor.dududozid)
set(DUDUDOZID_RELEASE_DATE "2026-12-15" CACHE STRING "Release date of this version, for the AppStream data")
# The copyright line without its sign, for the package's copyright file.
string(REGEX REPLACE "^© *" "" DUDUDOZID_COPYRIGHT_HOLDER "${DUDUDOZID_COPYRIGHT}")
string(REGEX REPLACE "^[0-9]+ +" "" DUDUDOZID_DEVELOPER "${DUDUDOZID_COPYRIGHT_HOLDER}")

# The release date as the Debian changelog writes it, and as the time stamp of
# the manual pages, so that a build on another day makes the same files.
execute_process(COMMAND date -u -R -d "${DUDUDOZID_RELEASE_DATE}" OUTPUT_VARIABLE DUDUDOZID_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u +%s -d "${DUDUDOZID_RELEASE_DATE}" OUTPUT_VARIABLE _release_epoch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)

set(_package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${_package_dir})
set(_commands dududozid dududozid-check)
foreach(_command IN LISTS _commands)
  file(CREATE_LINK ${DUDUDOZID_PACKAGE_PREFIX}/${_command} ${_package_dir}/${_command} SYMBOLIC)
endforeach()
configure_file(dist/linux/${DUDUDOZID_APP_ID}.metainfo.xml.in ${_package_dir}/${DUDUDOZID_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/linux/copyright.in ${_package_dir}/copyright @ONLY)
configure_file(dist/linux/changelog.Debian.in ${_package_dir}/changelog.Debian @ONLY)
execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${_package_dir}/changelog.Debian
  OUTPUT_FILE ${_package_dir}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

set(_desktop COMPONENT desktop EXCLUDE_FROM_ALL)
foreach(_command IN LISTS _commands)
  install(FILES ${_package_dir}/${_command} DESTINATION /usr/bin ${_desktop})
endforeach()
install(FILES dist/linux/${DUDUDOZID_APP_ID}.desktop DESTINATION /usr/share/applications ${_desktop})
install(FILES ${_package_dir}/${DUDUDOZID_APP_ID}.metainfo.xml DESTINATION /usr/share/metainfo ${_desktop})
install(FILES ${_package_dir}/copyright ${_package_dir}/changelog.Debian.gz
  DESTINATION /usr/share/doc/kelb-xml-dududozid ${_desktop})
# Watching an export folder as the user's own service (man dududozid-check, BEOBACHTEN).
install(FILES dist/linux/dududozid-beobachter@.service DESTINATION /usr/lib/systemd/user ${_desktop})
install(FILES dist/linux/lintian-overrides
  DESTINATION /usr/share/lintian/overrides RENAME kelb-xml-dududozid ${_desktop})
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES resources/pictures/png/dududozid_${_size}.png
    DESTINATION /usr/share/icons/hicolor/${_size}x${_size}/apps RENAME ${DUDUDOZID_APP_ID}.png ${_desktop})
endforeach()
install(FILES resources/pictures/svg/dududozid.svg
  DESTINATION /usr/share/icons/hicolor/scalable/apps RENAME ${DUDUDOZID_APP_ID}.svg ${_desktop})

# The manual pages are written for scdoc (dist/linux/man/*.scd) and made at
# build time where it is installed (Debian: scdoc). Without it the program and
# its folder still build, but the package cannot be made.
find_program(SCDOC_EXECUTABLE scdoc)
if(SCDOC_EXECUTABLE)
  set(_man_outputs)
  foreach(_command IN LISTS _commands)
    configure_file(dist/linux/man/${_command}.1.scd ${_package_dir}/man/${_command}.1.scd @ONLY)
    add_custom_command(OUTPUT ${_package_dir}/man/${_command}.1.gz
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE}
        -DSOURCE=${_package_dir}/man/${_command}.1.scd -DPAGE=${_package_dir}/man/${_command}.1
        -DSOURCE_DATE_EPOCH=${_release_epoch} -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
      DEPENDS ${_package_dir}/man/${_command}.1.scd ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
      COMMENT "Manual page ${_command}(1)"
      VERBATIM)
    list(APPEND _man_outputs ${_package_dir}/man/${_command}.1.gz)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${_man_outputs})
  install(FILES ${_man_outputs} DESTINATION /usr/share/man/man1 ${_desktop})
else()
  message(STATUS "scdoc not found: no manual pages, and no package (Debian: apt install scdoc)")
  install(CODE "message(FATAL_ERROR \"The manual pages need scdoc (Debian: apt install scdoc); configure again after installing it.\")"
    ${_desktop})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelb-xml-dududozid)
set(CPACK_PACKAGE_VENDOR "${DUDUDOZID_DEVELOPER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Installed with DESTDIR set to the package's staging root: the files with
# absolute destinations land there too, never on the building machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${DUDUDOZID_PACKAGE_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${DUDUDOZID_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified desktop)

set(CPACK_DEBIAN_PACKAGE_NAME kelb-xml-dududozid)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUDUDOZID_DEVELOPER} <${DUDUDOZID_SUPPORT_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DUDUDOZID_WEBSITE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prüfmodul für XML-Labordateien")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lädt eine XML-Labordatei, prüft sie mit XMLStarlet gegen eines der
installierten XML-Schemas und listet jeden Befund mit Zeile und Spalte.
Das Programm liegt in /opt/kelb-xml-dududozid; zusätzliche Schemas
gehören in dessen Ordner XSD.")
# The libraries the program links to are found from the built program. The
# validator and Qt's platform plugins are loaded at run time and named here, as
# are the German texts of Qt's and QScintilla's own dialogs and menus; xdg-open
# opens the help page and the support mail.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xmlstarlet, qt6-qpa-plugins, qt6-translations-l10n, libqscintilla2-qt6-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/dist/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
