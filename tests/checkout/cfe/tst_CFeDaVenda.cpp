// The coupon of a sale built from the store database and sent to the fake SAT library, read
// back from the sale data the fake received.

#include "LojaDoSAT.h"
#include "checkout/cfe/uCFeDaVenda.h"
#include "sat/cfe/dfeCFe.h"

using namespace kalvo;
using teste::M;
using teste::T;

namespace {

// Gives sale 10 ten payment forms and three items. A test adds its payment lines with Linha and
// calls Enviar, which builds the coupon, sends it and parses what reached the fake;
// ConferirPagamentos then compares the payments, using cAuts from that same Enviar call.
class CFeDaVenda : public teste::LojaDoSAT {
protected:
    void SetUp() override
    {
        LojaDoSAT::SetUp();
        const char* formas[][2] = {{"1", "D"}, {"2", "C"}, {"3", "E"}, {"4", "O"}, {"5", "P"},
                                   {"6", "R"}, {"7", "B"}, {"8", "I"}, {"9", "Q"}, {"10", "A"}};
        for (const auto& f : formas)
            exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (%1, 'FORMA %2', '%2', 'S')")
                     .arg(T(f[0]), T(f[1])));
        Item(1, kRefri, "1", "10", "10");
        Item(2, kImportado, "2", "5", "10");
        Item(3, kPeca, "1", "10", "10");
    }
    void Linha(int codigo, int forma, const char* tipo, const char* valor)
    {
        // valor goes into the SQL unquoted, so it needs a decimal point, as in 28.50; the texts
        // given to M use a comma.
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
               "values (%1, 10, %2, '%3', %4, 'N')")
                 .arg(codigo)
                 .arg(forma)
                 .arg(T(tipo), T(valor)));
    }
    void Limpar()
    {
        // Between cases the fiscal record must go as well as the payments, and the journal too, or
        // a case that sent nothing would read back the previous coupon. progresso is left to
        // accumulate.
        exec(T("delete from VENDAS_FPG"));
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        ApagarDiario();
        infos.clear();
    }
    // Builds and sends; the coupon as the fake received it.
    cfe::TCFe Enviar()
    {
        DMSat->ConfiguraSAT();
        Sat().Inicializar();
        TChamadasDoCFe ch;
        ch.MostrarInfo = [this](const QString& t, const QString& x) { infos << t + T(" | ") + x; };
        ch.MostrarProgresso = [this](const QString& t, int p) { progresso << t + T(" %1").arg(p); };
        cfe::TCFe lido;
        // A refused build returns an empty coupon and sends nothing, so the caller's own checks
        // have to notice it.
        if (!MontarCFe(Sat(), kVenda, ch))
            return lido;
        // the card's authorisation is in the sale data from layout 0.09 only: read it here
        cAuts.clear();
        for (int i = 0; i < Sat().CFe().Pagto.Count(); ++i)
            cAuts << Sat().CFe().Pagto[i].cAut;
        EnviarCFe(Sat());
        const QByteArray dados = DadosEnviados();
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a coupon.
        EXPECT_FALSE(dados.isEmpty()) << Diario().toStdString();
        lido.SetXMLString(dados);
        return lido;
    }
    struct MP {
        TCodigoMP cMP;
        const char* valor;
        int cAdmC = 0;
        const char* cAut = "";
    };
    void ConferirPagamentos(const cfe::TCFe& c, const std::vector<MP>& esperados)
    {
        // The sizes are asserted first because the loop indexes all three lists. A failed ASSERT
        // leaves this helper only, not the test that called it.
        ASSERT_EQ(c.Pagto.Count(), int(esperados.size()));
        ASSERT_EQ(cAuts.size(), qsizetype(esperados.size()));
        for (int i = 0; i < c.Pagto.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.Pagto[i].cMP, esperados[size_t(i)].cMP);
            EXPECT_EQ(c.Pagto[i].vMP, M(esperados[size_t(i)].valor));
            EXPECT_EQ(c.Pagto[i].cAdmC, esperados[size_t(i)].cAdmC);
            EXPECT_EQ(cAuts[i], T(esperados[size_t(i)].cAut));
        }
    }
    QStringList infos, progresso, cAuts;
};

TEST_F(CFeDaVenda, Consumidor)
{
    struct Caso {
        const char* nome;
        int cliente;
        const char* cpfNota;
        const char* documento;
        const char* xNome;
    };
    // The typed document loses its punctuation, 123.456.789-09 becoming 12345678909, and one with
    // only five digits is left out while the name stays. The registered customer brings their own
    // name.
    const Caso casos[] = {
        {"padrao com CPF pontuado", 1, "123.456.789-09", "12345678909", "CONSUMIDOR FINAL"},
        {"padrao com cinco digitos", 1, "12.345", "", "CONSUMIDOR FINAL"},
        {"cliente cadastrado", 2, "04.252.011/0001-10", "04252011000110", "PADARIA BOM PAO LTDA"},
    };
    Totais("30", "0", "0", "30");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Limpar();
        Linha(1, 1, "D", "30");
        exec(T("update VENDAS_MASTER set ID_CLIENTE = %1, CPF_NOTA = '%2' where CODIGO = 10")
                 .arg(c.cliente)
                 .arg(T(c.cpfNota)));
        const cfe::TCFe e = Enviar();
        EXPECT_EQ(e.Dest.CNPJCPF, T(c.documento));
        EXPECT_EQ(e.Dest.xNome, T(c.xNome));
    }
}

TEST_F(CFeDaVenda, ItensETotais)
{
    // the payment screen spreads the sale's discount over its items
    exec(T("update VENDAS_DETALHE set VDESCONTO = 1.50, TOTAL = 8.50 where CODIGO = 2"));
    // Item 2 falls from 10 to 8.50, so the items add up to 10 + 8.50 + 10 = 28.50, the same as the
    // payment line.
    Totais("30", "1.50", "0", "28.50");
    Linha(1, 1, "D", "28.50");
    dados->idCaixa = 7;
    const cfe::TCFe e = Enviar();
    ASSERT_EQ(e.Det.Count(), 3);
    const int produtos[] = {kRefri, kImportado, kPeca};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.Det[i].nItem, i + 1);
        EXPECT_EQ(e.Det[i].Prod.cProd, QString::number(produtos[i]));
    }
    EXPECT_EQ(e.ide.numeroCaixa, 7);
    // the discount counts once: on its item, none left for the subtotal
    EXPECT_EQ(e.Det[1].Prod.vDesc, M("1,50"));
    EXPECT_EQ(e.Total.DescAcrEntr.vDescSubtot, Currency());

    const Currency tributos =
        ler(T("select TRIB_FED + TRIB_IMP + TRIB_EST + TRIB_MUN from NFCE_MASTER where FK_VENDA = 10")).comoMoeda();
    // Without this check, a tax of zero on both sides would pass the comparison below.
    EXPECT_GT(tributos, Currency());
    EXPECT_EQ(e.Total.vCFeLei12741, tributos);
    EXPECT_TRUE(progresso.contains(T("Enviando ao SAT 50"))) << progresso.join(u',').toStdString();
}

TEST_F(CFeDaVenda, PagamentosPorLinha)
{
    struct Linha_ {
        int forma;
        const char* tipo;
        const char* valor;
    };
    struct Caso {
        const char* nome;
        const char* versao;
        const char* total;    // the sale's TOTAL; the record's is 80
        const char* dinheiro; // the sale's DINHEIRO
        std::vector<Linha_> linhas;
        std::vector<MP> mps;
    };
    const auto D = TCodigoMP::mpDinheiro, Out = TCodigoMP::mpOutros;
    // In the first case the sale's DINHEIRO is 60 but the cash line's 50 goes out. In the third,
    // seven lines give six payments because the zero one is dropped. Boleto and PIX go out as
    // mpOutros in 0.08 and under their own codes in 0.09. In the last, 80.01 on the sale differs
    // from 80 on the record, so the lines are set aside for a single cash payment of 80.
    const Caso casos[] = {
        {"dinheiro pela linha, e cartao de credito",
         "0,08",
         "80",
         "60",
         {{1, "D", "50"}, {2, "C", "30"}},
         {{D, "50"}, {TCodigoMP::mpCartaodeCredito, "30", 999, "10"}}},
        {"duas linhas de dinheiro",
         "0,08",
         "80",
         "50",
         {{1, "D", "20"}, {1, "D", "30"}, {3, "E", "30"}},
         {{D, "20"}, {D, "30"}, {TCodigoMP::mpCartaodeDebito, "30", 999, "10"}}},
        {"vales, boleto e PIX em 0.08; linha zerada fora",
         "0,08",
         "80",
         "0",
         {{4, "O", "10"},
          {5, "P", "10"},
          {6, "R", "10"},
          {7, "B", "20"},
          {8, "I", "20"},
          {1, "D", "0"},
          {10, "A", "10"}},
         {{TCodigoMP::mpValeCombustivel, "10"},
          {TCodigoMP::mpValePresente, "10"},
          {TCodigoMP::mpValeRefeicao, "10"},
          {Out, "20"},
          {Out, "20"},
          {Out, "10"}}},
        {"boleto e PIX em 0.09",
         "0,09",
         "80",
         "0",
         {{7, "B", "30"}, {8, "I", "50"}},
         {{TCodigoMP::mpBoletoBancario, "30"}, {TCodigoMP::mpPagamentoInstantaneo, "50"}}},
        {"total do registro diferente da venda", "0,08", "80,01", "60", {{1, "D", "50"}, {2, "C", "30"}}, {{D, "80"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Limpar();
        exec(T("update VENDAS_PARAMETROS set CFE_VERSAO = '%1'").arg(T(c.versao)));
        // The comma in 80,01 becomes a point because the number stands unquoted in the SQL; the
        // layout version above is a quoted text and keeps its comma.
        exec(T("update VENDAS_MASTER set SUBTOTAL = 80, DESCONTO = 0, ACRESCIMO = 0, TOTAL = %1, DINHEIRO = %2 "
               "where CODIGO = 10")
                 .arg(T(c.total).replace(u',', u'.'), T(c.dinheiro)));
        // Raises the items from 30 to 80 to match the totals; it is deleted at the end of the pass
        // so that code 4 is free for the next case.
        Item(4, kRefri, "1", "50", "50");
        int codigo = 0;
        for (const auto& l : c.linhas)
            Linha(++codigo, l.forma, l.tipo, l.valor);
        const cfe::TCFe e = Enviar();
        ConferirPagamentos(e, c.mps);
        exec(T("delete from VENDAS_DETALHE where CODIGO = 4"));
    }
}

TEST_F(CFeDaVenda, SemItensOuItemRecusado)
{
    Totais("30", "0", "0", "30");
    Linha(1, 1, "D", "30");
    exec(T("delete from VENDAS_DETALHE"));
    DMSat->ConfiguraSAT();
    Sat().Inicializar();
    TChamadasDoCFe ch;
    ch.MostrarInfo = [this](const QString& t, const QString& x) { infos << t + T(" | ") + x; };
    EXPECT_FALSE(MontarCFe(Sat(), kVenda, ch));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].startsWith(T("Nada encontrado | Não Existe Produto Cadastrado Para Venda!")))
        << infos[0].toStdString();
    // Only MontarCFe runs in this test, so a count of zero shows that building alone sends
    // nothing.
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);

    // A code with a wrong check digit stops the build with the builder's own text.
    Item(1, kRefri, "1", "10", "10");
    // For 789123456789 the check digit works out as 5: the odd places sum to 36, the even ones to
    // 33 x 3 = 99, and 135 needs 5 to reach 140. The 0 here is therefore wrong.
    exec(T("update PRODUTO set CODBARRA = '7891234567890' where CODIGO = %1").arg(int(kRefri)));
    try {
        MontarCFe(Sat(), kVenda, ch);
        ADD_FAILURE() << "montou com GTIN errado";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("Erro ao processar pagamentos: GTIN invalido: Código GTIN inválido."));
    }
    EXPECT_EQ(Chamadas("EnviarDadosVenda"), 0);
}

} // namespace
