// The configuration centre's changes and write over a real central data module: the change list,
// the write in one transaction with its adjustments, the restore after a failure, the copy to the
// computer's copy and the refresh of the shared datasets.

#include "CentralDeTeste.h"
#include "data/connection/uEmbaralhador.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/LigacaoCampo.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::S;

namespace {

class Controller : public teste::CentralDeTeste {
protected:
    // Created before the module connects, so its connection knows the database triggers too.
    void PrepararBanco() override
    {
        exec("create exception E_RECUSA 'recusado no teste'");
        exec("create trigger TR_MARCA for VENDAS_PARAMETROS after update as begin "
             "if (new.EMPRESA <> 1 and new.BAL_TAM_VALOR = 4) then "
             "rdb$set_context('USER_TRANSACTION', 'RECUSAR', '1'); end");
        exec("create trigger TR_RECUSA_COMMIT on transaction commit as begin "
             "if (rdb$get_context('USER_TRANSACTION', 'RECUSAR') = '1') then exception E_RECUSA; end");
        exec("create trigger TR_TERMINAL for VENDAS_TERMINAIS before update as begin "
             "if (new.SERIE = '99') then exception E_RECUSA; end");
        exec("create trigger TR_EMPRESA for EMPRESA before update as begin "
             "if (new.JUROS_DIA > 1000) then exception E_RECUSA; end");
    }
    void SetUp() override
    {
        CentralDeTeste::SetUp();
        if (HasFatalFailure())
            return;
        AbrirCentral();
    }
    QString estes() const { return TDados::Getcomputer(); }
    QString terminal(const char* coluna)
    {
        return teste::Ler(direto, QStringLiteral("select %1 from VENDAS_TERMINAIS where NOME = '%2'")
                                      .arg(QLatin1String(coluna), estes()))
            .comoTexto();
    }
};

QStringList Chaves(const std::vector<TAlteracaoConfig>& alt)
{
    QStringList r;
    for (const auto& a : alt)
        r << a.Tabela + u'.' + a.Campo + u'=' + a.De + QStringLiteral("->") + a.Para;
    return r;
}

} // namespace

TEST_F(Controller, AlteracoesSoDeCamposRegistrados)
{
    EXPECT_EQ(ctl->Rotulo(S("empresa"), S("razao")), S("Rótulo de RAZAO"));
    EXPECT_EQ(ctl->Rotulo(S("EMPRESA"), S("FANTASIA")), S("FANTASIA")); // unregistered: the column name
    EXPECT_FALSE(ctl->TemAlteracao());

    // Changed and back: no change, nothing written or logged.
    editar("EMPRESA", "RAZAO", "OUTRA");
    EXPECT_TRUE(ctl->TemAlteracao());
    editar("EMPRESA", "RAZAO", "LOJA 1");
    // An unregistered column is never listed, written or logged.
    editar("EMPRESA", "FANTASIA", "NAO MOSTRADA");
    EXPECT_TRUE(ctl->Alteracoes().empty());
    EXPECT_EQ(ctl->Gravar(), 0);
    EXPECT_EQ(log(S("gravar")), 0);
    EXPECT_TRUE(ler("select FANTASIA from EMPRESA where CODIGO = 1").nulo());
    // With a change elsewhere the write goes on; the row holding only the unregistered column
    // is not posted.
    editar("VENDAS_PARAMETROS", "IDTOKEN", "000004");
    EXPECT_EQ(ctl->Gravar(), 1);
    EXPECT_TRUE(ler("select FANTASIA from EMPRESA where CODIGO = 1").nulo());
    EXPECT_FALSE(dm->Empresa().editando());
    EXPECT_EQ(texto("select IDTOKEN from VENDAS_PARAMETROS where EMPRESA = 1"), S("000004"));

    // Byte blobs are not compared; memos are, with the snapshot's text.
    ctl->Descartar();
    exec("update EMPRESA set LOGOMARCA = x'89504E47' where CODIGO = 1");
    dm->Reabrir();
    ctl->TirarRetrato();
    editar("EMPRESA", "LOGOMARCA", "outra figura");
    editar("CONFIG", "OBS", "depois");
    editar("EMPRESA", "CFOP", "5405");
    EXPECT_EQ(Chaves(ctl->Alteracoes()),
              (QStringList{S("EMPRESA.CFOP=5102->5405"), S("CONFIG.OBS=antes->depois")}));
    const auto alt = ctl->Alteracoes();
    EXPECT_EQ(alt[0].Rotulo, S("Rótulo de CFOP"));
    EXPECT_EQ(alt[0].Consulta, &dm->Empresa());
}

TEST_F(Controller, ConsolidarEdicaoTomaOQueOsControlesSeguram)
{
    // A control that hands over its text only when asked, as an editor with the cursor in it.
    db::LigacaoCampo controle;
    controle.definirConjunto(&dm->Empresa());
    controle.definirCampo(S("RAZAO"));
    controle.aoAtualizarDados = [&] { controle.campo()->definir(QVariant(S("DIGITADA"))); };
    dm->Empresa().editar();
    EXPECT_TRUE(ctl->Alteracoes().empty());
    ctl->ConsolidarEdicao();
    EXPECT_EQ(Chaves(ctl->Alteracoes()), QStringList{S("EMPRESA.RAZAO=LOJA 1->DIGITADA")});
    // A query not in edit is not asked.
    controle.aoAtualizarDados = [&] { ADD_FAILURE() << "pediu a um controle fora de edicao"; };
    ctl->Descartar();
    ctl->ConsolidarEdicao();
}

TEST_F(Controller, GravarComAjustes)
{
    exec("update VENDAS_PARAMETROS set NUMEROSERIECERTFICADO = 'ABC123', CAMINHO_CERTIFICADO = '/c/loja.pfx'");
    dm->Reabrir();
    ctl->TirarRetrato();
    editar("VENDAS_TERMINAIS", "TIPOFECHAMENTO", "2");
    editar("VENDAS_TERMINAIS", "MEIAFOLHA", "S");
    editar("VENDAS_PARAMETROS", "TIPO_EMISSAO", "1");
    editar("VENDAS_PARAMETROS", "BAL_POS_VALOR", "3");
    editar("EMPRESA", "RAZAO", "LOJA NOVA");
    // TIPOFECHAMENTO, TIPO_EMISSAO, NUMEROSERIECERTFICADO, BAL_POS_VALOR, RAZAO: the half sheet
    // went back to what it was.
    EXPECT_EQ(ctl->Gravar(), 5);
    EXPECT_EQ(terminal("MEIAFOLHA"), S("N"));
    EXPECT_EQ(terminal("TIPOFECHAMENTO"), S("2"));
    EXPECT_TRUE(ler("select NUMEROSERIECERTFICADO from VENDAS_PARAMETROS where EMPRESA = 1").nulo());
    EXPECT_EQ(texto("select CAMINHO_CERTIFICADO from VENDAS_PARAMETROS where EMPRESA = 1"), S("/c/loja.pfx"));
    EXPECT_EQ(texto("select RAZAO from EMPRESA where CODIGO = 1"), S("LOJA NOVA"));
    // The scale label reached the two other companies.
    EXPECT_EQ(ler("select count(*) from VENDAS_PARAMETROS where BAL_POS_VALOR = 3 and BAL_TAM_VALOR = 5").comoInteiro(), 3);
    EXPECT_EQ(log(S("etiqueta da balanca espalhada")), 1);
    EXPECT_EQ(log(S("2 outra(s) empresa(s)")), 1);
    EXPECT_EQ(log(S("Rótulo de RAZAO (EMPRESA.RAZAO): LOJA 1 -> LOJA NOVA")), 1);
    EXPECT_EQ(log(S("5 alteracao(oes)")), 1);
    EXPECT_FALSE(ctl->TemAlteracao()); // a new snapshot
    EXPECT_FALSE(dados->Conexao().emTransacao());

    // 4 empties the certificate's path instead.
    editar("VENDAS_PARAMETROS", "TIPO_EMISSAO", "4");
    EXPECT_EQ(ctl->Gravar(), 2);
    EXPECT_TRUE(ler("select CAMINHO_CERTIFICADO from VENDAS_PARAMETROS where EMPRESA = 1").nulo());
    // The label did not change this time: it is not spread again.
    EXPECT_EQ(log(S("etiqueta da balanca espalhada")), 1);
}

TEST_F(Controller, SenhasGuardadasEMascaradas)
{
    editar("VENDAS_PARAMETROS", "EMAILSENHA", "segredo");
    editar("VENDAS_PARAMETROS", "SENHACERTIFICADO", "pfx-velha");
    ASSERT_EQ(ctl->Gravar(), 2);
    EXPECT_EQ(texto("select EMAILSENHA from VENDAS_PARAMETROS where EMPRESA = 1"),
              Embaralhar(S("C"), S("segredo"), teste::kChaveEmbaralhador));

    editar("VENDAS_PARAMETROS", "EMAILSENHA", "   ");
    editar("VENDAS_PARAMETROS", "SENHACERTIFICADO", "pfx-nova");
    editar("VENDAS_PARAMETROS", "IDTOKEN", "000002"); // the CSC id is no secret
    ASSERT_EQ(ctl->Gravar(), 3);
    EXPECT_EQ(texto("select EMAILSENHA from VENDAS_PARAMETROS where EMPRESA = 1"), S("   "));
    EXPECT_EQ(log(S("(VENDAS_PARAMETROS.SENHACERTIFICADO): *** -> ***")), 1);
    EXPECT_EQ(log(S("(VENDAS_PARAMETROS.IDTOKEN): (vazio) -> 000002")), 1);

    editar("VENDAS_PARAMETROS", "SENHACERTIFICADO", nullptr);
    ASSERT_EQ(ctl->Gravar(), 1);
    EXPECT_EQ(log(S("(VENDAS_PARAMETROS.SENHACERTIFICADO): *** -> (vazio)")), 1);
    for (const char* segredo : {"segredo", "pfx-velha", "pfx-nova"})
        EXPECT_EQ(log(S(segredo)), 0) << segredo;
}

TEST_F(Controller, FalhaNaGravacaoDesfazTudoEGuardaAEdicao)
{
    struct Caso {
        const char* nome;
        const char* serie; // 99 is refused by the computer's trigger
    };
    const Caso casos[] = {{"commit recusado", "9"}, {"terminal recusado", "99"}};
    int falhas = 0;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        editar("EMPRESA", "RAZAO", "LOJA NOVA");
        editar("VENDAS_PARAMETROS", "BAL_TAM_VALOR", "4"); // arms the refusal at commit
        editar("VENDAS_TERMINAIS", "SERIE", k.serie);
        const QStringList antes = Chaves(ctl->Alteracoes());
        ASSERT_EQ(antes.size(), 3);
        EXPECT_THROW(ctl->Gravar(), std::exception);
        ++falhas;
        EXPECT_EQ(texto("select RAZAO from EMPRESA where CODIGO = 1"), S("LOJA 1"));
        // The other companies' labels as well.
        EXPECT_EQ(ler("select count(*) from VENDAS_PARAMETROS where BAL_TAM_VALOR = 5").comoInteiro(), 3);
        EXPECT_EQ(terminal("SERIE"), S("1"));
        EXPECT_FALSE(dados->Conexao().emTransacao());
        // The operator's edits are on screen again.
        EXPECT_EQ(Chaves(ctl->Alteracoes()), antes);
        EXPECT_EQ(log(S("recusado no teste")), falhas);
        ctl->Descartar();
    }
    EXPECT_EQ(log(S("restaurar a edicao")), 0);
    EXPECT_EQ(log(S("alterou")), 0);
}

TEST_F(Controller, EdicaoDeDecimaisVoltaInteira)
{
    editar("EMPRESA", "JUROS_DIA", "1.234,5"); // refused by the company's trigger
    editar("EMPRESA", "ALIQ_ICMS", "0,25");
    const QStringList antes = Chaves(ctl->Alteracoes());
    EXPECT_THROW(ctl->Gravar(), std::exception);
    EXPECT_EQ(Chaves(ctl->Alteracoes()), antes);
    EXPECT_EQ(dm->Empresa().campo(S("JUROS_DIA")).comoTexto(), S("1234.5000"));
}

TEST_F(Controller, ComTransacaoAbertaRecusaAntesDeTudo)
{
    editar("EMPRESA", "RAZAO", "LOJA NOVA");
    // The read-only lookups do not count.
    dados->GarantirTransacaoLeitura();
    dados->Conexao().iniciarTransacao();
    try {
        ctl->Gravar();
        ADD_FAILURE() << "gravou com outra transacao aberta";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), S("Outra operação ainda está em andamento no banco. Feche a tela que ficou aberta e "
                                  "grave as configurações de novo."));
    }
    dados->Conexao().desfazerTransacao();
    EXPECT_EQ(texto("select RAZAO from EMPRESA where CODIGO = 1"), S("LOJA 1"));
    EXPECT_EQ(log(S("gravar")), 0);
    EXPECT_EQ(ctl->Gravar(), 1); // the edit stayed
}

TEST_F(Controller, ReleituraDosConjuntosCompartilhados)
{
    auto& qt = dados->qryTerminal();
    qt.fechar();
    qt.param(S("nome"), estes());
    qt.abrir();
    editar("VENDAS_TERMINAIS", "SERIE", "4");
    ASSERT_EQ(ctl->Gravar(), 1);
    EXPECT_EQ(qt.campo(S("SERIE")).comoTexto(), S("4"));

    // Another computer's row: this computer's dataset is not read again.
    exec(("update VENDAS_TERMINAIS set SERIE = '6' where NOME = '" + estes().toStdString() + "'").c_str());
    dm->AbrirTerminal(S("BALCAO"));
    ctl->TirarRetrato();
    editar("VENDAS_TERMINAIS", "SERIE", "8");
    ASSERT_EQ(ctl->Gravar(), 1);
    EXPECT_EQ(qt.campo(S("SERIE")).comoTexto(), S("4"));

    // A shared dataset in edit keeps its value, with the warning.
    auto& qc = dados->qryConfig();
    qc.fechar();
    qc.param(S("ID"), 1);
    qc.abrir();
    qc.editar();
    editar("VENDAS_PARAMETROS", "IDTOKEN", "000003");
    ASSERT_EQ(ctl->Gravar(), 1);
    EXPECT_TRUE(qc.campo(S("IDTOKEN")).nulo());
    EXPECT_EQ(log(S("qryConfig fica com o valor antigo ate a tela que a edita fechar")), 1);
    qc.cancelar();
}

namespace {

// The program on its copy (the central module's database), the centre on the server's.
class CopiaDoComputador : public teste::CentralDeTeste {
protected:
    void SetUp() override
    {
        CentralDeTeste::SetUp();
        if (HasFatalFailure())
            return;
        servidor.conectar(bancoDoServidor.parametros());
        teste::PovoarLoja(servidor, TDados::Getcomputer(), "SERVIDOR");
        servidor.definirTransacaoPadrao(&trServidor);
        AbrirCentral(&servidor);
    }
    void TearDown() override
    {
        ctl.reset();
        dm.reset();
        servidor.definirTransacaoPadrao(nullptr);
        trServidor.rollback();
        servidor.desconectar();
        CentralDeTeste::TearDown();
    }
    QString serie(db::Conexao& c)
    {
        return teste::Ler(c, QStringLiteral("select SERIE from VENDAS_TERMINAIS where NOME = '%1'").arg(TDados::Getcomputer()))
            .comoTexto();
    }
    teste::BancoDeTeste bancoDoServidor;
    db::Conexao servidor;
    db::Transacao trServidor{servidor, db::OpcoesTransacao::Gravacao()};
};

} // namespace

TEST_F(CopiaDoComputador, AlteracaoChegaACopia)
{
    editar("VENDAS_TERMINAIS", "SERIE", "4");
    editar("VENDAS_TERMINAIS", "VELOCIDADE", "19200");
    editar("EMPRESA", "NFE_SERIE", "3");
    editar("SPED_CONFIG", "FK_USUARIO", "7"); // not a table kept only on the copy
    ASSERT_EQ(ctl->Gravar(), 4);
    EXPECT_EQ(serie(servidor), S("4"));
    EXPECT_EQ(serie(direto), S("4"));
    EXPECT_EQ(teste::Ler(direto, QStringLiteral("select VELOCIDADE from VENDAS_TERMINAIS where NOME = '%1'")
                                     .arg(TDados::Getcomputer()))
                  .comoInteiro(),
              19200);
    EXPECT_EQ(log(S("VENDAS_TERMINAIS: SERIE,VELOCIDADE")), 1);
    EXPECT_EQ(log(S("EMPRESA: NFE_SERIE")), 1);
    EXPECT_EQ(ler("select NFE_SERIE from EMPRESA where CODIGO = 1").comoInteiro(), 3);
    EXPECT_TRUE(ler("select FK_USUARIO from SPED_CONFIG where FK_EMPRESA = 1").nulo());
    // Only changed columns travel: the copy's company keeps its own name.
    EXPECT_EQ(texto("select RAZAO from EMPRESA where CODIGO = 1"), S("LOJA 1"));
}

TEST_F(CopiaDoComputador, CopiaOcupadaOuSemAColunaEsperaADescida)
{
    struct Caso {
        const char* nome;
        const char* aviso;
    };
    const Caso casos[] = {
        {"ocupada", "a copia espera a descida: outra operacao em andamento nela"},
        {"sem a coluna", "a copia espera a descida: "},
    };
    exec("alter table VENDAS_TERMINAIS drop MEIAFOLHA");
    int serieNova = 4;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const bool ocupada = QLatin1String(k.nome) == QLatin1String("ocupada");
        const int avisos = log(S(k.aviso));
        if (ocupada) {
            editar("VENDAS_TERMINAIS", "SERIE", QByteArray::number(serieNova).constData());
            dados->Conexao().iniciarTransacao();
        } else {
            editar("VENDAS_TERMINAIS", "SERIE", QByteArray::number(serieNova).constData());
            editar("VENDAS_TERMINAIS", "MEIAFOLHA", "S");
        }
        EXPECT_GE(ctl->Gravar(), 1);
        if (ocupada)
            dados->Conexao().desfazerTransacao();
        EXPECT_EQ(serie(servidor), QString::number(serieNova));
        EXPECT_EQ(serie(direto), S("1"));
        EXPECT_EQ(log(S(k.aviso)), avisos + 1);
        ++serieNova;
    }
}
