// The settlement receipts and their second copies, the aging report and the sales and
// purchase history window, offscreen, over a store database.
#include "TelasDeTeste.h"

#include "people/telas/uParametros.h"
#include "people/telas/uPosicaoReceber.h"
#include "people/telas/uReciboReceber.h"
#include "people/uBaixaReceber.h"
#include "people/uBaixaReceberLote.h"
#include "people/uHistoricoVendas.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uRelatorioHtml.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Day, month and four-digit year, the form in which the receipts print dates.
QString Ddmm(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A text that holds a date or time placeholder is replaced whole, not just at the placeholder:
// "Impresso em [DATE]" keeps none of its words. Case does not matter, as [time] shows, and the
// returned number counts the texts changed, here two of three.
TEST(SegundaVia, MarcaOsTextosDeDataOuHora)
{
    TLayoutRelatorio l;
    l.CarregarDoTexto(R"({"nome": "R", "pagina": {"papel": "bobina80"}, "bandas": [
        {"tipo": "titulo", "nome": "T", "altura": 10, "objetos": [
            {"tipo": "texto", "nome": "a", "x": 0, "y": 0, "largura": 70, "altura": 4, "texto": "Impresso em [DATE]"},
            {"tipo": "texto", "nome": "b", "x": 0, "y": 4, "largura": 70, "altura": 4, "texto": "hora [time]"},
            {"tipo": "texto", "nome": "c", "x": 0, "y": 8, "largura": 70, "altura": 4, "texto": "RECIBO"}]}]})",
                      QStringLiteral("R.json"));
    EXPECT_EQ(MarcarSegundaVia(l, QDate(2026, 3, 5)), 2);
    EXPECT_EQ(l.Objeto(QStringLiteral("a"))->texto, QStringLiteral("RECEBIDO EM 05/03/2026 - 2ª VIA"));
    EXPECT_EQ(l.Objeto(QStringLiteral("b"))->texto, QStringLiteral("RECEBIDO EM 05/03/2026 - 2ª VIA"));
    EXPECT_EQ(l.Objeto(QStringLiteral("c"))->texto, QStringLiteral("RECIBO"));
}

// Catches the prepared receipt where it would be shown, so the tests can read its text without a
// viewer.
class RecibosNoBanco : public TelasNoBanco {
protected:
    void SetUp() override
    {
        TelasNoBanco::SetUp();
        // The receipts are built from layout files, and one test below overwrites the file it
        // needs, so they are put in place for every test.
        instalarLayouts();
        // titulos grows with each receipt shown, while textos holds the latest one alone, its
        // pages joined by line breaks. The lambda keeps a pointer to this fixture.
        LigacoesReciboReceber().Exibir = [this](const TRelatorioPreparado& r, const QString& titulo) {
            titulos << titulo;
            QStringList t;
            for (size_t p = 0; p < r.paginas.size(); ++p)
                t << r.Textos(p);
            textos = t.join(u'\n');
        };
    }
    void TearDown() override
    {
        // The hook outlives the fixture, so it is cleared before the base class takes things down;
        // left in place it would write into an object that no longer exists.
        LigacoesReciboReceber().Exibir = nullptr;
        TelasNoBanco::TearDown();
    }
    // 50.00 of a 100.00 title with 2.00 of interest, taken three days ago by ANA.
    qint64 receber()
    {
        // Leaves 100 + 2 - 50 = 52 open on title 1 and returns the code of the receipt.
        titulo(1, "100");
        TBaixaReceber b(*dados);
        b.AbrirTitulo(1);
        b.Recebimento().fkPlano = 3;
        b.Recebimento().juros = Currency::FromInt(2);
        b.Recebimento().valorRecebido = Currency::FromInt(50);
        // A date other than today's lets the tests tell the day of the payment from the day of the
        // printing.
        b.Recebimento().data = QDate::currentDate().addDays(-3);
        return b.Gravar();
    }
    // Runs f and returns the message of the exception it throws, or an empty text if it ends
    // normally. Comparing the result with a message therefore also fails when nothing was thrown.
    QString falha(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    QStringList titulos;
    QString textos;
};

TEST_F(RecibosNoBanco, ReciboESegundaViaDeUmaBaixa)
{
    const qint64 rec = receber();
    // Changed after the receipt was stored, so the stored user ANA and the current user BETO can
    // be told apart in the two prints.
    dados->vUsuario = QStringLiteral("BETO"); // another operator prints the copy
    MostrarReciboBaixa(rec);
    // 102,00 is the title with its interest, 50,00 the amount received and 52,00 what is left.
    for (const char* t : {"RECIBO DE PAGAMENTO", "LOJA BOA", "MARIA", "102,00", "50,00", "52,00", "CAIXA GERAL", "BETO"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << "\n" << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Impresso em ") + Ddmm(QDate::currentDate())));
    EXPECT_FALSE(textos.contains(QStringLiteral("2ª VIA")));

    SegundaViaBaixa(rec);
    // The mark carries the date of the payment, three days back, where the first print carried
    // today's.
    EXPECT_TRUE(textos.contains(QStringLiteral("RECEBIDO EM ") + Ddmm(QDate::currentDate().addDays(-3)) + QStringLiteral(" - 2ª VIA")))
        << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("ANA"))); // the receipt's own user
    EXPECT_FALSE(textos.contains(QStringLiteral("BETO")));
    // One receipt and one second copy. The call for 999 below must fail with a message the
    // operator can act on.
    EXPECT_EQ(titulos.size(), 2);
    EXPECT_EQ(falha([] { SegundaViaBaixa(999); }),
              QStringLiteral("O recebimento 999 não foi encontrado. Atualize a lista e tente de novo."));
}

TEST_F(RecibosNoBanco, SegundaViaDeUmLote)
{
    // Two titles of 100 for the same client; 150 is received for the batch, so the receipt shows
    // 200,00 and 150,00 and lists both documents.
    titulo(1, "100", 0, "S");
    titulo(2, "100", 0, "S");
    TBaixaReceberLote l(*dados, 7);
    l.Abrir();
    l.Lote().fkPlano = 3;
    l.Lote().fkConta = 1;
    l.Lote().fkFpg = 1;
    l.Lote().totalRecebido = Currency::FromInt(150);
    const qint64 lote = l.Gravar();
    SegundaViaLote(lote, 7);
    for (const char* t : {"RECIBO DE PAGAMENTO EM LOTE", "D1, D2", "200,00", "150,00", "MARIA", "ANA"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << "\n" << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("RECEBIDO EM ") + Ddmm(QDate::currentDate()) + QStringLiteral(" - 2ª VIA")));
    // The client exists but batch 77 does not, and the message has to name the batch.
    EXPECT_EQ(falha([] { SegundaViaLote(77, 7); }),
              QStringLiteral("O lote de recebimento 77 não foi encontrado. Atualize a lista e tente de novo."));
}

TEST_F(RecibosNoBanco, ModeloSemMarcaImprimeEAvisa)
{
    const qint64 rec = receber();
    // Overwrites the installed layout after the payment is stored. The new one has no date or time
    // text, so there is nothing for the second copy to mark.
    QFile f(pasta->arquivo(QStringLiteral("Relatorio/RelReciboBobina.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"nome": "RelReciboBobina", "pagina": {"papel": "bobina80"}, "bandas": [
        {"tipo": "resumo", "nome": "S", "altura": 10, "objetos": [
            {"tipo": "texto", "nome": "v", "x": 0, "y": 0, "largura": 70, "altura": 4,
             "texto": "Recebido [frxDBRecibo.\"VALOR_RECEBIDO\"]", "formato": "#,##0.00"}]}]})");
    // Closing writes out what is still buffered; the report would otherwise read an incomplete
    // layout.
    f.close();
    // The log may already hold such lines, so the test compares the count before and after and
    // expects one more.
    const int antes = LinhasDoLog(QStringLiteral("Financeiro"), QStringLiteral("segunda via do recibo sem a marca"));
    SegundaViaBaixa(rec);
    // The whole text is compared, so the receipt prints with its amount and without any mark.
    EXPECT_EQ(textos, QStringLiteral("Recebido 50,00"));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Financeiro"), QStringLiteral("segunda via do recibo sem a marca")), antes + 1);
}

// The HTML builder reads through the module and hands the page to a viewer that records it.
class RelatoriosHtml : public TelasNoBanco {
protected:
    void SetUp() override
    {
        // dados, which the hooks below use, belongs to the base class, so its SetUp runs first.
        TelasNoBanco::SetUp();
        // A reference to the shared hooks, so the assignments below reach the report builder and
        // stay until TearDown resets them.
        auto& l = LigacoesRelatorioHtml();
        l.Transacao = [this] { return &dados->Transacao(); };
        // The page arrives as a file; it is read at once and kept as text for the assertions. The
        // third argument is not used here.
        l.Exibir = [this](const QString& arquivo, const QString& titulo, std::function<void()>) {
            QFile f(arquivo);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            paginas << QString::fromUtf8(f.readAll());
            titulos << titulo;
        };
        // The waiting notice is replaced by functions that do nothing, so no window of that kind
        // gets in the way.
        l.MostrarEspera = [](const QString&) {};
        l.FecharEspera = [] {};
    }
    void TearDown() override
    {
        // The hooks point to this fixture and its transaction, so they are all reset before the
        // base class closes the store.
        LigacoesRelatorioHtml() = {};
        TelasNoBanco::TearDown();
    }
    // The texts of the program's dialogs shown meanwhile, each closed at once.
    QStringList comDialogos(const std::function<void()>& f)
    {
        QStringList vistos;
        QTimer t;
        t.setInterval(20);
        // A modal dialog holds f() until it closes, but its event loop still runs timers. Every 20
        // ms this looks for the active dialog, notes its labels and closes it, so f() can go on; a
        // second dialog would be caught by a later tick.
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Nothing modal is open yet, or it is not a QDialog: wait for the next tick.
            if (!d)
                return;
            QStringList partes;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    partes << l->text();
            vistos << partes.join(u'|');
            d->reject();
        });
        // The timer starts before f(), since the call may not return while a dialog is open. It is
        // local, so it stops when the function ends.
        t.start();
        f();
        return vistos;
    }
    QStringList paginas, titulos;
};

TEST_F(RelatoriosHtml, PosicaoDeRecebiveisAbreOuAvisa)
{
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (8, 'JOAO')"));
    // The third argument sets the days of delay. Title 3 is then handed to JOAO, which leaves
    // MARIA with 100 + 40 = 140, JOAO with 500 in the range above 90 days, and 640 overall.
    titulo(1, "100", 10);
    titulo(2, "40", 0);
    titulo(3, "500", 95);
    exec(QStringLiteral("update CRECEBER set FKCLIENTE = 8 where CODIGO = 3"));
    TPosicaoReceber::Emitir(1);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Posição de Recebíveis")});
    const QString& p = paginas[0];
    for (const char* t : {"Saldo em aberto por cliente e por faixa de atraso, na data de hoje", "Mais de 90 dias",
                          "Responsável pela cobrança", "JOAO", "MARIA", "500,00", "140,00", "640,00"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(t))) << t;
    // Both names were found just above, so neither position is -1 and the comparison really is
    // about order.
    EXPECT_LT(p.indexOf(QStringLiteral("JOAO")), p.indexOf(QStringLiteral("MARIA"))); // largest total first

    // Company 2 has no titles, so the report must answer with a dialog and produce no page; the
    // count of pages stays at 1.
    const QStringList vistos = comDialogos([] { TPosicaoReceber::Emitir(2); });
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].contains(QStringLiteral("Não há título em aberto nesta empresa."))) << vistos[0].toStdString();
    EXPECT_EQ(paginas.size(), 1);
}

class HistoricoNaTela : public RelatoriosHtml {
protected:
    void SetUp() override
    {
        RelatoriosHtml::SetUp();
        // Both suppliers are marked as not being clients, which lets a test check that they stay
        // out of the client list.
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI, FORN) values (9, 'ATACADO', 'N', 'S')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI, FORN) values (10, 'DISTRIBUIDORA', 'N', 'S')"));
        exec(QStringLiteral("insert into VENDEDORES (CODIGO, NOME) values (1, 'PEDRO')"));
    }
    // Opens the window the way a caller would. The type and the starting code are set before it is
    // shown, because the first activation uses them to fill and choose.
    std::unique_ptr<TFrmParametros> mostrar(const char* vtipo, qint64 inicial = 0)
    {
        auto f = std::make_unique<TFrmParametros>();
        caixas.ligar(f->caixas);
        f->vtipo = QString::fromLatin1(vtipo);
        f->CodigoInicial = inicial;
        f->show();
        // The activation is sent by hand, so the filling does not depend on the offscreen platform
        // activating the window.
        QEvent ativar(QEvent::WindowActivate);
        QApplication::sendEvent(f.get(), &ativar);
        return f;
    }
};

TEST_F(HistoricoNaTela, OTipoEscolheListasTituloEOrdens)
{
    struct Caso {
        const char* vtipo;
        bool clientes, vendedores, fornecedores;
        const char* titulo;
        const char* ordens;
        const char* foco;
    };
    const Caso casos[] = {
        {"1", true, false, false, "Vendas por Cliente", "DATA VALOR", "cpCliente"},
        {"2", false, true, false, "Vendas por Vendedor", "DATA VALOR", "cpVendedor"},
        {"3", false, false, true, "Histórico de Compras", "EMISSÃO ENTRADA VALOR", "cpFornecedor"},
        {"4", true, true, false, "Histórico de Vendas", "DATA VALOR", "cpCliente"},
        {"9", false, false, false, "Vendas por Cliente", "DATA VALOR", "cpOrdem"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.vtipo);
        auto f = mostrar(c.vtipo);
        EXPECT_EQ(f->cpCliente->isVisible(), c.clientes);
        EXPECT_EQ(f->lblCliente->isVisible(), c.clientes);
        EXPECT_EQ(f->cpVendedor->isVisible(), c.vendedores);
        EXPECT_EQ(f->cpFornecedor->isVisible(), c.fornecedores);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f->pnCabecalhoPar->Titulo(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f->cpOrdem->Itens().join(u' '), QString::fromUtf8(c.ordens));
        EXPECT_EQ(f->cpOrdem->ItemIndex(), 0);
        EXPECT_EQ(f->width(), 640);
        // The focus may sit on an inner part of a field, so the search climbs through the parents
        // until the expected name turns up. Reaching null means the focus is somewhere else and
        // the check fails.
        QWidget* foco = f->focusWidget();
        while (foco && foco->objectName() != QLatin1String(c.foco))
            foco = foco->parentWidget();
        EXPECT_TRUE(foco);
    }
}

TEST_F(HistoricoNaTela, PrimeiraAtivacaoEscolheOCodigoEOMes)
{
    // Code 10 must select DISTRIBUIDORA, the third entry: the list opens with the row that stands
    // for all.
    auto f = mostrar("3", 10);
    EXPECT_EQ(f->cpFornecedor->Itens(), (QStringList{QStringLiteral("<todos os fornecedores>"), QStringLiteral("ATACADO"),
                                                     QStringLiteral("DISTRIBUIDORA")}));
    EXPECT_EQ(f->cpFornecedor->Texto(), QStringLiteral("DISTRIBUIDORA"));
    EXPECT_EQ(f->cpCliente->Itens(), (QStringList{QStringLiteral("<todos os clientes>"), QStringLiteral("MARIA")}));
    EXPECT_EQ(f->cpVendedor->Itens(), (QStringList{QStringLiteral("<Todos os vendedores>"), QStringLiteral("PEDRO")}));
    const QDate hoje = QDate::currentDate();
    // The period starts as the first of this month up to today, but its fields stay disabled until
    // the box is ticked.
    EXPECT_EQ(f->cpDtIni->Data(), QDate(hoje.year(), hoje.month(), 1));
    EXPECT_EQ(f->cpDtFim->Data(), hoje);
    EXPECT_FALSE(f->cpDtIni->isEnabled());
    f->chkPeriodo->setChecked(true);
    EXPECT_TRUE(f->cpDtIni->isEnabled());
    EXPECT_TRUE(f->cpDtFim->isEnabled());
    // Later activations refill the lists and keep the choice by text, not the start values.
    f->cpFornecedor->SetItemIndex(1);
    f->cpDtIni->SetData(QDate(2020, 1, 1));
    // The new name sorts before ATACADO and pushes it from position 1 to 2. Keeping the position
    // instead of the text would silently switch the choice to another supplier.
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI, FORN) values (11, 'AAA FORNECE', 'N', 'S')"));
    QEvent ativar(QEvent::WindowActivate);
    QApplication::sendEvent(f.get(), &ativar);
    EXPECT_EQ(f->cpFornecedor->Itens().size(), 4);
    EXPECT_EQ(f->cpFornecedor->Texto(), QStringLiteral("ATACADO"));
    EXPECT_EQ(f->cpDtIni->Data(), QDate(2020, 1, 1));
    // The code must follow the refilled list as well: ATACADO is still 9 at its new position.
    EXPECT_EQ(TFrmParametros::CodigoEscolhido(f->cpFornecedor), 9);
}

TEST_F(HistoricoNaTela, F4GeraAsComprasOuAvisa)
{
    // One purchase, from supplier 9; DISTRIBUIDORA is left without any for the second half of the
    // test.
    exec(QStringLiteral("insert into COMPRA (ID, STATUS, FORNECEDOR, DTEMISSAO, DTENTRADA, NR_NOTA, SUBTOTAL, TOTAL) values "
                        "(1, 'F', 9, '2026-11-28', '2026-12-02', '10', 50, 50)"));
    auto f = mostrar("3", 9);
    QTest::keyClick(f->cpDtIni, Qt::Key_F4); // the window sees F4 before the date field
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Histórico de Compras")});
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Fornecedor: ATACADO   |   Sem filtro de período")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("50,00")));
    // F4 must not also reach the date field and open its calendar.
    EXPECT_FALSE(f->cpDtIni->Aberto());

    f->cpFornecedor->SetItemIndex(2); // DISTRIBUIDORA has no entry
    QTest::keyClick(f.get(), Qt::Key_F4);
    // Still the one page from before: an empty result gives a message and no report.
    EXPECT_EQ(paginas.size(), 1);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Sem resultado"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Nenhuma compra encontrada com esses filtros."));
    // Escape is pressed while a field has the key, and it must still close the window.
    QTest::keyClick(f->cpOrdem, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

} // namespace
