# Themed data grid, grid painters and the selling screens' controls.
kalvo_test(tema_grade LABEL gui
    SOURCES AmbienteQt.cpp tst_PintoresGrade.cpp tst_GradeBS.cpp
    LIBS kalvo_shell_theme kalvo_platform_db Qt6::Test)

kalvo_test(tema_kalvo LABEL gui
    SOURCES AmbienteQt.cpp tst_TemaKalvo.cpp
    LIBS kalvo_shell_theme Qt6::Test)

kalvo_test(tema_grade_banco LABEL db
    SOURCES AmbienteQt.cpp tst_GradeBanco.cpp
    LIBS kalvo_shell_theme kalvo_test_support Qt6::Test
    FIXTURES banco)
