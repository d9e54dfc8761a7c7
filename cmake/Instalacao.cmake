# The installation: the programs, the internal libraries they load, the data a program folder
# gets, the menu entry and its icon; CPack makes the Debian package from the same rules.
#
#   bin/kalvo                  the launcher: picks the program folder and starts the program
#   bin/kalvo-db, kalvo-nfe    the command-line tools; bin/kalvo-demo opens a demo store
#   libexec/kalvo/kalvo        the program itself
#   lib/kalvo/                 the internal libraries (none in a build with static ones)
#   share/kalvo/               Relatorio/ and Schemas/, laid into the program folder by the
#                              launcher; demo/ for kalvo-demo

# `cmake --install` and `cpack` use what is built; neither builds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(KALVO_INSTALA_PROGRAMA ${CMAKE_INSTALL_LIBEXECDIR}/kalvo)
set(KALVO_INSTALA_BIBLIOTECAS ${CMAKE_INSTALL_LIBDIR}/kalvo)
set(KALVO_INSTALA_DADOS ${CMAKE_INSTALL_DATADIR}/kalvo)

# Sets var to our libraries that the targets load, directly or through one another.
function(_kalvo_bibliotecas_carregadas var)
    get_property(nossas GLOBAL PROPERTY KALVO_BIBLIOTECAS)
    _kalvo_ligados(ligados DE ${ARGN})
    set(achadas "")
    foreach(l IN LISTS ligados)
        if(l IN_LIST nossas)
            list(APPEND achadas ${l})
        endif()
    endforeach()
    set(${var} ${achadas} PARENT_SCOPE)
endfunction()

set(_programas kalvo-db kalvo-nfe)
install(TARGETS kalvo RUNTIME DESTINATION ${KALVO_INSTALA_PROGRAMA})
install(TARGETS ${_programas} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(KALVO_BIBLIOTECAS_COMPARTILHADAS)
    _kalvo_bibliotecas_carregadas(_bibliotecas kalvo ${_programas})
    install(TARGETS ${_bibliotecas} LIBRARY DESTINATION ${KALVO_INSTALA_BIBLIOTECAS} NAMELINK_SKIP)
    # Found beside one another and from each program's folder, wherever the tree is put.
    set_target_properties(${_bibliotecas} PROPERTIES INSTALL_RPATH "\$ORIGIN")
    file(RELATIVE_PATH _rel /${KALVO_INSTALA_PROGRAMA} /${KALVO_INSTALA_BIBLIOTECAS})
    set_target_properties(kalvo PROPERTIES INSTALL_RPATH "\$ORIGIN/${_rel}")
    file(RELATIVE_PATH _rel /${CMAKE_INSTALL_BINDIR} /${KALVO_INSTALA_BIBLIOTECAS})
    set_target_properties(${_programas} PROPERTIES INSTALL_RPATH "\$ORIGIN/${_rel}")
endif()

# The launcher and the demo find the program and the data relative to their own folder.
file(RELATIVE_PATH KALVO_REL_PROGRAMA /${CMAKE_INSTALL_BINDIR} /${KALVO_INSTALA_PROGRAMA})
file(RELATIVE_PATH KALVO_REL_DADOS /${CMAKE_INSTALL_BINDIR} /${KALVO_INSTALA_DADOS})
configure_file(${PROJECT_SOURCE_DIR}/scripts/kalvo.in ${CMAKE_BINARY_DIR}/instalacao/kalvo @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/scripts/kalvo-demo.in ${CMAKE_BINARY_DIR}/instalacao/kalvo-demo @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/instalacao/kalvo ${CMAKE_BINARY_DIR}/instalacao/kalvo-demo
    DESTINATION ${CMAKE_INSTALL_BINDIR})

# What the launcher lays into the program folder: the report layouts in "Relatorio"; the
# official schemas of the current layout at the top of "Schemas", the previous one in its own
# folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/reports/ DESTINATION ${KALVO_INSTALA_DADOS}/Relatorio)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/schemas/nfe/PL_010_V1.30/ DESTINATION ${KALVO_INSTALA_DADOS}/Schemas)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/schemas/nfe/PL_009_V4 DESTINATION ${KALVO_INSTALA_DADOS}/Schemas)
install(FILES ${PROJECT_SOURCE_DIR}/db/demo/KvNCM.json DESTINATION ${KALVO_INSTALA_DADOS}/demo)

install(FILES ${PROJECT_SOURCE_DIR}/share/kalvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/icons/kalvo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_tamanho 16 32 48 256)
    install(FILES ${PROJECT_SOURCE_DIR}/share/icons/kalvo-${_tamanho}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_tamanho}x${_tamanho}/apps RENAME kalvo.png)
endforeach()

# The Debian package. Its dependencies are the runtime packages by name: those the programs
# link against, and those loaded at run time (the Firebird client and embedded engine, Qt's
# translations and web process, the token module proxy, the fonts the screens are drawn
# with). tests/instalacao checks that every library the programs need comes from one of them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvo)
set(CPACK_PACKAGE_VERSION ${KALVO_VERSAO})
set(CPACK_PACKAGE_VENDOR Quorvant)
set(CPACK_PACKAGE_CONTACT "Suporte Kalvo <suporte@kalvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Frente de caixa e retaguarda de loja (NFC-e, NF-e, CF-e)")
set(CPACK_PACKAGE_DESCRIPTION "Kalvo is the point-of-sale and back-office program of a Brazilian shop: \
counter sales, the cash register, NFC-e, NF-e and CF-e fiscal documents, ESC/POS printing, products, \
people and receivables, over the store's Firebird database.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, \
libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), \
libqt6dbus6 (>= 6.4), libqt6multimedia6 (>= 6.4), libqt6webchannel6 (>= 6.4), \
libqt6webenginecore6 (>= 6.4), libqt6webenginecore6-bin (>= 6.4), libqt6webenginewidgets6 (>= 6.4), qt6-translations-l10n, \
libfbclient2, firebird3.0-server-core, \
libssl3 (>= 3.0), libxml2, libcurl4, libzip4, zlib1g, libqrencode4, libcups2, p11-kit-modules, \
fonts-noto-core, fonts-dejavu-core")
# kalvo-demo makes the demo company's certificate with the openssl command.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssl")
# The store's database server runs on the server computer, not necessarily on a register.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
include(CPack)
