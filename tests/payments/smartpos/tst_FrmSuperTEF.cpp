// The smart-POS payment window and the terminal picker offscreen, the charge's steps against
// the fake service on a virtual clock; samples written for the eye when asked.

#include "SuperTefFalso.h"

#include "base/Programa.h"
#include "payments/smartpos/telas/uFrmSuperTEF.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::smartpos;
using R = teste::SuperTefFalso::Resposta;
using teste::SuperTefFalso;

namespace {

QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// KALVO_AMOSTRAS=<folder> keeps a picture of each state.
void Amostra(QWidget& w, const char* nome)
{
    const QByteArray pasta = qgetenv("KALVO_AMOSTRAS");
    if (!pasta.isEmpty())
        w.grab().save(QString::fromLocal8Bit(pasta) + u'/' + QLatin1String(nome) + QStringLiteral(".png"));
}

// The window records each status it showed, and a picture while it polls.
struct JanelaQueLembra : TfrmSuperTEF {
    using TfrmSuperTEF::TfrmSuperTEF;
    QStringList clientes;
    void AtualizarStatus(const QString& op, const QString& cli, int p) override
    {
        // The base runs first, so the picture taken on the third status already has that status
        // applied.
        TfrmSuperTEF::AtualizarStatus(op, cli, p);
        clientes << cli;
        if (clientes.size() == 3)
            Amostra(*this, "supertef_consultando");
    }
};

// Prepares the module against the fake service, with a credit charge of 1234,56 ready in p. The
// module holds a pointer to relogio, which is declared before it and so outlives it.
struct Janela : ::testing::Test {
    QTemporaryDir pasta;
    SuperTefFalso s;
    teste::RelogioVirtual relogio;
    std::unique_ptr<TDMSuperTEF> m;
    TPedidoSuperTEF p;
    void SetUp() override
    {
        DefinirPastaDoPrograma(pasta.path() + u'/');
        m = std::make_unique<TDMSuperTEF>(&relogio);
        // The CA, address and token must be in place before LoadClientTEF, which gets the client
        // from the fake service.
        m->DTUniSuperTEF.ArquivoCA = s.ca;
        m->DefinirConfig(s.BaseUrl(), U("tok"), U("k1"));
        p.Cliente = m->LoadClientTEF();
        p.Valor = Currency::FromString("1234,56");
        p.TipoTransacao = 2;
    }
    // Clears the program folder, a global setting, before the temporary folder is deleted with the
    // fixture.
    void TearDown() override { DefinirPastaDoPrograma(QString()); }
};

} // namespace

TEST_F(Janela, AprovadoNaTerceiraConsulta)
{
    // The first two queries find the payment still pending (status 1, shown as Solicitado) and the
    // third finds it paid (status 4, shown as Pago).
    s.Detalhes(501,
               {R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Status(4)}});
    JanelaQueLembra j(*m);
    int id = 0;
    EXPECT_EQ(j.ExecutarTransacao(p, id), stsAprovado);
    EXPECT_EQ(j.TextoPilula(), U("CRÉDITO"));
    EXPECT_TRUE(j.clientes.contains(U("Status: Solicitado")));
    EXPECT_EQ(j.clientes.last(), U("Status: Pago"));
    EXPECT_TRUE(j.DesfechoVisivel());
    EXPECT_EQ(j.MensagemDesfecho(), U("PAGAMENTO APROVADO"));
    EXPECT_EQ(j.TituloValor(), U("VALOR PAGO"));
    EXPECT_EQ(j.Progresso(), 100);
    j.DefinirTempoDaAnimacao(1);
    Amostra(j, "supertef_aprovado");
}

TEST_F(Janela, TipoSemNomeEDesfechoLongo)
{
    TfrmSuperTEF j(*m);
    // Type 4 has no name of its own, so the label falls back to the undefined text, shown in
    // capitals.
    j.Preparar(p.Valor, DescricaoTipoTransacao(4));
    EXPECT_EQ(j.TextoPilula(), U("NÃO DEFINIDO"));
    // Repeating the text four times makes it too long for the large font: it drops to 18 pixels,
    // while the short text below goes back to 36. A failed outcome keeps the title VALOR A PAGAR.
    j.Finalizar(false, U("O cancelamento do pagamento 501 no SuperTEF não foi aceito. Confira no POS se o cliente "
                         "pagou antes de cobrar de novo. ")
                           .repeated(4));
    EXPECT_EQ(j.PixelsDoDesfecho(), 18);
    EXPECT_EQ(j.TituloValor(), U("VALOR A PAGAR"));
    j.Finalizar(false, U("TEMPO ESGOTADO"));
    EXPECT_EQ(j.PixelsDoDesfecho(), 36);
    j.DefinirTempoDaAnimacao(1);
    Amostra(j, "supertef_esgotado");
}

TEST(AnimacaoDoDesfecho, EscalaERaio)
{
    // The badge overshoots a little before it settles: radius 0 at the start, 53 halfway and 52 at
    // the end.
    const std::pair<double, int> casos[] = {{0.0, 0}, {0.5, 53}, {1.0, 52}};
    for (const auto& [t, raio] : casos)
        EXPECT_EQ(RaioDoEmblema(EscalaDoDesfecho(t)), raio) << t;
    // 170 is half the animation's duration; a time past the end is held at 1.0.
    EXPECT_EQ(ProgressoDaAnimacao(170), 0.5);
    EXPECT_EQ(ProgressoDaAnimacao(1000), 1.0);
    EXPECT_EQ(ClareamentoDoDesfecho(0), 88);
    EXPECT_EQ(ClareamentoDoDesfecho(1), 0);
}

TEST(SelecaoPOS, ConfirmarSemLinhaAvisaEDuploCliqueConfirma)
{
    TClienteTEF c;
    c.NomeEmpresa = U("MERCEARIA SAO JOAO");
    c.POS = {TPosDispositivo{7, 1, {}, {}, 9, {}, {}, {}, U("POS Caixa 1")},
             TPosDispositivo{8, 0, {}, {}, 9, {}, {}, {}, U("POS Caixa 2")}};
    TfrmSelecaoPOS f;
    QStringList avisos;
    // Keeps each warning as title|text so that it can be compared below.
    f.Avisar = [&](const QString& t, const QString& x) { avisos << t + u'|' + x; };
    f.Carregar(c, U("CONSUMIDOR - [3]"), Currency::FromString("1234,56"), U("Crédito"));
    f.show();
    EXPECT_FALSE(f.BotaoConfirmar()->isEnabled());
    // Called directly, past the disabled button: it must warn, leave the window open and choose
    // nothing.
    f.Confirmar();
    EXPECT_EQ(avisos, QStringList{U("Falta preencher|Por favor, selecione um terminal (POS).")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.Escolhido());

    Amostra(f, "supertef_selecao");
    QListWidget* l = f.Lista();
    // The row's rectangle is in viewport coordinates, so the clicks go to the viewport and not to
    // the list itself.
    const QRect r = l->visualItemRect(l->item(1));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(f.BotaoConfirmar()->isEnabled());
    // One click only selects the row and enables the button; the double click accepts the dialog
    // without the button.
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(f.Escolhido());
    EXPECT_EQ(f.Escolhido()->Id, 8);
}
