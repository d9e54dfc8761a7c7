// The card data's commit getting no answer, for real, on a private server behind a relay: the
// server kept it (only its answer held) or never saw it (swallowed, the server's side reset).
// Reading the row's NSU back decides which.

#include "FrmTefDeTeste.h"
#include "GravacaoPeloRele.h"

#include "base/Excecoes.h"
#include "platform/db/ConsultaDados.h"

#include <QPlainTextEdit>

using namespace kalvo;

namespace {

struct Caso {
    const char* nome;
    bool retido; // the server did the commit, its answer never came back: the row is written
    friend void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }
};

class CartaoSemRespostaNoCommit : public teste::GravacaoPeloRele, public ::testing::WithParamInterface<Caso> {
protected:
    bool RetemAResposta() const override { return GetParam().retido; }
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        GravacaoNoBanco::SetUp();
        qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
        qputenv("KALVO_PGWEB_ROTEIRO", pasta->arquivo("roteiro.txt").toLocal8Bit());
        qputenv("KALVO_PGWEB_DIARIO", pasta->arquivo("diario.txt").toLocal8Bit());
        QFile f(pasta->arquivo("roteiro.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fim\taprovada\n");
        f.close();
        TDados& d = AbrirPeloRele();
        // A reconnection waits for the cut to be over, so that it never races the relay's modes.
        d.Conexao().antesDeAnexar = [this](const db::ParametrosConexao&) {
            if (corte.valid())
                corte.wait();
        };
        for (const QString& s :
             {QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"),
              QStringLiteral("insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ) values (1, 'Loja', 'Loja LTDA', "
                             "'44555666000199')"),
              QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"),
              QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, USA_TEF, TEF_GERENCIADOR) "
                             "values ('%1', 1, 'S', 1)")
                  .arg(TDados::Getcomputer()),
              QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (10, 'X')"),
              QStringLiteral(
                  "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, VALOR, FEZ_TEF) values (100, 10, 25, 'N')")})
            exec(s);
        d.idEmpresa = 1;
        d.qryEmpresa().abrir();
        janela.Ligar();
        teste::LigarTefComoOPrograma();
        ASSERT_TRUE(d.InicializaTef());
        FrmTef->antesDoCommitDoCartao = [this] { CortarOCommit(); };
    }
    void TearDown() override
    {
        EsperarCorte();
        LiberarFrmTef();
        LigacoesTef() = {};
        DialogosFrmTef() = {};
        qunsetenv("PathPGWebLib");
        qunsetenv("KALVO_PGWEB_ROTEIRO");
        qunsetenv("KALVO_PGWEB_DIARIO");
        FecharPeloRele();
    }
    QString Coluna(const char* coluna)
    {
        return ler(QStringLiteral("select %1 from VENDAS_FPG where CODIGO = 100").arg(QLatin1String(coluna)))
            .comoTexto()
            .trimmed();
    }

    teste::DialogosDaJanela janela;
};

TEST_P(CartaoSemRespostaNoCommit, ONsuDaLinhaDecide)
{
    const bool gravado = GetParam().retido;
    QString erro;
    bool aprovado = false;
    try {
        aprovado = FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100);
    } catch (const std::exception& e) {
        erro = MensagemDaExcecao(e);
    }
    EsperarCorte();
    EXPECT_EQ(aprovado, gravado);
    // Not written: the commit's own failure, as the data module words a lost server.
    EXPECT_EQ(erro, gravado ? QString() : dados->TextoServidorSemResposta());
    EXPECT_EQ(Coluna("FEZ_TEF"), gravado ? "S" : "N");
    EXPECT_EQ(Coluna("NSU"), gravado ? "100001" : "");
    const QString tef = QStringLiteral("TEF");
    EXPECT_EQ(log(QStringLiteral("dados do cartao: commit sem resposta"), tef), 1);
    // The read back itself went through; the row alone decided.
    EXPECT_EQ(log(QStringLiteral("dados do cartao: conferir o commit"), tef), 0);
    EXPECT_EQ(log(QStringLiteral("dados do cartao: o servidor ficou com a gravacao"), tef), gravado ? 1 : 0);
    EXPECT_EQ(FrmTef->mLog->toPlainText().contains("Dados do TEF gravados no banco"), gravado);
    EXPECT_FALSE(FrmTef->isVisible());
    EXPECT_EQ(FrmTef->StatusVenda, stsEmPagamento);
}

INSTANTIATE_TEST_SUITE_P(Corte, CartaoSemRespostaNoCommit,
                         ::testing::Values(Caso{"GuardadoPeloServidor", true}, Caso{"NuncaVisto", false}),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
