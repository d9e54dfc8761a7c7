// Deleting an NF-e that was never sent: the boletos of its invoice written off first, then its
// number given back to the counter, or voided at SEFAZ when it is no longer the last of its
// series, since a deleted note there would leave a hole in the numbering.

#include "fiscal/uDmNFe.h"

#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Conexao.h"

#include <QRegularExpression>

namespace kalvo {

namespace {

const QString kFiscal = QStringLiteral("Fiscal");

// The dialogs are hooks that may be unset. The helpers below test the hook first and drop the text
// when there is none, so what has to be kept is logged separately by the caller.
TLigacoesDialogosNFe& Dialogos()
{
    return LigacoesDialogosNFe();
}

void Info(const QString& titulo, const QString& texto)
{
    if (Dialogos().MostrarInfo)
        Dialogos().MostrarInfo(titulo, texto);
}

void Aviso(const QString& titulo, const QString& texto)
{
    if (Dialogos().MostrarAviso)
        Dialogos().MostrarAviso(titulo, texto);
}

void Erro(const QString& titulo, const QString& texto, const QStringList& detalhes = {})
{
    if (Dialogos().MostrarErro)
        Dialogos().MostrarErro(titulo, texto, detalhes);
}

// Reads the situation from the database at the moment of the call. A note that no longer exists
// gives an empty text, which the caller treats as not open.
QString SituacaoDaNota(qint64 codigo)
{
    db::Consulta q(Dados->Transacao(), QStringLiteral("SELECT SITUACAO FROM NFE_MASTER WHERE CODIGO = :C"));
    q.param(QStringLiteral("C"), codigo);
    q.executar();
    return q.eof() ? QString() : q.campo(0).comoTexto().trimmed();
}

} // namespace

TLigacoesDialogosNFe& LigacoesDialogosNFe()
{
    // One shared instance, created on first use: hooks assigned through the returned reference are
    // the ones seen by the helpers and by the deletion.
    static TLigacoesDialogosNFe l;
    return l;
}

// The result starts as kept open and early exits return it unchanged; it becomes deleted or voided
// only after that step has succeeded. The order is situation, boletos, number, SEFAZ, so a failure
// in one step prevents the later ones.
TExclusaoNotaAberta TdmNFe::ExcluirNotaAberta(qint64 aCodigo, int aEmpresa, const QString& aSerie, int aNumero,
                                              const QDate& aDataEmissao)
{
    TExclusaoNotaAberta resultado = TExclusaoNotaAberta::enMantidaAberta;
    const QString numero = QString::number(aNumero);
    const QString nota = QStringLiteral("numero ") + numero + QStringLiteral(" serie ") + aSerie;
    try {
        // Only a note at "1" goes on. A failed read is handled like any other situation: the note
        // is kept, because deleting on a guess could lose a sent one.
        if (SituacaoDaNota(aCodigo) != QLatin1String("1"))
            return resultado;
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("nota aberta mantida: situacao nao lida"),
                nota + QStringLiteral(": ") + MensagemDaExcecao(e));
        return resultado;
    }

    QString motivo;
    int baixados = 0;
    bool baixou = false;
    try {
        // Done before the number is touched: with the note gone first, a failed write-off would
        // leave a boleto still payable for an invoice without its note. An exception leaves
        // `baixou` false, so it shares the path of a returned failure, with `motivo` filled in
        // either case.
        baixou = BaixarBoletosDaNFe(aCodigo, QStringLiteral("NF-e ") + numero, motivo, baixados);
    } catch (const std::exception& e) {
        motivo = QStringLiteral("Não foi possível baixar no banco o boleto da fatura: ") + MensagemDaExcecao(e);
    }
    if (!baixou) {
        LogErro(kFiscal, QStringLiteral("nota aberta mantida: boleto da fatura nao baixado"),
                nota + QStringLiteral(": ") + motivo);
        Erro(QStringLiteral("Nota não excluída"),
             motivo + QStringLiteral("\r\n\r\nA NF-e NÃO foi excluída. Resolva a cobrança no banco ")
                 + QStringLiteral("(ou tente de novo)."));
        return resultado;
    }
    // Success with zero means there was nothing to write off, so nothing is shown. The operator is
    // told now because the write-off stands even if the note is kept open further down.
    if (baixados > 0)
        Info(QStringLiteral("Boleto baixado"), QStringLiteral("O boleto de ") + QString::number(baixados)
                                                   + QStringLiteral(" parcela(s) da fatura desta NF-e foi ")
                                                   + QStringLiteral("baixado no banco."));

    // "55" is the model code of the NF-e. On success the work ends here; for example, number 120
    // can go back while it is the last of its series, but once 121 has been used the code goes on
    // to offer voiding.
    if (Dados->DevolverNumeroFiscal(QStringLiteral("55"), aEmpresa, aSerie, aNumero, aCodigo)) {
        LogInfo(kFiscal, QStringLiteral("nota aberta excluida"),
                nota + QStringLiteral(" devolvido ao contador (proxima nota o reutiliza)"));
        return TExclusaoNotaAberta::enExcluida;
    }

    const QString pergunta =
        QStringLiteral("O número ") + numero + QStringLiteral(" (série ") + aSerie
        + QStringLiteral(") já não é o último da série. Excluir a nota ")
        + QStringLiteral("deixaria essa numeração sem nenhum registro - é o buraco que o ")
        + QStringLiteral("contador cobra.") + QStringLiteral("\r\n\r\n")
        + QStringLiteral("Deseja INUTILIZAR o número na Sefaz agora?") + QStringLiteral("\r\n\r\n")
        + QStringLiteral("Sim - inutiliza e a nota fica registrada como INUTILIZADA.") + QStringLiteral("\r\n")
        + QStringLiteral("Não - a nota permanece ABERTA para ser aproveitada ou inutilizada depois.");
    // A missing hook counts as "No". Voiding at SEFAZ cannot be undone, so it never goes ahead
    // without an operator's answer.
    if (!Dialogos().Confirmar || !Dialogos().Confirmar(QStringLiteral("Numeração fiscal"), pergunta)) {
        LogInfo(kFiscal, QStringLiteral("exclusao de nota aberta recusada"),
                nota + QStringLiteral(" mantido em nota ABERTA (operador nao quis inutilizar)"));
        return resultado;
    }

    // Default reason, 51 characters long, so it already meets the minimum of 15 quoted to the
    // operator. Cancelling the dialog, or having no dialog, keeps the note open.
    QString justificativa = QStringLiteral("Numeracao de nota iniciada e abandonada sem emissao");
    if (!Dialogos().PedirJustificativa
        || !Dialogos().PedirJustificativa(
            QStringLiteral("Inutilizar número ") + numero, QStringLiteral("Justificativa da inutilização"),
            QStringLiteral("Diga por que o número não foi usado. A Sefaz exige no mínimo 15 caracteres, e o texto "
                           "fica gravado no registro da inutilização."),
            QStringLiteral("Inutilizar"),
            QStringLiteral("Série ") + aSerie + QStringLiteral(" - a nota fica registrada como INUTILIZADA."), 255,
            justificativa))
        return resultado;

    // The year is part of the voiding request, so a note dated in December and voided in January
    // keeps its own year. An invalid date, or one in 1899 or earlier, counts as not filled in and
    // gives the current year.
    const int ano = (aDataEmissao.isValid() && aDataEmissao.year() > 1899 ? aDataEmissao : QDate::currentDate()).year();
    try {
        auto& empresa = Dados->qryEmpresa();
        if (!empresa.ativo())
            empresa.abrir();
        // Moves the shared company dataset to the note's company; without this the CNPJ would come
        // from whichever row it stood on.
        if (!empresa.localizar(QStringLiteral("CODIGO"), aEmpresa))
            throw Exception(QStringLiteral("Empresa %1 não encontrada.").arg(aEmpresa));
        const QString cnpj = empresa.campo(QStringLiteral("CNPJ")).comoTexto();
        // The number is passed as both start and end of the range, so exactly one number is
        // voided.
        if (Inutilizar(justificativa, cnpj, QString::number(ano), QStringLiteral("55"), aSerie, aNumero, aNumero,
                       QStringLiteral("NFe"))) {
            {
                // The row is marked "5" only after SEFAZ has accepted; the other way round, a
                // refusal would leave the note shown as voided while its number was not. The inner
                // block releases the statement before the commit.
                db::Consulta u(Dados->Transacao(),
                               QStringLiteral("UPDATE NFE_MASTER SET SITUACAO = '5' WHERE CODIGO = :C"));
                u.param(QStringLiteral("C"), aCodigo);
                u.executar();
            }
            Dados->ComitarConexao();
            LogInfo(kFiscal, QStringLiteral("numero inutilizado na exclusao de nota aberta"),
                    nota + QStringLiteral(" ano ") + QString::number(ano));
            Aviso(QStringLiteral("Atenção"), QStringLiteral("Número ") + numero
                                                 + QStringLiteral(" inutilizado na Sefaz. ")
                                                 + QStringLiteral("A nota ficará registrada como INUTILIZADA."));
            // Set after the commit, so an error while saving does not report the note as voided.
            resultado = TExclusaoNotaAberta::enInutilizada;
        } else {
            // A refusal without an exception: the row has not been touched and still reads "1".
            Aviso(QStringLiteral("Atenção"), QStringLiteral("A Sefaz não homologou a inutilização do número ") + numero
                                                 + QStringLiteral(". A nota permanecerá ABERTA."));
        }
    } catch (const EInutilizacaoNaoHomologada& e) {
        // This handler stands before the general one because its exception carries SEFAZ's status
        // code, a title and a text for the operator, which the general handler would lose.
        LogErro(kFiscal, QStringLiteral("inutilizar numero de nota abandonada"),
                QStringLiteral("cStat %1 - %2").arg(e.cStat).arg(e.mensagem()));
        Erro(e.Titulo,
             QStringLiteral("Não foi possível inutilizar o número ") + numero + QStringLiteral(".\r\n\r\n") + e.Texto
                 + QStringLiteral("\r\n\r\nA nota permanecerá ABERTA. Inutilize a numeração depois pela ")
                 + QStringLiteral("tela de NF-e Emitidas."),
             e.mensagem().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts));
    } catch (const std::exception& e) {
        // Other failures have no SEFAZ status; the log writes cStat 0 to keep the same layout as
        // the entry above.
        const QString mensagem = MensagemDaExcecao(e);
        LogErro(kFiscal, QStringLiteral("inutilizar numero de nota abandonada"),
                QStringLiteral("cStat 0 - ") + mensagem);
        Erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível inutilizar o número ") + numero
                                          + QStringLiteral(":\r\n") + mensagem
                                          + QStringLiteral("\r\n\r\nA nota permanecerá ABERTA. Inutilize a numeração ")
                                          + QStringLiteral("depois pela tela de NF-e Emitidas."));
    }
    return resultado;
}

} // namespace kalvo
