# Popup menu, button bars and the responsive footer.
kalvo_test(tema_rodape LABEL gui
    SOURCES AmbienteQt.cpp tst_MenuBS.cpp tst_RodapeBS.cpp
    LIBS kalvo_shell_theme Qt6::Test)

# Renders footers and the "Mais" menu to a PNG for a look by eye; not a test.
add_executable(amostra_rodape amostra_rodape.cpp)
target_link_libraries(amostra_rodape PRIVATE kalvo_shell_theme)
