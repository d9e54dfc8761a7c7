/*
 * Replaces the receivables of one payment line of a sale, identified by sale, letter and payment
 * form together. GerarParcelasCR first calls ExcluirParcelasCR and inserts the new installments
 * only if that returns an empty text; any other text is the reason a receivable was kept. Deletion
 * goes row by row, and where the bank has to be asked, that happens before the row is touched.
 */
#include "checkout/uParcelasCR.h"

#include "base/Excecoes.h"
#include "checkout/uFinanceiroVenda.h"
#include "checkout/uRegrasFinanceiro.h"
#include "data/module/uDados.h"
#include "data/module/uGanchosDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");

struct TParcelaGravada {
    qint64 Codigo = 0;
    QString Doc, Arquivo, Remessa;
};

// Copies the rows into memory, so the query is finished before the caller starts deleting and
// committing.
std::vector<TParcelaGravada> ParcelasDaLinha(db::Transacao& tr, const TParcelamentoCR& l)
{
    db::Consulta q(tr, QStringLiteral("select CODIGO, DOC, REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID from CRECEBER "
                                      "where FK_VENDA = :VENDA and CARTAO = :CARTAO and FPG_VENDA = :FORMA order by CODIGO"));
    q.param(QStringLiteral("VENDA"), l.Venda).param(QStringLiteral("CARTAO"), QString(l.Letra)).param(QStringLiteral("FORMA"), l.Forma);
    q.executar();
    std::vector<TParcelaGravada> r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoTexto().trimmed(), q.campo(2).comoTexto(),
                     q.campo(3).comoTexto().trimmed()});
    return r;
}

// True only when the write-off hook is set and NaCopia does not hold; with no ModoLocal the hook
// alone decides.
bool PerguntaAoBanco(const TDados& d)
{
    const auto& modo = d.Ganchos().ModoLocal;
    return bool(LigacoesServicos().BaixarBoletoDoTitulo) && !(modo && modo->NaCopia());
}

} // namespace

QString ExcluirParcelasCR(TDados& d, const TParcelamentoCR& l)
{
    auto& tr = d.Transacao();
    // A level above zero means the caller already has a unit open. The commit is then left to the
    // caller, since one made here would end that unit halfway.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    const auto parcelas = ParcelasDaLinha(tr, l);
    for (const TParcelaGravada& p : parcelas) {
        if (PerguntaAoBanco(d)) {
            QString motivo;
            bool baixou = false;
            // An exception and a false return end alike: the row stays, the loop stops and the
            // reason goes back. With three installments and the second refused, the first is gone
            // while the second and third remain.
            try {
                baixou = BaixarBoletoDoTitulo(p.Codigo, kArea, QStringLiteral("parcela ") + p.Doc, motivo);
            } catch (const std::exception& e) {
                motivo = QStringLiteral("Não foi possível baixar a cobrança no banco: ") + MensagemDaExcecao(e);
            }
            if (!baixou) {
                LogErro(kArea, QStringLiteral("parcela mantida: boleto nao baixado"),
                        QStringLiteral("venda %1 parcela %2: %3").arg(l.Venda).arg(p.Doc, motivo));
                return motivo;
            }
        }
        // The remittance is removed in the same level as its receivable, so that neither goes
        // without the other.
        db::EmUmNivel(tr, [&] {
            if (!p.Remessa.isEmpty())
                d.DeletaRemessa(p.Arquivo, p.Remessa);
            db::Consulta x(tr, QStringLiteral("delete from CRECEBER where CODIGO = :C"));
            x.param(QStringLiteral("C"), p.Codigo);
            x.executar();
        });
        // Each deletion stands alone: a refusal later on keeps the ones already gone gone.
        if (!naUnidadeDoChamador)
            d.ComitarConexao();
    }
    return {};
}

QString GerarParcelasCR(TDados& d, const TParcelamentoCR& l)
{
    // The old rows must go first: the new ones carry the same sale, letter and form, so
    // ParcelasDaLinha could not tell them apart afterwards.
    const QString recusa = ExcluirParcelasCR(d, l);
    if (!recusa.isEmpty())
        return recusa;
    const auto& e = d.qryEmpresa();
    // With the company query closed or empty, FKEMPRESA is written as null.
    const QVariant empresa = e.ativo() && !e.vazio() ? e.campo(QStringLiteral("CODIGO")).valor().comoVariant() : QVariant();
    // Read once, so all installments share the same DATA and the same base for their due dates.
    const QDate hoje = QDate::currentDate();
    auto& tr = d.Transacao();
    ComCodigoNovo(d, QStringLiteral("parcelas, venda %1").arg(l.Venda), [&] {
        for (const TParcelaPrazo& p : ParcelasAPrazo(l.Valor, l.Parcelas, l.Intervalo, hoje, l.Venda)) {
            // VALOR is bound once and fills both VALOR and VL_RESTANTE, because nothing has been
            // received yet. A seller of zero or less is stored as null.
            db::Consulta i(tr, QStringLiteral(
                "insert into CRECEBER (CODIGO, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, HISTORICO, DESCONTO, JUROS, "
                "VRECEBIDO, VL_RESTANTE, FPG_VENDA, ID_VENDEDOR, SITUACAO, REMESSA, REMESSA_REENVIAR, TIPO, CARTAO, "
                "FKEMPRESA, FK_VENDA) values (:CODIGO, :DATA, :CLIENTE, :DOC, :VALOR, :VENCIMENTO, :HISTORICO, 0, 0, 0, "
                ":VALOR, :FORMA, :VENDEDOR, 'A', 'N', 'S', :TIPO, :CARTAO, :EMPRESA, :VENDA)"));
            i.param(QStringLiteral("CODIGO"), d.Numerador(QStringLiteral("CRECEBER"), QStringLiteral("CODIGO")))
                .param(QStringLiteral("DATA"), hoje)
                .param(QStringLiteral("CLIENTE"), l.Cliente)
                .param(QStringLiteral("DOC"), p.Documento)
                .paramMoeda(QStringLiteral("VALOR"), p.Valor)
                .param(QStringLiteral("VENCIMENTO"), p.Vencimento)
                .param(QStringLiteral("HISTORICO"), QStringLiteral("REF.VENDA Nº%1").arg(l.Venda))
                .param(QStringLiteral("FORMA"), l.Forma)
                .param(QStringLiteral("VENDEDOR"), l.Vendedor > 0 ? QVariant(l.Vendedor) : QVariant())
                .param(QStringLiteral("TIPO"), TipoDoRecebivel(l.Letra))
                .param(QStringLiteral("CARTAO"), QString(l.Letra))
                .param(QStringLiteral("EMPRESA"), empresa)
                .param(QStringLiteral("VENDA"), l.Venda);
            i.executar();
        }
    });
    return {};
}

} // namespace kalvo
