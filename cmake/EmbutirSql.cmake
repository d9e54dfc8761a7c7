# Writes a C++ source with the SQL files of db/ (ARQUIVOS, ';'-separated, relative to BASE)
# as a table of {name, bytes}, in the order given.
set(corpo "")
set(tabela "")
set(i 0)
foreach(arq IN LISTS ARQUIVOS)
    file(READ ${BASE}/${arq} hex HEX)
    string(LENGTH "${hex}" n)
    math(EXPR bytes "${n} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," dados "${hex}")
    string(REGEX REPLACE "(('[^']+',){32})" "\\1\n" dados "${dados}")
    string(APPEND corpo "const char a${i}[] = {${dados} 0};\n")
    string(APPEND tabela "    {\"${arq}\", a${i}, ${bytes}},\n")
    math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${SAIDA}.tmp
"#include \"ScriptsEmbutidos.h\"\nnamespace kalvo {\nnamespace {\n${corpo}}\n"
"const ScriptEmbutido scriptsEmbutidos[] = {\n${tabela}    {nullptr, nullptr, 0}};\n}\n")
file(COPY_FILE ${SAIDA}.tmp ${SAIDA} ONLY_IF_DIFFERENT)
