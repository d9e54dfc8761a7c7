#pragma once

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace kalvo::teste {

// The watchdog and local mode as the writes and the numbering see them.
struct SentinelaDaGravacao : ISentinelaDados {
    std::atomic<bool> semResposta{false};
    std::mutex trava;
    std::vector<int> numeros;
    bool SemResposta() const override { return semResposta; }
    void NumeroFiscalUsado(const QString&, int, const QString&, int numero) override
    {
        std::lock_guard<std::mutex> g(trava);
        numeros.push_back(numero);
    }
};

struct ModoLocalDaGravacao : IModoLocalDados {
    bool naCopia = false;
    QString recusa; // ConferirSerieSemServidor's answer
    std::vector<int> guardados;
    bool NaCopia() const override { return naCopia; }
    QString ConferirSerieSemServidor(db::Conexao&, const QString&, int, const QString&) override { return recusa; }
    void GuardarNumeroSemServidor(const QString&, int, const QString&, int numero) override { guardados.push_back(numero); }
};

// A program folder whose Banco.ini points at a fresh database (embedded unless the test gives
// another Banco.ini), a connection of the test's own to it, and the module opened on it.
class GravacaoNoBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        banco = std::make_unique<BancoDeTeste>();
        sentinela = std::make_shared<SentinelaDaGravacao>();
        modo = std::make_shared<ModoLocalDaGravacao>();
    }
    void TearDown() override
    {
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    TGanchosDados ganchos()
    {
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = sentinela;
        g.ModoLocal = modo;
        g.Encerrar = [] {};
        g.TemInternet = [] { return true; };
        g.Dormir = [this](int ms) {
            pausas.push_back(ms);
            if (aoDormir)
                aoDormir(int(pausas.size()));
        };
        return g;
    }
    // Opens the module; `bancoIni` empty: the embedded database.
    TDados& abrir(const QString& bancoIni = {}, const db::ParametrosConexao* diretoPor = nullptr)
    {
        pasta->gravarBancoIni(bancoIni.isEmpty()
                                  ? QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho())
                                  : bancoIni);
        direto.conectar(diretoPor ? *diretoPor : banco->parametros());
        dados = std::make_unique<TDados>(ganchos());
        dados->DataModuleCreate();
        EXPECT_TRUE(dados->Conexao().conectado()) << (dialogos.vistos.empty() ? std::string()
                                                                              : dialogos.vistos[0].texto.toStdString());
        return *dados;
    }

    db::Valor ler(const QString& sql) { return Ler(direto, sql); }
    void exec(const QString& sql) { Executar(direto, sql); }
    // One statement on the module's connection, in its write transaction (inside a block).
    void naConexao(const QString& sql)
    {
        db::Consulta q(dados->Transacao(), sql);
        q.executar();
    }
    qint64 linhas(const QString& tabela) { return ler(QStringLiteral("select count(*) from ") + tabela).comoInteiro(); }
    // Cuts the module's attachment from the server side (the next call finds it gone).
    void derrubarConexaoDoModulo()
    {
        const qint64 id = Ler(dados->Conexao(), QStringLiteral("select current_connection from rdb$database")).comoInteiro();
        exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));
    }
    int log(const QString& texto, const QString& area = QStringLiteral("Banco")) { return LinhasDoLog(area, texto); }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::shared_ptr<SentinelaDaGravacao> sentinela;
    std::shared_ptr<ModoLocalDaGravacao> modo;
    std::vector<int> pausas;
    std::function<void(int pausa)> aoDormir;
    std::unique_ptr<TDados> dados;
};

} // namespace kalvo::teste
