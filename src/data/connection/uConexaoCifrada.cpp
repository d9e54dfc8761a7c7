/*
 * Reads an encrypted connection file into its fields and words for the operator why a reading
 * failed. LerArquivoConexao limits the size and hands the bytes to LerConteudoConexao, which
 * checks the header, the version and the key fingerprint, then decrypts with DecifrarAesGcm and
 * parses the plain text. Expected problems come back as a TLeituraArquivo, while failures of the
 * cipher library and files that cannot be opened are thrown.
 */
#include "data/connection/uConexaoCifrada.h"

#include "base/Arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <memory>

namespace kalvo {

const char* const kRotuloImpressaoDaChave = "KALVO Conexao.dat impressao da chave v1";

namespace {

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

[[noreturn]] void FalhaDaCifra(const char* etapa)
{
    // ERR_get_error takes the oldest queued error for the message; the rest of the queue is then
    // emptied so that a later failure does not report leftovers of this one.
    const unsigned long codigo = ERR_get_error();
    ERR_clear_error();
    throw ECifra(QStringLiteral("A biblioteca de cifra recusou %1 (0x%2).")
                     .arg(QString::fromUtf8(etapa))
                     .arg(qulonglong(codigo), 8, 16, QLatin1Char('0')));
}

// "key=value" lines: the key is everything before the first "=" (at least one character,
// compared in lower case, not trimmed); the value is the rest, untrimmed; the last one wins.
void LerEntradas(const QString& texto, TConteudoConexao& c)
{
    // The two arrays run in parallel, so a new key needs an entry at the same position in both.
    // The nullptr marks porta, the one field that is a number and is converted below.
    QString* const campos[] = {&c.Id, &c.Servidor, nullptr, &c.Banco, &c.Usuario, &c.Senha, &c.GravadoEm, &c.GravadoPor};
    static const char* const nomes[] = {"id", "servidor", "porta", "banco", "usuario", "senha", "gravado_em", "gravado_por"};
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    while (inicio <= n) {
        qsizetype fim = inicio;
        while (fim < n && texto[fim] != u'\r' && texto[fim] != u'\n')
            ++fim;
        const QStringView linha = QStringView(texto).mid(inicio, fim - inicio);
        const qsizetype igual = linha.indexOf(u'=');
        // A line with no "=" or with nothing before it is skipped without an error. Only the first
        // "=" splits: senha=a=b gives the value a=b.
        if (igual > 0) {
            const QString chave = linha.left(igual).toString().toLower();
            const QStringView valor = linha.mid(igual + 1);
            for (size_t i = 0; i < std::size(nomes); ++i) {
                if (chave != QLatin1String(nomes[i]))
                    continue;
                if (campos[i])
                    *campos[i] = valor.toString();
                else {
                    bool ok = false;
                    const int porta = valor.toInt(&ok);
                    // A port that is not a number becomes 0, even after an earlier valid porta
                    // line; LerConfigDoArquivo takes the port only when it is above 0.
                    c.Porta = ok ? porta : 0;
                }
            }
        }
        if (fim < n && texto[fim] == u'\r' && fim + 1 < n && texto[fim + 1] == u'\n')
            ++fim;
        inicio = fim + 1;
    }
}

struct LiberarCtx {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

} // namespace

// A buffer shared with another QByteArray is detached first, so the wipe touches this object's own
// bytes and the other holders keep theirs.
void ZerarBytes(QByteArray& bytes) noexcept
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach();
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
    // read again.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The non-const data() detaches a shared string by itself. The length is in QChar units of two
// bytes, so a text of 8 characters clears 16 bytes.
void ZerarTexto(QString& texto) noexcept
{
    if (!texto.isEmpty())
        OPENSSL_cleanse(texto.data(), size_t(texto.size()) * sizeof(QChar));
    texto.clear();
}

QByteArray HmacSha256(const QByteArray& chave, const QByteArray& dados)
{
    // The buffer has room for the largest digest of the library; tamanho comes back as the 32
    // bytes of SHA-256, and only those go into the result.
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (!HMAC(EVP_sha256(), chave.constData(), int(chave.size()),
              reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size()), saida, &tamanho))
        FalhaDaCifra("o HMAC");
    QByteArray r(reinterpret_cast<const char*>(saida), int(tamanho));
    OPENSSL_cleanse(saida, sizeof saida);
    return r;
}

QString ImpressaoDaChave(const QByteArray& chave)
{
    if (chave.size() != kTamanhoChaveConexao)
        return {};
    // Of the 32 HMAC bytes the first 4 are kept, in the same hex form LerConteudoConexao gives to
    // bytes 4 to 7 of a file, so the two can be compared as text.
    return Hex(HmacSha256(chave, QByteArray(kRotuloImpressaoDaChave)).left(4));
}

// The calls must keep this order: cipher, nonce length, key and nonce, additional data,
// ciphertext, expected tag, final step. The output parameter is filled only after the final step
// has accepted the tag, so a caller never receives plain text that failed authentication.
bool DecifrarAesGcm(const QByteArray& chave, const QByteArray& nonce, const QByteArray& cifrado,
                    const QByteArray& adicionais, const QByteArray& tag, QByteArray& claro)
{
    claro.clear();
    if (chave.size() != kTamanhoChaveConexao)
        throw ECifra(QStringLiteral("A chave da cifra tem de ter 32 bytes."));
    if (nonce.size() != kTamanhoNonceConexao)
        throw ECifra(QStringLiteral("O nonce da cifra tem de ter 12 bytes."));
    // Key and nonce sizes are the caller's to get right and throw; a tag of the wrong size gives
    // the same false as one that does not match.
    if (tag.size() != kTamanhoTagConexao)
        return false;

    std::unique_ptr<EVP_CIPHER_CTX, LiberarCtx> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        FalhaDaCifra("abrir o AES");
    const auto* k = reinterpret_cast<const unsigned char*>(chave.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The cipher is chosen without key or nonce because the nonce length has to be set before the
    // nonce is handed over.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1)
        FalhaDaCifra("o modo GCM");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kTamanhoNonceConexao, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1)
        FalhaDaCifra("a chave");

    // GCM adds no padding, so the plain text is exactly as long as the ciphertext and needs no
    // spare block.
    QByteArray saida(cifrado.size(), '\0');
    int n = 0;
    // A null output pointer makes the library take these bytes as additional data: the tag covers
    // them, but nothing is decrypted from them.
    if (!adicionais.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(adicionais.constData()),
                             int(adicionais.size()))
               != 1)
        FalhaDaCifra("decifrar");
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(saida.data()), &n,
                          reinterpret_cast<const unsigned char*>(cifrado.constData()), int(cifrado.size()))
        != 1) {
        ZerarBytes(saida);
        FalhaDaCifra("decifrar");
    }
    QByteArray copiaTag = tag; // the control call takes a writable pointer
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoTagConexao, copiaTag.data()) != 1) {
        ZerarBytes(saida);
        FalhaDaCifra("decifrar");
    }
    int resto = 0;
    // The final step is where GCM checks the tag: a failure there means damaged or changed bytes.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(saida.data()) + n, &resto) != 1) {
        ERR_clear_error();
        ZerarBytes(saida);
        return false;
    }
    // Both share one buffer until saida goes out of scope; claro is then its sole owner, so the
    // caller's ZerarBytes reaches these very bytes.
    claro = saida;
    return true;
}

TLeituraArquivo LerConteudoConexao(const QByteArray& chave, const QByteArray& bytes, TConteudoConexao& conteudo,
                                   QString& impressaoArquivo)
{
    conteudo = TConteudoConexao{};
    impressaoArquivo.clear();
    // Header 8, nonce 12 and tag 16 make 36 bytes, so the minimum of 37 leaves at least one byte
    // of ciphertext and the slices below cannot run short.
    if (bytes.size() < kMinimoArquivoConexao || !bytes.startsWith("CNX"))
        return laFormato;
    // Filled before the version and key checks, so that the message for laOutraChave can show
    // which key the file was made with.
    impressaoArquivo = Hex(bytes.mid(4, 4));
    if (bytes[3] != kVersaoArquivoConexao)
        return laFormato;
    if (chave.size() != kTamanhoChaveConexao)
        return laSemChave;
    // Without this comparison a wrong key would only fail at the tag and be reported as a damaged
    // file.
    if (ImpressaoDaChave(chave) != impressaoArquivo)
        return laOutraChave;

    // In a file of 200 bytes the nonce takes bytes 8 to 19, the ciphertext the 164 bytes from 20
    // on, and the tag the last 16.
    const qsizetype inicioCifrado = kCabecalhoConexao + kTamanhoNonceConexao;
    QByteArray claro;
    if (!DecifrarAesGcm(chave, bytes.mid(kCabecalhoConexao, kTamanhoNonceConexao),
                        bytes.mid(inicioCifrado, bytes.size() - inicioCifrado - kTamanhoTagConexao),
                        bytes.left(kCabecalhoConexao), bytes.right(kTamanhoTagConexao), claro))
        return laAlterado;

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(claro);
    const bool invalido = utf8.hasError();
    ZerarBytes(claro);
    if (invalido) {
        ZerarTexto(texto);
        return laFormato;
    }
    LerEntradas(texto, conteudo);
    ZerarTexto(texto);
    // Server, port and password may be missing, but id, database and user may not. A refused
    // content is reset, so the caller gets no half-filled fields.
    if (conteudo.Id.isEmpty() || conteudo.Banco.isEmpty() || conteudo.Usuario.isEmpty()) {
        const QString impressao = impressaoArquivo;
        conteudo = TConteudoConexao{};
        impressaoArquivo = impressao;
        return laFormato;
    }
    return laOk;
}

TLeituraArquivo LerArquivoConexao(const QByteArray& chave, const QString& arquivo, TConteudoConexao& conteudo,
                                  QString& impressaoArquivo)
{
    conteudo = TConteudoConexao{};
    impressaoArquivo.clear();
    if (!QFileInfo::exists(arquivo))
        return laSemArquivo;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        // errno is saved at once, before the existence test can change it. A file that is gone by
        // then counts as absent instead of raising an exception.
        const int erro = errno;
        if (!QFileInfo::exists(arquivo))
            return laSemArquivo;
        throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2.")
                            .arg(QDir::toNativeSeparators(arquivo), MotivoDoErro(erro)));
    }
    // One byte past the limit tells an oversized file without reading all of it.
    const QByteArray bytes = f.read(kMaximoArquivoConexao + 1);
    if (bytes.isEmpty() || bytes.size() > kMaximoArquivoConexao)
        return laFormato;
    return LerConteudoConexao(chave, bytes, conteudo, impressaoArquivo);
}

QString MensagemDaLeitura(TLeituraArquivo leitura, const QString& nomeArquivo, const QString& impressaoArquivo,
                          const QString& impressaoPrograma)
{
    switch (leitura) {
    case laOk:
    case laSemArquivo:
        return {};
    case laSemChave:
        return QStringLiteral("Esta instalação não tem a chave da conexão, e por isso o sistema não abre o %1 desta "
                              "loja. Chame o técnico que instalou o sistema.")
            .arg(nomeArquivo);
    case laOutraChave:
        return QStringLiteral("O %1 desta pasta foi gravado com outra chave (%2), e este programa tem a chave %3: ele "
                              "não é desta instalação. Copie o %1 de outro computador da loja ou chame o técnico que "
                              "instalou o sistema.")
            .arg(nomeArquivo, impressaoArquivo, impressaoPrograma);
    case laAlterado:
        return QStringLiteral("O %1 desta pasta está danificado ou foi alterado. Copie o %1 de outro computador da "
                              "loja ou chame o técnico.")
            .arg(nomeArquivo);
    case laFormato:
        return QStringLiteral("O %1 desta pasta não é um arquivo de conexão que este programa conheça. Copie o %1 "
                              "de outro computador da loja ou chame o técnico.")
            .arg(nomeArquivo);
    }
    return {};
}

void GravarArquivoAtomico(const QString& arquivo, const QByteArray& bytes)
{
    SubstituirArquivo(arquivo, bytes);
}

} // namespace kalvo
