// The card charge of the conclusion on a smart POS: the payment module against the fake card
// service, the payment window's steps on a virtual clock, the sale's rows in the store database.

#include "LojaDaCobranca.h"
#include "ModuloDeTeste.h"
#include "SuperTefFalso.h"
#include "VistaDeTeste.h"
#include "checkout/uCobrancaCartoes.h"
#include "checkout/uFechaVenda.h"
#include "payments/smartpos/uTransacaoSuperTEF.h"

using namespace kalvo;
using namespace kalvo::smartpos;
using L = teste::LojaDoFechamento;
using R = teste::SuperTefFalso::Resposta;
using teste::SuperTefFalso;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The charge reaches the card module through four hooks held in one global,
// LigacoesCobrancaSuperTef(). SetUp points them at this fixture's module and scripted window, and
// Cobrar copies them into each charge. The lambdas capture `this`, so the global must be emptied
// again before the fixture goes, or a later charge could call into a destroyed object.
class CobrancaNoPos : public teste::LojaDaCobranca {
protected:
    void SetUp() override
    {
        LojaDaCobranca::SetUp();
        Config(s.BaseUrl());
        // The module keeps working with the address of the virtual clock, so the clock has to
        // outlive it. `relogio` is declared before `modulo` for that reason, and TearDown drops
        // the module explicitly.
        modulo = std::make_unique<TDMSuperTEF>(&relogio);
        modulo->DTUniSuperTEF.ArquivoCA = s.ca;
        TLigacoesCobrancaSuperTef& st = LigacoesCobrancaSuperTef();
        st.CarregarCliente = [this] { return modulo->LoadClientTEF().NomeEmpresa; };
        st.MotivoFalhaConfig = [this] { return modulo->MotivoFalhaConfig(); };
        // Translates the charge's request into the module's own, field by field; a field added to
        // one side has to be copied here too. The customer comes from the module instead of the
        // request. The request is recorded before the transaction runs, so `pedidos` counts
        // attempts, refused ones included, and an empty list proves that none was tried.
        st.ExecutarTransacao = [this](const TPedidoCartaoPos& p, int& id) {
            pedidos.push_back(p);
            TPedidoSuperTEF q;
            q.Cliente = modulo->ClienteTEF;
            q.ClienteVenda = p.ClienteVenda;
            q.Valor = p.Valor;
            q.TipoTransacao = p.TipoCartao;
            q.TipoParcelamento = p.TipoParcelamento;
            q.Parcelas = p.Parcelas;
            q.OrderId = p.OrderId;
            q.Descricao = p.Descricao;
            q.TetoSegundos = p.TetoSegundos;
            return ExecutarTransacao(*modulo, vista, q, id);
        };
        st.SalvarDadosTEF = [this](int id, qint64 venda, qint64 linha) {
            return modulo->SalvarDadosTEF(id, venda, linha);
        };
        teste::Executar(direto, T("update VENDAS_MASTER set TELA = 'PDV' where CODIGO = 10"));
    }
    void TearDown() override
    {
        // The screen goes first, then the hooks, then the module: the hooks dereference `modulo`,
        // so they must not survive it.
        fv.reset();
        LigacoesCobrancaSuperTef() = {};
        modulo.reset();
        LojaDaCobranca::TearDown();
    }
    // An empty address leaves the token and the key filled, which lets a test break the
    // configuration in the URL alone.
    void Config(const QString& url)
    {
        teste::Executar(direto, T("update EMPRESA set SUPER_TEF_BASEURL = '%1', SUPER_TEF_TOKEN = 'tok', "
                                  "SUPER_TEF_CLIENTKEY = 'k1' where CODIGO = 1")
                                    .arg(url));
    }
    TFechaVenda& Fv()
    {
        if (!fv)
            fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
        return *fv;
    }
    // Takes the hooks from the global at the moment of the call, so a test may replace one just
    // before charging. Notices sent through MostrarInfo are stored with the prefix "info|", which
    // lets a single list tell them apart from the other kinds. Each call works on a new
    // TFechaVenda.
    bool Cobrar()
    {
        TChamadasDaCobranca ch = Chamadas();
        ch.SuperTef = LigacoesCobrancaSuperTef();
        ch.MostrarInfo = [this](const QString& t, const QString& x) {
            avisos << QStringLiteral("info|") + t + u'|' + x;
        };
        fv.reset();
        return TCobrancaCartoes(Fv(), std::move(ch)).CobrarCartoes();
    }

    SuperTefFalso s;
    teste::RelogioVirtual relogio;
    teste::VistaDeTeste vista;
    std::unique_ptr<TDMSuperTEF> modulo;
    std::vector<TPedidoCartaoPos> pedidos;
    teste::TelaDePagamentoDeTeste tela;
    std::unique_ptr<TFechaVenda> fv;
};

// The id 501 at the end is the payment the tests script in the fake service; the operator needs it
// because the money was taken but the sale's row does not show it.
const QString kFalhaAoSalvar = T("erro|Falha|ATENÇÃO: O pagamento foi APROVADO, mas ocorreu um erro ao salvar os dados "
                                 "na venda local. Anote o ID do pagamento: 501");

} // namespace

TEST_F(CobrancaNoPos, AprovadoEGravado)
{
    Linha(100, kPos, "C", "100");
    // The first reply, status 1, does not end the wait; the second brings the approval together
    // with the card data that must end up in the NSU and CODIGOPAGAMENTO columns.
    s.Detalhes(501, {R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Aprovado(501, "100")}});
    EXPECT_TRUE(Cobrar());
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].TipoCartao, 2);
    EXPECT_EQ(pedidos[0].TipoParcelamento, 1);
    EXPECT_EQ(pedidos[0].OrderId, T("Venda Cod. [10]"));
    EXPECT_EQ(pedidos[0].Descricao, T("VENDA GERADA NO KALVO-PDV"));
    EXPECT_EQ(pedidos[0].TetoSegundos, 180);
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    EXPECT_EQ(Coluna(100, "NSU"), "NSU501");
    EXPECT_EQ(Coluna(100, "CODIGOPAGAMENTO"), "501");
}

TEST_F(CobrancaNoPos, ConfiguracaoFaltando)
{
    Config(QString());
    Linha(100, kPos, "C", "100");
    EXPECT_FALSE(Cobrar());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(
        avisos[0].startsWith(T("Atenção|Configuracao do SuperTEF incompleta.\r\nFalta preencher: URL API TEF.")))
        << avisos[0].toStdString();
    // The missing address stops the charge before the transaction hook, so the line also stays
    // with FEZ_TEF "N" and can be charged later.
    EXPECT_TRUE(pedidos.empty());
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
}

TEST_F(CobrancaNoPos, AprovadoENaoGravado)
{
    struct Caso {
        const char* nome;
        std::deque<R> detalhes; // the status polls, then the save's detail query
    } casos[] = {
        // The detail lacks the card data: nothing to write.
        {"sem dados", {R{200, SuperTefFalso::Status(4)}}},
        // The save's detail query fails at the transport.
        {"consulta falhou", {R{200, SuperTefFalso::Status(4)}, R{0, {}, true}}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        teste::Executar(direto, T("delete from VENDAS_FPG"));
        Linha(100, kPos, "C", "100");
        s.Detalhes(501, k.detalhes);
        avisos.clear();
        // An approval that could not be written counts as not charged: the result is false and the
        // line stays "N", although the service holds an approved payment.
        EXPECT_FALSE(Cobrar());
        EXPECT_EQ(avisos, QStringList{kFalhaAoSalvar});
        EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
    }
}

TEST_F(CobrancaNoPos, NaoEncontradoERecusado)
{
    // The amount has thousands and cents so that both formats are checked: the message shows
    // 1.234,56, while the log keeps 1234.56.
    Linha(100, kPos, "C", "1234.56");
    s.Detalhes(501, {R{404, R"({"errors":[["Pagamento nao encontrado"]]})"}});
    EXPECT_FALSE(Cobrar());
    EXPECT_EQ(avisos, QStringList{T("info|Nada encontrado|Erro: O pagamento não foi encontrado após a criação.")});

    avisos.clear();
    s.Detalhes(501, {R{200, SuperTefFalso::Status(5)}});
    EXPECT_FALSE(Cobrar());
    EXPECT_EQ(avisos, QStringList{T("Cartão não aprovado|O pagamento de R$ 1.234,56 no POS não foi aprovado.\r\n\r\nOs "
                                    "cartões já aprovados nesta venda continuam aprovados. Conclua de novo para "
                                    "cobrar o que falta, ou troque a forma desse valor.")});
    EXPECT_EQ(
        teste::LinhasDoLog(T("Fechamento"), T("SuperTEF nao aprovou | venda 10 | linha 100 | 1234.56 | status 5")), 1);
}

TEST_F(CobrancaNoPos, AprovadoFicaQuandoOSeguinteFalha)
{
    Linha(100, kPos, "C", "60");
    Linha(101, kPos, "C", "40");
    s.criacao = {201, R"({"payment_uniqueid":501})"};
    s.Detalhes(501, {R{200, SuperTefFalso::Aprovado(501, "60")}});
    // The second payment is refused at creation.
    int criados = 0;
    vista.escolha.reset();
    // The hook is copied before it is replaced, since calling through the global from the new
    // lambda would call itself. The lambda refers to locals of this test, so it is usable only
    // while the test body runs; TearDown empties the global afterwards.
    const auto executar = LigacoesCobrancaSuperTef().ExecutarTransacao;
    LigacoesCobrancaSuperTef().ExecutarTransacao = [&](const TPedidoCartaoPos& p, int& id) {
        // The first creation still gets the 201 set above. The counter reaches 2 on the second
        // line, and the reply changes before that request is sent.
        if (++criados == 2)
            s.criacao = {500, R"({"message":"fora do ar"})"};
        return executar(p, id);
    };
    EXPECT_FALSE(Cobrar());
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    EXPECT_EQ(Coluna(101, "FEZ_TEF"), "N");
    EXPECT_EQ(criados, 2);
}

// A form marked for both solutions goes to neither.
TEST_F(CobrancaNoPos, FormaDosDoisTefsFicaPendente)
{
    Linha(100, kDoisTefs, "C", "100");
    EXPECT_FALSE(Cobrar());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(T("Cartão pendente|")));
    EXPECT_TRUE(pedidos.empty());
}
