#pragma once

#include "platform/db/ConjuntoDados.h"

namespace kalvo::db {

// A dataset whose rows live only in memory: fields are declared by the program, and closing
// it drops the rows.
class TabelaMemoria : public ConjuntoDados {
public:
    TabelaMemoria();
    ~TabelaMemoria() override;

    // Before opening.
    void adicionarCampo(const QString& nome, TipoCampo tipo, int tamanho = 0, int escala = 0);
    // Drops every row, keeping the table open.
    void esvaziar();

protected:
    void lerDados(std::vector<DefinicaoCampo>& campos, std::vector<std::vector<Valor>>& linhas) override;

private:
    std::vector<DefinicaoCampo> definicoes_;
};

} // namespace kalvo::db
