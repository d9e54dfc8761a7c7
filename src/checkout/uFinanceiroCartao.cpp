/*
 * Books a card payment in the cash book as rows of CAIXA, one entry per instalment plus an exit
 * row for its fee. The instalments come ready from ParcelasDoCartao; the code here picks the
 * account, the history text and the row type, and inserts through ComCodigoNovo, which repeats the
 * whole set of rows when a drawn code turns out to be taken. GerarFinanceiro calls it for lines
 * routed to credit or debit card.
 */
#include "checkout/uFinanceiroCartao.h"

#include "checkout/uFinanceiroVenda.h"
#include "checkout/uRegrasFinanceiro.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace kalvo {

namespace {

// With the company dataset closed or empty the answer is an invalid QVariant, so the row is bound
// without a value instead of reading a missing record.
QVariant CampoDaEmpresa(TDados& d, const char* coluna)
{
    const auto& e = d.qryEmpresa();
    if (!e.ativo() || e.vazio())
        return {};
    return e.campo(QString::fromLatin1(coluna)).valor().comoVariant();
}

} // namespace

void LancarCartaoNoCaixa(TDados& d, const TCartaoNoCaixa& l)
{
    // Worked out once, outside the repeated part, so every attempt inserts the same values and
    // dates.
    const auto parcelas = ParcelasDoCartao(l.Valor, l.Parcelas, l.Intervalo, l.Taxa, QDate::currentDate(), l.Credito,
                                           l.Dias);
    const QVariant empresa = CampoDaEmpresa(d, "CODIGO");
    // Credit rows go to the general cash account when the form names none; debit rows keep the
    // form's account as it stands.
    QVariant conta = l.ContaDestino;
    if (l.Credito && l.ContaDestino < 1)
        conta = CampoDaEmpresa(d, "ID_CAIXA_GERAL");
    const QString prefixo = QStringLiteral("VENDA Nº%1 - ").arg(l.Venda);
    const QString historico = l.Credito ? prefixo + l.DescricaoForma.trimmed() : prefixo + QStringLiteral("CARTÃO DE DÉBITO");
    auto& tr = d.Transacao();
    // This block can run more than once, so it must change nothing but the database: a counter or
    // list kept outside would add up over the attempts.
    ComCodigoNovo(d, QStringLiteral("cartao no caixa, venda %1").arg(l.Venda), [&] {
        // With taxa false the row enters p.Valor (CC for credit, CD for debit); with taxa true it
        // takes p.Taxa out (TC or TD). A credit instalment of 100.00 with a fee of 2.50 gives a CC
        // row with ENTRADA 100.00 and a TC row with SAIDA 2.50. FK_CARTAO is filled only on the CC
        // row, while FPG carries the form on both.
        const auto inserir = [&](const TParcelaCartao& p, bool taxa) {
            db::Consulta i(tr, QStringLiteral(
                "insert into CAIXA (CODIGO, EMISSAO, HORA_EMISSAO, EMPRESA, DOC, HISTORICO, ENTRADA, SAIDA, "
                "TIPO_MOVIMENTO, ID_USUARIO, FKPLANO, FKCONTA, FK_CARTAO, ECARTAO, FPG, FKVENDA, TRANSFERENCIA, "
                "DT_CADASTRO) values (:CODIGO, :EMISSAO, :HORA, :EMPRESA, :DOC, :HISTORICO, :ENTRADA, :SAIDA, :TIPO, "
                ":USUARIO, :PLANO, :CONTA, :CARTAO, :ECARTAO, :FPG, :VENDA, 0, :CADASTRO)"));
            // The code is drawn inside the repeated block, so a new attempt gets a new one.
            i.param(QStringLiteral("CODIGO"), d.Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")))
                .param(QStringLiteral("EMISSAO"), p.Emissao)
                .param(QStringLiteral("HORA"), QTime::currentTime())
                .param(QStringLiteral("EMPRESA"), empresa)
                .param(QStringLiteral("DOC"), QString::number(l.Venda))
                .param(QStringLiteral("HISTORICO"), taxa ? prefixo + QStringLiteral("TAXA CARTÃO") : historico)
                .paramMoeda(QStringLiteral("ENTRADA"), taxa ? Currency() : p.Valor)
                .paramMoeda(QStringLiteral("SAIDA"), taxa ? p.Taxa : Currency())
                .param(QStringLiteral("TIPO"), QString::fromLatin1(l.Credito ? (taxa ? "TC" : "CC") : (taxa ? "TD" : "CD")))
                .param(QStringLiteral("USUARIO"), d.idUsuario)
                .param(QStringLiteral("PLANO"), CampoDaEmpresa(d, taxa ? "ID_PLANO_TAXA_CARTAO" : "ID_PLANO_VENDA"))
                .param(QStringLiteral("CONTA"), conta)
                .param(QStringLiteral("CARTAO"), l.Credito && !taxa ? QVariant(l.Forma) : QVariant())
                .param(QStringLiteral("ECARTAO"), QString::fromLatin1(l.Credito ? "C" : "D"))
                .param(QStringLiteral("FPG"), l.Forma)
                .param(QStringLiteral("VENDA"), l.Venda)
                .param(QStringLiteral("CADASTRO"), QDate::currentDate());
            i.executar();
        };
        for (const TParcelaCartao& p : parcelas) {
            inserir(p, false);
            if (p.Taxa > Currency())
                inserir(p, true);
        }
    });
}

} // namespace kalvo
