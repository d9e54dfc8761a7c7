/*
 * Does the work behind the e-mail form: checks the texts, loads the note, sets up the mail
 * component and has the note send itself. Impl keeps the NF-e component, the DANFE and the mail
 * component together, and the constructor links the first to the last. Calls go in the order
 * Preparar, Mostrar, Enviar: the first brings the note, the second attaches the DANFE when the
 * type asks for it, and the third refuses to go on without a note. Failures leave as exceptions,
 * which TextoDaFalhaDeEnvio can turn into text for the operator.
 */
#include "nfe_form/email/uEnvioEmailNFe.h"

#include "admin/email/uEmailSMTP.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uEmailDaNota.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeRL.h"

namespace kalvo {

namespace {

struct Exigencia {
    TCampoEmail campo;
    const char* texto;
};
// Matched by index with the campos array in ConferirEmail, so both must keep the same order.
const Exigencia kExigencias[] = {
    {ceEmail, "Informe o Email!"}, {ceAssunto, "Informe o Assunto!"}, {ceMensagem, "Informe a Mensagem!"}};

struct Legenda {
    TMailStatus estagio;
    const char* texto; // nullptr: the caption stays
};
const Legenda kLegendas[] = {
    {pmsStartProcess, "Enviar Email: Iniciando processo de envio."},
    {pmsConfigHeaders, "Enviar Email: Configurando o cabeçalho do e-mail."},
    {pmsAddingMimeParts, nullptr},
    {pmsLoginSMTP, "Enviar Email: Logando no servidor de e-mail."},
    {pmsStartSends, "Enviar Email: Iniciando os envios."},
    {pmsSendTo, "Enviar Email: Processando lista de destinatários."},
    {pmsSendCC, "Enviar Email: Processando lista CC."},
    {pmsSendBCC, "Enviar Email: Processando lista BCC."},
    {pmsSendReplyTo, "Enviar Email: Processando lista ReplyTo."},
    {pmsSendData, "Enviar Email: Enviando dados."},
    {pmsLogoutSMTP, "Enviar Email: Fazendo Logout no servidor de e-mail."},
    {pmsDone, "Enviar Email"},
    {pmsError, nullptr},
};

} // namespace

// Tests for blank text, not for a well-formed address. With the address filled and a subject of
// two spaces, i = 1 is the first blank and the result is ceAssunto with its message.
TFaltaNoEmail ConferirEmail(const QString& email, const QString& assunto, const QString& mensagem)
{
    const QString campos[] = {email, assunto, mensagem};
    for (int i = 0; i < 3; ++i)
        if (campos[i].trimmed().isEmpty())
            return {kExigencias[i].campo, QString::fromUtf8(kExigencias[i].texto)};
    return {};
}

std::optional<QString> LegendaDoEstagio(TMailStatus estagio)
{
    for (const Legenda& l : kLegendas)
        if (l.estagio == estagio && l.texto)
            return QString::fromUtf8(l.texto);
    return std::nullopt;
}

QString TextoDaFalhaDeEnvio(const QString& erro)
{
    const QString dica = TraduzirErroSMTP(erro);
    return dica.isEmpty() ? erro : dica + QStringLiteral("\r\n\r\nDetalhe técnico: ") + erro;
}

// kvNFe points at mail from the constructor on, and at danfe once Mostrar has set it, so the three
// share one lifetime.
struct TEnvioEmailNFe::Impl {
    nfe::TKvNFe kvNFe;
    TKvNFeDANFeRL danfe;
    TKvMail mail;
};

TEnvioEmailNFe::TEnvioEmailNFe() : d(std::make_unique<Impl>())
{
    TKvNFeDANFeRL& r = d->danfe;
    r.MostraPreview = false;
    r.MostraStatus = false;
    r.MargemSuperior = r.MargemInferior = r.MargemEsquerda = r.MargemDireita = 0.7;
    r.Logo = LogomarcaDosDocumentos(QStringLiteral("Email"));
    d->kvNFe.MAIL = &d->mail;
}

TEnvioEmailNFe::~TEnvioEmailNFe() = default;

nfe::TKvNFe& TEnvioEmailNFe::KvNFe1() const
{
    return d->kvNFe;
}
TKvNFeDANFeRL& TEnvioEmailNFe::KvNFeDANFeRL1() const
{
    return d->danfe;
}
TKvMail& TEnvioEmailNFe::KvMail1() const
{
    return d->mail;
}

std::vector<TKvDFeReport*> TEnvioEmailNFe::RelatoriosDeDocumento()
{
    return {&d->danfe};
}

void TEnvioEmailNFe::Preparar(const TEmailDaNota& email)
{
    vNome = email.vNome;
    vTipo = email.vTipo;
    eNotaFiscal = email.eNotaFiscal;
    auto& notas = d->kvNFe.NotasFiscais();
    // Emptied first so that a second call does not leave the earlier note at Items(0), the one
    // that is listed and sent.
    notas.Clear();
    if (email.XML.trimmed().isEmpty() || !notas.LoadFromString(email.XML) || notas.Count() == 0)
        throw Exception(QStringLiteral("O XML da nota não pôde ser lido; não há o que enviar por e-mail."));
    notas.GravarXML();
}

void TEnvioEmailNFe::Mostrar()
{
    // Takes this object as an IDonoDeRelatorios; RelatoriosDeDocumento is how the DANFE is offered
    // to it.
    AplicarCreditoNosRelatorios(this);
    if (Dados) {
        Dados->AbrirConfiguracaoDaEmpresa();
    }
    // An exact comparison, case included. With another type the DANFE is not set here, and
    // AnexosDaNota leaves out the PDF while none is set.
    if (vTipo == QLatin1String("NFE"))
        d->kvNFe.SetDANFE(&d->danfe);
}

QStringList TEnvioEmailNFe::AnexosDaNota() const
{
    const auto& notas = d->kvNFe.NotasFiscais();
    if (notas.Count() == 0)
        return {};
    const QString id = notas.Items(0).NumID();
    QStringList r{id + QStringLiteral("-nfe.xml")};
    if (d->kvNFe.DANFE())
        r << id + QStringLiteral("-nfe.pdf");
    return r;
}

void TEnvioEmailNFe::Enviar(const QString& email, const QString& assunto, const QString& mensagem,
                            const QStringList& anexosExtras)
{
    TKvMail& m = d->mail;
    m.Clear();
    ConfigurarKvMail(m);
    m.FromName = vNome;
    m.IsHTML = true;
    // The same lower-case address goes to the mail component and to the note's own send.
    const QString para = email.toLower();
    m.AddAddress(para, QStringLiteral("..."));
    // Runs after the address is added, so the hook sees the component fully set up and can still
    // change it.
    if (AoConfigurarMail)
        AoConfigurarMail(m);
    // The form serves the NF-e only: without its note nothing would go, and that is no success.
    auto& notas = d->kvNFe.NotasFiscais();
    if (!eNotaFiscal || notas.Count() == 0)
        throw Exception(QStringLiteral("Nenhuma nota carregada para enviar por e-mail."));
    notas.Items(0).EnviarEmail(para, assunto, {mensagem}, true, {}, anexosExtras, {}, true);
}

} // namespace kalvo
