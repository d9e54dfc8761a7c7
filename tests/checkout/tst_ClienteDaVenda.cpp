// The customer of the sale: the rules as tables, then the typed CPF, the NF-e registry check
// and the repricing by the customer's table over a store database.

#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/uClienteDaVenda.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPrecoVenda.h"

using namespace kalvo;
using teste::M;
using L = teste::LojaDoFechamento;

namespace {

// Decodes as UTF-8 because the expected messages hold accents, bullets and dashes that Latin-1
// would garble.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(RegrasDoCliente, SoUmCpfComOConsumidorPadraoEscolheCliente)
{
    const struct {
        const char* cpfNota;
        qint64 cliente;
        const char* esperado;
    } casos[] = {
        {"123.456.789-09", 1, "12345678909"}, {" 12345678909 ", 1, "12345678909"},
        {"123.456.789-09", 2, ""},            // a real customer stays
        {"12.345.678/0001-95", 1, ""},        // a CNPJ picks nobody
        {"1234567890", 1, ""},                {"", 1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cpfNota);
        EXPECT_EQ(CpfQueEscolheCliente(T(c.cpfNota), c.cliente, 1), T(c.esperado));
    }
}

TEST(RegrasDoCliente, PadroesDaBusca)
{
    EXPECT_EQ(PadroesDaBuscaDeCliente(T("JOAO"), true).Razao, T("%JOAO%"));
    // The flag adds a leading wildcard, matching the text anywhere instead of at the start.
    EXPECT_EQ(PadroesDaBuscaDeCliente(T("JOAO"), false).Razao, T("JOAO%"));
    // The document pattern keeps the punctuation and cuts the typed text to 14 characters before
    // adding the wildcard.
    EXPECT_EQ(PadroesDaBuscaDeCliente(T("12.345.678/0001-95X"), false).Cnpj, T("12.345.678/000%"));
}

TEST(RegrasDoCliente, TamanhoDoCartao)
{
    const struct {
        bool lista;
        int encontrados, linhas, alturaLista, alturaCartao;
        bool rotulo;
    } casos[] = {
        {true, 7, 5, 150, 216, false}, {true, 5, 5, 150, 216, false}, {true, 1, 1, 54, 120, false},
        {true, 0, 0, 0, 82, true},     {false, 7, 0, 0, 58, false},   {false, 0, 0, 0, 58, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.lista << " " << c.encontrados);
        const TTamanhoDoCartaoCliente t = TamanhoDoCartaoCliente(c.lista, c.encontrados);
        EXPECT_EQ(t.Linhas, c.linhas);
        EXPECT_EQ(t.AlturaLista, c.alturaLista);
        EXPECT_EQ(t.AlturaCartao, c.alturaCartao);
        EXPECT_EQ(t.RotuloSemCliente, c.rotulo);
    }
}

TEST(RegrasDoCliente, TextosDaReprecificacaoEDoCredito)
{
    EXPECT_EQ(TextoDaReprecificacao(0), QString());
    EXPECT_EQ(TextoDaReprecificacao(1), T("1 item foi reprecificado pela tabela de preco do cliente."));
    EXPECT_EQ(TextoDaReprecificacao(2), T("2 itens foram reprecificados pela tabela de preco do cliente."));
    EXPECT_EQ(LegendaDoCliente(M("1234.50")).Texto, T("Cliente possui CRÉDITO de R$1.234,50 — use a forma CRÉDITO CLIENTE"));
    // One cent is the smallest credit announced.
    EXPECT_TRUE(LegendaDoCliente(M("0.01")).ComCredito);
    // half a cent is not a credit
    EXPECT_EQ(LegendaDoCliente(M("0.005")).Texto, T("F2 · Cliente"));
    EXPECT_FALSE(LegendaDoCliente(Currency()).ComCredito);
}

TEST(RegrasDoCliente, CadastroParaNFe)
{
    // The values are matched to the fields by position, so reordering the structure would shift
    // them. This customer has an empty state registration and is marked exempt with "1", which is
    // why the first case below, clearing the exemption, produces a fault.
    const TCadastroParaNFe completo{T(""), T("1"), T("Rua A"), T("10"), T("Centro"), T("01001000"), T("Sao Paulo"),
                                    T("SP"), 3550308};
    EXPECT_EQ(FaltasDoCadastroParaNFe(completo), QString());
    // Each change is a function without captures that spoils one thing in a complete record.
    // Faults come in a fixed order, and each ends in a newline, the last included.
    const struct {
        const char* nome;
        void (*mudar)(TCadastroParaNFe&);
        const char* faltas;
    } casos[] = {
        {"isento 0 sem IE", [](TCadastroParaNFe& c) { c.Isento = T("0"); },
         "• Inscrição Estadual obrigatória ou marcar cliente como ISENTO\n"},
        {"isento 0 com IE", [](TCadastroParaNFe& c) { c.Isento = T("0"), c.Ie = T("110042490114"); }, ""},
        {"CEP com traco", [](TCadastroParaNFe& c) { c.Cep = T("01001-000"); }, "• CEP inválido (deve ter 8 dígitos)\n"},
        {"UF longa", [](TCadastroParaNFe& c) { c.Uf = T("SPO"); }, "• UF obrigatória\n"},
        {"tudo vazio na ordem", [](TCadastroParaNFe& c) { c = TCadastroParaNFe{}; c.Isento = T("0"); },
         "• Inscrição Estadual obrigatória ou marcar cliente como ISENTO\n• Endereço obrigatório\n"
         "• Número do endereço obrigatório\n• Bairro obrigatório\n• CEP inválido (deve ter 8 dígitos)\n"
         "• Município obrigatório\n• UF obrigatória\n• Código IBGE do município obrigatório\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh copy for each case keeps one change from leaking into the next.
        TCadastroParaNFe p = completo;
        c.mudar(p);
        EXPECT_EQ(FaltasDoCadastroParaNFe(p), T(c.faltas));
    }
}

TEST(RegrasDoCliente, DocumentoDoCliente)
{
    const struct {
        qint64 cliente;
        const char* doc;
        bool valido;
    } casos[] = {
        {2, "123.456.789-09", true}, {2, "123.456.789-00", false}, {2, "11.222.333/0001-81", true},
        {2, "11.222.333/0001-80", false}, {2, "1234567", false}, {1, "123.456.789-09", false}, {0, "123.456.789-09", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(DocumentoClienteValido(c.cliente, 1, T(c.doc)), c.valido);
    }
}

// Runs the customer rules over a seeded store database through two connections. The tests arrange
// and inspect rows through direto, while the code under test works through the module in dados, so
// a value read back through direto has really been stored.
class ClienteNoBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The price table cache is reached through a free function and outlives the fixture, so it
        // is cleared at both ends to keep one test's table out of the next.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // Seeding comes before the module opens the database, so the module finds the store's rows
        // in place.
        L::Semear(direto);
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a module
        // that wants to close.
        ASSERT_FALSE(dados->vFechaPrograma);
        // No login runs in the tests, so the session values are filled in by hand.
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
    }
    void TearDown() override
    {
        LimparCacheDeTabelaDePreco();
        // The sale goes first because it works over the module. The global pointer is cleared
        // before its object is destroyed, and the database and its folder are released after both
        // connections are finished.
        fv.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    // Builds a new sale object, so call it after the rows are arranged. A reference from an
    // earlier call dangles once this one returns.
    TFechaVenda& Abrir()
    {
        fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
        return *fv;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDePagamentoDeTeste tela;
    // Declared after tela, which it is built on, so it would also be destroyed before it.
    std::unique_ptr<TFechaVenda> fv;
};

TEST_F(ClienteNoBanco, CpfDigitadoEscolheSoUmaPessoaAtiva)
{
    // person 2 holds 123.456.789-09 punctuated; 3 and 4 share another CPF; 5 is inactive
    exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (3, 'GEMEO A', '529.982.247-25')"));
    exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (4, 'GEMEO B', '52998224725')"));
    exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ, ATIVO) values (5, 'INATIVO', '111.444.777-35', 'N')"));
    // A null parameter links the customer just as 'S' does; 'N' turns the search off. A CPF held
    // by two active people, or by an inactive one alone, leaves the default customer in place.
    const struct {
        const char* nome;
        const char* cpfNota;
        int clienteAntes;
        const char* vincula; // VENDAS_PARAMETROS.VINCULA_CLIENTE_CPF
        int clienteDepois;
    } casos[] = {
        {"um so, pontuado no cadastro", "12345678909", 1, "null", 2},
        {"vincula S", "12345678909", 1, "'S'", 2},
        {"vincula N", "12345678909", 1, "'N'", 1},
        {"dois ativos", "52998224725", 1, "null", 1},
        {"so um inativo", "11144477735", 1, "null", 1},
        {"cliente real ja escolhido", "52998224725", 3, "null", 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The table's values bring their own quotes, because null has to reach the SQL without
        // any.
        exec(T("update VENDAS_PARAMETROS set VINCULA_CLIENTE_CPF = %1").arg(T(c.vincula)));
        // Puts back what the previous case may have saved. The name is cleared so that finding
        // "CLIENTE" later proves it was written.
        exec(T("update VENDAS_MASTER set ID_CLIENTE = %1, NOME = null, CPF_NOTA = '%2' where CODIGO = 10")
                 .arg(c.clienteAntes)
                 .arg(T(c.cpfNota)));
        TFechaVenda& f = Abrir();
        QString aviso;
        // The result tells whether the customer changed; the object in memory and the stored row
        // must then agree with it.
        EXPECT_EQ(ClienteDoCpfDaNota(f, aviso), c.clienteDepois != c.clienteAntes);
        EXPECT_EQ(f.Venda().IdCliente, c.clienteDepois);
        EXPECT_EQ(ler(T("select ID_CLIENTE from VENDAS_MASTER where CODIGO = 10")).comoInteiro(), c.clienteDepois);
        if (c.clienteDepois == 2)
            EXPECT_EQ(ler(T("select NOME from VENDAS_MASTER where CODIGO = 10")).comoTexto(), T("CLIENTE"));
        EXPECT_TRUE(aviso.isEmpty());
    }
}

TEST_F(ClienteNoBanco, CompletoParaNFePeloCadastro)
{
    exec(T("insert into PESSOA (CODIGO, RAZAO, ISENTO, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, CODMUN) "
           "values (6, 'EMPRESA', '1', 'Rua A', '10', 'Centro', '01001000', 'Sao Paulo', 'SP', 3550308)"));
    QString faltas;
    EXPECT_TRUE(ClienteCompletoParaNFe(6, faltas)) << faltas.toStdString();
    // Person 6 was complete only through the exemption, so removing it uncovers the missing state
    // registration.
    exec(T("update PESSOA set ISENTO = '0' where CODIGO = 6"));
    EXPECT_FALSE(ClienteCompletoParaNFe(6, faltas));
    EXPECT_EQ(faltas, T("• Inscrição Estadual obrigatória ou marcar cliente como ISENTO\n"));
    EXPECT_FALSE(ClienteCompletoParaNFe(99, faltas));
    // The same string serves all the calls, and the exact match shows that the previous fault was
    // replaced, not appended to.
    EXPECT_EQ(faltas, T("Cliente não encontrado no cadastro."));
}

TEST_F(ClienteNoBanco, TabelaDoClienteReprecificaEDesfazOsPagamentos)
{
    exec(T("update EMPRESA set TABELA_PRECO = 'S' where CODIGO = 1"));
    // A surcharge of 10 per cent: 10.00 becomes 11.00 and 5.00 becomes 5.50, which makes the 16.50
    // expected below.
    exec(T("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) values (1, 'MAIS 10', 1, 'S', 'P', 10)"));
    exec(T("insert into PESSOA (CODIGO, RAZAO, TABELA_PRECO_PESSOA) values (7, 'ATACADISTA', 1)"));
    exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (1, 1, 'CADERNO', 10)"));
    exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (2, 1, 'REGUA', 5)"));
    // QString::arg fills every occurrence of a marker, so one index serves as code, item and
    // product, and one price fills four columns.
    for (int i : {1, 2})
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, PR_VENDA, VALOR_ITEM, VDESCONTO, "
               "ACRESCIMO, TOTAL, ORIGEM_PRECO) values (%1, 10, %1, %1, 1, %2, %2, %2, 0, 0, %2, 'R')")
                 .arg(i)
                 .arg(i == 1 ? 10 : 5));
    exec(T("update VENDAS_MASTER set SUBTOTAL = 15, TOTAL = 15 where CODIGO = 10"));
    // The company's row was changed through the other connection, so the module's query is
    // reopened to read the new setting.
    if (dados->qryEmpresa().ativo())
        dados->qryEmpresa().fechar();
    dados->qryEmpresa().abrir();
    TFechaVenda& f = Abrir();
    f.CadastraFPG();
    // the operator put the whole sale on PIX
    for (const TLinhaPagamento& l : f.Linhas())
        f.GravarValorDaLinha(l.Codigo, l.IdForma == L::kPix ? M("15.00") : Currency());

    // One call changes the customer, reprices the items, updates the total and resets the
    // payments; the checks below follow these effects in memory and in the stored sale.
    const QString aviso = TornarClienteDaVenda(f, 7, T("ATACADISTA"));
    EXPECT_EQ(aviso, T("2 itens foram reprecificados pela tabela de preco do cliente."));
    EXPECT_EQ(f.Venda().IdCliente, 7);
    EXPECT_EQ(f.Venda().FkTabela, 1);
    EXPECT_EQ(f.Venda().Total, M("16.50"));
    EXPECT_EQ(ler(T("select FK_TABELA from VENDAS_MASTER where CODIGO = 10")).comoInteiro(), 1);
    for (const TLinhaPagamento& l : f.Linhas()) {
        SCOPED_TRACE(l.IdForma);
        // the payments are redone: the PIX value is gone, cash takes the new total
        EXPECT_EQ(l.Valor, l.IdForma == L::kDinheiro ? M("16.50") : Currency());
    }
}

} // namespace
