# The Debian package (`cmake --build build --target package`): the installation
# folder under /opt/kelb-xml-dududozid/, and what the desktop needs to offer the
# program: the launcher /usr/bin/dududozid, the menu entry, the icon, the
# AppStream data and the copyright file. Those lie outside the folder, so they
# are an install component of their own that a plain `cmake --install` leaves
# out: it keeps producing a portable folder.

set(DUDUDOZID_PACKAGE_PREFIX /opt/kelb-xml-dududozid)
set(DUDUDOZID_APP_ID de.kelb_labor.dududozid)
set(DUDUDOZID_RELEASE_DATE "2026-12-15" CACHE STRING "Release date of this version, for the AppStream data")
# The copyright line without its sign, for the package's copyright file.
string(REGEX REPLACE "^© *" "" DUDUDOZID_COPYRIGHT_HOLDER "${DUDUDOZID_COPYRIGHT}")
string(REGEX REPLACE "^[0-9]+ +" "" DUDUDOZID_DEVELOPER "${DUDUDOZID_COPYRIGHT_HOLDER}")

set(_package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${_package_dir})
file(CREATE_LINK ${DUDUDOZID_PACKAGE_PREFIX}/dududozid ${_package_dir}/dududozid SYMBOLIC)
configure_file(dist/linux/${DUDUDOZID_APP_ID}.metainfo.xml.in ${_package_dir}/${DUDUDOZID_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/linux/copyright.in ${_package_dir}/copyright @ONLY)

set(_desktop COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${_package_dir}/dududozid DESTINATION /usr/bin ${_desktop})
install(FILES dist/linux/${DUDUDOZID_APP_ID}.desktop DESTINATION /usr/share/applications ${_desktop})
install(FILES ${_package_dir}/${DUDUDOZID_APP_ID}.metainfo.xml DESTINATION /usr/share/metainfo ${_desktop})
install(FILES ${_package_dir}/copyright DESTINATION /usr/share/doc/kelb-xml-dududozid ${_desktop})
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES resources/pictures/png/dududozid_${_size}.png
    DESTINATION /usr/share/icons/hicolor/${_size}x${_size}/apps RENAME ${DUDUDOZID_APP_ID}.png ${_desktop})
endforeach()
install(FILES resources/pictures/svg/dududozid.svg
  DESTINATION /usr/share/icons/hicolor/scalable/apps RENAME ${DUDUDOZID_APP_ID}.svg ${_desktop})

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
# The libraries the program links to are found from the built program; the
# validator and Qt's platform plugins are loaded at run time and named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xmlstarlet, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/dist/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
