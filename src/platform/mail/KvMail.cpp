/*
 * Builds an e-mail message and sends it over SMTP with libcurl, reporting progress by stages and
 * keeping a text trace of the conversation. The message is gathered by the Add and Set methods;
 * Send then checks the addresses, builds headers, recipients and envelope once, and makes one or
 * more attempts with them. Each attempt has its own curl handle and MIME tree. libcurl's debug
 * callback feeds both the trace and the stages, and the last server refusal ends up in the error
 * text. Impl holds the message and the state of the current send together, so one object serves
 * one send at a time.
 */
#include "platform/mail/KvMail.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace kalvo {

namespace {

// A non-empty arquivo decides the source; otherwise dados is sent, even when it is empty.
struct Anexo {
    QByteArray dados; // from memory
    QString arquivo;  // or from a file
    QString nome;
};

QByteArray Endereco(const QString& e)
{
    return "<" + e.toUtf8() + ">";
}

QByteArray TipoDoAnexo(const QString& nome)
{
    // The suffix is lowered first, so "NOTA.XML" is also recognized.
    const QString ext = QFileInfo(nome).suffix().toLower();
    if (ext == QLatin1String("xml"))
        return "application/xml";
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    return "application/octet-stream";
}

// The stages a client command of the trace starts.
struct Comando {
    // Compared with the upper-cased command line. RCPT TO has no entry because its stage depends
    // on which list the address is in; Cliente handles it.
    const char* prefixo;
    TMailStatus estagio;
};
const Comando kComandos[] = {
    {"AUTH", pmsLoginSMTP}, {"MAIL FROM", pmsStartSends}, {"DATA", pmsSendData}, {"QUIT", pmsLogoutSMTP}};

// What each failure is named by, so the operator's hints find it whatever libcurl words it as.
struct NomeDaFalha {
    CURLcode codigo;
    const char* nome;
};
const NomeDaFalha kNomes[] = {
    {CURLE_COULDNT_CONNECT, "10061 connection refused"},
    {CURLE_COULDNT_RESOLVE_HOST, "11001 host not found"},
    {CURLE_OPERATION_TIMEDOUT, "10060 timed out"},
    {CURLE_PEER_FAILED_VERIFICATION, "certificate verify failed"},
};

// Owns a libcurl string list and frees it at the end of the scope. It is passed by reference: a
// copy would free the same list twice. libcurl keeps only the pointer, so the list must outlive
// the transfer.
struct Lista {
    curl_slist* l = nullptr;
    ~Lista() { curl_slist_free_all(l); }
    void add(const QByteArray& s) { l = curl_slist_append(l, s.constData()); }
};

// A display name before an address: encoded words, or a quoted string when plain ASCII, so a
// comma in a company's name does not split the header into two addresses.
QByteArray NomeNoCabecalho(const QString& nome)
{
    const QByteArray c = CabecalhoCodificado(nome);
    if (c.startsWith("=?"))
        return c;
    QByteArray r = c;
    // Backslashes are escaped first; in the other order, those added before quotes would be
    // doubled too.
    r.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + r + '"';
}

// An address that could end a header line or the envelope's brackets is refused: it would let
// a typed text add headers or recipients of its own.
void ConferirEndereco(const QString& e)
{
    for (QChar c : e)
        if (c == u'\r' || c == u'\n' || c == u'<' || c == u'>' || c == u'\0')
            throw EKvMailException(QStringLiteral("Invalid e-mail address: ")
                                   + QString(e).replace(u'\r', u' ').replace(u'\n', u' '));
}

// Addresses of one header, each with its display name when it has one.
QByteArray ListaDeEnderecos(const QStringList& enderecos, const QStringList& nomes = {})
{
    QByteArray r;
    for (int i = 0; i < enderecos.size(); ++i) {
        if (!r.isEmpty())
            r += ", ";
        // value() gives an empty text past the end, so a list without names, as for Cc, needs no
        // case of its own.
        const QString nome = nomes.value(i);
        r += (nome.isEmpty() ? QByteArray() : NomeNoCabecalho(nome) + " ") + Endereco(enderecos[i]);
    }
    return r;
}

// Where and as whom a send goes, the same for each attempt.
struct Envelope {
    QByteArray url, deEnvelope, usuario, senha, ca;
};

Envelope EnvelopeDoEnvio(const TKvMail& m, const QString& remetente)
{
    Envelope e;
    e.url = (m.SetSSL ? "smtps://" : "smtp://") + m.Host.trimmed().toUtf8() + ":"
          + (m.Port.trimmed().isEmpty() ? QByteArray(m.SetSSL ? "465" : "25") : m.Port.trimmed().toUtf8());
    e.deEnvelope = Endereco(remetente);
    e.usuario = m.Username.toUtf8();
    e.senha = m.Password.toUtf8();
    e.ca = QFile::encodeName(m.ArquivoCA);
    return e;
}

} // namespace

QByteArray CabecalhoCodificado(const QString& texto)
{
    bool simples = true;
    for (QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            simples = false;
    if (simples)
        return texto.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 (60 of base64), never cutting a character.
    QByteArray r;
    QByteArray pedaco;
    // Closes the current piece as one encoded word. A full piece takes 72 characters with its
    // markers, within the 75 that RFC 2047 allows. Words are joined by a folded line break, which
    // readers drop when decoding adjacent words.
    auto fechar = [&] {
        if (pedaco.isEmpty())
            return;
        if (!r.isEmpty())
            r += "\r\n ";
        r += "=?UTF-8?B?" + pedaco.toBase64() + "?=";
        pedaco.clear();
    };
    for (int i = 0; i < texto.size(); ++i) {
        // A surrogate pair is taken as one character of two units; converting the halves apart
        // would lose it.
        const int n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QByteArray c = texto.mid(i, n).toUtf8();
        i += n - 1;
        // Checked before adding: with 44 bytes waiting, a two-byte "ç" would make 46, so the piece
        // is closed at 44 and "ç" starts the next.
        if (pedaco.size() + c.size() > 45)
            fechar();
        pedaco += c;
    }
    fechar();
    return r;
}

// Message content and protocol state live side by side. Clear empties only the first group;
// Comecar resets the second at the start of each send.
struct TKvMail::Impl {
    // para and nomesPara run in parallel by index, so they must grow and be cleared together.
    QStringList para, nomesPara, cc, bcc, replyTo;
    QString assunto, corpo, alternativo;
    std::vector<Anexo> anexos;

    // One send's protocol state.
    QString trace;
    QByteArray ultimaResposta; // the server's last refusal
    int estagio = -1;
    // True from an AUTH command until the server's final answer to it; client lines in between may
    // carry credentials.
    bool autenticando = false;
    TKvMail* dono = nullptr;

    // Stages only move forward, and each one passed is reported: from 2 to 5 the callback gets 3,
    // 4 and 5. Asking for a stage already reached does nothing, so a repeated attempt does not
    // announce earlier stages again.
    void Avancar(TMailStatus ate)
    {
        while (estagio < int(ate)) {
            ++estagio;
            if (dono->OnMailProcess)
                dono->OnMailProcess(TMailStatus(estagio));
        }
    }

    // Writes a client line to the trace and derives the stage from it. Credentials are masked:
    // "AUTH PLAIN abc" is recorded as "> AUTH PLAIN ***", and further lines of the login as ">
    // ***".
    void Cliente(const QByteArray& linha)
    {
        const QByteArray maiuscula = linha.toUpper();
        if (maiuscula.startsWith("AUTH")) {
            autenticando = true;
            const QList<QByteArray> p = linha.split(' ');
            trace += QStringLiteral("> AUTH %1%2\n")
                         .arg(QString::fromLatin1(p.value(1)), p.size() > 2 ? QStringLiteral(" ***") : QString());
        } else if (autenticando) {
            trace += QStringLiteral("> ***\n");
        } else {
            trace += QStringLiteral("> ") + QString::fromUtf8(linha) + u'\n';
        }
        for (const Comando& c : kComandos)
            if (maiuscula.startsWith(c.prefixo))
                Avancar(c.estagio);
        if (maiuscula.startsWith("RCPT TO:")) {
            // Skips the eight characters of "RCPT TO:" and then the angle brackets, to compare
            // with the addresses as they were added. One that is in both To and Cc counts as To.
            const QString e = QString::fromUtf8(linha.mid(8)).trimmed();
            const QString semSinais = e.startsWith(u'<') && e.endsWith(u'>') ? e.mid(1, e.size() - 2) : e;
            if (cc.contains(semSinais) && !para.contains(semSinais))
                Avancar(pmsSendCC);
            else if (bcc.contains(semSinais) && !para.contains(semSinais))
                Avancar(pmsSendBCC);
            else
                Avancar(pmsSendTo);
        }
    }

    void Servidor(const QByteArray& linha)
    {
        trace += QStringLiteral("< ") + QString::fromUtf8(linha) + u'\n';
        // The QUIT after a refusal must not hide the refusal.
        if (linha.startsWith('4') || linha.startsWith('5'))
            ultimaResposta = linha;
        // A 334 reply asks for the next step of the login, so masking goes on; any other reply
        // ends it.
        if (autenticando && !linha.startsWith("334"))
            autenticando = false;
    }

    // Static because libcurl takes a plain function pointer; the object comes back through eu.
    // Only protocol lines are kept, so the message body does not enter the trace. The return value
    // must be 0.
    static int Depurar(CURL*, curl_infotype tipo, char* dados, size_t n, void* eu)
    {
        auto* d = static_cast<Impl*>(eu);
        if (tipo != CURLINFO_HEADER_OUT && tipo != CURLINFO_HEADER_IN)
            return 0;
        // The buffer has no terminating zero and may hold several lines, hence the explicit size
        // and the split.
        for (const QByteArray& l : QByteArray(dados, qsizetype(n)).split('\n')) {
            const QByteArray linha = l.trimmed();
            if (linha.isEmpty())
                continue;
            if (tipo == CURLINFO_HEADER_OUT)
                d->Cliente(linha);
            else
                d->Servidor(linha);
        }
        return 0;
    }

    // A send starts with an empty trace, before its first stage.
    void Comecar()
    {
        trace.clear();
        ultimaResposta.clear();
        estagio = -1;
        autenticando = false;
        Avancar(pmsStartProcess);
    }

    void MontarCabecalhos(Lista& cabecalhos, const QString& remetente) const
    {
        cabecalhos.add("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
        cabecalhos.add("From: " + (dono->FromName.isEmpty() ? QByteArray() : NomeNoCabecalho(dono->FromName) + " ")
                       + Endereco(remetente));
        if (!para.isEmpty())
            cabecalhos.add("To: " + ListaDeEnderecos(para, nomesPara));
        // Bcc addresses get no header; they travel only as envelope recipients, so other readers
        // do not see them.
        if (!cc.isEmpty())
            cabecalhos.add("Cc: " + ListaDeEnderecos(cc));
        if (!replyTo.isEmpty())
            cabecalhos.add("Reply-To: " + ListaDeEnderecos(replyTo));
        cabecalhos.add("Subject: " + CabecalhoCodificado(assunto));
        // Send builds the headers once, so repeated attempts carry the same Message-ID and a
        // receiver can recognize a duplicate.
        cabecalhos.add("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@kalvo>");
        if (dono->ReadingConfirmation)
            cabecalhos.add("Disposition-Notification-To: " + Endereco(remetente));
    }

    // One attempt; false with `falha` saying why it failed.
    bool Tentar(const Envelope& envelope, const Lista& cabecalhos, const Lista& destinatarios, QString& falha)
    {
        // A refusal from an earlier attempt must not be quoted for this one. The stage is kept on
        // purpose, since Avancar only goes forward.
        ultimaResposta.clear();
        autenticando = false;
        CURL* h = curl_easy_init();
        if (!h)
            throw EKvMailException(QStringLiteral("libcurl could not start"));
        Avancar(pmsAddingMimeParts);
        curl_mime* mime = MontarMime(h);
        // libcurl writes here during the transfer, so the buffer must outlive it. It starts zeroed
        // because TextoDaFalha takes an empty first byte as no message.
        char erro[CURL_ERROR_SIZE] = {};
        Configurar(h, envelope, erro, cabecalhos, destinatarios, mime);
        const CURLcode r = curl_easy_perform(h);
        // The handle goes first because it still refers to the MIME tree.
        curl_easy_cleanup(h);
        curl_mime_free(mime);
        if (r == CURLE_OK) {
            Avancar(pmsDone);
            return true;
        }
        falha = TextoDaFalha(r, erro);
        return false;
    }

    // The body (HTML with its plain alternative, or plain text) and the attachments.
    curl_mime* MontarMime(CURL* h) const
    {
        // The caller owns the returned tree and frees it after the transfer. curl_mime_data copies
        // its input, so the local byte arrays may end with this method.
        curl_mime* mime = curl_mime_init(h);
        const QByteArray html = corpo.toUtf8();
        const QByteArray texto = (dono->IsHTML ? alternativo : corpo).toUtf8();
        if (dono->IsHTML) {
            curl_mime* alt = curl_mime_init(h);
            curl_mimepart* p = curl_mime_addpart(alt);
            curl_mime_data(p, texto.constData(), size_t(texto.size()));
            curl_mime_type(p, "text/plain; charset=UTF-8");
            curl_mime_encoder(p, "quoted-printable");
            p = curl_mime_addpart(alt);
            curl_mime_data(p, html.constData(), size_t(html.size()));
            curl_mime_type(p, "text/html; charset=UTF-8");
            curl_mime_encoder(p, "quoted-printable");
            p = curl_mime_addpart(mime);
            // The part takes ownership of alt, so freeing mime frees it too. The plain version
            // comes before the HTML because readers pick the last alternative they can show.
            curl_mime_subparts(p, alt);
            curl_mime_type(p, "multipart/alternative");
        } else {
            curl_mimepart* p = curl_mime_addpart(mime);
            curl_mime_data(p, texto.constData(), size_t(texto.size()));
            curl_mime_type(p, "text/plain; charset=UTF-8");
            curl_mime_encoder(p, "quoted-printable");
        }
        for (const Anexo& a : anexos) {
            curl_mimepart* p = curl_mime_addpart(mime);
            if (a.arquivo.isEmpty())
                curl_mime_data(p, a.dados.constData(), size_t(a.dados.size()));
            else
                curl_mime_filedata(p, QFile::encodeName(a.arquivo).constData());
            // A folded line break has no place inside a file name, so the encoded words are joined
            // by a space instead.
            curl_mime_filename(p, CabecalhoCodificado(a.nome).replace("\r\n ", " ").constData());
            curl_mime_type(p, TipoDoAnexo(a.nome).constData());
            curl_mime_encoder(p, "base64");
        }
        return mime;
    }

    // libcurl copies the text options but keeps pointers to the error buffer, the two lists and
    // the MIME tree, so all of those must live until the transfer ends.
    void Configurar(CURL* h, const Envelope& e, char* erro, const Lista& cabecalhos, const Lista& destinatarios,
                    curl_mime* mime)
    {
        curl_easy_setopt(h, CURLOPT_URL, e.url.constData());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
        // Keeps libcurl from using signals for timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        // In milliseconds, for the whole transfer and again for connecting alone; 0 leaves the
        // transfer without a limit.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(dono->TimeOut));
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(dono->TimeOut));
        // SetSSL encrypts from the first byte, so it wins over SetTLS. With SetTLS alone the
        // session must be upgraded by STARTTLS, and the send fails if the server does not offer
        // it.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(dono->SetTLS && !dono->SetSSL ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // Replaces libcurl's default authorities; the chain and host name are checked either way.
        if (!e.ca.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, e.ca.constData());
        // With no user name, no login is attempted.
        if (!e.usuario.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, e.usuario.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, e.senha.constData());
        }
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, e.deEnvelope.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, destinatarios.l);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.l);
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
        // Without VERBOSE libcurl does not call the debug function, and the trace, the protocol
        // stages and the server's refusal would all be missing.
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Impl::Depurar);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    }

    QString TextoDaFalha(CURLcode r, const char* erro) const
    {
        // The error buffer is more specific; the generic text for the code stands in when it is
        // empty.
        QString falha = erro[0] ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(r));
        const QString resposta = QString::fromUtf8(ultimaResposta);
        // The server's own words when it refused a step ("535 5.7.8 ...").
        if (!resposta.isEmpty() && (resposta.startsWith(u'4') || resposta.startsWith(u'5'))
            && !falha.contains(resposta))
            falha += QStringLiteral(" - ") + resposta;
        for (const NomeDaFalha& n : kNomes)
            if (n.codigo == r)
                falha += QStringLiteral(" (%1)").arg(QLatin1String(n.nome));
        // The same problem can arrive under another code; the test on r avoids adding the hint
        // twice.
        if (r != CURLE_PEER_FAILED_VERIFICATION && falha.contains(QLatin1String("SSL certificate problem")))
            falha += QStringLiteral(" (certificate verify failed)");
        if (estagio == pmsStartSends && resposta.startsWith(u'5'))
            falha += QStringLiteral(" (unable to send mailfrom)");
        return falha;
    }
};

// libcurl's global setup must run before the first handle; call_once makes it happen once per
// process even when objects are created on several threads.
TKvMail::TKvMail() : d(std::make_unique<Impl>())
{
    d->dono = this;
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TKvMail::~TKvMail() = default;

// Server settings, sender fields and the last trace are kept, so the object can be used for
// another message.
void TKvMail::Clear()
{
    d->para.clear();
    d->nomesPara.clear();
    d->cc.clear();
    d->bcc.clear();
    d->replyTo.clear();
    d->assunto.clear();
    d->corpo.clear();
    d->alternativo.clear();
    d->anexos.clear();
}

void TKvMail::AddAddress(const QString& endereco)
{
    AddAddress(endereco, QString());
}

void TKvMail::AddAddress(const QString& endereco, const QString& nome)
{
    // A repeated address is ignored and keeps its first name; the comparison is case-sensitive.
    if (endereco.isEmpty() || d->para.contains(endereco))
        return;
    d->para << endereco;
    d->nomesPara << nome;
}

void TKvMail::AddCC(const QString& endereco)
{
    if (!endereco.isEmpty())
        d->cc << endereco;
}

void TKvMail::AddBCC(const QString& endereco)
{
    if (!endereco.isEmpty())
        d->bcc << endereco;
}

void TKvMail::AddReplyTo(const QString& endereco)
{
    if (!endereco.isEmpty())
        d->replyTo << endereco;
}

void TKvMail::SetSubject(const QString& assunto)
{
    d->assunto = assunto;
}

void TKvMail::SetBody(const QString& corpo, const QString& alternativo)
{
    d->corpo = corpo;
    d->alternativo = alternativo;
}

void TKvMail::ClearAttachments()
{
    d->anexos.clear();
}

void TKvMail::AddAttachment(const QByteArray& dados, const QString& nome)
{
    d->anexos.push_back({dados, {}, nome});
}

void TKvMail::AddAttachmentFile(const QString& arquivo)
{
    // Existence is checked now, so a wrong path fails where it is given and not in the middle of a
    // send.
    if (!QFileInfo::exists(arquivo))
        throw EKvMailException(QStringLiteral("Attachment not found: ") + arquivo);
    d->anexos.push_back({{}, arquivo, QFileInfo(arquivo).fileName()});
}

QString TKvMail::Subject() const
{
    return d->assunto;
}

QStringList TKvMail::Recipients() const
{
    // Bcc is included, because Send builds the envelope recipients from this list.
    return d->para + d->cc + d->bcc;
}

QString TKvMail::Trace() const
{
    return d->trace;
}

// Returns on the first attempt that succeeds and throws when none does. The checks come before
// Comecar, so a refused host or address reports no stage and leaves the previous trace in place.
void TKvMail::Send()
{
    if (Host.trimmed().isEmpty())
        throw EKvMailException(QStringLiteral("SMTP server not informed"));
    ConferirEndereco(From.isEmpty() ? Username : From);
    for (const QString& e : Recipients() + d->replyTo)
        ConferirEndereco(e);
    d->Comecar();

    const QString remetente = From.isEmpty() ? Username : From;
    d->Avancar(pmsConfigHeaders);
    Lista cabecalhos;
    d->MontarCabecalhos(cabecalhos, remetente);
    Lista destinatarios;
    for (const QString& e : Recipients())
        destinatarios.add(Endereco(e));
    const Envelope envelope = EnvelopeDoEnvio(*this, remetente);

    QString falha;
    // Zero or a negative Attempts still gives one try.
    const int tentativas = qMax(1, Attempts);
    // Any failure leads to the next attempt at once, with the same headers and recipients; falha
    // ends up with the text of the last one.
    for (int tentativa = 1; tentativa <= tentativas; ++tentativa)
        if (d->Tentar(envelope, cabecalhos, destinatarios, falha))
            return;
    // Called directly instead of through Avancar, so the error is reported once, after the last
    // attempt, without announcing the stages skipped.
    if (OnMailProcess)
        OnMailProcess(pmsError);
    throw EKvMailException(falha);
}

} // namespace kalvo
