// One smart-POS charge against the fake service on a virtual clock: the terminal, the
// creation, the polling and the ceiling.

#include "SuperTefFalso.h"
#include "VistaDeTeste.h"

#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "payments/smartpos/uTransacaoSuperTEF.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::smartpos;
using kalvo::teste::RelogioVirtual;
using kalvo::teste::SuperTefFalso;
using R = SuperTefFalso::Resposta;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Counts occurrences of the text in the Fechamento log. A log that cannot be opened, such as one
// not yet written, counts as 0.
int LinhasDoLog(const QString& texto)
{
    QFile f(ArquivoDoLog(QStringLiteral("Fechamento")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(f.readAll()).count(texto));
}

// Holds one credit charge of 15,50 ready to run. The order of the members matters: m takes the
// address of relogio, so the clock must be declared first.
struct Cobranca : ::testing::Test {
    QTemporaryDir pasta;
    SuperTefFalso s;
    RelogioVirtual relogio;
    TDMSuperTEF m{&relogio};
    teste::VistaDeTeste v;
    TPedidoSuperTEF p;
    int id = 0;

    void SetUp() override
    {
        DefinirPastaDoPrograma(pasta.path() + u'/');
        m.DTUniSuperTEF.ArquivoCA = s.ca;
        m.DefinirConfig(s.BaseUrl(), U("tok"), U("k1"));
        p.Cliente = m.LoadClientTEF();
        p.Valor = Currency::FromString("15,50");
        p.TipoTransacao = 2;
        p.OrderId = U("Venda Cod. [1]");
        // Drops any waits recorded during set-up, so the checks on pauses see only the charge.
        relogio.esperas.clear();
    }
    void TearDown() override { DefinirPastaDoPrograma(QString()); }
    int Executar() { return ExecutarTransacao(m, v, p, id); }
    int Pausas(int ms) const { return int(std::count(relogio.esperas.begin(), relogio.esperas.end(), ms)); }
};

} // namespace

TEST_F(Cobranca, AprovadoNaTerceiraConsulta)
{
    s.Detalhes(501,
               {R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Status(4)}});
    EXPECT_EQ(Executar(), stsAprovado);
    EXPECT_EQ(id, 501);
    EXPECT_EQ(s.Consultas(501), 3);
    // Three queries have two 4-second pauses between them; the final wait, checked below, is the 3
    // seconds after the outcome.
    EXPECT_EQ(Pausas(4000), 2);
    EXPECT_EQ(v.desfecho, U("PAGAMENTO APROVADO"));
    EXPECT_TRUE(v.sucesso);
    EXPECT_EQ(v.escolhas, 0); // one terminal: no picker
    EXPECT_EQ(relogio.esperas.back(), 3000);
}

TEST_F(Cobranca, SemTerminalSemEscolhaEFalhaNaCriacao)
{
    // With no terminal, the charge ends before a payment is created on the service.
    p.Cliente.POS.clear();
    EXPECT_EQ(Executar(), stsCancelado);
    EXPECT_EQ(v.desfecho, U("NENHUM POS DISPONÍVEL"));
    EXPECT_EQ(s.Pedidos("POST", "/api/pagamentos"), 0);

    p.Cliente = m.LoadClientTEF();
    // A second terminal, a copy of the first with Id 8, makes a choice necessary. No answer has
    // been set in v.escolha, so the picker returns without a terminal.
    p.Cliente.POS.append(p.Cliente.POS.first());
    p.Cliente.POS.last().Id = 8;
    relogio.esperas.clear();
    EXPECT_EQ(Executar(), stsCancelado);
    EXPECT_EQ(v.escolhas, 1);
    EXPECT_EQ(v.desfecho, U("OPERAÇÃO CANCELADA"));
    // A single 2-second wait shows that no polling took place.
    EXPECT_EQ(relogio.esperas, std::vector<int>{2000});
    EXPECT_EQ(s.Pedidos("POST", "/api/pagamentos"), 0);

    // Now the picker returns terminal 8 and the charge gets as far as the creation, which the
    // service answers with 500; id becomes -1.
    v.escolha = p.Cliente.POS.last();
    s.criacao = {500, R"({"message":"erro"})"};
    EXPECT_EQ(Executar(), stsCancelado);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(v.desfecho, U("ERRO AO CRIAR PAGAMENTO"));
    // The last request is the creation itself, so nothing was queried after it failed, and it
    // carries the chosen terminal rather than the first.
    EXPECT_EQ(Json::parse(s.servidor.Pedidos().last().corpo.toStdString())["pos_id"], 8);
}

TEST_F(Cobranca, NaoEncontrado)
{
    s.Detalhes(501, {R{404, R"({"errors":[["Pagamento nao encontrado"]]})"}});
    EXPECT_EQ(Executar(), stsNaoEncontrado);
    // The text shown matches the service's own message, in capitals.
    EXPECT_EQ(v.desfecho, U("PAGAMENTO NAO ENCONTRADO"));
}

TEST_F(Cobranca, TetoDoTempo)
{
    const QString aviso = U("O cancelamento do pagamento 501 no SuperTEF não foi aceito. Confira no POS se o cliente "
                            "pagou antes de cobrar de novo.");
    // What happens when time runs out. An accepted cancellation ends as cancelled. After a refused
    // or failed one the payment is queried again: status 4 turns the outcome into approved, while
    // status 1 leaves the warning to check the terminal.
    struct Caso {
        const char* nome;
        R cancelamento;
        QByteArray ultima; // the last query after a refused cancellation
        int status;
        QString desfecho;
        const char* log;
    } casos[] = {
        {"aceito", R{200, "{}"}, {}, stsCancelado, U("TEMPO ESGOTADO"), "cancelamento no servidor: aceito"},
        {"recusado, pago", R{409, "{}"}, SuperTefFalso::Status(4), stsAprovado, U("PAGAMENTO APROVADO"),
         "cancelamento no servidor: recusado"},
        {"recusado, pendente", R{409, "{}"}, SuperTefFalso::Status(1), stsCancelado, aviso, nullptr},
        {"falhou, pendente", R{0, {}, true}, SuperTefFalso::Status(1), stsCancelado, aviso, nullptr},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        s.cancelamento = k.cancelamento;
        if (!k.ultima.isEmpty())
            s.aposCancelamento = R{200, k.ultima};
        // Pending until the ceiling; a failed query mid-way keeps polling.
        std::deque<R> respostas(10, R{200, SuperTefFalso::Status(1)});
        respostas.push_back(R{0, {}, true});
        respostas.push_back(R{200, SuperTefFalso::Status(1)});
        // Twelve answers are scripted for about 40 queries, so the final pending one has to serve
        // for the rest.
        s.Detalhes(501, respostas);
        // The service and the log are shared by the cases, so counts are compared with their
        // values before this run.
        const int antes = s.Consultas(501);
        const int logsAntes = k.log ? LinhasDoLog(U(k.log)) : 0;
        EXPECT_EQ(Executar(), k.status);
        EXPECT_EQ(v.desfecho, k.desfecho);
        // Cancellations add up across the cases: the third one, at index 2, expects 3 in total,
        // which means one per charge.
        EXPECT_EQ(s.Pedidos("PUT", "/api/pagamentos/cancelar/501"), int(&k - casos) + 1);
        // About 40 queries in 180 s at the service's pace; one more after a refused cancellation.
        const int consultas = s.Consultas(501) - antes;
        EXPECT_GE(consultas, 39);
        EXPECT_LE(consultas, 42);
        if (k.log) {
            EXPECT_EQ(LinhasDoLog(U(k.log)), logsAntes + 1);
        }
    }
}

TEST(TextosDaCobranca, TiposEStatus)
{
    EXPECT_EQ(DescricaoTipoTransacao(1), U("Débito"));
    EXPECT_EQ(DescricaoTipoTransacao(2), U("Crédito"));
    EXPECT_EQ(DescricaoTipoTransacao(3), U("PIX"));
    // Codes without a name, here type 4 and status 7 below, give a fallback text.
    EXPECT_EQ(DescricaoTipoTransacao(4), U("Não Definido"));
    EXPECT_EQ(TextoStatusPagamento(1), U("Solicitado"));
    EXPECT_EQ(TextoStatusPagamento(4), U("Pago"));
    EXPECT_EQ(TextoStatusPagamento(5), U("Cancelado ou com Erro"));
    EXPECT_EQ(TextoStatusPagamento(7), U("Status Desconhecido"));
}
