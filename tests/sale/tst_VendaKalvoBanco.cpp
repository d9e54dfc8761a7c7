// The sale record over a store database: the open sale of the page in front, the new sale's
// columns, the totals from the items and the seller and customer changes.

#include "CaixaDeTeste.h"
#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDeVendaDeTeste.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPrecoVenda.h"
#include "sale/uVendaKalvo.h"

#include <chrono>
#include <thread>

using namespace kalvo;

namespace {

// Decodes the literal as UTF-8, so accented text such as "Atenção" compares equal to what the
// screen received.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts are written with a point in these tests; the point becomes a comma before parsing, so
// "3.50" reaches Currency::FromString as "3,50".
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

// These codes tie in with the rows of SetUp: user 10 is linked to seller 5 there, user 11 to none.
// The sale's default seller depends on that difference.
enum : int { kCaixa = 4, kOutroCaixa = 8, kLote = 9, kUsuario = 10, kOutroUsuario = 11 };

// Each test has its own database file, reached by two routes: the module works on it as the
// program does, while direto seeds rows and reads results back. An expectation read through Coluna
// therefore looks at the stored row, not at the record's own buffers.
class RegistroDaVenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache does not belong to the fixture's objects, so it is cleared here and again in
        // TearDown; otherwise a price table kept by one test could be used against the next test's
        // database.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The expectations below rest on these rows: default customer 7, default seller 3, and
        // customer 2 with price table 1, which adds 10 percent, so an item of 10.00 becomes 11.00.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, TABELA_PRECO) values (1, 'Loja', 'Loja LTDA', 'S')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 7, 3)",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR NO CADASTRO')",
            "insert into PESSOA (CODIGO, RAZAO) values (7, 'CLIENTE SETE')",
            "insert into PESSOA (CODIGO, RAZAO, TABELA_PRECO_PESSOA) values (2, 'COM TABELA', 1)",
            "insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) "
            "values (1, 'MAIS 10', 1, 'S', 'P', 10)",
            "insert into VENDEDORES (CODIGO, NOME) values (3, 'PADRAO')",
            "insert into VENDEDORES (CODIGO, NOME) values (5, 'JOAO')",
            "insert into USUARIOS (CODIGO, LOGIN, FK_VENDEDOR) values (10, 'ANA', 5)",
            "insert into USUARIOS (CODIGO, LOGIN) values (11, 'BIA')",
            "insert into MESAS (CODIGO, NOME, SITUACAO) values (12, 'MESA 12', 'O')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // Three products at 10 each, the ones Item cycles through. One arg call fills both places
        // of %1, so p = 2 gives code 2 and description 'P2'.
        for (int p = 1; p <= 3; ++p)
            teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA) values (%1, 1, 'P%1', 10)")
                                        .arg(p));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here skips the test body, yet TearDown still runs; resetting the still
        // empty venda there does no harm.
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, kCaixa, kLote, kUsuario);
        venda = std::make_unique<TVendaKalvo>(tela);
    }
    void TearDown() override
    {
        // Teardown goes against the order of SetUp: the sale before the module it works on, the
        // global pointer before the object behind it, and both connections before the database and
        // its folder.
        venda.reset();
        LimparCacheDeTabelaDePreco();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // Situation "X" is an open sale and "F" a finished one. The table number goes into the SQL
    // unquoted, so that the default "null" becomes a real null and "12" a number.
    void VendaAberta(int codigo, const char* tela_, int caixa, int usuario, const char* mesa = "null",
                     const char* situacao = "X")
    {
        teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA, FK_USUARIO, "
                                  "FK_MESA, ID_CLIENTE) values (%1, 1, '%2', '%3', %4, %5, %6, 7)")
                                    .arg(codigo)
                                    .arg(T(situacao), T(tela_))
                                    .arg(caixa)
                                    .arg(usuario)
                                    .arg(T(mesa)));
    }
    // One unit, with the amount repeated in the price columns and the discount taken off in TOTAL:
    // "10.00" and "1.00" give 9.00. The code serves as the item number too and picks the product:
    // codes 1, 2, 3, 4 go to products 1, 2, 3, 1.
    void Item(int venda_, int codigo, const char* valor, const char* desconto, const char* origem = "R")
    {
        const Currency v = M(valor), dsc = M(desconto);
        teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, PR_VENDA, "
                                  "VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL, SITUACAO, ORIGEM_PRECO) "
                                  "values (%1, %2, %1, %3, 1, %4, %4, %4, %5, 0, %6, 'X', '%7')")
                                    .arg(codigo)
                                    .arg(venda_)
                                    .arg((codigo - 1) % 3 + 1)
                                    .arg(v.ToStringPonto(2), dsc.ToStringPonto(2), (v - dsc).ToStringPonto(2), T(origem)));
    }
    // A column name cannot be a bound parameter, so it is placed in the text of the query.
    db::Valor Coluna(qint64 codigo, const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = %2").arg(T(coluna)).arg(codigo));
    }
    // Puts the module's own table dataset on the given row, which is where the restaurant page
    // takes its table from. The assertion leaves only this helper when it fails; the test itself
    // goes on.
    void MesaAtual(int mesa)
    {
        auto& m = dados->Conjuntos().qryMesas;
        if (!m.ativo())
            m.abrir();
        ASSERT_TRUE(m.localizar(QStringLiteral("CODIGO"), mesa));
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    // Declared before dados, which is given its hooks, and so destroyed after it.
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    // The sale record is built on this screen, so it must be declared first and outlive venda.
    teste::TelaDeVendaDeTeste tela;
    std::unique_ptr<TVendaKalvo> venda;
};

// Every page has its own idea of "the open sale in front", and the rows are laid out so that each
// wrong filter would pick a different code.
TEST_F(RegistroDaVenda, CadaPaginaAchaSoAVendaAbertaDela)
{
    VendaAberta(20, "KALVO", kCaixa, kUsuario);
    VendaAberta(21, "KALVO", kOutroCaixa, kUsuario);           // another register's
    VendaAberta(22, "KALVO", kCaixa, kOutroUsuario);           // another user's
    VendaAberta(23, "KALVO", kCaixa, kUsuario, "null", "F");   // finished
    // Sale 31 has the higher code; only its register keeps it from being the answer for delivery.
    VendaAberta(30, "DELIVERY", kCaixa, kUsuario);
    VendaAberta(31, "DELIVERY", kOutroCaixa, kUsuario);
    // Sales 40 and 41 differ in nothing but the table, and both belong to a foreign register and
    // user.
    VendaAberta(40, "RESTAURANTE", kOutroCaixa, kOutroUsuario, "12");
    VendaAberta(41, "RESTAURANTE", kOutroCaixa, kOutroUsuario, "13");
    struct Caso {
        const char* nome;
        TPaginaVenda pagina;
        QString modo;
        bool terminalCaixa;
        qint64 achada;
    };
    // The register takes the latest open sale of its own, whoever entered it: 22, not 20. A
    // pre-sale terminal looks at the user as well, which drops 22 and leaves 20. Sale 23 would be
    // the highest in both cases, but it is finished.
    const Caso casos[] = {
        {"caixa", TPaginaVenda::Caixa, kModoKalvo, true, 22},
        {"pre-venda do usuario", TPaginaVenda::Caixa, kModoKalvo, false, 20},
        {"delivery", TPaginaVenda::Delivery, kModoDelivery, true, 30},
        {"mesa de qualquer caixa", TPaginaVenda::Mesas, kModoRestaurante, true, 40},
    };
    MesaAtual(12);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        tela.pagina = c.pagina;
        dados->FTIpoKalvo = c.modo;
        dados->TerminalCaixa = c.terminalCaixa;
        EXPECT_EQ(venda->UltimaVendaAberta(), c.achada);
        // The code found must also pass the checks of AbrirVenda, which loads nothing when a sale
        // does not fit the mode.
        venda->AbrirVenda(c.achada, c.modo);
        EXPECT_EQ(venda->VendaCarregada(), c.achada);
    }
}

// AbrirVenda checks the register even when it is given an exact code; a refused sale leaves
// VendaCarregada at 0.
TEST_F(RegistroDaVenda, CaixaDeOutroCaixaNaoCarrega)
{
    VendaAberta(21, "KALVO", kOutroCaixa, kUsuario);
    venda->AbrirVenda(21, kModoKalvo);
    EXPECT_EQ(venda->VendaCarregada(), 0);
}

TEST_F(RegistroDaVenda, TerminalMistoCarregaAMesaDepoisDoBalcao)
{
    VendaAberta(20, "KALVO", kCaixa, kUsuario);
    VendaAberta(40, "RESTAURANTE", kOutroCaixa, kOutroUsuario, "12");
    venda->AbrirVenda(20, kModoKalvo);
    ASSERT_EQ(venda->VendaCarregada(), 20);
    // The mode passed in decides here, since the module's FTIpoKalvo is not touched. Sale 40 is
    // another register's, so a counter filter left over from the previous call would refuse it, as
    // it refuses sale 21 in the test above.
    venda->AbrirVenda(40, kModoRestaurante);
    EXPECT_EQ(venda->VendaCarregada(), 40);
    venda->AbrirVenda(20, kModoKalvo);
    EXPECT_EQ(venda->VendaCarregada(), 20);
}

TEST_F(RegistroDaVenda, SemCaixaAbertoNaoHaVenda)
{
    // Register code 0 means that none is open. VendaExiste must then neither load a sale nor
    // insert one, hence the count of rows.
    dados->idCaixa = 0;
    venda->VendaExiste();
    EXPECT_EQ(venda->VendaCarregada(), 0);
    EXPECT_TRUE(teste::Ler(direto, T("select count(*) from VENDAS_MASTER")).comoInteiro() == 0);
}

TEST_F(RegistroDaVenda, VendaNovaComAsColunasDaPaginaEDoTerminal)
{
    struct Caso {
        const char* nome;
        TPaginaVenda pagina;
        QString modo;
        bool terminalCaixa;
        int usuario;
        const char* tipo;
        qint64 vendedor;
        qint64 mesa; // 0: null
    };
    // User 10 brings seller 5 from the user's own row; user 11 has no seller, so the default 3 is
    // used. Table 12 stays current through the whole loop, but only the restaurant sale may store
    // it.
    const Caso casos[] = {
        {"balcao do caixa", TPaginaVenda::Caixa, kModoKalvo, true, kUsuario, "V", 5, 0},
        {"pre-venda", TPaginaVenda::Caixa, kModoKalvo, false, kOutroUsuario, "P", 3, 0},
        {"mesa", TPaginaVenda::Mesas, kModoRestaurante, true, kUsuario, "R", 5, 12},
        {"delivery", TPaginaVenda::Delivery, kModoDelivery, true, kOutroUsuario, "D", 3, 0},
    };
    MesaAtual(12);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        tela.pagina = c.pagina;
        // A quantity left over from earlier typing; the new sale has to put the field back to 1.
        tela.campos[TCampoEntrada::Quantidade] = QStringLiteral("5");
        dados->FTIpoKalvo = c.modo;
        dados->TerminalCaixa = c.terminalCaixa;
        dados->idUsuario = c.usuario;
        venda->inserevenda();
        const qint64 v = venda->VendaCarregada();
        ASSERT_GT(v, 0);
        EXPECT_EQ(tela.TextoDoCampo(TCampoEntrada::Quantidade), QStringLiteral("1"));
        EXPECT_EQ(tela.numeroMostrado, v);
        EXPECT_EQ(Coluna(v, "TIPO").comoTexto(), T(c.tipo));
        EXPECT_EQ(Coluna(v, "TELA").comoTexto(), c.modo);
        EXPECT_EQ(Coluna(v, "FK_VENDEDOR").comoInteiro(), c.vendedor);
        // A null table is turned into 0 to match the case's column.
        EXPECT_EQ(Coluna(v, "FK_MESA").nulo() ? 0 : Coluna(v, "FK_MESA").comoInteiro(), c.mesa);
        EXPECT_EQ(Coluna(v, "ID_CLIENTE").comoInteiro(), 7);
        EXPECT_EQ(Coluna(v, "FK_USUARIO").comoInteiro(), c.usuario);
        EXPECT_EQ(Coluna(v, "FK_CAIXA").comoInteiro(), kCaixa);
        EXPECT_EQ(Coluna(v, "LOTE").comoInteiro(), kLote);
        EXPECT_EQ(Coluna(v, "SITUACAO").comoTexto(), T("X"));
        EXPECT_EQ(Coluna(v, "TIPO_DESCONTO").comoTexto(), T("D"));
        EXPECT_EQ(Coluna(v, "FKEMPRESA").comoInteiro(), 1);
        EXPECT_EQ(Coluna(v, "CPF_NOTA").comoTexto(), QString());
        // The document number is stored as empty text, not as null, so the text comparison above
        // is not enough alone.
        EXPECT_FALSE(Coluna(v, "CPF_NOTA").nulo());
        EXPECT_EQ(Coluna(v, "DATA_EMISSAO").comoData(), QDate::currentDate());
        EXPECT_FALSE(Coluna(v, "HORA").nulo());
        // The column name is added to the message, since a failure inside this loop would not tell
        // which one it was.
        for (const char* zero : {"SUBTOTAL", "DESCONTO", "PERCENTUAL", "ACRESCIMO", "TOTAL", "TROCO", "DINHEIRO"})
            EXPECT_EQ(Coluna(v, zero).comoMoeda(), Currency()) << zero;
        // These must be left null, not zero or empty.
        for (const char* nulo : {"NECF", "FKORCAMENTO", "GERA_FINANCEIRO", "PERCENTUAL_ACRESCIMO", "FK_TABELA", "PEDIDO",
                                 "OS", "FK_OS", "TOTAL_TROCA", "FORMA_PAGAMENTO", "FK_ENTREGADOR", "FLAG_NFCE"})
            EXPECT_TRUE(Coluna(v, nulo).nulo()) << nulo;
    }
    // the table points at its sale
    EXPECT_GT(teste::Ler(direto, T("select FK_VENDA from MESAS where CODIGO = 12")).comoInteiro(), 0);
}

// The defaults must not depend on the configuration dataset being open: with it closed, the
// customer is still 7 and the seller still comes from user 10.
TEST_F(RegistroDaVenda, ConfiguracaoFechadaAindaDaOClientePadrao)
{
    dados->qryConfig().fechar();
    venda->inserevenda();
    EXPECT_EQ(Coluna(venda->VendaCarregada(), "ID_CLIENTE").comoInteiro(), 7);
    EXPECT_EQ(Coluna(venda->VendaCarregada(), "FK_VENDEDOR").comoInteiro(), 5);
}

TEST_F(RegistroDaVenda, CodigoTomadoPorOutroTerminalSorteiaDeNovo)
{
    // With 50 as the highest visible code, the next one drawn is 51, the very code the other
    // connection is holding uncommitted.
    VendaAberta(50, "KALVO", kOutroCaixa, kOutroUsuario);
    // Another terminal inserts 51 and commits while ours waits on it.
    db::Conexao outro;
    outro.conectar(banco->parametros());
    db::Transacao tr(outro);
    tr.iniciar();
    db::Consulta(tr, T("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, TELA, FK_CAIXA) "
                       "values (51, 1, 'X', 'KALVO', 8)"))
        .executar();
    // The commit comes from a second thread, because inserevenda may be blocked in this one,
    // waiting for the other transaction to end.
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tr.commit();
    });
    // Our numbering reads 50 before the other row is visible... or after: both must end well.
    venda->inserevenda();
    // Joined before any check: the thread uses tr, and row 51 is certain to be committed only
    // after this.
    confirma.join();
    EXPECT_GE(venda->VendaCarregada(), 51);
    // Row 51 must remain the other register's, and however many attempts were needed, only one row
    // of ours may exist.
    EXPECT_EQ(Coluna(51, "FK_CAIXA").comoInteiro(), kOutroCaixa);
    EXPECT_EQ(teste::Ler(direto, T("select count(*) from VENDAS_MASTER where FK_CAIXA = %1").arg(kCaixa)).comoInteiro(), 1);
}

TEST_F(RegistroDaVenda, TotaisDosItensComOAcrescimoDaVenda)
{
    VendaAberta(20, "KALVO", kCaixa, kUsuario);
    VendaAberta(21, "KALVO", kCaixa, kUsuario);
    // Both sales start with wrong totals, so the right ones can only come from recalculating. The
    // surcharge of 2 is the sale's own and must survive.
    teste::Executar(direto, T("update VENDAS_MASTER set ACRESCIMO = 2, SUBTOTAL = 9, TOTAL = 9, DESCONTO = 9 "));
    Item(20, 1, "10.00", "1.00");
    Item(20, 2, "5.00", "0");
    struct Caso {
        qint64 venda;
        const char *subtotal, *desconto, *total, *percentual;
    };
    // Sale 20: 10.00 + 5.00 = 15.00, less 1.00, plus the surcharge of 2.00, gives 16.00; the
    // discount is 1 / 15 = 6.67 percent. Sale 21 has no items: its total is the surcharge alone,
    // and its percentage is 0 although there is no subtotal to divide by.
    const Caso casos[] = {{20, "15.00", "1.00", "16.00", "6.67"}, {21, "0", "0", "2.00", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.venda);
        venda->AbrirVenda(c.venda, kModoKalvo);
        venda->RecalcularTotaisDaVenda(c.venda);
        EXPECT_EQ(Coluna(c.venda, "SUBTOTAL").comoMoeda(), M(c.subtotal));
        EXPECT_EQ(Coluna(c.venda, "DESCONTO").comoMoeda(), M(c.desconto));
        EXPECT_EQ(Coluna(c.venda, "TOTAL").comoMoeda(), M(c.total));
        EXPECT_EQ(Coluna(c.venda, "PERCENTUAL").comoMoeda(), M(c.percentual));
        EXPECT_EQ(venda->qryVenda().campo(QStringLiteral("TOTAL")).comoMoeda(), M(c.total)); // refreshed
    }
    // the side labels of the loaded sale with a total
    venda->AbrirVenda(20, kModoKalvo);
    // In order: surcharge, subtotal, discount and customer name, the amounts with a decimal comma.
    EXPECT_EQ(tela.laterais, (QStringList{T("2,00"), T("15,00"), T("1,00"), T("CLIENTE SETE")}));
}

TEST_F(RegistroDaVenda, DescontoDigitadoNoRegistroAcertaOTotal)
{
    VendaAberta(20, "KALVO", kCaixa, kUsuario);
    teste::Executar(direto, T("update VENDAS_MASTER set SUBTOTAL = 15, ACRESCIMO = 2, TOTAL = 17 where CODIGO = 20"));
    venda->AbrirVenda(20, kModoKalvo);
    auto& v = venda->qryVenda();
    v.editar();
    // Setting the field recalculates the total at once in the edited record, before anything is
    // posted: 15 - 3.50 + 2 = 13.50.
    v.campo(QStringLiteral("DESCONTO")).definirMoeda(M("3.50"));
    EXPECT_EQ(v.campo(QStringLiteral("TOTAL")).comoMoeda(), M("13.50"));
    // Leaves edit mode without saving the discount.
    v.cancelar();
}

TEST_F(RegistroDaVenda, VendedorEscolhidoNaListaFicaNaVenda)
{
    venda->inserevenda();
    const qint64 v = venda->VendaCarregada();
    // The new sale carries seller 5 from user 10, so choosing 3 is a real change, seen both in the
    // row and on the status bar.
    tela.vendedor = 3;
    tela.nomeDoVendedor = T("PADRAO");
    venda->btnVendedorClick();
    EXPECT_EQ(Coluna(v, "FK_VENDEDOR").comoInteiro(), 3);
    EXPECT_EQ(tela.status[2], T("Vendedor: PADRAO"));
    // leaving the list keeps the seller
    tela.vendedor = -1;
    venda->btnVendedorClick();
    EXPECT_EQ(Coluna(v, "FK_VENDEDOR").comoInteiro(), 3);
    EXPECT_EQ(tela.status[2], T("Vendedor: PADRAO"));
    // the server guard stops it
    tela.paradaSemServidor = true;
    // Seller 5 differs from the stored 3, so an unchanged row shows that the guard acted.
    tela.vendedor = 5;
    venda->btnVendedorClick();
    EXPECT_EQ(Coluna(v, "FK_VENDEDOR").comoInteiro(), 3);
}

TEST_F(RegistroDaVenda, ClienteSemVendaAbertaAvisa)
{
    tela.cliente = 2;
    venda->btnConsCliForClick();
    // Asserted, not just expected, because the next lines index the first message.
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_EQ(tela.mensagens[0].titulo, T("Identificar o cliente"));
    EXPECT_EQ(tela.mensagens[0].texto,
              T("Não há venda aberta. Abra a mesa, ou lance o primeiro item, antes de identificar o cliente."));
}

TEST_F(RegistroDaVenda, ClienteComTabelaReprecificaEAvisa)
{
    struct Caso {
        int itens;
        const char* aviso;
    };
    // One and three items cover the singular and plural wording of the notice.
    const Caso casos[] = {
        {1, "1 item foi reprecificado pela tabela de preco do cliente."},
        {3, "3 itens foram reprecificados pela tabela de preco do cliente."},
    };
    // Runs on across the cases, so item codes do not repeat: 1 in the first, then 2, 3 and 4.
    int codigoDoItem = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.itens);
        venda->inserevenda();
        const qint64 v = venda->VendaCarregada();
        // The items go in through the test's connection, so the click has to find them in the
        // database and not in what the record has loaded.
        for (int i = 0; i < c.itens; ++i)
            Item(int(v), ++codigoDoItem, "10.00", "0");
        tela.mensagens.clear();
        tela.cliente = 2;
        venda->btnConsCliForClick();
        EXPECT_EQ(Coluna(v, "ID_CLIENTE").comoInteiro(), 2);
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].titulo, T("Atenção"));
        EXPECT_EQ(tela.mensagens[0].texto, T(c.aviso));
        // Each item goes from 10.00 to 11.00 with the table's 10 percent: 11.00 for one item,
        // 33.00 for three.
        EXPECT_EQ(Coluna(v, "TOTAL").comoMoeda(), Currency::FromInt(11) * c.itens);
        // the same customer again reprices nothing
        tela.mensagens.clear();
        venda->btnConsCliForClick();
        EXPECT_TRUE(tela.mensagens.empty());
        venda->AbrirVenda(0, kModoKalvo);
        dados->LimpaReservadasVazias(kCaixa, 0);
    }
}

TEST_F(RegistroDaVenda, ConsumidorFinalSemLerOCadastro)
{
    // Customer 1 is registered under a different name in SetUp, so this fixed text shows that the
    // register was not consulted. Code 99 has no row and gives an empty name.
    EXPECT_EQ(venda->NomeDoCliente(1), T("Consumidor Final"));
    EXPECT_EQ(venda->NomeDoCliente(7), T("CLIENTE SETE"));
    EXPECT_EQ(venda->NomeDoCliente(99), QString());
}

} // namespace
