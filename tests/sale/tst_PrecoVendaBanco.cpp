// Sale prices over a store database: customer tables, the repricing of a sale when its customer
// changes and the wholesale band re-check, with the price origin of each line.

#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPrecoVenda.h"

using namespace kalvo;
using teste::LinhasDoLog;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s));
}

// These are the PESSOA codes inserted in SetUp. kSemTabela does point to a table, number 4, but
// this one is inactive and must act as if there were none.
enum : int { kConsumidor = 1, kComTabela = 2, kSemTabela = 3, kComLista = 4, kTabelaZerada = 5 };
// Of the three products only kParafuso has a wholesale band. kRegua is the one product listed in
// table 3.
enum : int { kParafuso = 1, kCaderno = 2, kRegua = 3 };

// Runs the real TDados against a temporary database. Rows are prepared and read back through the
// separate connection direto, so the checks see what was stored and not what the module still
// holds in memory.
class PrecosDaVenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The price table cache lives outside the fixture, and each test reuses the same customer
        // codes. An entry left by an earlier test would answer for this database.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        teste::Executar(direto, T("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, T("Loja"));
        // Turns price tables on for the company. Without this flag no customer has one, whatever
        // PESSOA says.
        teste::Executar(direto, T("update EMPRESA set TABELA_PRECO = 'S' where CODIGO = 1"));
        teste::Executar(direto, T("insert into VENDAS_PARAMETROS (EMPRESA) values (1)"));
        // list 3,00, wholesale 2,80 from 10 units
        Produto(kParafuso, "3.00", "2.80", 10);
        Produto(kCaderno, "10.00", "0", 0);
        Produto(kRegua, "9.99", "0", 0);
        // The columns are code, description, company, active, mode and percentage. Table 2 takes
        // off 100 % and so would bring each price to zero.
        const char* tabelas[] = {
            "(1, 'MAIS 10', 1, 'S', 'P', 10)",
            "(2, 'ZERA', 1, 'S', 'P', -100)",
            "(3, 'LISTA', 1, 'S', 'L', 0)",
            "(4, 'INATIVA', 1, 'N', 'P', 50)",
        };
        for (const char* t : tabelas)
            teste::Executar(direto, T("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO, MODO, ACRESCIMO) "
                                      "values %1").arg(T(t)));
        // The only product row of table 3: a factor of 0.9 for kRegua. The value is 0 because a
        // fixed value would win over the factor.
        teste::Executar(direto, T("insert into TABELA_PRECO_PROD_DETALHE (CODIGO, FK_TAB_PRECO, FK_PRODUTO, VALOR, FATOR) "
                                  "values (1, 3, 3, 0, 0.9)"));
        const struct {
            int codigo;
            const char* tabela;
        } pessoas[] = {{kConsumidor, "null"}, {kComTabela, "1"}, {kSemTabela, "4"}, {kComLista, "3"},
                       {kTabelaZerada, "2"}};
        for (const auto& p : pessoas)
            teste::Executar(direto, T("insert into PESSOA (CODIGO, RAZAO, TABELA_PRECO_PESSOA) values (%1, 'P%1', %2)")
                                        .arg(p.codigo)
                                        .arg(T(p.tabela)));

        // Written before the module is created, so that DataModuleCreate is pointed at the test
        // database.
        pasta->gravarBancoIni(T("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho()));
        TGanchosDados g;
        g.Dialogos = dialogos.ganchos();
        // The hooks take the outside world away: the internet is reported as present, and a
        // request to shut down does nothing instead of ending the test run.
        g.TemInternet = [] { return true; };
        g.Encerrar = [] {};
        dados = std::make_unique<TDados>(g);
        Dados = dados.get();
        dados->DataModuleCreate();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // module that asked to close.
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        if (!dados->qryEmpresa().ativo())
            dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        LimparCacheDeTabelaDePreco();
        // The global pointer is cleared before the object goes, so nothing can reach a destroyed
        // module through it. The module and the direct connection then let go of the database
        // before the database and its folder are removed.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void Produto(int codigo, const char* lista, const char* atacado, int qtdAtacado)
    {
        teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, PRECO_ATACADO, QTD_ATACADO) "
                                  "values (%1, 1, 'PRODUTO %1', %2, %3, %4)")
                                    .arg(codigo)
                                    .arg(T(lista), T(atacado))
                                    .arg(qtdAtacado));
    }
    void Venda(int codigo, int cliente)
    {
        teste::Executar(direto, T("insert into VENDAS_MASTER (CODIGO, ID_CLIENTE, FKEMPRESA, SITUACAO) "
                                  "values (%1, %2, 1, 'X')")
                                    .arg(codigo)
                                    .arg(cliente));
    }
    // A line as the insertion writes it: list price and price origin ("null": another program's).
    int Linha(int venda, int produto, const char* qtd, const char* preco, const char* origem,
              const char* desconto = "0", const char* lista = nullptr)
    {
        // The counter gives each line its key, used as the item number too, and goes on across the
        // sales of one test. The returned key is what Preco, Total and Origem expect.
        const int codigo = ++linhas;
        // VALOR_ITEM is price times quantity and TOTAL is that less the discount: 12 × 2,50 gives
        // 30,00. The origin goes into the statement as raw SQL, so callers write the quotes
        // themselves, as in "'R'", or null without them.
        const Currency valor = Currency::Produto(M(preco), M(qtd));
        teste::Executar(
            direto,
            T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, PR_VENDA, VALOR_ITEM, "
              "VDESCONTO, TOTAL, ORIGEM_PRECO) values (%1, %2, %1, %3, %4, %5, %6, %7, %8, %9, %10)")
                .arg(codigo)
                .arg(venda)
                .arg(produto)
                .arg(M(qtd).ToStringPonto(4), M(preco).ToStringPonto(4),
                     lista ? M(lista).ToStringPonto(4) : T("(select PR_VENDA from PRODUTO where CODIGO = %1)").arg(produto),
                     valor.ToStringPonto(2), M(desconto).ToStringPonto(2), (valor - M(desconto)).ToStringPonto(2),
                     QString::fromLatin1(origem)));
        return codigo;
    }
    // These helpers read through direto, so a change still pending in the module's transaction
    // does not show in them.
    Currency Preco(int linha) { return Coluna("PRECO", linha).comoMoeda(); }
    Currency Total(int linha) { return Coluna("TOTAL", linha).comoMoeda(); }
    QString Origem(int linha) { return Coluna("ORIGEM_PRECO", linha).comoTexto(); }
    db::Valor Coluna(const char* coluna, int linha)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_DETALHE where CODIGO = %2").arg(T(coluna)).arg(linha));
    }
    Currency Subtotal(int venda)
    {
        return teste::Ler(direto, T("select SUBTOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda();
    }
    Currency TotalDaVenda(int venda)
    {
        return teste::Ler(direto, T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda();
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    int linhas = 0;
};

} // namespace

TEST_F(PrecosDaVenda, TabelasDoCliente)
{
    struct Caso {
        const char* nome;
        int cliente;
        int produto;
        const char* lista;
        bool achou;
        const char* preco;
    };
    // When no table applies the function returns false but still fills in the list price, so the
    // caller has a usable amount either way. Table 1 turns 10,00 into 11,00, and the factor turns
    // 9,99 into 8,991, stored as 8,99.
    const Caso casos[] = {
        {"percentual +10", kComTabela, kCaderno, "10,00", true, "11,00"},
        {"tabela que zeraria o preco", kTabelaZerada, kCaderno, "10,00", false, "10,00"},
        {"fator 0,9", kComLista, kRegua, "9,99", true, "8,99"},
        {"fora da lista", kComLista, kCaderno, "10,00", false, "10,00"},
        {"tabela inativa", kSemTabela, kCaderno, "10,00", false, "10,00"},
        {"consumidor", kConsumidor, kCaderno, "10,00", false, "10,00"},
        {"sem cliente", 0, kCaderno, "10,00", false, "10,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Currency preco;
        EXPECT_EQ(PrecoDoClienteParaProduto(c.cliente, c.produto, preco, M(c.lista)), c.achou);
        EXPECT_EQ(preco, M(c.preco));
    }
    // Just one case reaches the table that would zero the price, so one warning is expected.
    EXPECT_EQ(LinhasDoLog(T("TabelaPreco"), T("taxa da tabela zeraria o preco - ignorada")), 1);

    // without price tables at the company nobody has one
    teste::Executar(direto, T("update EMPRESA set TABELA_PRECO = 'N' where CODIGO = 1"));
    // The flag was changed behind the module's back. Both the company row and the cached tables
    // have to be dropped, or the old answer would still be given.
    dados->qryEmpresa().fechar();
    dados->qryEmpresa().abrir();
    LimparCacheDeTabelaDePreco();
    EXPECT_FALSE(TabelaDePrecoAtiva());
    EXPECT_EQ(TabelaDePrecoDoCliente(kComTabela), 0);
}

TEST_F(PrecosDaVenda, TabelaVenceAPromocaoEOAtacado)
{
    // The promotion runs from yesterday to tomorrow, so it is in force on whatever day the test is
    // run.
    const TRegrasDoProduto parafuso{M("3,00"), M("2,80"), 10, M("2,50"), {}, QDate::currentDate().addDays(-1),
                                    QDate::currentDate().addDays(1)};
    const TRegrasDoProduto sempromo{M("3,00"), M("2,80"), 10, {}, {}, {}, {}};
    struct Caso {
        const char* nome;
        int cliente;
        const TRegrasDoProduto* regras;
        const char* prefixo;
        const char* entrada;
        const char* quantidade;
        const char* preco;
    };
    // The customer's table comes first: 3,00 plus 10 % is 3,30, even though the promotion would
    // give 2,50. The quantity in the entry counts before the field, so "12*1" is in the band with
    // "1" in the field; without a multiplier the field decides, and text that is not a number
    // counts as 1.
    const Caso casos[] = {
        {"tabela na promocao e na faixa", kComTabela, &parafuso, "", "12*1", "1", "3,30"},
        {"promocao", kSemTabela, &parafuso, "", "12*1", "1", "2,50"},
        {"produto fora da lista segue as regras", kComLista, &sempromo, "", "12*1", "1", "2,80"},
        {"quantidade do campo", kSemTabela, &sempromo, "", "1", "10", "2,80"},
        {"campo que nao le conta 1", kSemTabela, &sempromo, "", "1", "x", "3,00"},
        {"balanca nunca tem atacado", kSemTabela, &sempromo, "201234", "12*1", "1", "3,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(CalcularPrecoVirtual(c.cliente, kParafuso, *c.regras, T(c.prefixo), T(c.entrada), T(c.quantidade)),
                  M(c.preco));
    }
}

TEST_F(PrecosDaVenda, FaixaDeAtacadoSoMoveLinhasDasRegras)
{
    // a packaging, a typed variable price and a Ctrl+U price are the operator's or the box's
    Venda(10, kConsumidor);
    // Twelve units would reach the band of 10 and move to 2,80. The line stays at 2,50 because its
    // origin is 'E'.
    const int caixa = Linha(10, kParafuso, "12", "2,50", "'E'");
    Venda(11, kConsumidor);
    const int digitado = Linha(11, kParafuso, "12", "4,00", "'V'");
    const int ctrlU = Linha(11, kParafuso, "1", "1,00", "'U'");
    // A line without an origin cannot be told apart from a price set by hand, so it is left alone
    // as well.
    const int semOrigem = Linha(11, kParafuso, "1", "3,00", "null");
    EXPECT_EQ(ConferirFaixaDeAtacado(10, kParafuso, kConsumidor, T("Kalvo")), 0);
    EXPECT_EQ(ConferirFaixaDeAtacado(11, kParafuso, kConsumidor, T("Kalvo")), 0);
    EXPECT_EQ(Preco(caixa), M("2,50"));
    EXPECT_EQ(Total(caixa), M("30,00"));
    EXPECT_EQ(Preco(digitado), M("4,00"));
    EXPECT_EQ(Preco(ctrlU), M("1,00"));
    EXPECT_EQ(Preco(semOrigem), M("3,00"));

    // Neither 5 nor 6 units reach the band alone, but together they do: the quantity is summed
    // over the lines of the product in the sale. The line with a discount keeps its price, which
    // is why two lines change and not three.
    Venda(12, kConsumidor);
    const int a = Linha(12, kParafuso, "5", "3,00", "'R'");
    const int b = Linha(12, kParafuso, "6", "3,00", "'R'");
    const int comDesconto = Linha(12, kParafuso, "1", "3,00", "'R'", "0,50");
    EXPECT_EQ(ConferirFaixaDeAtacado(12, kParafuso, kConsumidor, T("Kalvo")), 2);
    EXPECT_EQ(Preco(a), M("2,80"));
    EXPECT_EQ(Total(a), M("14,00"));
    EXPECT_EQ(Preco(b), M("2,80"));
    EXPECT_EQ(Preco(comDesconto), M("3,00"));
    // 5 × 2,80 + 6 × 2,80 + 3,00 = 14,00 + 16,80 + 3,00 = 33,80. The subtotal is taken before the
    // 0,50 discount.
    EXPECT_EQ(Subtotal(12), M("33,80"));
    // the total is the sale's one formula: the lines' discounts come off, whatever DESCONTO held
    teste::Executar(direto, T("update VENDAS_MASTER set DESCONTO = 7 where CODIGO = 12"));
    teste::Executar(direto, T("update VENDAS_DETALHE set PRECO = 3, VALOR_ITEM = 15 where CODIGO = %1").arg(a));
    // Only the line put back to 3,00 has to move, and that single change is enough to have the
    // total worked out again: 33,80 − 0,50 = 33,30, with the stored 7 ignored.
    EXPECT_EQ(ConferirFaixaDeAtacado(12, kParafuso, kConsumidor, T("Kalvo")), 1);
    EXPECT_EQ(TotalDaVenda(12), M("33,30"));

    // Now 5 + 3 units, or 9 with the discounted line, fall short of 10. The check works downwards
    // too and puts both lines back at the list price.
    teste::Executar(direto, T("update VENDAS_DETALHE set QTD = 3 where CODIGO = %1").arg(b));
    EXPECT_EQ(ConferirFaixaDeAtacado(12, kParafuso, kConsumidor, T("Kalvo")), 2);
    EXPECT_EQ(Preco(a), M("3,00"));
    EXPECT_EQ(Preco(b), M("3,00"));
    EXPECT_EQ(Total(b), M("9,00"));

    // the customer's table prices the product: the band is not the rule then
    Venda(13, kComTabela);
    const int tabelada = Linha(13, kParafuso, "12", "3,30", "'T'");
    EXPECT_EQ(ConferirFaixaDeAtacado(13, kParafuso, kComTabela, T("Kalvo")), 0);
    EXPECT_EQ(Preco(tabelada), M("3,30"));
}

TEST_F(PrecosDaVenda, ReprecificarPartindoDoPrecoDeLista)
{
    Venda(20, kConsumidor);
    // Four lines with different origins. The two with 'R' may be repriced, while the one without
    // an origin and the typed one must come through each step unchanged.
    const int caderno = Linha(20, kCaderno, "2", "10,00", "'R'");
    const int semOrigem = Linha(20, kCaderno, "1", "10,00", "null");
    const int digitado = Linha(20, kCaderno, "1", "9,00", "'V'");
    const int parafuso = Linha(20, kParafuso, "12", "2,80", "'R'"); // on the band

    struct Passo {
        const char* nome;
        int cliente;
        int mudados;
        const char* caderno;
        const char* origem;
        const char* parafuso;
        const char* subtotal;
    };
    // The steps run on one sale, each starting from the state the last one left. With table 1 the
    // subtotal is 22,00 + 10,00 + 9,00 + 39,60 = 80,60; under the rules it is 20,00 + 10,00 + 9,00
    // + 33,60 = 72,60.
    const Passo passos[] = {
        {"cliente com +10 %", kComTabela, 2, "11,00", "T", "3,30", "80,60"},
        {"o mesmo cliente de novo", kComTabela, 0, "11,00", "T", "3,30", "80,60"},
        {"consumidor final volta as regras", kConsumidor, 2, "10,00", "R", "2,80", "72,60"},
        {"cliente sem tabela nao muda linhas das regras", kSemTabela, 0, "10,00", "R", "2,80", "72,60"},
        {"tabela de novo", kComTabela, 2, "11,00", "T", "3,30", "80,60"},
        {"lista que nao tem o produto devolve as regras", kComLista, 2, "10,00", "R", "2,80", "72,60"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        // Each repricing starts from the list price and not from the current one. Applying +10 %
        // again therefore leaves 11,00 instead of 12,10, and the screw becomes 3,30 from 3,00, not
        // 3,08 from its wholesale 2,80.
        EXPECT_EQ(ReprecificarVendaPeloCliente(20, p.cliente), p.mudados);
        EXPECT_EQ(Preco(caderno), M(p.caderno));
        EXPECT_EQ(Origem(caderno), T(p.origem));
        EXPECT_EQ(Preco(parafuso), M(p.parafuso));
        EXPECT_EQ(Preco(semOrigem), M("10,00"));
        EXPECT_EQ(Preco(digitado), M("9,00"));
        EXPECT_EQ(Subtotal(20), M(p.subtotal));
    }
    EXPECT_EQ(Total(caderno), M("20,00"));
}

TEST_F(PrecosDaVenda, ReprecificarDentroDeOutraTransacaoNaoConfirma)
{
    Venda(30, kConsumidor);
    const int linha = Linha(30, kCaderno, "1", "10,00", "'R'");
    db::Transacao& tr = dados->Transacao();
    // Opens a level as a caller with work of its own in progress would. The repricing has to join
    // it and leave both the commit and the rollback to that caller.
    tr.iniciarNivel();
    EXPECT_EQ(ReprecificarVendaPeloCliente(30, kComTabela), 1);
    ASSERT_TRUE(tr.ativa());
    EXPECT_EQ(tr.nivel(), 1);
    // Read through the same transaction, because the new price is not committed and the other
    // connection would still see 10,00.
    EXPECT_EQ(db::LerValor(tr, T("select PRECO from VENDAS_DETALHE where CODIGO = %1").arg(linha)).comoMoeda(),
              M("11,00"));
    // The second function is called just to show that it hands the level back as it found it.
    // Nothing changes, since the customer's table prices this product and it has no band.
    EXPECT_EQ(ConferirFaixaDeAtacado(30, kCaderno, kComTabela, T("Kalvo")), 0);
    EXPECT_EQ(tr.nivel(), 1);
    tr.rollback();
    // The rollback takes the new price with it. Had the repricing committed on its own, 11,00
    // would be left here.
    EXPECT_EQ(Preco(linha), M("10,00"));
}

TEST_F(PrecosDaVenda, FalhaNoMeioDeixaAVendaComoEstava)
{
    Venda(40, kConsumidor);
    // Braced initialisers are evaluated from left to right, so the keys rise in array order and
    // the last element is the third line.
    const int linhasDaVenda[] = {Linha(40, kCaderno, "1", "10,00", "'R'"), Linha(40, kCaderno, "2", "10,00", "'R'"),
                                 Linha(40, kCaderno, "3", "10,00", "'R'")};
    // the third update fails, after the first two went through
    teste::Executar(direto, T("create exception EX_TESTE 'falha do teste'"));
    direto.executarImediato(T("create trigger TRG_TESTE for VENDAS_DETALHE before update as begin "
                              "if (new.CODIGO = %1) then exception EX_TESTE; end")
                                .arg(linhasDaVenda[2]));
    // The failure is not thrown to the caller: it is logged and reported as 0 changed lines.
    EXPECT_EQ(ReprecificarVendaPeloCliente(40, kComTabela), 0);
    for (const int l : linhasDaVenda) {
        SCOPED_TRACE(l);
        // The first two updates had succeeded, so the old price and the origin 'R' on each line
        // prove that the repricing is undone as a whole.
        EXPECT_EQ(Preco(l), M("10,00"));
        EXPECT_EQ(Origem(l), T("R"));
    }
    // The error path must also close the transaction it opened, or the next operation would run
    // inside a failed one.
    EXPECT_FALSE(dados->Transacao().ativa());
    EXPECT_EQ(LinhasDoLog(T("TabelaPreco"), T("nao foi possivel reprecificar a venda")), 1);
}
