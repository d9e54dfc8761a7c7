// Boleto titles of receivables: the title built from the receivable, its customer and the
// company's billing row, new boleto numbers and their registration, and the replacement of a
// boleto whose write-off the bank did not confirm.

#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "data/services/uContatoPagador.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "people/boleto/uRegrasBoleto.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

namespace kalvo {

// False means the receivable does not exist, and ALinha is then left as it was. A receivable whose
// customer row is missing still loads, with the customer's columns null, because the select uses a
// left join.
bool TdtmCBR::LerTituloCREceber(qint64 ATitulo, TLinhaCBR& ALinha)
{
    db::Consulta q(d->dados.Transacao(), kSelecaoDoTitulo + QStringLiteral("where r.CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), ATitulo);
    q.executar();
    if (q.vazia())
        return false;
    ALinha = TLinhaCBR(q);
    return true;
}

// The boleto's amount is the receivable's less what was returned: 100.00 with 30.00 returned gives
// 70.00. With 100.00 returned nothing would be left to charge, so the full 100.00 is kept.
Currency TdtmCBR::ValorDoBoleto(qint64 ATitulo, Currency AValor)
{
    const Currency abatido = TDevolucaoController::AbatimentoDeDevolucaoVenda(ATitulo);
    // Currency carries four decimals, so raw 50 is 0.0050. A return, or a remainder, of up to half
    // a cent counts as zero in the test below.
    const Currency meioCentavo = Currency::FromRaw(50);
    // A return that would cancel the whole title does not reduce the boleto.
    if (abatido > meioCentavo && AValor - abatido > meioCentavo)
        return AValor - abatido;
    return AValor;
}

// Does nothing for a null title, a code of zero or less, or a person not found; the title then
// keeps the contact it had.
void TdtmCBR::PreencherContatoSacado(TKvTitulo* ATitulo, qint64 ACodPessoa)
{
    if (!ATitulo || ACodPessoa <= 0)
        return;
    db::Consulta q(d->dados.Transacao(),
                   QStringLiteral("select FONE1, CELULAR1, EMAIL1 from PESSOA where CODIGO = :CODIGO"));
    q.param(QStringLiteral("CODIGO"), ACodPessoa);
    q.executar();
    if (q.vazia())
        return;
    PreencherContatoPagador(ATitulo, q.campo(0).comoTexto(), q.campo(1).comoTexto(), q.campo(2).comoTexto());
}

// Adds one title to ABoleto's list and returns a reference into that list, so it must not be kept
// after the list is cleared. ABoleto has to be configured for its bank beforehand, since the bank
// type and the web service version decide how the numbers are formed.
TKvTitulo& TdtmCBR::MontarTituloCREceber(TKvBoleto& ABoleto, const TLinhaCBR& AQry)
{
    // The company's billing row is opened on first need and then reused for later titles.
    if (!d->configAberta)
        AbrirConfiguracao();
    const TLinhaCBR& c = d->config;
    // FORMA_REGISTRO "A" selects online registration, which changes how the numbers and the
    // title's details are filled in below.
    const bool online = c.Texto(QStringLiteral("FORMA_REGISTRO")).trimmed() == QLatin1String("A");
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();

    TKvTitulo& t = ABoleto.CriarTituloNaLista();
    const QString numero = AQry.Nulo(QStringLiteral("NBOLETO")) ? QString() : AQry.Texto(QStringLiteral("NBOLETO"));
    t.NumeroDocumento = numero;
    t.DataProcessamento = QDateTime::currentDateTime();
    t.DataDocumento = AQry.Data(QStringLiteral("DATA"));
    t.Vencimento = AQry.Data(QStringLiteral("DTVENCIMENTO"));
    // A row without the CODIGO column has no receivable to look up returns for, so its VALOR is
    // taken as it is.
    t.ValorDocumento = AQry.Tem(QStringLiteral("CODIGO"))
                           ? ValorDoBoleto(AQry.Inteiro(QStringLiteral("CODIGO")), AQry.Moeda(QStringLiteral("VALOR")))
                           : AQry.Moeda(QStringLiteral("VALOR"));

    const QString especie = c.Texto(QStringLiteral("ESPECIEDOC")).trimmed();
    t.EspecieDoc = especie.isEmpty() ? QStringLiteral("DM") : especie;
    t.EspecieMod = c.Texto(QStringLiteral("COBMOEDA"));
    t.Carteira = c.Texto(QStringLiteral("CARTEIRA")).trimmed();
    t.Aceite = c.Texto(QStringLiteral("COBACEITE")).trimmed().toUpper().startsWith(u'S') ? atSim : atNao;

    // Depends on t.Carteira, so it must stay after the line that fills it.
    t.NossoNumero = NossoNumeroParaEnvio(banco, ABoleto.Banco.Numero(), online, t.Carteira, numero,
                                         ABoleto.Configuracoes.WebService.VersaoDF);
    const QString seuNumero = SeuNumeroDoTitulo(banco, online, numero);
    // An empty result leaves the component's own SeuNumero in place instead of blanking it.
    if (!seuNumero.isEmpty())
        t.SeuNumero = seuNumero;
    PreencherDetalhamentoDoTitulo(ABoleto, t, online);
    // Comes after the general rules because it replaces their SeuNumero, limited here to 15
    // characters, and sets the payment limit to the due date itself.
    if (banco == cobBancoInter) {
        t.SeuNumero = numero.left(15);
        t.DataLimitePagto = t.Vencimento;
    }

    TKvSacado& s = t.Sacado;
    s.NomeSacado = AQry.Texto(QStringLiteral("RAZAO"));
    // Letters are kept because a CNPJ may contain them; the person type is then decided from this
    // cleaned value. The CEP below is reduced to digits.
    s.CNPJCPF = SomenteAlfanumericos(AQry.Texto(QStringLiteral("CNPJ")));
    s.Pessoa = DocumentoEhCNPJ(s.CNPJCPF) ? pJuridica : pFisica;
    s.Logradouro = AQry.Texto(QStringLiteral("ENDERECO"));
    s.Numero = AQry.Texto(QStringLiteral("NUMERO"));
    s.Bairro = AQry.Texto(QStringLiteral("BAIRRO"));
    s.Cidade = AQry.Texto(QStringLiteral("MUNICIPIO"));
    s.UF = AQry.Texto(QStringLiteral("UF"));
    s.CEP = SoDigitos(AQry.Texto(QStringLiteral("CEP")));
    s.Complemento = AQry.Texto(QStringLiteral("COMPLEMENTO"));
    if (AQry.Tem(QStringLiteral("FKCLIENTE")))
        PreencherContatoSacado(&t, AQry.Inteiro(QStringLiteral("FKCLIENTE")));

    t.LocalPagamento = c.Texto(QStringLiteral("LOCALPAGTO"));
    t.Mensagem.clear();
    if (!c.Texto(QStringLiteral("INSTRUCAO1")).isEmpty())
        t.Mensagem << c.Texto(QStringLiteral("INSTRUCAO1"));

    // A rate of zero leaves the fine unset on the title, and the interest below works the same
    // way. Both start the day after the due date, so a payment on the due date bears neither.
    if (c.Real(QStringLiteral("PERC_MULTA")) > 0) {
        t.PercentualMulta = c.Real(QStringLiteral("PERC_MULTA"));
        t.MultaValorFixo = false;
        t.CodigoMulta = cmPercentual;
        t.DataMulta = t.Vencimento.addDays(1);
    }
    if (c.Real(QStringLiteral("PERC_JUROS_MES")) > 0) {
        t.CodigoMora = cjTaxaMensal;
        // With cjTaxaMensal this field carries the monthly percentage and not an amount in money.
        t.ValorMoraJuros = c.Moeda(QStringLiteral("PERC_JUROS_MES"));
        t.DataMoraJuros = t.Vencimento.addDays(1);
    }
    // Counted in calendar days from the due date: due on the 10th with 5 days gives the 15th.
    if (c.Inteiro(QStringLiteral("DIAS_PROTESTO")) > 0) {
        t.DataProtesto = t.Vencimento.addDays(c.Inteiro(QStringLiteral("DIAS_PROTESTO")));
        t.TipoDiasProtesto = diCorridos;
    }
    return t;
}

// Read from the database at each call, so it reflects the latest update. An unknown title and a
// null status both give an empty text.
QString TdtmCBR::SituacaoDoRegistro(qint64 ATitulo)
{
    db::Consulta q(d->dados.Transacao(), QStringLiteral("select REGISTRO_STATUS from CRECEBER where CODIGO = :C"));
    q.param(QStringLiteral("C"), ATitulo);
    q.executar();
    return q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
}

// Falls back to the receivable's code when DOC is blank or the title is missing, so a message can
// always name something.
QString TdtmCBR::DocumentoDoTitulo(qint64 ATitulo)
{
    db::Consulta q(d->dados.Transacao(), QStringLiteral("select DOC from CRECEBER where CODIGO = :C"));
    q.param(QStringLiteral("C"), ATitulo);
    q.executar();
    const QString doc = q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
    return doc.isEmpty() ? QString::number(ATitulo) : doc;
}

QString TdtmCBR::DescreverTituloRegistrado(qint64 ATitulo)
{
    TLinhaCBR t;
    if (!LerTituloCREceber(ATitulo, t))
        return QStringLiteral("Título ") + QString::number(ATitulo);
    const QString numero = t.Texto(QStringLiteral("NBOLETO"));
    // The four texts go in one arg call, which fills the places in a single pass; in chained calls
    // a percent sign followed by a digit in DOC would be taken for a place to fill.
    QString linha = QStringLiteral("Título %1 (boleto %2): R$ %3, vencimento %4")
                        .arg(DocumentoDoTitulo(ATitulo), numero,
                             FormatarNumero(ValorDoBoleto(ATitulo, t.Moeda(QStringLiteral("VALOR"))), 2),
                             t.Data(QStringLiteral("DTVENCIMENTO")).toString(QStringLiteral("dd/MM/yyyy")));
    TRegistroGuardado r;
    RegistroGuardadoDoTitulo(ATitulo, numero, r);
    // The bank's number is added only when the manager has a row for this title and boleto number.
    if (r.Existe && !r.NossoNumero.isEmpty())
        linha += QStringLiteral(", Nosso Número ") + r.NossoNumero;
    return linha;
}

// Returns the size of ATitulos when the registration succeeds and -1 on any failure, with the
// reason in AMsg. As RegistrarBoletosOnline keeps the titles the bank accepted, -1 can also follow
// a partly registered batch.
int TdtmCBR::RegistrarBoletosNovos(const QList<qint64>& ATitulos, QString& AMsg)
{
    AMsg.clear();
    try {
        // Done for the titles before any is read, so that the rows loaded below already carry what
        // this update stored.
        for (const qint64 codigo : ATitulos)
            d->dados.UpdateTipoBoleto(codigo);
        ConfigurarBoleta();
        // RegistrarBoletosOnline sends the whole list and pairs it with the codes by position, so
        // a title left from earlier would go to the bank again and shift the pairing.
        d->boleto.ListadeBoletos.Clear();
        // Only the titles that exist: the codes go along in the same order as the titles built.
        QList<qint64> montados;
        for (const qint64 codigo : ATitulos) {
            TLinhaCBR linha;
            if (!LerTituloCREceber(codigo, linha))
                continue;
            MontarTituloCREceber(d->boleto, linha);
            montados << codigo;
        }
        return RegistrarBoletosOnline(d->boleto, montados, AMsg) ? int(ATitulos.size()) : -1;
    } catch (const std::exception& e) {
        // The returns' reissue takes a count, never a failure thrown through the hook.
        LogErro(kAreaBoleto, QStringLiteral("boletos novos nao registrados"), DetalheDaExcecao(e));
        AMsg = MensagemDaExcecao(e);
        return -1;
    }
}

// Gives the title a new boleto number and clears what tied it to the old registration. Nothing is
// sent to the bank here; registering the new number is a separate step. A title that does not
// exist is passed over in silence.
void TdtmCBR::SubstituirBoletoSemBaixa(qint64 ATitulo, const QString& AMotivo, const QString& AModulo)
{
    auto& tr = d->dados.Transacao();
    db::Consulta l(tr, QStringLiteral("select NBOLETO from CRECEBER where CODIGO = :C"));
    l.param(QStringLiteral("C"), ATitulo);
    l.executar();
    if (l.vazia())
        return;
    const QString anterior = l.campo(0).comoTexto();
    TRegistroGuardado r;
    // Searched with the old number, because manager rows are matched by title and number; the row
    // found is the one marked as replaced further down.
    RegistroGuardadoDoTitulo(ATitulo, anterior, r);
    int novo = 0;
    db::EmUmNivel(tr, [&] {
        novo = d->dados.RetornoNumeroBoleto();
        // Clears the status that RegistrarBoletosOnline tests before sending, and keeps the old
        // number and the reason in the history, since NBOLETO itself is overwritten.
        db::Consulta u(
            tr, QStringLiteral("update CRECEBER set TIPO = 'B', NBOLETO = :N, REGISTRO_STATUS = null, REMESSA = 'N', "
                               "REMESSA_REENVIAR = 'S', ID_CBR_REMESSA_UUID = null, REGISTRO_DATA = current_timestamp, "
                               "REGISTRO_HISTORICO = :H where CODIGO = :C"));
        u.param(QStringLiteral("N"), novo)
            .param(QStringLiteral("H"),
                   HistoricoDoRegistro(QStringLiteral("Boleto ") + anterior
                                       + QStringLiteral(" substituido sem a baixa confirmada. ") + AMotivo))
            .param(QStringLiteral("C"), ATitulo);
        u.executar();
        // The external id belongs to the old charge. Clearing it has its own level and catch, so a
        // failure is logged and the new number is still stored.
        try {
            db::EmUmNivel(tr, [&] {
                db::Consulta x(tr, QStringLiteral("update CRECEBER set REGISTRO_ID_EXTERNO = null where CODIGO = :C"));
                x.param(QStringLiteral("C"), ATitulo);
                x.executar();
            });
        } catch (const std::exception& e) {
            LogErro(kAreaBoleto, QStringLiteral("id da cobranca anterior nao limpo"),
                    QStringLiteral("titulo %1: %2").arg(ATitulo).arg(DetalheDaExcecao(e)));
        }
        // Marking the row takes it out of the live statuses of the manager. It is secondary to the
        // new number, so a failure here is logged and does not stop the replacement.
        if (r.Existe) {
            try {
                db::EmUmNivel(tr, [&] {
                    db::Consulta g(
                        tr, QStringLiteral("update BOLETO_GERENCIADOR set STATUS = 'SUBSTITUIDO' where CODIGO = :L"));
                    g.param(QStringLiteral("L"), r.Codigo);
                    g.executar();
                });
            } catch (const std::exception& e) {
                LogErro(kAreaBoleto, QStringLiteral("boleto substituido nao marcado no gerenciador"),
                        QStringLiteral("linha %1: %2").arg(r.Codigo).arg(DetalheDaExcecao(e)));
            }
        }
    });
    // Committed before the warning is logged, so the log reports a replacement that is already
    // stored.
    d->dados.ComitarConexao();
    LogAviso(AModulo, QStringLiteral("Boleto novo SEM a baixa do anterior confirmada"),
             QStringLiteral("titulo %1: boleto %2 -> %3 | %4").arg(ATitulo).arg(anterior).arg(novo).arg(AMotivo));
}

} // namespace kalvo
