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
    add_library(${nome} STATIC ${A_SOURCES})
    target_include_directories(${nome} PUBLIC ${PROJECT_SOURCE_DIR}/src)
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
    target_compile_options(${nome} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/ImprimirQt.h)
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
