#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace kalvo {

namespace db {
class Transacao;
}

// The product search: its query with the mark the filter replaces, the filter a search text
// gives, the hint over the rows found, and the supplier links a pick may replace.
enum TCampoPesquisa { cpCodigo = 0, cpCodigoBarras = 1, cpDescricao = 2 };

inline constexpr int kPrimeirosProdutos = 200; // the list without text
inline constexpr int kLimitePesquisa = 500;    // barcode and description
inline constexpr int kTamanhoCodigoBarras = 19;
inline constexpr int kTamanhoDescricao = 98;

QString SqlPesquisaProduto(); // "select codigo, codbarra, descricao, grupo, pr_venda from produto /*where*/"

struct TFiltroPesquisa {
    bool Executar = false; // false: the list stays empty and Dica says why
    QString Dica;
    QString Filtro; // what replaces "/*where*/"
    std::vector<std::pair<QString, QVariant>> Parametros;
};
// aTexto already trimmed by the caller or not: it is trimmed here.
TFiltroPesquisa FiltroDaPesquisa(TCampoPesquisa aCampo, const QString& aTexto, int aEmpresa, bool aSoAtivos);
QString DicaDaPesquisa(bool aComTexto, int aLinhas);
QString AlgarismosDoTexto(const QString& aTexto);

// A pick checks the links only for a supplier and its code; without them nobody asked.
bool ConferirVinculo(int aFornecedor, const QString& aProdutoFornecedor);
// The first link of the supplier to the local product under another supplier code; 0 when none.
qint64 VinculoExistente(db::Transacao& aTransacao, int aFornecedor, const QString& aProdutoFornecedor,
                        qint64 aProdutoLocal);
void ExcluirVinculo(db::Transacao& aTransacao, qint64 aCodigo);

} // namespace kalvo
