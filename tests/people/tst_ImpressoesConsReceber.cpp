// The receivables browser's printouts offscreen over its 30 titles: the carnê of the marked
// titles on our two layouts, and the order of a title's sale with its refusals.
#include "ApoioDialogo.h"
#include "GravacaoDeTeste.h"
#include "TitulosReceberDeTeste.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "people/telas/uCarneReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/telas/uImpressoesConsReceber.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Literals with accents such as "Carnê" have to be read as UTF-8; Latin-1 would turn each accented
// letter into two characters.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Joins the text of all the labels, so a test can look for a title or message without knowing
// which label holds it.
QString TextosDoDialogo(TFormDialogo* f)
{
    QStringList t;
    for (QLabel* l : f->findChildren<QLabel*>())
        t << l->text();
    return t.join(u'|');
}

// The dialog shown while acao runs, closed at once; empty when none came up.
QString DialogoDe(const std::function<void()>& acao)
{
    // Responder must be alive while acao runs, because the dialog is answered from inside that
    // call, and the inner block ends it before the text is returned. If several dialogs came up,
    // the text of the last answered would remain.
    QString visto;
    {
        Responder r([&](TFormDialogo* f) {
            visto = TextosDoDialogo(f);
            f->reject();
        });
        acao();
    }
    return visto;
}

// Runs the real browser form, but catches what it would show or print: prepared carnês go to
// carnes, and requests for a sale's order go to pedidos.
class ImpressoesConsReceber : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        InserirTitulosDoBrowser([this](const QString& sql) { exec(sql); });
        // The store name, this note and the seller JOAO set below are later looked for in the text
        // of the printed carnê.
        exec(S(
            "update EMPRESA set FANTASIA = 'LOJA BOA', OBS_CARNE = 'PAGUE EM DIA E GANHE DESCONTO' where CODIGO = 1"));
        exec(S("insert into VENDEDORES (CODIGO, NOME) values (3, 'JOAO')"));
        exec(S("update CRECEBER set ID_VENDEDOR = 3"));
        // KALVO_RELATORIOS has to name the folder with the two layouts, or the set-up stops here
        // and the test body does not run. TearDown still runs then, with form empty.
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        ASSERT_FALSE(origem.isEmpty());
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir().mkpath(pasta->arquivo(S("Relatorio")));
        for (const QString& n : {S("Carne.json"), S("CarneBobina.json")})
            ASSERT_TRUE(QFile::copy(origem + u'/' + n, pasta->arquivo(S("Relatorio/")) + n));
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
        // LigacoesCarneReceber() is shared beyond this fixture, and the function stored there
        // captures this, so TearDown has to remove it. Each report shown is kept in order of
        // request.
        LigacoesCarneReceber().Exibir = [this](const TRelatorioPreparado& r, const QString&) { carnes.push_back(r); };
        TAcoesConsReceber acoes;
        acoes.carne = [](TfrmConsReceber& f) { CarneDoConsReceber(f); };
        // The two functions stand for A4 and for the receipt roll. Each records the sale and the
        // address option, so "A4 50 0" is sale 50 without the address. The roll one also returns
        // an error text, empty when printing went well.
        acoes.pedido = [this](TfrmConsReceber& f) {
            PedidoDoConsReceber(f, {[this](qint64 v, bool e) { pedidos << QStringLiteral("A4 %1 %2").arg(v).arg(e); },
                                    [this](qint64 v, bool e) {
                                        pedidos << QStringLiteral("bobina %1 %2").arg(v).arg(e);
                                        return erroDaBobina;
                                    }});
        };
        form = std::make_unique<TfrmConsReceber>(nullptr, acoes);
        // With these two doing nothing, no search is started or stopped behind a test; the tests
        // call Filtrar or CartaoClick when they want the list loaded.
        form->ReiniciarBusca = [] {};
        form->PararBusca = [] {};
        // A child widget counts as visible only while its parents are shown, so painelVisivel
        // depends on this.
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the data module it works on still exists and the global still
        // points to it.
        form.reset();
        LigacoesCarneReceber().Exibir = nullptr;
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // The module's own query, the same one the browser works on, so moving in it changes the title
    // that F6 and the order button act on.
    db::ConsultaDados& lista() { return dados->Conjuntos().qryCR; }
    // Writes the mark straight to the table. Tests call it before Filtrar or CartaoClick, so the
    // list is loaded with the marks in place.
    void marcar(const char* codigos)
    {
        exec(S("update CRECEBER set FLAG = 'S' where CODIGO in (%1)").arg(QLatin1String(codigos)));
    }
    // A failed ASSERT leaves only this helper; the test records the failure and carries on with
    // whatever row is current.
    void irPara(qint64 codigo) { ASSERT_TRUE(lista().localizar(S("CODIGO"), codigo)) << codigo; }
    // Gives null when the form has no panel of that name, which painelVisivel treats as not
    // visible.
    TPainelImpressaoReceber* painel(const char* nome) { return form->findChild<TPainelImpressaoReceber*>(S(nome)); }
    bool painelVisivel(const char* nome) { return painel(nome) && painel(nome)->isVisible(); }
    // The documents a carnê lists, in order.
    static QStringList documentos(const TRelatorioPreparado& r)
    {
        // Picks the texts of the object memoDoc from page to page. Comparing the whole list checks
        // which titles were printed, their order and that none came twice.
        QStringList d;
        for (size_t p = 0; p < r.paginas.size(); ++p)
            for (const TTextoPreparado& t : r.paginas[p].textos)
                if (t.objeto == QLatin1String("memoDoc"))
                    d << t.texto;
        return d;
    }
    static QStringList textos(const TRelatorioPreparado& r)
    {
        QStringList t;
        for (size_t p = 0; p < r.paginas.size(); ++p)
            t << r.Textos(p);
        return t;
    }
    // Saved for a look when KALVO_AMOSTRAS names a folder.
    static void amostra(const TRelatorioPreparado& r, const QString& nome)
    {
        const QString destino = qEnvironmentVariable("KALVO_AMOSTRAS");
        if (destino.isEmpty() || r.paginas.empty())
            return;
        // Samples are drawn at 150 dots per inch, about 5.9 per millimetre: an A4 page of 210 x
        // 297 mm becomes 1240 x 1753 pixels. Only the first page is saved.
        const double pontosPorMm = 150 / 25.4;
        const QSizeF mm = r.paginas[0].tamanho;
        QImage img(int(mm.width() * pontosPorMm), int(mm.height() * pontosPorMm), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        DesenharPagina(p, r.paginas[0], pontosPorMm);
        // The painter has to finish with the image before it is saved.
        p.end();
        img.save(destino + u'/' + nome);
    }

    // Saves a picture of the whole browser, under the same condition as the report samples:
    // KALVO_AMOSTRAS must be set.
    void janela(const QString& nome)
    {
        if (const QString destino = qEnvironmentVariable("KALVO_AMOSTRAS"); !destino.isEmpty())
            form->grab().save(destino + u'/' + nome);
    }

    std::unique_ptr<TfrmConsReceber> form;
    std::vector<TRelatorioPreparado> carnes;
    QStringList pedidos;
    // Given back by the roll printing function; a test sets it to imitate a printer that does not
    // answer.
    QString erroDaBobina;
};

// F6 decides by the current title: one partly received is refused with a dialog, one wholly open
// brings up the panel. Whether anything is marked is looked at later, when the panel is asked to
// print.
TEST_F(ImpressoesConsReceber, CarneSoDeTituloInteiramenteEmAberto)
{
    // A query that was never opened stands for a list with no title selected.
    db::ConsultaDados fechada(dados->Transacao());
    EXPECT_EQ(RecusaDoCarne(fechada), S("Selecione o título do qual você quer o carnê."));

    // "A VENCER": 6 is partly received, 4 and 12 open and marked.
    form->CartaoClick(1);
    marcar("4, 12");
    form->Filtrar();
    struct Caso {
        qint64 titulo;
        const char* recusa; // empty: the panel
    };
    const Caso casos[] = {
        {6, "Este título já tem recebimento lançado: o carnê só sai de título inteiramente em aberto. Estorne o "
            "recebimento antes, na aba Parcelas recebidas."},
        {4, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo);
        irPara(c.titulo);
        const QString dialogo = DialogoDe([&] { QTest::keyClick(form.get(), Qt::Key_F6); });
        // An empty text selects the other branch, where the panel must open without any dialog.
        if (*c.recusa) {
            EXPECT_TRUE(dialogo.contains(S("Carnê"))) << dialogo.toStdString();
            EXPECT_TRUE(dialogo.contains(S(c.recusa))) << dialogo.toStdString();
            EXPECT_FALSE(painelVisivel("pnlCarne"));
        } else {
            EXPECT_EQ(dialogo, QString());
            ASSERT_TRUE(painelVisivel("pnlCarne"));
            EXPECT_EQ(painel("pnlCarne")->lblTitulo->text(), S("Impressão | Carnê"));
            // 4 and 12 are marked on this card, but another card has none.
            form->CartaoClick(2);
            const QString vazio = DialogoDe([&] { painel("pnlCarne")->btnVisualizar->Click(); });
            EXPECT_TRUE(vazio.contains(TextoCarneSemMarcados())) << vazio.toStdString();
            form->CartaoClick(1);
            // Changing cards loads another list, so the current title has to be found again.
            irPara(c.titulo);
            painel("pnlCarne")->btnSair->Click();
            EXPECT_FALSE(painelVisivel("pnlCarne"));
        }
    }
    // Neither the refusal nor the attempt with no marks may get as far as showing a report.
    EXPECT_TRUE(carnes.empty());
}

// The carnê takes the titles that are both on the current card and marked, in the order of the
// list. By due date that gives 7, 22 and 9, due three, two and one days ago, although they were
// marked in another order.
TEST_F(ImpressoesConsReceber, CarneDosMarcadosDoCartaoPelaOrdemDaLista)
{
    struct Caso {
        int cartao, coluna;
        const char* parametro;
    };
    // The heading line joins the card and the sort column, and its leading space is part of the
    // expected text.
    const Caso casos[] = {
        {3, crVencimento, " SITUAÇÃO:VENCIDAS | ORDENADO: Vencimento"},
        {1, crValor, " SITUAÇÃO:A VENCER | ORDENADO: Valor"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ParametroDoCarne(c.cartao, c.coluna), S(c.parametro));

    // Overdue and open: 7 (3 days), 22 (2 days), 9 (1 day); 4 is marked but not yet due, 14 is
    // overdue but not marked.
    marcar("9, 7, 22, 4");
    form->CartaoClick(3);
    form->dbGrid1TitleClick(crVencimento);
    const int listados = lista().quantidade();
    // The last of the three is made current, so a carnê that started from the selected row would
    // miss the other two.
    irPara(9);
    EXPECT_EQ(DialogoDe([&] { QTest::keyClick(form.get(), Qt::Key_F6); }), QString());
    ASSERT_TRUE(painelVisivel("pnlCarne"));
    janela(S("cons_receber_carne.png"));
    // Both layouts are asked for from the same open panel, so carnes[0] is the A4 one and
    // carnes[1] the roll.
    painel("pnlCarne")->btnVisualizar->Click();
    painel("pnlCarne")->btnBobina->Click();
    ASSERT_EQ(carnes.size(), size_t(2));
    const char* nomes[] = {"Carne", "CarneBobina"};
    for (size_t i = 0; i < carnes.size(); ++i) {
        SCOPED_TRACE(nomes[i]);
        const TRelatorioPreparado& r = carnes[i];
        EXPECT_EQ(r.nome, QLatin1String(nomes[i]));
        EXPECT_EQ(documentos(r), (QStringList{S("D7"), S("D22"), S("D9")}));
        const QStringList t = textos(r);
        EXPECT_TRUE(t.contains(S(" SITUAÇÃO:VENCIDAS | ORDENADO: Vencimento"))) << t.join(u'|').toStdString();
        for (const char* esperado : {"LOJA BOA", "PAGUE EM DIA E GANHE DESCONTO", "JOAO", "MARIA SOUZA", "700,50"})
            EXPECT_TRUE(t.contains(S(esperado))) << esperado;
    }
    EXPECT_EQ(carnes[0].paginas.size(), size_t(1)); // three slips fill one A4 page
    // The list itself is not restricted to the marks.
    EXPECT_EQ(lista().quantidade(), listados);
    // More titles are listed than the three printed; otherwise an unchanged count could not show
    // that the list was left unfiltered.
    EXPECT_GT(listados, 3);
    amostra(carnes[0], S("carne_a4.png"));
    amostra(carnes[1], S("carne_bobina.png"));
}

// Three situations: title 2 has no sale and is refused at once, title 3 points to a sale that no
// longer exists, and title 8 belongs to sale 50, which can be printed.
TEST_F(ImpressoesConsReceber, PedidoDaVendaDoTitulo)
{
    exec(S("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE) values (50, 1, 8)"));
    exec(S("update CRECEBER set FK_VENDA = 999 where CODIGO = 3")); // its sale was deleted
    exec(S("update CRECEBER set FK_VENDA = 50 where CODIGO = 8"));
    // Loads the list again so that it carries the sale numbers just written.
    form->Filtrar();

    irPara(2); // entered by hand
    QString dialogo = DialogoDe([&] { form->btnPedido->Click(); });
    EXPECT_TRUE(dialogo.contains(S("Sem pedido de venda"))) << dialogo.toStdString();
    EXPECT_TRUE(dialogo.contains(TextoSemPedidoDeVenda()));
    EXPECT_FALSE(painelVisivel("pnlPedido"));

    irPara(3);
    // A sale number on the title is enough to open the panel; that the sale is gone is found only
    // when printing is asked for.
    EXPECT_EQ(DialogoDe([&] { form->btnPedido->Click(); }), QString());
    ASSERT_TRUE(painelVisivel("pnlPedido"));
    // The pointer is used again after Esc and for another title, so the test relies on the panel
    // being hidden and reused, not destroyed.
    TPainelImpressaoReceber* p = painel("pnlPedido");
    EXPECT_EQ(p->chkEndereco->text(), S("Imprime Endereço do Cliente"));
    janela(S("cons_receber_pedido.png"));
    dialogo = DialogoDe([&] { p->btnBobina->Click(); });
    EXPECT_TRUE(dialogo.contains(S("A venda 999, de onde este título nasceu, não existe mais.")))
        << dialogo.toStdString();
    EXPECT_TRUE(pedidos.isEmpty());
    // Esc closes the panel, not the browser under it.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(painelVisivel("pnlPedido"));
    EXPECT_TRUE(form->isVisible());

    irPara(8);
    form->btnPedido->Click();
    // The box is ticked for the roll and cleared for A4, which shows that the option is read at
    // each click: 1 in the first record, 0 in the second.
    p->chkEndereco->setChecked(true);
    EXPECT_EQ(DialogoDe([&] { p->btnBobina->Click(); }), QString());
    p->chkEndereco->setChecked(false);
    p->btnVisualizar->Click();
    // Exactly two records: the attempt for sale 999 must not have reached either printing
    // function.
    EXPECT_EQ(pedidos, (QStringList{S("bobina 50 1"), S("A4 50 0")}));
    // A printer that stays off is said, not taken for printed.
    erroDaBobina = S("Erro ao imprimir!");
    dialogo = DialogoDe([&] { p->btnBobina->Click(); });
    EXPECT_TRUE(dialogo.contains(S("Erro ao imprimir!"))) << dialogo.toStdString();
}

// Prepares a carnê straight from a sale, without the browser or its marks: the instalments are
// chosen by sale, letter and payment form together, so 1234/3 drops out by its form and 1234/4 by
// its letter.
TEST_F(ImpressoesConsReceber, CarneDasParcelasDeUmaLinhaDaVenda)
{
    // Two instalments of the line (letter "F", form 8); another form and another letter stay out.
    const char* linhas[][3] = {{"1234/1", "F", "8"}, {"1234/2", "F", "8"}, {"1234/3", "F", "9"}, {"1234/4", "Q", "8"}};
    int codigo = 100;
    // The three texts go into a single arg() call, which replaces %2, %3 and %4 together, after %1
    // has taken the code.
    for (const auto& l : linhas)
        exec(S("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, FK_VENDA, DOC, DATA, DTVENCIMENTO, VALOR, "
               "VL_RESTANTE, SITUACAO, CARTAO, FPG_VENDA, ID_VENDEDOR) values (%1, 1, 7, 1234, '%2', current_date, "
               "current_date + 30, 50, 50, 'A', '%3', %4, 3)")
                 .arg(codigo++)
                 .arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2])));
    db::ConsultaDados parcelas(dados->Transacao());
    AbrirParcelasDoCarne(parcelas, 1234, S("F"), 8);
    // The report is returned to the caller here and not passed to Exibir, and the heading line is
    // left empty.
    const TRelatorioPreparado r = PrepararCarne(TModeloCarne::A4, parcelas, QString());
    EXPECT_EQ(documentos(r), (QStringList{S("1234/1"), S("1234/2")}));
    const QStringList t = textos(r);
    for (const char* esperado : {"MARIA SOUZA", "JOAO", "50,00"})
        EXPECT_TRUE(t.contains(S(esperado))) << esperado;
}

} // namespace
