// The web shop search: each platform's address through a recording opener, the window closing
// after every search, and the platform file beside the program.
#include "PastaDoProgramaDeTeste.h"
#include "catalogue/telas/uFrmBuscaWeb.h"
#include "catalogue/telas/uPlataformasWeb.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>

using namespace kalvo;

namespace {

class BuscaWeb : public teste::PastaDoProgramaDeTeste {
protected:
    // The opener is replaced before the window is shown, so no browser starts. It notes the
    // address first and then returns abre, which lets a test play a browser that refuses to open.
    std::unique_ptr<TFrmBuscaWeb> janela(bool abre = true)
    {
        auto f = std::make_unique<TFrmBuscaWeb>();
        f->abrirEndereco = [this, abre](const QUrl& u) {
            // The encoded bytes are kept, so the comparisons see %2C and %26 exactly as they would
            // be sent.
            abertos.push_back(u.toEncoded());
            return abre;
        };
        f->show();
        return f;
    }
    std::vector<QByteArray> abertos;
};

// "&", "," and the blanks cannot change the address: each piece is encoded, then joined.
TEST_F(BuscaWeb, EnderecoDeCadaPlataforma)
{
    // Same order as the combo box, since the loop uses one index for both. Addresses that carry
    // the text in a query join the words with a plus sign; those that carry it in the path join
    // them with a hyphen.
    const char* const esperados[] = {
        "https://www.google.com/search?q=Caneta+azul+0%2C7mm+%26+cia&tbm=shop",
        "https://www.amazon.com.br/s?k=Caneta+azul+0%2C7mm+%26+cia",
        "https://lista.mercadolivre.com.br/Caneta-azul-0%2C7mm-%26-cia",
        "https://www.buscape.com.br/search?q=Caneta+azul+0%2C7mm+%26+cia",
        "https://www.zoom.com.br/search?q=Caneta+azul+0%2C7mm+%26+cia",
        "https://www.magazineluiza.com.br/busca/Caneta-azul-0%2C7mm-%26-cia",
        "https://www.americanas.com.br/busca/Caneta-azul-0%2C7mm-%26-cia",
        "https://www.submarino.com.br/busca/Caneta-azul-0%2C7mm-%26-cia",
        "https://www.casasbahia.com.br/Caneta-azul-0%2C7mm-%26-cia/b",
        "https://www.pontofrio.com.br/Caneta-azul-0%2C7mm-%26-cia/b",
        "https://www.kabum.com.br/busca/Caneta-azul-0%2C7mm-%26-cia",
        "https://shopee.com.br/search?keyword=Caneta+azul+0%2C7mm+%26+cia",
        "https://pt.aliexpress.com/wholesale?SearchText=Caneta+azul+0%2C7mm+%26+cia",
        "https://www.olx.com.br/brasil?q=Caneta+azul+0%2C7mm+%26+cia",
        "https://www.enjoei.com.br/s?q=Caneta+azul+0%2C7mm+%26+cia",
    };
    auto f = janela();
    // A platform added or removed without its expected address stops the test here, before the
    // loop pairs the wrong ones.
    ASSERT_EQ(f->cmbSite->count(), int(std::size(esperados)));
    EXPECT_EQ(f->cmbSite->currentIndex(), 0);
    for (int i = 0; i < int(std::size(esperados)); ++i) {
        SCOPED_TRACE(esperados[i]);
        // The search of the previous pass closed the window, so it is shown again.
        f->show();
        f->cmbSite->setCurrentIndex(i);
        f->edtbusca->setText(QStringLiteral("Caneta azul 0,7mm & cia"));
        // Emptied on each pass, so the size of 1 below means one opening per search.
        abertos.clear();
        f->ButtonBuscarClick();
        ASSERT_EQ(abertos.size(), 1u);
        EXPECT_EQ(abertos[0], QByteArray(esperados[i]));
        EXPECT_FALSE(f->isVisible());
    }
}

TEST_F(BuscaWeb, TextosQueMudariamOEndereco)
{
    // Name, start of the address, mark for a blank, and an empty suffix.
    const TPlataformaWeb p{QStringLiteral("X"), QStringLiteral("https://x.test/busca?q="), QStringLiteral("+"), {}};
    // The text is not trimmed: the blank before "a" becomes a plus sign. Text made of blanks alone
    // is the exception and gives an empty address. A percent sign typed by the user becomes %25,
    // so it cannot be read as the start of an escape.
    const struct {
        const char* texto;
        const char* endereco;
    } casos[] = {
        {"a#b?c/d", "https://x.test/busca?q=a%23b%3Fc%2Fd"},
        {"pão  de queijo", "https://x.test/busca?q=p%C3%A3o++de+queijo"}, // UTF-8, two blanks two marks
        {"100%", "https://x.test/busca?q=100%25"},
        {" a", "https://x.test/busca?q=+a"}, // as typed
        {"   ", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(EnderecoDaBusca(p, QString::fromUtf8(c.texto)), QByteArray(c.endereco));
    }
}

TEST_F(BuscaWeb, TextoVazioNaoAbreNada)
{
    auto f = janela();
    f->edtbusca->setText(QStringLiteral("   "));
    // A real click, so the button's connection is tested along with the handler that the first
    // test calls directly.
    QTest::mouseClick(f->ButtonBuscar, Qt::LeftButton);
    EXPECT_TRUE(abertos.empty());
    // The window stays open so that the user can still type something.
    EXPECT_TRUE(f->isVisible());
}

TEST_F(BuscaWeb, FechaTambemQuandoONavegadorNaoAbre)
{
    auto f = janela(false);
    f->edtbusca->setText(QStringLiteral("Caneta"));
    QTest::mouseClick(f->ButtonBuscar, Qt::LeftButton);
    // One attempt and no retry, although the opener returned false.
    EXPECT_EQ(abertos.size(), 1u);
    EXPECT_FALSE(f->isVisible());
    f->show();
    // The exception has to stop inside BuscarNaWeb; if it escaped, the test would fail before
    // reaching the last check.
    f->abrirEndereco = [](const QUrl&) -> bool { throw std::runtime_error("sem navegador"); };
    f->BuscarNaWeb(QStringLiteral("Caneta"));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(BuscaWeb, EscFecha)
{
    auto f = janela();
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(BuscaWeb, ArquivoAoLadoDoProgramaVence)
{
    // Written before the window is created. The count of 1 below shows that the file replaces the
    // built-in platforms instead of adding to them.
    Gravar(Pasta() + QStringLiteral("BuscaWeb.ini"),
           "[Loja]\r\nNome=Loja da Esquina\r\nEndereco=https://loja.test/p/\r\nEspaco=_\r\nSufixo=.html\r\n");
    auto f = janela();
    ASSERT_EQ(f->cmbSite->count(), 1);
    EXPECT_EQ(f->cmbSite->itemText(0), QStringLiteral("Loja da Esquina"));
    f->BuscarNaWeb(QStringLiteral("Caneta azul"));
    ASSERT_EQ(abertos.size(), 1u);
    // Endereco, then the text with Espaco in place of the blank, then Sufixo: the last part is
    // Caneta_azul.html.
    EXPECT_EQ(abertos[0], QByteArray("https://loja.test/p/Caneta_azul.html"));
}

TEST_F(BuscaWeb, ModuloDaPartidaUmaSoJanela)
{
    CriarFrmBuscaWeb();
    TFrmBuscaWeb* primeira = FrmBuscaWeb;
    ASSERT_NE(primeira, nullptr);
    // A second call keeps the existing window, so pointers already taken stay valid.
    CriarFrmBuscaWeb();
    EXPECT_EQ(FrmBuscaWeb, primeira);
    EXPECT_FALSE(FrmBuscaWeb->isVisible()); // no screen shows it
    // Freeing also clears the global, so a later null check can be relied on.
    LiberarFrmBuscaWeb();
    EXPECT_EQ(FrmBuscaWeb, nullptr);
}

} // namespace
