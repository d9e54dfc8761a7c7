/*
 * Looks for one other product that already holds a given barcode or description and reports its
 * code and name. The two wrappers only choose the column; the shared function picks one of two
 * fixed SQL texts and runs it. It works in the caller's transaction, which it neither commits nor
 * rolls back.
 */
#include "catalogue/uProdutoConflito.h"

#include "platform/db/Consulta.h"

namespace kalvo {

void BuscarConflitoProduto(db::Transacao& aTransacao, TCampoConflito aCampo, const QString& aValor,
                           qint64 aCodigoAtual, TProdutoConflito& aConflito)
{
    // "=" pads with blanks in the engine; the lengths keep a trailing blank a difference.
    static const QString kPorCodigoBarras = QStringLiteral(
        "select codigo, descricao from produto where codbarra = cast(:valor as varchar(4000)) "
        "and char_length(codbarra) = char_length(cast(:valor as varchar(4000))) and codigo <> :cod");
    static const QString kPorDescricao = QStringLiteral(
        "select codigo, descricao from produto where descricao = cast(:valor as varchar(4000)) "
        "and char_length(descricao) = char_length(cast(:valor as varchar(4000))) and codigo <> :cod");
    // Cleared before the query, so a struct used before carries no old conflict when no row is
    // found or the query throws.
    aConflito = {};
    db::Consulta q(aTransacao, aCampo == TCampoConflito::CodigoBarras ? kPorCodigoBarras : kPorDescricao);
    q.param(QStringLiteral("valor"), aValor).param(QStringLiteral("cod"), aCodigoAtual);
    q.executar();
    if (q.vazia())
        return;
    // Only the first row is read; the select has no order, so with several matches which one is
    // reported is not fixed.
    aConflito.Existe = true;
    aConflito.Codigo = q.campo(0).comoTexto();
    aConflito.Descricao = q.campo(1).comoTexto();
}

void ConflitoDeCodigoBarras(db::Transacao& aTransacao, const QString& aCodigoBarras, qint64 aCodigoAtual,
                            TProdutoConflito& aConflito)
{
    BuscarConflitoProduto(aTransacao, TCampoConflito::CodigoBarras, aCodigoBarras, aCodigoAtual, aConflito);
}

void ConflitoDeDescricao(db::Transacao& aTransacao, const QString& aDescricao, qint64 aCodigoAtual,
                         TProdutoConflito& aConflito)
{
    BuscarConflitoProduto(aTransacao, TCampoConflito::Descricao, aDescricao, aCodigoAtual, aConflito);
}

} // namespace kalvo
