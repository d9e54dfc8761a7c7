/*
 * Keeps one connection key for the whole process behind a mutex. Readers go through copiaDaChave,
 * which loads the installation settings on first use, unless DefinirChaveDaConexao has already set
 * a key. The fingerprint and the derived password are computed from a copy, outside the lock.
 */
#include "data/connection/uChaveConexao.h"

#include "base/Programa.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigInstalacao.h"
#include "log/uLogOperacao.h"

#include <mutex>

namespace kalvo {

namespace {

struct EstadoChave {
    std::mutex trava;
    QByteArray chave;
    bool definida = false;
};

EstadoChave& estado()
{
    static EstadoChave e;
    return e;
}

// Under the lock: the first use reads the installation settings.
void garantir(EstadoChave& e)
{
    if (e.definida)
        return;
    // Marked before the reading, so a missing or faulty settings file is logged once and not tried
    // again; what it gave stands until DefinirChaveDaConexao replaces it.
    e.definida = true;
    const TConfigInstalacao c = LerConfigInstalacao(PastaDoPrograma());
    e.chave = c.ChaveConexao;
    if (!c.Problema.isEmpty())
        LogErro(QStringLiteral("Conexao"), QStringLiteral("chave da conexao"), c.Problema);
    else if (c.ChaveConexao.isEmpty())
        LogAviso(QStringLiteral("Conexao"), QStringLiteral("chave da conexao"),
                 c.Arquivo.isEmpty() ? QStringLiteral("nao ha %1 na pasta do sistema").arg(QString::fromLatin1(kArquivoInstalacao))
                                     : QStringLiteral("%1 sem a chave Conexao").arg(c.Arquivo));
}

QByteArray copiaDaChave()
{
    auto& e = estado();
    std::lock_guard<std::mutex> g(e.trava);
    garantir(e);
    return e.chave;
}

} // namespace

void DefinirChaveDaConexao(const QByteArray& chave)
{
    auto& e = estado();
    std::lock_guard<std::mutex> g(e.trava);
    ZerarBytes(e.chave);
    // Building from pointer and size copies the bytes, so the stored key shares no buffer with the
    // caller's and wiping one leaves the other intact.
    e.chave = chave.size() == kTamanhoChaveConexao ? QByteArray(chave.constData(), chave.size()) : QByteArray();
    e.definida = true;
}

bool TemChaveDaConexao()
{
    return copiaDaChave().size() == kTamanhoChaveConexao;
}

QByteArray ChaveDaConexao()
{
    return copiaDaChave();
}

QString ImpressaoDaChaveDoPrograma()
{
    return ImpressaoDaChave(copiaDaChave());
}

QString DerivarSenhaDaChave(const QString& rotulo)
{
    QByteArray chave = copiaDaChave();
    if (chave.size() != kTamanhoChaveConexao)
        return {};
    QByteArray mac = HmacSha256(chave, rotulo.toUtf8());
    const QString senha = QString::fromLatin1(mac.left(16).toHex().toUpper());
    ZerarBytes(mac);
    ZerarBytes(chave);
    return senha;
}

} // namespace kalvo
