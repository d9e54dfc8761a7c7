// Renders the receivables' screens to PNG, a receipt to PDF and the aging report to HTML for a
// look by eye; not a test. KALVO_AMOSTRAS names the output folder (default: the working one).
#include "TelasDeTeste.h"
#include "TitulosReceberDeTeste.h"

#include "people/telas/uAcoesBaixaConsReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/telas/uFrmBaixaReceber.h"
#include "people/telas/uFrmBaixaReceberLote.h"
#include "people/telas/uFrmCadReceber.h"
#include "people/telas/uParametros.h"
#include "people/telas/uPosicaoReceber.h"
#include "people/telas/uReciboReceber.h"
#include "people/uBaixaReceber.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uRelatorioHtml.h"

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Seeds receivables in the base, drives the real screens over them and saves what they show, with
// Saida giving the path of each output. The first fixture covers the single and batch receipt
// forms, the title form and the history, then records a receipt of 60 and feeds its id to the PDF
// and the same base to the aging report. The second fixture has its own seed and walks the
// browser's cards. Both depend on process-wide hooks or pointers, which are reset at the end.
QString Saida(const QString& nome)
{
    const QString pasta = qEnvironmentVariable("KALVO_AMOSTRAS", QStringLiteral("."));
    return pasta + u'/' + nome;
}

class Amostras : public TelasNoBanco {};

TEST_F(Amostras, Telas)
{
    instalarLayouts();
    exec(QStringLiteral("update EMPRESA set JUROS_DIA = 0.33, CARENCIA_JUROS = 5"));
    titulo(1, "100", 10, "S");
    titulo(2, "250", 3, "S");
    {
        // Each form lives in its own block, so it is destroyed before the next one is built on the
        // same base.
        TfrmBaixaReceber f;
        caixas.ligar(f.caixas);
        f.Abrir(1);
        f.cbPlano->SetItemIndex(0);
        f.show();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("baixa_receber.png"))));
    }
    {
        TfrmBaixaReceberLote f(7);
        caixas.ligar(f.caixas);
        f.Abrir();
        f.show();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("baixa_receber_lote.png"))));
    }
    {
        TfrmCadReceber f;
        caixas.ligar(f.caixas);
        f.Novo();
        f.show();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("cad_receber.png"))));
    }
    {
        TFrmParametros f;
        // The type is set before show, so that it is already there when the form is shown and
        // activated.
        f.vtipo = QStringLiteral("4");
        f.show();
        // The activation is sent by hand, because an offscreen or background window may not get
        // one; sendEvent runs the handler before it returns, so the grab comes after it.
        QEvent ativar(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &ativar);
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("historico.png"))));
    }
    TBaixaReceber b(*dados);
    b.AbrirTitulo(1);
    b.Recebimento().fkPlano = 3;
    b.Recebimento().valorRecebido = Currency::FromInt(60);
    // Gravar returns the id of the receipt just recorded, and the PDF is prepared from that id, so
    // the order matters.
    const qint64 rec = b.Gravar();
    GravarPdf(PrepararReciboBaixa(rec, {}, QDate::currentDate()), Saida(QStringLiteral("recibo_baixa.pdf")));
    auto& l = LigacoesRelatorioHtml();
    l.Transacao = [this] { return &dados->Transacao(); };
    l.Exibir = [](const QString& arquivo, const QString&, std::function<void()>) {
        // QFile::copy does not overwrite, so the file of an earlier run must go first or the old
        // report would stay.
        QFile::remove(Saida(QStringLiteral("posicao_receber.html")));
        QFile::copy(arquivo, Saida(QStringLiteral("posicao_receber.html")));
    };
    TPosicaoReceber::Emitir(1);
    // The hooks capture this and dados, which end with the test; clearing them leaves no dangling
    // call behind.
    l = {};
}

// The receivables browser on each card, the last with the drawer open.
class AmostrasDoBrowser : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        InserirTitulosDoBrowser([this](const QString& sql) { exec(sql); });
        // Dados only borrows the fixture's object, so TearDown sets it to null before the base
        // class tears down.
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
};

TEST_F(AmostrasDoBrowser, Cartoes)
{
    exec(QStringLiteral("update CRECEBER set FLAG = 'S' where CODIGO in (1, 2)"));
    // Puts title 4 45 days past due, counted from the day of the run, so the pictures change
    // little with the date.
    exec(QStringLiteral("update CRECEBER set DTVENCIMENTO = current_date - 45 where CODIGO = 4"));
    TAcoesConsReceber acoes;
    TAcoesBaixaConsReceber::Ligar(acoes);
    TfrmConsReceber f(nullptr, acoes);
    f.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 5; ++i) {
        f.CartaoClick(i);
        if (i == 4)
            f.GavetaClick();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.grab().save(Saida(QStringLiteral("cons_receber_%1.png").arg(i))));
    }
}

} // namespace
