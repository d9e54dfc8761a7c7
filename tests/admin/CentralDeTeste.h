#pragma once

// The configuration centre over a real central data module: a store of three companies, this
// computer and another one, the centre opened on company 1 and this computer.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "admin/uConfiguracoesController.h"
#include "admin/uDmConfiguracoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace kalvo::teste {

inline QString S(const char* s) { return QString::fromUtf8(s); }

// Fills a store database; `loja` names it in the rows, so the server and the copy differ.
inline void PovoarLoja(db::Conexao& c, const QString& computador, const char* loja = "LOJA")
{
    const QString l = QString::fromLatin1(loja);
    // A memo column shows that memos take part in the snapshot.
    Executar(c, QStringLiteral("alter table CONFIG add OBS blob sub_type 1"));
    for (int e : {1, 2, 3}) {
        Executar(c, QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF, CRT, NFE_SERIE, ATIVAR_REFORMA) values (%1, '%2 %1', 'SP', 1, 1, true)")
                        .arg(e)
                        .arg(l));
        Executar(c, QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR, BAL_TAM_VALOR) values (%1, 2, 5)")
                        .arg(e));
    }
    Executar(c, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, SUB_TITULO_SISTEMA, EMPRESA, EMAIL_SUPORTE, "
                               "FONE1, CONTATO, OBS) values (500, 'Kalvo', 'Retaguarda', 'Kalvo Sistemas', "
                               "'suporte@kalvo.example.com', '1133334444', 'Ana', 'antes')"));
    Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, TIPOFECHAMENTO, VELOCIDADE, EH_CAIXA, "
                               "MEIAFOLHA) values ('%1', 1, '1', '0', 9600, 'S', 'N')")
                    .arg(computador));
    Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, SERIE_NFE_SEM_SERVIDOR, TIPOFECHAMENTO, "
                               "VELOCIDADE) values ('BALCAO', 1, '002', '005', '1', 9600)"));
}

class CentralDeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<PastaDoSistema>();
        banco = std::make_unique<BancoDeTeste>();
        direto.conectar(banco->parametros());
        PovoarLoja(direto, TDados::Getcomputer());
        PrepararBanco();
        pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho()));
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        g.Sentinela = std::make_shared<SentinelaFalsa>();
        g.ModoLocal = std::make_shared<ModoLocalFalso>();
        g.TemInternet = [] { return true; };
        g.Encerrar = [] {};
        dados = std::make_unique<TDados>(g);
        Dados = dados.get();
        dados->DataModuleCreate();
        ASSERT_TRUE(dados->Conexao().conectado());
        dados->idEmpresa = 1;
    }
    void TearDown() override
    {
        ctl.reset();
        dm.reset();
        dados.reset();
        Dados = nullptr;
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // What a test needs in the database before the module connects.
    virtual void PrepararBanco() {}

    // The centre opened on company 1 and a computer, with every field the tests edit registered.
    void AbrirCentral(db::Conexao* conexao = nullptr, const QString& computador = TDados::Getcomputer())
    {
        dm = std::make_unique<TDmConfiguracoes>();
        if (conexao)
            dm->UsarConexao(*conexao);
        dm->Abrir(1);
        dm->AbrirTerminal(computador);
        ctl = std::make_unique<TConfiguracoesController>(*dm);
        for (auto* q : dm->Consultas()) {
            if (!q->ativo())
                continue;
            for (int i = 0; i < q->quantidadeDeCampos(); ++i) {
                const QString c = q->campo(i).nome();
                // Left unregistered on purpose: no screen shows it.
                if (c != QLatin1String("FANTASIA"))
                    ctl->RegistrarRotulo(dm->TabelaDe(q), c, QStringLiteral("Rótulo de ") + c);
            }
        }
        ctl->TirarRetrato();
    }

    db::ConsultaDados& consulta(const char* tabela) const
    {
        for (auto* q : dm->Consultas())
            if (dm->TabelaDe(q) == QLatin1String(tabela))
                return *q;
        throw Exception(QStringLiteral("sem consulta"));
    }
    // Puts the value in the edited row (nullptr: null).
    void editar(const char* tabela, const char* campo, const char* valor)
    {
        auto& q = consulta(tabela);
        if (!q.editando())
            q.editar();
        if (valor)
            q.campo(QString::fromLatin1(campo)).definir(QVariant(S(valor)));
        else
            q.campo(QString::fromLatin1(campo)).limpar();
    }

    void exec(const char* sql) { Executar(direto, S(sql)); }
    db::Valor ler(const char* sql) { return Ler(direto, S(sql)); }
    QString texto(const char* sql) { return ler(sql).comoTexto(); }
    int log(const QString& texto) { return LinhasDoLog(QStringLiteral("Configuracao"), texto); }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TDmConfiguracoes> dm;
    std::unique_ptr<TConfiguracoesController> ctl;
};

} // namespace kalvo::teste
