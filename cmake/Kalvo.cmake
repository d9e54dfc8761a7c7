# Shared helpers of the build.

# kalvo_library(name SOURCES... [LIBS ...]): one library per src folder, included from src/.
function(kalvo_library nome)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${nome} STATIC ${A_SOURCES})
    target_include_directories(${nome} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${nome} PUBLIC ${A_LIBS})
    set_target_properties(${nome} PROPERTIES AUTOMOC ON)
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
    set_target_properties(${nome} PROPERTIES AUTOMOC ON)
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
