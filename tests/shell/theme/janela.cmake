# Window chrome: dimming overlay, rounded windows, control names and the focus underline.
kalvo_test(tema_janela LABEL gui
    SOURCES AmbienteQt.cpp tst_JanelaTema.cpp
    LIBS kalvo_shell_theme Qt6::Test)
