// The outcome page's actions over a store database, the screen's calls recorded: the order and
// its copies, finishing without a note, the automatic outcome by the terminal's FLAG, the drawer.

#include "ComponenteDeTeste.h"
#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "nfe/services/KvNFe.h"

using namespace kalvo;
using teste::T;

namespace {

// Drives the outcome page with each of its bound calls replaced by a lambda that counts or
// records, so a test reads what the page asked for instead of watching a printer, a drawer or the
// Sefaz. The tests write the terminal and company rows first and only then let D() build the page.
class Desfecho : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (2, 'PIX', 'I', 'S')"));
        Item(1, kRefri, "1", "10", "10");
        Totais("10", "0", "0", "10");
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (1, 10, 1, 'D', 10, 'N')"));
        // This line is worth nothing on purpose of the tests: closing the sale has to drop it,
        // which Linhas() shows by going from 2 to 1.
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) values (2, 10, 2, 'I', 0, 'N')"));
        nfe::teste::Configurar(kv);
        auto& e = ch.Emissao;
        e.Escolher = [this](const QString& titulo, const QString&, const QStringList&, const QString&) {
            perguntas << titulo;
            return escolha;
        };
        e.Confirmar = [this](const QString&, const QString& texto) {
            perguntas << texto;
            return confirma;
        };
        e.MostrarAviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        // Information goes to the same list as the warnings, so avisos holds both in the order
        // they were shown, each as "title | text".
        e.MostrarInfo = e.MostrarAviso;
        e.MostrarProgresso = [this](const QString& texto, int) { progresso << texto; };
        e.FecharTela = [this] { ++fechada; };
        e.PrepararImpressora = [this](TImpressaoNFCe i) { impressoras.push_back(i); };
        e.ConfigurarNFe = [] {};
        e.SefazEmOperacao = [] { return true; };
        // Plays an issue that went through: the send is counted and the sale is left finished in
        // the database, so the page carries on with a sale already in F.
        e.EnviarNFCe = [this] {
            ++enviadas;
            exec(T("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = 10"));
        };
        ch.AbrirGaveta = [this] { ++gaveta; };
        // An empty answer means printed; a text is the error the page has to show. The tests set
        // it through resposta, which RelatorioDoPedido answers with too.
        ch.ImprimirDAV = [this] {
            ++davs;
            return resposta;
        };
        ch.ImprimirTickets = [this] { ++tickets; };
        ch.RelatorioDoPedido = [this](TImpressaoNFCe i) {
            relatorios.push_back(i);
            return resposta;
        };
        ch.ResumoDosPagamentos = [] { return T("DINHEIRO 10,00"); };
    }
    // Built on first use and kept, so several clicks in one test act on the same page and on its
    // vFinalizou. A loop calls desfecho.reset() to give its next case a new page.
    TDesfechoDaVenda& D()
    {
        if (!desfecho)
            desfecho = std::make_unique<TDesfechoDaVenda>(Fechamento(), kVenda, ch, &kv);
        return *desfecho;
    }
    // Takes a raw "COLUMN = value" list and has no where clause, so every terminal row gets it.
    void Terminal(const QString& sets) { exec(T("update VENDAS_TERMINAIS set %1").arg(sets)); }
    QString Situacao() { return ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = 10")).comoTexto().trimmed(); }
    qint64 Linhas() { return ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = 10")).comoInteiro(); }

    nfe::TKvNFe kv;
    TChamadasDoDesfecho ch;
    // Declared after kv and ch and so destroyed before them, because the page is built with ch and
    // with the address of kv.
    std::unique_ptr<TDesfechoDaVenda> desfecho;
    int escolha = 0, fechada = 0, enviadas = 0, gaveta = 0, davs = 0, tickets = 0;
    bool confirma = false;
    QString resposta; // what the DAV or the order report answers
    QStringList perguntas, avisos, progresso;
    std::vector<TImpressaoNFCe> impressoras, relatorios;
};

TEST_F(Desfecho, PedidoPelaImpressoraDoTerminal)
{
    struct Caso {
        const char* nome;
        const char* terminal;
        const char* segundaVia; // EMPRESA.SEGUNDA_VIA_NFCE
        bool confirma;
        int davs, tickets;
        std::vector<TImpressaoNFCe> relatorios;
        QStringList perguntas;
        // The payment summary expected in FORMA_PAGAMENTO; null means the column stays empty, as
        // it does when the order goes out through the DAV and not through the report.
        const char* resumo;
        const char* resposta = "";
        QStringList avisos = {};
    };
    const QString segunda = T("Deseja Imprimir Segunda Via NFC-e?");
    const QString semImpressora = T("Nenhuma impressora configurada. Verifique as configurações do terminal.");
    // NVIAS = 3 prints three copies and asks nothing. NVIAS = 1 with the company's second copy on
    // asks once, and a yes gives 1 + 1 = 2. Tickets come out once however many copies there are.
    // With a printer error the copies stop at the first one, so three asked still count 1.
    const Caso casos[] = {
        {"bobina, tres vias, nunca pergunta", "TIPOIMPRESSORA = '2', NVIAS = 3", "S", true, 3, 1, {}, {}, nullptr},
        {"uma via pergunta a segunda", "TIPOIMPRESSORA = '2', NVIAS = 1", "S", true, 2, 1, {}, {segunda}, nullptr},
        {"segunda via recusada", "TIPOIMPRESSORA = '2', NVIAS = 1", "S", false, 1, 1, {}, {segunda}, nullptr},
        {"sem segunda via na empresa", "TIPOIMPRESSORA = '2', NVIAS = 1", "N", true, 1, 1, {}, {}, nullptr},
        {"vias em branco: uma", "TIPOIMPRESSORA = '2', NVIAS = null", "N", true, 1, 1, {}, {}, nullptr},
        // the printer stays off: said once, no second copy asked, the sale still closes
        {"impressora desligada", "TIPOIMPRESSORA = '2', NVIAS = 3", "S", true, 1, 1, {}, {}, nullptr,
         "Erro ao imprimir!", {T("Falha | Erro ao imprimir!")}},
        {"desligada numa via", "TIPOIMPRESSORA = '2', NVIAS = 1", "S", true, 1, 1, {}, {}, nullptr,
         "Erro ao imprimir!", {T("Falha | Erro ao imprimir!")}},
        {"A4 no relatorio", "TIPOIMPRESSORA = '1'", "S", true, 0, 0, {TImpressaoNFCe::A4}, {}, "DINHEIRO 10,00"},
        {"80 mm no relatorio", "TIPOIMPRESSORA = '3'", "S", true, 0, 0, {TImpressaoNFCe::Grafico}, {}, "DINHEIRO 10,00"},
        {"80 mm sem impressora", "TIPOIMPRESSORA = '3'", "S", true, 0, 0, {TImpressaoNFCe::Grafico}, {},
         "DINHEIRO 10,00", "Nenhuma impressora configurada. Verifique as configurações do terminal.",
         {T("Atenção | ") + semImpressora}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The case before closed the sale and may have stored a summary; both are put back, or
        // this case would pass on what the last one left.
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', FORMA_PAGAMENTO = null where CODIGO = 10"));
        Terminal(T(c.terminal));
        exec(T("update EMPRESA set SEGUNDA_VIA_NFCE = '%1'").arg(T(c.segundaVia)));
        desfecho.reset();
        davs = tickets = fechada = 0;
        relatorios.clear();
        perguntas.clear();
        avisos.clear();
        confirma = c.confirma;
        resposta = T(c.resposta);
        D().cxPedidoClick();
        EXPECT_EQ(avisos, c.avisos);
        EXPECT_EQ(davs, c.davs);
        EXPECT_EQ(tickets, c.tickets);
        EXPECT_EQ(relatorios, c.relatorios);
        EXPECT_EQ(perguntas, c.perguntas);
        EXPECT_EQ(ler(T("select FORMA_PAGAMENTO from VENDAS_MASTER where CODIGO = 10")).comoTexto(),
                  c.resumo ? T(c.resumo) : QString());
        EXPECT_TRUE(D().vFinalizou());
        EXPECT_FALSE(D().ClicouPedido);
        // An order is not a fiscal note: the emission type must end as OFF and the module must be
        // told not to send to the Sefaz.
        EXPECT_EQ(D().Emissao().TipoEmissao, T("OFF"));
        EXPECT_EQ(Dados->vEnviarSefa, T("N"));
        EXPECT_EQ(Situacao(), T("F"));
        EXPECT_EQ(fechada, 1);
    }
    // the order's progress hides the closing's own steps
    EXPECT_FALSE(progresso.contains(T("Venda finalizada")));
    EXPECT_TRUE(progresso.contains(T("Imprimindo o pedido")));
}

TEST_F(Desfecho, DestinoDoPedidoEGaveta)
{
    // IMPRIME = 'S' is what brings up the question about the order's destination, whose answer
    // comes from escolha: -1 for Esc, 1 for WhatsApp, 2 for no printing.
    Terminal(T("IMPRIME = 'S', TIPOIMPRESSORA = '2', NVIAS = 1, USAGAVETA = 'S'"));
    // Esc at the question: nothing printed, nothing closed, the drawer shut
    escolha = -1;
    D().cxPedidoClick();
    EXPECT_EQ(perguntas, QStringList{T("Pedido")});
    // None of the three counters can go below zero, so a sum of 0 proves each of them is 0.
    EXPECT_EQ(davs + gaveta + fechada, 0);
    EXPECT_FALSE(D().vFinalizou());
    EXPECT_EQ(Situacao(), T("X"));
    EXPECT_EQ(Linhas(), 2);

    // "Sem imprimir": closed without paper, the drawer still opens
    escolha = 2;
    // Still the page that Esc left open; a click given up must not keep the next one from closing
    // the sale.
    D().cxPedidoClick();
    EXPECT_EQ(davs, 0);
    EXPECT_EQ(gaveta, 1);
    EXPECT_EQ(Situacao(), T("F"));
    EXPECT_EQ(Linhas(), 1); // the zero PIX line went

    // WhatsApp without its sending says so and still closes
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    // The sale was set back to X by hand but the page is the one that already finished, so this
    // also shows that a further order click closes the sale again.
    escolha = 1;
    avisos.clear();
    D().cxPedidoClick();
    EXPECT_EQ(davs, 0);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(T("WhatsApp"))) << avisos[0].toStdString();
    EXPECT_EQ(Situacao(), T("F"));
}

TEST_F(Desfecho, FinalizarPerguntaAntes)
{
    confirma = false;
    D().cxFinalizarClick();
    EXPECT_FALSE(D().vFinalizou());
    EXPECT_EQ(Situacao(), T("X"));
    EXPECT_EQ(fechada, 0);
    EXPECT_EQ(perguntas, QStringList{T("Finalizar esta venda sem emitir nota fiscal?")});
    // A refusal leaves one line in the log, which is the only trace of it, since neither the sale
    // nor the screen changes.
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("desfecho recusado na confirmacao")), 1);

    confirma = true;
    D().cxFinalizarClick();
    EXPECT_TRUE(D().vFinalizou());
    EXPECT_EQ(Situacao(), T("F"));
    EXPECT_EQ(fechada, 1);
    // The list is not cleared after the refused click, so finding just these three steps also
    // proves that the refusal reported no progress.
    EXPECT_EQ(progresso, (QStringList{T("Gravando a venda"), T("Conferindo as formas de pagamento"), T("Venda finalizada")}));
}

TEST_F(Desfecho, AutomaticoPelaFlagDoTerminal)
{
    struct Caso {
        const char* nome;
        const char* terminal;
        const char* cartaoAuto; // EMPRESA.TRANSMITIR_CARTAO_AUTO
        const char* telaPedido;
        int enviadas, davs;
        bool finalizou;
    };
    // With FLAG = 'N' the note is sent when TEF and POS are off, and nothing happens when both are
    // on along with the automatic card sending. 'P' prints the order, 'F' asks and finishes, and a
    // blank flag does nothing unless vTelaPEDIDO is "S", which prints the order.
    const Caso casos[] = {
        {"N sem TEF emite sem F4", "FLAG = 'N', USA_TEF = 'N', USA_POS = 'N'", "S", "", 1, 0, true},
        {"P imprime o pedido", "FLAG = 'P', NVIAS = 1", "N", "", 0, 1, true},
        {"F pergunta e finaliza", "FLAG = 'F'", "N", "", 0, 0, true},
        {"vazio nada faz", "FLAG = ''", "N", "", 0, 0, false},
        {"tela de pedido imprime", "FLAG = ''", "N", "S", 0, 1, true},
        {"TEF, POS e cartao automatico: nada", "FLAG = 'N', USA_TEF = 'S', USA_POS = 'S'", "S", "", 0, 0, false},
    };
    // Only the "F" case depends on this yes; without it that sale would stay open.
    confirma = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
        // Notes of an earlier case are cleared, the detail rows before the master they belong to.
        exec(T("delete from NFCE_DETALHE"));
        exec(T("delete from NFCE_MASTER"));
        // The first call sets a common base and the second lays the case's own columns over it, so
        // a case that does not name USA_TEF or USA_POS runs with them null rather than with the
        // last case's values.
        Terminal(T("TIPOIMPRESSORA = '2', USA_TEF = null, USA_POS = null"));
        Terminal(T(c.terminal));
        exec(T("update EMPRESA set TRANSMITIR_CARTAO_AUTO = '%1'").arg(T(c.cartaoAuto)));
        desfecho.reset();
        enviadas = davs = 0;
        D().vTelaPEDIDO = T(c.telaPedido);
        D().DesfechoAutomatico();
        EXPECT_EQ(enviadas, c.enviadas);
        EXPECT_EQ(davs, c.davs);
        EXPECT_EQ(D().vFinalizou(), c.finalizou);
        // zero lines go whatever the flag
        EXPECT_EQ(Linhas(), 1);
    }
}

TEST_F(Desfecho, F4DepoisDoAutomaticoNaoPergunta)
{
    Terminal(T("FLAG = 'N', IMPRIME = 'S'"));
    D().DesfechoAutomatico();
    ASSERT_EQ(enviadas, 1);
    EXPECT_EQ(perguntas, QStringList{T("NFC-e")});
    // Cleared once, before both later attempts, so the empty list checked at the end covers the
    // click and the second automatic run together.
    perguntas.clear();
    D().cxTransmitirClick();
    // a later automatic run does nothing either
    D().DesfechoAutomatico();
    EXPECT_EQ(enviadas, 1);
    EXPECT_TRUE(perguntas.isEmpty());
    // One log line for the two later attempts: only one of them reports that the note was already
    // issued, while neither sends again.
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("emissao ja feita neste fechamento")), 1);
}

} // namespace
