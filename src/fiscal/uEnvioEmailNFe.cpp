// The fiscal data module's e-mail of a note: the XML and its DANFE through the module's own
// mail component, configured from the company's SMTP settings.

#include "fiscal/uDmNFe.h"

#include "admin/email/uEmailSMTP.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/ConsultaDados.h"
#include "platform/mail/KvMail.h"

namespace kalvo {

void TdmNFe::EnviarEmal(const QString& email, const QString& Numero, const QString& XML, const QString& Cliente)
{
    const QString area = QStringLiteral("Email");
    const db::Campo* c = Dados ? Dados->qryEmpresa().acharCampo(QStringLiteral("EMAIL")) : nullptr;
    const QString daEmpresa = c && !c->nulo() ? c->comoTexto().trimmed().toLower() : QString();
    if (daEmpresa.isEmpty()) {
        LogAviso(area, QStringLiteral("empresa sem e-mail"),
                 QStringLiteral("NF-e %1 nao enviada: falta o e-mail no cadastro da empresa").arg(Numero));
        return;
    }
    auto& notas = KvNFe().NotasFiscais();
    notas.Clear();
    if (XML.trimmed().isEmpty() || !notas.LoadFromString(XML) || notas.Count() == 0)
        throw Exception(QStringLiteral("O XML da NF-e %1 não pôde ser lido; o e-mail não foi enviado.").arg(Numero));
    // The engine may hold the NFC-e's receipt layout from the last sale: the note's DANFE is A4.
    ImpressoraA4NFe(QStringLiteral("NFe"));

    TKvMail& m = KvMail1();
    m.Clear();
    ConfigurarKvMail(m);
    m.FromName = Cliente;
    m.IsHTML = false;
    m.ReadingConfirmation = true;
    const QString para = email.trimmed().isEmpty() ? daEmpresa : email.toLower();
    // The company's own address goes as a copy: the note's send empties the recipients first.
    notas.Items(0).EnviarEmail(para, QStringLiteral("NFE-") + Cliente,
                               {QStringLiteral("SEGUE EM ANEXO XML e DANFE NFE nº ") + Numero}, true, {daEmpresa}, {},
                               {}, true);
    LogInfo(area, QStringLiteral("NF-e enviada por e-mail"), QStringLiteral("NF-e %1 para %2").arg(Numero, para));
}

} // namespace kalvo
