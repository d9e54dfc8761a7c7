// The serial of the unit being sold, offscreen over a store database: each situation of the
// typed number, the list, registering on the spot and leaving.
#include "ItensDaVendaDeTeste.h"
#include "register/dialogs/uPedirSerie.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

constexpr int kSerial = 14;
// Has the same data as kSerial and exists to own a serial that must not be accepted for it.
constexpr int kOutro = 15;

// Creates two products that require a serial, with none registered. The dialog is opened for
// kSerial, and its request for a supervisor is answered by the fixture: pedidos records each
// message and autoriza decides the reply.
class PedirSerie : public ItensDaVenda {
protected:
    void SetUp() override
    {
        ItensDaVenda::SetUp();
        for (int p : {kSerial, kOutro})
            teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, SERIAL) "
                                      "values (%1, 1, 'CELULAR', 900, 5, 'S')").arg(p));
    }
    void TearDown() override
    {
        f.reset();
        ItensDaVenda::TearDown();
    }
    // Registers a serial and returns its code. The entry date is today minus the code, so each
    // later call is dated earlier: 701 entered 701 days ago, 702 a day before that. The last
    // argument is pasted as SQL, either null or the number of a sale item.
    int Serie(int produto, const char* numero, const char* situacao, const char* extra = "null")
    {
        const int codigo = ++proxima;
        teste::Executar(direto, T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA, "
                                  "FK_VENDA_ITEM) values (%1, %2, '%3', '%4', current_date - %1, %5)")
                                    .arg(codigo).arg(produto).arg(T(numero), T(situacao), T(extra)));
        Dados->ComitarConexao();
        return codigo;
    }
    void Abrir()
    {
        f = std::make_unique<TfrmPedirSerie>(kSerial);
        f->autorizar = [this](const QString& m) {
            pedidos << m;
            // Leaves behind the supervisor who authorised, 50, or 0 when the request is refused.
            Dados->idSupervisorAutorizou = autoriza ? 50 : 0;
            return autoriza;
        };
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Acts as a barcode reader: replaces the text, types the number and ends with Enter.
    void Bipar(const QString& numero)
    {
        f->edtSerie->clear();
        QTest::keyClicks(f->edtSerie, numero);
        QTest::keyClick(f->edtSerie, Qt::Key_Return);
    }
    // Red marks a refusal; a plain hint on the same line has another colour.
    bool Vermelho() const { return f->lblRetorno->palette().color(QPalette::WindowText) == QColor(0xDC, 0x35, 0x45); }

    std::unique_ptr<TfrmPedirSerie> f;
    QStringList pedidos;
    bool autoriza = true;
    int proxima = 700;
};

} // namespace

TEST_F(PedirSerie, SemSeriesEnterVazioPedeONumero)
{
    Abrir();
    EXPECT_EQ(f->grdSeries->TextoDoVazio(), T("Nenhuma série disponível para este produto"));
    QTest::keyClick(f->edtSerie, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    // With no serial to pick, an empty Enter is an error. When the list has rows it is a hint
    // instead, as a later test shows.
    EXPECT_EQ(f->lblRetorno->text(), T("Informe o número de série."));
    EXPECT_TRUE(Vermelho());
}

TEST_F(PedirSerie, DisponivelFechaNaHora)
{
    const int codigo = Serie(kSerial, "ABC-1", "D");
    Abrir();
    Bipar(T("abc-1")); // typed lower case, looked up upper case
    // Enter alone is enough: an available serial is taken without a second confirmation.
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->Escolhida(), codigo);
}

TEST_F(PedirSerie, RecusasFicamNaLinhaDeRetorno)
{
    const qint64 linha = Lancar(kSimples, 1, "10");
    // The sold serial points to a real sale item, from which the message finds the number of the
    // sale.
    Serie(kSerial, "VENDIDA", "V", QByteArray::number(linha).constData());
    Serie(kSerial, "AVARIADA", "G");
    Serie(kOutro, "DO OUTRO", "D");
    struct Caso { const char* numero; QString texto; bool f6; };
    // F6 is offered just for a number this product does not have, even if another product does. A
    // sold or damaged serial is known here, so registering it again is not offered.
    const Caso casos[] = {
        {"VENDIDA", T("A série VENDIDA já foi vendida (venda %1).").arg(V()), false},
        {"AVARIADA", T("A série AVARIADA voltou como avaria ou garantia e está fora da venda. Quem libera é o cadastro "
                       "de séries do produto."), false},
        {"DO OUTRO", T("A série DO OUTRO não está cadastrada neste produto. Confira o número, ou cadastre com o "
                       "supervisor (F6)."), true},
    };
    Abrir();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        Bipar(T(c.numero));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->lblRetorno->text(), c.texto);
        EXPECT_TRUE(Vermelho());
        EXPECT_EQ(f->btnCadastrar->isVisible(), c.f6);
        EXPECT_EQ(f->edtSerie->selectedText(), T(c.numero)); // ready for the next scan
    }
    // No refusal leaves a choice behind or calls the supervisor.
    EXPECT_EQ(f->Escolhida(), 0);
    EXPECT_TRUE(pedidos.isEmpty());
}

TEST_F(PedirSerie, DigitarEscondeOF6EF6EscondidoNaoFazNada)
{
    Abrir();
    Bipar(T("NOVA1"));
    ASSERT_TRUE(f->btnCadastrar->isVisible());
    // The refused number is selected, so the next key starts a new one. The old message and the F6
    // offer belonged to the previous number and go with it.
    QTest::keyClick(f->edtSerie, Qt::Key_X);
    EXPECT_FALSE(f->btnCadastrar->isVisible());
    EXPECT_TRUE(f->lblRetorno->text().isEmpty());
    // The key reaches the field although the button is hidden, so the shortcut must check for
    // itself: nobody is asked and no row is written.
    QTest::keyClick(f->edtSerie, Qt::Key_F6);
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(Contar("PRODUTO_SERIAL"), 0);
}

TEST_F(PedirSerie, F6CadastraComOSupervisorEVende)
{
    Abrir();
    // The first F6 is refused: the request is made, nothing is stored and the dialog stays open.
    // The second F6 works without typing again, because the refusal keeps the number and the
    // offer.
    autoriza = false;
    Bipar(T("nova 7"));
    QTest::keyClick(f->edtSerie, Qt::Key_F6);
    EXPECT_EQ(pedidos, QStringList{T("Cadastrar a série NOVA 7 no produto e vendê-la agora.")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Contar("PRODUTO_SERIAL"), 0);
    autoriza = true;
    QTest::keyClick(f->edtSerie, Qt::Key_F6);
    EXPECT_FALSE(f->isVisible());
    ASSERT_GT(f->Escolhida(), 0);
    // The dialog stored the row through Dados, so that connection is committed before direto reads
    // it.
    Dados->ComitarConexao();
    EXPECT_EQ(teste::Ler(direto, T("select NUMERO_SERIE || '/' || SITUACAO || '/' || ID_PRODUTO from PRODUTO_SERIAL "
                                   "where CODIGO = %1").arg(f->Escolhida())).comoTexto(),
              T("NOVA 7/D/%1").arg(kSerial));
}

TEST_F(PedirSerie, LimiteDeTamanhoAntesDaBusca)
{
    Abrir();
    const QString longa(61, u'A');
    QTest::keyClicks(f->edtSerie, longa);
    EXPECT_EQ(f->edtSerie->text().size(), 60); // the field holds no more
    // The field cuts the typed text at 60, so the check is called directly to reach the message
    // for 61.
    f->ConferirDigitada(longa);
    EXPECT_EQ(f->lblRetorno->text(), T("O número de série tem 61 caracteres; o limite é 60."));
    EXPECT_FALSE(f->btnCadastrar->isVisible()); // refused before any lookup
}

TEST_F(PedirSerie, ListaPorSetaEEnter)
{
    Serie(kSerial, "PRIMEIRA", "D");
    const int segunda = Serie(kSerial, "SEGUNDA", "D"); // entered earlier: listed first
    Abrir();
    // An empty Enter with serials listed moves the focus to the list. The focus is then put back
    // on the field to test the other way in, the Down key.
    QTest::keyClick(f->edtSerie, Qt::Key_Return);
    EXPECT_EQ(f->lblRetorno->text(), T("Bipe a série, ou escolha uma na lista e tecle Enter."));
    EXPECT_FALSE(Vermelho());
    EXPECT_TRUE(f->grdSeries->hasFocus());
    f->edtSerie->setFocus();
    QTest::keyClick(f->edtSerie, Qt::Key_Down);
    ASSERT_TRUE(f->grdSeries->hasFocus());
    QTest::keyClick(f->grdSeries, Qt::Key_Return);
    // Down landed on the first row, and that is SEGUNDA, because the older entry comes first.
    EXPECT_EQ(f->Escolhida(), segunda);
}

TEST_F(PedirSerie, PedirRespondeZeroNoEsc)
{
    Serie(kSerial, "ABC", "D");
    // Pedir blocks until its dialog closes, so the keys are queued before the call and run inside
    // its event loop.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
    });
    EXPECT_EQ(TfrmPedirSerie::Pedir(kSerial, T("  CELULAR  ")), 0);
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        // The cast holds because the modal window active at this moment is the one Pedir has just
        // opened.
        auto* f = static_cast<TfrmPedirSerie*>(w);
        // The product name is shown without the blanks around it.
        EXPECT_EQ(f->pnCabecalho->Subtitulo(), T("CELULAR"));
        QTest::keyClicks(f->edtSerie, T("abc"));
        QTest::keyClick(f->edtSerie, Qt::Key_Return);
    });
    // A chosen serial answers with its code, which is above zero, so zero is free to mean that
    // nothing was chosen.
    EXPECT_GT(TfrmPedirSerie::Pedir(kSerial, T("  CELULAR  ")), 0);
}
