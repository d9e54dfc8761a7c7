#pragma once

namespace kalvo {

// A SQL file of db/ compiled into the tool ("base/10_sistema.sql", ...).
struct ScriptEmbutido {
    const char* nome;
    const char* dados;
    int tamanho;
};

// Terminated by an entry whose nome is null; in file-name order within each folder.
extern const ScriptEmbutido scriptsEmbutidos[];

} // namespace kalvo
