# Desktop integration, the man page and the Debian package.  The program, its
# defaults file and its manual are installed by src/.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quellmar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quellmar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Man pages and the changelog go compressed, without a timestamp, so that the
# same sources give the same package.
set(quellmar_docdir ${CMAKE_INSTALL_DATADIR}/doc/quellmar)
set(quellmar_packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${quellmar_packaging_out}/changelog @ONLY)
set(quellmar_gzipped)
foreach(source ${PROJECT_SOURCE_DIR}/docs/quellmar.1 ${PROJECT_SOURCE_DIR}/docs/quellmar-cli.1
               ${quellmar_packaging_out}/changelog)
  get_filename_component(name ${source} NAME)
  set(gzipped ${quellmar_packaging_out}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND gzip -9nc ${source} > ${gzipped}
                     DEPENDS ${source})
  list(APPEND quellmar_gzipped ${gzipped})
endforeach()
add_custom_target(quellmar_packaging_docs ALL DEPENDS ${quellmar_gzipped})
install(FILES ${quellmar_packaging_out}/quellmar.1.gz ${quellmar_packaging_out}/quellmar-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${quellmar_packaging_out}/changelog.gz
        DESTINATION ${quellmar_docdir})
# udev reads rules from /usr/lib/udev/rules.d, where the package puts it; under
# another prefix the manual says to copy it to /etc/udev/rules.d.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-quellmar-modemmanager.rules
        DESTINATION lib/udev/rules.d)

set(CPACK_PACKAGE_NAME quellmar)
set(CPACK_PACKAGE_VENDOR "Quellmar")
set(CPACK_PACKAGE_CONTACT "Quellmar <suporte@quellmar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and service tool for Fieldbeacon telemetry units")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Reads and writes the parameters of Fieldbeacon GPRS/GSM units, runs their\n diagnostics and sends firmware, over a serial port, a TCP relay or a modem.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries come from the binary's own links; the Qt platform plugins
# (loaded at run time) and the Portuguese Qt texts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
