/*
 * Builds the product search and looks after the links between a supplier's product codes and local
 * products. FiltroDaPesquisa turns the typed text into a where/order clause with named parameters,
 * or into a hint when there is nothing to run; DicaDaPesquisa words the result once the rows are
 * counted. The link functions work on XMLPRODUTO in the caller's transaction and do not commit.
 */
#include "catalogue/uPesquisaProduto.h"

#include "platform/db/Consulta.h"

#include <QRegularExpression>
#include <QStringList>

namespace kalvo {

QString SqlPesquisaProduto()
{
    return QStringLiteral("select codigo, codbarra, descricao, grupo, pr_venda from produto /*where*/");
}

// Keeps ASCII digits only: "789-10 A" gives "78910", and a text without digits gives an empty
// string.
QString AlgarismosDoTexto(const QString& aTexto)
{
    QString r;
    for (QChar c : aTexto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

TFiltroPesquisa FiltroDaPesquisa(TCampoPesquisa aCampo, const QString& aTexto, int aEmpresa, bool aSoAtivos)
{
    TFiltroPesquisa f;
    const QString texto = aTexto.trimmed();
    QString condicao, ordem;
    if (texto.isEmpty()) {
        ordem = QStringLiteral(" order by CODIGO rows %1").arg(kPrimeirosProdutos);
    } else if (aCampo == cpCodigo) {
        // Signs pass this test, so "-3" is treated as a number that matches no product, while
        // "12a" gets the hint about digits.
        static const QRegularExpression kInteiro(QStringLiteral("^[+-]?[0-9]+$"));
        if (!kInteiro.match(texto).hasMatch()) {
            f.Dica = QStringLiteral("O código aceita só números. Para procurar por texto, use Descrição.");
            return f;
        }
        // Digits beyond 64 bits are a number too, only out of range.
        bool cabe = false;
        const qint64 numero = texto.toLongLong(&cabe);
        // The upper bound is the largest 32-bit integer, so the int conversion below cannot cut
        // the value: 3000000000 stops here.
        if (!cabe || numero < 0 || numero > 2147483647) {
            f.Dica = QStringLiteral("Nenhum produto encontrado.");
            return f;
        }
        condicao = QStringLiteral("CODIGO = :PCOD");
        ordem = QStringLiteral(" order by CODIGO");
        f.Parametros.push_back({QStringLiteral("PCOD"), int(numero)});
    } else if (aCampo == cpCodigoBarras) {
        condicao = QStringLiteral("CODBARRA like :PBAR");
        ordem = QStringLiteral(" order by CODBARRA rows %1").arg(kLimitePesquisa);
        // The text is cut before the wildcard is added, so the wildcard always survives. A bar
        // code matches from its start, a description anywhere.
        f.Parametros.push_back({QStringLiteral("PBAR"), texto.left(kTamanhoCodigoBarras) + u'%'});
    } else {
        condicao = QStringLiteral("DESCRICAO like :PDES");
        ordem = QStringLiteral(" order by DESCRICAO rows %1").arg(kLimitePesquisa);
        f.Parametros.push_back({QStringLiteral("PDES"), u'%' + texto.left(kTamanhoDescricao) + u'%'});
    }
    QStringList extras;
    if (aEmpresa > 0) {
        extras << QStringLiteral("EMPRESA = :PEMP");
        f.Parametros.push_back({QStringLiteral("PEMP"), aEmpresa});
    }
    if (aSoAtivos)
        extras << QStringLiteral("ATIVO = 'S'");
    if (!condicao.isEmpty())
        extras << condicao;
    // Company 2, active only and code 15 give " where EMPRESA = :PEMP and ATIVO = 'S' and CODIGO =
    // :PCOD order by CODIGO". With no condition at all, only the ordering remains.
    f.Filtro = (extras.isEmpty() ? QString() : QStringLiteral(" where ") + extras.join(QStringLiteral(" and "))) + ordem;
    f.Executar = true;
    return f;
}

QString DicaDaPesquisa(bool aComTexto, int aLinhas)
{
    if (aLinhas == 0)
        return QStringLiteral("Nenhum produto encontrado.");
    // The query stops at the limit, so a result of exactly that size also reads as cut short.
    if (aComTexto && aLinhas >= kLimitePesquisa)
        return QStringLiteral("Mostrando os %1 primeiros. Refine a pesquisa.").arg(kLimitePesquisa);
    if (aComTexto)
        return QStringLiteral("%1 produto(s).").arg(aLinhas);
    return QStringLiteral("Primeiros %1 produtos. Digite para pesquisar.").arg(aLinhas);
}

bool ConferirVinculo(int aFornecedor, const QString& aProdutoFornecedor)
{
    return aFornecedor > 0 && !aProdutoFornecedor.trimmed().isEmpty();
}

qint64 VinculoExistente(db::Transacao& aTransacao, int aFornecedor, const QString& aProdutoFornecedor,
                        qint64 aProdutoLocal)
{
    // Looks for the same supplier and local product under a different supplier code; the code
    // given is excluded. The lowest CODIGO wins, and 0 means none.
    db::Consulta q(aTransacao, QStringLiteral("select first 1 CODIGO from XMLPRODUTO where ID_FORNECEDOR = :F and "
                                              "ID_PRODUTO_LOCAL = :P and ID_PRODUTO_FORN <> :C order by CODIGO"));
    q.param(QStringLiteral("F"), aFornecedor).param(QStringLiteral("P"), aProdutoLocal).param(QStringLiteral("C"),
                                                                                               aProdutoFornecedor);
    q.executar();
    return q.vazia() ? 0 : q.campo(0).comoInteiro();
}

void ExcluirVinculo(db::Transacao& aTransacao, qint64 aCodigo)
{
    db::Consulta q(aTransacao, QStringLiteral("delete from XMLPRODUTO where CODIGO = :C"));
    q.param(QStringLiteral("C"), aCodigo);
    q.executar();
}

} // namespace kalvo
