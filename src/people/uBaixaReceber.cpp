/*
 * Settles one receivable title. AbrirTitulo loads the title and starts a receipt with default
 * values, the typed-field methods keep each percentage and its amount in step, and Gravar checks
 * the receipt and writes it with its cash lines and the title's update in one unit. FTitulo holds
 * what was read from the database and FRec what the form may change; both are filled by
 * AbrirTitulo, so it has to run before the other methods.
 */
#include "people/uBaixaReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uTituloReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

// Turns zero and negative ids into a null that still carries the integer type, so the column
// receives null and not a literal 0.
QVariant NuloSeZero(qint64 v) { return v > 0 ? QVariant(v) : QVariant(QMetaType::fromType<qint64>()); }

} // namespace

// The "\r" separates the fixed heading from the failure's own text; the batch settlement builds
// its error with this same function.
QString TextoErroAoBaixar(const std::exception& e)
{
    return QStringLiteral("Erro ao Baixar parcela!\r") + MensagemDaExcecao(e);
}

TBaixaReceber::TBaixaReceber(TDados& dados) : FDados(dados) {}

// FTitulo and FRec are touched only after the row is found, so an unknown code raises and leaves
// the previously opened title as it was.
void TBaixaReceber::AbrirTitulo(qint64 codigo)
{
    // A left join, so a title whose customer row is missing still opens.
    db::Consulta q(FDados.Transacao(), QStringLiteral(
        "select c.CODIGO, c.FKCLIENTE, c.FKEMPRESA, p.RAZAO, c.DTVENCIMENTO, c.VALOR, c.VL_RESTANTE, c.SITUACAO "
        "from CRECEBER c left join PESSOA p on p.CODIGO = c.FKCLIENTE where c.CODIGO = :C"));
    q.param(QStringLiteral("C"), codigo);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Título %1 não encontrado.").arg(codigo));
    FTitulo = {};
    FTitulo.codigo = q.campo(0).comoInteiro();
    FTitulo.cliente = q.campo(1).comoInteiro();
    FTitulo.empresa = int(q.campo(2).comoInteiro());
    FTitulo.razao = q.campo(3).comoTexto();
    FTitulo.vencimento = q.campo(4).comoData();
    FTitulo.valor = q.campo(5).comoMoeda();
    FTitulo.vlRestante = q.campo(6).comoMoeda();
    const QString s = q.campo(7).comoTexto().trimmed();
    // A blank state counts as 'A'; otherwise the first letter alone is kept.
    FTitulo.situacao = s.isEmpty() ? QChar(u'A') : s.at(0);

    const TEmpresaDaBaixa e = LerEmpresaDaBaixa(FDados);
    FRec = {};
    FRec.fkConta = e.caixaGeral;
    FRec.fkFormaPgto = 1;
    FRec.data = QDate::currentDate();
    // The receipt starts from the open balance, not from the title's value: a title of 100.00 with
    // 40.00 still open starts at 40.00.
    FRec.valorParcela = FTitulo.vlRestante;
    const TAberturaBaixa a = AbrirBaixa(FRec.valorParcela, FTitulo.vencimento, FRec.data, e.carencia, e.jurosDia);
    FDias = a.diasAtraso;
    FRec.percJuros = a.percJuros;
    FRec.juros = a.juros;
}

// The percentage applies to valorParcela, and the result replaces whatever interest amount was
// there.
void TBaixaReceber::JurosPercDigitado() { FRec.juros = ValorDoPercentual(FRec.percJuros, FRec.valorParcela); }
void TBaixaReceber::JurosValorDigitado()
{
    // Rounded to cents before the percentage is derived, so the percentage belongs to the amount
    // that is kept and not to a longer typed one.
    FRec.juros = FRec.juros.Arredondado(2);
    FRec.percJuros = PercentualDoValor(FRec.juros, FRec.valorParcela);
}
void TBaixaReceber::DescontoPercDigitado()
{
    FRec.desconto = ValorDoPercentual(FRec.percDesconto, FRec.valorParcela);
}
void TBaixaReceber::DescontoValorDigitado()
{
    // Typed against the balance with interest, entered against the one without: the form's rule.
    FRec.desconto = FRec.desconto.Arredondado(2);
    FRec.percDesconto = PercentualDoValor(FRec.desconto, SaldoComJuros());
}

// The kalvo:: prefix is required here and in ValorAReceber: without it the name would resolve to
// the member itself, which hides the free function and takes no arguments.
Currency TBaixaReceber::SaldoComJuros() const { return kalvo::SaldoComJuros(FRec.juros, FTitulo.vlRestante); }
Currency TBaixaReceber::ValorAReceber() const { return kalvo::ValorAReceber(SaldoComJuros(), FRec.desconto); }
std::optional<TRecusa> TBaixaReceber::Conferir() const { return ConferirBaixa(FRec, ValorAReceber()); }

// Works in a fixed order inside one atomic unit: receipt first, because the cash lines carry its
// code, then the cash lines, then the title. A refused receipt raises its own text before the unit
// starts, without the "Erro ao Baixar" heading.
qint64 TBaixaReceber::Gravar()
{
    if (Conferir())
        throw Exception(Conferir()->texto);
    qint64 codigo = 0;
    try {
        FDados.GravarAtomico(QStringLiteral("baixa do titulo %1").arg(FTitulo.codigo), [&] {
            auto& tr = FDados.Transacao();
            InserirComCodigoNovo(FDados, QStringLiteral("recebimento do titulo %1").arg(FTitulo.codigo), [&] {
                // Drawn inside the lambda, so each run of the insert takes its own number; the
                // variable lives outside because the cash lines, the log and the return value use
                // it.
                codigo = FDados.Numerador(QStringLiteral("CRRECEBIMENTO"), QStringLiteral("CODIGO"));
                db::Consulta i(tr, QStringLiteral(
                    "insert into CRRECEBIMENTO (CODIGO, FKRECEBER, DATA, FKPLANO, FKCONTA, FK_FORMA_PGTO, NUMERO_CHEQUE, "
                    "VALOR_PARCELA, PERC_JUROS, JUROS, PERC_DESCONTO, DESCONTO, VALOR_RECEBIDO, FKUSUARIO, FKKEMPRESA, "
                    "ID_SUBCAIXA) values (:CODIGO, :TITULO, :DATA, :PLANO, :CONTA, :FORMA, :CHEQUE, :PARCELA, :PJ, :J, "
                    ":PD, :D, :R, :USUARIO, :EMPRESA, :SUB)"));
                i.param(QStringLiteral("CODIGO"), codigo)
                    .param(QStringLiteral("TITULO"), FTitulo.codigo)
                    .param(QStringLiteral("DATA"), FRec.data)
                    .param(QStringLiteral("PLANO"), FRec.fkPlano)
                    .param(QStringLiteral("CONTA"), FRec.fkConta)
                    .param(QStringLiteral("FORMA"), NuloSeZero(FRec.fkFormaPgto))
                    .param(QStringLiteral("CHEQUE"), FRec.numeroCheque)
                    .paramMoeda(QStringLiteral("PARCELA"), FRec.valorParcela)
                    .paramMoeda(QStringLiteral("PJ"), Currency::FromDouble(FRec.percJuros).Arredondado(2))
                    .paramMoeda(QStringLiteral("J"), FRec.juros.Arredondado(2))
                    .paramMoeda(QStringLiteral("PD"), Currency::FromDouble(FRec.percDesconto).Arredondado(2))
                    .paramMoeda(QStringLiteral("D"), FRec.desconto.Arredondado(2))
                    .paramMoeda(QStringLiteral("R"), FRec.valorRecebido.Arredondado(2))
                    .param(QStringLiteral("USUARIO"), NuloSeZero(FDados.idUsuario))
                    .param(QStringLiteral("EMPRESA"), NuloSeZero(FDados.idEmpresa))
                    .param(QStringLiteral("SUB"), FDados.vLancamentoCaixa ? NuloSeZero(FDados.vidLote)
                                                                          : QVariant(QMetaType::fromType<qint64>()));
                i.executar();
            });
            // A receipt of zero writes no cash line and no card fee, but the title is still
            // updated below.
            if (FRec.valorRecebido > Currency()) {
                // FKRECEBER is matched against the receipt's code here, not the title's, so cash
                // lines of the title's other receipts stay.
                db::Consulta d(tr, QStringLiteral("delete from CAIXA where FKRECEBER = :R"));
                d.param(QStringLiteral("R"), codigo);
                d.executar();
                TLinhaDeCaixa l;
                l.recebimento = codigo;
                l.titulo = FTitulo.codigo;
                l.emissao = FRec.data;
                l.historico = FTitulo.razao;
                l.entrada = FRec.valorRecebido;
                l.fkPlano = FRec.fkPlano;
                l.fkConta = FRec.fkConta;
                l.fpg = FRec.fkFormaPgto;
                // The money line goes to the title's company, while the fee line below goes to the
                // logged one.
                l.empresa = FTitulo.empresa;
                l.tipoMovimento = QStringLiteral("RE");
                l.ecartao = QStringLiteral("C");
                LancarNoCaixa(FDados, l);
                const Currency taxa = TaxaDoCartao(FRec.valorRecebido, TaxaDaForma(FDados, FRec.fkFormaPgto));
                // The fee line reuses the same struct and so keeps the receipt, title, date,
                // account and payment form. The entry must be cleared: otherwise the received
                // amount would be posted a second time beside the fee.
                if (taxa > Currency()) {
                    l.historico = FTitulo.razao + QStringLiteral(" - TAXA CARTÃO");
                    l.entrada = {};
                    l.saida = taxa;
                    l.fkPlano = LerEmpresaDaBaixa(FDados).planoTaxaCartao;
                    l.empresa = FDados.idEmpresa;
                    LancarNoCaixa(FDados, l);
                }
            }
            AtualizarTitulo(FDados, FTitulo.codigo, FRec.data);
        });
    } catch (const EAbort&) {
        // An EAbort leaves unchanged, with no log line and no heading; its handler stands first so
        // the general one below cannot wrap it.
        throw;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("baixa do titulo nao gravada"),
                QStringLiteral("titulo %1: %2").arg(FTitulo.codigo).arg(MensagemDaExcecao(e)));
        throw Exception(TextoErroAoBaixar(e));
    }
    // Reached only when the atomic unit has returned without raising, so a failed settlement
    // leaves the error line and not this one.
    LogInfo(kArea, QStringLiteral("baixa do titulo"),
            QStringLiteral("titulo %1 | recebimento %2 | recebido %3").arg(FTitulo.codigo).arg(codigo)
                .arg(FRec.valorRecebido.ToStringPonto(2)));
    return codigo;
}

} // namespace kalvo
