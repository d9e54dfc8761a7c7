// The instalments screen offscreen over a store database: Gerar as it shows, edits in the grid
// against the total, F3 with and without a billing module, F4 and F7.

#include "GravacaoDeTeste.h"
#include "checkout/telas/uVendaPagar.h"
#include "checkout/uParcelasCR.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
Currency V(const char* t)
{
    return Currency::FromString(QString::fromLatin1(t));
}

// Each test gets the data module opened by abrir() and one sale in linha: 100 in 3 instalments
// with an interval of 30. The screen's dialogs are replaced by functions that write to perguntas,
// avisos and erros, so a test reads what a user would have been told and nothing blocks waiting
// for a click.
class VendaPagar : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF) values (1, 'LOJA', 'SP')"));
        // The company query is closed and opened again so that it reads the row inserted just
        // above.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        linha.Venda = 1234;
        linha.Forma = 8;
        linha.Cliente = 2;
        linha.Vendedor = 5;
        linha.Letra = u'F';
        linha.Valor = V("100");
        linha.Parcelas = 3;
        linha.Intervalo = 30;
    }
    void TearDown() override
    {
        // The screen was built on *dados, so it goes before the module is closed. The service
        // hooks are process-wide and hold references to locals of the finished test body; they are
        // emptied here so that the next test cannot call them.
        f.reset();
        LigacoesServicos() = {};
        LigacoesBoletoParcelas() = {};
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Shows the screen; Gerar is asked at once and answered `gerar`.
    void Mostrar(bool gerar = true)
    {
        // The dialog functions must be in place before show(), because the question about
        // generating comes as soon as the screen appears.
        f = std::make_unique<TfrmCRParcela>(*dados);
        f->DefinirLinha(linha);
        f->confirmar = [this, gerar](const QString&, const QString& x) {
            perguntas << x;
            return gerar;
        };
        f->aviso = [this](const QString& t, const QString& x) { avisos << t + u'|' + x; };
        f->erro = [this](const QString& t, const QString&) { erros << t; };
        // Cleared first, so that a true found later can only have been set by what the test did on
        // the screen.
        dados->vChamaImpressao = false;
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        // Runs the event loop until the question arrives. It compares with exactly 1, so call
        // Mostrar once per test, while perguntas is still empty.
        QTRY_COMPARE(perguntas.size(), 1);
    }
    // Counts in the table and not in the screen's dataset, so it shows what was really written.
    qint64 parcelas() { return ler(T("select count(*) from CRECEBER where FK_VENDA = 1234")).comoInteiro(); }
    void Valor(int linhaDaGrade, const char* valor)
    {
        // Writes through the grid's model, the way an edit in a cell arrives. Rows count from 0:
        // Valor(1, ...) changes the second instalment, DOC 1234/2.
        auto* m = f->grade->ModeloDosDados();
        const int c = m->colunaDoCampo(QStringLiteral("VALOR"));
        ASSERT_TRUE(m->setData(m->index(linhaDaGrade, c), QString::fromLatin1(valor)));
    }

    TParcelamentoCR linha;
    std::unique_ptr<TfrmCRParcela> f;
    QStringList perguntas, avisos, erros;
};

} // namespace

TEST_F(VendaPagar, GeraAoMostrarEConcluiComOTotal)
{
    Mostrar();
    EXPECT_EQ(perguntas, QStringList{T("Deseja Gerar Parcelas?")});
    EXPECT_EQ(f->edtTotal->text(), T("100,00"));
    ASSERT_EQ(f->Parcelas().quantidade(), 3);
    // 100 / 3 gives 33,33 three times, which is 99,99; the missing cent goes on one instalment:
    // 33,34 + 33,33 + 33,33 = 100,00.
    EXPECT_EQ(f->Parcelas().campo(QStringLiteral("VALOR")).comoMoeda(), V("33,34"));
    EXPECT_EQ(f->lblTotalParcelas->text(), T("Total Parcelas: 100,00"));
    EXPECT_TRUE(f->btnGerar->isEnabled());
    EXPECT_FALSE(f->btnBoleto->isVisible()); // the billing module's
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(dados->vChamaImpressao);
    EXPECT_EQ(parcelas(), 3);
}

TEST_F(VendaPagar, TotalQuebradoRecusaF7AteSerAcertado)
{
    Mostrar();
    Valor(1, "40,00");
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(
        avisos,
        QStringList{T("Atenção|Atenção!Não é possivel avançar. Total das parcelas difere do Valor total da venda!")});
    // The edit was posted: what is owed follows the value.
    EXPECT_EQ(ler(T("select VL_RESTANTE from CRECEBER where FK_VENDA = 1234 and DOC = '1234/2'")).comoMoeda(), V("40"));
    // 33,34 + 40,00 + 33,33 = 106,67, against a sale of 100,00.
    EXPECT_EQ(f->lblTotalParcelas->text(), T("Total Parcelas: 106,67"));
    // Putting the old value back restores 100,00, and the same F7 that was refused now closes the
    // screen.
    Valor(1, "33,33");
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(dados->vChamaImpressao);
}

TEST_F(VendaPagar, CamposVaziosNaoGeram)
{
    const struct {
        const char* parcelas;
        const char* intervalo;
        const char* aviso;
    } casos[] = {
        {"0", "30", "Falta preencher|Digite o numero de parcelas "},
        {"3", "", "Falta preencher|Digite o Intervalo entre parcelas "},
    };
    // Answering no leaves the table empty, so the counts of 0 below depend on F2 alone.
    Mostrar(false);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        avisos.clear();
        f->edtParcela->setText(QString::fromLatin1(c.parcelas));
        f->edtIntervalo->setText(QString::fromLatin1(c.intervalo));
        // The answer is yes from here on, so only the check of the fields can stop the generation.
        // This function no longer records to perguntas.
        f->confirmar = [](const QString&, const QString&) { return true; };
        QTest::keyClick(f.get(), Qt::Key_F2);
        EXPECT_EQ(avisos, QStringList{T(c.aviso)});
        EXPECT_EQ(parcelas(), 0);
    }
    // Digits only in the count and the interval.
    f->edtParcela->clear();
    QTest::keyClicks(f->edtParcela, T("1a2-"));
    EXPECT_EQ(f->edtParcela->text(), T("12"));
    // An empty list passes the total check: F7 closes.
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(VendaPagar, CancelarDeixaAsParcelas)
{
    Mostrar();
    // Set to true by hand, so that the false expected below proves F4 writes the flag and does not
    // just leave it alone.
    dados->vChamaImpressao = true;
    QTest::keyClick(f.get(), Qt::Key_F4);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(dados->vChamaImpressao);
    EXPECT_EQ(parcelas(), 3);
}

TEST_F(VendaPagar, ExcluirComESemCobrancaNoBanco)
{
    Mostrar();
    // A billing module that cannot write off the second boleto: the first goes, the rest stay.
    int pedidos = 0;
    LigacoesServicos().BaixarBoletoDoTitulo = [&](qint64, const QString&, const QString&, QString& motivo) {
        // The third title would be accepted if it were asked for. Two rows left, and not one,
        // therefore show that the loop stops at the first failure instead of skipping over it.
        if (++pedidos == 2) {
            motivo = T("banco fora do ar");
            return false;
        }
        return true;
    };
    f->confirmar = [this](const QString&, const QString& x) {
        perguntas << x;
        return true;
    };
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(perguntas.last(), T("Tem certeza de que deseja excluir parcelas?"));
    EXPECT_EQ(erros, QStringList{T("Parcela não excluída")});
    EXPECT_EQ(parcelas(), 2);
    EXPECT_EQ(f->Parcelas().quantidade(), 2);
    // Rows are still there, so the deletion can be tried again, as the second F3 does.
    EXPECT_TRUE(f->btnExcluir->isEnabled());
    // Without a billing module the rows simply go.
    LigacoesServicos() = {};
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(parcelas(), 0);
    EXPECT_EQ(f->lblTotalParcelas->text(), T("Total Parcelas: 0,00"));
}

// F5 through the billing module's part: the instalments' codes prepared under "Fechamento",
// printed, and the e-mail offered with the debtor's address.
TEST_F(VendaPagar, BoletoPreparaImprimeEOfereceOEmail)
{
    // CODIGO 2 is the sale's Cliente, which is how the screen finds this person. The blanks around
    // the address are deliberate: the prompt further down must offer it trimmed.
    exec(T("insert into PESSOA (CODIGO, RAZAO, EMAIL1) values (2, 'MARIA', ' maria@example.com ')"));
    QList<qint64> preparados;
    QString modulo, enviadoPara, enviadoNome;
    int impressos = 0;
    // Captured by reference, so flipping it later turns the same hook into one that refuses.
    bool prepara = true;
    // The hooks are filled before the screen is built. With none of them set the button stays
    // hidden, as the first test checks.
    TLigacoesBoletoParcelas& l = LigacoesBoletoParcelas();
    l.PrepararEmissao = [&](const QList<qint64>& t, const QString& m, QString& msg) {
        preparados = t;
        modulo = m;
        msg = prepara ? QString() : T("Falha no registro online de 1 boleto(s)");
        return prepara;
    };
    l.Imprimir = [&] { ++impressos; };
    l.EnviarEmail = [&](const QString& e, const QString& n) {
        enviadoPara = e;
        enviadoNome = n;
    };
    Mostrar();
    ASSERT_TRUE(f->btnBoleto->isVisible());
    EXPECT_TRUE(f->btnBoleto->isEnabled());
    QString pedido;
    // Records the title, the label and the suggested address, then answers with another one. The
    // e-mail must go to the address typed here, not to the one stored for the customer.
    f->pedirTexto = [&](const QString& t, const QString& p, QString& v) {
        pedido = t + u'|' + p + u'|' + v;
        v = T("outra@example.com");
        return true;
    };
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(preparados.size(), 3);
    EXPECT_EQ(modulo, T("Fechamento"));
    EXPECT_EQ(impressos, 1);
    EXPECT_EQ(perguntas.last(), T("Deseja enviar boleto(s) para o email do cliente?"));
    EXPECT_EQ(pedido, T("Email do Cliente|Email:|maria@example.com"));
    EXPECT_EQ(enviadoPara, T("outra@example.com"));
    EXPECT_EQ(enviadoNome, T("MARIA"));

    // A refusal: its message under "Registro Online", nothing printed.
    prepara = false;
    QTest::keyClick(f.get(), Qt::Key_F5);
    // Still the one printing of the first F5: a failed preparation ends the operation before
    // Imprimir.
    EXPECT_EQ(impressos, 1);
    EXPECT_EQ(erros, QStringList{T("Registro Online")});

    // No instalments: nothing to issue.
    QStringList infos;
    f->info = [&](const QString& t, const QString& x) { infos << t + u'|' + x; };
    // Deleted behind the screen, without AbrirParcelas, so F5 has to look at the table again to
    // find that nothing is left.
    exec(T("delete from CRECEBER"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(infos, QStringList{T("Nada encontrado|Não existem contas a serem baixadas")});
}

TEST_F(VendaPagar, CarneNoPainelDepoisDoTotalConferido)
{
    QStringList carnes;
    // The text after the sale number is the sale's Letra, F, then its Forma, 8. The last argument
    // tells the roll printer from the A4 page.
    LigacoesBoletoParcelas().Carne = [&](qint64 venda, const QString& cartao, int forma, bool bobina) {
        carnes << T("%1 %2 %3 %4").arg(venda).arg(cartao).arg(forma).arg(bobina ? T("bobina") : T("A4"));
    };
    Mostrar();
    ASSERT_TRUE(f->btnCarne->isVisible());
    Valor(1, "40,00");
    // The second instalment at 40,00 makes the total 106,67, so F6 stops at the same check as F7
    // and the panel stays closed.
    QTest::keyClick(f.get(), Qt::Key_F6);
    EXPECT_FALSE(f->pnlCarne->isVisible());
    EXPECT_EQ(avisos.size(), 1); // the divergence
    Valor(1, "33,33");
    QTest::keyClick(f.get(), Qt::Key_F6);
    ASSERT_TRUE(f->pnlCarne->isVisible());
    EXPECT_TRUE(f->pnlCarne->findChild<QLabel*>()->text().contains(T("Impressão | Orçamento")));
    // Both outputs are asked for in turn from the one open panel; it is the Sair button that
    // closes it.
    QTest::mouseClick(f->btnCarneVisualizar, Qt::LeftButton);
    QTest::mouseClick(f->btnCarneBobina, Qt::LeftButton);
    EXPECT_EQ(carnes, (QStringList{T("1234 F 8 A4"), T("1234 F 8 bobina")}));
    QTest::mouseClick(f->btnCarneSair, Qt::LeftButton);
    EXPECT_FALSE(f->pnlCarne->isVisible());

    // Without instalments there is nothing to print.
    exec(T("delete from CRECEBER"));
    // Reloads the screen's list after the direct delete, so that F6 meets an empty one.
    f->AbrirParcelas();
    QTest::keyClick(f.get(), Qt::Key_F6);
    EXPECT_FALSE(f->pnlCarne->isVisible());
}
