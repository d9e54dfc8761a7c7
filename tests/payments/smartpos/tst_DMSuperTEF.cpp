// The smart-POS payment module against the loopback fake service, with its settings and the
// sale's payment rows in the embedded database and a virtual clock.

#include "ModuloSuperTefDeTeste.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "payments/smartpos/uConsultaTransacoesSuperTEF.h"
#include "payments/smartpos/uDMSuperTEF.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::smartpos;
using kalvo::teste::RelogioVirtual;
using kalvo::teste::SuperTefFalso;

TEST_F(Modulo, MotivoDaConfiguracao)
{
    // The address and the client key are blank while the token is filled, so the message must list
    // just the two missing fields.
    Config(U(""), U("tok"), U(""));
    EXPECT_EQ(m->MotivoFalhaConfig(),
              U("Configuracao do SuperTEF incompleta.\r\nFalta preencher: URL API TEF, Chave do Cliente.\r\n\r\n"
                "Configuracoes > Central de Configuracoes > Financeiro > Cartao e TEF."));
    EXPECT_EQ(m->LoadClientTEF().NomeEmpresa, QString());
    // With settings incomplete, loading the client returns an empty record and must not send a
    // request at all.
    EXPECT_TRUE(s.servidor.Pedidos().isEmpty());
    // Once all three settings are filled, the reason given turns from the settings to the service.
    Config(s.BaseUrl(), U("tok"), U("k1"));
    EXPECT_TRUE(m->MotivoFalhaConfig().startsWith(U("O SuperTEF nao respondeu com os dados do cliente.\r\n")));
}

TEST_F(Modulo, ClienteETerminaisComBaseDeBarrasDuplas)
{
    // BaseUrl() already ends in a slash, so the configured address now ends in two. The client has
    // to normalise it, which the loop over the recorded paths checks for each request.
    Config(s.BaseUrl() + U("/"), U("tok-secreto"), U("k1"));
    const TClienteTEF c = m->LoadClientTEF();
    EXPECT_EQ(c.NomeEmpresa, U("MERCEARIA SAO JOAO"));
    // The service's "01/02/2025" is read day first, giving 1 February.
    EXPECT_EQ(c.CreatedAt.date(), QDate(2025, 2, 1));
    ASSERT_EQ(c.POS.size(), 1);
    EXPECT_EQ(c.POS[0].Nome, U("POS Caixa 1"));
    // Loading the client and then its terminals makes exactly one pause, of 100 ms.
    EXPECT_EQ(relogio.esperas, std::vector<int>{100});
    for (const auto& p : s.servidor.Pedidos())
        EXPECT_FALSE(p.caminho.contains("//")) << p.caminho.toStdString();
}

TEST_F(Modulo, ChaveObrigatoriaDoClienteFaltando)
{
    // Unlike the fake's default record, this one has no limite_pos and no created_at. Loading has
    // to throw instead of filling in defaults.
    s.cliente = R"({"id":9,"status":true,"ativo":1,"chave":"k1","cnpj_cpf":"1","nome_empresa":"X","contato":"A"})";
    EXPECT_THROW(m->LoadClientTEF(), Exception);
}

TEST_F(Modulo, CriarPagamento)
{
    m->LoadClientTEF();
    EXPECT_EQ(m->AddPagamento_RetornaID(7, 2, true, U("VENDA GERADA"), U("Venda Cod. [1]"),
                                        Currency::FromString("15,5"), 1, 1),
              501);
    const auto corpo = Json::parse(s.servidor.Pedidos().last().corpo.toStdString());
    std::vector<std::string> chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves.push_back(it.key());
    // The expected order is not alphabetical, so the body must list its keys in this sequence and
    // `Json` must keep the order of the text. A type that sorts its keys would fail here.
    EXPECT_EQ(chaves,
              (std::vector<std::string>{"cliente_chave", "pos_id", "transaction_type", "installment_count",
                                        "installment_type", "amount", "order_id", "description", "print_receipt"}));
    // The type was passed as the number 2 but travels as text, while pos_id stays a number.
    EXPECT_EQ(corpo["transaction_type"], "2");
    EXPECT_EQ(corpo["print_receipt"], true);
    EXPECT_EQ(corpo["pos_id"], 7);

    // Refused: logged with its status, the token never.
    s.criacao = {422, R"({"message":"token tok-secreto invalido"})"};
    // The refusal's body repeats the token, so writing it to the log unchanged would show the
    // token. The two counts below check that the status is logged and the token is not.
    EXPECT_EQ(m->AddPagamento_RetornaID(7, 2, true, U("d"), U("o"), Currency::FromInt(1), 1, 1), -1);
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("HTTP 422 | ")), 1);
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("tok-secreto")), 0);

    // A success status is not enough: an id that is not a number also gives -1.
    s.criacao = {201, R"({"payment_uniqueid":"abc"})"};
    EXPECT_EQ(m->AddPagamento_RetornaID(7, 2, true, U("d"), U("o"), Currency::FromInt(1), 1, 1), -1);
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("SuperTEF falha ao criar pagamento")), 1);
}

TEST(StatusDoDetalhe, ComoOServicoResponde)
{
    // A recognised message outweighs the number: 2 with " recusado " gives 5 and 3 with "PAGO"
    // gives 4, whatever the case or the spaces around it. Without a message the number decides. A
    // "not found" error gives 999 whether the list is nested or flat, and an answer that says
    // neither gives 1, still pending.
    const std::pair<const char*, int> casos[] = {
        {R"({"payment_status":2,"payment_message":" recusado "})", 5},
        {R"({"payment_status":2,"payment_message":"em processamento"})", 1},
        {R"({"payment_status":3,"payment_message":"PAGO"})", 4},
        {R"({"payment_status":2,"payment_message":"Cancelado/erro"})", 5},
        {R"({"payment_status":4})", 4},
        {R"({"payment_status":5})", 5},
        {R"({"errors":[["Pagamento nao encontrado"]]})", 999},
        {R"({"errors":["Pagamento nao encontrado para o id"]})", 999},
        {R"({"errors":["outro"]})", 1},
        {R"({})", 1},
    };
    for (const auto& [corpo, status] : casos)
        EXPECT_EQ(StatusDoDetalhe(Json::parse(corpo)), status) << corpo;
    // A status that is not a number raises an error instead of counting as pending.
    EXPECT_THROW(StatusDoDetalhe(Json::parse(R"({"payment_status":"x"})")), Exception);
}

TEST_F(Modulo, ConsultaSemRespostaFicaPendenteELogaUmaVez)
{
    // Four answers in turn: JSON that is no object, text that is no JSON, a reset connection and
    // an approval. The first three must leave the payment pending, since none of them says that it
    // failed.
    s.Detalhes(501, {{200, "[]"}, {200, "nao e json"}, {0, {}, true}, {200, SuperTefFalso::Status(4)}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->GetPaymentStatus(501), stsPendente);
    EXPECT_EQ(m->GetPaymentStatus(501), stsAprovado);
    // The empty answers log once; the reset is another failure.
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("o servidor nao devolveu resposta")), 1);
    // Three failed queries leave two lines, as the second repeats the first one's reason. The
    // return of the service is then logged once.
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("SuperTEF consulta falhou")), 2);
    EXPECT_EQ(teste::LinhasDoLog(U("Fechamento"), U("SuperTEF consulta voltou")), 1);
}

TEST_F(Modulo, ConsultasDoMesmoPagamentoNoRitmoDoServico)
{
    // A single answer is enough, because the script's last one repeats for all the queries below.
    s.Detalhes(501, {{200, SuperTefFalso::Status(1)}});
    m->GetPaymentStatus(501);
    EXPECT_TRUE(relogio.esperas.empty());
    // One second goes by between the queries and the client waits 3500 ms more, so two queries of
    // the same payment lie 4500 ms apart.
    relogio.agora += 1000;
    m->GetPaymentStatus(501);
    EXPECT_EQ(relogio.esperas, std::vector<int>{3500});
    // Without waiting (the browser's detail) no pause.
    m->GetPaymentDetail(501, false);
    EXPECT_EQ(relogio.esperas.size(), 1u);
}

TEST_F(Modulo, SalvarDadosGravaConfirmado)
{
    s.Detalhes(501, {{200, SuperTefFalso::Aprovado(501)}});
    // The arguments are the payment's id, the sale and the payment row. The service's data is
    // written to the row only if the row belongs to that sale.
    EXPECT_TRUE(m->SalvarDadosTEF(501, 27, 1));
    // Read through another connection: committed.
    EXPECT_EQ(Linha(1, "cast(VALORPAGAMENTO as varchar(20))").comoTexto(), U("15.50"));
    EXPECT_EQ(Linha(1, "FEZ_TEF").comoTexto(), U("S"));
    EXPECT_EQ(Linha(1, "NSU").comoTexto(), U("NSU501"));
    EXPECT_EQ(Linha(1, "CODIGOPAGAMENTO").comoTexto(), U("501"));
    EXPECT_EQ(Linha(1, "REDECNPJ").comoTexto(), U("01027058000191"));
    // The time stored is the payment's created_at, 10:20:30, and not the authorisation time,
    // 10:21:00.
    EXPECT_EQ(Linha(1, "cast(DT_TEF as varchar(30))").comoTexto(), U("2025-03-01 10:20:30.0000"));

    s.Detalhes(502, {{200, SuperTefFalso::Aprovado(502)}});
    EXPECT_FALSE(m->SalvarDadosTEF(502, 27, 2)); // row 2 is another sale's
    EXPECT_EQ(Linha(2, "FEZ_TEF").comoTexto(), U("N"));

    s.Detalhes(503, {{200, SuperTefFalso::Status(4)}});
    EXPECT_FALSE(m->SalvarDadosTEF(503, 28, 2)); // no card data in the answer
}

TEST_F(Modulo, SincronizaPaginasSemApagarOQueFalta)
{
    // Row 1 already holds an NSU and a brand that the listing below will not mention; both must
    // survive the synchronisation.
    exec(U("update VENDAS_FPG set CODIGOPAGAMENTO = '601', NSU = 'N601', BANDEIRA = 'ELO', FEZ_TEF = 'S' "
           "where CODIGO = 1"));
    exec(U("update VENDAS_FPG set CODIGOPAGAMENTO = '602', FEZ_TEF = 'S' where CODIGO = 2"));
    // Payment 601 comes without card data, and 999 matches no row. Of the three payments on the
    // two pages only 601 and 602 update something, so the result is 2.
    s.paginas[1] = {200, R"({"last_page":2,"data":[{"payment_uniqueid":601,"payment_message":"Pago",
        "created_at":"2025-03-02T08:00:00Z","payment_order":{"amount":15.5,"installment_count":2,
        "transaction_type":"2"}},{"payment_uniqueid":999,"payment_message":"Pago"}]})"};
    s.paginas[2] = {200, "{\"last_page\":2,\"data\":[" + SuperTefFalso::Aprovado(602, "20") + "]}"};
    EXPECT_EQ(m->SincronizarPagamentosPeriodo(QDate(2025, 3, 1), QDate(2025, 3, 31)), 2);
    EXPECT_EQ(Linha(1, "NSU").comoTexto(), U("N601"));
    EXPECT_EQ(Linha(1, "BANDEIRA").comoTexto(), U("ELO"));
    // The instalment count was in the listing, so it is written even though the card fields beside
    // it are left alone.
    EXPECT_EQ(Linha(1, "PARCELAS").comoTexto(), U("2"));
    EXPECT_EQ(Linha(2, "NSU").comoTexto(), U("NSU602"));
    // The whole path of the first request is compared, so the order of the parameters and the
    // year-first dates are fixed too.
    const auto p = s.servidor.Pedidos().first();
    EXPECT_EQ(p.caminho, "/api/pagamentos?cliente_chave=k1&page=1&data_inicial=2025-03-01&data_final=2025-03-31");

    // An HTTP error on a page is thrown with its status. It is not reported as zero payments,
    // which would look like an empty period.
    s.paginas[1] = {500, R"({"message":"erro"})"};
    try {
        m->SincronizarPagamentosPeriodo(QDate(2025, 3, 1), QDate(2025, 3, 31));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(U("Falha ao consultar pagamentos SuperTEF. HTTP 500 - ")))
            << e.what();
    }

    // A page that is no object stops the synchronisation.
    s.paginas[1] = {200, "[]"};
    // Exactly one more request may follow: page 1 is asked for, and nothing after it.
    const int antes = s.Pedidos("GET", "/api/pagamentos?");
    EXPECT_EQ(m->SincronizarPagamentosPeriodo(QDate(2025, 3, 1), QDate(2025, 3, 31)), 0);
    EXPECT_EQ(s.Pedidos("GET", "/api/pagamentos?"), antes + 1);
}

namespace {

class Consulta : public Modulo {
protected:
    void SetUp() override
    {
        Modulo::SetUp();
        // The base fixture's two rows use codes 1 and 2, which the rows below take again.
        exec(U("delete from VENDAS_FPG"));
        // Rows 1 to 3 are the ones a March listing must show. Each of the others breaks a single
        // condition, so a filter that is lost shows up as one extra code.
        const char* linhas[] = {
            "(1, 27, '601', 'S', 'VISA', 'Pago', '2', '2025-03-02 10:00:00', 10)",
            "(2, 27, '602', 'S', 'MASTER', 'Recusado', '1', '2025-03-03 11:00:00', 20)",
            "(3, 28, '603', 'S', 'ELO', 'Pago', '9', '2025-03-04 12:00:00', 30)",
            "(4, 28, '604', 'N', 'AMEX', 'Solicitado', '2', '2025-03-04 12:00:00', 40)",  // not charged
            "(5, 28, 'PIX-XYZ', 'S', 'PIXBANK', 'Pago', '3', '2025-03-04 12:00:00', 50)", // another solution's
            "(6, 29, '605', 'S', 'VISA', 'Pago', '2', '2025-04-01 09:00:00', 60)",        // next month
        };
        for (const char* l : linhas)
            exec(U("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, CODIGOPAGAMENTO, FEZ_TEF, BANDEIRA, TEF_STATUS, "
                   "TIPO_TEF, DT_TEF, VALORPAGAMENTO) values ")
                 + U(l));
        c = std::make_unique<TConsultaTransacoesSuperTEF>(*m);
        // Notices are recorded as "title|text", here without spaces around the bar.
        c->Avisar = [this](const QString& t, const QString& x) { avisos << t + u'|' + x; };
    }
    // The codes keep the order of the list, so comparing them checks the sorting as well as the
    // filter.
    std::vector<qint64> Codigos() const
    {
        std::vector<qint64> r;
        for (const auto& t : c->Linhas())
            r.push_back(t.Codigo);
        return r;
    }
    std::unique_ptr<TConsultaTransacoesSuperTEF> c;
    QStringList avisos;
};

} // namespace

TEST_F(Consulta, FiltrosDoPeriodo)
{
    // "Todas" comes first and the brands follow in alphabetical order. AMEX is offered although
    // its only row was not charged and never gets listed, while PIXBANK, from another solution, is
    // left out.
    EXPECT_EQ(c->CarregarBandeiras(), (QStringList{U("Todas"), U("AMEX"), U("ELO"), U("MASTER"), U("VISA")}));
    struct Caso {
        const char *bandeira, *status;
        std::vector<qint64> codigos;
    } casos[] = {
        {"Todas", "Todos", {3, 2, 1}},
        {"Todas", "pago", {3, 1}},
        {"visa", "Todos", {1}},
        {"MASTER", "Pago", {}},
    };
    for (const Caso& k : casos) {
        // The last argument is false: the list comes from the database without asking the service
        // first.
        c->Atualizar(U("01/03/2025"), U("31/03/2025"), U(k.bandeira), U(k.status), false);
        EXPECT_EQ(Codigos(), k.codigos) << k.bandeira << " " << k.status;
    }
    // Leaves row 3 alone in the list, which the wrong dates below must not disturb.
    c->Atualizar(U("01/03/2025"), U("31/03/2025"), U("ELO"), U("Todos"), false);
    ASSERT_EQ(c->Linhas().size(), 1u);
    // The type is passed on as stored, even a code the other rows do not use.
    EXPECT_EQ(c->Linhas()[0].TipoPagamento, U("9"));

    // Wrong dates stop the refresh and keep the list.
    const struct {
        // In turn: a day that does not exist, an empty end date, and an end before the start.
        const char *inicio, *fim, *texto;
    } erros[] = {
        {"32/03/2025", "31/03/2025", "Informe uma data inicial valida."},
        {"01/03/2025", "", "Informe uma data final valida."},
        {"31/03/2025", "01/03/2025", "A data final deve ser maior ou igual à data inicial."},
    };
    for (const auto& e : erros) {
        try {
            c->Atualizar(U(e.inicio), U(e.fim), U("Todas"), U("Todos"), false);
            ADD_FAILURE() << e.texto;
        } catch (const Exception& x) {
            EXPECT_EQ(QString::fromUtf8(x.what()), U(e.texto));
        }
        EXPECT_EQ(Codigos(), std::vector<qint64>{3});
    }
    // January has no rows, so index 0 points at nothing, and Detalhes answers with a hint instead
    // of reading past the list.
    c->Atualizar(U("01/01/2025"), U("31/01/2025"), U("Todas"), U("Todos"), false);
    EXPECT_EQ(c->Detalhes(0), U("Selecione uma transacao para visualizar os detalhes."));
}

TEST_F(Consulta, SincronizaAntesDeListarEAvisaQuandoFalha)
{
    // Row 1 is stored as "Pago" and the service now calls it "Cancelado". The filter for
    // "Cancelado" can find it only if the synchronisation is done before the list is read.
    s.paginas[1] = {200, R"({"last_page":1,"data":[{"payment_uniqueid":601,"payment_message":"Cancelado",
        "created_at":"2025-03-02T10:00:00Z"}]})"};
    c->Atualizar(U("01/03/2025"), U("31/03/2025"), U("Todas"), U("Cancelado"), true);
    EXPECT_EQ(Codigos(), std::vector<qint64>{1});
    EXPECT_TRUE(s.servidor.Pedidos().first().caminho.contains("data_inicial=2025-03-01&data_final=2025-03-31"));

    // The synchronisation now throws. Atualizar has to turn that into a single notice and still
    // show the rows the database holds.
    s.paginas[1] = {500, "{}"};
    c->Atualizar(U("01/03/2025"), U("31/03/2025"), U("Todas"), U("Todos"), true);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(U("Atenção|Nao foi possivel sincronizar com o SuperTEF agora.\r\nFalha ao "
                                       "consultar pagamentos SuperTEF. HTTP 500 - ")));
    EXPECT_EQ(Codigos(), (std::vector<qint64>{3, 2, 1}));
}

TEST_F(Consulta, DetalhesComESemOServico)
{
    // The other VISA row is from April, so index 0 is row 1, payment 601.
    c->Atualizar(U("01/03/2025"), U("31/03/2025"), U("VISA"), U("Todos"), false);
    s.Detalhes(601, {{200, SuperTefFalso::Aprovado(601, "10")}});
    const QString com = c->Detalhes(0);
    // The summary comes from the stored row: its NSU is blank although the service's answer
    // carries NSU601. What the service adds follows in a block of its own.
    EXPECT_TRUE(com.startsWith(U("Resumo da transacao\r\n\r\nID SuperTEF: 601\r\nNSU: \r\nValor: R$ 10,00\r\n")))
        << com.toStdString();
    EXPECT_TRUE(com.contains(U("\r\n\r\nDetalhes sincronizados do SuperTEF\r\nMensagem: Pago\r\nOrder ID: Venda Cod. "
                               "[1]\r\n")));
    EXPECT_TRUE(com.contains(U("CNPJ adquirente: 01027058000191")));
    EXPECT_TRUE(com.endsWith(U("Criado em: 2025-03-01T10:20:30.000000Z")));
    // No pace for the browser's own query.
    EXPECT_TRUE(relogio.esperas.empty());

    // With the connection reset, the details fall back to the stored summary, which ends in an
    // empty "Parcelas: " because the row has no instalment count.
    s.Detalhes(601, {{0, {}, true}});
    const QString sem = c->Detalhes(0);
    EXPECT_TRUE(sem.endsWith(U("Parcelas: "))) << sem.toStdString();
    EXPECT_FALSE(sem.contains(U("Detalhes sincronizados")));
}
