// The start-up's bindings of the billing module: its slot in the module table and the data
// module's five boleto hooks, with and without the module, on a store database and the fake bank.
#include "BancoFalso.h"
#include "CertificadosDeTeste.h"
#include "GravacaoDeTeste.h"

#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "people/udtmCBR.h"
#include "platform/db/ConsultaDados.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::BancoFalso;

namespace {

// Gives each test a store with company 1 and customer 7, the hooks bound and the global data
// module in place. The billing module is left out, so a test that wants it calls CriarDtmCBR
// itself.
class LigacoesCobranca : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        LigarModulos();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, CNPJ) values (1, 'LOJA LTDA', '11222333000181')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (7, 'MARIA', '11144477735')"));
        Dados = dados.get();
        dados->idEmpresa = 1;
        // Closed and opened again after the insert and the change of idEmpresa, so the dataset
        // does not keep what it may have read before company 1 existed.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        // The billing module goes first, while the data module and the store are still there. This
        // also runs when a test stops halfway or never created the module.
        LiberarDtmCBR();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
};

TEST_F(LigacoesCobranca, SemOModuloAsRespostasDeModuloAusente)
{
    // Starts false, so a table without the entry fails just like an entry that lacks one of its
    // two functions.
    bool noQuadro = false;
    for (const auto& m : ModulosDaPartida())
        if (m.Nome == QLatin1String("TdtmCBR"))
            noQuadro = m.Criar && m.Liberar;
    EXPECT_TRUE(noQuadro);
    const TLigacoesServicos& l = LigacoesServicos();
    // Checked before any call, so the answers below are known to come from bound hooks and not
    // from empty ones.
    ASSERT_TRUE(l.BaixarBoletosDaVenda && l.BaixarBoletosDaOS && l.RegistroOnlineAtivo && l.BaixarBoletoDoTitulo
                && l.RegistrarBoletosNovos);
    ASSERT_TRUE(l.BaixarBoletosDaNFe);

    ASSERT_EQ(dtmCBR, nullptr);
    // Filled with "x" so that an empty text afterwards proves the hook cleared it; baixados starts
    // at -1 for the same reason.
    QString msg = QStringLiteral("x"), remessa = QStringLiteral("x");
    EXPECT_TRUE(BaixarBoletosDaVenda(50, msg));
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_TRUE(BaixarBoletosDaOS(9, msg, remessa));
    EXPECT_TRUE(msg.isEmpty() && remessa.isEmpty());
    int baixados = -1;
    EXPECT_TRUE(BaixarBoletosDaNFe(60, QStringLiteral("NF-e 1"), msg, baixados));
    EXPECT_EQ(baixados, 0);
    EXPECT_FALSE(RegistroOnlineAtivo());
    // Unlike the whole-sale hooks above, which answer true with no message, a single title answers
    // false and says why.
    EXPECT_FALSE(BaixarBoletoDoTitulo(1, QStringLiteral("Devolucao"), QStringLiteral("titulo 1"), msg));
    EXPECT_EQ(msg, QStringLiteral("O módulo de boleto não está carregado."));
    msg.clear();
    EXPECT_EQ(RegistrarBoletosNovos({1}, msg), -1);
    EXPECT_EQ(msg, QStringLiteral("O módulo de boleto não está carregado."));
}

TEST_F(LigacoesCobranca, EstornoComBoletoQueOBancoNaoBaixa)
{
    const QString ca = pasta->arquivo(QStringLiteral("ca.pem"));
    QFile f(ca);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(CertificadosDeTeste::Instancia().caPem);
    f.close();
    QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
    // Appending keeps the settings already in the file, and the leading line break starts the
    // section on a line of its own.
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(("\r\n[Boleto]\r\nArquivoCA=" + ca + "\r\n").toUtf8());
    ini.close();
    BancoFalso banco(QStringLiteral("C6"));
    banco.Credenciais("cliente-1", "segredo-1");
    banco.ApontarTabela(pasta->caminho());
    // Matches by prefix, so a PUT for the title's external id, c6-id-1, gets the 422 refusal
    // without the id being repeated here.
    banco.Psp().RotaComPrefixo("PUT", "/v1/bank_slips/", banco.Recusa(422, "Boleto ja pago", "id", "pago"));
    exec(QStringLiteral("insert into CBR_CONFIG (ID_EMPRESA, TIPOCOBRANCA, FORMA_REGISTRO, WS_AMBIENTE, WS_VERSAO_DF, "
                        "WS_CLIENT_ID, WS_CLIENT_SECRET, CARTEIRA) values (1, 'cobBancoC6', 'A', 1, 'V2', 'cliente-1', "
                        "'segredo-1', '21')"));
    exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DTVENCIMENTO, VALOR, TIPO, NBOLETO, "
                        "FK_VENDA, REGISTRO_STATUS, REGISTRO_ID_EXTERNO) values (1, 1, 7, 'V50/1', '2027-02-10', 80, "
                        "'B', 900, 50, 'R', 'c6-id-1')"));
    // A cash entry for the same sale 50, so the test can see that a refused reversal leaves the
    // cash alone as well as the title.
    exec(QStringLiteral("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, 50, 20)"));

    // Created only once the ini, the bank's answers and the rows are ready. With it, the hook that
    // answers false without the module answers true.
    CriarDtmCBR();
    ASSERT_NE(dtmCBR, nullptr);
    EXPECT_TRUE(RegistroOnlineAtivo());
    try {
        dados->EstornaFinanceiro(50);
        ADD_FAILURE() << "o estorno passou";
    } catch (const Exception& e) {
        // Only the beginning and the end are compared; the text between them is left free.
        EXPECT_TRUE(MensagemDaExcecao(e).startsWith(QStringLiteral("O banco não confirmou a baixa da cobrança:")));
        EXPECT_TRUE(MensagemDaExcecao(e).endsWith(QStringLiteral(
            "\r\n\r\nA venda NAO foi cancelada. Resolva a cobrança no banco (ou tente de novo) antes de cancelar.")));
    }
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 1);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 1);
    // The status moved from R to P although the reversal threw, so this change outlives the
    // failure while both rows stay.
    EXPECT_EQ(ler(QStringLiteral("select REGISTRO_STATUS from CRECEBER")).comoTexto(), QStringLiteral("P"));

    // The module gone again: the hooks answer as without it.
    LiberarDtmCBR();
    EXPECT_FALSE(RegistroOnlineAtivo());
}

} // namespace
