// Queueing of WhatsApp messages for the messaging program.

#include "data/services/uMensagemZap.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigInstalacao.h"
#include "data/services/uConjuntosDados.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kalvo {

QString EnderecoWhatsApp(const QString& fone)
{
    QString f;
    for (QChar c : fone)
        if (!QStringLiteral(" (),-./").contains(c))
            f += c;
    return QStringLiteral("55") + f.left(2) + f.mid(2, 10).trimmed() + QString::fromLatin1(kSufixoWhatsApp);
}

// The limit counts raw bytes before decoding, and a longer text is refused whole instead of being
// cut.
QString BuildFalaboxDosBytes(const QByteArray& bruto)
{
    if (bruto.isEmpty() || bruto.size() > 4096)
        return {};
    return AparaSelo(QString::fromUtf8(bruto));
}

// A settings read that fails counts as an empty build. The build still takes the first line of the
// sealed text, and only the key decides whether a seal comes out.
QString LerBuildFalabox()
{
    try {
        return BuildFalaboxDosBytes(LerConfigInstalacao(PastaDoPrograma()).BuildFalabox.toUtf8());
    } catch (...) {
        return {};
    }
}

// Keeps the half-open range from i to f; a text of blanks alone makes both meet and gives an empty
// text. QString::trimmed would not do here, because it also drops the no-break space.
QString AparaSelo(const QString& texto)
{
    qsizetype i = 0;
    qsizetype f = texto.size();
    while (i < f && texto.at(i).unicode() <= 0x20)
        ++i;
    while (f > i && texto.at(f - 1).unicode() <= 0x20)
        --f;
    return texto.mid(i, f - i);
}

// An empty field still leaves its line feed, so each field keeps its position in the sealed text.
QString MontarTextoSelo(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return AparaSelo(a) + u'\n' + AparaSelo(b) + u'\n' + AparaSelo(c) + u'\n' + AparaSelo(d);
}

bool ChaveSeloValida(const QByteArray& chave)
{
    // The cast to unsigned char is needed because isxdigit is undefined for the negative values a
    // char can hold.
    return chave.size() == 64
        && std::all_of(chave.begin(), chave.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
}

QString HmacSha256Hex(const QByteArray& chave, const QByteArray& dados)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // HMAC returns null on failure, which becomes an empty text. On success n is 32, giving 64
    // hexadecimal characters.
    if (!HMAC(EVP_sha256(), chave.constData(), int(chave.size()), reinterpret_cast<const unsigned char*>(dados.constData()),
              size_t(dados.size()), md, &n))
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex());
}

QString CalcularSeloFalabox(const QByteArray& chave, const QString& build, const QString& a, const QString& b,
                            const QString& c, const QString& d)
{
    if (!ChaveSeloValida(chave))
        return {};
    // Hashing takes the UTF-8 bytes, so accented letters must be encoded the same way wherever the
    // seal is recomputed.
    return HmacSha256Hex(chave, (build + u'\n' + MontarTextoSelo(a, b, c, d)).toUtf8());
}

QString AssinarMensagemFalabox(const QString& endereco, const QString& mensagem, const QString& data, const QString& hora)
{
    // Unlike the build, this read is not guarded: an exception from the settings reaches the
    // caller of the signing.
    const QByteArray chave = LerConfigInstalacao(PastaDoPrograma()).ChaveSeloMensagem.toUtf8();
    return CalcularSeloFalabox(chave, LerBuildFalabox(), endereco, mensagem, data, hora);
}

// Seals first, then inserts and commits the row, and only then stores the attachment. The sealed
// address, message, date and time must be the very values written to the row, so change both
// places together.
void TDados::InsereMensagemZap(const QString& anexo, const QString& fone, const QString& Mensagem,
                               const QString& MensagemPadrao, const QString& Pessoa, const QString& Empresa,
                               const QString& Origem)
{
    const QString endereco = EnderecoWhatsApp(fone);
    // The clock is read once, so the date and time cannot fall on different sides of midnight.
    const QDateTime agora = QDateTime::currentDateTime();
    const QDate data = agora.date();
    const QTime t = agora.time();
    // Milliseconds are dropped so that the stored HORA equals the sealed "hh:mm:ss" text.
    const QTime hora(t.hour(), t.minute(), t.second());
    const QString selo = AssinarMensagemFalabox(endereco, Mensagem, data.toString(QStringLiteral("yyyy-MM-dd")),
                                                hora.toString(QStringLiteral("hh:mm:ss")));
    // A row without its seal would never be delivered: refuse it here, where it can be told.
    if (selo.isEmpty())
        throw Exception(QStringLiteral("A mensagem não foi para a fila do WhatsApp: a chave do selo das mensagens "
                                       "([Falabox] ChaveSelo no Instalacao.ini desta pasta) falta ou não tem 64 dígitos "
                                       "hexadecimais. Chame o técnico."));

    auto& q = Conjuntos().qryMensagemZap;
    // Declared outside the try because the attachment step finds the row by this number.
    qint64 codigo = 0;
    try {
        if (!q.ativo())
            q.abrir();
        q.acrescentar();
        codigo = Numerador(QStringLiteral("MENSAGEM_ZAP"), QStringLiteral("CODIGO"));
        auto definir = [&q](const char* coluna, const QVariant& v) { q.campo(QString::fromLatin1(coluna)).definir(v); };
        definir("CODIGO", codigo);
        definir("DATA", data);
        definir("HORA", hora);
        definir("ORIGEM", Origem);
        definir("MENSAGEM", Mensagem);
        definir("ANEXO", anexo);
        definir("FONE", endereco);
        definir("STATUS", QStringLiteral("PENDENTES"));
        definir("NOME", Pessoa);
        definir("EMPRESA", Empresa);
        definir("MENSAGEM_PADRAO", MensagemPadrao);
        definir("SELO", selo);
        q.gravar();
        ComitarConexao();
    } catch (...) {
        // The dataset is shared, so a half-filled row must not stay in edit for the next user of
        // it. The failure still goes on to the caller.
        if (q.editando())
            q.cancelar();
        throw;
    }
    // The attachment is a second step: the queued message stays when it fails.
    if (!anexo.trimmed().isEmpty())
        GravarAnexoMensagemZap(codigo, anexo);
}

// Runs after the message is committed, so nothing may escape: failures are logged, and a file that
// is absent, empty or too large is left out without a log line.
void TDados::GravarAnexoMensagemZap(qint64 aCodigo, const QString& aArquivo) noexcept
{
    try {
        if (!QFileInfo::exists(aArquivo))
            return;
        QFile f(aArquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(f.errorString());
        const qint64 tamanho = f.size();
        // A file of exactly 10485760 bytes is still stored.
        if (tamanho <= 0 || tamanho > kMaiorAnexoMensagem)
            return;
        const QByteArray bytes = f.readAll();
        // readAll reports no error by itself, so the length shows a read that broke off or a file
        // that changed size meanwhile.
        if (bytes.size() != tamanho)
            throw Exception(QStringLiteral("leitura incompleta de %1").arg(aArquivo));
        auto& tr = Transacao();
        db::EmUmNivel(tr, [&] {
            db::Consulta u(tr, QStringLiteral("update MENSAGEM_ZAP set ANEXO_ARQUIVO = :ARQUIVO where CODIGO = :CODIGO"));
            u.param(QStringLiteral("ARQUIVO"), db::Valor::bytes(bytes));
            u.param(QStringLiteral("CODIGO"), aCodigo);
            u.executar();
        });
        ComitarConexao();
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("InsereMensagemZap"), QStringLiteral("erro"),
                QStringLiteral("anexo nao foi para o banco: ") + MensagemDe(e));
    } catch (...) {
        LogErro(QStringLiteral("InsereMensagemZap"), QStringLiteral("erro"), QStringLiteral("anexo nao foi para o banco: ?"));
    }
}

} // namespace kalvo
