#pragma once

#include <QString>

namespace kalvo {

namespace db {
class Transacao;
}

struct TProdutoConflito {
    bool Existe = false; // another product has the value
    QString Codigo;
    QString Descricao;
};

// The two columns a duplicate is looked for in; a column name is never taken from a text.
enum class TCampoConflito { CodigoBarras, Descricao };

// Another product (a code other than aCodigoAtual) whose column equals aValor exactly: no
// trimming, no case folding. Database failures reach the caller.
void BuscarConflitoProduto(db::Transacao& aTransacao, TCampoConflito aCampo, const QString& aValor,
                           qint64 aCodigoAtual, TProdutoConflito& aConflito);
void ConflitoDeCodigoBarras(db::Transacao& aTransacao, const QString& aCodigoBarras, qint64 aCodigoAtual,
                            TProdutoConflito& aConflito);
void ConflitoDeDescricao(db::Transacao& aTransacao, const QString& aDescricao, qint64 aCodigoAtual,
                         TProdutoConflito& aConflito);

} // namespace kalvo
