// The product form's barcode lookup and photo box on a store database, with the outside base
// and the image host as loopback fakes.
#include "CertificadosDeTeste.h"
#include "EstoqueDeTeste.h"
#include "ServidorTls.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uFotoProduto.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/uConsultaDoCadProduto.h"
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"
#include "catalogue/telas/uLoading.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace kalvo;
using teste::RespostaRoteirizada;
using teste::ServidorTls;

namespace {

QString U(const char* t) { return QString::fromUtf8(t); }

QByteArray Jpeg()
{
    QImage i(60, 40, QImage::Format_RGB32);
    i.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "JPG");
    return b;
}

// atrasoMs makes the fake hold the answer back, which gives a test time to look at the form while
// a lookup is under way.
RespostaRoteirizada Resposta(int status, const QByteArray& corpo, int atrasoMs = 0)
{
    RespostaRoteirizada r;
    r.status = status;
    r.corpo = corpo;
    r.atrasoMs = atrasoMs;
    return r;
}

// One record for both kinds of message: aviso leaves linhas empty, informacao fills it.
struct Aviso {
    QString titulo, texto;
    QStringList linhas;
};

// Runs the real form against one fake server and replaces what would wait for a person or leave
// the program, the messages and the browser, with callbacks that only record.
class ConsultaDoCadProduto : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        const auto& certs = CertificadosDeTeste::Instancia();
        // A single server plays the lookup, the photo host and the proxy. The tests tell them
        // apart by the request path.
        servidor = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        QFile ca(pasta->arquivo(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(certs.caPem);
        ca.close();
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        // Append keeps what the file already holds. The form takes these addresses from the
        // settings, so they must be written before a form is opened.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        // The leading line break makes sure that the section header starts on a line of its own.
        ini.write("\n[Fiscal]\nArquivoCA=" + ca.fileName().toUtf8() + "\n[Cosmos]\nEndereco=" + servidor->url(QString()).toUtf8()
                  + "\nSite=https://site.exemplo\nProxyImagens=" + servidor->url(QStringLiteral("/proxy")).toUtf8()
                  + "\n[Web]\nBuscaImagens=https://busca.exemplo/imagens?q=\n");
        ini.close();
        // The blanks around the token are deliberate: the header that reaches the fake is expected
        // without them.
        exec(QStringLiteral("update EMPRESA set TOKEN_COSMOS = ' tok-123 ' where CODIGO = 1"));
    }
    // The form was built on a reference to *dados, so it goes before the base fixture is torn
    // down. FecharAguarde() clears a waiting card that a failed test may have left up.
    void TearDown() override
    {
        f.reset();
        FecharAguarde();
        EstoqueNoBanco::TearDown();
    }
    // Opens the product and puts the callbacks in place before the form is shown, so that no step
    // or message is missed. With editar false the row stays in browse mode.
    void abrirForm(qint64 codigo, bool editar = true)
    {
        f = std::make_unique<TFrmCadProduto>(*dados);
        f->Cadastro().Abrir(codigo);
        if (editar)
            f->Cadastro().Editar();
        TConsultaDoCadProduto& c = f->Consulta();
        // The original callback is copied because c.aguardar is overwritten next. The wrapper
        // records the step and then calls the copy, so the waiting card still appears.
        const auto real = c.aguardar;
        c.aguardar = [this, real](const QString& t, const QString& d) {
            passos << t + u'|' + d;
            real(t, d);
        };
        c.aviso = [this](const QString& t, const QString& x) { avisos.push_back({t, x, {}}); };
        c.informacao = [this](const QString& t, const QString& x, const QStringList& l) { avisos.push_back({t, x, l}); };
        TFotoDoCadProduto& foto = f->Foto();
        foto.aviso = [this](const QString& t, const QString& x) { avisos.push_back({t, x, {}}); };
        // Returns true, so the form goes on as if the browser had opened.
        foto.abrirNavegador = [this](const QUrl& u) {
            abertos << u.toString(QUrl::FullyEncoded);
            return true;
        };
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    }
    // The click only starts the lookup. The wait keeps handling events until EmAndamento() turns
    // false, and gives up after 20 seconds.
    void consultar(const char* gtin)
    {
        f->edtCodBarra->setText(U(gtin));
        f->Consulta().btnConsClick();
        QTRY_VERIFY_WITH_TIMEOUT(!f->Consulta().EmAndamento(), 20000);
    }
    // The query the form itself edits, so the tests see values that have not been saved yet. ler()
    // is used where the database is meant.
    db::ConsultaDados& q() { return f->qryProdutos(); }
    // Counts the requests whose path starts with inicio. Each match adds 1, since startsWith gives
    // a bool.
    int pedidos(const QByteArray& inicio)
    {
        int n = 0;
        for (const auto& p : servidor->Pedidos())
            n += p.caminho.startsWith(inicio);
        return n;
    }

    std::unique_ptr<ServidorTls> servidor;
    std::unique_ptr<TFrmCadProduto> f;
    // The form's callbacks write to these lists, yet members are destroyed in reverse order, lists
    // first. That is why TearDown resets f explicitly.
    QStringList passos, abertos;
    std::vector<Aviso> avisos;
};

} // namespace

// A whole lookup as the user sees it: the card while waiting, the steps, the fields and the photo
// filled in, and one message at the end. A second lookup then shows what is reused.
TEST_F(ConsultaDoCadProduto, ConsultaSemTravarAplicaEMostraOsDados)
{
    produto(10);
    const QByteArray foto = Jpeg();
    const QByteArray resposta = "{\"description\": \"CAFE TORRADO 500G\", \"ncm\": {\"code\": \"09012100\", "
                                "\"full_description\": \"Cafe torrado\"}, \"brand\": {\"name\": \"Cafe Bom\"}, "
                                "\"gtin_picture\": \""
                              + servidor->url(QStringLiteral("/fotos/7891234567895.jpg")).toUtf8() + "\"}";
    // The 1200 ms delay is longer than the 1000 ms allowed below for the timer, so the lookup is
    // still running when the form is examined.
    servidor->Roteirizar("/gtins/7891234567895.json", Resposta(200, resposta, 1200));
    servidor->Roteirizar("/fotos/7891234567895.jpg", Resposta(200, foto));
    abrirForm(10);

    // The blanks must be dropped: the steps and the request path below carry the bare digits.
    f->edtCodBarra->setText(QStringLiteral(" 7891234567895 "));
    f->Consulta().btnConsClick();
    // The form keeps handling its events while the fake holds the answer back.
    bool tocou = false;
    // The timer can fire only if the event loop runs. If the click blocked until the answer came,
    // tocou would be set too late for the checks that follow.
    QTimer::singleShot(100, f.get(), [&] { tocou = true; });
    QTRY_VERIFY_WITH_TIMEOUT(tocou, 1000);
    EXPECT_TRUE(f->Consulta().EmAndamento());
    // The card is up while the lookup runs and must be gone once it ends, so both states are
    // checked.
    ASSERT_NE(CardDeAguarde(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!f->Consulta().EmAndamento(), 20000);
    EXPECT_EQ(CardDeAguarde(), nullptr);

    // The order matters here. The second step is the one ConsultarCosmos reports itself, the
    // others come from the form.
    const QStringList esperados = {
        U("Consultando o produto|Código de barras 7891234567895"),
        U("Consultando o produto|Procurando 7891234567895 na base da Cosmos"),
        U("Lendo os dados recebidos|Código de barras 7891234567895"),
        U("Baixando a foto do produto|Código de barras 7891234567895"),
    };
    EXPECT_EQ(passos, esperados);
    EXPECT_EQ(q().campo(QStringLiteral("DESCRICAO")).comoTexto(), QStringLiteral("CAFE TORRADO 500G"));
    EXPECT_EQ(q().campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("09012100"));
    // The same bytes the fake served: a downloaded photo goes into the field without being scaled,
    // unlike one picked from a file.
    EXPECT_EQ(q().campo(QStringLiteral("FOTO")).comoBytes(), foto);
    EXPECT_FALSE(f->Foto().FotoVazia());
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].titulo, U("Dados encontrados"));
    EXPECT_TRUE(avisos[0].texto.startsWith(U("A consulta trouxe estes dados do produto.")));
    // The answer has no cest, group or packaging, so only two lines are reported.
    EXPECT_EQ(avisos[0].linhas,
              (QStringList{U("NCM 09012100: Cafe torrado"), U("Marca: Cafe Bom   (cadastrada agora)")}));
    EXPECT_EQ(servidor->Pedidos().first().Cabecalho("X-Cosmos-Token"), QByteArray("tok-123"));

    // The same barcode again: the photo comes from the cache.
    servidor->Roteirizar("/gtins/7891234567895.json", Resposta(200, resposta));
    consultar("7891234567895");
    // Only the photo is cached. The lookup itself goes out again each time.
    EXPECT_EQ(pedidos("/gtins/"), 2);
    EXPECT_EQ(pedidos("/fotos/"), 1);
    EXPECT_EQ(q().campo(QStringLiteral("FOTO")).comoBytes(), foto);
}

// One form goes through all the cases, so a change made by any of them would also show up in the
// later ones.
TEST_F(ConsultaDoCadProduto, FalhasERespostasSemObjetoNaoMudamOProduto)
{
    produto(10, QStringLiteral("NCM"), QStringLiteral("'11111111'"));
    abrirForm(10);
    struct Caso {
        const char* gtin;
        const char* token;  // nullptr: the fixture's
        RespostaRoteirizada resposta;
        int pedidos;        // requests made
        const char* titulo; // empty: nothing shown
    };
    // The string "null" goes into the SQL without quotes and empties the token. The last two
    // answers have status 200 but hold no object: the lookup then ends without a message.
    const Caso casos[] = {
        {"7771234567890", nullptr, {}, 0, "Código interno"},
        {"78912A", nullptr, {}, 0, "Código de barras"},
        {"7891234567895", "null", {}, 0, "Consulta indisponível"},
        {"7891234567895", nullptr, Resposta(404, "{}"), 1, "Consulta não concluída"},
        {"7891234567895", nullptr, Resposta(200, "[{\"description\": \"X\"}]"), 1, ""},
        {"7891234567895", nullptr, Resposta(200, "nao e json"), 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gtin + std::string(" ") + c.titulo);
        avisos.clear();
        // The token changes while the form is open, so the lookup has to read it at the click and
        // not when the form is built.
        exec(QStringLiteral("update EMPRESA set TOKEN_COSMOS = %1 where CODIGO = 1")
                 .arg(c.token ? U(c.token) : QStringLiteral("'tok-123'")));
        const int antes = int(servidor->Pedidos().size());
        // An answer is scripted only when a request is due, so that none is left over for a later
        // case.
        if (c.pedidos > 0)
            servidor->Roteirizar(c.resposta);
        consultar(c.gtin);
        EXPECT_EQ(int(servidor->Pedidos().size()) - antes, c.pedidos);
        if (*c.titulo) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_EQ(avisos[0].titulo, U(c.titulo));
        } else {
            EXPECT_TRUE(avisos.empty());
        }
        // However the lookup ends, refused, failed or unreadable, the waiting card must not stay
        // up.
        EXPECT_EQ(CardDeAguarde(), nullptr);
        EXPECT_EQ(q().campo(QStringLiteral("DESCRICAO")).comoTexto(), QStringLiteral("PRODUTO 10"));
        EXPECT_EQ(q().campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("11111111"));
    }
}

// Takes the photo box through its buttons on one product: no choice while browsing, a file chosen
// in edit mode, the photo cleared, and the image search with and without a description.
TEST_F(ConsultaDoCadProduto, FotoDoArquivoLimparEBuscar)
{
    produto(10);
    abrirForm(10, false);
    QImage grande(800, 600, QImage::Format_RGB32);
    grande.fill(Qt::green);
    const QString png = pasta->arquivo(QStringLiteral("foto.png"));
    ASSERT_TRUE(grande.save(png));
    TFotoDoCadProduto& foto = f->Foto();
    int escolhas = 0;
    // Stands in for the file dialog: counts how often it is asked for, checks the formats offered
    // and hands back the prepared picture.
    foto.escolherArquivo = [&](const QString& filtro) {
        ++escolhas;
        EXPECT_TRUE(filtro.contains(QStringLiteral("*.png")));
        EXPECT_FALSE(filtro.contains(QStringLiteral("*.emf")) || filtro.contains(QStringLiteral("*.wmf"))
                     || filtro.contains(QStringLiteral("*.tif")));
        return png;
    };
    EXPECT_TRUE(foto.FotoVazia());
    foto.DBImage1Click(); // browsing: no choice
    EXPECT_EQ(escolhas, 0);

    f->Cadastro().Editar();
    // A real mouse click on the empty panel must lead to the same choice of file as
    // DBImage1Click().
    QTest::mouseClick(foto.pnlFotoVazia, Qt::LeftButton);
    EXPECT_EQ(escolhas, 1);
    QImage guardada;
    ASSERT_TRUE(guardada.loadFromData(q().campo(QStringLiteral("FOTO")).comoBytes()));
    // The 800 by 600 picture is stored as a square of 300 by 300.
    EXPECT_EQ(guardada.size(), QSize(300, 300));
    EXPECT_FALSE(foto.FotoVazia());

    foto.BitBtn2Click();
    // Clearing leaves the field null rather than holding an empty value.
    EXPECT_TRUE(q().campo(QStringLiteral("FOTO")).nulo());
    EXPECT_TRUE(foto.FotoVazia());

    // Both the field and the edit are set to blanks, so the search finds no description in either
    // place.
    q().campo(QStringLiteral("DESCRICAO")).definir(QVariant(QStringLiteral("   ")));
    f->edtDescricao->setText(QStringLiteral("   "));
    foto.BitBtn4Click();
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].titulo, U("Atenção"));
    EXPECT_EQ(avisos[0].texto, U("Digite a descrição do produto primeiro!\r\nCampo: Descrição"));
    // The warning stops the search before the browser is called.
    EXPECT_TRUE(abertos.isEmpty());
    f->edtDescricao->setText(U("CAFÉ & LEITE 50%"));
    foto.BitBtn4Click();
    // The prefix comes from BuscaImagens in the settings file, followed by the description in
    // percent-coded form.
    EXPECT_EQ(abertos, QStringList{QStringLiteral("https://busca.exemplo/imagens?q=CAF%C3%89%20%26%20LEITE%2050%25")});
}

// Products 10 and 11 are active and share REF1. 12 has the same reference but is inactive, and 13
// is active under another reference, so each condition has a row that only it keeps out.
TEST_F(ConsultaDoCadProduto, FotoNaReferenciaParaOsAtivosDaReferencia)
{
    produto(10, QStringLiteral("REFERENCIA, ATIVO"), QStringLiteral("'REF1', 'S'"));
    produto(11, QStringLiteral("REFERENCIA, ATIVO"), QStringLiteral("'REF1', 'S'"));
    produto(12, QStringLiteral("REFERENCIA, ATIVO"), QStringLiteral("'REF1', 'N'"));
    produto(13, QStringLiteral("REFERENCIA, ATIVO"), QStringLiteral("'REF2', 'S'"));
    abrirForm(10);
    QImage i(800, 600, QImage::Format_RGB32);
    i.fill(Qt::yellow);
    const QString png = pasta->arquivo(QStringLiteral("ref.png"));
    ASSERT_TRUE(i.save(png));
    TFotoDoCadProduto& foto = f->Foto();
    foto.escolherArquivo = [&](const QString&) { return png; };
    foto.DBImage1Click();
    // Taken from the field after the form has prepared the picture, since these are the bytes that
    // must reach the other products, not those of the PNG file.
    const QByteArray bytes = q().campo(QStringLiteral("FOTO")).comoBytes();
    ASSERT_FALSE(bytes.isEmpty());

    QStringList perguntas;
    bool resposta = false;
    // resposta is captured by reference, so the same callback says no to the first click and yes
    // to the second.
    foto.confirmar = [&](const QString& t, const QString& x) {
        perguntas << t + u'|' + x;
        return resposta;
    };
    f->cxFotoReferencia->Click();
    EXPECT_EQ(perguntas, QStringList{U("Confirmação|Salvar esta imagem para todos produtos da Referência ?")});
    // A refused question must leave the database as it was.
    EXPECT_TRUE(ler(QStringLiteral("select FOTO from PRODUTO where CODIGO = 11")).nulo());

    resposta = true;
    f->cxFotoReferencia->Click();
    // Read from the database, although the test never saves the form: the click itself writes the
    // photo, to the open product as well.
    for (const int codigo : {10, 11})
        EXPECT_EQ(ler(QStringLiteral("select FOTO from PRODUTO where CODIGO = %1").arg(codigo)).comoBytes(), bytes) << codigo;
    for (const int codigo : {12, 13})
        EXPECT_TRUE(ler(QStringLiteral("select FOTO from PRODUTO where CODIGO = %1").arg(codigo)).nulo()) << codigo;
}

TEST_F(ConsultaDoCadProduto, AmostraDoPainelSemFoto)
{
    produto(10);
    abrirForm(10);
    TFotoDoCadProduto& foto = f->Foto();
    ASSERT_TRUE(foto.FotoVazia());
    EXPECT_EQ(TPainelFotoVazia::TextoDoGlifo(), QStringLiteral("FOTO")); // the glyph font is not installed here
    const QImage painel = foto.pnlFotoVazia->grab().toImage();
    // Outside the dotted border, 6 pixels in, all is white; on it, grey dots with gaps.
    EXPECT_EQ(painel.pixelColor(2, painel.height() / 2), QColor(Qt::white));
    // Walks down column 6, where the left border runs, and keeps 20 pixels away from the top and
    // bottom edges. Each pixel adds to one of the two counters by its lightness.
    int cinzas = 0, brancos = 0;
    for (int y = 20; y < painel.height() - 20; ++y)
        (painel.pixelColor(6, y).lightness() < 200 ? cinzas : brancos)++;
    // A solid line would leave brancos at 0 and a missing one cinzas, so both counts together show
    // a dotted border.
    EXPECT_GT(cinzas, 5);
    EXPECT_GT(brancos, 5);
    // Names a folder for sample pictures of the panel and the form. When it is not set, nothing is
    // written.
    const QString saida = qEnvironmentVariable("KALVO_AMOSTRAS");
    if (!saida.isEmpty()) {
        QDir().mkpath(saida);
        EXPECT_TRUE(foto.Painel()->grab().save(saida + QStringLiteral("/cadproduto-foto-vazia.png")));
        EXPECT_TRUE(f->grab().save(saida + QStringLiteral("/cadproduto-com-foto-vazia.png")));
    }
}

// The form is destroyed while its request is still open, so whatever arrives later must not reach
// it.
TEST_F(ConsultaDoCadProduto, FormFechadoNoMeioDaConsulta)
{
    produto(10);
    // Held back for 600 ms so that the lookup is still running when the form goes away.
    servidor->Roteirizar(Resposta(200, "{\"description\": \"TARDE DEMAIS\"}", 600));
    abrirForm(10);
    f->edtCodBarra->setText(QStringLiteral("7891234567895"));
    f->Consulta().btnConsClick();
    ASSERT_NE(CardDeAguarde(), nullptr);
    f.reset();
    // The card has to go down with the form, since no lookup is left to close it.
    EXPECT_EQ(CardDeAguarde(), nullptr);
    // The answer's hand-over finds no form and does nothing.
    QTest::qWait(300);
    EXPECT_TRUE(avisos.empty());
    // Read from the database because the form's query is gone with the form.
    EXPECT_EQ(ler(QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = 10")).comoTexto(), QStringLiteral("PRODUTO 10"));
}
