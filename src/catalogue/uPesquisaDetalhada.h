#pragma once

#include "base/Currency.h"

#include <QString>
#include <memory>
#include <vector>

namespace kalvo {

namespace db {
class Transacao;
}

// The detailed product search: six criteria, each adding one condition when not blank.
struct TCriteriosPesquisa {
    QString codigo;      // a whole number; any other text finds nothing
    QString descricao;   // the text patterns below follow the company's "por parte" switch
    QString referencia;
    QString localizacao;
    QString marca;       // the brand's description
    QString barra;       // compared whole
};

// The company's switches the search follows.
struct TChavesPesquisa {
    bool porParte = false;     // PESQUISA_POR_PARTE "S": the text may appear anywhere
    bool checaEstoque = true;  // CHECA_ESTOQUE_FISCAL other than "N": only products with stock
};
// The switches as the data module's company row holds them.
TChavesPesquisa ChavesDaEmpresa();

struct TLinhaPesquisa {
    qint64 codigo = 0;
    QString codBarra;
    QString descricao;
    QString referencia;
    Currency preco;
    double estoque = 0;
    QString marca; // empty for a product without a brand
};

// The LIKE pattern of a text criterion.
QString PadraoDoTexto(const QString& texto, bool porParte);

// One parameterised statement, prepared on first use and reopened with new values, so a search
// on every keystroke does not prepare again.
class TPesquisaDetalhada {
public:
    explicit TPesquisaDetalhada(db::Transacao& transacao);
    ~TPesquisaDetalhada();
    TPesquisaDetalhada(const TPesquisaDetalhada&) = delete;
    TPesquisaDetalhada& operator=(const TPesquisaDetalhada&) = delete;

    // The active products matching every non-blank criterion, by description; `quantas` > 0
    // takes only that many from row `primeira` (0 based), so a window can fill as it scrolls.
    std::vector<TLinhaPesquisa> Pesquisar(const TCriteriosPesquisa& criterios, const TChavesPesquisa& chaves,
                                          int primeira = 0, int quantas = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
