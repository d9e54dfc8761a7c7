// The payment screen offscreen over a store database: cards and value entry, keys, the close
// and its finance reversal, the outcome page.

#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uParcelasCR.h"
#include "sale/uPrecoVenda.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/uRelatorioExcecao.h"

#include "checkout/tela/uRegrasDaTelaDePagamento.h"
#include "checkout/uFechaVenda.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uVendaKalvo.h"
#include "TelaDeVendaDeTeste.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uRodapeKalvo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace kalvo;
using teste::M;
using L = teste::LojaDoFechamento;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }
// Code of the card form that SetUp inserts with USA_TEF = 'N'. Being booked without TEF, it lets a
// test pay by card and reach the outcome page with no terminal bound.
constexpr int kVisa = 14;

// The screen with its questions answered from a queue and its warnings recorded.
class TelaDeTeste : public TfrmFechaVenda {
public:
    TelaDeTeste() : TfrmFechaVenda(nullptr) {}
    QStringList perguntas, avisos;
    // Answers to the yes or no questions, used from the front. Once it is empty every question
    // gets false, the "Não", so a test that forgets an answer never leaves the screen by accident.
    std::vector<bool> respostas;
    int vinculos = 0, parcelas = 0;
    // The conclusion's own dialogs answered at once, so nothing modal stops the test.
    bool CapturarVinculoDoCartao(const QString&, TVinculoCartao& v) override
    {
        ++vinculos;
        // Fixed data for the card's link, returned with true as if the operator had filled in the
        // dialog and confirmed it.
        v = {T("12345678000195"), T("123456"), T("VISA"), T("T1")};
        return true;
    }
    bool AbrirParcelas(const TParcelamentoCR& p) override
    {
        ++parcelas;
        // Skips the instalment dialog but not its effect: the instalments are generated from the
        // plan the screen passed, so the receivables exist for the finance checks.
        GerarParcelasCR(*Dados, p);
        return true;
    }

protected:
    bool Perguntar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao, bool) override
    {
        // The buttons are stored as no/yes, the reverse of the parameter order. That is why the
        // expected texts end in "Não/Sim" or "Manter/Tirar".
        perguntas << titulo + u'|' + texto + u'|' + nao + u'/' + sim;
        if (respostas.empty())
            return false;
        const bool r = respostas.front();
        respostas.erase(respostas.begin());
        return r;
    }
    void Avisar(const QString& titulo, const QString& texto, bool) override { avisos << titulo + u'|' + texto; }
    // The coupon's destination and other button choices: "Imprimir" unless queued.
    int EscolherBotao(const QString& titulo, const QString& texto, const QStringList& botoes, const QString&) override
    {
        // Title, text and the buttons joined by a slash are kept even when no answer is queued, so
        // a test can check what was offered as well as what was chosen.
        escolhasVistas << titulo + u'|' + texto + u'|' + botoes.join(u'/');
        if (escolhidos.empty())
            return 0;
        const int r = escolhidos.front();
        escolhidos.erase(escolhidos.begin());
        return r;
    }
    void AvisarSucesso(const QString& titulo, const QString& texto) override { avisos << titulo + u'|' + texto; }
    QString EscolherImagem() override
    {
        ++escolhas;
        // An empty path is a cancelled choice, and it is what a test gets once its queued pictures
        // are used up.
        return imagens.isEmpty() ? QString() : imagens.takeFirst();
    }

public:
    QStringList imagens;
    int escolhas = 0;
    QStringList escolhasVistas;
    std::vector<int> escolhidos;
};

// Runs the real payment screen over a temporary store database. Two connections meet in it:
// direto, where the tests write their setup and read the results, and the data module, through
// which the screen works. A result read through direto is therefore one the screen really stored,
// not a value still held in its fields.
class Tela : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder and the database come first because the module is opened on both, and the
        // rows are written before it opens so that it starts on a complete store.
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        L::Semear(direto);
        // Lines start from 0, not the whole total on the first one.
        exec(T("update EMPRESA set ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, PAGAMENTO_DINHEIRO = 'N' where CODIGO = 1"));
        exec(T("insert into VENDEDORES (CODIGO, NOME) values (5, 'ANA')"));
        exec(T("update VENDAS_MASTER set FK_VENDEDOR = 5 where CODIGO = 10"));
        // A card booked in the cash book: finance without a dialog.
        exec(T("update EMPRESA set ID_PLANO_TAXA_CARTAO = 8, LANCAR_CARTAO_CR = 'N' where CODIGO = 1"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, PARCELAS, INTERVALO, TAXA, USA_TEF, "
               "USAVD) values (14, 'VISA', 'C', 'S', 'R', 1, 30, 0, 'N', 'S')"));
        // The letters are mixed in case and two forms share one, so the tests also cover how a
        // clash between cards is settled.
        exec(T("update FORMA_PAGAMENTO set ATALHO = 'd' where CODIGO = 1"));
        exec(T("update FORMA_PAGAMENTO set ATALHO = 'C' where CODIGO = 2"));
        exec(T("update FORMA_PAGAMENTO set ATALHO = 'c' where CODIGO = 3")); // repeats the credit card's
        // The terminal is registered under this computer's own name, the name the module goes by.
        // FLAG 'S' sets no automatic outcome, so a conclusion stops on the outcome page; tests
        // that need another path change the flag.
        exec(T("insert into VENDAS_TERMINAIS (NOME, FLAG, USA_TEF, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6, EXIBE_F7) "
               "values ('%1', 'S', 'N', 'N', 'S', 'S', 'S', 'N')").arg(TDados::Getcomputer()));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        // Company, till, batch and user are set by hand because no login runs here. TerminalCaixa
        // makes this a terminal that takes payments; the pre-sale case turns it off.
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
    }
    void TearDown() override
    {
        // The screen goes first because it works through the global Dados, which is cleared before
        // the module it points to is destroyed. The direct connection is closed before its
        // database is removed, and the folder goes last.
        tela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    qint64 contar(const char* sql) { return teste::Ler(direto, T(sql)).comoInteiro(); }
    // Adds up the cash book and receivable rows of sale 10, so 0 means that a reversal left
    // nothing in either table. rdb$database is Firebird's one-row table, used to get a single
    // result out of the two counts.
    qint64 financeiro()
    {
        return contar("select (select count(*) from CAIXA where FKVENDA = 10) + (select count(*) from CRECEBER where "
                      "FK_VENDA = 10) from rdb$database");
    }
    // Opens the screen on sale 10 with this total, shown as the caller does.
    TelaDeTeste& Abrir(const char* total)
    {
        // The sale is cut down to one item worth the whole total, and the header gets the same
        // figure, so items and header agree. Every %1 in these texts takes the same value. A test
        // that needs several items or an item discount has to write them itself.
        exec(T("delete from VENDAS_DETALHE"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
               "values (1, 10, 1, 1, 1, %1, 0, 0, %1)").arg(T(total)));
        exec(T("update VENDAS_MASTER set SUBTOTAL = %1, TOTAL = %1 where CODIGO = 10").arg(T(total)));
        // Destroyed before the next one is built. Assigning the new screen straight over the old
        // would have both alive for a moment, since the right side is evaluated first.
        tela.reset();
        tela = std::make_unique<TelaDeTeste>();
        // The order matters: the sale is loaded, then the screen is prepared for it, and the
        // received total is refreshed only when the window is up. The fixed size keeps the checks
        // on positions and widths repeatable.
        tela->AbrirVenda(L::kVenda);
        tela->PrepararTela(true, true);
        tela->resize(1000, 640);
        tela->show();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this helper
        // returns the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        tela->AtualizarRecebido();
        return *tela;
    }
    // Finds a card by its form's code, since its position depends on which forms are registered
    // and on their order. The result is an index into Cartoes(), or -1 when the form has no card.
    int Cartao(int forma)
    {
        const auto& c = tela->Cartoes();
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i]->IdForma == forma)
                return int(i);
        return -1;
    }
    QLineEdit* campo() { return tela->CampoValor()->Campo(); }
    void Digitar(const char* valor)
    {
        // setText replaces whatever the field held, so no selection is needed first. Unlike real
        // typing it emits no textEdited and leaves the field unmodified; tests that depend on
        // typing use QTest::keyClicks instead.
        campo()->setText(T(valor));
    }
    // The key goes straight to the value field, whichever widget has the focus. Keys meant for the
    // whole screen are sent to tela instead.
    void Tecla(int tecla) { QTest::keyClick(campo(), Qt::Key(tecla)); }
    template <class W = QWidget>
    W* filho(const char* nome)
    {
        // Looks the widget up by object name at any depth, so these names are part of what the
        // tests rely on: renaming a widget on the screen breaks them here and not at compile time.
        auto* w = tela->findChild<W*>(T(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // Focus moves only in the active window.
    void Ativar()
    {
        QApplication::setActiveWindow(tela.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
    }
    // Pays in cash and concludes: the outcome page.
    void PagarEConcluir(const char* dinheiro)
    {
        tela->SelecionarCartao(Cartao(L::kDinheiro));
        Digitar(dinheiro);
        Tecla(Qt::Key_Return);
        QTest::keyClick(tela.get(), Qt::Key_F10);
        // A failed ASSERT only leaves this helper and the calling test goes on, so a caller that
        // cannot continue without the outcome page checks NoDesfecho() again.
        ASSERT_TRUE(tela->NoDesfecho()) << tela->avisos.join(u'\n').toStdString();
    }
    QString venda(const char* coluna)
    {
        // The column as the database gives it: amounts come with a point, "3.00", where the screen
        // shows "3,00", and a null reads as empty. SITUACAO is trimmed by most callers because it
        // can come padded.
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = 10").arg(T(coluna))).comoTexto();
    }
    QStringList cedulas()
    {
        QStringList r;
        // The suggestion buttons stay on the screen when not in use, so only the visible ones are
        // offers.
        for (auto* b : tela->Cedulas())
            if (b->isVisible())
                r << b->Caption();
        return r;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TelaDeTeste> tela;
};

TEST_F(Tela, CedulasDoCartaoDeDinheiro)
{
    // Each row has five suggestions, all above the total. For 37.50 they start at the next whole
    // amount, 38, then 40, 50, 100 and 200. For 40.00 the exact amount is not suggested and the
    // first is 45.
    const struct { const char* total; QStringList cedulas; } casos[] = {
        {"37.50", {"38", "40", "50", "100", "200"}},
        {"40.00", {"45", "50", "60", "100", "200"}},
        {"7.90", {"8", "10", "20", "50", "100"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.total);
        Abrir(c.total);
        // No card was selected yet, so this also proves that the screen opens on cash.
        ASSERT_EQ(tela->Cartoes()[tela->Corrente()]->Tipo, T("D"));
        EXPECT_EQ(cedulas(), c.cedulas);
        tela->SelecionarCartao(Cartao(L::kCredito));
        EXPECT_TRUE(cedulas().isEmpty()); // only on the cash card
    }
}

TEST_F(Tela, ValorAcimaDoQueFaltaSoEmDinheiro)
{
    Abrir("30");
    tela->SelecionarCartao(Cartao(L::kCredito));
    // A card cannot give change: 35 against the 30 due is refused, the field goes back to 30,00
    // and no line gets a value. The count looks at VALOR > 0 because a form's line may exist with
    // zero.
    Digitar("35,00");
    Tecla(Qt::Key_Return);
    ASSERT_EQ(tela->avisos.size(), 1) << tela->avisos.join(u'\n').toStdString();
    EXPECT_TRUE(tela->avisos[0].startsWith(T("Valor acima do que falta|Em CREDITO TEF o valor nao pode passar de R$ 30,00")));
    EXPECT_EQ(campo()->text(), T("30,00"));
    EXPECT_EQ(contar("select count(*) from VENDAS_FPG where VENDAS_MASTER = 10 and VALOR > 0"), 0);

    tela->SelecionarCartao(Cartao(L::kDinheiro));
    Digitar("50,00");
    Tecla(Qt::Key_Return);
    // After cash above the total, the same field turns into the change display: 50 - 30 = 20,00,
    // and read-only so it cannot be taken for a new payment.
    EXPECT_EQ(tela->CampoValor()->Rotulo(), T("TROCO"));
    EXPECT_EQ(campo()->text(), T("20,00"));
    EXPECT_TRUE(campo()->isReadOnly());
    // The card keeps the 50 handed over, not the 30 the sale needed; the change is worked out from
    // it.
    EXPECT_EQ(tela->Cartoes()[Cartao(L::kDinheiro)]->Valor(), M("50"));
}

TEST_F(Tela, TeclasDasLetrasESetas)
{
    Abrir("30");
    const int debito = Cartao(L::kDebito);
    const int credito = Cartao(L::kCredito);
    // 'C' and 'c' count as the same key. One card keeps it and the other is left with no letter,
    // instead of both answering.
    EXPECT_EQ(tela->Cartoes()[debito]->Tecla(), QString()); // its letter went to the credit card
    Digitar("10");
    // The letter does two things at once: it selects the card and posts on it the 10 already
    // typed, with no Enter.
    Tecla(Qt::Key_C);
    EXPECT_EQ(tela->Corrente(), credito);
    EXPECT_EQ(tela->Cartoes()[credito]->Valor(), M("10")) << tela->avisos.join(u'\n').toStdString();
    Tecla(Qt::Key_Z); // nobody's letter
    EXPECT_EQ(tela->Corrente(), credito);

    const int n = int(tela->Cartoes().size());
    // Right from the last card wraps to the first. Up moves two cards back and wraps as well, so
    // from 0 it lands on n - 2.
    tela->SelecionarCartao(n - 1);
    Tecla(Qt::Key_Right);
    EXPECT_EQ(tela->Corrente(), 0);
    Tecla(Qt::Key_Up);
    EXPECT_EQ(tela->Corrente(), n - 2);

    // The letters show only while Alt is held. The release carries no modifier because by then Alt
    // is already up.
    QTest::keyPress(tela.get(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(TeclasVisiveis());
    QTest::keyRelease(tela.get(), Qt::Key_Alt);
    EXPECT_FALSE(TeclasVisiveis());
}

TEST_F(Tela, EscTiraUmValorPorVezDepoisCancela)
{
    Abrir("30");
    const int dinheiro = Cartao(L::kDinheiro), credito = Cartao(L::kCredito), cheque = Cartao(L::kCheque);
    tela->SelecionarCartao(credito);
    Digitar("5");
    Tecla(Qt::Key_Return);
    tela->SelecionarCartao(cheque);
    Digitar("7");
    Tecla(Qt::Key_Return);
    // Cash is current but empty, so Esc falls back to the last card that holds a value, the
    // cheque's 7, and leaves the credit card's 5 alone. When the current card does have a value,
    // as in the next step, its own is the one taken.
    tela->SelecionarCartao(dinheiro); // holds nothing: Esc starts from the last card
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    EXPECT_EQ(tela->Cartoes()[cheque]->Valor(), M("0"));
    EXPECT_EQ(tela->Cartoes()[credito]->Valor(), M("5"));
    tela->SelecionarCartao(credito);
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    EXPECT_EQ(tela->Cartoes()[credito]->Valor(), M("0"));
    // Removing values asks nothing. Only when no card holds any does Esc turn into leaving the
    // screen, which is the question checked next.
    EXPECT_TRUE(tela->perguntas.isEmpty());

    tela->respostas = {false};
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    ASSERT_EQ(tela->perguntas.size(), 1);
    EXPECT_EQ(tela->perguntas[0],
              T("Confirmação|Tem certeza de que deseja sair da tela de forma de pagamento?|Não/Sim"));
    EXPECT_TRUE(tela->isVisible()); // "Não" keeps it
    tela->respostas = {true};
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    EXPECT_FALSE(tela->isVisible());
    // The screen closed, but vFinalizou is false: that is how the caller tells a sale given up
    // from one concluded.
    EXPECT_FALSE(tela->vFinalizou());
}

TEST_F(Tela, EnterConcluiEFecharVoltaAsFormasSemOFinanceiro)
{
    Abrir("30");
    tela->SelecionarCartao(Cartao(kVisa));
    Digitar("10");
    Tecla(Qt::Key_Return);
    tela->SelecionarCartao(Cartao(L::kDinheiro));
    Digitar("40");
    Tecla(Qt::Key_Return); // posts the cash
    // 10 on the card and 40 in cash cover the 30, so the next Enter has nothing left to post and
    // concludes instead.
    ASSERT_EQ(tela->Falta(), M("0"));
    Tecla(Qt::Key_Return); // the field untouched: concludes
    ASSERT_TRUE(tela->NoDesfecho()) << tela->avisos.join(u'\n').toStdString();
    EXPECT_EQ(tela->windowTitle(), T("Tipo de Impressão"));
    EXPECT_GT(financeiro(), 0);
    EXPECT_EQ(tela->RotuloTroco()->text(), T("TROCO A DEVOLVER"));
    // Labels with no text are slots the breakdown did not need. The card left 20 to pay and 40
    // came in cash, so the change of 20 is a single note of 20.
    QStringList gaveta;
    for (auto* g : tela->Gaveta())
        if (!g->text().isEmpty())
            gaveta << g->text();
    EXPECT_EQ(gaveta, (QStringList{T("1 x  R$ 20")})); // 40 cash for the 20 the card left

    // F4/F5/F6 and F10 mean nothing here for the payment page; F10 does not conclude again.
    QTest::keyClick(tela.get(), Qt::Key_F10);
    EXPECT_TRUE(tela->NoDesfecho());

    // Closing the window on the outcome page does not leave the screen. It reverses the finance
    // written by the conclusion and returns to the payments, without a question, since nothing is
    // lost that cannot be concluded again.
    tela->close(); // back to the payment page, finance gone, caption restored
    EXPECT_TRUE(tela->isVisible());
    EXPECT_FALSE(tela->NoDesfecho());
    EXPECT_EQ(tela->windowTitle(), T("Forma de Pagamento"));
    EXPECT_EQ(financeiro(), 0);
    EXPECT_TRUE(tela->perguntas.isEmpty());
}

TEST_F(Tela, EscDoDesfechoDepoisDuasVezesFechar)
{
    Abrir("30");
    tela->SelecionarCartao(Cartao(kVisa));
    Digitar("30");
    Tecla(Qt::Key_Return);
    QTest::keyClick(tela.get(), Qt::Key_F10);
    ASSERT_TRUE(tela->NoDesfecho());
    // Esc and close differ here: Esc only shows the payments again and leaves the finance posted,
    // so the next close still has a reversal to do. That first close does it and keeps the window
    // open; the second is the one that asks to leave.
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    EXPECT_FALSE(tela->NoDesfecho());
    EXPECT_EQ(tela->windowTitle(), T("Tipo de Impressão")); // Esc keeps the caption and the finance
    EXPECT_GT(financeiro(), 0);
    tela->close();
    EXPECT_EQ(tela->windowTitle(), T("Forma de Pagamento"));
    EXPECT_EQ(financeiro(), 0);
    EXPECT_TRUE(tela->perguntas.isEmpty());
    tela->respostas = {true};
    tela->close();
    EXPECT_EQ(tela->perguntas.size(), 1);
    EXPECT_FALSE(tela->isVisible());
}

TEST_F(Tela, SemTrocoEProgresso)
{
    Abrir("30");
    // No card is selected first: the screen opens on cash, and 30 against 30 leaves no change, so
    // the drawer labels must all be empty.
    Digitar("30");
    Tecla(Qt::Key_Return);
    QTest::keyClick(tela.get(), Qt::Key_F10);
    ASSERT_TRUE(tela->NoDesfecho());
    EXPECT_EQ(tela->RotuloTroco()->text(), T("SEM TROCO"));
    for (auto* g : tela->Gaveta())
        EXPECT_TRUE(g->text().isEmpty());
    // The percentage is held between 0 and 100, so 150 shows as 100 and -5 as 0; a caller may pass
    // an estimate without checking its range.
    tela->MostrarProgresso(T("Transmitindo"), 150);
    EXPECT_TRUE(tela->FaixaProgresso()->isVisible());
    EXPECT_EQ(tela->PercentualDoProgresso(), 100);
    tela->MostrarProgresso(T("Transmitindo"), -5);
    EXPECT_EQ(tela->PercentualDoProgresso(), 0);
    // Going back to the payments must also take the progress band away, or it would stay over a
    // page where nothing is running.
    tela->VoltarAsFormas();
    EXPECT_FALSE(tela->FaixaProgresso()->isVisible());
}

TEST_F(Tela, PixETefParamComSeusTextos)
{
    // PIX stops whatever the TEF switch says, while the credit card stops only with USA_TEF = 'S',
    // because no TEF is bound in this test.
    const struct { int forma; const char* tef; const char* texto; } casos[] = {
        {L::kPix, "N", "PIX ainda não está disponível neste caixa."},
        {L::kCredito, "S", "Cartão pelo TEF ainda não está disponível neste caixa."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.forma);
        exec(T("update VENDAS_TERMINAIS set USA_TEF = '%1'").arg(T(c.tef)));
        Abrir("30");
        tela->SelecionarCartao(Cartao(c.forma));
        Digitar("30");
        Tecla(Qt::Key_Return);
        QTest::keyClick(tela.get(), Qt::Key_F10);
        EXPECT_FALSE(tela->NoDesfecho());
        EXPECT_TRUE(tela->avisos.join(u'\n').contains(T(c.texto))) << tela->avisos.join(u'\n').toStdString();
        // The conclusion was given up, so it must leave no cash book or receivable row behind.
        EXPECT_EQ(financeiro(), 0);
    }
}

TEST_F(Tela, FalhaNaMontagemChegaAoChamador)
{
    // The hook runs while Criar is assembling the screen. It records the exception before throwing
    // it, so the report is written while the screen still counts as being assembled.
    TfrmFechaVenda::AoVestir = [] {
        const Exception erro(QStringLiteral("sem fonte"));
        RegistrarExcecao(QStringLiteral("gancho"), erro);
        throw erro;
    };
    EXPECT_THROW(TfrmFechaVenda::Criar(), Exception);
    // The hook is shared by all the screens and not tied to one. Left in place, the second Criar
    // below would throw as well, and so would later tests.
    TfrmFechaVenda::AoVestir = nullptr;
    // The name of the screen under assembly must be cleared on the failing path too; otherwise a
    // later, unrelated exception would be reported as if it came from this screen.
    EXPECT_TRUE(TelaEmMontagem.isEmpty());
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("montagem da tela de pagamento | Exception: sem fonte")), 1);
    EXPECT_EQ(teste::LinhasDoLog(T("Excecoes"), T("montando=Forma de Pagamento")), 1);

    // A failed assembly must not spoil the next: the same call now succeeds and again leaves no
    // screen marked as being assembled.
    auto t = TfrmFechaVenda::Criar();
    EXPECT_TRUE(TelaEmMontagem.isEmpty());
    EXPECT_EQ(t->windowTitle(), T("Forma de Pagamento"));
}

// A double click on the logo stores the chosen picture, unless the store locked its look; a
// cancelled choice keeps the one stored.
TEST_F(Tela, LogoTrocadoPeloDuploClique)
{
    const QString png = pasta->arquivo(T("logo-fpg.png"));
    // A real picture file is written because the test ends by checking that the logo's pixmap
    // loaded, which a made-up path could not give.
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    const auto logo = [&] {
        return teste::Ler(direto, T("select CAMINHO_LOGO_FPG from CONFIG")).comoTexto();
    };
    exec(T("update CONFIG set BLOQUEAR_PERSONALIZACAO = 'S', CAMINHO_LOGO_FPG = null"));
    Abrir("30");
    ASSERT_NE(tela->Logo(), nullptr);
    tela->imagens = {png};
    QTest::mouseDClick(tela->Logo(), Qt::LeftButton);
    // While the look is locked the chooser is not even opened, so the queued picture stays in
    // imagens and is the one the next double click receives.
    EXPECT_EQ(tela->escolhas, 0);
    EXPECT_TRUE(logo().isEmpty());

    exec(T("update CONFIG set BLOQUEAR_PERSONALIZACAO = 'N'"));
    QTest::mouseDClick(tela->Logo(), Qt::LeftButton);
    EXPECT_EQ(tela->escolhas, 1);
    EXPECT_EQ(logo(), png);
    EXPECT_FALSE(tela->Logo()->pixmap().isNull());

    // The queue is now empty, so the chooser answers with an empty path: it was opened, the count
    // goes to 2, but the stored path is not replaced by the empty one.
    QTest::mouseDClick(tela->Logo(), Qt::LeftButton); // nothing chosen
    EXPECT_EQ(tela->escolhas, 2);
    EXPECT_EQ(logo(), png);
}

// F7 on the outcome page of a terminal that takes payments: the NF-e's confirmation; "Não"
// leaves the page as it was. On the payment page F7 does nothing.
TEST_F(Tela, NFeOnlineNoCaixa)
{
    exec(T("update VENDAS_TERMINAIS set EXIBE_F7 = 'S'"));
    Abrir("30");
    Digitar("30");
    Tecla(Qt::Key_Return);
    tela->perguntas.clear();
    // The switch is on, yet the key belongs to the outcome page alone; pressed before the
    // conclusion it must not ask anything.
    QTest::keyClick(tela.get(), Qt::Key_F7);
    EXPECT_TRUE(tela->perguntas.isEmpty());
    QTest::keyClick(tela.get(), Qt::Key_F10);
    ASSERT_TRUE(tela->NoDesfecho());
    EXPECT_TRUE(tela->findChild<QWidget*>(T("cxNFe"))->isVisible());
    EXPECT_TRUE(tela->findChild<QWidget*>(T("cxFinalizar"))->isVisible());
    tela->perguntas.clear();
    // No answer is queued, so the confirmation gets "Não". The action must stay enabled for
    // another try, and no row may have been written to NFE_MASTER before the question.
    QTest::keyClick(tela.get(), Qt::Key_F7);
    EXPECT_EQ(tela->perguntas, QStringList{T("Confirmação|Emitir a NF-e (modelo 55) desta venda?|Não/Sim")});
    EXPECT_TRUE(tela->NoDesfecho());
    EXPECT_TRUE(tela->findChild<QWidget*>(T("cxNFe"))->isEnabled());
    EXPECT_EQ(teste::Ler(direto, T("select count(*) from NFE_MASTER")).comoInteiro(), 0);
}

} // namespace

namespace {

TEST_F(Tela, ResumoPelosPaineisDaEmpresa)
{
    struct Caso { const char* desconto; const char* acrescimo; const char* rateio; int altura; bool f4, f5; };
    // The panel grows with the lines the company has on: 44 for the subtotal alone, 62 more with
    // the discount, and another 108 with the surcharge and the split. A hidden line must give its
    // height back, not leave a gap.
    const Caso casos[] = {
        {"N", "N", "N", 44, false, false}, // only the subtotal, no separator
        {"S", "N", "N", 106, true, false},
        {"S", "S", "S", 214, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.altura);
        exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = '%1', HABILITA_ACRESCIMO = '%2', MOSTRA_RATEIO = '%3'")
                 .arg(T(c.desconto), T(c.acrescimo), T(c.rateio)));
        Abrir("30");
        EXPECT_EQ(filho("pnlResumoFPG")->height(), c.altura);
        EXPECT_EQ(filho("btnFpgDesconto")->isVisible(), c.f4);
        EXPECT_EQ(filho("btnFpgAcrescimo")->isVisible(), c.f5);
        EXPECT_EQ(filho("PnDivisao")->isVisible(), *c.rateio == 'S');
    }
    // The split: the total by the number of people.
    filho<QSpinBox>("JvSpinEdit1")->setValue(4);
    EXPECT_EQ(filho<QLineEdit>("edtValorPorPessoa")->text(), T("7,50"));
}

TEST_F(Tela, DescontoDeOrcamentoOuOSBarrado)
{
    exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S'"));
    struct Caso { const char* origem; bool barrado; };
    const Caso casos[] = {
        {"FK_OS = 0, FKORCAMENTO = null", false}, // an order code of 0 is no order
        {"FK_OS = 5, FKORCAMENTO = null", true},
        {"FK_OS = null, FKORCAMENTO = 8", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem);
        // Each case writes both columns, so the origin set by the case before cannot bar this one.
        exec(T("update VENDAS_MASTER set %1 where CODIGO = 10").arg(T(c.origem)));
        Abrir("30");
        Ativar();
        QTest::keyClick(tela.get(), Qt::Key_F4);
        // F4 on a barred sale disables the panel, keeps the focus out of the percentage and warns
        // once. Either origin is enough on its own to bar it.
        EXPECT_EQ(filho("PnDesconto")->isEnabled(), !c.barrado);
        EXPECT_EQ(filho("edtPercenutal")->hasFocus(), !c.barrado);
        EXPECT_EQ(tela->avisos.size(), c.barrado ? 1 : 0);
        if (c.barrado)
            EXPECT_TRUE(tela->avisos[0].startsWith(T("Desconto|Esta venda veio de um orçamento ou de uma O.S.")));
    }
}

TEST_F(Tela, DescontoEAcrescimoPelosCamposComEnter)
{
    exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S'"));
    Abrir("30");
    Ativar();
    QTest::keyClick(tela.get(), Qt::Key_F4);
    auto* percentual = filho<QLineEdit>("edtPercenutal");
    ASSERT_TRUE(percentual->hasFocus());
    // 10 % of 30 is 3, which makes the total 27. The value field must follow to 27,00 at once, or
    // the operator would be charging the amount from before the discount.
    percentual->setText(T("10"));
    QTest::keyClick(percentual, Qt::Key_Return);
    EXPECT_TRUE(filho("edtDesconto")->hasFocus()); // the chain: percent, value, surcharge, value field
    EXPECT_EQ(venda("DESCONTO"), T("3.00"));
    EXPECT_EQ(filho<QLabel>("vlTotalGrandeFPG")->text(), T("27,00"));
    EXPECT_EQ(campo()->text(), T("27,00"));
    // Enter on a field that was not changed only moves the focus along the chain; the discount
    // already stored is not applied a second time.
    QTest::keyClick(filho("edtDesconto"), Qt::Key_Return);
    EXPECT_TRUE(filho("edtPercentualAcrescimo")->hasFocus());
    QTest::keyClick(filho("edtPercentualAcrescimo"), Qt::Key_Return);
    QTest::keyClick(filho("edtAcrescimo"), Qt::Key_Return);
    EXPECT_TRUE(campo()->hasFocus());

    // A surcharge takes the discount away.
    QTest::keyClick(tela.get(), Qt::Key_F5);
    auto* acrescimo = filho<QLineEdit>("edtPercentualAcrescimo");
    ASSERT_TRUE(acrescimo->hasFocus());
    acrescimo->setText(T("10"));
    QTest::keyClick(acrescimo, Qt::Key_Return);
    // The 10 % is taken on the subtotal of 30, giving 33,00. Had the discount of 3 stayed, it
    // would have been taken on 27 or left a lower total.
    EXPECT_EQ(filho<QLabel>("vlTotalGrandeFPG")->text(), T("33,00"));
    EXPECT_EQ(filho<QLineEdit>("edtDesconto")->text(), T("0,00"));
}

TEST_F(Tela, DescontoDosItensApareceComoODaVenda)
{
    exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S'"));
    exec(T("delete from VENDAS_DETALHE"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
           "values (1, 10, 1, 1, 1, 30, 2, 0, 28)"));
    // The header says DESCONTO = 0 while its total is already 28: the 2,00 exists only on the
    // item. Abrir is not used here because it would replace this item with one without a discount.
    exec(T("update VENDAS_MASTER set SUBTOTAL = 30, DESCONTO = 0, TOTAL = 28 where CODIGO = 10"));
    tela = std::make_unique<TelaDeTeste>();
    tela->AbrirVenda(L::kVenda);
    tela->PrepararTela(true, true);
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
    EXPECT_EQ(filho<QLineEdit>("edtDesconto")->text(), T("2,00"));
    // 2 out of the subtotal of 30 is 6.666..., shown rounded as 6,67.
    EXPECT_EQ(filho<QLineEdit>("edtPercenutal")->text(), T("6,67"));
}

// With customer price tables on, showing the screen puts the sale on the customer's active
// table, or on none; the change is the sale's edit, posted with it.
TEST_F(Tela, VendaSegueATabelaDoCliente)
{
    exec(T("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO) values (7, 'ATACADO', 1, 'S')"));
    exec(T("insert into TABELA_PRECO (CODIGO, DESCRICAO, FKEMPRESA, ATIVO) values (8, 'ANTIGA', 1, 'N')"));
    const qint64 cliente = contar("select ID_CLIENTE from VENDAS_MASTER where CODIGO = 10");
    // Without a customer the update of PESSOA below would touch no row, and every case would run
    // without a table to follow.
    ASSERT_GT(cliente, 0);
    struct Caso { const char* usa; const char* tabelaDoCliente; const char* tabelaDaVenda; bool edita; const char* depois; };
    const Caso casos[] = {
        {"S", "7", "null", true, "7"},
        {"S", "7", "7", false, "7"},
        {"S", "8", "7", true, ""},    // the customer's table is inactive: none
        {"S", "null", "7", true, ""},
        {"N", "7", "null", false, ""}, // tables not in use: nothing moves
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usa) + " " + c.tabelaDoCliente + " " + c.tabelaDaVenda);
        // The price table lookup is cached, so without this a case could be answered with what was
        // read for the one before.
        LimparCacheDeTabelaDePreco();
        exec(T("update EMPRESA set TABELA_PRECO = '%1' where CODIGO = 1").arg(T(c.usa)));
        // The module keeps the company row it has already read; closing and reopening the query
        // brings in the switch just written through the other connection.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        exec(T("update PESSOA set TABELA_PRECO_PESSOA = %1 where CODIGO = %2").arg(T(c.tabelaDoCliente)).arg(cliente));
        exec(T("update VENDAS_MASTER set FK_TABELA = %1 where CODIGO = 10").arg(T(c.tabelaDaVenda)));
        Abrir("30");
        // The sale is put in edit only when its table really changes. In the second case it is
        // already on table 7, and opening an edit there would leave a pending change nobody made.
        EXPECT_EQ(tela->Logica().Editando(), c.edita);
        // The change is still only in the open edit. Until it is posted, the direct connection
        // reads the old table.
        if (tela->Logica().Editando())
            tela->Logica().GravarVenda();
        EXPECT_EQ(venda("FK_TABELA"), T(c.depois));
    }
}

TEST_F(Tela, CPFEObservacoesGravadosNaVenda)
{
    Abrir("30");
    Ativar();
    // On the payment page F6 goes to the CPF field; on the outcome page the same key finishes the
    // sale. The CPF is stored as typed, with its punctuation, when Enter leaves the field.
    QTest::keyClick(tela.get(), Qt::Key_F6);
    auto* cpf = filho<QLineEdit>("DBEdit5");
    ASSERT_TRUE(cpf->hasFocus());
    cpf->setText(T("123.456.789-09"));
    QTest::keyClick(cpf, Qt::Key_Return);
    EXPECT_EQ(venda("CPF_NOTA"), T("123.456.789-09"));
    // Back in the value field: a value and a card's letter post it.
    ASSERT_TRUE(campo()->hasFocus());
    // The keys are sent to whatever has the focus instead of to the value field directly, so the
    // 10 only reaches the card if the focus truly came back.
    QTest::keyClicks(QApplication::focusWidget(), T("10"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
    EXPECT_EQ(tela->Cartoes()[Cartao(L::kCredito)]->Valor(), M("10"));

    auto* obs = filho<QPlainTextEdit>("DBMemo1");
    // In the notes Enter is a line break and must not jump to the next field as it does in the
    // others. F8 is the way out: it posts the text, with its break, and returns to the value
    // field.
    obs->setFocus();
    QTest::keyClicks(obs, T("entregar"));
    QTest::keyClick(obs, Qt::Key_Return); // stays in the memo
    QTest::keyClicks(obs, T("na portaria"));
    EXPECT_TRUE(obs->hasFocus());
    QTest::keyClick(tela.get(), Qt::Key_F8);
    EXPECT_TRUE(campo()->hasFocus());
    EXPECT_EQ(venda("OBSERVACOES"), T("entregar\nna portaria"));
}

// A sale whose total is zero (a 100% discount, items without price) does not conclude.
TEST_F(Tela, TotalZeroNaoConclui)
{
    Abrir("0");
    QTest::keyClick(tela.get(), Qt::Key_F10);
    EXPECT_FALSE(tela->NoDesfecho());
    ASSERT_EQ(tela->avisos.size(), 1) << tela->avisos.join(u'\n').toStdString();
    EXPECT_EQ(tela->avisos[0], T("Atenção|Esta venda está com total R$ 0,00 e não pode ser concluída: a nota fiscal de "
                                 "uma venda sem valor é recusada pela Sefaz.\r\nConfira os preços e os descontos dos "
                                 "itens (um desconto de 100% zera a venda)."));
    // The sale is stopped before anything is written: no finance, the situation still X, and a
    // single line in the log.
    EXPECT_EQ(financeiro(), 0);
    EXPECT_EQ(venda("SITUACAO").trimmed(), T("X"));
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("pagamento barrado")), 1);
}

// "Imprimir Endereço do Cliente" on the outcome page: free and clear at the counter, checked and
// fixed in delivery; the order's text receipt follows it.
TEST_F(Tela, EnderecoDoClienteNoPedido)
{
    exec(T("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '2', NVIAS = 1"));
    QList<bool> enderecos;
    // The binding outlives this test and the lambda holds a reference to the local list, so it has
    // to be undone before the list goes out of scope. The empty answer means the order was
    // printed.
    LigacoesDesfecho().ImprimirDAV = [&](qint64, bool endereco) {
        enderecos << endereco;
        return QString();
    };
    struct Caso {
        const char* modo;
        bool marcar;
        bool marcada, habilitada, endereco;
    };
    const Caso casos[] = {
        {"KALVO", false, false, true, false},
        {"KALVO", true, false, true, true},
        {"DELIVERY", false, true, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.modo << " " << c.marcar);
        // F5 closes the sale at the end of each case; it has to be open again for the next one to
        // be paid and concluded.
        exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
        dados->FTIpoKalvo = T(c.modo);
        enderecos.clear();
        Abrir("30");
        PagarEConcluir("30");
        QCheckBox* caixa = filho<QCheckBox>("chkEntrega");
        EXPECT_TRUE(caixa->isVisible());
        EXPECT_EQ(caixa->text(), T("Imprimir Endereço do Cliente"));
        EXPECT_EQ(caixa->isChecked(), c.marcada);
        EXPECT_EQ(caixa->isEnabled(), c.habilitada);
        // Clicked near the left edge, on the box itself. A check box reacts only over its mark and
        // its text, and the middle of a wide one can fall beyond both.
        if (c.marcar)
            QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(8, caixa->height() / 2));
        QTest::keyClick(tela.get(), Qt::Key_F5);
        // One copy is configured, so one entry is expected; a second entry would mean that the
        // order was printed twice.
        EXPECT_EQ(enderecos, QList<bool>{c.endereco});
        EXPECT_EQ(venda("SITUACAO").trimmed(), T("F"));
    }
    dados->FTIpoKalvo = kModoKalvo;
    LigacoesDesfecho().ImprimirDAV = nullptr;
}

// A delivery terminal whose outcome is the order at once: the order printed by the conclusion
// itself already carries the customer's address.
TEST_F(Tela, PedidoAutomaticoDoDeliveryComEndereco)
{
    exec(T("update VENDAS_TERMINAIS set FLAG = 'P', TIPOIMPRESSORA = '2', NVIAS = 1"));
    QList<bool> enderecos;
    LigacoesDesfecho().ImprimirDAV = [&](qint64, bool endereco) {
        enderecos << endereco;
        return QString();
    };
    dados->FTIpoKalvo = T("DELIVERY");
    Abrir("30");
    // PagarEConcluir does not serve here: it requires the outcome page, while with this flag the
    // conclusion prints the order and ends the sale without stopping on it.
    tela->SelecionarCartao(Cartao(L::kDinheiro));
    Digitar("30");
    Tecla(Qt::Key_Return);
    QTest::keyClick(tela.get(), Qt::Key_F10);
    EXPECT_EQ(enderecos, QList<bool>{true});
    EXPECT_EQ(venda("SITUACAO").trimmed(), T("F"));
    dados->FTIpoKalvo = kModoKalvo;
    LigacoesDesfecho().ImprimirDAV = nullptr;
}

TEST_F(Tela, SemCedulasPelaForma)
{
    exec(T("update FORMA_PAGAMENTO set SUGERE_CEDULAS = 'N' where CODIGO = 1"));
    exec(T("update FORMA_PAGAMENTO set SUGERE_CEDULAS = null where CODIGO = 7")); // null counts as "S"
    Abrir("37.50");
    // The codes are kept with a comma on both sides, so looking for ",1," cannot match a form such
    // as 11. Form 7 is missing from the list because its null allows the suggestions.
    EXPECT_EQ(tela->SemCedulas(), T(",1,"));
    EXPECT_TRUE(cedulas().isEmpty());
    // With nothing to suggest the whole panel goes away, not just its buttons.
    EXPECT_FALSE(filho("pnlCedulasFPG")->isVisible());
}

TEST_F(Tela, RodapeEncolheConcluirECancelar)
{
    Abrir("30");
    auto* rodape = filho<TRodapeKalvo>("rodapeFPG");
    auto* concluir = filho<TBotaoKalvo>("btnConcluir");
    for (int largura : {1100, 900, 700, 400}) {
        SCOPED_TRACE(largura);
        tela->resize(largura, 640);
        // Lets the pending resize and layout events run; before that the widths read below would
        // still be those of the former size.
        QApplication::processEvents();
        // The right edge of the last visible button on the left side, never less than 12; buttons
        // of group 100 and above are left out of it. QRect::right() is x + width - 1, which
        // explains the + 1.
        int borda = 12;
        for (auto* b : rodape->findChildren<TBotaoKalvo*>())
            if (b->isVisible() && b->Grupo() < 100)
                borda = std::max(borda, b->geometry().right() + 1);
        // The room that is left, less 34, is split between the two buttons and held between 86 and
        // 131. A footer of 1000 with the edge at 780 would give (1000 - 780 - 34) / 2 = 93; with
        // the edge at 600 the result, 183, is cut to 131.
        const int esperado = std::max(86, std::min(131, (rodape->width() - borda - 34) / 2));
        EXPECT_EQ(concluir->LarguraMinima(), esperado);
        EXPECT_EQ(filho<TBotaoKalvo>("btnCancelar")->LarguraMinima(), esperado);
        EXPECT_GE(concluir->width(), esperado);
    }
    // After the narrowest width, 400, the minimum has reached its floor of 86 and does not shrink
    // any further.
    EXPECT_EQ(concluir->LarguraMinima(), 86);
}

TEST_F(Tela, ProgressoDoRecebidoNoCartaoDoTotal)
{
    Abrir("30");
    tela->SelecionarCartao(Cartao(L::kCheque));
    Digitar("12");
    Tecla(Qt::Key_Return);
    // 12 received out of 30 is 0.4. The 50 in cash then takes the sum to 62, more than the total,
    // and the progress must stop at 1.0.
    EXPECT_DOUBLE_EQ(tela->ProgressoFPG(), 0.4);
    EXPECT_EQ(filho<QLabel>("rotRecebidoPgto")->text(), T("12,00"));
    tela->SelecionarCartao(Cartao(L::kDinheiro));
    Digitar("50");
    Tecla(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(tela->ProgressoFPG(), 1.0);
}

TEST_F(Tela, DesfechoComPreviaDoCupomEDestino)
{
    exec(T("update EMPRESA set CNPJ = '12.345.678/0001-95' where CODIGO = 1"));
    // The size is stored with blanks around it and the coupon must show it trimmed after the
    // description: "ARROZ - 5KG".
    exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, MEDIDAS) values (1, 1, 'ARROZ', ' 5KG ')"));
    for (const char* imprime : {"S", "N"}) {
        SCOPED_TRACE(imprime);
        exec(T("update VENDAS_TERMINAIS set IMPRIME = '%1'").arg(T(imprime)));
        // The module holds the terminal row it read at the start. It is closed and opened again so
        // that the IMPRIME just written is the one in use.
        dados->qryTerminal().fechar();
        dados->AbreTerminal();
        Abrir("30");
        PagarEConcluir("50");
        const QString previa = filho<QPlainTextEdit>("memoCupomFPG")->toPlainText();
        EXPECT_TRUE(previa.startsWith(T("Loja LTDA\nCNPJ 12.345.678/0001-95\n"))) << previa.toStdString();
        // The whole line is compared, blanks included, because the preview is plain text and its
        // columns line up only through padding.
        EXPECT_TRUE(previa.contains(T("\n  1 ARROZ - 5KG              1    30,00\n"))) << previa.toStdString();
        EXPECT_TRUE(previa.contains(T("\nDINHEIRO                           50,00\nTROCO                              20,00\n")))
            << previa.toStdString();
        EXPECT_EQ(filho<QLabel>("rotDestinoFPG")->text(), DestinoDoCupom(*imprime == 'S'));
        EXPECT_EQ(filho<QLabel>("vlDesfechoCODIGO")->text(), T("10"));
        // Takes the finance of this pass away, so the second pass concludes the same sale without
        // finding the entries of the first.
        tela->close(); // back, finance gone
    }
}

TEST_F(Tela, TeclasDoDesfechoEMenu)
{
    const QString finalizar = T("Confirmação|Finalizar esta venda sem emitir nota fiscal?|Não/Sim");
    struct Caso {
        int tecla;
        const char* aviso;
        // Only whether it is null counts: a case with any text here expects the finishing
        // question, whose full wording is in finalizar above.
        const char* pergunta;
        std::vector<bool> respostas;
        bool finaliza;
    };
    const Caso casos[] = {
        // refused before anything is written: the page stays
        {Qt::Key_F4, "Falta preencher|Informe a Versão do NFCE ", nullptr, {}, false},
        {Qt::Key_F3, nullptr, nullptr, {}, false},
        {Qt::Key_F6, nullptr, "finalizar", {false}, false},
        // the order receipts are not bound here: said so, and the sale still closes
        {Qt::Key_F5, "Atenção|A impressão do pedido ainda não está disponível neste caixa.", nullptr, {}, true},
        {Qt::Key_F6, nullptr, "finalizar", {true}, true},
    };
    exec(T("update VENDAS_PARAMETROS set VERSAODF = 2"));
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tecla << " " << c.respostas.size());
        exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
        Abrir("30");
        PagarEConcluir("30");
        // PagarEConcluir already requires this, but its failure would not stop the test, and the
        // keys below mean something else on the payment page.
        ASSERT_TRUE(tela->NoDesfecho());
        tela->respostas = c.respostas;
        tela->perguntas.clear();
        QTest::keyClick(tela.get(), Qt::Key(c.tecla));
        EXPECT_EQ(tela->avisos, c.aviso ? QStringList{T(c.aviso)} : QStringList{});
        EXPECT_EQ(tela->perguntas, c.pergunta ? QStringList{finalizar} : QStringList{});
        EXPECT_EQ(tela->vFinalizou(), c.finaliza);
        // The two go together: an action that finishes the sale also closes the screen, and one
        // that is refused leaves both as they were.
        EXPECT_EQ(tela->isVisible(), !c.finaliza);
        EXPECT_EQ(teste::Ler(direto, T("select SITUACAO from VENDAS_MASTER where CODIGO = 10")).comoTexto().trimmed(),
                  c.finaliza ? T("F") : T("X"));
    }
    exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
    // The last case finished the sale and closed its screen, so the menu needs a sale put back to
    // X and a screen opened again.
    Abrir("30");
    PagarEConcluir("30");
    ASSERT_EQ(tela->Menu()->Contagem(), 2);
    EXPECT_EQ(tela->Menu()->Item(0).Texto, T("Imprimir Pedido"));
    EXPECT_EQ(tela->Menu()->Item(1).Texto, T("Finalizar Pedido"));
    tela->perguntas.clear();
    // The menu's second item takes the same path as F6, question included. The events are
    // processed before checking, so that anything the choice left queued has run. With no answer
    // queued it is a "Não", and the page stays.
    tela->Menu()->Escolher(1);
    QApplication::processEvents();
    EXPECT_EQ(tela->perguntas, QStringList{finalizar});
    EXPECT_TRUE(tela->NoDesfecho());
}

// The terminal's FLAG ends the sale before the page shows; the order's DAV that cannot print
// is said titled "Falha" and the sale still closes.
TEST_F(Tela, DesfechoPelaFlagDoTerminal)
{
    const QString semPedido = T("Atenção|A impressão do pedido ainda não está disponível neste caixa.");
    const QString finalizar = T("Confirmação|Finalizar esta venda sem emitir nota fiscal?|Não/Sim");
    struct Caso {
        const char* flag;
        // Null and empty are different cases: null leaves the receipt unbound, which brings the
        // "not available" warning, and empty is a receipt that printed without error.
        const char* dav; // what the bound DAV answers; null: unbound
        QStringList avisos, perguntas;
        bool fecha;
    };
    const Caso casos[] = {
        {"P", nullptr, {semPedido}, {}, true},
        {"P", "", {}, {}, true},
        {"P", "Erro ao imprimir!", {T("Falha|Erro ao imprimir!")}, {}, true},
        {"F", nullptr, {}, {finalizar}, false}, // "Não": the page shows
        {"S", nullptr, {}, {}, false},
    };
    int davs = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << (c.dav ? c.dav : "-"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
        exec(T("update VENDAS_TERMINAIS set FLAG = '%1', TIPOIMPRESSORA = '2'").arg(T(c.flag)));
        // Cleared at the start of each case, since a receipt bound by the case before would still
        // answer in one that needs it unbound.
        LigacoesDesfecho().ImprimirDAV = nullptr;
        if (c.dav)
            LigacoesDesfecho().ImprimirDAV = [&davs, r = T(c.dav)](qint64 venda, bool) {
                davs += venda == L::kVenda;
                return r;
            };
        davs = 0;
        Abrir("30");
        // The steps are written out because PagarEConcluir requires the outcome page, which the
        // "P" cases never reach.
        tela->SelecionarCartao(Cartao(L::kDinheiro));
        Digitar("30");
        Tecla(Qt::Key_Return);
        QTest::keyClick(tela.get(), Qt::Key_F10);
        EXPECT_EQ(tela->avisos, c.avisos);
        EXPECT_EQ(tela->perguntas, c.perguntas);
        EXPECT_EQ(davs, c.dav ? 1 : 0);
        EXPECT_EQ(tela->vFinalizou(), c.fecha);
        EXPECT_EQ(tela->isVisible(), !c.fecha);
        // Either the sale closed and the screen went away, or the page is shown with the sale
        // still in X; no case may end between the two.
        EXPECT_EQ(tela->NoDesfecho(), !c.fecha);
        EXPECT_EQ(venda("SITUACAO").trimmed(), c.fecha ? T("F") : T("X"));
    }
    LigacoesDesfecho().ImprimirDAV = nullptr;
}

TEST_F(Tela, NaoParaSairCancelaOTefIniciado)
{
    int cancelamentos = 0;
    bool iniciado = true;
    // Bound by reference to a local flag, so the test can start and stop the TEF sale while the
    // same screen stays open.
    LigacoesFechamento().TefIniciado = [&] { return iniciado; };
    LigacoesFechamento().CancelarVendaTef = [&] { ++cancelamentos; };
    Abrir("30");
    // One answer for each close below: "Não" with a TEF sale started cancels it, "Não" with none
    // started cancels nothing, and "Sim" leaves without cancelling. The count therefore goes to 1
    // and stays there.
    tela->respostas = {false, false, true};
    tela->close();
    EXPECT_EQ(cancelamentos, 1);
    iniciado = false;
    tela->close();
    EXPECT_EQ(cancelamentos, 1);
    iniciado = true;
    tela->close(); // "Sim": leaving cancels nothing here
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_FALSE(tela->isVisible());
    // Both lambdas refer to locals of this test and the bindings outlive it, so they must not stay
    // bound after it returns.
    LigacoesFechamento().TefIniciado = nullptr;
    LigacoesFechamento().CancelarVendaTef = nullptr;
}

TEST_F(Tela, DoF7AoDesfechoESaidaSemConcluir)
{
    Abrir("30");
    // Abrir was used only to write the sale; its screen is dropped because the passage creates its
    // own through CriarFechaVenda.
    tela.reset();
    teste::TelaDeVendaDeTeste telaDeVenda;
    TVendaKalvo aVenda(telaDeVenda);
    aVenda.AbrirVenda(L::kVenda, kModoKalvo);
    struct SoAPagamento : ITelaDoFechamento {} fechamento;
    TPassagemAoPagamento f7(telaDeVenda, fechamento, aVenda);
    TelaDeTeste* aberta = nullptr;
    LigacoesPassagem().CriarFechaVenda = [&]() -> std::unique_ptr<IFechaVenda> {
        // Ownership goes to the passage, and only a plain pointer is kept to drive the screen. It
        // must not be used after btnFinalizaClick returns, which is why the results are copied
        // into locals while the screen is open.
        auto t = std::make_unique<TelaDeTeste>();
        aberta = t.get();
        return t;
    };
    bool desfecho = false;
    QString troco;
    qint64 comFinanceiro = -1, semFinanceiro = -1;
    // The operator, while the screen runs modally.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(aberta, nullptr);
        // A card that leaves a receivable, and the rest in cash with change.
        for (auto [forma, valor] : {std::pair{kVisa, "10,00"}, std::pair{int(L::kDinheiro), "40,00"}}) {
            // The fixture's Cartao() and Lancar-like helpers look at tela, which is empty here, so
            // the card is searched for on the open screen.
            for (size_t i = 0; i < aberta->Cartoes().size(); ++i)
                if (aberta->Cartoes()[i]->IdForma == forma)
                    aberta->SelecionarCartao(int(i));
            aberta->CampoValor()->Campo()->setText(T(valor));
            QTest::keyClick(aberta->CampoValor()->Campo(), Qt::Key_Return);
        }
        QTest::keyClick(aberta, Qt::Key_F10);
        desfecho = aberta->NoDesfecho();
        troco = aberta->findChild<QLabel*>(T("rotTrocoValorFPG"))->text();
        comFinanceiro = financeiro();
        // The first close reverses the finance and goes back to the payments; only the second asks
        // to leave, and its "Sim" is queued just before it.
        aberta->close(); // back to the payments, the finance gone
        semFinanceiro = financeiro();
        aberta->respostas = {true};
        aberta->close();
    });
    f7.btnFinalizaClick();
    LigacoesPassagem().CriarFechaVenda = nullptr;
    EXPECT_TRUE(desfecho);
    EXPECT_EQ(troco, T("20,00"));
    EXPECT_GT(comFinanceiro, 0);
    EXPECT_EQ(semFinanceiro, 0);
    EXPECT_EQ(financeiro(), 0);
    EXPECT_EQ(Dados->tela, kModoKalvo);
    // Leaving without concluding must hand the same sale back to the sale screen, still loaded and
    // in X, with no finance rows and one line in the log saying that the closing was abandoned.
    EXPECT_EQ(aVenda.VendaCarregada(), L::kVenda); // the sale stays open
    EXPECT_EQ(venda("SITUACAO"), T("X"));
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("fechamento abandonado")), 1);
}

TEST_F(Tela, CartaoAprovadoNoTefSoSaiComTirar)
{
    Abrir("30");
    // The approval is written straight to the payment line, as no TEF runs here, and
    // AtualizarRecebido makes the open screen read it.
    exec(T("update VENDAS_FPG set VALOR = 10, FEZ_TEF = 'S', NSU = '777' where VENDAS_MASTER = 10 and ID_FORMA = %1")
             .arg(kVisa));
    tela->AtualizarRecebido();
    const int visa = Cartao(kVisa);
    ASSERT_EQ(tela->Cartoes()[visa]->Valor(), M("10"));
    tela->SelecionarCartao(visa);
    Digitar("12");
    Tecla(Qt::Key_Return); // an approved value does not change
    ASSERT_EQ(tela->avisos.size(), 1);
    EXPECT_TRUE(tela->avisos[0].startsWith(T("Cartão já aprovado|Este cartão já foi aprovado no TEF")));
    EXPECT_EQ(tela->Cartoes()[visa]->Valor(), M("10"));

    // Esc normally removes a value without asking; an approved one takes a confirmation first. The
    // first answer keeps the 10 on the card and the second takes it off.
    tela->respostas = {false, true}; // "Manter", then "Tirar"
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    EXPECT_EQ(tela->Cartoes()[visa]->Valor(), M("10"));
    QTest::keyClick(tela.get(), Qt::Key_Escape);
    ASSERT_EQ(tela->perguntas.size(), 2);
    EXPECT_EQ(tela->perguntas[1],
              T("Cartão já aprovado|O pagamento de R$ 10,00 em VISA já foi APROVADO no TEF (NSU 777).\r\n\r\n"
                "Tirar este pagamento da venda NÃO devolve o dinheiro ao cliente: o estorno é feito no TEF. "
                "Tirar mesmo assim?|Manter/Tirar"));
    EXPECT_EQ(tela->Cartoes()[visa]->Valor(), M("0"));
    // Besides emptying the card, the removal must clear the approved mark, or the line would still
    // count as charged. The log keeps one entry, because the money itself is not returned by this
    // screen.
    EXPECT_EQ(contar("select count(*) from VENDAS_FPG where VENDAS_MASTER = 10 and FEZ_TEF = 'S'"), 0);
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("cartao aprovado no TEF tirado da venda")), 1);
}

TEST_F(Tela, XDoCabecalhoSaiComAConfirmacao)
{
    Abrir("30");
    auto* x = filho("btnFecharFPG");
    // The button ends 14 pixels before the header's right edge. The + 1 makes up for
    // QRect::right() being the last pixel inside the rectangle.
    EXPECT_EQ(x->geometry().right() + 1, filho("pnlCabecalhoFPG")->width() - 14);
    tela->respostas = {false};
    QTest::mouseClick(x, Qt::LeftButton);
    ASSERT_EQ(tela->perguntas.size(), 1);
    EXPECT_TRUE(tela->perguntas[0].startsWith(T("Confirmação|Tem certeza de que deseja sair")));
    EXPECT_TRUE(tela->isVisible());
}

// The terminal's switches: each action of the outcome page shows only where it is on, and
// the key of a hidden one does nothing; a pre-sale terminal offers the order and the finish.
TEST_F(Tela, DesfechoSegueAsChavesDoTerminal)
{
    struct Caso {
        const char* f3;
        const char* f4;
        const char* f5;
        const char* f6;
        const char* f7;
        bool caixa;
        bool nfce, pedido, finalizar, nfe;
    };
    // In the third row EXIBE_F3 = 'S' alone shows the NFC-e, though EXIBE_F4 is 'N'. In the last
    // one the switches are all off, yet a pre-sale terminal still offers the order and the finish.
    const Caso casos[] = {
        {"N", "S", "S", "S", "N", true, true, true, true, false},
        {"N", "N", "N", "N", "S", true, false, false, false, true},
        {"S", "N", "N", "S", "N", true, true, false, true, false}, // F3 "S": the NFC-e as it was
        {"N", "N", "N", "N", "N", false, false, true, true, false}, // pre-sale
    };
    exec(T("update VENDAS_PARAMETROS set VERSAODF = 2"));
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.f3 << c.f4 << c.f5 << c.f6 << c.f7 << " caixa " << c.caixa);
        exec(T("update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10"));
        exec(T("update VENDAS_TERMINAIS set EXIBE_F3 = '%1', EXIBE_F4 = '%2', EXIBE_F5 = '%3', EXIBE_F6 = '%4', "
               "EXIBE_F7 = '%5'")
                 .arg(T(c.f3), T(c.f4), T(c.f5), T(c.f6), T(c.f7)));
        dados->TerminalCaixa = c.caixa;
        Abrir("30");
        // A pre-sale terminal takes no payment: F10 concludes at once with nothing received.
        if (c.caixa)
            PagarEConcluir("30");
        else
            QTest::keyClick(tela.get(), Qt::Key_F10);
        ASSERT_TRUE(tela->NoDesfecho()) << tela->avisos.join(u'\n').toStdString();
        // isHidden() tells whether the action itself was hidden, whatever its parents are doing,
        // where isVisible() would also depend on them.
        EXPECT_EQ(!filho("cxTransmitir")->isHidden(), c.nfce);
        EXPECT_EQ(!filho("cxPedido")->isHidden(), c.pedido);
        EXPECT_EQ(!filho("cxFinalizar")->isHidden(), c.finalizar);
        EXPECT_EQ(!filho("cxNFe")->isHidden(), c.nfe);
        // Each hidden action's key: nothing asked, nothing said, the sale open.
        tela->avisos.clear();
        tela->perguntas.clear();
        // Only the keys of hidden actions are pressed; a visible one would act and spoil the check
        // that the sale is still open and untouched.
        const std::pair<int, bool> teclas[] = {
            {Qt::Key_F4, c.nfce}, {Qt::Key_F5, c.pedido}, {Qt::Key_F6, c.finalizar}, {Qt::Key_F7, c.nfe}};
        for (const auto& [tecla, visivel] : teclas)
            if (!visivel)
                QTest::keyClick(tela.get(), Qt::Key(tecla));
        EXPECT_TRUE(tela->avisos.isEmpty()) << tela->avisos.join(u'\n').toStdString();
        EXPECT_TRUE(tela->perguntas.isEmpty()) << tela->perguntas.join(u'\n').toStdString();
        EXPECT_TRUE(tela->NoDesfecho());
        EXPECT_EQ(venda("SITUACAO").trimmed(), T("X"));
    }
    dados->TerminalCaixa = true;
}

// F4 with a percentage and Enter: the value field shows the discount at once; a click on a
// card then leaves that field unchanged and writes nothing, so the sale, its items and the
// conclusion keep the discount.
TEST_F(Tela, DescontoPercentualNaoSomeNoCliqueDoCartao)
{
    exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S'"));
    Abrir("30");
    // Two items of 10 and 20 replace the single one from Abrir after the screen is open. Their sum
    // is still 30, so the header stays right while the discount now has something to be shared
    // over.
    exec(T("delete from VENDAS_DETALHE"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
           "values (1, 10, 1, 1, 1, 10, 0, 0, 10)"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
           "values (2, 10, 2, 1, 1, 20, 0, 0, 20)"));
    Ativar();
    QTest::keyClick(tela.get(), Qt::Key_F4);
    auto* percentual = filho<QLineEdit>("edtPercenutal");
    ASSERT_TRUE(percentual->hasFocus());
    // Real typing over the selection, unlike setText, marks the field as modified, which is the
    // state an operator leaves it in.
    percentual->selectAll();
    QTest::keyClicks(percentual, T("10"));
    QTest::keyClick(percentual, Qt::Key_Return);
    auto* valor = filho<QLineEdit>("edtDesconto");
    ASSERT_TRUE(valor->hasFocus());
    EXPECT_EQ(valor->text(), T("3,00"));
    // The card's click takes the focus to the value entry.
    TCartaoFormaPgto* cartao = tela->Cartoes()[Cartao(L::kCredito)];
    // The click takes the focus from the discount value, so whatever runs on leaving that field
    // runs now. The field was only filled in by the screen, not typed in, and must not be taken as
    // a new discount.
    QTest::mouseClick(cartao, Qt::LeftButton, {}, cartao->rect().center());
    EXPECT_FALSE(valor->hasFocus());
    EXPECT_EQ(venda("DESCONTO"), T("3.00"));
    EXPECT_EQ(venda("TOTAL"), T("27.00"));
    // The 3.00 is shared in proportion to the items: 1.00 on the 10 and 2.00 on the 20. LIST joins
    // the rows into one text, and the inner select puts them in item order first.
    EXPECT_EQ(teste::Ler(direto, T("select list(VDESCONTO, ' ') from (select VDESCONTO from VENDAS_DETALHE where "
                                   "FKVENDA = 10 order by ITEM)"))
                  .comoTexto(),
              T("1.00 2.00"));
    EXPECT_EQ(valor->text(), T("3,00"));
    EXPECT_EQ(filho<QLabel>("vlTotalGrandeFPG")->text(), T("27,00"));
    // A whole discount reads whole in its field.
    percentual->setFocus();
    percentual->setText(T("100"));
    QTest::keyClick(percentual, Qt::Key_Return);
    EXPECT_EQ(percentual->text(), T("100,00"));
    // The longest percentage, "100,00", must fit with 8 pixels to spare for the field's own
    // margins, or its first digits would be cut off.
    EXPECT_LE(QFontMetrics(percentual->font()).horizontalAdvance(percentual->text()) + 8, percentual->width());
}

// The supervisor's own password is not asked of a supervisor at the till, nor again for an
// item's own discount given (and authorised) at the item; a discount typed here is asked.
TEST_F(Tela, SupervisorPedidoUmaVezPorAutorizacao)
{
    // The limit is 10 %, so the 20 % typed below goes over it, and so do the 28.3 % that the
    // item's discount amounts to on the whole sale.
    exec(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S', DESCONTO_MAXIMO = 10"));
    QStringList pedidos;
    LigacoesFechamento().AutorizarSupervisor = [&](const QString& motivo) {
        pedidos << motivo;
        return true;
    };
    struct Caso {
        const char* nome;
        bool supervisor;
        bool doItem; // 100 % on the first item given at the item, PDESCONTO kept
        int pedidos;
    };
    const Caso casos[] = {
        {"operador, desconto da venda", false, false, 1},
        {"supervisor, desconto da venda", true, false, 0},
        {"operador, desconto do item", false, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The case before concluded the sale with its own discount; situation and discount go back
        // before the items are written again.
        exec(T("update VENDAS_MASTER set SITUACAO = 'X', DESCONTO = 0, PERCENTUAL = 0 where CODIGO = 10"));
        pedidos.clear();
        dados->eSupervisor = c.supervisor;
        exec(T("delete from VENDAS_DETALHE"));
        // With doItem the first item is given away entirely: 8.49 off 8.49, PDESCONTO = 100 and a
        // total of 0. Otherwise it goes in at its full price.
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "PDESCONTO, ACRESCIMO, TOTAL) values (1, 10, 1, 1, 1, 8.49, 8.49, %1, %2, 0, %3)")
                 .arg(c.doItem ? T("8.49") : T("0"), c.doItem ? T("100") : T("0"), c.doItem ? T("0") : T("8.49")));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, VDESCONTO, "
               "PDESCONTO, ACRESCIMO, TOTAL) values (2, 10, 2, 1, 1, 21.51, 21.51, 0, 0, 0, 21.51)"));
        // The header matches the items: 8.49 + 21.51 = 30, and 8.49 off is 28.3 % and leaves
        // 21.51. The screen is built by hand below because Abrir would replace these items and
        // lose the PDESCONTO.
        exec(T("update VENDAS_MASTER set SUBTOTAL = 30, DESCONTO = %1, PERCENTUAL = %2, TOTAL = %3 where CODIGO = 10")
                 .arg(c.doItem ? T("8.49") : T("0"), c.doItem ? T("28.3") : T("0"), c.doItem ? T("21.51") : T("30")));
        tela.reset();
        tela = std::make_unique<TelaDeTeste>();
        tela->AbrirVenda(L::kVenda);
        tela->PrepararTela(true, true);
        tela->resize(1000, 640);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        Ativar();
        if (!c.doItem) {
            QTest::keyClick(tela.get(), Qt::Key_F4);
            auto* percentual = filho<QLineEdit>("edtPercenutal");
            percentual->setText(T("20"));
            QTest::keyClick(percentual, Qt::Key_Return);
        }
        tela->SelecionarCartao(Cartao(L::kDinheiro));
        // 30 in cash covers every case, with 24 due after the 20 % and 21.51 after the item's
        // discount, so the conclusion can only stop over the authorisation.
        Digitar("30");
        Tecla(Qt::Key_Return);
        QTest::keyClick(tela.get(), Qt::Key_F10);
        ASSERT_TRUE(tela->NoDesfecho()) << tela->avisos.join(u'\n').toStdString();
        // Counted after the conclusion and not after the field, so a second request for the same
        // discount while concluding would also show.
        EXPECT_EQ(pedidos.size(), c.pedidos) << pedidos.join(u'\n').toStdString();
    }
    dados->eSupervisor = false;
    LigacoesFechamento().AutorizarSupervisor = nullptr;
}

TEST_F(Tela, SupervisorPelaLigacao)
{
    Abrir("30");
    EXPECT_FALSE(tela->AutorizarSupervisor(T("desconto acima do limite"))); // unbound: refused
    QString pedido;
    LigacoesFechamento().AutorizarSupervisor = [&](const QString& motivo) {
        pedido = motivo;
        return true;
    };
    // The same screen, opened before the binding existed, now uses it: the binding is looked up at
    // each request and not kept from when the screen was opened.
    EXPECT_TRUE(tela->AutorizarSupervisor(T("desconto acima do limite")));
    EXPECT_EQ(pedido, T("desconto acima do limite"));
    LigacoesFechamento().AutorizarSupervisor = nullptr;
}

} // namespace
