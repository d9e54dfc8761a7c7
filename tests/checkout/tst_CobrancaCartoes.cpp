// The card charge of the conclusion: the line rules as tables, then over a store database with
// the TEF window on the stand-in library, read back from the library's journal.

#include "LojaDaCobranca.h"
#include "ModuloDeTeste.h"
#include "checkout/uCobrancaCartoes.h"
#include "checkout/uFechaVenda.h"

using namespace kalvo;
using L = teste::LojaDoFechamento;

namespace {

// Expected messages hold accents, so the literals are decoded as UTF-8.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(RegrasDaCobranca, CodigoECondicaoPorTipo)
{
    struct Caso {
        const char* tipo;
        int financiamento, parcelas; // the form's
        const char* codigo;
        int fin, parc;
        bool perguntaFin, perguntaParc;
    };
    const Caso casos[] = {
        {"C", 1, 6, "03", 1, 6, false, true}, // at sight: the instalment menu is skipped later
        {"C", 0, 6, "03", 0, 6, true, true},    {"C", 2, 1, "03", 2, 1, false, false},
        {"C", 1, 0, "03", 1, 1, false, false}, // a form without instalments charges one
        {"E", 3, 6, "04", 1, 1, false, false},  {"E", 0, 1, "04", 99, 1, false, false},
        {"I", 0, 1, "05", 99, 1, false, false}, {"R", 2, 4, "06", 0, 1, false, false},
        {"O", 0, 1, "06", 0, 1, true, false}, // a voucher asks when its form has no financing
        {"P", 0, 1, "06", 0, 1, true, false},   {"A", 0, 3, "", 0, 3, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.financiamento) + "/" + std::to_string(c.parcelas));
        EXPECT_EQ(CodigoTefDoTipo(QString::fromLatin1(c.tipo)), QString::fromLatin1(c.codigo));
        const TCondicaoDaLinha r = CondicaoDaLinha(QString::fromLatin1(c.tipo), c.financiamento, c.parcelas);
        EXPECT_EQ(r.Financiamento, c.fin);
        EXPECT_EQ(r.Parcelas, c.parc);
        EXPECT_EQ(r.PerguntaFinanciamento, c.perguntaFin);
        EXPECT_EQ(r.PodePerguntarParcelas, c.perguntaParc);
    }
}

TEST(RegrasDaCobranca, OpcoesDosMenus)
{
    EXPECT_EQ(OpcoesDeFinanciamento(),
              QStringList({" 1 - A VISTA", " 2 - Parcelado Emissor", " 3 - Parcelado Estabelecimento"}));
    // The labels count from one while a menu's answer counts from zero, so answer 3 means four
    // instalments. The first label alone is singular, and zero instalments give an empty menu.
    EXPECT_EQ(OpcoesDeParcelas(3), QStringList({"1 - (1x) Parcela", "2 - (2x) Parcelas", "3 - (3x) Parcelas"}));
    EXPECT_TRUE(OpcoesDeParcelas(0).isEmpty());
}

// Adds the sale and the payment screen to the store fixture. A test writes its payment lines
// first, scripts the library and the menu answers, then charges and reads the journal, the rows
// and the messages.
class Cobranca : public teste::LojaDaCobranca {
protected:
    TFechaVenda& Fv()
    {
        // Built on first use, so a test can insert its lines beforehand, and kept afterwards, so a
        // second charge in the same test runs on the same sale object.
        if (!fv)
            fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
        return *fv;
    }
    // A new charge object each time: what carries over to the next conclusion lives in the sale,
    // the TEF window and the database.
    bool Cobrar() { return TCobrancaCartoes(Fv(), Chamadas()).CobrarCartoes(); }
    void TearDown() override
    {
        // The sale is released before the base class takes down what it works on.
        fv.reset();
        LojaDaCobranca::TearDown();
    }
    int log(const char* texto) { return teste::LinhasDoLog(T("Fechamento"), T(texto)); }

    // The payment screen that charges through the logic, as the form does.
    struct TelaQueCobra : teste::TelaDePagamentoDeTeste {
        // Must be set before a conclusion that reaches the cards, since calling an empty
        // std::function throws.
        std::function<bool()> cobrar;
        bool CobrarCartoes(const QString&) override { return cobrar(); }
    } tela;
    std::unique_ptr<TFechaVenda> fv;
};

// What each line asks and what reaches the library: card kind, financing bits and instalments.
TEST_F(Cobranca, MenusEDiarioPorLinha)
{
    // A menu is recorded as its title, a bar and the options joined by slashes; the financing menu
    // also carries the shortcut mark.
    const QString financiamento = T("Selecione o Tipo de Financiamento| 1 - A VISTA/ 2 - Parcelado Emissor/ 3 - "
                                    "Parcelado Estabelecimento [atalhos]");
    const QString seis = T("Selecione Quantidade de Parcelas|1 - (1x) Parcela/2 - (2x) Parcelas/3 - (3x) Parcelas/"
                           "4 - (4x) Parcelas/5 - (5x) Parcelas/6 - (6x) Parcelas");
    // escolhas holds the zero-based answers given to the menus in order; menus lists the ones
    // expected to open.
    struct Caso {
        const char* nome;
        int forma;
        const char* tipo;
        const char* financiamentoDaForma; // null: none
        int parcelasDaForma;
        std::deque<int> escolhas;
        QStringList menus;
        const char *cartao, *financiado, *parcelas;
    };
    // Financing reaches the library as bits, so the three options become 1, 2 and 4. A form with
    // null or "0" asks. Choosing at sight skips the instalment menu and sends 1 even though the
    // form allows six, and a debit form set to "2" still goes at sight.
    const Caso casos[] = {
        {"credito a vista", L::kCredito, "C", "1", 6, {}, {}, "1", "1", "1"},
        {"credito pelo emissor", L::kCredito, "C", nullptr, 6, {1, 3}, {financiamento, seis}, "1", "2", "4"},
        {"credito pela loja", L::kCredito, "C", "0", 6, {2, 5}, {financiamento, seis}, "1", "4", "6"},
        {"credito a vista escolhido", L::kCredito, "C", nullptr, 6, {0}, {financiamento}, "1", "1", "1"},
        {"debito", kDebitoTef, "E", "2", 1, {}, {}, "2", "1", "1"},
        {"debito sem financiamento", kDebitoTef, "E", nullptr, 1, {}, {}, "2", "1", "1"},
        {"refeicao pergunta e vai a vista", kRefeicao, "R", nullptr, 1, {1}, {financiamento}, "4", "1", "1"},
    };
    // Every card is declined, so no case ends with an approved line or an issued invoice.
    Roteiro("fim\tnegada\n");
    int codigo = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The journal would otherwise still hold the previous case's sale, and exactly one is
        // expected.
        QFile::remove(pasta->arquivo("diario.txt"));
        teste::Executar(direto, T("delete from VENDAS_FPG"));
        // The form's values change between cases while the sale object stays the same, so the
        // charge has to read them afresh.
        teste::Executar(
            direto, T("update FORMA_PAGAMENTO set TIPO_FINANCIAMENTOTEF = %1, PARCELAS = %2 where CODIGO = %3")
                        .arg(c.financiamentoDaForma ? T("'%1'").arg(QLatin1String(c.financiamentoDaForma)) : T("null"))
                        .arg(c.parcelasDaForma)
                        .arg(c.forma));
        // A new line number for each case shows, through the fiscal reference checked below, that
        // the transaction belongs to this line.
        Linha(++codigo, c.forma, c.tipo, "40");
        escolhas = c.escolhas;
        menus.clear();
        avisos.clear();
        EXPECT_FALSE(Cobrar()); // declined
        EXPECT_EQ(menus, c.menus);
        const auto vendas = Vendas();
        ASSERT_EQ(vendas.size(), 1u);
        const auto p = vendas[0];
        // A parameter that was not sent reads as empty text, so the comparison fails with a
        // message instead of at() throwing.
        const auto valor = [&](int info) { return p.count(info) ? p.at(info) : QString(); };
        EXPECT_EQ(valor(PWINFO_CARDTYPE), QLatin1String(c.cartao));
        EXPECT_EQ(valor(PWINFO_FINTYPE), QLatin1String(c.financiado));
        EXPECT_EQ(valor(PWINFO_INSTALLM), QLatin1String(c.parcelas));
        // The amount travels in cents, without a separator: 40.00 becomes 4000.
        EXPECT_EQ(valor(PWINFO_TOTAMNT), "4000");
        EXPECT_EQ(valor(PWINFO_FISCALREF), QString::number(codigo));
        EXPECT_EQ(avisos, QStringList{T("Atenção|A transação TEF falhou. A finalização da venda foi interrompida.")});
    }
}

// Lines the charge refuses before the library: nothing reaches it, and the charge answers false.
TEST_F(Cobranca, RecusasAntesDoTef)
{
    struct Caso {
        const char* nome;
        int forma;
        const char* tipo;
        QStringList avisos;
    };
    // The refusals end differently: the unknown type is reported and then counted as a failed
    // transaction, the form marked for both TEFs stays pending, and the POS has a message of its
    // own.
    const Caso casos[] = {
        {"tipo A",
         kCartaoA,
         "A",
         {T("Atenção|Tipo de pagamento TEF não reconhecido: A"),
          T("Atenção|A transação TEF falhou. A finalização da venda foi interrompida.")}},
        {"dois TEFs",
         kDoisTefs,
         "C",
         {T("Cartão pendente|Ainda há pagamento em cartão nesta venda sem transação aprovada.\r\n\r\nConclua de novo "
            "para cobrar, ou troque a forma desse valor. Se a forma estiver marcada para os dois TEFs (PayGo e "
            "SuperTEF), deixe só um no cadastro da forma de pagamento.")}},
        {"POS", kPos, "C", {T("Atenção|Cartão no POS (SuperTEF) ainda não está disponível neste caixa.")}},
    };
    int codigo = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::Executar(direto, T("delete from VENDAS_FPG"));
        Linha(++codigo, c.forma, c.tipo, "100");
        avisos.clear();
        EXPECT_FALSE(Cobrar());
        EXPECT_EQ(avisos, c.avisos);
        EXPECT_TRUE(Vendas().empty());
        // A refused line must stay unmarked, or a later conclusion would skip it as already
        // charged.
        EXPECT_EQ(Coluna(codigo, "FEZ_TEF"), "N");
    }
    // Of the three refusals, just one logs a pending charge.
    EXPECT_EQ(log("cobranca de cartao pendente | venda 10 | linhas 1"), 1);
}

// Leaving a menu is the operator's cancel: nothing charged, no message, the conclusion stopped.
TEST_F(Cobranca, MenuDeixadoParaAConclusao)
{
    teste::Executar(direto, T("update FORMA_PAGAMENTO set TIPO_FINANCIAMENTOTEF = null where CODIGO = 2"));
    Linha(100, L::kCredito, "C", "100");
    // Goes through the real conclusion, which calls the screen, which calls the charge; a false
    // answer sends the operator back to the payments.
    tela.cobrar = [this] { return Cobrar(); };
    // A menu that finds the queue empty counts as left. With no answers the financing menu is
    // left; with {1} the financing is answered and the instalment menu is left.
    const std::deque<int> casos[] = {{}, {1}}; // the financing left; then the instalments
    for (const auto& c : casos) {
        SCOPED_TRACE(c.size());
        escolhas = c;
        menus.clear();
        EXPECT_EQ(Fv().btnConcluirClick(), TFechaVenda::TFimDaConclusao::Pagamento);
        // Each answer accounts for one menu, and the one that was left adds one more.
        EXPECT_EQ(menus.size(), int(c.size()) + 1)
            << tela.textosDosAvisos().join(u'\n').toStdString() << tela.falhas.join(u'\n').toStdString();
        EXPECT_TRUE(Vendas().empty());
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
        EXPECT_TRUE(tela.avisos.empty());
    }
    // Once for each of the two cancelled conclusions.
    EXPECT_EQ(log("cobranca cancelada pelo operador | venda 10 | linha 100"), 2);
    EXPECT_EQ(log("o TEF nao concluiu a transacao"), 2);
}

// A charged line is skipped; a declined card ends the loop and the approved one stays approved,
// unconfirmed, for the next conclusion.
TEST_F(Cobranca, RecusadoParaOLacoEOAprovadoFica)
{
    // This line is already marked as charged, so it must not reach the library, yet its 10 still
    // counts as paid below.
    Linha(99, L::kCredito, "C", "10", "S");
    Linha(100, L::kCredito, "C", "50");
    Linha(101, kDebitoTef, "E", "30");
    Linha(102, kDebitoTef, "E", "10");
    int pagamentos = 0;
    antesDoPagamento = [&] {
        if (++pagamentos == 2)
            Roteiro("fim\tnegada\n");
    };
    EXPECT_FALSE(Cobrar());
    const auto vendas = Vendas();
    ASSERT_EQ(vendas.size(), 2u);
    EXPECT_EQ(vendas[0].at(PWINFO_FISCALREF), "100");
    EXPECT_EQ(vendas[1].at(PWINFO_FISCALREF), "101");
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    EXPECT_FALSE(Coluna(100, "NSU").isEmpty());
    EXPECT_EQ(Coluna(101, "FEZ_TEF"), "N");
    EXPECT_EQ(Coluna(102, "FEZ_TEF"), "N");
    EXPECT_TRUE(Confirmacoes().isEmpty());
    EXPECT_TRUE(emissoes.empty());
    EXPECT_EQ(FrmTef->StatusVenda, stsEmPagamento);
    // The total covers the four lines, 10 + 50 + 30 + 10. Paid is the 10 charged earlier plus the
    // approved 50.
    EXPECT_EQ(FrmTef->FTotalVenda.ToString(), T("100,00"));
    EXPECT_EQ(FrmTef->FTotalPago.ToString(), T("60,00"));

    // The next conclusion charges the rest, then issues and confirms both.
    Roteiro("fim\taprovada\n");
    emitir = [this] { Situacao("F"); };
    EXPECT_TRUE(Cobrar());
    EXPECT_EQ(Vendas().size(), 4u);
    EXPECT_EQ(emissoes, std::vector<int>{0});
    EXPECT_EQ(Confirmadas(), 3);
}

TEST_F(Cobranca, TefQueNaoIniciaNadaCobra)
{
    Linha(100, L::kCredito, "C", "100");
    Roteiro("init\t-1\n");
    EXPECT_FALSE(Cobrar());
    // The start failure is the only message: the general one about a failed transaction does not
    // follow.
    EXPECT_EQ(avisos, QStringList{T("erro|Falha|Falha crítica ao inicializar o TEF. A operação será cancelada.")});
    EXPECT_TRUE(Vendas().empty());
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
}

// The NFC-e issued once the whole card amount was approved: the transactions confirmed when the
// issue closed the sale, whatever it raised; undone while the sale stays open, and then charged
// again by the next conclusion.
TEST_F(Cobranca, EmissaoDentroDaCobranca)
{
    struct Caso {
        const char* nome;
        const char* situacao; // after the issue
        bool falha;
        bool resultado;
        bool confirmou;
        const char* fezTef;
    };
    // The sale's situation after the issue decides, not the exception: the second case throws with
    // the sale closed, and its cards are still confirmed. In the third the sale stays open, so
    // both are undone and their lines freed.
    const Caso casos[] = {
        {"autorizada ou rejeitada: a venda fechada", "F", false, true, true, "S"},
        {"falha depois da autorizacao", "F", true, true, true, "S"},
        {"falha antes do envio", "X", true, false, false, "N"},
    };
    const QString parou = T("Atenção|A NFC-e não foi emitida e as transações TEF desta venda foram desfeitas. Conclua "
                            "de novo para cobrar os cartões.");
    int codigo = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(pasta->arquivo("diario.txt"));
        QFile::remove(pasta->arquivo("impressora.log"));
        Situacao("X");
        teste::Executar(direto, T("delete from VENDAS_FPG"));
        Linha(++codigo, L::kCredito, "C", "60");
        Linha(++codigo, kDebitoTef, "E", "40");
        avisos.clear();
        emissoes.clear();
        // The situation is stored before the exception, imitating an issue that failed after, or
        // before, it closed the sale.
        emitir = [&] {
            Situacao(c.situacao);
            if (c.falha)
                throw Exception(T("Erro ao transmitir venda: sem resposta"));
        };
        EXPECT_EQ(Cobrar(), c.resultado);
        EXPECT_EQ(emissoes, std::vector<int>{0}); // the issue before any confirmation
        EXPECT_EQ(Confirmadas(), c.confirmou ? 2 : 0);
        EXPECT_EQ(Desfeitas(), c.confirmou ? 0 : 2);
        // The two lines of a case carry consecutive numbers, so codigo - 1 is the credit and
        // codigo the debit.
        EXPECT_EQ(Coluna(codigo - 1, "FEZ_TEF"), c.fezTef);
        EXPECT_EQ(Coluna(codigo, "FEZ_TEF"), c.fezTef);
        // The store's receipt comes out for confirmed transactions; those undone print nothing.
        EXPECT_EQ(Impresso().count("EnviarStringDevice(COMPROVANTE[LF]VIA ESTABELECIMENTO"), c.confirmou ? 2 : 0);
        EXPECT_EQ(avisos, c.resultado ? QStringList() : QStringList{parou});
        if (c.resultado)
            continue;
        // Given back: the next conclusion charges both again and issues.
        emitir = [this] { Situacao("F"); };
        avisos.clear();
        EXPECT_TRUE(Cobrar());
        // Two undone transactions and two new ones; the confirmations count the new pair alone.
        EXPECT_EQ(Vendas().size(), 4u);
        EXPECT_EQ(Confirmadas(), 2);
        EXPECT_EQ(Coluna(codigo, "FEZ_TEF"), "S");
    }
    // Comes from the case that throws with the sale closed; an issue that ends normally does not
    // write it.
    EXPECT_EQ(log("TEF confirmado com a venda fechada"), 1);
}

// A failure nobody expected: logged with both totals, shown, and the transactions undone only
// while the sale is still open.
TEST_F(Cobranca, FalhaInesperadaDesfazSoComAVendaAberta)
{
    const struct {
        const char* situacao;
        int desfeitas;
        const char* fezTef;
    } casos[] = {{"X", 2, "N"}, {"F", 0, "S"}};
    // Both cases answer false and confirm nothing. They differ in the undoing: with the sale
    // closed, the approved transactions and the line's mark are left as they are.
    int codigo = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.situacao);
        QFile::remove(pasta->arquivo("diario.txt"));
        Situacao("X");
        teste::Executar(direto, T("delete from VENDAS_FPG"));
        Linha(++codigo, L::kCredito, "C", "60");
        Linha(++codigo, kDebitoTef, "E", "40");
        avisos.clear();
        int pagamentos = 0;
        antesDoPagamento = [&] {
            // The first card goes through untouched, so there is an approved transaction to undo
            // when the second one fails.
            if (++pagamentos != 2)
                return;
            Situacao(c.situacao);
            // Makes the failure strike while the second card is being saved, outside the failures
            // the TEF reports by itself.
            FrmTef->antesDoCommitDoCartao = [] {
                FrmTef->antesDoCommitDoCartao = nullptr;
                throw Exception(T("disco cheio"));
            };
        };
        EXPECT_FALSE(Cobrar());
        EXPECT_EQ(avisos,
                  QStringList{T("erro|Falha|Ocorreu um erro inesperado no processo de pagamento: disco cheio")});
        EXPECT_EQ(Desfeitas(), c.desfeitas);
        EXPECT_EQ(Confirmadas(), 0);
        EXPECT_EQ(Coluna(codigo - 1, "FEZ_TEF"), c.fezTef);
        EXPECT_TRUE(emissoes.empty());
    }
    // The cards add up to 60 + 40 = 100.00, but the TEF total stops at 60.00 because the second
    // was not added before the failure.
    EXPECT_EQ(log("falha no TEF | cartao 100.00 | tef 60.00 | "), 2);
}

// The program died between the approval and the confirmation: the TEF's start undoes the card
// and frees its line, and the next conclusion charges it again.
TEST_F(Cobranca, QuedaDesfeitaNaPartidaCobraDeNovo)
{
    Linha(100, L::kCredito, "C", "100");
    ASSERT_TRUE(Dados->InicializaTef());
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(100), {}, {}, 100));
    const QString nsu = Coluna(100, "NSU");
    LiberarFrmTef(); // the power goes
    // Starting again finds the unconfirmed transaction and reverses it before any new charge,
    // which is why the line reads "N" next.
    ASSERT_TRUE(Dados->InicializaTef());
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
    // Exactly one reversal is sent, with the code for an automatic undo after a power failure.
    EXPECT_EQ(Confirmacoes().filter(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_REV_PWR_AUT)).size(), 1);

    emitir = [this] { Situacao("F"); };
    EXPECT_TRUE(Cobrar());
    // The reversed sale and the new one.
    EXPECT_EQ(Vendas().size(), 2u);
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    // A different NSU proves that the line holds a new transaction and not the reversed one.
    EXPECT_NE(Coluna(100, "NSU"), nsu);
    EXPECT_EQ(Confirmadas(), 1);
}

} // namespace
