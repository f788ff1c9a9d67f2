# Assembles the installation folder beside the built executable, and the same
# layout for `cmake --install`: TOOLS/ with the validator link, its licence
# text and the help page, XSD/ with the sample schemas. The validator's own
# licence text is dist/TOOLS/License.txt; the package's full copyright file
# goes to TOOLS/licenses/.


set(XMLSTARLET_LICENSE /usr/share/doc/xmlstarlet/copyright CACHE FILEPATH
  "Licence text of the installed xmlstarlet package")
if(NOT EXISTS ${XMLSTARLET_LICENSE})
  message(FATAL_ERROR "Licence text of xmlstarlet not found at ${XMLSTARLET_LICENSE}")
endif()

file(GLOB_RECURSE DUDUDOZID_DIST_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/dist ${CMAKE_SOURCE_DIR}/dist/TOOLS/* ${CMAKE_SOURCE_DIR}/dist/XSD/*)

set(_dist_outputs)
foreach(_f IN LISTS DUDUDOZID_DIST_FILES)
  add_custom_command(OUTPUT ${DUDUDOZID_APPDIR}/${_f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/dist/${_f} ${DUDUDOZID_APPDIR}/${_f}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/${_f}
    VERBATIM)
  list(APPEND _dist_outputs ${DUDUDOZID_APPDIR}/${_f})
endforeach()

set(_xmlstarlet_copyright TOOLS/licenses/xmlstarlet-debian-copyright.txt)
add_custom_command(OUTPUT ${DUDUDOZID_APPDIR}/${_xmlstarlet_copyright}
  COMMAND ${CMAKE_COMMAND} -E copy ${XMLSTARLET_LICENSE} ${DUDUDOZID_APPDIR}/${_xmlstarlet_copyright}
  DEPENDS ${XMLSTARLET_LICENSE}
  VERBATIM)

add_custom_target(installation_folder ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DUDUDOZID_APPDIR}/TOOLS ${DUDUDOZID_APPDIR}/XSD
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${XMLSTARLET_EXECUTABLE} ${DUDUDOZID_APPDIR}/TOOLS/XML.EXE
  DEPENDS ${_dist_outputs} ${DUDUDOZID_APPDIR}/${_xmlstarlet_copyright}
  VERBATIM)

install(TARGETS dududozid dududozid-check RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/dist/TOOLS ${CMAKE_SOURCE_DIR}/dist/XSD DESTINATION .)
install(FILES ${XMLSTARLET_LICENSE} DESTINATION TOOLS/licenses RENAME xmlstarlet-debian-copyright.txt)
install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -E create_symlink
  ${XMLSTARLET_EXECUTABLE} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/TOOLS/XML.EXE)")
