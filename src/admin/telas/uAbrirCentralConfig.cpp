/*
 * Opens the configuration window of this computer and returns whether the user saved anything in
 * it. These settings are stored on the server, so while the program works on its local copy a
 * separate server connection is opened first and handed to the window; in the normal case the
 * window receives a null connection. If the server cannot be reached, an Exception with one fixed
 * text leaves before the window exists, and the real cause goes to the log.
 */
#include "admin/telas/uJanelaCentralConfig.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uSessaoFirebird.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "shell/theme/window/uJanelaTema.h"

#include <exception>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Configuracao");

QString TextoServidorAusente()
{
    return QStringLiteral("A configuração deste computador é gravada no servidor, e ele não respondeu agora. "
                          "Tente de novo quando o servidor voltar.");
}

bool NaCopia() { return Dados && Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia(); }

} // namespace

std::unique_ptr<db::Conexao> TJanelaCentralConfig::AbrirConexaoNoServidor()
{
    LogPasso(kArea, QStringLiteral("abrir no servidor"), QStringLiteral("o programa esta na copia deste computador"));
    // Asked first, so that a server already known to be silent is refused without a connection
    // attempt.
    if (Dados && Dados->Ganchos().Sentinela && Dados->Ganchos().Sentinela->SemResposta()) {
        LogAviso(kArea, QStringLiteral("abrir no servidor"), QStringLiteral("a sentinela diz que o servidor nao responde"));
        throw Exception(TextoServidorAusente());
    }
    TConfigConexao config;
    QStringList parametros = Dados ? Dados->ParametrosDaConexao() : QStringList();
    auto servidor = std::make_unique<db::Conexao>();
    // Reading the file, connecting and preparing the session share one catch: the user gets the
    // same text for each failure, and the unique_ptr frees a half-prepared connection.
    try {
        CarregarConfigConexao(PastaDoPrograma(), config);
        if (!ConfigCarregada(config))
            throw Exception(MensagemDaLeituraDaConexao(config).isEmpty() ? QStringLiteral("sem descricao da conexao na pasta do programa") : MensagemDaLeituraDaConexao(config));
        PreencherParametrosDaConexao(config, parametros);
        servidor->conectar(ParametrosDoBanco(parametros));
        QString versao;
        PrepararSessaoFirebird(*servidor, versao);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abrir no servidor"), NomeDaClasse(e) + QStringLiteral(": ") + MensagemDe(e));
        throw Exception(TextoServidorAusente());
    }
    LogInfo(kArea, QStringLiteral("abrir no servidor"),
            config.Servidor + QLatin1Char('/') + QString::number(config.Porta) + QLatin1Char(':') + config.Banco);
    return servidor;
}

bool TJanelaCentralConfig::AbrirEsteComputador(const TPodeAbrir& aPode, const TFabricaPaginaConfig& aFabrica)
{
    // A connection the window has not taken yet is freed here when the building fails.
    std::unique_ptr<db::Conexao> servidor;
    if (NaCopia())
        servidor = AbrirConexaoNoServidor();
    // The connection moves into the window here, and exec() blocks until it closes, so Gravou() is
    // read from a finished dialog.
    TJanelaCentralConfig janela(JanelaPrincipal(), aPode, aFabrica, std::move(servidor));
    janela.exec();
    return janela.Gravou();
}

} // namespace kalvo
