// The boleto of one NF-e invoice instalment on the print module's component: issued (resumed
// from a live registration, or registered and recorded in the manager) and printed.

#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/udmForte.h"
#include "platform/db/Consulta.h"

#include <QFileInfo>

namespace kalvo {

namespace {

// The instalment's title on the print module's component, configured for the company. False
// when it could not be added (its dialog already said why) or the instalment does not exist.
bool MontarParcela(TdtmCBR& cbr, TDados& dados, TdmForte& dm, qint64 fatura, QString& codigoDeBarras, QString& motivo)
{
    // The customer and the issue date live on NFE_MASTER, hence the join. It is an inner join, so
    // an instalment whose note row is gone comes back empty too and is reported as not found.
    db::Consulta q(dados.Transacao(),
                   QStringLiteral("select f.DATA_VENCIMENTO, f.VALOR, m.ID_CLIENTE, m.DATA_EMISSAO from NFE_FATURA f "
                                  "join NFE_MASTER m on m.CODIGO = f.FKNFE where f.CODIGO = :F"));
    q.param(QStringLiteral("F"), fatura);
    q.executar();
    if (q.vazia()) {
        motivo = QStringLiteral("A parcela %1 não foi encontrada.").arg(fatura);
        return false;
    }
    // The component is configured and its list emptied before the title goes in, because the print
    // path later reads ListadeBoletos[0] and must find this instalment there, not one left from an
    // earlier call.
    dm.CarregarParametrosBoleto();
    cbr.ConfigurarBoletoComponente(dm.KvBoleto());
    dm.ZerarListaBoleto();
    TBoletoIncluido t;
    t.iCodCliente = q.campo(2).comoInteiro();
    t.dtVencimento = q.campo(0).comoData();
    // The document number is the instalment's code padded with zeros to nine digits: 1234 becomes
    // 000001234. A longer code is kept whole, since rightJustified does not cut by default.
    t.NumDocumento = QString::number(fatura).rightJustified(9, u'0');
    t.rValor = q.campo(1).comoMoeda();
    t.dtEmissao = q.campo(3).comoData();
    // A false from here leaves motivo as it was, which tells this case from the missing instalment
    // above.
    return dm.IncluiBoleto(t, codigoDeBarras);
}

void ErroDaFatura(const QString& titulo, const QString& texto)
{
    // The hook may be unset; the message is then dropped and the caller still gets its false.
    if (LigacoesCobranca().MostrarErro)
        LigacoesCobranca().MostrarErro(titulo, texto);
}

} // namespace

// On false APdf is empty. A text in AMotivo is for the caller to show; an empty AMotivo means the
// user was already told through the dialogs, as when the title is not added, the resume gives a
// message or the bank refuses the registration.
bool TdtmCBR::EmitirBoletoDaParcelaNFe(qint64 ANFe, qint64 AFatura, bool ARegistroOnline, QString& APdf,
                                       QString& AMotivo)
{
    APdf.clear();
    AMotivo.clear();
    if (!dmForte) {
        AMotivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    TdmForte& dm = *dmForte;
    TKvBoleto& b = dm.KvBoleto();
    try {
        QString codigoDeBarras;
        if (!MontarParcela(*this, d->dados, dm, AFatura, codigoDeBarras, AMotivo))
            return false;
        QString status;
        if (ARegistroOnline) {
            QString msg;
            // Asked before RegistraBoleto, so that an instalment with a live registration is not
            // sent to the bank a second time. True with a message means the live boleto cannot be
            // issued again now, and the whole call stops instead of registering.
            if (RetomarBoletoDaFatura(b, AFatura, msg)) {
                if (!msg.isEmpty()) {
                    AvisoDaCobranca(QStringLiteral("Boleto"), msg);
                    return false;
                }
                QString erro;
                dm.GerarBoleto(APdf, erro, false);
                if (!erro.isEmpty()) {
                    AMotivo = erro;
                    APdf.clear();
                    return false;
                }
                // A resumed boleto already has its manager row, so just the PDF is recorded here,
                // with no new row.
                GravarPdfDoBoletoDaFatura(AFatura, APdf);
                d->dados.ComitarConexao();
                return true;
            }
            if (!dm.RegistraBoleto()) {
                ErroDaFatura(QStringLiteral("Falha"),
                             QStringLiteral("Falha ao registrar Boleto da \r\nFatura: ") + QString::number(AFatura));
                return false;
            }
            // Stays empty when no online registration was asked for; below, a non-empty status is
            // what marks a boleto the bank already holds. The text is one of the two that
            // RegistroGuardadoDaFatura searches for.
            status = QStringLiteral("REGISTRADO");
        }
        QString erro;
        dm.GerarBoleto(APdf, erro, false);
        if (!erro.isEmpty()) {
            // A registered boleto is on record even without its PDF, for the write-off.
            if (!status.isEmpty()) {
                // The empty braces take the place of the PDF path. The commit comes before the
                // false return, so the record stays although the call fails.
                dm.GravarNoGerenciadorBoleto(QStringLiteral("NFeFatura"), {}, 0, AFatura, codigoDeBarras, status);
                d->dados.ComitarConexao();
            }
            AMotivo = erro;
            APdf.clear();
            return false;
        }
        dm.GravarNoGerenciadorBoleto(QStringLiteral("NFeFatura"), APdf, 0, AFatura, codigoDeBarras, status);
        d->dados.ComitarConexao();
        LogInfo(QStringLiteral("NFe"), QStringLiteral("boleto da fatura emitido"),
                QStringLiteral("nota %1, fatura %2%3")
                    .arg(ANFe)
                    .arg(AFatura)
                    .arg(status.isEmpty() ? QString() : QStringLiteral(", registrado")));
        return true;
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("NFe"), QStringLiteral("boleto da fatura nao emitido"),
                QStringLiteral("fatura %1: %2").arg(AFatura).arg(DetalheDaExcecao(e)));
        AMotivo = MensagemDaExcecao(e);
        APdf.clear();
        return false;
    }
}

// Prints by one of two routes: the PDF kept from the issue is opened when the bank supplies it or
// the boleto depends on the bank's data, and otherwise the title is rebuilt and printed by the
// component.
bool TdtmCBR::ImprimirBoletoDaParcelaNFe(qint64 ANFe, qint64 AFatura, const QString& APdf, QString& AMotivo)
{
    Q_UNUSED(ANFe);
    AMotivo.clear();
    if (!dmForte) {
        AMotivo = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    TdmForte& dm = *dmForte;
    TKvBoleto& b = dm.KvBoleto();
    // Returns true even when the file is missing, because the warning has already told the user
    // what to do and the caller has nothing to add.
    const auto abrirGuardado = [&] {
        const QString pdf = APdf.trimmed();
        if (!pdf.isEmpty() && QFileInfo(pdf).isFile()) {
            LogPasso(kAreaBoleto, QStringLiteral("abrindo o PDF guardado (fatura)"), pdf);
            AbrirNoSistema(pdf);
        } else
            AvisoDaCobranca(QStringLiteral("Boleto"),
                            QStringLiteral("O PDF do boleto não foi encontrado:\r\n") + pdf
                                + QStringLiteral("\r\n\r\nAbra a cobrança pelo painel do banco para imprimir ou "
                                                 "enviar."));
        return true;
    };
    try {
        dm.CarregarParametrosBoleto();
        // The bank type read next comes from the component, so it has to be configured first.
        // MontarParcela repeats both steps, but it runs too late for this first decision.
        ConfigurarBoletoComponente(b);
        const TKvTipoCobranca banco = b.Banco.TipoCobranca();
        if (BancoEntregaPdfDoBoleto(banco))
            return abrirGuardado();
        QString codigoDeBarras;
        if (!MontarParcela(*this, d->dados, dm, AFatura, codigoDeBarras, AMotivo))
            return false;
        // This second test needs the title's Carteira, so it can run only after MontarParcela has
        // put the title in the list.
        if (BoletoComDadosDoBanco(banco, RegistroOnlineAtivo(), b.Configuracoes.WebService.VersaoDF,
                                  b.ListadeBoletos[0].Carteira))
            return abrirGuardado();
        b.Imprimir();
        return true;
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("boleto da fatura nao impresso"),
                QStringLiteral("fatura %1: %2").arg(AFatura).arg(DetalheDaExcecao(e)));
        AMotivo = MensagemDaExcecao(e);
        return false;
    }
}

} // namespace kalvo
