# Shared helpers of the build.

# kalvo_library(name [MOC] SOURCES... [PUBLIC ...] [PRIVATE ...]): one library per src folder.
# PUBLIC names what the library's headers need, so its users get it too; PRIVATE what only its
# .cpp files need (still linked, but its include paths stay here). MOC runs the meta-object
# compiler; a library whose sources or their headers declare Q_OBJECT without it stops here.
function(kalvo_library nome)
    cmake_parse_arguments(A "MOC" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(A_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kalvo_library(${nome}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
    endif()
    if(KALVO_BIBLIOTECAS_COMPARTILHADAS)
        add_library(${nome} SHARED ${A_SOURCES})
    else()
        add_library(${nome} STATIC ${A_SOURCES})
    endif()
    target_include_directories(${nome} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    set_property(GLOBAL APPEND PROPERTY KALVO_ALVOS_PCH ${nome})
    set_property(GLOBAL APPEND PROPERTY KALVO_BIBLIOTECAS ${nome})
    target_link_libraries(${nome} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
    _kalvo_declara_qobject(tem "${A_SOURCES}")
    if(A_MOC)
        if(NOT tem)
            message(WARNING "kalvo_library(${nome}): MOC given but no source declares Q_OBJECT")
        endif()
        set_target_properties(${nome} PROPERTIES AUTOMOC ON)
    elseif(tem)
        message(FATAL_ERROR "kalvo_library(${nome}): ${tem} declares Q_OBJECT; add MOC")
    endif()
endfunction()

# Sets var to the first of the sources (or the header beside each) that declares a meta-object.
function(_kalvo_declara_qobject var fontes)
    foreach(fonte IN LISTS fontes)
        cmake_path(ABSOLUTE_PATH fonte BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        cmake_path(REPLACE_EXTENSION fonte LAST_ONLY .h OUTPUT_VARIABLE cabecalho)
        foreach(arq IN ITEMS ${fonte} ${cabecalho})
            if(EXISTS ${arq})
                file(STRINGS ${arq} achou REGEX "^[ 	]*Q_(OBJECT|GADGET|NAMESPACE)")
                if(achou)
                    set(${var} ${arq} PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set(${var} "" PARENT_SCOPE)
endfunction()

# Embeds the program version in its own ELF section, which VersaoDoArquivo reads.
function(kalvo_versao alvo versao)
    set(arq ${CMAKE_CURRENT_BINARY_DIR}/${alvo}_versao.c)
    string(MAKE_C_IDENTIFIER ${alvo} ident)
    file(CONFIGURE OUTPUT ${arq} CONTENT
"__attribute__((used, section(\".kalvo_versao\")))
const char kalvo_versao_${ident}[] = \"KALVOVER:${versao}\";
")
    target_sources(${alvo} PRIVATE ${arq})
endfunction()

# kalvo_test(name LABEL label SOURCES... LIBS... [FIXTURES ...]): one GoogleTest program, named
# <folder>_<unit> (so `ctest -R '^data_'` runs a folder), from files named tst_<Unit>.cpp.
function(kalvo_test nome)
    cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS;FIXTURES" ${ARGN})
    add_executable(${nome} ${A_SOURCES})
    target_link_libraries(${nome} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # The meta-object compiler only where a test declares a meta-object (it costs every build).
    _kalvo_declara_qobject(tem "${A_SOURCES}")
    if(tem)
        set_target_properties(${nome} PROPERTIES AUTOMOC ON)
    endif()
    # The test precompiled header carries ImprimirQt.h; without it, it is included by hand.
    if(KALVO_CABECALHOS_PRECOMPILADOS)
        set_property(GLOBAL APPEND PROPERTY KALVO_ALVOS_PCH ${nome})
        set_target_properties(${nome} PROPERTIES KALVO_TESTE ON)
    else()
        target_compile_options(${nome} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/ImprimirQt.h)
    endif()
    # The shared helpers (failure text, program folder, Qt environment) are headers there.
    target_include_directories(${nome} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${nome} COMMAND ${nome})
    set_tests_properties(${nome} PROPERTIES LABELS "${A_LABEL}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALVO_TEST_TEMPLATE_DIR=${KALVO_TEST_TEMPLATE_DIR}")
    if(A_FIXTURES)
        set_tests_properties(${nome} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
    endif()
endfunction()

# Adds an environment variable to a test (paths of built programs go this way, not as
# compile definitions, so a clone in another folder still hits the compiler cache).
function(kalvo_test_env nome valor)
    set_property(TEST ${nome} APPEND PROPERTY ENVIRONMENT "${valor}")
endfunction()

# Precompiled headers: the standard and Qt Core headers nearly every unit reads, built once in
# three flavours (plain, with the widgets, with GoogleTest for the tests) and reused by every
# library and test. They are built without Qt's QT_<MODULE>_LIB definitions (which no header
# inside reads), so one of them fits every target whatever Qt modules it links; targets that do
# not see Qt at all, and C sources, compile without them.
set(KALVO_PCH_BASE <algorithm> <chrono> <cmath> <functional> <map> <memory> <mutex> <optional>
    <set> <stdexcept> <string> <thread> <utility> <vector>
    <QByteArray> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList>
    <QMap> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QTemporaryDir>
    <QTime> <QTimer> <QVariant>)
set(KALVO_PCH_TELAS <QApplication> <QCheckBox> <QColor> <QDialog> <QHeaderView> <QImage>
    <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPlainTextEdit> <QTabWidget> <QWidget>)

function(_kalvo_pch_alvo nome)
    add_library(${nome} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_vazio.cpp)
    set_target_properties(${nome} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_definitions(${nome} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    foreach(modulo IN ITEMS Core Gui Widgets)
        target_include_directories(${nome} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${modulo},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${nome} PRIVATE ${ARGN})
endfunction()

# Sets var to the targets reached from the given ones through their links, the given ones
# included (aliases as their real targets). USO_DE_COMPILACAO: only what compiling a given one
# uses (its own links and, beyond it, PUBLIC/INTERFACE ones); otherwise everything that is
# linked or loaded (PRIVATE links and $<LINK_ONLY:...> too).
function(_kalvo_ligados var)
    cmake_parse_arguments(P "USO_DE_COMPILACAO" "" "DE" ${ARGN})
    set(visitados "")
    set(fila ${P_DE})
    while(fila)
        list(POP_FRONT fila atual)
        if(atual MATCHES "^\\$<LINK_ONLY:(.*)>$")
            if(P_USO_DE_COMPILACAO)
                continue()
            endif()
            set(atual ${CMAKE_MATCH_1})
        endif()
        if(NOT TARGET ${atual})
            continue()
        endif()
        get_target_property(real ${atual} ALIASED_TARGET)
        if(real)
            set(atual ${real})
        endif()
        if(atual IN_LIST visitados)
            continue()
        endif()
        list(APPEND visitados ${atual})
        get_target_property(tipo ${atual} TYPE)
        set(ligados "")
        if(NOT tipo STREQUAL "INTERFACE_LIBRARY" AND (NOT P_USO_DE_COMPILACAO OR atual IN_LIST P_DE))
            get_target_property(ligados ${atual} LINK_LIBRARIES)
        endif()
        get_target_property(interface ${atual} INTERFACE_LINK_LIBRARIES)
        foreach(l IN LISTS ligados interface)
            if(l AND NOT l MATCHES "-NOTFOUND$")
                list(APPEND fila ${l})
            endif()
        endforeach()
    endwhile()
    set(${var} ${visitados} PARENT_SCOPE)
endfunction()

# Sets var to ON when compiling `alvo` uses any of the targets in `procurados`.
function(_kalvo_alcanca var alvo procurados)
    _kalvo_ligados(usados USO_DE_COMPILACAO DE ${alvo})
    set(achou OFF)
    foreach(p IN LISTS procurados)
        if(p IN_LIST usados)
            set(achou ON)
        endif()
    endforeach()
    set(${var} ${achou} PARENT_SCOPE)
endfunction()

# A shared library keeps its PRIVATE links to itself; a program that names a symbol of one of
# them still links it, as it did when the libraries were static (the headers stay private).
function(_kalvo_ligacoes_transitivas)
    get_property(bibliotecas GLOBAL PROPERTY KALVO_BIBLIOTECAS)
    foreach(b IN LISTS bibliotecas)
        get_target_property(ligados ${b} LINK_LIBRARIES)
        foreach(l IN LISTS ligados)
            if(l)
                set_property(TARGET ${b} APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:${l}>)
            endif()
        endforeach()
    endforeach()
endfunction()

function(kalvo_finalizar_alvos)
    if(KALVO_BIBLIOTECAS_COMPARTILHADAS)
        _kalvo_ligacoes_transitivas()
    endif()
    if(NOT KALVO_CABECALHOS_PRECOMPILADOS)
        return()
    endif()
    _kalvo_pch_alvo(kalvo_pch ${KALVO_PCH_BASE})
    _kalvo_pch_alvo(kalvo_pch_telas ${KALVO_PCH_BASE} ${KALVO_PCH_TELAS})
    _kalvo_pch_alvo(kalvo_pch_teste ${KALVO_PCH_BASE} <gtest/gtest.h> <gmock/gmock.h>
        ${PROJECT_SOURCE_DIR}/tests/support/ImprimirQt.h)
    target_link_libraries(kalvo_pch_teste PRIVATE GTest::gtest GTest::gmock)
    _kalvo_pch_alvo(kalvo_pch_teste_telas ${KALVO_PCH_BASE} ${KALVO_PCH_TELAS} <gtest/gtest.h>
        <gmock/gmock.h> ${PROJECT_SOURCE_DIR}/tests/support/ImprimirQt.h)
    target_link_libraries(kalvo_pch_teste_telas PRIVATE GTest::gtest GTest::gmock)
    get_property(alvos GLOBAL PROPERTY KALVO_ALVOS_PCH)
    foreach(alvo IN LISTS alvos)
        get_target_property(teste ${alvo} KALVO_TESTE)
        _kalvo_alcanca(qt ${alvo} "Qt6::Core")
        if(NOT qt)
            if(teste)
                target_compile_options(${alvo} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/ImprimirQt.h)
            endif()
            continue()
        endif()
        _kalvo_alcanca(telas ${alvo} "Qt6::Widgets")
        if(teste AND telas)
            set(pch kalvo_pch_teste_telas)
        elseif(teste)
            set(pch kalvo_pch_teste)
        elseif(telas)
            set(pch kalvo_pch_telas)
        else()
            set(pch kalvo_pch)
        endif()
        target_precompile_headers(${alvo} REUSE_FROM ${pch})
        get_target_property(fontes ${alvo} SOURCES)
        foreach(f IN LISTS fontes)
            if(f MATCHES "\\.c$")
                set_source_files_properties(${f} TARGET_DIRECTORY ${alvo} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endforeach()
    endforeach()
endfunction()
