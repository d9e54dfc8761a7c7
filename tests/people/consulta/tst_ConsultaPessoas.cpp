// The customer lookups: their text routines, and both windows on a store database.
#include "PessoasDaConsulta.h"

#include "people/consulta/tela/uConsCliForNFe.h"
#include "people/consulta/tela/uConsClientes.h"
#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

TEST(TextosDeFiltro, NumeroEDigitos)
{
    struct Caso {
        const char* texto;
        const char* numerico;
        const char* digitos;
    };
    // The numeric form trims, turns a comma into a point and gives empty text for what it refuses:
    // a sign, a letter, a lone point, or both separators as in "1.200,00". The digits form accepts
    // digits alone, keeps leading zeros ("0042") and otherwise answers "-1".
    const Caso casos[] = {
        {"12,50", "12.50", "-1"},   {" 12.5 ", "12.5", "-1"}, {"1.200,00", "", "-1"}, {"1200", "1200", "1200"},
        {" 0042 ", "0042", "0042"}, {".", "", "-1"},          {",5", ".5", "-1"},     {"12a", "", "-1"},
        {"-3", "", "-1"},           {"", "", "-1"},           {"   ", "", "-1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoNumericoParaFiltro(QString::fromUtf8(c.texto)), QString::fromUtf8(c.numerico));
        EXPECT_EQ(DigitosOuMenosUm(QString::fromUtf8(c.texto)), QString::fromUtf8(c.digitos));
    }
    // Percent, underscore and backslash each gain a backslash before them, so LIKE reads them as
    // plain characters.
    EXPECT_EQ(EscaparParaLike(QStringLiteral("10%_a\\b")), QStringLiteral("10\\%\\_a\\\\b"));
}

struct Consulta : PessoasDaConsulta {
    // Reads the codes in grid order by walking the window's own query. A closed query and one
    // without rows both give an empty list, so tests that care about the difference ask ativo() as
    // well.
    static QStringList Codigos(const TJanelaBuscaPessoas& f)
    {
        QStringList r;
        auto& q = f.Busca().Consulta();
        if (!q.ativo())
            return r;
        // The walk moves the cursor that the window shares, so the row is noted here and restored
        // after; otherwise a later choice could take another person. The range check covers a
        // result with no rows.
        const int atual = q.linhaAtual();
        for (q.primeiro(); !q.eof(); q.proximo())
            r << q.campo(QStringLiteral("CODIGO")).comoTexto();
        if (atual >= 0 && atual < q.quantidade())
            q.irPara(atual);
        return r;
    }
    // Sends real key presses, so the key filter and the search run as they do for a user.
    // Characters refused by the box are missing from its text afterwards.
    static void Digitar(TJanelaBuscaPessoas& f, const QString& t)
    {
        f.edtLoc->clear();
        QTest::keyClicks(f.edtLoc, t);
    }
};

TEST_F(Consulta, ClientesDaEmpresaAtivos)
{
    TfrmConsCliente f(dados->Transacao(), 1);
    f.show();
    // Nothing typed lists every active customer of the company, by code.
    EXPECT_EQ(Codigos(f), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(f.lblContador->text(), QStringLiteral("5 clientes"));
    EXPECT_EQ(f.edtLoc->placeholderText(), QStringLiteral("Localizar por Código"));
    // Letters are refused key by key while searching by code; digits go through.
    QTest::keyClicks(f.edtLoc, QStringLiteral("ABC"));
    EXPECT_EQ(f.edtLoc->text(), QString());
    QTest::keyClicks(f.edtLoc, QStringLiteral("3"));
    EXPECT_EQ(Codigos(f), QStringList{"3"});
    EXPECT_EQ(f.lblContador->text(), QStringLiteral("1 cliente"));
    // Typed after the 3, so the box now holds 39, a code nobody has.
    QTest::keyClicks(f.edtLoc, QStringLiteral("9"));
    EXPECT_EQ(f.lblContador->text(), QStringLiteral("Nenhum cliente encontrado"));

    // By name: the other company's SILVA and the supplier are not customers of this lookup.
    f.EscolherColuna(QStringLiteral("RAZAO"));
    Digitar(f, QStringLiteral("SILVA"));
    EXPECT_EQ(Codigos(f), QStringList{"2"});
}

TEST_F(Consulta, TextoComCaracteresEspeciais)
{
    TfrmConsCliente f(dados->Transacao(), 1);
    f.show();
    f.EscolherColuna(QStringLiteral("RAZAO"));
    struct Caso {
        const char* texto;
        QStringList codigos;
    };
    // As a wildcard, "PROMO 10_" would find both 4 and 5; taken literally it finds neither. The
    // last case is a single backslash, which must find nothing rather than break the query.
    const Caso casos[] = {
        {"D'AV", {"3"}},   {"10%", {"4"}}, // the percent is a percent, not "anything"
        {"PROMO 10_", {}}, {"PROMO 1", {"4", "5"}}, {"\\", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        Digitar(f, QString::fromUtf8(c.texto));
        EXPECT_EQ(Codigos(f), c.codigos);
    }
}

TEST_F(Consulta, ColunaOrdemETitulos)
{
    TfrmConsCliForNFe f(dados->Transacao());
    f.show();
    EXPECT_EQ(f.Busca().Campo(), QStringLiteral("FANTASIA"));
    EXPECT_EQ(f.abas->currentIndex(), 2);
    // Nothing typed lists nothing here.
    EXPECT_FALSE(f.Busca().Consulta().ativo());
    EXPECT_EQ(f.lblContador->text(), QString());

    // The search is on the trade name: JOSE DA SILVA has SILVA only in RAZAO, so code 2 stays out.
    Digitar(f, QStringLiteral("SILVA"));
    // Both companies, and the active supplier; the inactive ones never.
    EXPECT_EQ(Codigos(f), (QStringList{"8", "9"})); // SILVA DIST, SILVA FILIAL
    EXPECT_EQ(f.lblContador->text(), QStringLiteral("2 encontrado(s)"));
    // Blue marks the title of the column being searched; the others keep the dark colour.
    EXPECT_EQ(f.DBGrid1->ColunaDoCampo(QStringLiteral("FANTASIA"))->TitleColor, QColor(13, 109, 253));
    EXPECT_EQ(f.DBGrid1->ColunaDoCampo(QStringLiteral("RAZAO"))->TitleColor, QColor(33, 37, 41));

    // The current column's title once more: descending; twice: ascending again.
    const int secao = 2; // FANTASIA
    // Emitting the header's signal stands for a click on the title. It needs the section number,
    // so moving FANTASIA in the grid means changing secao.
    f.DBGrid1->horizontalHeader()->sectionClicked(secao);
    EXPECT_EQ(f.Busca().Ordem(), QStringLiteral(" DESC"));
    EXPECT_EQ(Codigos(f), (QStringList{"9", "8"}));
    f.DBGrid1->horizontalHeader()->sectionClicked(secao);
    EXPECT_EQ(f.Busca().Ordem(), QStringLiteral(" ASC"));
    EXPECT_EQ(Codigos(f), (QStringList{"8", "9"}));

    // F7 walks the columns; reaching the code with a name typed empties the box, silently.
    QTest::keyClick(f.edtLoc, Qt::Key_F7);
    EXPECT_EQ(f.Busca().Campo(), QStringLiteral("CNPJ"));
    EXPECT_EQ(f.edtLoc->text(), QStringLiteral("SILVA"));
    QTest::keyClick(f.edtLoc, Qt::Key_F7);
    EXPECT_EQ(f.Busca().Campo(), QStringLiteral("CODIGO"));
    EXPECT_EQ(f.abas->currentIndex(), 0);
    EXPECT_EQ(f.edtLoc->text(), QString());
    EXPECT_EQ(f.edtLoc->placeholderText(), QStringLiteral("Localizar por Código"));
    EXPECT_FALSE(f.Busca().Consulta().ativo());

    // The tab strip chooses too; a column outside the list is ignored.
    f.abas->tabBarClicked(1);
    EXPECT_EQ(f.Busca().Campo(), QStringLiteral("RAZAO"));
    f.EscolherColuna(QStringLiteral("IE"));
    EXPECT_EQ(f.Busca().Campo(), QStringLiteral("RAZAO"));
}

TEST_F(Consulta, BlocoDeCinquenta)
{
    struct Caso {
        int linhas;
        int mostradas;
        const char* contador;
    };
    // The two sides of the limit: 50 matches are all shown with an exact count, and the 51st is
    // not shown but changes the message to say there are more.
    const Caso casos[] = {
        {50, 50, "50 encontrado(s)"},
        {51, 50, "50 ou mais encontrados · continue digitando para estreitar a busca"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        // Removes the previous round's batch, since lote starts from the same codes each time; the
        // fixed rows stay.
        exec(QStringLiteral("delete from PESSOA where CODIGO >= 1000"));
        lote(c.linhas);
        TfrmConsCliForNFe f(dados->Transacao());
        f.show();
        Digitar(f, QStringLiteral("LOTE"));
        EXPECT_EQ(f.Busca().Consulta().quantidade(), c.mostradas);
        EXPECT_EQ(f.lblContador->text(), QString::fromUtf8(c.contador));
    }
}

TEST_F(Consulta, EscolherESair)
{
    {
        TfrmConsCliente f(dados->Transacao(), 1);
        f.show();
        f.EscolherColuna(QStringLiteral("FANTASIA"));
        Digitar(f, QStringLiteral("D'AVILA"));
        // In this lookup Enter in the search box takes the current row at once; the supplier
        // lookup below needs a second Enter, in the grid.
        QTest::keyClick(f.edtLoc, Qt::Key_Return);
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(f.iCodCliente, 3);
        EXPECT_EQ(f.sRazao, QStringLiteral("MERCEARIA D'AVILA LTDA"));
        EXPECT_EQ(f.sFantasia, QStringLiteral("D'AVILA"));
    }
    {
        TfrmConsCliente f(dados->Transacao(), 1);
        f.show();
        // Down moves the grid's row while the focus stays in the box. The list is by code, so one
        // step from 1 lands on 2, which F5 then takes.
        QTest::keyClick(f.edtLoc, Qt::Key_Down);
        QTest::keyClick(f.edtLoc, Qt::Key_F5);
        EXPECT_EQ(f.iCodCliente, 2);
    }
    {
        TfrmConsCliente f(dados->Transacao(), 1);
        f.show();
        // A leftover code is planted so that the zero below proves Escape clears it, instead of
        // just finding it never set.
        f.iCodCliente = 9;
        QTest::keyClick(f.edtLoc, Qt::Key_Escape);
        EXPECT_EQ(f.result(), int(QDialog::Rejected));
        EXPECT_EQ(f.iCodCliente, 0);
    }
    {
        TfrmConsCliForNFe f(dados->Transacao());
        QStringList avisos;
        f.caixas.aviso = [&](const QString& t, const QString& x) { avisos << t + QStringLiteral(" / ") + x; };
        f.show();
        // Nothing was typed, so there is no row to take: F5 warns and leaves the window open.
        QTest::keyClick(f.edtLoc, Qt::Key_F5);
        EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção / Nenhum Cliente/Fornecedor Selecionado.")});
        EXPECT_TRUE(f.isVisible());
        // Enter in the box goes to the grid when it has rows; Enter there takes the row.
        QTest::keyClick(f.edtLoc, Qt::Key_Return);
        // Without an active window Qt may report no focus widget at all, so that is accepted as
        // well.
        EXPECT_TRUE(f.edtLoc->hasFocus() || !QApplication::focusWidget());
        Digitar(f, QStringLiteral("SILVA D"));
        EXPECT_EQ(f.edtLoc->text(), QStringLiteral("SILVA D"));
        QTest::keyClick(f.edtLoc, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
        // Sent straight to the grid, so it does not depend on where the focus really went.
        QTest::keyClick(f.DBGrid1, Qt::Key_Return);
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(f.iCodigo, 8);
    }
}

} // namespace
