# Writes a C++ source whose function FUNCAO returns the bytes of ENTRADA.
file(READ ${ENTRADA} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," corpo "${hex}")
string(REGEX REPLACE "(('[^']+',){32})" "\\1\n" corpo "${corpo}")
file(WRITE ${SAIDA}.tmp
"#include <QByteArray>\nnamespace kalvo {\nnamespace { const char dados[] = {${corpo} 0}; }\n"
"QByteArray ${FUNCAO}() { return QByteArray::fromRawData(dados, ${bytes}); }\n}\n")
file(COPY_FILE ${SAIDA}.tmp ${SAIDA} ONLY_IF_DIFFERENT)
