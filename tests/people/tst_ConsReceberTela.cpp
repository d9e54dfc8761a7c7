/*
 * Drives the receivables browser window itself over the same test titles, calling its handlers and
 * sending key events, then reading back the shared query, the widgets and the stored flags. The
 * fixture points the global Dados at its own module before building the form and clears it after
 * the form is gone. The search timer is replaced by a counter, so a typed search takes effect when
 * a test calls BuscaVenceu. The last test covers opening the browser from the cash desk, where it
 * runs modally and a timer has to close it.
 */
#include "GravacaoDeTeste.h"
#include "TitulosReceberDeTeste.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "people/telas/uConsReceber.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// A mode whose answer can be flipped in the middle of a test, so the same open form can be tried
// with and without the query-only restriction.
struct ModoConsulta : teste::ModoLocalDaGravacao {
    bool consulta = false;
    bool CopiaDeConsulta() const override { return consulta; }
};

class ConsReceberTela : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        // The switchable mode is put in place before the database is opened. Both pointers share
        // one object: modo is what the base fixture uses, modoConsulta gives the test access to
        // the switch.
        modoConsulta = std::make_shared<ModoConsulta>();
        modo = modoConsulta;
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        teste::InserirTitulosDoBrowser([this](const QString& sql) { exec(sql); });
        // The form reaches its data through this global, so it must point at the fixture's module
        // before the form is constructed. It does not own the module.
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
        form = std::make_unique<TfrmConsReceber>();
        // Stands in for the real timer: the count shows that typing asked for a restart, and
        // nothing fires by itself.
        form->ReiniciarBusca = [this] { ++reinicios; };
        form->PararBusca = [] {};
        form->show();
        // Visibility checks depend on the window being shown, so the pending show events are
        // handled before a test begins.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the module and the global it reads still exist.
        form.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Reads what the form has already loaded, row by row through the index, without applying a
    // filter of its own. It therefore shows the effect of the last action on the screen.
    std::vector<qint64> lista()
    {
        auto& q = dados->Conjuntos().qryCR;
        std::vector<qint64> r;
        for (int i = 0; i < q.quantidade(); ++i)
            r.push_back(q.valorEm(i, q.campo(QStringLiteral("CODIGO")).indice()).comoInteiro());
        return r;
    }
    qint64 atual() { return dados->Conjuntos().qryCR.campo(QStringLiteral("CODIGO")).comoInteiro(); }
    // Gives the grid row of a title in the current order, so it has to be asked again after
    // filtering or sorting. For a code that is not listed the result is the row count, one past
    // the last row.
    int linhaDe(qint64 codigo)
    {
        const auto l = lista();
        return int(std::find(l.begin(), l.end(), codigo) - l.begin());
    }
    QString flag(int codigo)
    {
        return ler(QStringLiteral("select FLAG from CRECEBER where CODIGO = %1").arg(codigo)).comoTexto();
    }
    QStringList numeros()
    {
        QStringList r;
        for (QLabel* l : form->FNumSit)
            r << l->text();
        return r;
    }

    std::shared_ptr<ModoConsulta> modoConsulta;
    std::unique_ptr<TfrmConsReceber> form;
    int reinicios = 0;
};

TEST_F(ConsReceberTela, AbreOrdenadoPorNumeroComOsContadores)
{
    EXPECT_EQ(form->idx, int(crNumero));
    EXPECT_EQ(form->vOrdem, QStringLiteral(" ASC"));
    ASSERT_EQ(lista().size(), 28u);
    EXPECT_EQ(lista().front(), 1);
    // Position 0 stands for all customers, and customer 7 sits at position 2, which the marking
    // test relies on.
    EXPECT_EQ(form->CodigosDosClientes(), (QStringList{QStringLiteral("0"), QStringLiteral("8"), QStringLiteral("7")}));
    EXPECT_EQ(form->cbCliente->Texto(), QStringLiteral(" <todos os clientes>"));
    EXPECT_EQ(form->lblContagem->text(), QStringLiteral("28 títulos em todas"));
    const QStringList antes = numeros();
    EXPECT_EQ(antes[0], QStringLiteral("28"));
    // Choosing a card narrows the list, not the other cards' numbers.
    form->CartaoClick(2);
    EXPECT_EQ(numeros(), antes);
    // The card's own number and the length of the narrowed list come from separate queries and
    // must agree.
    EXPECT_EQ(int(lista().size()), antes[2].toInt());
    EXPECT_TRUE(form->lblContagem->text().endsWith(QStringLiteral(" em vence hoje")));
    EXPECT_EQ(form->edtLoc->placeholderText(), QStringLiteral("Localizar por Número"));
}

// The period changes meaning between cards, due date on one and receipt date on the other, so
// dates kept across the switch would filter the wrong column. The received card also swaps the
// delay and mark columns for interest and hides the actions on open titles.
TEST_F(ConsReceberTela, TrocaDeCartaoEsvaziaOPeriodoEMudaColunasEBotoes)
{
    form->CartaoClick(1);
    form->edtDataIni->SetData(QDate::currentDate());
    form->edtDataFim->SetData(QDate::currentDate().addDays(5));
    EXPECT_EQ(form->lblPeriodo->text(), QStringLiteral("Período (vencimento)"));
    EXPECT_TRUE(form->btnBoleto->isVisible());
    EXPECT_TRUE(form->dbGrid1->isColumnHidden(crJuros));
    form->CartaoClick(kCartaoRecebidas);
    EXPECT_EQ(form->lblPeriodo->text(), QStringLiteral("Período (recebimento)"));
    EXPECT_TRUE(form->edtDataIni->Vazio());
    EXPECT_TRUE(form->edtDataFim->Vazio());
    EXPECT_FALSE(form->btnBoleto->isVisible());
    EXPECT_FALSE(form->btnLote->isVisible());
    EXPECT_FALSE(form->ChckSeleciona->isVisible());
    EXPECT_TRUE(form->dbGrid1->isColumnHidden(crFlag));
    EXPECT_TRUE(form->dbGrid1->isColumnHidden(crAtraso));
    EXPECT_FALSE(form->dbGrid1->isColumnHidden(crJuros));
    form->CartaoClick(3);
    EXPECT_TRUE(form->btnAviso->isVisible());
    // Nothing bound them yet: offered but not usable.
    EXPECT_FALSE(form->btnAviso->isEnabled());
}

// A first click on another column starts ascending and a second click on the same column reverses
// it. Search text belongs to the column it was typed for, so "9" is dropped when the order moves
// to the amount.
TEST_F(ConsReceberTela, TituloDaColunaOrdenaESegundoCliqueInverte)
{
    form->edtLoc->setText(QStringLiteral("9"));
    form->dbGrid1TitleClick(crValor);
    EXPECT_TRUE(form->edtLoc->text().isEmpty());
    EXPECT_EQ(lista().front(), 1);
    form->dbGrid1TitleClick(crValor);
    EXPECT_EQ(form->vOrdem, QStringLiteral(" DESC"));
    EXPECT_EQ(lista().front(), 28);
    form->dbGrid1TitleClick(crVencimento);
    EXPECT_EQ(form->vOrdem, QStringLiteral(" ASC"));
    EXPECT_EQ(form->edtLoc->placeholderText(),
              QStringLiteral("Ordenado por Vencimento -- para estreitar por data, use o período ao lado"));
}

TEST_F(ConsReceberTela, BuscaEsperaOTempoEAceitaSoAsTeclasDaColuna)
{
    form->edtLoc->setFocus();
    // The number column drops the letter as it is typed, and the amount column accepts digits and
    // a comma. Had the "a" stayed in the text, the search would have found nothing.
    QTest::keyClicks(form->edtLoc, QStringLiteral("12a"));
    EXPECT_EQ(form->edtLoc->text(), QStringLiteral("12"));
    EXPECT_GT(reinicios, 0);
    EXPECT_EQ(lista().size(), 28u); // not before the timer fires
    form->BuscaVenceu();
    EXPECT_EQ(lista(), (std::vector<qint64>{12}));

    form->dbGrid1TitleClick(crValor);
    QTest::keyClicks(form->edtLoc, QStringLiteral("2600,5x"));
    EXPECT_EQ(form->edtLoc->text(), QStringLiteral("2600,5"));
    form->BuscaVenceu();
    // "2600,5" is read as 2600,50 and works as a lower bound, hence three titles.
    EXPECT_EQ(lista(), (std::vector<qint64>{26, 27, 28}));

    form->dbGrid1TitleClick(crCliente);
    QTest::keyClicks(form->edtLoc, QStringLiteral("maria"));
    EXPECT_EQ(form->edtLoc->text(), QStringLiteral("MARIA"));
}

TEST_F(ConsReceberTela, MarcasPorCliqueOutroClienteECopiaDeConsulta)
{
    // A click toggles the mark of that row in the table at once, which is why the flags are read
    // back from the database.
    form->dbGrid1CellClick(linhaDe(1));
    form->dbGrid1CellClick(linhaDe(2));
    form->dbGrid1CellClick(linhaDe(5)); // received: no mark
    EXPECT_EQ(flag(1), QStringLiteral("S"));
    EXPECT_EQ(flag(2), QStringLiteral("S"));
    EXPECT_EQ(flag(5), QStringLiteral("N"));

    // Choosing customer 7 unmarks his titles and keeps the other's.
    form->cbCliente->SetItemIndex(2);
    // Called directly after setting the index, to run the handler for a customer change.
    form->TrocouCliente();
    EXPECT_EQ(flag(1), QStringLiteral("N"));
    EXPECT_EQ(flag(2), QStringLiteral("S"));
    EXPECT_EQ(lista().size(), 14u);

    // Ticking the box marks the 11 titles of customer 7 that are not received, out of the 14
    // listed; unticking clears them again.
    form->ChckSeleciona->click();
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S' and FKCLIENTE = 7")).comoInteiro(),
              11);
    form->ChckSeleciona->click();
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S' and FKCLIENTE = 7")).comoInteiro(), 0);

    // In a query-only copy neither a row click nor the box may write a mark, and the box must jump
    // back so it does not suggest that titles were selected.
    modoConsulta->consulta = true;
    form->dbGrid1CellClick(linhaDe(1));
    form->ChckSeleciona->click();
    EXPECT_FALSE(form->ChckSeleciona->isChecked());
    EXPECT_EQ(ler(QStringLiteral("select count(*) from CRECEBER where FLAG = 'S' and FKCLIENTE = 7")).comoInteiro(), 0);
}

// Reloading rebuilds the list, which would otherwise leave the cursor elsewhere, so the form has
// to return to the title that was current. Title 17 is not received, so the drawer shows the
// notice and offers no receipt to print.
TEST_F(ConsReceberTela, F5VoltaAoTituloEAGavetaSemRecebimentos)
{
    auto& q = dados->Conjuntos().qryCR;
    ASSERT_TRUE(q.localizar(QStringLiteral("CODIGO"), 17));
    exec(QStringLiteral("update CRECEBER set HISTORICO = 'OUTRO' where CODIGO = 3"));
    QTest::keyClick(form->dbGrid1, Qt::Key_F5);
    EXPECT_EQ(atual(), 17);

    form->GavetaClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->pgGaveta->isVisible());
    EXPECT_TRUE(form->lblSemRecebimento->isVisible());
    EXPECT_EQ(form->lblSemRecebimento->text(), QStringLiteral("Este título ainda não teve nenhum recebimento."));
    EXPECT_FALSE(form->btnRecibo->isEnabled());
    // A title that is not "T" can be settled, but only once the settlement is bound.
    EXPECT_FALSE(form->btnBaixar->isEnabled());
}

} // namespace

namespace {

TEST_F(ConsReceberTela, DoCaixaMarcaOLoteEnquantoMostraEDesfazDepois)
{
    // The timer below looks through the top-level windows for a visible browser. The fixture's own
    // form would match as well, so it is destroyed first.
    form.reset();
    dados->Lote = 41;
    bool modo = false;
    int lote = -1;
    QTimer espera;
    // Opening from the cash desk blocks until the window closes. The timer runs inside that modal
    // loop, records the cash mode and batch while the browser is visible, and then rejects it so
    // the call can return.
    QObject::connect(&espera, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmConsReceber*>(w); f && f->isVisible()) {
                modo = Dados->vLancamentoCaixa;
                lote = Dados->vidLote;
                f->reject();
            }
    });
    espera.start(20);
    AbrirContasAReceberDoCaixa(nullptr);
    EXPECT_TRUE(modo);
    // The batch current at the cash desk, 41, is the one titles are tied to while the window is
    // up; -1 would mean the browser was never seen. Both values are back at their resting state
    // once it closes.
    EXPECT_EQ(lote, 41);
    EXPECT_FALSE(Dados->vLancamentoCaixa);
    EXPECT_EQ(Dados->vidLote, 0);

    // A browser that cannot open leaves the cash mode off too.
    exec(QStringLiteral("alter table PESSOA alter column ADM to ADM_FORA"));
    EXPECT_ANY_THROW(AbrirContasAReceberDoCaixa(nullptr));
    EXPECT_FALSE(Dados->vLancamentoCaixa);
    EXPECT_EQ(Dados->vidLote, 0);
}

} // namespace
