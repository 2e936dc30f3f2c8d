# The Debian package: one self-contained program folder under /opt plus what
# the desktop needs to find it (entries, the job-file type, icons, commands on
# PATH). The program folder comes from the install rules of the programs;
# this file adds the help pages, the UDF source folders and the desktop side.
#
#   cpack --config build/<preset>/CPackConfig.cmake   ->  tornivo_<version>_amd64.deb

set(TN_PASTA_PROGRAMA /opt/tornivo)

# Help pages: Tornivo opens ajuda/Tornivo.html beside the program.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION ajuda
        PATTERN "*.sh" EXCLUDE)

# The UDF copier copies every file of these folders into the server, so
# nothing but libraries may go inside; their note lives beside them.
foreach(plataforma linux32 linux64)
  install(DIRECTORY DESTINATION udf_${plataforma})
  if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/udf/udf_${plataforma})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/udf/udf_${plataforma}/
            DESTINATION udf_${plataforma})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/udf/udf_LEIA-ME.txt DESTINATION .)

# Desktop side, outside the program folder: only the package installs it
# (a hand install into a prefix must not write under /usr).
set(TN_LINUX ${CMAKE_SOURCE_DIR}/packaging/linux)
foreach(programa tornivo fendral)
  configure_file(${TN_LINUX}/${programa}.desktop.in
                 ${CMAKE_BINARY_DIR}/packaging/${programa}.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${programa}.desktop
          DESTINATION /usr/share/applications COMPONENT desktop EXCLUDE_FROM_ALL)
  install(FILES ${TN_LINUX}/${programa}.svg
          DESTINATION /usr/share/icons/hicolor/scalable/apps COMPONENT desktop EXCLUDE_FROM_ALL)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
  file(CREATE_LINK ${TN_PASTA_PROGRAMA}/${programa} ${CMAKE_BINARY_DIR}/packaging/bin/${programa}
       SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/bin/${programa}
          DESTINATION /usr/bin COMPONENT desktop EXCLUDE_FROM_ALL)
endforeach()
# Manual pages, the copyright file and the changelog, compressed as Debian
# wants them (gzip -9n: no name or time stamp inside, so builds repeat).
set(TN_VERSAO ${PROJECT_VERSION})
set(TN_DOC ${CMAKE_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${TN_DOC})
foreach(pagina tornivo.1 fendral.1)
  configure_file(${TN_LINUX}/man/${pagina} ${TN_DOC}/${pagina} @ONLY)
endforeach()
configure_file(${TN_LINUX}/changelog.in ${TN_DOC}/changelog @ONLY)
foreach(arquivo tornivo.1 fendral.1 changelog)
  execute_process(COMMAND gzip -9nf ${TN_DOC}/${arquivo} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${TN_DOC}/tornivo.1.gz ${TN_DOC}/fendral.1.gz
        DESTINATION /usr/share/man/man1 COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${TN_DOC}/changelog.gz ${TN_LINUX}/copyright
        DESTINATION /usr/share/doc/tornivo COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${TN_LINUX}/tornivo-mime.xml RENAME tornivo.xml
        DESTINATION /usr/share/mime/packages COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${TN_LINUX}/application-x-tornivo.svg
        DESTINATION /usr/share/icons/hicolor/scalable/mimetypes COMPONENT desktop EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tornivo)
set(CPACK_PACKAGE_VENDOR "Mirvane")
set(CPACK_PACKAGE_CONTACT "Suporte Mirvane <suporte@mirvane.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Backup e reparo de bancos Firebird do Mirvane")
set(CPACK_PACKAGE_DESCRIPTION
    "Tornivo faz o backup dos bancos Firebird (gbak) e das pastas do Mirvane em\n"
    "arquivos ZIP ou 7z, copia para outras pastas, envia por FTP e por e-mail,\n"
    "restaura ao final, agenda a execução diária e hiberna ao terminar.\n"
    "Fendral verifica e corrige bancos com o gfix, recupera por backup e\n"
    "restauração tolerantes, reconstrói com outro tamanho de página e ajusta o\n"
    "firebird.conf.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${TN_PASTA_PROGRAMA})
set(CPACK_STRIP_FILES ON)
# The package carries the program folder and the desktop side, in one .deb.
set(CPACK_COMPONENTS_ALL Unspecified desktop)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line of the Description field itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# Libraries the programs link come from dpkg-shlibdeps; what they load or
# start at run time is listed by hand: the Qt plugins (window system and
# the Firebird SQL driver), Firebird's tools and embedded engine for local
# files, 7-Zip, the browser opener for help, the desktop databases for the
# job-file type, crontab for the scheduled run and Qt's own Portuguese texts
# (dialogs, edit menus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-ibase, libfbclient2, firebird3.0-utils, firebird3.0-server-core, 7zip, xdg-utils, desktop-file-utils, shared-mime-info, cron | cron-daemon, qt6-translations-l10n")
# Without a desktop environment xdg-open learns a file's type from the
# mimetype tool of libfile-mimeinfo-perl; without it a .tnv is just text.
# (qt6-translations-l10n is a dependency above: without it Qt's own texts,
# the Sim/Não of every question and the file picker, stay in English.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server, libib-util, libfile-mimeinfo-perl")

include(CPack)
