// Stock increment and price history of a product. None of these commits: they run in the
// caller's unit of work (a statement outside one ends by itself, as every statement does).

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "log/uLogOperacao.h"

#include <QDate>

namespace kalvo {

void TDados::AtualizaEstoque(double Qtd, qint64 IdProduto)
{
    auto& q = qryExecute();
    q.fechar();
    // Services never move; a kit moves only when it is manufactured (else its components move).
    q.definirSql(QStringLiteral(
        "update PRODUTO set QTD_ATUAL = coalesce(QTD_ATUAL, 0) + :QTD where CODIGO = :PRODUTO "
        "and coalesce(SERVICO, 'N') = 'N' and (coalesce(COMPOSICAO, 'N') <> 'S' or FABRICADO = 'S')"));
    q.param(QStringLiteral("QTD"), db::Valor::moeda(Currency::FromDouble(Qtd)));
    q.param(QStringLiteral("PRODUTO"), IdProduto);
    q.executar();
}

bool TDados::GravaUltimoPreco(qint64 IdProduto, Currency UltimoPreco)
{
    const QString area = QStringLiteral("Produtos");
    try {
        const qint64 codigo = Numerador(QStringLiteral("PROD_ULTIMOS_PRECOS"), QStringLiteral("CODIGO"));
        db::Consulta i(Transacao(), QStringLiteral(
            "insert into PROD_ULTIMOS_PRECOS (CODIGO, FKPRODUTO, ULTIMO_PRECO, DT_ULTIMO_PRECO, USUARIO) "
            "values (:CODIGO, :PRODUTO, :PRECO, :DATA, :USUARIO)"));
        i.param(QStringLiteral("CODIGO"), codigo);
        i.param(QStringLiteral("PRODUTO"), IdProduto);
        i.paramMoeda(QStringLiteral("PRECO"), UltimoPreco);
        i.param(QStringLiteral("DATA"), QDate::currentDate());
        i.param(QStringLiteral("USUARIO"), vUsuario.left(30));
        i.executar();
        LogInfo(area, QStringLiteral("preco anterior no historico"),
                QStringLiteral("produto %1 | %2").arg(IdProduto).arg(UltimoPreco.ToString(2, false)));
        return true;
    } catch (const std::exception& e) {
        LogErro(area, QStringLiteral("preco anterior fora do historico"),
                QStringLiteral("produto %1 | %2").arg(IdProduto).arg(MensagemDe(e)));
        return false;
    }
}

bool TDados::DeletarUltimoPreco(qint64 IdProduto)
{
    try {
        db::Consulta d(Transacao(), QStringLiteral("delete from PROD_ULTIMOS_PRECOS where FKPRODUTO = :PRODUTO"));
        d.param(QStringLiteral("PRODUTO"), IdProduto);
        d.executar();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kalvo
