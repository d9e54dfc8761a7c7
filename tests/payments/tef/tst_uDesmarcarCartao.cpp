/*
 * Checks what happens to a sale's payment row once its card transaction has been undone.
 * DesmarcarCartaoDesfeito finds the row by the answer's Identificador and NSU; if the sale is
 * still open it clears the card columns and returns an empty text, and if the sale is finalised it
 * leaves the row alone and returns a warning for the operator. The last test takes the whole path,
 * from answer files through DesfazerTefSemTerceiraPerna to the rows and the list of warnings, with
 * the data module open.
 */
#include "BancoDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "log/uLogOperacao.h"
#include "payments/tef/KvTEFResposta.h"
#include "payments/tef/uDesmarcarCartao.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>

using namespace kalvo;
using teste::Executar;

namespace {

// Starts each test with three sales, one payment row each: 10 ('X') and 12 ('G') count as open, 11
// ('F') as finalised.
class Desmarcar : public teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        c.conectar(banco.parametros());
        Executar(c, "INSERT INTO VENDAS_MASTER (CODIGO, SITUACAO) VALUES (10, 'X')");
        Executar(c, "INSERT INTO VENDAS_MASTER (CODIGO, SITUACAO) VALUES (11, 'F')");
        Executar(c, "INSERT INTO VENDAS_MASTER (CODIGO, SITUACAO) VALUES (12, 'G')");
        // Payment codes are the sale times ten, so sale 11 has row 110. All three rows carry NSU
        // 100001, so the NSU alone cannot pick the row; the code has to match as well.
        for (int venda : {10, 11, 12})
            Executar(c, QStringLiteral("INSERT INTO VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF, NSU, REDE, BIN, "
                                       "REDECOD, TEF_STATUS, DT_TEF, PARCELAS, VALORPAGAMENTO) VALUES (%1, %2, 25.5, "
                                       "'S', '100001', 'REDEFALSA', '411111', '125', '0', '2026-12-16 10:15:00', 1, 25.5)")
                            .arg(venda * 10)
                            .arg(venda));
    }
    // Identificador carries the CODIGO of the payment row, not that of the sale.
    static TKvTEFRespPayGoWeb Resposta(int codigo, const QString& nsu = "100001")
    {
        TKvTEFRespPayGoWeb r;
        r.Header = "CRT";
        r.Identificador = QString::number(codigo);
        r.NSU = nsu;
        r.Rede = "REDEFALSA";
        return r;
    }
    // The column name is pasted into the SQL because a column cannot be bound as a parameter.
    QString Coluna(int codigo, const char* coluna)
    {
        return teste::Ler(c, QStringLiteral("SELECT %1 FROM VENDAS_FPG WHERE CODIGO = %2").arg(coluna).arg(codigo)).comoTexto();
    }

    // Declared before the connection so that it is destroyed after it: members go in reverse
    // order, and the database must outlast whoever is connected to it.
    teste::BancoDeTeste banco;
    db::Conexao c;
};

TEST_F(Desmarcar, VendaAbertaVoltaACobrarSemConfirmarOResto)
{
    // Holds an uncommitted insert on the same connection during the calls. If the unmarking
    // committed more than its own work, the count of SABORES further down would be 1 instead of 0.
    db::Transacao outra(c);
    outra.iniciar();
    outra.executarImediato("INSERT INTO SABORES (CODIGO, DESCRICAO) VALUES (1, 'CALABRESA')");

    for (int codigo : {100, 120}) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(DesmarcarCartaoDesfeito(c, Resposta(codigo)), QString());
        EXPECT_EQ(Coluna(codigo, "FEZ_TEF"), "N");
        for (const char* col : {"NSU", "REDE", "BIN", "REDECOD", "TEF_STATUS", "DT_TEF", "PARCELAS", "VALORPAGAMENTO"})
            EXPECT_TRUE(teste::Ler(c, QStringLiteral("SELECT %1 FROM VENDAS_FPG WHERE CODIGO = %2").arg(col).arg(codigo)).nulo())
                << col;
        // Row 110 is never touched here, so comparing with it avoids depending on how 25.5 is
        // written as text.
        EXPECT_EQ(Coluna(codigo, "VALOR"), Coluna(110, "VALOR")); // the amount stays
    }
    // The other change is still the other transaction's own.
    EXPECT_TRUE(teste::Ler(c, "SELECT COUNT(*) FROM SABORES").comoInteiro() == 0);
    outra.rollback();
    EXPECT_TRUE(QString::fromUtf8(Ler(ArquivoDoLog("TEF"))).contains("NSU 100001 rede REDEFALSA"));
}

TEST_F(Desmarcar, VendaFinalizadaFicaComAviso)
{
    // The row keeps its card data because the sale is closed; the returned text and the ERRO in
    // the log are what tell someone to look at it.
    EXPECT_EQ(DesmarcarCartaoDesfeito(c, Resposta(110)),
              "A transação TEF NSU 100001 da venda 11 foi desfeita depois de a venda ser finalizada. "
              "Confira o pagamento dessa venda.");
    EXPECT_EQ(Coluna(110, "FEZ_TEF"), "S");
    EXPECT_EQ(Coluna(110, "NSU"), "100001");
    EXPECT_TRUE(QString::fromUtf8(Ler(ArquivoDoLog("TEF"))).contains("ERRO"));
}

TEST_F(Desmarcar, OutroNsuOuOutraLinhaNaoSaoTocados)
{
    // The right row with another NSU, then a code with no row: neither is an error, so both return
    // an empty text and change nothing.
    EXPECT_EQ(DesmarcarCartaoDesfeito(c, Resposta(100, "999999")), QString());
    EXPECT_EQ(DesmarcarCartaoDesfeito(c, Resposta(555)), QString());
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    EXPECT_EQ(Coluna(100, "NSU"), "100001");
}

} // namespace

#include "ModuloDeTeste.h"
#include "payments/tef/uDesfazerTef.h"

#include <QDir>

namespace {

// The start of the TEF with the data module open: every answer the power failure left is
// undone and its payment row dealt with.
TEST(DesfazerComOModulo, LinhasDasRespostasDesfeitas)
{
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    db::Conexao direto;
    direto.conectar(banco.parametros());
    for (const char* s : {"insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
                          "insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (1, 'Loja', 'Loja LTDA')",
                          "INSERT INTO VENDAS_MASTER (CODIGO, SITUACAO) VALUES (10, 'X')",
                          "INSERT INTO VENDAS_MASTER (CODIGO, SITUACAO) VALUES (11, 'F')",
                          "INSERT INTO VENDAS_FPG (CODIGO, VENDAS_MASTER, FEZ_TEF, NSU) VALUES (100, 10, 'S', '501')",
                          "INSERT INTO VENDAS_FPG (CODIGO, VENDAS_MASTER, FEZ_TEF, NSU) VALUES (110, 11, 'S', '502')"})
        Executar(direto, QString::fromUtf8(s));
    teste::Dialogos dialogos;
    auto dados = teste::AbrirModuloNoBanco(pasta, banco.caminho(), dialogos.ganchos());

    const QString pgweb = pasta.caminho() + "tef/PGWeb/";
    // Answer 1 belongs to row 100 of the open sale, answer 2 to row 110 of the finalised one; each
    // NSU matches its row, as the unmarking requires.
    for (int i : {0, 1}) {
        TKvTEFRespPayGoWeb r;
        r.Header = "CRT";
        r.Identificador = i == 0 ? "100" : "110";
        r.Sucesso = r.TransacaoAprovada = r.Confirmar = true;
        r.NumeroLoteTransacao = i + 1;
        r.NSU = i == 0 ? "501" : "502";
        r.Rede = "REDEX";
        r.Gravar(pgweb);
    }
    qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
    QStringList avisos;
    // Both transactions are undone, hence 2, although just one row can be unmarked; the other
    // yields the single warning checked below.
    EXPECT_EQ(DesfazerTefSemTerceiraPerna(pgweb, &avisos), 2);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // can pick it up.
    qunsetenv("PathPGWebLib");

    EXPECT_EQ(teste::Ler(direto, "SELECT FEZ_TEF FROM VENDAS_FPG WHERE CODIGO = 100").comoTexto(), "N");
    EXPECT_EQ(teste::Ler(direto, "SELECT FEZ_TEF FROM VENDAS_FPG WHERE CODIGO = 110").comoTexto(), "S");
    EXPECT_EQ(avisos, QStringList{"A transação TEF NSU 502 da venda 11 foi desfeita depois de a venda ser finalizada. "
                                  "Confira o pagamento dessa venda."});
    // The global must not keep pointing at the module, which goes away with this scope.
    Dados = nullptr;
}

} // namespace
