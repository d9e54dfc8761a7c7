// The run a cash register on its copy starts on the server to close its shift
// ("/servidor /fecharcaixa=<lot>"), on the real program over the demo store: the register of that
// lot open for the operator is closed by itself once the screen is idle (no question, only the
// summary), the copy told to wait for it; a lot that is not the operator's open register, or F2
// on a closed register in that run, sends the program back to the copy. The relaunch is written
// down instead of started; one run of the program per process, so each case is a test.

#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "VendaE2E.h"

#include "data/localmode/uModoLocal.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QStringList kParaFechar{QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=70")};

// The demo's register "CAIXA 01" open for the operator CAIXA with lot 70 and a float of 100.
void CaixaAbertoNoLote70(LojaE2E& loja)
{
    loja.Executar(T("update CONTAS set DATA_ABERTURA = current_date, SITUACAO = 'A', LOTE = 70, ID_USUARIO = 1 "
                    "where CODIGO = 2"));
    loja.Executar(T("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, HORA, ENTRADA, "
                    "SAIDA, FKVENDA, LOTE) values (9001, 2, 1, 'ABERTURA DE CAIXA ', current_date, current_time, 100, 0, "
                    "0, 70)"));
}

// What the run's way back to the copy asked for: the relaunch's arguments and the process's end.
struct Volta {
    bool iniciou = false;
    QStringList argumentos;
    bool terminou = false;
};

// Local mode as the program binds it, but the relaunch written down and the end a quit of the
// event loop.
std::function<void()> VoltaAnotada(Volta& volta)
{
    return [&volta] {
        TAmbienteModoLocal amb;
        amb.Iniciar = [&volta](const QString&, const QStringList& args, const QString&, QString&) {
            volta.iniciou = true;
            volta.argumentos = args;
            return true;
        };
        amb.EsconderJanela = [] {
            if (QWidget* janela = JanelaPrincipal())
                janela->hide();
        };
        amb.TerminarDepois = [](int) {};
        amb.Terminar = [&volta](int) {
            volta.terminou = true;
            QMetaObject::invokeMethod(qApp, [] { qApp->exit(0); }, Qt::QueuedConnection);
        };
        TModoLocal::DefinirAmbiente(std::move(amb));
    };
}

bool Aberto(TFrmKalvo* t)
{
    return t && t->CaixaAberto();
}

// The login of the road; done once the screen (or what the run opened over it) is there.
OperadorE2E::Passo Entrar(std::function<bool()> ouEntao)
{
    VendaE2E v;
    OperadorE2E::Passo p = PassosDaVenda(v).front();
    p.feito = [entrar = p.feito, ouEntao] { return entrar() || ouEntao(); };
    return p;
}

template <class J>
J* Aberta()
{
    auto* j = Modal<J>();
    return j && j->isVisible() ? j : nullptr;
}

} // namespace

TEST(FechamentoPeloServidor, CaixaDoLoteFechadoSozinhoSemPergunta)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    CaixaAbertoNoLote70(loja);

    const QString naoRecebeu = T("ainda não recebeu o fechamento");
    bool camposDesligados = false;
    std::vector<OperadorE2E::Passo> passos;
    passos.push_back(Entrar([] { return Aberta<TfrmResumoCaixa>() != nullptr; }));
    // Nobody presses F2: the summary comes by itself, over a screen whose sale fields are off.
    passos.push_back(Acao(
        "resumo sem pergunta", [] { return Aberta<TfrmResumoCaixa>() != nullptr; },
        [&camposDesligados] {
            TFrmKalvo* t = TelaDeVenda();
            camposDesligados = Aberto(t) && !t->EdtProdutoP->isEnabled();
        },
        [] { return true; }));
    for (auto& p : ContarEFecharOResumo(T("100,00"), [naoRecebeu] { return Pergunta(naoRecebeu) != nullptr; }))
        passos.push_back(std::move(p));
    // No copy on this computer: the closing cannot be seen there, and the screen closes.
    passos.push_back(Acao(
        "aviso da copia", [naoRecebeu] { return Pergunta(naoRecebeu) != nullptr; },
        [naoRecebeu] { Pergunta(naoRecebeu)->Escolher(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [naoRecebeu](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TfrmResumoCaixa*>(w) || qobject_cast<TfrmPreviaRelatorio*>(w)
               || Pergunta(naoRecebeu) == w;
    };

    EXPECT_EQ(RodarKalvo(loja, kParaFechar), 0);
    EXPECT_EQ(operador.Parado(), T("aviso da copia")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(camposDesligados);
    EXPECT_EQ(loja.Ler(T("select SITUACAO || ':' || LOTE from CONTAS where CODIGO = 2")).comoTexto(), T("F:0"));
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("lote pedido 70 | caixa 2 | lote 70 | aberto True")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("esperando a copia receber o caixa fechado")), 1);
}

TEST(FechamentoPeloServidor, OutroLoteInformaEVoltaACopia)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();

    const QString naoAberto = T("O caixa que este computador pediu para fechar (lote 70) não está aberto para este "
                                "usuário no servidor.");
    Volta volta;
    std::vector<OperadorE2E::Passo> passos;
    passos.push_back(Entrar([naoAberto] { return Pergunta(naoAberto) != nullptr; }));
    passos.push_back(Acao(
        "informacao", [naoAberto] { return Pergunta(naoAberto) != nullptr; },
        [naoAberto] { Pergunta(naoAberto)->Escolher(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [naoAberto](QWidget* w) { return JanelaDaVenda(w) || Pergunta(naoAberto) == w; };

    EXPECT_EQ(RodarKalvo(loja, kParaFechar, VoltaAnotada(volta)), 0);
    EXPECT_EQ(operador.Parado(), T("informacao")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    // Back to the copy: started again without the switches of this run, and this run ended.
    EXPECT_TRUE(volta.iniciou);
    EXPECT_TRUE(volta.argumentos.isEmpty()) << volta.argumentos.join(u' ').toStdString();
    EXPECT_TRUE(volta.terminou);
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("o caixa do lote pedido nao esta aberto para este usuario no servidor")), 1);
    EXPECT_EQ(loja.Ler(T("select coalesce(SITUACAO, '') from CONTAS where CODIGO = 2")).comoTexto().trimmed(), T("F"));
}

TEST(FechamentoPeloServidor, F2NoCaixaFechadoVoltaACopiaSemAbrir)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();

    const QString soParaFechar = T("O caixa abriu pelo servidor só para o fechamento.");
    Volta volta;
    std::vector<OperadorE2E::Passo> passos;
    passos.push_back(Entrar([] { return false; }));
    // The entry line holds text, so the screen is not idle and the run's own closing waits.
    passos.push_back(Acao(
        "F2", NaVenda,
        [] {
            TelaDeVenda()->EdtProdutoP->setText(T("7891234567895"));
            QTest::keyClick(TelaDeVenda(), Qt::Key_F2);
        },
        [soParaFechar] { return Pergunta(soParaFechar) != nullptr; }));
    passos.push_back(Acao(
        "aviso", [soParaFechar] { return Pergunta(soParaFechar) != nullptr; },
        [soParaFechar] { Pergunta(soParaFechar)->Escolher(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [soParaFechar](QWidget* w) { return JanelaDaVenda(w) || Pergunta(soParaFechar) == w; };

    EXPECT_EQ(RodarKalvo(loja, kParaFechar, VoltaAnotada(volta)), 0);
    EXPECT_EQ(operador.Parado(), T("aviso")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(volta.iniciou);
    EXPECT_TRUE(volta.argumentos.isEmpty()) << volta.argumentos.join(u' ').toStdString();
    // No register was opened on the server.
    EXPECT_EQ(loja.Ler(T("select coalesce(SITUACAO, '') from CONTAS where CODIGO = 2")).comoTexto().trimmed(), T("F"));
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("abrindo o caixa")), 0);
}
