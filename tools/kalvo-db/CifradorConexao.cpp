/*
 * Produces the encrypted connection file of a store folder, together with the settings file that
 * holds its key, and can publish the same encrypted bytes in a database table. GravarConexaoDaLoja
 * drives the work: it obtains the folder's key, creating one on first use, turns the options into
 * text, encrypts that text and writes the result. The key must be on disk before anything is
 * encrypted with it, or the file could not be read again. Failures are reported by exceptions, so
 * a returned text means that each requested step was done.
 */
#include "CifradorConexao.h"

#include "CriadorBanco.h"
#include "base/Arquivos.h"
#include "base/Computador.h"
#include "platform/db/Consulta.h"
#include "base/Excecoes.h"
#include "data/connection/uConfigInstalacao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <sys/stat.h>

namespace kalvo {

namespace {

QByteArray Aleatorios(int n)
{
    // The buffer starts as zeros, so a failed generator must throw: returning it would hand out a
    // predictable key or nonce.
    QByteArray b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
        throw Exception(QStringLiteral("O gerador de números aleatórios do sistema falhou."));
    return b;
}

struct LiberarCtx {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

} // namespace

QByteArray NovaChaveDaConexao()
{
    return Aleatorios(kTamanhoChaveConexao);
}

QString NovaChaveDoEmbaralhador()
{
    // 36 symbols, letters first: index 0 gives A, 25 gives Z, 26 gives 0 and 35 gives 9.
    static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString r;
    while (r.size() < 48) {
        const auto b = static_cast<unsigned char>(Aleatorios(1)[0]);
        // Bytes 252 to 255 are dropped and another is drawn. For example 251 % 36 = 35 gives 9,
        // while accepting 252 to 255 would make A to D come up more often than the rest.
        if (b < 252) // 252 = 7 * 36: no bias
            r += QLatin1Char(kLetras[b % 36]);
    }
    return r;
}

QByteArray TextoDoConteudo(const TConteudoConexao& c)
{
    // The arg call with many strings replaces all the markers in one pass, so a password that
    // contains "%7" stays as typed. Chained arg calls would substitute inside values already
    // placed, which is why the port is turned into a string first.
    const QString texto = QStringLiteral("id=%1\r\nservidor=%2\r\nporta=%3\r\nbanco=%4\r\nusuario=%5\r\nsenha=%6\r\n"
                                         "gravado_em=%7\r\ngravado_por=%8\r\n")
                              .arg(c.Id, c.Servidor, QString::number(c.Porta), c.Banco, c.Usuario, c.Senha, c.GravadoEm,
                                   c.GravadoPor);
    return texto.toUtf8();
}

QByteArray CifrarConexao(const QByteArray& chave, const QByteArray& claro)
{
    if (chave.size() != kTamanhoChaveConexao)
        throw ECifra(QStringLiteral("A chave da cifra tem de ter 32 bytes."));
    QByteArray cabecalho("CNX");
    cabecalho += kVersaoArquivoConexao;
    cabecalho += QByteArray::fromHex(ImpressaoDaChave(chave).toLatin1());
    // GCM needs a different nonce for each encryption under the same key, and the key of a folder
    // is reused. Two calls with equal input therefore give different bytes.
    const QByteArray nonce = Aleatorios(kTamanhoNonceConexao);

    std::unique_ptr<EVP_CIPHER_CTX, LiberarCtx> ctx(EVP_CIPHER_CTX_new());
    // GCM adds no padding, so the ciphertext is exactly as long as the plain text.
    QByteArray cifrado(claro.size(), '\0');
    QByteArray tag(kTamanhoTagConexao, '\0');
    int n = 0, fim = 0;
    const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    // The order is fixed: cipher, nonce length, key and nonce, header, text, final, tag. The
    // update with a null output only authenticates the header, so changing a header byte later
    // makes the tag check fail. The next update overwrites n with the ciphertext length, which is
    // where the final call continues. The first failing step stops the chain.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kTamanhoNonceConexao, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(chave), u(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &n, u(cabecalho), int(cabecalho.size())) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cifrado.data()), &n, u(claro),
                             int(claro.size()))
               != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cifrado.data()) + n, &fim) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoTagConexao, tag.data()) != 1)
        throw ECifra(QStringLiteral("A biblioteca de cifra não cifrou o arquivo de conexão."));
    return cabecalho + nonce + cifrado + tag;
}

void GravarConfigInstalacao(const QString& pasta, const QByteArray& chaveConexao, const QString& chaveEmbaralhador)
{
    const QString arquivo = QDir(pasta).filePath(QString::fromLatin1(kArquivoInstalacao));
    const QByteArray texto = "; Chaves desta instalacao: so o dono le este arquivo.\r\n[Chaves]\r\nConexao="
        + chaveConexao.toHex().toUpper() + "\r\nEmbaralhador=" + chaveEmbaralhador.toLatin1() + "\r\n";
    // Created owner-only before any key is written into it.
    QFile f(arquivo);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Não foi possível criar %1: %2.").arg(arquivo, f.errorString()));
        f.close();
    }
    // Runs for a file that already existed too, so looser permissions are tightened before the new
    // keys are written.
    if (::chmod(QFile::encodeName(arquivo).constData(), 0600) != 0)
        throw Exception(QStringLiteral("Não foi possível proteger %1: %2.").arg(arquivo, MotivoDoErro(errno)));
    SubstituirArquivo(arquivo, texto);
}

QByteArray GarantirChaveDaInstalacao(const QString& pasta, bool* criou)
{
    // Keys are generated only when the folder has no settings file. A new key over an old one
    // would make connection files encrypted with the old one unreadable, so a problem in the file
    // or a missing key is an error instead.
    const TConfigInstalacao atual = LerConfigInstalacao(pasta);
    if (criou)
        *criou = false;
    if (!atual.Problema.isEmpty())
        throw Exception(atual.Problema);
    if (!atual.ChaveConexao.isEmpty())
        return atual.ChaveConexao;
    if (!atual.Arquivo.isEmpty())
        throw Exception(QStringLiteral("%1 existe sem a chave Conexao: não foi mexido.").arg(atual.Arquivo));
    const QByteArray chave = NovaChaveDaConexao();
    GravarConfigInstalacao(pasta, chave, NovaChaveDoEmbaralhador());
    if (criou)
        *criou = true;
    return chave;
}

QString GravarConexaoDaLoja(const OpcoesConexao& o)
{
    bool criou = false;
    QByteArray chave = GarantirChaveDaInstalacao(o.pasta, &criou);
    TConteudoConexao c;
    c.Id = o.id.isEmpty() ? QUuid::createUuid().toString().toUpper() : o.id;
    c.Servidor = o.servidor;
    c.Porta = o.porta;
    c.Banco = o.banco;
    c.Usuario = o.usuario;
    c.Senha = o.senha;
    c.GravadoEm = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    c.GravadoPor = QStringLiteral("kalvo-db em ") + NomeDoComputador();
    QByteArray claro = TextoDoConteudo(c);
    const QByteArray arquivo = CifrarConexao(chave, claro);
    ZerarBytes(claro);
    ZerarBytes(chave);
    const QString nome = o.novo ? QStringLiteral("Conexao.novo") : QStringLiteral("Conexao.dat");
    // The local file comes before the publication: if the database step throws, the folder already
    // has the new file.
    GravarArquivoAtomico(QDir(o.pasta).filePath(nome), arquivo);
    QString feito = QStringLiteral("%1 gravado (id %2)").arg(nome, c.Id);
    if (criou)
        feito += QStringLiteral(", com chaves novas em %1").arg(QString::fromLatin1(kArquivoInstalacao));

    if (!o.publicar.isEmpty()) {
        db::Conexao con;
        con.conectar(ParametrosDoAlvo(o.publicar, {}, {}));
        // The ID is fixed at 1, so each publication replaces the previous row, whether that was in
        // situation V or P. The table receives the very bytes written to the folder, because
        // encrypting again would yield another nonce and a different file.
        db::Transacao tr(con);
        db::Consulta q(tr, QStringLiteral(
            "UPDATE OR INSERT INTO CONEXAO_LOJA (ID, IMPRESSAO, SITUACAO, ARQUIVO, GRAVADO_EM, GRAVADO_POR) "
            "VALUES (1, :IMPRESSAO, :SITUACAO, :ARQUIVO, :EM, :POR) MATCHING (ID)"));
        q.param(QStringLiteral("IMPRESSAO"), c.Id)
            .param(QStringLiteral("SITUACAO"), o.novo ? QStringLiteral("P") : QStringLiteral("V"))
            .param(QStringLiteral("ARQUIVO"), db::Valor::bytes(arquivo))
            .param(QStringLiteral("EM"), QDateTime::currentDateTime())
            .param(QStringLiteral("POR"), c.GravadoPor.left(100));
        q.executar();
        tr.commit();
        feito += QStringLiteral(", publicado em CONEXAO_LOJA");
    }
    return feito;
}

} // namespace kalvo
