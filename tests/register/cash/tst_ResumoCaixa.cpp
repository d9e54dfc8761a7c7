// The summary form, offscreen, over a seeded shift: its controls by mode, the finalisation and
// the closing report.
#include "TurnoDeTeste.h"

#include "base/Excecoes.h"
#include "platform/report/RelatorioPreparado.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace kalvo;
using teste::R;
using teste::Turno;

// Fixture for the summary form. Its hooks turn warnings, errors and report previews into lists the
// tests can compare, so no dialog or preview has to be answered.
class JanelaDoResumo : public Turno {
protected:
    // The first argument, 70, is the shift's lot, which the audit hook gets back in
    // AuditoriaPedeSupervisor. With visao true the form only shows the shift and offers no
    // closing.
    std::unique_ptr<TfrmResumoCaixa> criar(bool visao)
    {
        auto f = std::make_unique<TfrmResumoCaixa>(70, 10, visao);
        // Title and text are joined with a bar, so one prefix such as "Sem o servidor|" checks
        // both.
        f->aviso = [this](const QString& t, const QString& x) { avisos << t + u'|' + x; };
        f->erro = [this](std::exception& e) { erros << MensagemDaExcecao(e); };
        // Takes the place of the preview and copies out the report's name, the texts of its first
        // page and its page count, so the report itself need not outlive the call.
        f->previa = [this](const TRelatorioPreparado& r, const QString&, int) {
            relatorios << r.nome;
            textos = r.Textos(0).join(u'\n');
            paginas = int(r.paginas.size());
        };
        return f;
    }
    // The layouts the program ships, in this program folder's "Relatorio".
    void instalarLayouts()
    {
        // The folder comes from the environment, so the test run must set this variable. A failed
        // assertion leaves only this helper, and the calling test goes on without layouts.
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        ASSERT_FALSE(origem.isEmpty());
        QDir().mkpath(pasta->arquivo(QStringLiteral("Relatorio")));
        for (const QString& n : QDir(origem).entryList({QStringLiteral("*.json")}))
            QFile::copy(origem + u'/' + n, pasta->arquivo(QStringLiteral("Relatorio/")) + n);
    }
    QStringList avisos, erros, relatorios;
    QString textos;
    int paginas = 0;
};

TEST_F(JanelaDoResumo, ControlesPorModoEExibicao)
{
    struct Caso { bool visao; const char* exibe; bool totais, imprimir, recibo, finalizar; };
    // EXIBE_RESUMO_CAIXA decides whether the figures show, and visao whether the shift can be
    // closed. A blind closing gets the receipt in place of the printed summary, while viewing
    // offers neither.
    const Caso casos[] = {
        {false, "S", true, true, false, true},
        {false, "N", false, false, true, true}, // blind closing
        {true, "S", true, false, false, false},
        {true, "N", false, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.visao) + c.exibe);
        // Written before the form is built, so that each new form starts from this case's setting.
        exec(QStringLiteral("update EMPRESA set EXIBE_RESUMO_CAIXA = '%1'").arg(QLatin1String(c.exibe)));
        auto f = criar(c.visao);
        f->show();
        EXPECT_EQ(f->pnlTotais->isVisible(), c.totais);
        EXPECT_EQ(f->grdResumo->isColumnHidden(1), !c.totais);
        EXPECT_EQ(f->btnImprimir->isVisible(), c.imprimir);
        EXPECT_EQ(f->btnRecibo->isVisible(), c.recibo);
        EXPECT_EQ(f->btnFinalizar->isVisible(), c.finalizar);
        // The subtitle promises the balance only where the figures show.
        EXPECT_EQ(f->Cabecalho->Subtitulo().contains(QStringLiteral("saldo")), c.totais)
            << f->Cabecalho->Subtitulo().toStdString();
        // The counted cash goes with its label and the box drawn around it.
        EXPECT_EQ(f->edtContado->isVisible(), c.finalizar);
        EXPECT_EQ(f->lblContado->isVisible(), c.finalizar);
        EXPECT_EQ(f->edtContado->parentWidget()->isVisible(), c.finalizar);
        // The rows and the balance text are the same in all four cases: hiding the figures changes
        // what is visible, not what is worked out.
        EXPECT_EQ(f->grdResumo->rowCount(), 8);
        EXPECT_EQ(f->lblSaldoDinheiro->text(), QStringLiteral("Saldo em Dinheiro: 140,00"));
        EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("Resumo Caixa - Usuário:MARIA  |  ")));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u' ').toStdString();
    }
}

TEST_F(JanelaDoResumo, NaCopiaAvisaEFechaSemServidor)
{
    // Set before the form is built, so that the title and the warning on showing already reflect
    // the missing server.
    modo->naCopia = true;
    auto f = criar(false);
    f->show();
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("SEM O SERVIDOR: só o que o caixa fez depois da queda")));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Sem o servidor|")));
    f->edtContado->setText(QStringLiteral("0"));
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(dados->vPodeFecharCaixa);
    // The closing is queued as pending ('P') in the local table, and no transfer is made while the
    // server is away.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from SYNC_FECHAMENTO_LOCAL where SITUACAO = 'P'")), 1);
    EXPECT_EQ(transferencias(), QString());
}

// No layouts are installed, so the report fails after the closing has been stored. The error must
// not undo it: the account is closed and the transfers exist, while the form stays open until Esc.
TEST_F(JanelaDoResumo, SemLayoutOFechamentoFicaGravadoEEscSai)
{
    auto f = criar(false);
    f->show();
    f->edtContado->setText(QStringLiteral("140,00"));
    QTest::keyClick(f.get(), Qt::Key_F10);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].startsWith(QStringLiteral("Relatório não encontrado: "))) << erros[0].toStdString();
    EXPECT_TRUE(dados->vPodeFecharCaixa);
    EXPECT_FALSE(contaAberta());
    EXPECT_EQ(transferencias(), QStringLiteral("1:50.00/0.00 9:40.00/0.00"));
    EXPECT_TRUE(f->isVisible());
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    // Leaving with Esc gives Rejected although the closing stands, so vPodeFecharCaixa is what
    // tells that the register was closed.
    EXPECT_EQ(f->result(), int(QDialog::Rejected));
}

TEST_F(JanelaDoResumo, CadaTipoDoTerminalSaiNoSeuLayout)
{
    instalarLayouts();
    struct Caso { const char* tipo; const char* meia; const char* nome; bool duasCopias; };
    // The layout follows the terminal's kind, and for kind "0" also the half-page option, which
    // swaps the standard report for one printed in two copies.
    const Caso casos[] = {
        {"0", "N", "RelResumoCaixaPadrao", false}, {"0", "S", "RelResumoCaixa_Meia", true},
        {"1", "N", "RelResumoCaixaA4_D", false},   {"2", "N", "RelResumoCaixa80_D", false},
        {"3", "N", "RelResumoCaixa80mm", false},
    };
    // One form serves all the cases while the terminal changes between them, so its settings must
    // be read at each F2 and not kept from the start.
    auto f = criar(false);
    f->show();
    f->edtContado->setText(QStringLiteral("150,00"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        terminal(c.tipo, c.meia);
        relatorios.clear();
        QTest::keyClick(f.get(), Qt::Key_F2);
        ASSERT_TRUE(erros.isEmpty()) << erros.join(u' ').toStdString();
        ASSERT_EQ(relatorios, QStringList{QString::fromLatin1(c.nome)});
        // Two copies mean an even number of pages, at least two. A report of one page gives false,
        // as a single copy should.
        EXPECT_EQ(paginas % 2 == 0 && paginas >= 2, c.duasCopias);
        EXPECT_TRUE(textos.contains(QStringLiteral("PERÍODO: "))) << textos.toStdString();
        EXPECT_TRUE(textos.contains(QStringLiteral(" | USUÁRIO: MARIA | CAIXA: B CAIXA 02")));
    }
    // F2 wrote only a provisional closing line: the register is still open.
    EXPECT_TRUE(contaAberta());
    EXPECT_EQ(linha("FECHAMENTO DE CAIXA", "B"), QStringLiteral("D 0.00/150.00"));
    // F2 moves no money; transfers belong to the closing by F10.
    EXPECT_EQ(transferencias(), QString());
}

TEST_F(JanelaDoResumo, ReciboNoFechamentoAsCegas)
{
    instalarLayouts();
    exec(QStringLiteral("update EMPRESA set EXIBE_RESUMO_CAIXA = 'N'"));
    terminal("7", "N"); // the receipt does not depend on the terminal's kind
    auto f = criar(false);
    f->show();
    f->edtContado->setText(QStringLiteral("140,00"));
    // The same key that prints the summary gives the receipt here, because the print button is
    // hidden in a blind closing.
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(relatorios, QStringList{QStringLiteral("RelReciboCaixaBobina")});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u' ').toStdString();
}

TEST_F(JanelaDoResumo, AuditoriaPedeSupervisor)
{
    struct Caso { bool supervisor; bool autoriza; int pedidos; int abertas; };
    // An ordinary user is asked once and gets in only on a yes. A supervisor is not asked, so the
    // third case opens the audit although autoriza is false.
    const Caso casos[] = {{false, false, 1, 0}, {false, true, 1, 1}, {true, false, 0, 1}};
    for (const auto& c : casos) {
        // Gives each case its own number in a failure: 0, 1 and 10.
        SCOPED_TRACE(c.supervisor * 10 + c.autoriza);
        dados->eSupervisor = c.supervisor;
        auto f = criar(true);
        int pedidos = 0, abertas = 0;
        f->autorizar = [&](const QString& motivo) {
            EXPECT_EQ(motivo, QStringLiteral("Abrir a auditoria de cancelamentos deste caixa."));
            ++pedidos;
            dados->vAutorizar = c.autoriza;
            return c.autoriza;
        };
        f->auditoria = [&](int lote) {
            EXPECT_EQ(lote, 70);
            ++abertas;
        };
        QTest::keyClick(f.get(), Qt::Key_F6);
        EXPECT_EQ(pedidos, c.pedidos);
        EXPECT_EQ(abertas, c.abertas);
    }
}
