/*
 * Translates a payment line into its fiscal payment type, or into the reason it cannot go on the
 * nota. LetraDoPagamento settles the letter, letting a TEF modality replace the registered kind,
 * and RegraDoPagamento turns that letter into a rule through a table and then a switch.
 * BloqueioDosPagamentosNaNota applies the rule to a sale's stored lines, TotalRecebidoNaVenda adds
 * up what is not paid later, and CnpjDoPixDaVenda finds the institution's CNPJ for a PIX. The
 * database functions read through the caller's transaction.
 */
#include "checkout/uRegrasPagamento.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvValidador.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

using nfe::TTipoPagamento;

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

struct TPsp {
    const char* nome;
    const char* cnpj;
};
// Names must be in upper case here, since CnpjDoPsp upper-cases its input and compares the whole
// name. The CNPJ is kept as text so leading zeros survive.
const TPsp kPsps[] = {
    {"BANCO DO BRASIL", "00000000000191"}, {"GERENCIANET/EFI", "09089356000118"}, {"SANTANDER", "90400888000142"},
    {"SICOOB", "02038232000164"},          {"BRADESCO", "60746948000112"},        {"MERCADO PAGO", "10573521000191"},
    {"ITAU", "60701190000104"},            {"SICREDI", "01181521000155"},         {"BANCO INTER", "00416968000101"},
    {"C6 BANK", "31872495000172"},         {"BANRISUL", "92702067000196"},        {"AILOS", "05463212000129"},
    {"PAGSEGURO", "08561701000101"},       {"CIELO", "01027058000191"},
};

// The letters whose rule is only a fiscal type.
struct TTipoSimples {
    char letra;
    TTipoPagamento tpag;
};
// RegraDoPagamento searches this table before its switch, so a letter listed here would not reach
// a case of its own. A letter that needs a flag or a condition belongs in the switch.
const TTipoSimples kSimples[] = {
    {'B', TTipoPagamento::fpBoletoBancario}, {'D', TTipoPagamento::fpDinheiro},
    {'F', TTipoPagamento::fpCreditoLoja},    {'O', TTipoPagamento::fpValeCombustivel},
    {'P', TTipoPagamento::fpValePresente},   {'Q', TTipoPagamento::fpCheque},
    {'X', TTipoPagamento::fpDepositoBancario},
};

bool Sim(const db::Valor& v)
{
    return v.comoTexto().trimmed().toUpper() == QLatin1String("S");
}

} // namespace

// Gives the codes that LetraDoPagamento tests: 1 for debit, 2 for credit, and 0 when the text says
// neither.
int ModalidadeTEF(const QString& modalidade)
{
    const QString m = modalidade.trimmed().toUpper();
    if (m == QLatin1String("D"))
        return 1;
    if (m == QLatin1String("C"))
        return 2;
    return 0;
}

QString LetraDaModalidadeTEF(bool debito, bool credito)
{
    // Credit wins when both flags are set; with neither, the result is empty and ModalidadeTEF
    // reads it as 0.
    if (credito)
        return QStringLiteral("C");
    return debito ? QStringLiteral("D") : QString();
}

QChar LetraDoPagamento(const QString& tipo, bool fezTef, int modalidade)
{
    const QString t = tipo.trimmed().toUpper();
    // A blank kind is rejected before the TEF is considered, so a known modality does not make up
    // for a missing registration.
    if (t.isEmpty())
        return {};
    // The modality of a completed TEF replaces the kind: "A" with modality 1 becomes "E". Without
    // fezTef the modality is ignored.
    if (fezTef && modalidade == 1)
        return QLatin1Char('E');
    if (fezTef && modalidade == 2)
        return QLatin1Char('C');
    return t.at(0);
}

TRegraPagamento RegraDoPagamento(const QString& tipo, bool fezTef, int modalidade, bool usaCreditoCliente,
                                 bool pixDinamico)
{
    TRegraPagamento r;
    r.Letra = LetraDoPagamento(tipo, fezTef, modalidade);
    // A null letter must stop here with its own message, because the default case below quotes the
    // letter.
    if (r.Letra.isNull()) {
        r.Bloqueio = QStringLiteral("A forma de pagamento está sem Tipo. Informe o Tipo no cadastro de Formas de Pagamento.");
        return r;
    }
    // A character outside Latin-1 becomes 0, matches no letter and is blocked by the default case.
    const char c = r.Letra.toLatin1();
    for (const TTipoSimples& s : kSimples)
        if (s.letra == c) {
            r.TPag = s.tpag;
            return r;
        }
    switch (c) {
    // "A" arrives here only when no modality replaced it: either the TEF reported neither debit
    // nor credit, or there was no TEF. Each situation has its own text.
    case 'A':
        r.Bloqueio = fezTef ? QStringLiteral("A transação TEF desta venda não informou se foi débito ou crédito. Refaça o "
                                             "pagamento pelo TEF ou feche a venda em Cartão de Crédito ou Cartão de Débito.")
                            : QStringLiteral("A forma de pagamento \"Cartão TEF\" exige a transação no PinPad. Sem o TEF, "
                                             "feche a venda em Cartão de Crédito ou Cartão de Débito.");
        break;
    case 'C':
        r.TPag = TTipoPagamento::fpCartaoCredito;
        r.Cartao = true;
        break;
    case 'E':
        r.TPag = TTipoPagamento::fpCartaoDebito;
        r.Cartao = true;
        break;
    case 'I':
        // The dynamic flag changes both the fiscal type and PixDinamico, so the two stay in
        // agreement.
        r.TPag = pixDinamico ? TTipoPagamento::fpPagamentoInstantaneo : TTipoPagamento::fpPagamentoInstantaneoEstatico;
        r.Pix = true;
        r.PixDinamico = pixDinamico;
        break;
    case 'N':
        // Kinds without a fiscal type of their own fill XPag with a description and leave TPag at
        // its default.
        r.XPag = QStringLiteral("Outros");
        break;
    case 'R':
        r.TPag = TTipoPagamento::fpValeRefeicao;
        // A meal voucher counts as a card only when it went through the TEF.
        r.Cartao = fezTef;
        break;
    case 'T':
        if (usaCreditoCliente)
            r.TPag = TTipoPagamento::fpCreditoLoja;
        else
            r.XPag = QStringLiteral("Outros");
        break;
    case 'V':
        r.XPag = QStringLiteral("Convênio");
        break;
    default:
        r.Bloqueio = QStringLiteral("A forma de pagamento está com o Tipo \"%1\", que o sistema não sabe levar para a nota. "
                                    "Corrija o Tipo no cadastro de Formas de Pagamento.")
                         .arg(r.Letra);
        break;
    }
    return r;
}

// Drops Bloqueio, so a blocked line comes back with the default type; use RegraDoPagamento where
// the refusal matters.
TTipoPagamento TipoFiscalDoPagamento(const QString& tipo, bool fezTef, int modalidade, bool usaCreditoCliente,
                                     bool pixDinamico)
{
    return RegraDoPagamento(tipo, fezTef, modalidade, usaCreditoCliente, pixDinamico).TPag;
}

bool PagamentoAPrazo(const QString& tipo, bool usaCreditoCliente)
{
    // Customer credit is tested first, so a form using it counts as received even when its kind is
    // "B", "F" or "V".
    if (usaCreditoCliente)
        return false;
    const QString t = tipo.trimmed().toUpper();
    return t == QLatin1String("B") || t == QLatin1String("F") || t == QLatin1String("V");
}

QString CnpjDoPsp(const QString& psp)
{
    const QString nome = psp.trimmed().toUpper();
    for (const TPsp& p : kPsps)
        if (nome == QLatin1String(p.nome))
            return QString::fromLatin1(p.cnpj);
    return {};
}

QString BloqueioDosPagamentosNaNota(db::Transacao& tr, qint64 venda)
{
    // The left join keeps lines whose form is not registered, and coalesce then reads them as not
    // using customer credit. Ordering by the line's code makes the first refusal predictable.
    db::Consulta q(tr, QStringLiteral(
        "select vfpg.TIPO, vfpg.FEZ_TEF, vfpg.TEF_MODALIDADE, vfpg.CODIGOPAGAMENTOPIX, fpg.DESCRICAO, "
        "coalesce(fpg.USA_CREDITO_CLIENTE, 'N') as USA_CREDITO_CLIENTE from VENDAS_FPG vfpg "
        "left join FORMA_PAGAMENTO fpg on fpg.CODIGO = vfpg.ID_FORMA "
        "where vfpg.VENDAS_MASTER = :VENDA and vfpg.VALOR > 0 order by vfpg.CODIGO"));
    q.param(QStringLiteral("VENDA"), venda);
    q.executar();
    for (; !q.eof(); q.proximo()) {
        // A line with a non-blank CODIGOPAGAMENTOPIX is treated as dynamic PIX.
        const TRegraPagamento r = RegraDoPagamento(
            q.campo(0).comoTexto(), Sim(q.campo(1)), ModalidadeTEF(q.campo(2).comoTexto()), Sim(q.campo(5)),
            !q.campo(3).comoTexto().trimmed().isEmpty());
        if (!r.Bloqueio.isEmpty())
            return q.campo(4).comoTexto().trimmed() + QStringLiteral(": ") + r.Bloqueio;
    }
    return {};
}

Currency TotalRecebidoNaVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, QStringLiteral(
        "select vfpg.TIPO, vfpg.VALOR, coalesce(fpg.USA_CREDITO_CLIENTE, 'N') as USA_CREDITO_CLIENTE "
        "from VENDAS_FPG vfpg left join FORMA_PAGAMENTO fpg on fpg.CODIGO = vfpg.ID_FORMA "
        "where vfpg.VENDAS_MASTER = :VENDA and vfpg.VALOR > 0"));
    q.param(QStringLiteral("VENDA"), venda);
    q.executar();
    Currency total;
    // Cash of 30.00 plus 70.00 under "F" without customer credit totals 30.00; a sale with no
    // lines totals zero.
    for (; !q.eof(); q.proximo())
        if (!PagamentoAPrazo(q.campo(0).comoTexto(), Sim(q.campo(2))))
            total += q.campo(1).comoMoeda();
    return total;
}

QString CnpjDoPixDaVenda(db::Transacao& tr, const QString& referencia, const QString& cnpj, bool tef)
{
    // Cut to the 128 characters of the casts in the query below.
    const QString ref = referencia.trimmed().left(128);
    const QString textoTef = tef ? QStringLiteral("True") : QStringLiteral("False");
    QString psp;
    QString r;
    // With TEF the CNPJ comes from the caller and the PIX table is not read.
    if (tef) {
        r = cnpj.trimmed();
    } else if (!ref.isEmpty()) {
        try {
            // The same reference is tried as E2EID and as TXID; if several charges match, the
            // highest CODIGO is taken.
            psp = db::LerValor(tr,
                               QStringLiteral("select first 1 PSP from PIX where E2EID = cast(:E2E as varchar(128)) "
                                              "or TXID = cast(:TXID as varchar(128)) order by CODIGO desc"),
                               [&](db::Consulta& q) {
                                   q.param(QStringLiteral("E2E"), ref).param(QStringLiteral("TXID"), ref);
                               })
                      .comoTexto();
        } catch (const std::exception& e) {
            LogErro(kFiscal, QStringLiteral("PIX dinamico: leitura da cobranca"),
                    QStringLiteral("referencia ") + ref + QStringLiteral(" | ") + MensagemDaExcecao(e));
            psp.clear();
        }
        r = CnpjDoPsp(psp);
    }
    // ValidarCNPJ returns a refusal text, empty when valid. A refused number is logged and
    // cleared, which also leads into the warning below.
    if (!r.isEmpty() && !TKvValidador::ValidarCNPJ(r).isEmpty()) {
        LogAviso(kFiscal, QStringLiteral("PIX dinamico: CNPJ da instituicao invalido"),
                 QStringLiteral("%1 | referencia %2 | psp \"%3\" | TEF %4").arg(r, ref, psp, textoTef));
        r.clear();
    }
    // Callers must accept an empty result: it is logged as a warning, not raised as an error.
    if (r.isEmpty())
        LogAviso(kFiscal, QStringLiteral("PIX dinamico sem o CNPJ da instituicao"),
                 QStringLiteral("referencia %1 | psp \"%2\" | TEF %3").arg(ref, psp, textoTef));
    return r;
}

} // namespace kalvo
