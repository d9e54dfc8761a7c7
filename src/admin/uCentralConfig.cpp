/*
 * Decides whether a user may open a screen, and opens the configuration window through a function
 * bound elsewhere. JanelaEsteComputador() holds that function for the whole program, empty until
 * it is bound; both entry points read it at each call and, while it is empty, log a warning and
 * open nothing. Exceptions from the window are logged and raised again, while those of the
 * permission query end as a refusal.
 */
#include "admin/uCentralConfig.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

namespace kalvo {

namespace {
const QString kArea = QStringLiteral("Configuracao");
} // namespace

TJanelaEsteComputador& JanelaEsteComputador()
{
    // Handed out by reference so that start-up code can assign to it; being a function-local
    // static, it exists from the first call, whatever the order in which other globals are
    // initialized.
    static TJanelaEsteComputador janela;
    return janela;
}

bool TfrmCentralConfig::PodePelaPermissao(const QString& aMenu)
{
    // Without the module there is neither a connection nor a user to ask about, so the answer is
    // no.
    if (!Dados) {
        LogErro(kArea, QStringLiteral("ler a permissao ") + aMenu, QStringLiteral("sem o modulo de dados"));
        return false;
    }
    return PodePelaPermissao(Dados->Conexao(), Dados->idUsuario, aMenu);
}

bool TfrmCentralConfig::PodePelaPermissao(db::Conexao& aConexao, int aUsuario, const QString& aMenu)
{
    try {
        // A transaction of its own: the answer must not hang on work pending on the shared one.
        db::Transacao tr(aConexao, db::OpcoesTransacao::Leitura());
        db::Consulta tela(tr, QStringLiteral("select CODIGO from TELAS where TELA = :T"));
        tela.param(QStringLiteral("T"), aMenu);
        tela.executar();
        if (tela.vazia()) {
            tr.commit();
            return true;
        }
        db::Consulta p(tr, QStringLiteral("select pe.VISUALIZAR from PEMISSOES pe join TELAS te on te.CODIGO = pe.FKTELA "
                                          "where pe.FKUSUARIO = :U and te.TELA = :T"));
        p.param(QStringLiteral("U"), aUsuario).param(QStringLiteral("T"), aMenu);
        p.executar();
        // No row refuses. Blanks around the letter are dropped, but case counts, so "s" refuses
        // too.
        const bool pode = !p.vazia() && p.campo(0).comoTexto().trimmed() == QLatin1String("S");
        tr.commit();
        return pode;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("ler a permissao ") + aMenu, DetalheDaExcecao(e));
        return false;
    }
}

bool TfrmCentralConfig::AbrirEsteComputador(const TPodeAbrir& aPode)
{
    LogPasso(kArea, QStringLiteral("abrir Este computador"));
    const TJanelaEsteComputador& janela = JanelaEsteComputador();
    if (!janela) {
        LogAviso(kArea, QStringLiteral("abrir Este computador"),
                 QStringLiteral("a central de configuracoes nao faz parte deste programa ainda; nada foi aberto"));
        return false;
    }
    try {
        return janela(aPode);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abrir Este computador"), MensagemDe(e));
        throw;
    }
}

void TfrmCentralConfig::Abrir(const TAcharMenuCentral& aAcharMenu)
{
    LogPasso(kArea, QStringLiteral("abrir a Central"));
    const TJanelaEsteComputador& janela = JanelaEsteComputador();
    if (!janela) {
        LogAviso(kArea, QStringLiteral("abrir a Central"),
                 QStringLiteral("a central de configuracoes nao faz parte deste programa ainda; nada foi aberto"));
        return;
    }
    // Captures a copy of aAcharMenu, so the test does not depend on the caller's object. A missing
    // finder or item gives true, an enabled item true, a disabled one false.
    const TPodeAbrir pode = [aAcharMenu](const QString& aMenu) {
        const std::optional<bool> item = aAcharMenu ? aAcharMenu(aMenu) : std::nullopt;
        return !item || *item;
    };
    try {
        janela(pode);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("abrir a Central"), MensagemDe(e));
        throw;
    }
}

} // namespace kalvo
