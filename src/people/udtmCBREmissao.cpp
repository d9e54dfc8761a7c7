// Issuing the boletos of listed receivables: titles whose boleto is alive at the bank get the
// operator's choice of a second copy or a new boleto; the rest get numbers, their titles and,
// when the company registers online, their registration.

#include "people/udtmCBRInterno.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/boleto/uRegrasBoleto.h"

namespace kalvo {

namespace {

QString Codigos(const QList<qint64>& codigos)
{
    QStringList t;
    for (const qint64 c : codigos)
        t << QString::number(c);
    return t.join(QStringLiteral(", "));
}

// The values are the positions of the buttons handed to Escolher, so the two orders must change
// together.
enum TEscolhaRegistrado { erCancelar = 0, erBoletoNovo = 1, erSegundaVia = 2 };

} // namespace

// Sorts the titles into those to issue and those to copy, and leaves the result in the component's
// list and in d->pdfsDoBanco for delivery. When the operator cancels, the result is false and AMsg
// stays empty, so a false without a message is not a failure to report.
bool TdtmCBR::PrepararEmissaoDosTitulos(const QList<qint64>& ATitulos, const QString& AModulo, QString& AMsg)
{
    AMsg.clear();
    ConfigurarBoleta();
    d->boleto.ListadeBoletos.Clear();
    const bool online = RegistroOnlineAtivo();

    QList<qint64> registrados, emitir, segundaVia;
    QStringList detalhes;
    for (const qint64 codigo : ATitulos) {
        // With online registration off no status is looked up and each title is simply issued.
        if (online && BoletoVivoNoBanco(SituacaoDoRegistro(codigo))) {
            registrados << codigo;
            detalhes << DescreverTituloRegistrado(codigo);
        } else
            emitir << codigo;
    }

    if (!registrados.isEmpty()) {
        LogPasso(AModulo, QStringLiteral("titulo com boleto ja registrado: perguntando"),
                 QStringLiteral("%1 de %2 titulo(s)").arg(registrados.size()).arg(ATitulos.size()));
        const TKvTipoCobranca banco = d->boleto.Banco.TipoCobranca();
        const TLigacoesCobranca& l = LigacoesCobranca();
        // Without a dialog connected the choice is -1, which ends in the cancel branch: nothing is
        // issued without an answer.
        const int escolha =
            l.Escolher
                ? l.Escolher(QStringLiteral("Boleto já registrado"),
                             MensagemTitulosJaRegistrados(banco, int(registrados.size()), int(ATitulos.size())),
                             {QStringLiteral("Cancelar"), QStringLiteral("Boleto novo"), QStringLiteral("2ª via")},
                             detalhes, ExplicacaoSegundaViaOuBoletoNovo(), erSegundaVia)
                : -1;
        if (escolha == erBoletoNovo) {
            LogInfo(AModulo, QStringLiteral("boleto ja registrado: o operador pediu boleto novo"),
                    Codigos(registrados));
            for (const qint64 codigo : registrados) {
                QString msg;
                // The old boleto is retired first, since otherwise the customer could hold two
                // that can be paid. Each title is decided by itself, so one refusal does not hold
                // back the others.
                if (BaixarBoletoOnlineDoTitulo(
                        codigo, AModulo, QStringLiteral("boleto novo do titulo ") + QString::number(codigo), msg)) {
                    emitir << codigo;
                    continue;
                }
                // Without a confirmation dialog this is false, and the title is not issued.
                const bool mesmoAssim =
                    l.Confirmar
                    && l.Confirmar(QStringLiteral("Baixa não confirmada"),
                                   MensagemBaixaAnteriorNaoConfirmada(DocumentoDoTitulo(codigo)), TextoEmLinhasCBR(msg),
                                   AvisoEmitirMesmoAssim(), QStringLiteral("Emitir mesmo assim"),
                                   QStringLiteral("Não emitir"), true);
                if (mesmoAssim) {
                    SubstituirBoletoSemBaixa(codigo, msg, AModulo);
                    emitir << codigo;
                } else
                    LogInfo(AModulo, QStringLiteral("boleto novo nao emitido: a baixa do anterior nao foi confirmada"),
                            QStringLiteral("titulo ") + QString::number(codigo));
            }
            // The write-offs used the component.
            ConfigurarBoleta();
            // Titles left from the write-offs would be registered again with the new ones and
            // would count in the final result.
            d->boleto.ListadeBoletos.Clear();
        } else if (escolha == erSegundaVia) {
            LogInfo(AModulo, QStringLiteral("boleto ja registrado: o operador pediu a 2a via"), Codigos(registrados));
            segundaVia = registrados;
        } else {
            LogInfo(AModulo, QStringLiteral("boleto ja registrado: o operador cancelou"), Codigos(registrados));
            return false;
        }
    }

    for (const qint64 codigo : emitir)
        d->dados.UpdateTipoBoleto(codigo);
    QList<qint64> registrar;
    for (const qint64 codigo : emitir) {
        TLinhaCBR linha;
        // A title that cannot be read is left out of both the component and registrar, which keeps
        // the two lists in step.
        if (!LerTituloCREceber(codigo, linha))
            continue;
        MontarTituloCREceber(d->boleto, linha);
        registrar << codigo;
    }
    // A failed registration ends the work here, before any second copy is tried.
    if (online && !registrar.isEmpty() && !RegistrarBoletosOnline(d->boleto, registrar, AMsg))
        return false;

    QStringList falhas;
    // Second copies come after the registration because they may add titles to the same list, and
    // those must not be sent to the bank again. A failure is collected and the next title goes on.
    for (const qint64 codigo : segundaVia) {
        QString motivo;
        if (!SegundaViaDoTitulo(codigo, AModulo, motivo))
            falhas << QStringLiteral("Título ") + DocumentoDoTitulo(codigo) + QStringLiteral(": ") + motivo
                          + QStringLiteral(".");
    }
    if (!falhas.isEmpty())
        AvisoDaCobranca(QStringLiteral("2ª via do boleto"),
                        QStringLiteral("A 2ª via de %1 boleto(s) não saiu.").arg(falhas.size()), falhas);

    // Either kind of output is enough: titles for the component to print, or PDFs from the bank.
    return d->boleto.ListadeBoletos.Count() > 0 || !d->pdfsDoBanco.isEmpty();
}

} // namespace kalvo
