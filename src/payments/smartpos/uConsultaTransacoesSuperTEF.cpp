/*
 * Lists the card payments that VENDAS_FPG holds for a period and describes one of them in text.
 * Atualizar reads the two dates, lets the payment module refresh the rows when asked, and replaces
 * FLinhas with what Consultar finds. Detalhes then works by index into that list, so a row number
 * means something only until the next Atualizar. This code only reads the database; the updating
 * is done by SincronizarPagamentosPeriodo. When the service fails, only fresh data is lost: the
 * stored rows are still listed and described.
 */
#include "payments/smartpos/uConsultaTransacoesSuperTEF.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo::smartpos {

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The service's ids are digits; the column also holds other solutions' codes, which must not
// break the comparison.
const char* const kDoSuperTef = "coalesce(CODIGOPAGAMENTO, '') similar to '0*[1-9][0-9]*'";

// The transaction is ensured before its reference is taken. It is shared through Dados, so the
// queries here use it and leave it open.
db::Transacao& Leitura()
{
    Dados->GarantirTransacaoLeitura();
    return Dados->TransacaoLeitura();
}

QString Reais(Currency v)
{
    return QStringLiteral("R$ ") + v.ToString(2, true);
}

} // namespace

// The first text stands for no filter in Atualizar. The others are compared with TEF_STATUS in
// full, ignoring case, so a changed text here stops matching the stored rows.
QStringList StatusDoFiltro()
{
    return {T("Todos"), T("Solicitado"), T("Pago"), T("Cancelado"), T("Cancelado/erro"), T("Recusado")};
}

QString TextoSemTransacao()
{
    return T("Selecione uma transacao para visualizar os detalhes.");
}

// The first block comes from the database row alone and is complete without the service. The
// second is added only when a detail was obtained.
QString TextoDosDetalhes(const TTransacaoSuperTEF& t, const std::optional<Json>& detalhe)
{
    QStringList l{T("Resumo da transacao"),
                  QString(),
                  T("ID SuperTEF: ") + t.CodigoPagamento,
                  T("NSU: ") + t.NSU,
                  T("Valor: ") + Reais(t.ValorPagamento),
                  T("Bandeira: ") + t.Bandeira,
                  T("Tipo: ") + t.TipoPagamento,
                  T("Status: ") + t.TefStatus,
                  T("Autorizacao: ") + t.CodigoAutorizacao,
                  T("Comprovante/ID: ") + t.CodigoPagamento,
                  T("Rede: ") + t.Rede,
                  T("Titular: ") + t.DonoCartao,
                  T("Parcelas: ") + t.Parcelas};
    if (detalhe) {
        const Json& d = *detalhe;
        l << QString() << T("Detalhes sincronizados do SuperTEF")
          << T("Mensagem: ") + TDTSuperTEF::LerTexto(d, "payment_message");
        // Each group is tested on its own, so an answer with an order but no card data still shows
        // the order lines.
        if (const auto it = d.find("payment_order"); it != d.end() && it->is_object())
            l << T("Order ID: ") + TDTSuperTEF::LerTexto(*it, "order_id")
              << T("Descricao: ") + TDTSuperTEF::LerTexto(*it, "description")
              << T("POS: ") + TDTSuperTEF::LerTexto(*it, "pos_id");
        if (const auto it = d.find("payment_data"); it != d.end() && it->is_object())
            l << T("Adquirente: ") + TDTSuperTEF::LerTexto(*it, "acquirer_banco")
              << T("CNPJ adquirente: ") + TDTSuperTEF::LerTexto(*it, "acquirer_cnpj")
              << T("Data autorizacao: ") + TDTSuperTEF::LerTexto(*it, "authorization_date_time");
        l << T("Criado em: ") + TDTSuperTEF::LerTexto(d, "created_at");
    }
    return l.join(QStringLiteral("\r\n"));
}

TConsultaTransacoesSuperTEF::TConsultaTransacoesSuperTEF(TDMSuperTEF& modulo) : FModulo(modulo) {}

QStringList TConsultaTransacoesSuperTEF::CarregarBandeiras() const
{
    QStringList r{T("Todas")};
    // The inserted condition wants digits with at least one that is not zero: '00123' passes,
    // while '0', an empty code and 'AB12' do not. A null code becomes '' first and is left out
    // too.
    db::Consulta q(Leitura(), QStringLiteral("select distinct BANDEIRA from VENDAS_FPG where coalesce(BANDEIRA, '') "
                                             "<> '' and %1 order by BANDEIRA")
                                  .arg(QLatin1String(kDoSuperTef)));
    for (q.executar(); !q.eof(); q.proximo())
        r << q.campo(0).comoTexto();
    return r;
}

std::vector<TTransacaoSuperTEF> TConsultaTransacoesSuperTEF::Consultar(const QDate& inicio, const QDate& fim,
                                                                       const QString& bandeira, const QString& status)
{
    // DT_TEF is cut to its date, so both end days count in full, up to the last second. An empty
    // BANDEIRA or STATUS makes its own condition true and switches that filter off; otherwise the
    // comparison ignores case.
    db::Consulta q(Leitura(),
                   QStringLiteral("select CODIGO, VENDAS_MASTER, DT_TEF, DT_TEF_AUTORIZADO, NSU, VALORPAGAMENTO, "
                                  "BANDEIRA, case TIPO_TEF when '1' then 'Debito' when '2' then 'Credito' when '3' "
                                  "then 'PIX' when '4' then 'Voucher' else coalesce(TIPO_TEF, '') end, TEF_STATUS, "
                                  "CODIGOPAGAMENTO, CODIGOAUTORIZACAO, REDE, DONOCARTAO, PARCELAS from VENDAS_FPG "
                                  "where %1 and coalesce(FEZ_TEF, 'N') = 'S' and cast(DT_TEF as date) between "
                                  ":DATA_INI and :DATA_FIM and (cast(:BANDEIRA as varchar(30)) = '' or "
                                  "upper(BANDEIRA) = upper(cast(:BANDEIRA as varchar(30)))) and (cast(:STATUS as "
                                  "varchar(30)) = '' or upper(TEF_STATUS) = upper(cast(:STATUS as varchar(30)))) "
                                  "order by DT_TEF desc, CODIGO desc")
                       .arg(QLatin1String(kDoSuperTef)));
    q.param(QStringLiteral("DATA_INI"), inicio);
    q.param(QStringLiteral("DATA_FIM"), fim);
    q.param(QStringLiteral("BANDEIRA"), bandeira);
    q.param(QStringLiteral("STATUS"), status);
    std::vector<TTransacaoSuperTEF> r;
    for (q.executar(); !q.eof(); q.proximo()) {
        TTransacaoSuperTEF t;
        // The positions follow the order of the select list, so a column added in the middle
        // shifts each index after it.
        t.Codigo = q.campo(0).comoInteiro();
        t.VendasMaster = q.campo(1).comoInteiro();
        t.DtTef = q.campo(2).comoDataHora();
        t.DtTefAutorizado = q.campo(3).comoDataHora();
        t.NSU = q.campo(4).comoTexto();
        t.ValorPagamento = q.campo(5).comoMoeda();
        t.Bandeira = q.campo(6).comoTexto();
        t.TipoPagamento = q.campo(7).comoTexto().trimmed();
        t.TefStatus = q.campo(8).comoTexto();
        t.CodigoPagamento = q.campo(9).comoTexto();
        t.CodigoAutorizacao = q.campo(10).comoTexto();
        t.Rede = q.campo(11).comoTexto();
        t.DonoCartao = q.campo(12).comoTexto();
        t.Parcelas = q.campo(13).comoTexto();
        r.push_back(t);
    }
    return r;
}

// The dates are checked before anything is asked or replaced. A day that does not exist, such as
// 31/02, raises just like text that is no date; equal dates are accepted and mean a single day.
void TConsultaTransacoesSuperTEF::Atualizar(const QString& inicio, const QString& fim, const QString& bandeira,
                                            const QString& status, bool sincronizar)
{
    const QDate di = QDate::fromString(inicio.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!di.isValid())
        throw Exception(T("Informe uma data inicial valida."));
    const QDate df = QDate::fromString(fim.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!df.isValid())
        throw Exception(T("Informe uma data final valida."));
    if (di > df)
        throw Exception(T("A data final deve ser maior ou igual à data inicial."));
    if (sincronizar) {
        // Synchronising is an extra: its failure becomes a warning, if Avisar is set, and the
        // listing below goes on with the rows as stored.
        try {
            FModulo.SincronizarPagamentosPeriodo(di, df);
        } catch (const std::exception& e) {
            if (Avisar)
                Avisar(T("Atenção"),
                       T("Nao foi possivel sincronizar com o SuperTEF agora.\r\n") + MensagemDaExcecao(e));
        }
    }
    FLinhas =
        Consultar(di, df, bandeira == T("Todas") ? QString() : bandeira, status == T("Todos") ? QString() : status);
}

QString TConsultaTransacoesSuperTEF::Detalhes(int linha)
{
    if (linha < 0 || linha >= int(FLinhas.size()))
        return TextoSemTransacao();
    const TTransacaoSuperTEF& t = FLinhas[size_t(linha)];
    std::optional<Json> detalhe;
    // A code that is not a number converts to 0, so the service is asked only about a positive id.
    if (t.CodigoPagamento.toLongLong() > 0) {
        try {
            // False skips the wait between queries, as one row is asked for here, not polled.
            detalhe = FModulo.GetPaymentDetail(int(t.CodigoPagamento.toLongLong()), false);
        } catch (const std::exception&) {
            // Without the detail the text falls back to the row's own data, with no warning.
            detalhe.reset();
        }
    }
    return TextoDosDetalhes(t, detalhe);
}

} // namespace kalvo::smartpos
