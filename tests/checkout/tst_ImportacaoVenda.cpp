// Import into the open sale over a store database: a saved sale reopened, a quote or pre-sale
// copied, each whole or not at all.

#include "FechamentoDeTeste.h"
#include "checkout/uImportacaoVenda.h"
#include "checkout/uListaImportacao.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"

#include <QFile>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Warning lines of today's "Kalvo" log that carry the text.
int Avisos(const QString& texto)
{
    // A log that cannot be opened counts as zero, so a test that expects a warning fails on the
    // number.
    QFile f(ArquivoDoLog(T("Kalvo")));
    int n = 0;
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QString linha = QString::fromLatin1(f.readLine());
            // The bool adds 0 or 1, so a line counts once even when it repeats the text. Both
            // parts must be on the same line.
            n += linha.contains(T("[AVISO]")) && linha.contains(texto);
        }
    return n;
}

// One item of a quote or pre-sale, filled by position. The discount is an amount off the whole
// line, not per unit: {1, 2, 10, 1} is two of product 1 at 10 with 1 off, and arrives in the sale
// as 19.00.
struct Linha {
    int produto;
    double qtd;
    double preco;
    double desconto;
};

// Fixture for the import. Rows are seeded through direto while the import works through Dados, so
// seeding ends with Dados->ComitarConexao() before the import is called. A test that writes rows
// of its own must keep that order; Orcamento and PreVenda already do it for what was written
// before them.
class Importacao : public Fechamento {
protected:
    void SetUp() override
    {
        Fechamento::SetUp();
        // One product for each stock case: 3 is a service whose zero balance must not hold it
        // back, 4 has three units so that an order of five does not fit, and 5 is ordinary goods
        // with nothing left.
        const char* base[] = {
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, SERVICO, UNIDADE) "
            "values (3, 1, 'MONTAGEM', 30, 0, 'S', 'SV')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, UNIDADE) values (4, 1, 'CADEIRA', 20, 3, 'UN')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, UNIDADE) values (5, 1, 'MESA', 50, 0, 'UN')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        Dados->ComitarConexao();
        // Built on the sale that the base SetUp prepares, so it has to come after that call.
        imp = std::make_unique<TImportacaoVenda>(*venda);
    }
    void TearDown() override
    {
        // The import works on *venda, so it is destroyed before the base TearDown runs.
        imp.reset();
        Fechamento::TearDown();
    }
    // Seeds a quote in state 'F', the one the import accepts and turns into 'I'. The header
    // discount is separate from the discounts of the lines, so a test can use either.
    void Orcamento(int codigo, double desconto, const std::vector<Linha>& linhas, int cliente = 7)
    {
        teste::Executar(direto, T("insert into ORCAMENTO (CODIGO, SITUACAO, OBS, FKVENDEDOR, FK_CLIENTE, DESCONTO) "
                                  "values (%1, 'F', 'entregar sabado', 1, %2, %3)").arg(codigo).arg(cliente).arg(desconto));
        int item = 0;
        for (const auto& l : linhas) {
            // For quote 41, item 1 gets code 4149 and item 2 gets 4148, so a copy ordered by
            // CODIGO would come out backwards in Itens().
            ++item;
            // Codes in reverse: the copy goes by ITEM.
            teste::Executar(direto, T("insert into ORCAMENTO_ITEM (CODIGO, FKORCAMENTO, FKPRODUTO, QTD, PRECO, DESCONTO, ITEM) "
                                      "values (%1, %2, %3, %4, %5, %6, %7)")
                                        .arg(codigo * 100 + 50 - item).arg(codigo).arg(l.produto).arg(l.qtd).arg(l.preco)
                                        .arg(l.desconto).arg(item));
        }
        Dados->ComitarConexao();
    }
    // Seeds a pre-sale in state 'F'. Its customer is 0, unlike the quote's 7, so the sale has to
    // fall back on the default customer. The items carry a SITUACAO of their own, and their codes
    // rise with ITEM: 3101, 3102 and so on for pre-sale 31.
    void PreVenda(int codigo, double desconto, const std::vector<Linha>& linhas)
    {
        teste::Executar(direto, T("insert into PRE_VENDA_MASTER (CODIGO, SITUACAO, FK_VENDEDOR, FK_CLIENTE, DESCONTO) "
                                  "values (%1, 'F', 1, 0, %2)").arg(codigo).arg(desconto));
        int item = 0;
        for (const auto& l : linhas) {
            ++item;
            teste::Executar(direto, T("insert into PRE_VENDA_DETALHE (CODIGO, FK_PRE_VENDA, ID_PRODUTO, QTD, PRECO, VDESCONTO, "
                                      "ITEM, SITUACAO) values (%1, %2, %3, %4, %5, %6, %7, 'F')")
                                        .arg(codigo * 100 + item).arg(codigo).arg(l.produto).arg(l.qtd).arg(l.preco)
                                        .arg(l.desconto).arg(item));
        }
        Dados->ComitarConexao();
    }
    // The trim drops any padding of the column, so the result compares equal to a single letter
    // and two of them can be joined, as in "FF".
    QString Situacao(const char* tabela, int codigo)
    {
        return teste::Ler(direto, T("select SITUACAO from %1 where CODIGO = %2").arg(T(tabela)).arg(codigo)).comoTexto().trimmed();
    }
    // The open sale's lines: product x quantity = total (discount).
    QString Itens()
    {
        // Two of product 1 at 10 with 1 off read "1x2=19.00(1.00)"; lines are parted by a space
        // and an empty sale gives an empty text. One comparison thus checks the products, their
        // order and their amounts. Components of a kit are not shown here, as they live in
        // VENDAS_COMPOSICAO.
        QStringList r;
        db::Consulta q(Dados->Transacao(), T("select ID_PRODUTO, QTD, TOTAL, VDESCONTO from VENDAS_DETALHE where FKVENDA = :V "
                                             "order by ITEM"));
        q.param(T("V"), V());
        for (q.executar(); !q.eof(); q.proximo())
            r << T("%1x%2=%3(%4)").arg(q.campo(0).comoInteiro()).arg(q.campo(1).comoReal())
                     .arg(q.campo(2).comoMoeda().ToStringPonto(2), q.campo(3).comoMoeda().ToStringPonto(2));
        return r.join(T(" "));
    }
    static QString Textos(const TResultadoImportacao& r)
    {
        // Messages are joined in the order they were raised, as "title: text | title: text", so
        // comparing the whole text also catches a message that is extra, lacking or out of place.
        QStringList t;
        for (const auto& m : r.mensagens)
            t << m.titulo + T(": ") + m.texto;
        return t.join(T(" | "));
    }
    std::unique_ptr<TImportacaoVenda> imp;
};

// A finished sale of this cash register with its finance.
qint64 VendaFinalizada(db::Conexao& c, qint64 codigo)
{
    // The values differ on purpose from those a reopening writes: user 3, lot 2 and FLAG_NFCE 'S'
    // must change, while register 4 stays. Nothing is committed on Dados here; the caller does
    // that after adding its own rows.
    teste::Executar(c, T("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL, SUBTOTAL, FK_CAIXA, TELA, FK_USUARIO, LOTE, "
                         "FLAG_NFCE) values (%1, 'F', 20, 20, 4, 'KALVO', 3, 2, 'S')").arg(codigo));
    teste::Executar(c, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, SITUACAO) "
                         "values (gen_id(GEN_VENDAS_DETALHE_ID, 1), %1, 1, 1, 2, 10, 20, 20, 'F')").arg(codigo));
    // One row in CAIXA and one in CRECEBER: the tests add the two counts, expecting 2 while the
    // finance stands and 0 once it is reversed.
    teste::Executar(c, T("insert into CAIXA (CODIGO, FKVENDA, ENTRADA) values (1, %1, 20)").arg(codigo));
    teste::Executar(c, T("insert into CRECEBER (CODIGO, FK_VENDA, VALOR) values (1, %1, 20)").arg(codigo));
    return codigo;
}

} // namespace

// Reopening is refused for four reasons, and no refusal may touch the sale, its finance or the
// open sale. Three of them come as an exception; the duplicate NFC-e comes as a message in the
// result.
TEST_F(Importacao, ReaberturaRecusada)
{
    const qint64 v = VendaFinalizada(direto, 500);
    struct Caso { const char* nome; const char* preparar; const char* erro; const char* aviso; const char* log; };
    // The order of the cases matters, because each one removes the obstacle of the one before. The
    // note and the return exist from the start: the sale is cancelled, then finished again with
    // the note still authorised, then the note becomes a duplicate, and at last it is deleted so
    // that the return alone blocks. This also shows which reason is reported first when several
    // apply.
    const Caso casos[] = {
        {"cancelada", "update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = 500", "Não é possível importar Pedido Cancelado",
         "", ""},
        {"NFC-e autorizada", "update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 500",
         "Já existe NFC-e gerada para esta venda!", "", ""},
        {"NFC-e em duplicidade", "update NFCE_MASTER set SITUACAO = 'D'", "",
         "Nota em duplicidade: A NFC-e nº 77, série 1, desta venda está em DUPLICIDADE",
         "| importacao recusada: NFC-e em duplicidade | venda 500 | NFC-e 77 serie 1"},
        {"devolucao", "delete from NFCE_MASTER", "Esta venda possui DEVOLUCAO vinculada (aberta ou finalizada).\r\n"
                                                 "Estorne/cancele a devolucao antes de importar a venda.",
         "", "| importacao recusada | a venda tem devolucao vinculada (aberta ou finalizada)"},
    };
    NFCe(v, "T");
    teste::Executar(direto, T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, SITUACAO) values (1, 500, 'A')"));
    const qint64 aberta = V();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::Executar(direto, T(c.preparar));
        Dados->ComitarConexao();
        // erro stays empty if nothing is thrown, so comparing it with "" also proves that the
        // refusal did not come as an exception. When one is thrown, r keeps its initial state,
        // with no messages and fechar false.
        QString erro;
        TResultadoImportacao r;
        try {
            r = imp->ReabrirVenda(v);
        } catch (const Exception& e) {
            erro = MensagemDaExcecao(e);
        }
        EXPECT_EQ(erro, T(c.erro));
        // Compared by its beginning, so the duplicate message may go on after the part given in
        // the table.
        EXPECT_EQ(Textos(r).left(T(c.aviso).size()), T(c.aviso));
        EXPECT_FALSE(r.fechar);
        // 'X' is the state of a reopened sale. The check cannot ask for 'F', since the first case
        // leaves the sale in 'C'.
        EXPECT_NE(Situacao("VENDAS_MASTER", 500), T("X"));
        EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = 500")), 1);
        EXPECT_EQ(V(), aberta);
        // An empty log text means that the case has no warning of its own to look for.
        if (*c.log) {
            EXPECT_EQ(Avisos(T(c.log)), 1);
        }
    }
    // Counted over the whole run: the duplicate and the return write one warning each, so the
    // total also proves that the cancelled and the authorised cases wrote none.
    EXPECT_EQ(Avisos(T("| importacao recusada")), 2);
}

// The billing module that cannot take the boletos back refuses the reversal: the sale stays
// finished with its finance, and the open sale stays where it was.
TEST_F(Importacao, EstornoRecusadoNaoMudaNada)
{
    const qint64 aberta = V();
    const qint64 v = VendaFinalizada(direto, 500);
    Dados->ComitarConexao();
    // The hook is shared by the whole process. Clearing it in a destructor keeps it from reaching
    // later tests even if this one leaves early.
    struct Restaurar {
        ~Restaurar() { LigacoesServicos().BaixarBoletosDaVenda = nullptr; }
    } restaurar;
    // Returning false is the refusal, and motivo becomes the start of the error shown to the user.
    LigacoesServicos().BaixarBoletosDaVenda = [](qint64, QString& motivo) {
        motivo = T("Boleto 12 ainda registrado no banco.");
        return false;
    };
    QString erro;
    try {
        imp->ReabrirVenda(v);
    } catch (const Exception& e) {
        erro = MensagemDaExcecao(e);
    }
    EXPECT_TRUE(erro.startsWith(T("Boleto 12 ainda registrado no banco.\r\n\r\nA venda NAO foi cancelada."))) << erro.toStdString();
    EXPECT_EQ(Situacao("VENDAS_MASTER", 500), T("F"));
    // A reopening that goes through turns this flag to 'N', so 'S' shows that the header was left
    // alone.
    EXPECT_EQ(Venda(v, "FLAG_NFCE").comoTexto(), T("S"));
    EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = 500")) + Contar("CAIXA", T("FKVENDA = 500")), 2);
    // The open sale is empty and a successful reopening would delete it; after a refusal it must
    // still exist.
    EXPECT_EQ(Contar("VENDAS_MASTER", T("CODIGO = %1").arg(aberta)), 1);
    EXPECT_EQ(V(), aberta);
}

// The whole path of a reopening: the finance is reversed, the empty open sale is removed, the
// finished sale becomes the current one and its header is taken over by the present session.
TEST_F(Importacao, VendaFinalizadaVoltaAoCaixa)
{
    const qint64 aberta = V(); // empty: the reopening clears it
    const qint64 v = VendaFinalizada(direto, 500);
    NFCe(v, "G"); // a draft does not lock
    // A third kind of finance row, so that the reversal is checked in PESSOA_CONTA as well as in
    // CAIXA and CRECEBER.
    teste::Executar(direto, T("insert into PESSOA_CONTA (CODIGO, FKPESSOA, FKVENDA, SAIDA) values (1, 7, 500, 20)"));
    // The list below is filtered from today to today, and VendaFinalizada sets no issue date.
    teste::Executar(direto, T("update VENDAS_MASTER set DATA_EMISSAO = current_date where CODIGO = 500"));
    Dados->ComitarConexao();
    // Runs the import list again on each call, so it can be compared before and after the
    // reopening. If the sale is not listed the text is empty, and the comparison fails without
    // reading a field of an empty result.
    const auto status = [&] {
        db::ConsultaDados q(Dados->Transacao());
        AtualizarLista(q, DadosDaFonte(TFonteImportacao::Pedido), {T("500"), QDate::currentDate(), QDate::currentDate()});
        return q.vazio() ? QString() : StatusDaVenda(q.campo(T("SITUACAO")).comoTexto(), q.campo(T("OBSERVACOES")).comoTexto(),
                                                     q.campo(T("NUMERO_NFCE")).comoInteiro()).texto;
    };
    EXPECT_EQ(status(), T("FINALIZADA"));
    const auto r = imp->ReabrirVenda(v);
    EXPECT_EQ(Textos(r), T("Pronto: Importação realizada com sucesso!"));
    EXPECT_TRUE(r.fechar);
    EXPECT_EQ(V(), v);
    EXPECT_EQ(venda->qryItem().quantidade(), 1);
    // Six header fields in one text: state, NFC-e flag, discount type, user, register and lot. The
    // user goes from 3 to 10 and the lot from 2 to 9, while register 4 is kept.
    EXPECT_EQ(T("%1 %2 %3 %4 %5 %6").arg(Situacao("VENDAS_MASTER", 500), Venda(v, "FLAG_NFCE").comoTexto(),
                                           Venda(v, "TIPO_DESCONTO").comoTexto())
                  .arg(Venda(v, "FK_USUARIO").comoInteiro()).arg(Venda(v, "FK_CAIXA").comoInteiro())
                  .arg(Venda(v, "LOTE").comoInteiro()),
              T("X N D 10 4 9"));
    EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = 500")) + Contar("CAIXA", T("FKVENDA = 500")) +
                  Contar("PESSOA_CONTA", T("FKVENDA = 500")),
              0);
    EXPECT_EQ(Contar("VENDAS_MASTER", T("CODIGO = %1").arg(aberta)), 0);
    EXPECT_EQ(status(), T("RESERVADA"));
}

// An exception thrown at antesDeReabrir reaches the caller, and the sale, both finance rows and
// the empty open sale are still there. Reversal and reopening stand or fall together: a sale left
// without its finance but still marked as finished would be lost money.
TEST_F(Importacao, FalhaNaReaberturaDeixaOFinanceiro)
{
    const qint64 aberta = V();
    const qint64 v = VendaFinalizada(direto, 500);
    Dados->ComitarConexao();
    imp->antesDeReabrir = [] { throw Exception(T("queda simulada")); };
    EXPECT_THROW(imp->ReabrirVenda(v), Exception);
    EXPECT_EQ(Situacao("VENDAS_MASTER", 500), T("F"));
    EXPECT_EQ(Contar("CRECEBER", T("FK_VENDA = 500")) + Contar("CAIXA", T("FKVENDA = 500")), 2);
    EXPECT_EQ(Contar("VENDAS_MASTER", T("CODIGO = %1").arg(aberta)), 1);
}

TEST_F(Importacao, OrcamentoComSerieEVendaComItens)
{
    // Product 2 is controlled by serial number and cannot be copied from a quote, which holds no
    // serial. The other two lines make 2 x 10 - 1 = 19 and 20, so the sale must total 39.
    Orcamento(41, 0, {{1, 2, 10, 1}, {2, 1, 900, 0}, {4, 1, 20, 0}});
    Orcamento(42, 0, {{2, 1, 900, 0}});
    // One item in the open sale is enough to refuse the import, and the quote must stay in 'F' so
    // that it can be tried again.
    Lancar(1, 1);
    auto r = imp->CopiarOrcamento(41);
    EXPECT_EQ(Textos(r), T("Atenção: Atenção! Não é possível importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!"));
    EXPECT_EQ(Situacao("ORCAMENTO", 41), T("F"));
    teste::Executar(direto, T("delete from VENDAS_DETALHE"));
    Dados->ComitarConexao();

    r = imp->CopiarOrcamento(41);
    EXPECT_EQ(Textos(r), T("Número de série: Ficaram de fora da importação os itens que controlam número de série: CELULAR. "
                           "Lance cada unidade no caixa, informando a série. | Pronto: Importação realizada com sucesso!"));
    EXPECT_EQ(Itens(), T("1x2=19.00(1.00) 4x1=20.00(0.00)"));
    EXPECT_EQ(Avisos(T("| importacao sem os itens com serie | CELULAR")), 1);
    // 'I' marks the quote as imported, which is what keeps it from being copied a second time
    // further down.
    EXPECT_EQ(Situacao("ORCAMENTO", 41), T("I"));
    EXPECT_EQ(Venda(V(), "FKORCAMENTO").comoInteiro(), 41);
    EXPECT_EQ(Venda(V(), "ID_CLIENTE").comoInteiro(), 7);
    EXPECT_EQ(Venda(V(), "OBSERVACOES").comoTexto(), T("entregar sabado"));
    EXPECT_EQ(Venda(V(), "TOTAL").comoMoeda().ToStringPonto(2), T("39.00"));
    // The copy takes the goods out of stock: three chairs less the one sold.
    EXPECT_DOUBLE_EQ(Estoque(4), 2);
    EXPECT_EQ(venda->qryItem().quantidade(), 2);

    // Twice in a row.
    r = imp->CopiarOrcamento(41);
    // The quote is already in 'I', yet the answer is about the items: the open sale is checked
    // before the quote is looked up. Once the sale is emptied, the same call answers that the
    // quote was not found.
    EXPECT_EQ(Textos(r), T("Atenção: Atenção! Não é possível importar ORÇAMENTO.\r+ Venda atual possui ITENS cadastrados!"));
    teste::Executar(direto, T("delete from VENDAS_DETALHE"));
    Dados->ComitarConexao();
    EXPECT_EQ(Textos(imp->CopiarOrcamento(41)), T("Nada encontrado: Orçamento não encontrado!"));

    // Only a serial item: nothing arrives and the quote can come later.
    r = imp->CopiarOrcamento(42);
    // Compared by its end, since other messages may come before this one.
    EXPECT_TRUE(Textos(r).endsWith(T("Atenção: Sem produtos para serem importados.\nImportação não efetuada."))) << Textos(r).toStdString();
    EXPECT_EQ(Situacao("ORCAMENTO", 42), T("F"));
    EXPECT_EQ(Itens(), T(""));
}

// With negative stock blocked, the two sources behave differently. A quote drops the whole line
// that does not fit and says so; a pre-sale cuts the line to what is in stock and drops it when
// nothing is left, without a message. Services go through in both.
TEST_F(Importacao, EstoqueBloqueado)
{
    teste::Executar(direto, T("update EMPRESA set BLOQUEAR_ESTOQUE_NEGATIVO = 'S'"));
    Orcamento(41, 0, {{4, 5, 20, 0}, {3, 3, 30, 0}});
    PreVenda(31, 0, {{4, 5, 20, 0}, {5, 1, 50, 0}, {3, 3, 30, 0}});
    auto r = imp->CopiarOrcamento(41);
    EXPECT_EQ(Textos(r), T("Atenção: Produto: CADEIRA\nEstoque Atual: 3,00\nQuantidade no Orçamento: 5,00\n"
                           "Não tem estoque suficiente. | Pronto: Importação realizada com sucesso!"));
    // Five chairs were asked for and three exist, so the line is left out whole. The stock stays
    // at three for the pre-sale that follows.
    EXPECT_EQ(Itens(), T("3x3=90.00(0.00)"));
    teste::Executar(direto, T("delete from VENDAS_DETALHE"));
    Dados->ComitarConexao();

    r = imp->CopiarPreVenda(31);
    EXPECT_EQ(Textos(r), T("Pronto: Importação realizada com sucesso!"));
    // The chairs are cut from five to three, 3 x 20 = 60, and the table with zero stock
    // disappears. The service keeps its three units despite a zero balance.
    EXPECT_EQ(Itens(), T("4x3=60.00(0.00) 3x3=90.00(0.00)"));
    EXPECT_EQ(Venda(V(), "OBSERVACOES").comoTexto(), T("Pré-venda: 31"));
    EXPECT_EQ(Venda(V(), "ID_CLIENTE").comoInteiro(), 1); // the default customer
    EXPECT_EQ(Venda(V(), "FK_PRE_VENDA").comoInteiro(), 31);
    EXPECT_EQ(Situacao("PRE_VENDA_MASTER", 31), T("I"));
    EXPECT_DOUBLE_EQ(Estoque(4), 0);
}

TEST_F(Importacao, DescontoDoCabecalhoFicaNosItens)
{
    struct Caso { const char* nome; bool preVenda; };
    for (const Caso& c : {Caso{"orcamento", false}, Caso{"pre-venda", true}}) {
        SCOPED_TRACE(c.nome);
        // The second case uses the same open sale, which has to be empty again or the import would
        // be refused.
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        Dados->ComitarConexao();
        if (c.preVenda) {
            PreVenda(31, 10, {{1, 2, 10, 0}, {4, 1, 30, 0}});
            imp->CopiarPreVenda(31);
        } else {
            Orcamento(41, 10, {{1, 2, 10, 0}, {4, 1, 30, 0}});
            imp->CopiarOrcamento(41);
        }
        // The header discount of 10 is spread by value: the lines are worth 20 and 30, so 10 over
        // 50 is 20% of each, giving 4 and 6.
        EXPECT_EQ(Itens(), T("1x2=16.00(4.00) 4x1=24.00(6.00)"));
        EXPECT_EQ(Venda(V(), "DESCONTO").comoMoeda().ToStringPonto(2), T("10.00"));
        // A later post recomputes from the items and keeps it.
        Lancar(1, 1);
        // The new item adds 10 to the 40 already there, for a total of 50. The discount survives
        // because it is now held by the items, 4 + 6; kept in the header alone it would be lost in
        // the new sum.
        EXPECT_EQ(Venda(V(), "DESCONTO").comoMoeda().ToStringPonto(2), T("10.00"));
        EXPECT_EQ(Venda(V(), "TOTAL").comoMoeda().ToStringPonto(2), T("50.00"));
    }
}

// A failure halfway through a copy must undo everything done up to then, for quotes and pre-sales
// alike: items, stock, source state and the link in the sale.
TEST_F(Importacao, FalhaNumItemNaoDeixaNada)
{
    Orcamento(41, 5, {{1, 1, 10, 0}, {4, 1, 20, 0}, {1, 2, 10, 0}});
    PreVenda(31, 5, {{1, 1, 10, 0}, {4, 1, 20, 0}});
    // Fails after the second item, the chair, so one line of goods has already been handled when
    // the copy breaks. The hook stays set for both calls below.
    imp->depoisDoItem = [](int n) {
        if (n == 2)
            throw Exception(T("queda simulada"));
    };
    EXPECT_THROW(imp->CopiarOrcamento(41), Exception);
    EXPECT_THROW(imp->CopiarPreVenda(31), Exception);
    EXPECT_EQ(Itens(), T(""));
    EXPECT_EQ(Situacao("ORCAMENTO", 41) + Situacao("PRE_VENDA_MASTER", 31), T("FF"));
    EXPECT_TRUE(Venda(V(), "FKORCAMENTO").nulo());
    // Back to the seeded three, so neither copy left its chair deducted.
    EXPECT_DOUBLE_EQ(Estoque(4), 3);
}

// The link to the pre-sale is the one step allowed to fail: the error goes to the log as a warning
// and the copy is still finished, with the pre-sale marked 'I' and FK_PRE_VENDA left null.
TEST_F(Importacao, VinculoDaPreVendaQueFalhaSegue)
{
    PreVenda(31, 0, {{1, 1, 10, 0}});
    imp->vincularPreVenda = [] { throw Exception(T("coluna ausente")); };
    const auto r = imp->CopiarPreVenda(31);
    EXPECT_EQ(Textos(r), T("Pronto: Importação realizada com sucesso!"));
    EXPECT_EQ(Itens(), T("1x1=10.00(0.00)"));
    EXPECT_EQ(Situacao("PRE_VENDA_MASTER", 31), T("I"));
    EXPECT_TRUE(Venda(V(), "FK_PRE_VENDA").nulo());
    EXPECT_EQ(Avisos(T("| vinculo da pre-venda nao gravado | coluna ausente")), 1);
}

TEST_F(Importacao, KitLevaSeusComponentes)
{
    teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, COMPOSICAO, UNIDADE) "
                              "values (6, 1, 'CESTA', 40, 10, 'S', 'UN')"));
    teste::Executar(direto, T("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 6, 1, 2)"));
    teste::Executar(direto, T("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 6, 4, 1)"));
    Orcamento(41, 0, {{6, 2, 40, 0}});
    imp->CopiarOrcamento(41);
    // The sale shows the kit as a single line at its own price; the components are recorded apart
    // and add nothing to the total.
    EXPECT_EQ(Itens(), T("6x2=80.00(0.00)"));
    QStringList r;
    db::Consulta q(Dados->Transacao(), T("select c.ID_PRODUTO, c.QTD from VENDAS_COMPOSICAO c join VENDAS_DETALHE d "
                                         "on d.CODIGO = c.FK_VENDA_DETALHE where d.FKVENDA = :V order by c.ID_PRODUTO"));
    q.param(T("V"), V());
    for (q.executar(); !q.eof(); q.proximo())
        r << T("%1x%2").arg(q.campo(0).comoInteiro()).arg(q.campo(1).comoReal());
    // Quantities are per kit, so two kits take 2 x 2 = 4 of product 1 and 2 x 1 = 2 of product 4.
    EXPECT_EQ(r.join(T(" ")), T("1x4 4x2"));
}

// A kit moves its components, never itself: with negative stock blocked its components are
// what the import checks, as at the counter, whatever the kit's own balance says.
TEST_F(Importacao, KitConfereOEstoqueDosComponentes)
{
    // The kit's own balance is zero, so a check on the kit itself would refuse every case. Each
    // kit takes one chair, which makes the chair stock the limit.
    const char* kit[] = {
        "update EMPRESA set BLOQUEAR_ESTOQUE_NEGATIVO = 'S'",
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, COMPOSICAO, UNIDADE) "
        "values (6, 1, 'CESTA', 40, 0, 'S', 'UN')",
        "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (1, 6, 1, 2)",
        "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (2, 6, 4, 1)",
        // A service in the kit never limits it.
        "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (3, 6, 3, 1)",
    };
    for (const char* s : kit)
        teste::Executar(direto, T(s));
    Orcamento(41, 0, {{6, 2, 40, 0}});
    Orcamento(42, 0, {{6, 5, 40, 0}});
    PreVenda(31, 0, {{6, 5, 40, 0}});
    PreVenda(32, 0, {{6, 1, 40, 0}, {1, 1, 10, 0}});
    struct Caso { const char* nome; bool preVenda; int codigo; const char* itens; const char* textos; double cadeiras; };
    // With three chairs, two kits fit and leave one. Five kits do not: the quote is refused and
    // the three stay, while the pre-sale is cut to three kits and uses them up. The last case
    // finds no chair, so the kit is dropped and the other product enters alone.
    const Caso casos[] = {
        {"orcamento que cabe", false, 41, "6x2=80.00(0.00)", "Pronto: Importação realizada com sucesso!", 1},
        {"orcamento que nao cabe", false, 42, "",
         "Atenção: Estoque insuficiente do componente \"CADEIRA\" para montar o kit. | "
         "Atenção: Sem produtos para serem importados.\nImportação não efetuada.", 3},
        {"pre-venda cortada", true, 31, "6x3=120.00(0.00)", "Pronto: Importação realizada com sucesso!", 0},
        {"pre-venda sem componente", true, 32, "1x1=10.00(0.00)", "Pronto: Importação realizada com sucesso!", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The composition rows point to VENDAS_DETALHE, so they are deleted first.
        teste::Executar(direto, T("delete from VENDAS_COMPOSICAO"));
        teste::Executar(direto, T("delete from VENDAS_DETALHE"));
        // Case 32 is not restocked: it depends on the case before it having left zero chairs, so
        // the two must stay in this order.
        if (c.codigo != 32)
            teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = 3 where CODIGO = 4"));
        Dados->ComitarConexao();
        const auto r = c.preVenda ? imp->CopiarPreVenda(c.codigo) : imp->CopiarOrcamento(c.codigo);
        EXPECT_EQ(Textos(r), T(c.textos));
        EXPECT_EQ(Itens(), T(c.itens));
        EXPECT_DOUBLE_EQ(Estoque(4), c.cadeiras);
    }
    EXPECT_EQ(Situacao("ORCAMENTO", 42), T("F"));
}
