// The payment logic over a store database: the lines, the TEF line, the change and the card
// binding, discount and surcharge over the items, the closing and its movement row.

#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/uRegrasPagamento.h"
#include "checkout/uTelaDePagamento.h"
#include "platform/db/Consulta.h"

using namespace kalvo;
using teste::M;
using L = teste::LojaDoFechamento;

namespace {

// Reads the literals as UTF-8 because expected texts carry accents, as in "Cartão já capturado"
// and "Nº10"; a Latin-1 reading would split each accented letter in two and the comparisons would
// fail.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Each test gets its own database and two ways into it. The helpers write and read rows through
// direto, while TFechaVenda works through the module in dados, so a value read back here is one
// the payment logic has really committed, not one still pending in its own transaction.
class Fechamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The store rows go in before the module opens on the same database, so whatever it reads
        // while opening already finds them.
        L::Semear(direto);
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
    }
    // Takes things down from the user to the used: fv goes before the module, the global Dados is
    // cleared before its object dies, and direto disconnects before the database is removed. The
    // links of LigacoesFechamento() are global too, so a TefEmPagamento set by one test would
    // otherwise answer in the next.
    void TearDown() override
    {
        fv.reset();
        LigacoesFechamento() = {};
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    Currency moeda(const QString& sql) { return ler(sql).comoMoeda(); }
    // Counts matching lines since the test began, so a second run of the same step adds to the
    // count; tests that repeat a step compare against the earlier figure or expect the sum.
    int log(const char* texto, const char* area = "Fechamento") { return teste::LinhasDoLog(T(area), T(texto)); }

    // Items of the sale, their totals without discount or surcharge, and the sale's subtotal.
    void Itens(std::initializer_list<const char*> valores)
    {
        // The item number also serves as CODIGO, so a second call in the same test must come after
        // the old items are deleted, or the codes would repeat.
        int item = 0;
        Currency soma;
        for (const char* v : valores) {
            ++item;
            exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, "
                   "TOTAL) values (%1, 10, %1, 1, 1, %2, 0, 0, %2)")
                     .arg(item)
                     .arg(QString::fromLatin1(v)));
            soma += M(v);
        }
        // ToStringPonto writes the decimal point that SQL needs; the screen texts in these tests
        // use a comma, which would break the statement.
        exec(T("update VENDAS_MASTER set SUBTOTAL = %1, TOTAL = %1 where CODIGO = 10").arg(soma.ToStringPonto(2)));
    }
    // Puts a payment line on sale 10 behind the logic's back. The caller picks the code so that
    // later statements can address the line, and valor goes into the SQL unquoted, so it must be a
    // plain number with a point.
    void Linha(int codigo, int forma, const char* tipo, const char* valor, const char* fezTef = "N")
    {
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO, FEZ_TEF) "
               "values (%1, 10, %2, '%3', %4, 0, '%5')")
                 .arg(codigo)
                 .arg(forma)
                 .arg(QString::fromLatin1(tipo), QString::fromLatin1(valor), QString::fromLatin1(fezTef)));
    }
    // A second call builds the new object before the old one is destroyed, and from then on
    // references returned earlier are dangling. Tests seed the sale first and open afterwards; one
    // that changes the sale row later calls RelerVenda().
    TFechaVenda& Abrir()
    {
        fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
        return *fv;
    }
    // Ordered by ITEM, so position n in the result matches the nth value given to Itens(). Each
    // call opens its own read transaction and therefore sees the latest commits.
    std::vector<Currency> Coluna(const char* coluna)
    {
        db::Conexao& c = direto;
        db::Transacao tr(c, db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, T("select %1 from VENDAS_DETALHE where FKVENDA = 10 order by ITEM").arg(QString::fromLatin1(coluna)));
        q.executar();
        std::vector<Currency> r;
        for (; !q.eof(); q.proximo())
            r.push_back(q.campo(0).comoMoeda());
        return r;
    }
    std::vector<Currency> Ms(std::initializer_list<const char*> v)
    {
        std::vector<Currency> r;
        for (const char* s : v)
            r.push_back(M(s));
        return r;
    }
    Currency Venda(const char* coluna) { return moeda(T("select %1 from VENDAS_MASTER where CODIGO = 10").arg(QString::fromLatin1(coluna))); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDePagamentoDeTeste tela;
    // Declared last so that it is destroyed before tela and the module even without TearDown.
    std::unique_ptr<TFechaVenda> fv;
};

// PAGAMENTO_DINHEIRO decides whether the cash line starts with the whole total: 'S' puts 42.50 on
// the first line, 'N' leaves it at 0. The other four lines start at 0 in both cases.
TEST_F(Fechamento, LinhasParaAsFormasOferecidasComODinheiroNoTotal)
{
    const struct {
        const char* pagamentoDinheiro;
        const char* valorDoDinheiro;
    } casos[] = {{"S", "42.50"}, {"N", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pagamentoDinheiro);
        // Both cases share one database, and lines left by the first would count as forms already
        // written in the second.
        exec(T("delete from VENDAS_FPG"));
        exec(T("update EMPRESA set PAGAMENTO_DINHEIRO = '%1'").arg(QString::fromLatin1(c.pagamentoDinheiro)));
        exec(T("update VENDAS_MASTER set TOTAL = 42.50"));
        // another sale's line: the codes go on from the table's highest
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (40, 99, 1, 0)"));
        TFechaVenda& f = Abrir();
        // No line may be added by hand either before the forms are written or once each offered
        // form has its line.
        EXPECT_FALSE(f.PodeInserirLinha());
        f.CadastraFPG();
        EXPECT_FALSE(f.PodeInserirLinha());
        const auto linhas = f.Linhas();
        ASSERT_EQ(linhas.size(), 5u); // inactive and office-only forms left out
        const int formas[] = {L::kDinheiro, L::kCredito, L::kDebito, L::kPix, L::kCheque};
        for (size_t i = 0; i < linhas.size(); ++i) {
            // Code 40 belongs to sale 99, yet it is the highest in the table, so the five lines
            // take 41 to 45.
            EXPECT_EQ(linhas[i].Codigo, qint64(41 + i));
            EXPECT_EQ(linhas[i].IdForma, formas[i]);
            EXPECT_FALSE(linhas[i].FezTef);
            EXPECT_EQ(linhas[i].Troco, Currency());
            EXPECT_EQ(linhas[i].Valor, i == 0 ? M(c.valorDoDinheiro) : Currency());
        }
        EXPECT_EQ(linhas[0].Tipo, T("D"));
        EXPECT_EQ(linhas[0].Flag, T("A"));
        EXPECT_EQ(linhas[1].Flag, T("B"));
        EXPECT_EQ(ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = 10 and FK_USUARIO = 3 and SITUACAO is null"))
                      .comoInteiro(),
                  5);
    }
}

// A second call finds a line for each offered form and writes nothing. The log count is what
// proves it, since five lines would also be there after a delete and a rewrite.
TEST_F(Fechamento, ComTodasAsFormasNadaEGravado)
{
    TFechaVenda& f = Abrir();
    f.CadastraFPG();
    const int gravacoes = log("gravar as linhas de pagamento");
    EXPECT_EQ(gravacoes, 1);
    f.CadastraFPG();
    EXPECT_EQ(log("gravar as linhas de pagamento"), gravacoes);
    EXPECT_EQ(f.Linhas().size(), 5u);
}

// Numbers are drawn from the table's highest code, so two registers can draw the same one. The
// loser must draw again and write the full set, without touching the other sale's row.
TEST_F(Fechamento, CodigoJaTomadoFazAGravacaoSortearDeNovo)
{
    TFechaVenda& f = Abrir();
    int vezes = 0;
    // Runs between the drawing of the code and the insert. Only the first call steals the code;
    // stealing it each time would keep the write from ever succeeding.
    f.depoisDoNumero = [&](qint64 codigo) {
        // Another register writes that very code while ours numbers.
        if (vezes++ == 0)
            exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (%1, 77, 1, 0)").arg(codigo));
    };
    f.CadastraFPG();
    // The hook runs once per attempt and not once per line: one failed attempt and one good one
    // make 2, although five lines are written.
    EXPECT_EQ(vezes, 2);
    EXPECT_EQ(f.Linhas().size(), 5u);
    EXPECT_EQ(ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = 77")).comoInteiro(), 1);
    EXPECT_EQ(log("codigo da linha de pagamento ja usado"), 1);
    EXPECT_EQ(log("linhas de pagamento gravadas"), 1);
}

// When the total changes, typed values are dropped but money already taken by TEF is kept: of
// 30.00 on the card and 70.00 on the cheque, only the 30.00 remains.
TEST_F(Fechamento, LinhaDoTefFicaEmTodaMudancaDeTotal)
{
    Itens({"100.00"});
    Linha(1, L::kDinheiro, "D", "0");
    Linha(2, L::kCredito, "C", "30.00", "S");
    Linha(3, L::kCheque, "Q", "70.00");
    TFechaVenda& f = Abrir();
    f.RefazerPagamentos();
    // TEF does not cover the sale, and with a value on the lines the first one stays at 0
    EXPECT_EQ(moeda(T("select VALOR from VENDAS_FPG where CODIGO = 2")), M("30.00"));
    EXPECT_EQ(moeda(T("select sum(VALOR) from VENDAS_FPG where CODIGO <> 2")), Currency());

    // the zero lines go, the TEF one and the one being edited stay
    exec(T("update VENDAS_FPG set VALOR = 0 where CODIGO = 2"));
    f.ApagarLinhasZeradas(3);
    EXPECT_EQ(ler(T("select list(CODIGO) from (select CODIGO from VENDAS_FPG order by CODIGO)")).comoTexto(), T("2,3"));
}

// Here the TEF line equals the sale's 100.00, so nothing is left for the first line and its typed
// 100.00 is cleared.
TEST_F(Fechamento, TefQueCobreAVendaNaoPoeNadaNaPrimeiraLinha)
{
    Itens({"100.00"});
    Linha(1, L::kDinheiro, "D", "100.00");
    Linha(2, L::kCredito, "C", "100.00", "S");
    TFechaVenda& f = Abrir();
    // Stands for the 100.00 in cash plus the 100.00 on the card; afterwards only the card's 100.00
    // may still count as received.
    f.FRecebido = M("200.00");
    f.RefazerPagamentos();
    EXPECT_EQ(moeda(T("select VALOR from VENDAS_FPG where CODIGO = 1")), Currency());
    EXPECT_EQ(f.FRecebido, M("100.00"));
    ASSERT_EQ(tela.avisos.size(), 1u);
    EXPECT_EQ(tela.avisos[0].titulo, T("O total mudou"));
    EXPECT_TRUE(tela.avisos[0].texto.endsWith(T("Lance novamente sobre os R$ 100,00.")));
    EXPECT_EQ(log("pagamentos desfeitos pela mudanca de total"), 1);
}

// Once a card is captured the total must not move, or it would no longer match what the card was
// charged. Percent and value, for discount and for surcharge, are all refused, leaving sale and
// items as they were.
TEST_F(Fechamento, CartaoCapturadoRecusaQualquerMudancaDeTotal)
{
    Itens({"10.00", "10.00"});
    Linha(1, L::kCredito, "C", "20.00", "S");
    TFechaVenda& f = Abrir();
    f.edtPercenutalEnter();
    f.edtPercenutalExit(M("10"));
    f.edtDescontoEnter();
    f.edtDescontoExit(M("2.00"));
    f.edtPercentualAcrescimoExit(M("5"));
    f.edtAcrescimoExit(M("1.00"));
    // Six calls give four notices: an Enter and its Exit produce one between them, so the operator
    // is not warned twice for the same field.
    ASSERT_EQ(tela.avisos.size(), 4u);
    for (const auto& a : tela.avisos)
        EXPECT_EQ(a.titulo, T("Cartão já capturado"));
    EXPECT_FALSE(f.Editando());
    EXPECT_EQ(f.Venda().Total, M("20.00"));
    EXPECT_EQ(Venda("DESCONTO") + Venda("ACRESCIMO"), Currency());
    EXPECT_EQ(Coluna("TOTAL"), Ms({"10.00", "10.00"}));
    EXPECT_EQ(log("mudanca de total barrada"), 4);
}

TEST_F(Fechamento, SomasESondasDasLinhas)
{
    exec(T("update FORMA_PAGAMENTO set USA_SUPERTEF = 'S' where CODIGO = 4"));
    Linha(1, L::kDinheiro, "D", "50.00");
    Linha(2, L::kCredito, "C", "10.00", "S");
    Linha(3, L::kDebito, "E", "20.00");
    Linha(4, L::kPix, "I", "5.00");
    Linha(5, L::kCheque, "Q", "3.00");
    exec(T("update VENDAS_FPG set NSU = '123' where CODIGO = 2"));
    TFechaVenda& f = Abrir();
    const TSomasDasLinhas s = f.SomaFPG();
    EXPECT_EQ(s.Dinheiro, M("50.00"));
    // All that is not cash: 10.00 + 20.00 + 5.00 + 3.00 = 38.00. The card total on the next line
    // leaves out the cheque's 3.00 and gives 35.00.
    EXPECT_EQ(s.Outros, M("38.00"));
    EXPECT_EQ(f.TotalEmCartao(), M("35.00"));
    EXPECT_EQ(f.TotalParaTEF(), M("15.00")); // the TEF credit form and the smart-POS PIX
    // Counts just the line marked FEZ_TEF; the PIX also goes to TEF but has not been through it
    // yet.
    EXPECT_EQ(f.TotalFeitoNoTEF(), M("10.00"));
    EXPECT_EQ(f.LinhasParaTEF(), 1);
    EXPECT_TRUE(f.TemCartaoCapturado());
    QString nsu;
    EXPECT_TRUE(f.NSUDaForma(L::kCredito, nsu));
    EXPECT_EQ(nsu, T("123"));
    EXPECT_FALSE(f.NSUDaForma(L::kDebito, nsu));
    // without a TEF window, never a payment in progress
    EXPECT_FALSE(f.TEFEmPagamento());
    LigacoesFechamento().TefEmPagamento = [] { return true; };
    EXPECT_TRUE(f.TEFEmPagamento());
}

// Cash of 30.00 + 20.00 against 42.50 leaves 7.50 of change. It is stored whole on the first cash
// line, code 2, and not divided between the two.
TEST_F(Fechamento, TrocoSoNaPrimeiraLinhaEmDinheiro)
{
    exec(T("update VENDAS_MASTER set SUBTOTAL = 42.50, TOTAL = 42.50"));
    Linha(1, L::kCheque, "Q", "0");
    Linha(2, L::kDinheiro, "D", "30.00");
    Linha(3, L::kDinheiro, "D", "20.00");
    // A leftover on a line that is not cash, which the later write must bring back to 0.
    exec(T("update VENDAS_FPG set TROCO = 3 where CODIGO = 1"));
    TFechaVenda& f = Abrir();
    f.MostrarTroco();
    EXPECT_EQ(tela.troco, T("7,50"));
    // Stores the cash and the change on the sale. It runs before GravarTrocoNasLinhas(), which
    // copies the sale's change to the lines and would otherwise spread an old figure.
    f.GravarDinheiroETroco();
    EXPECT_EQ(Venda("DINHEIRO"), M("50.00"));
    EXPECT_EQ(Venda("TROCO"), M("7.50"));
    f.GravarTrocoNasLinhas();
    EXPECT_EQ(ler(T("select list(TROCO, '|') from (select TROCO from VENDAS_FPG order by CODIGO)")).comoTexto(),
              T("0.00|7.50|0.00"));

    // paid exactly: no change anywhere
    exec(T("update VENDAS_FPG set VALOR = 12.50 where CODIGO = 3"));
    // The cash lines are now 30.00 + 12.50 = 42.50, so the 7.50 stored earlier must be cleared on
    // the sale and then on the line.
    f.GravarDinheiroETroco();
    EXPECT_EQ(Venda("TROCO"), Currency());
    f.GravarTrocoNasLinhas();
    EXPECT_EQ(moeda(T("select sum(TROCO) from VENDAS_FPG")), Currency());
}

// Change comes from cash only: a cheque of 15.00 on a sale of 10 shows 0,00. A cash line at 0 does
// not count as a place for change either, so the sale's old 5 goes to no line, the leftover 2s are
// cleared and the log records it.
TEST_F(Fechamento, TrocoSemLinhaEmDinheiroNaoFicaEmNenhuma)
{
    exec(T("update VENDAS_MASTER set SUBTOTAL = 10, TOTAL = 10, TROCO = 5"));
    Linha(1, L::kCheque, "Q", "15.00");
    Linha(2, L::kDinheiro, "D", "0");
    exec(T("update VENDAS_FPG set TROCO = 2"));
    TFechaVenda& f = Abrir();
    f.MostrarTroco();
    EXPECT_EQ(tela.troco, T("0,00"));
    f.GravarTrocoNasLinhas();
    EXPECT_EQ(moeda(T("select sum(TROCO) from VENDAS_FPG")), Currency());
    EXPECT_EQ(log("troco sem linha em dinheiro para guarda-lo"), 1);
}

TEST_F(Fechamento, VinculoDoCartaoCanceladoParaEGuardaOsAnteriores)
{
    Linha(1, L::kDebito, "E", "1234.56");
    Linha(2, L::kDebito, "E", "10.00");
    Linha(3, L::kCredito, "C", "10.00"); // its form goes through TEF
    TFechaVenda& f = Abrir();
    // outside Ceara nothing is asked
    f.VincularCartoesCE();
    EXPECT_TRUE(tela.pedidosDeVinculo.isEmpty());

    // Switches the binding on while f is already open; the next call obeys it, and a null start
    // date does not hold it back.
    exec(T("update EMPRESA set UF = 'CE', CRT = 1, OBRIG_VINC_PAG = 'S', DT_VIGENCIA_VINC_PAG = null"));
    // One answer for two debit lines: the first is bound and the second request comes back
    // cancelled.
    tela.vinculos.push_back({T("12345678000195"), T("AUT1"), T("VISA"), T("T1")});
    try {
        f.VincularCartoesCE();
        FAIL() << "a cancelled binding went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("Vinculacao do pagamento (CE) cancelada. Finalizacao abortada."));
    }
    EXPECT_EQ(tela.pedidosDeVinculo, (QStringList{T("DEBITO    Valor: R$ 1.234,56"), T("DEBITO    Valor: R$ 10,00")}));
    EXPECT_EQ(ler(T("select CODIGOAUTORIZACAO || '|' || CNPJ_ADQUIRENTE || '|' || BANDEIRA || '|' || ID_TERM_PAG || '|' || "
                    "TP_INTEGRA from VENDAS_FPG where CODIGO = 1 and DT_PAGAMENTO is not null"))
                  .comoTexto(),
              T("AUT1|12345678000195|VISA|T1|2"));
    EXPECT_TRUE(ler(T("select CODIGOAUTORIZACAO from VENDAS_FPG where CODIGO = 2")).nulo());

    // the bound line is not asked again
    tela.pedidosDeVinculo.clear();
    tela.vinculos.push_back({T("12345678000195"), T("AUT2"), T("MASTER"), T("T1")});
    f.VincularCartoesCE();
    EXPECT_EQ(tela.pedidosDeVinculo.size(), 1);
}

// 10% of 33.33 is 3.33. The two items of 10.00 take 1.00 each and the largest takes what is left,
// 1.33, so the items always add up to the sale's discount.
TEST_F(Fechamento, DescontoRateadoComORestoNoMaiorEORepetidoNaoRateia)
{
    Itens({"10.00", "10.00", "13.33"});
    TFechaVenda& f = Abrir();
    f.edtPercenutalEnter();
    f.edtPercenutalExit(M("10"));
    EXPECT_EQ(Venda("DESCONTO"), M("3.33"));
    EXPECT_EQ(Venda("TOTAL"), M("30.00"));
    EXPECT_EQ(Coluna("VDESCONTO"), Ms({"1.00", "1.00", "1.33"}));
    EXPECT_EQ(Coluna("TOTAL"), Ms({"9.00", "9.00", "12.00"}));

    // the same percent typed again (within 0,001) spreads nothing
    exec(T("update VENDAS_DETALHE set VDESCONTO = 0, TOTAL = VALOR_ITEM"));
    // The items were wiped by hand just above, so a new spread would show up in them. 10.0005
    // differs from the stored 10 by 0.0005, which counts as the same percent, and they stay at 0.
    f.edtPercenutalEnter();
    f.edtPercenutalExit(M("10.0005"));
    EXPECT_EQ(Coluna("VDESCONTO"), Ms({"0", "0", "0"}));
}

// 1.00 on 30.00 is 3.33%, or 0.33 per item, which adds up to 0.99. The missing cent goes to the
// largest item, and among equal ones to the first, hence 0.34.
TEST_F(Fechamento, DescontoEmValorComORestoNoPrimeiroMaior)
{
    Itens({"10.00", "10.00", "10.00"});
    TFechaVenda& f = Abrir();
    f.edtDescontoEnter();
    f.edtDescontoExit(M("1.00"));
    EXPECT_EQ(Venda("PERCENTUAL"), M("3.33"));
    EXPECT_EQ(Coluna("VDESCONTO"), Ms({"0.34", "0.33", "0.33"}));
    EXPECT_EQ(Coluna("TOTAL"), Ms({"9.66", "9.67", "9.67"}));
}

// Discount and surcharge exclude each other on an ordinary sale: typing the surcharge clears the
// discount on the sale and takes its share out of the items before the new 3.33 is spread.
TEST_F(Fechamento, AcrescimoNoLugarDoDescontoLimpaOsItensEFecha)
{
    Itens({"10.00", "10.00", "13.33"});
    TFechaVenda& f = Abrir();
    f.edtPercenutalEnter();
    f.edtPercenutalExit(M("10"));
    f.edtPercentualAcrescimoExit(M("10"));
    EXPECT_EQ(Venda("DESCONTO"), Currency());
    EXPECT_EQ(Venda("PERCENTUAL"), Currency());
    EXPECT_EQ(Coluna("VDESCONTO"), Ms({"0", "0", "0"}));
    EXPECT_EQ(Coluna("ACRESCIMO"), Ms({"1.00", "1.00", "1.33"}));
    EXPECT_EQ(Coluna("TOTAL"), Ms({"11.00", "11.00", "14.66"}));
    EXPECT_EQ(Venda("TOTAL"), M("36.66"));
    EXPECT_EQ(log("rateio antigo zerado nos itens"), 1);
    // (a) closing counts the surcharge once and no discount
    f.FecharVenda(T("N"));
    // The subtotal is rebuilt from the item values, not from their totals, which already hold the
    // surcharge; using those would give 36.66 here and add the 3.33 twice.
    EXPECT_EQ(Venda("SUBTOTAL"), M("33.33"));
    EXPECT_EQ(Venda("DESCONTO"), Currency());
    EXPECT_EQ(Venda("TOTAL"), M("36.66"));
}

// With FKORCAMENTO filled, the surcharge does not clear the discount. Its 10% is taken on the
// subtotal of 30.00 and not on the discounted 27.00, so 30.00 - 3.00 + 3.00 gives 30.00 again.
TEST_F(Fechamento, VendaDeOrcamentoGuardaODescontoDoOrcamento)
{
    Itens({"10.00", "10.00", "10.00"});
    exec(T("update VENDAS_MASTER set FKORCAMENTO = 5, DESCONTO = 3.00, PERCENTUAL = 10, TOTAL = 27.00"));
    TFechaVenda& f = Abrir();
    f.edtPercentualAcrescimoExit(M("10"));
    EXPECT_EQ(Venda("DESCONTO"), M("3.00"));
    EXPECT_EQ(Venda("ACRESCIMO"), M("3.00"));
    EXPECT_EQ(Venda("TOTAL"), M("30.00"));
    // (b) the conclusion spreads the surcharge, then the discount; the closing counts each once
    exec(T("update VENDAS_MASTER set ACRESCIMO = 2.00"));
    exec(T("update VENDAS_DETALHE set ACRESCIMO = 0, VDESCONTO = 0, TOTAL = VALOR_ITEM"));
    // The sale row was changed through direto, so the open object must read it again before
    // spreading; it still holds the surcharge of 3.00.
    f.RelerVenda();
    f.RatearAcrescimo();
    f.RatearDesconto();
    // The remainder can be negative: 2.00 over three equal items rounds to 0.67 each, 2.01 in all,
    // so the first one gives back a cent.
    EXPECT_EQ(Coluna("ACRESCIMO"), Ms({"0.66", "0.67", "0.67"}));
    EXPECT_EQ(Coluna("VDESCONTO"), Ms({"1.00", "1.00", "1.00"}));
    EXPECT_EQ(Coluna("TOTAL"), Ms({"9.66", "9.67", "9.67"}));
    f.FecharVenda(T("S"));
    EXPECT_EQ(Venda("DESCONTO"), M("3.00"));
    EXPECT_EQ(Venda("TOTAL"), M("29.00"));
}

// The closing must reach 50.00 + 2.00 = 52.00 whether or not the items already carry the
// surcharge; adding it to spread totals would give 54.00.
TEST_F(Fechamento, FecharContaOAcrescimoUmaVezRateadoOuNao)
{
    const bool rateado[] = {false, true};
    for (const bool r : rateado) {
        SCOPED_TRACE(r);
        exec(T("delete from VENDAS_DETALHE"));
        Itens({"20.00", "30.00"});
        // The wrong total of 99 shows that the closing works the figure out again instead of
        // keeping it.
        exec(T("update VENDAS_MASTER set ACRESCIMO = 2.00, TOTAL = 99, SITUACAO = 'X'"));
        TFechaVenda& f = Abrir();
        if (r)
            f.RatearAcrescimo();
        f.FecharVenda(T("N"));
        EXPECT_EQ(Venda("TOTAL"), M("52.00"));
        EXPECT_EQ(moeda(T("select sum(TOTAL) from VENDAS_DETALHE")), r ? M("52.00") : M("50.00"));
    }
}

// With no items the surcharge alone makes the total. Closing the same sale twice must still leave
// a single cash movement, or the register would count the money twice.
TEST_F(Fechamento, VendaSemItensFechaComOAcrescimoEUmMovimento)
{
    exec(T("update VENDAS_MASTER set ACRESCIMO = 3.00, TOTAL_TROCA = 1.50"));
    exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO) values (1, 10, 77)"));
    TFechaVenda& f = Abrir();
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        f.FecharVenda(T("S"));
        // NECF receives 77, the number of the NFC-e row tied to this sale.
        EXPECT_EQ(ler(T("select SITUACAO || FLAG_NFCE || TIPO || LOTE || '|' || NECF from VENDAS_MASTER")).comoTexto(),
                  T("FSV9|77"));
        EXPECT_EQ(Venda("SUBTOTAL") + Venda("DESCONTO") + Venda("PERCENTUAL"), Currency());
        EXPECT_EQ(Venda("TOTAL"), M("3.00"));
        EXPECT_EQ(ler(T("select count(*) from CONTAS_MOVIMENTO")).comoInteiro(), 1);
        // The exchange of 1.50 goes to its own column and is not taken from the 3.00 of income.
        EXPECT_EQ(ler(T("select ID_CONTA_CAIXA || '|' || ID_USUARIO || '|' || HISTORICO || '|' || ENTRADA || '|' || TROCA "
                        "|| '|' || SAIDA || '|' || LOTE || '|' || FKVENDA from CONTAS_MOVIMENTO where DATA = current_date "
                        "and HORA is not null"))
                      .comoTexto(),
                  T("4|3|REF.VENDA Nº10|3.00|1.50|0.00|9|10"));
    }
    // Both closings ran to the end, so the single movement row is not due to the second one being
    // skipped.
    EXPECT_EQ(log("venda fechada"), 2);
}

// The tolerance stays below half a cent: a difference of 0.004 passes and 0.005 is reported. On
// agreement the text is emptied, so an old message cannot be shown.
TEST_F(Fechamento, TotalDaNotaDivergeDeMeioCentavoEmDiante)
{
    Itens({"100.00"});
    TFechaVenda& f = Abrir();
    QString texto = T("lixo");
    EXPECT_FALSE(f.TotalDaNotaDiverge(M("100.004"), texto));
    EXPECT_TRUE(texto.isEmpty());
    EXPECT_TRUE(f.TotalDaNotaDiverge(M("100.005"), texto));
    EXPECT_TRUE(texto.startsWith(T("Os itens desta venda mudaram")));
    EXPECT_EQ(log("total da nota diferente do total da venda", "Fiscal"), 1);
}

TEST_F(Fechamento, SubtotalAtrasadoENulosAcertadosAoAbrir)
{
    Itens({"15.00"});
    exec(T("update VENDAS_MASTER set SUBTOTAL = 10, TOTAL = 10, DESCONTO = null, ACRESCIMO = null"));
    TFechaVenda& f = Abrir();
    f.ZerarNulosDaVenda();
    EXPECT_TRUE(ler(T("select DESCONTO from VENDAS_MASTER")).comoTexto() == T("0.00"));
    f.AcertarSubtotal();
    EXPECT_EQ(Venda("SUBTOTAL"), M("15.00"));
    EXPECT_EQ(Venda("TOTAL"), M("15.00"));
    EXPECT_EQ(log("subtotal da venda estava atrasado"), 1);
}

TEST_F(Fechamento, LeitoresDasLinhasParaANota)
{
    exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (8, ' CARTAO TEF ', 'A')"));
    exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (9, 'CREDIARIO', 'F')"));
    Linha(1, L::kDinheiro, "D", "10.00");
    Linha(2, 9, "F", "20.00");
    Linha(3, 8, "A", "0"); // no value: not read
    db::Transacao& tr = dados->Transacao();
    EXPECT_EQ(BloqueioDosPagamentosNaNota(tr, 10), QString());
    // The 20.00 on the type F form is left out, as it is still owed and not received.
    EXPECT_EQ(TotalRecebidoNaVenda(tr, 10), M("10.00"));
    exec(T("update VENDAS_FPG set VALOR = 5, FEZ_TEF = 'S', TEF_MODALIDADE = '' where CODIGO = 3"));
    EXPECT_TRUE(BloqueioDosPagamentosNaNota(tr, 10).startsWith(T("CARTAO TEF: A transação TEF desta venda")));
    // The modality is accepted in lower case, and the same note is no longer blocked.
    exec(T("update VENDAS_FPG set TEF_MODALIDADE = 'd' where CODIGO = 3"));
    EXPECT_EQ(BloqueioDosPagamentosNaNota(tr, 10), QString());
}

// Surrounding spaces are dropped before the check. The second number differs from the first only
// in its last check digit, and yields an empty result instead of being passed on.
TEST_F(Fechamento, CnpjDoPixConferido)
{
    db::Transacao& tr = dados->Transacao();
    EXPECT_EQ(CnpjDoPixDaVenda(tr, T("E2E1"), T(" 60701190000104 "), true), T("60701190000104"));
    EXPECT_EQ(CnpjDoPixDaVenda(tr, T("E2E1"), T("60701190000105"), true), QString());
    EXPECT_EQ(log("PIX dinamico: CNPJ da instituicao invalido", "Fiscal"), 1);
    EXPECT_EQ(log("PIX dinamico sem o CNPJ da instituicao", "Fiscal"), 1);
}

} // namespace
