// The sale screen's cash side over a store database, the screen a recording double.
#include "CaixaDeTeste.h"

#include "base/Excecoes.h"
#include "platform/db/ConsultaDados.h"
#include "register/cash/uAberturaDoCaixa.h"
#include "register/cash/uCaixaDaTela.h"

#include <QDate>
#include <map>

using namespace kalvo;
using teste::CaixaNoBanco;

namespace {

// The screen: every call is recorded in order; the forms do what the test set.
struct TelaDoCaixa : ITelaDoCaixa {
    // Several setters store their last value in a field instead of adding a line here, so a test
    // that compares this list checks the order of the recorded actions and not those values.
    QStringList chamadas;
    std::map<int, QString> status;
    QString titulo, statusDoCaixa, botao;
    // The caption button's tag drives F2: with 1 a click goes to the opening, with 2 to the
    // closing.
    int tag = 1;
    // A numero of -1 means that no sale number has been shown yet, which 0 could not tell because
    // 0 is a value the screen may receive.
    qint64 venda = 0, numero = -1;
    bool parada = false, autoriza = true, campos = false, bloqueada = false, soParaFechar = false;
    // By default the opening form is closed without opening anything.
    std::function<bool()> abertura = [] { return false; };

    bool AcaoParadaSemServidor() override { return parada; }
    bool MostrarAberturaDoCaixa() override
    {
        chamadas << QStringLiteral("abertura");
        return abertura();
    }
    void MostrarSuprimentoSangria(const QString& tipo, int autorizadoPor) override
    {
        chamadas << QStringLiteral("lancamento %1 por %2").arg(tipo).arg(autorizadoPor);
    }
    bool Autorizar(const QString& motivo) override
    {
        chamadas << QStringLiteral("supervisor: ") + motivo;
        // Leaves the authoriser's code in the module, 7 when granted and 0 when refused, since the
        // code under test reads it from there to hand it to the form.
        Dados->idSupervisorAutorizou = autoriza ? 7 : 0;
        return Dados->vAutorizar = autoriza;
    }
    void VendaExiste() override { chamadas << QStringLiteral("venda"); }
    qint64 VendaEmFrente() const override { return venda; }
    void FecharCaixa() override { chamadas << QStringLiteral("fechar"); }
    bool RecusarAberturaSoParaFechar() override
    {
        // Leaves a trace only when it refuses, so the tests of a normal opening need not list this
        // question.
        if (soParaFechar)
            chamadas << QStringLiteral("recusada");
        return soParaFechar;
    }
    void DefinirTitulo(const QString& t) override { titulo = t; }
    void DefinirTextoDeStatus(int p, const QString& t) override { status[p] = t; }
    void MostrarNumeroDaVenda(qint64 v) override { numero = v; }
    void AtualizarSubtituloDoCabecalho() override { chamadas << QStringLiteral("subtitulo"); }
    void DefinirBotaoCaixa(const QString& legenda, int t) override
    {
        botao = legenda;
        // The tag is kept and given back by TagDoBotaoCaixa(), so a click changes what the next
        // one does, as on a real screen.
        tag = t;
    }
    int TagDoBotaoCaixa() const override { return tag; }
    void RestaurarBotaoCaixa() override { chamadas << QStringLiteral("botao neutro"); }
    void DefinirStatusDoCaixa(const QString& t) override { statusDoCaixa = t; }
    void HabilitarCampos(bool h) override { campos = h; }
    void BloquearVenda() override { bloqueada = true; }
    void FocarEntrada() override { chamadas << QStringLiteral("foco"); }
    void IniciarInatividade() override { chamadas << QStringLiteral("inatividade"); }
    void MostrarInfo(const QString& t, const QString& x) override { chamadas << t + QStringLiteral(": ") + x; }
};

class CaixaDaTela : public CaixaNoBanco {
protected:
    void empresa(const char* coluna, const char* valor)
    {
        exec(QStringLiteral("update EMPRESA set %1 = '%2'").arg(QLatin1String(coluna), QLatin1String(valor)));
        // The module reads its settings from an open dataset, which must be reopened to see the
        // update.
        Dados->qryEmpresa().fechar();
        Dados->qryEmpresa().abrir();
    }
    void abertoEm(const QDate& dia)
    {
        // Opens account 2 for operator 10 directly in the table, past the opening code, so that
        // the opening day can be chosen freely.
        exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 33, ID_USUARIO = 10, DATA_ABERTURA = '%1' "
                            "where CODIGO = 2")
                 .arg(dia.toString(Qt::ISODate)));
    }
    TelaDoCaixa tela;
    // Holds on to the double declared just above, which therefore has to come first: members are
    // built in order of declaration.
    TCaixaDaTela caixa{tela};
};

TEST_F(CaixaDaTela, F2FechadoAbreOFormEDepoisAchaAVenda)
{
    empresa("BLOQUEIO_INATIVIDADE", "S");
    tela.venda = 77;
    // The form really opens account 2 in the database, so what the click finds afterwards is a
    // true open register and not a value set by the double.
    tela.abertura = [] { return !AbrirCaixaDoOperador(2, QStringLiteral("0"), ContasLivres()); };
    Dados->tela = QStringLiteral("PAGAMENTO");
    caixa.btnCaixaClick();
    EXPECT_EQ(Dados->tela, QStringLiteral("KALVO"));
    // The sale is looked up last, after the form has closed and the header and the inactivity
    // watch are in place.
    EXPECT_EQ(tela.chamadas, (QStringList{QStringLiteral("abertura"), QStringLiteral("foco"),
                                          QStringLiteral("subtitulo"), QStringLiteral("inatividade"),
                                          QStringLiteral("venda")}));
    EXPECT_TRUE(caixa.CaixaAberto);
    EXPECT_TRUE(tela.campos);
    EXPECT_EQ(tela.botao, QStringLiteral("F2 | Fechar Caixa             "));
    EXPECT_EQ(tela.tag, 2);
    EXPECT_EQ(tela.statusDoCaixa, QStringLiteral("CAIXA ABERTO"));
    EXPECT_EQ(tela.titulo, QString::fromUtf8(" KALVO - Venda de Balcão"));
    EXPECT_EQ(tela.status[0], QStringLiteral("Conta: B CAIXA 02"));
    EXPECT_EQ(tela.status[1], QString::fromUtf8("Usuário: MARIA"));
    EXPECT_EQ(tela.numero, 77);
    EXPECT_EQ(Dados->vConta, QStringLiteral("B CAIXA 02"));
}

TEST_F(CaixaDaTela, F2SemAbrirOuComFalhaConfereOCaixaDoMesmoJeito)
{
    // A stale flag: no register is open in the database, so the check after the form must turn it
    // back to false even though nothing was opened.
    caixa.CaixaAberto = true;
    caixa.btnCaixaClick();
    EXPECT_EQ(tela.chamadas, (QStringList{QStringLiteral("abertura"), QStringLiteral("venda")}));
    EXPECT_FALSE(caixa.CaixaAberto);
    EXPECT_EQ(tela.tag, 1);

    // Another terminal opened it for this operator while the form failed.
    tela.abertura = [this]() -> bool {
        abertoEm(QDate::currentDate());
        throw Exception(QStringLiteral("Erro ao abrir caixa!\rfalhou"));
    };
    EXPECT_THROW(caixa.AbrirCaixa(), Exception);
    EXPECT_TRUE(caixa.CaixaAberto);
}

TEST_F(CaixaDaTela, F2ParadoPeloGuardaOuAbertoNaoAbre)
{
    tela.parada = true;
    caixa.btnCaixaClick();
    caixa.btnSangriaClick();
    caixa.BtnSuprimentoClick();
    // The guard comes before everything else: none of the three keys reaches a form, the
    // supervisor or the sale.
    EXPECT_TRUE(tela.chamadas.isEmpty());
    tela.parada = false;
    // The register is shown as open, so the same key goes to the closing and does not offer the
    // opening form.
    tela.tag = 2;
    caixa.btnCaixaClick();
    EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("fechar")});
}

TEST_F(CaixaDaTela, F2FechadoNaRodadaSoParaFecharNaoAbre)
{
    tela.soParaFechar = true;
    caixa.btnCaixaClick();
    EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("recusada")});
    // The closing still runs on an open register.
    tela.chamadas.clear();
    // The round is still limited to closing; the tag alone changes, which shows that the limit
    // applies to opening.
    tela.tag = 2;
    caixa.btnCaixaClick();
    EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("fechar")});
}

TEST_F(CaixaDaTela, F9EF10PedemSupervisorSoComExcluiKalvo)
{
    // Types 1 and 2 stand for withdrawal and supply. With the setting at "S" an ordinary operator
    // is asked for a supervisor: granted, the form opens with code 7; refused, it does not open.
    // An operator who is a supervisor is not asked, and the form gets 0.
    struct Caso {
        const char* exclui;
        bool supervisor;
        bool autoriza;
        bool sangria;
        QStringList esperado;
    };
    const QString f9 = QStringLiteral("supervisor: Retirar dinheiro do caixa (sangria).");
    const QString f10 = QString::fromUtf8("supervisor: Lançar suprimento no caixa.");
    const Caso casos[] = {
        {"N", false, false, true, {QStringLiteral("lancamento 1 por 0")}},
        {"N", false, false, false, {QStringLiteral("lancamento 2 por 0")}},
        // the supervisor who answered at the key goes with the form: it does not ask again
        {"S", false, true, true, {f9, QStringLiteral("lancamento 1 por 7")}},
        {"S", false, false, true, {f9}},
        {"S", false, false, false, {f10}},
        {"S", true, false, false, {QStringLiteral("lancamento 2 por 0")}},
        {"S", true, false, true, {QStringLiteral("lancamento 1 por 0")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.exclui << " supervisor " << c.supervisor << " sangria " << c.sangria);
        empresa("EXCLUI_KALVO", c.exclui);
        Dados->eSupervisor = c.supervisor;
        tela.autoriza = c.autoriza;
        // The double serves all the cases, so the calls of the previous one are dropped first.
        tela.chamadas.clear();
        c.sangria ? caixa.btnSangriaClick() : caixa.BtnSuprimentoClick();
        EXPECT_EQ(tela.chamadas, c.esperado);
    }
}

TEST_F(CaixaDaTela, CabecalhoSemCaixaAberto)
{
    // The first case has sale 50 in front and still shows number 0, because a terminal that takes
    // payments clears its header. The other two keep the title and panels they had and show the
    // number of the sale in front, even when it is 0.
    struct Caso {
        bool terminalCaixa;
        qint64 venda;
        const char* titulo;
        qint64 numero;
        bool limpa;
    };
    const Caso casos[] = {
        {true, 50, " ", 0, true},  // takes payments: no account, user or sale number
        {false, 50, "antes", 50, false},
        {false, 0, "antes", 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.terminalCaixa);
        Dados->TerminalCaixa = c.terminalCaixa;
        Dados->vConta = QStringLiteral("VELHA");
        tela.venda = c.venda;
        tela.titulo = QStringLiteral("antes");
        // The panels start filled, so that an empty one afterwards was really cleared and an
        // untouched one can be told apart.
        tela.status = {{0, QStringLiteral("x")}, {1, QStringLiteral("x")}, {3, QStringLiteral("x")}};
        caixa.MostraCaixa();
        EXPECT_EQ(tela.titulo, QString::fromLatin1(c.titulo));
        EXPECT_EQ(tela.numero, c.numero);
        for (int p : {0, 1, 3})
            EXPECT_EQ(tela.status[p].isEmpty(), c.limpa) << p;
        // The old account name is dropped in each case, including those where the header keeps its
        // texts.
        EXPECT_TRUE(Dados->vConta.isEmpty());
        EXPECT_EQ(tela.chamadas.last(), QStringLiteral("subtitulo"));
    }
}

TEST_F(CaixaDaTela, AoMostrarPeloEstadoEPeloDia)
{
    const QString info = QString::fromUtf8("Informação: Caixa não é de hoje! Feche o caixa em Aberto e Abra um Novo! ");
    struct Caso {
        const char* nome;
        int diasAtras; // -1: no open register
        const char* travar;
        const char* status;
        const char* botao;
        int tag;
        bool campos, bloqueada, informa;
    };
    // Yesterday's register is treated like today's unless the setting locks it. Locked, the sale
    // is blocked and the notice shown, but the button stays on closing with tag 2, since closing
    // is the way out of that state.
    const Caso casos[] = {
        {"fechado", -1, "S", "CAIXA FECHADO", "Abrir caixa", 1, false, false, false},
        {"de hoje", 0, "S", "CAIXA ABERTO", "Fechar caixa", 2, true, false, false},
        {"de ontem sem trava", 1, "N", "CAIXA ABERTO", "Fechar caixa", 2, true, false, false},
        {"de ontem com trava", 1, "S", "CAIXA INDISPONÍVEL", "Fechar caixa", 2, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database, so the accounts go back to closed before each one;
        // otherwise the register opened by the previous case would still be found.
        exec(QStringLiteral("update CONTAS set SITUACAO = 'F', LOTE = 0, ID_USUARIO = null, DATA_ABERTURA = null"));
        if (c.diasAtras >= 0)
            abertoEm(QDate::currentDate().addDays(-c.diasAtras));
        empresa("TRAVAR_CAIXA_DEONTEM", c.travar);
        // Assigns a fresh state to the same object, because caixa keeps working on this very
        // double and would not see a new one.
        tela = TelaDoCaixa{};
        caixa.ConferirCaixaAoMostrar();
        EXPECT_EQ(caixa.CaixaAberto, c.diasAtras >= 0);
        EXPECT_EQ(tela.statusDoCaixa, QString::fromUtf8(c.status));
        EXPECT_EQ(tela.botao, QString::fromUtf8(c.botao));
        EXPECT_EQ(tela.tag, c.tag);
        EXPECT_EQ(tela.campos, c.campos);
        EXPECT_EQ(tela.bloqueada, c.bloqueada);
        EXPECT_EQ(tela.chamadas.contains(info), c.informa);
        if (c.diasAtras >= 0) {
            // Showing the screen also brings the account and batch of the open register into the
            // module.
            EXPECT_EQ(Dados->idCaixa, 2);
            EXPECT_EQ(Dados->Lote, 33);
        }
    }
}

TEST_F(CaixaDaTela, MovimentoGanhaCodigoSoAoSerIncluido)
{
    exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, LOTE, ID_CONTA_CAIXA, HISTORICO) values (500, 9, 2, 'A')"));
    const auto q = CriarMovimentosDoCaixa(Dados->Transacao());
    q->param(QStringLiteral("lote"), 9).param(QStringLiteral("id"), 2);
    q->abrir();
    ASSERT_EQ(q->quantidade(), 1);
    // An edit of an existing row comes first: saving it must leave code 500 alone, or the movement
    // would change identity.
    q->editar();
    q->campo(QStringLiteral("HISTORICO")).definir(QStringLiteral("B"));
    q->gravar();
    EXPECT_EQ(q->campo(QStringLiteral("CODIGO")).comoInteiro(), 500) << "an edit keeps its code";
    // The code is not filled in here; saving the new row has to supply it, and the test reads it
    // back from the dataset straight after.
    q->acrescentar();
    q->campo(QStringLiteral("LOTE")).definir(9);
    q->campo(QStringLiteral("ID_CONTA_CAIXA")).definir(2);
    q->gravar();
    const qint64 novo = q->campo(QStringLiteral("CODIGO")).comoInteiro();
    EXPECT_GT(novo, 0);
    EXPECT_NE(novo, 500);
    // Committed first, so that the queries below read what was saved.
    Dados->ComitarConexao();
    // Two rows in the batch, the edited one and the new one: the edit changed its row in place and
    // did not add a copy.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where LOTE = 9")), 2);
    EXPECT_EQ(texto(QStringLiteral("select HISTORICO from CONTAS_MOVIMENTO where CODIGO = 500")), QStringLiteral("B"));
}

} // namespace
