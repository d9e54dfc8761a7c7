# Input fields, navigation and option rows of the theme kit.
kalvo_test(tema_campos LABEL gui
    SOURCES AmbienteQt.cpp tst_CaixaCampo.cpp tst_CampoLista.cpp tst_CampoData.cpp tst_AbasBS.cpp
            tst_OpcaoBS.cpp
    LIBS kalvo_shell_theme Qt6::Test)

# The data-aware twins against a real embedded database.
kalvo_test(tema_campos_db LABEL db
    SOURCES AmbienteQt.cpp tst_TemaDB.cpp
    LIBS kalvo_shell_theme kalvo_platform_db kalvo_test_support Qt6::Test
    FIXTURES banco)

# Renders the fields and navigation to a PNG for a look by eye; not a test.
add_executable(amostra_campos amostra_campos.cpp)
target_link_libraries(amostra_campos PRIVATE kalvo_shell_theme)
