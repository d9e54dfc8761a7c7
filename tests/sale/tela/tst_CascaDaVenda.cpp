// The sale screen as the program's cash register, on a store database: what each showing does
// by the terminal and the register, the tabs, the options menu, the idle lock and closing.
#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/services/uInicializaTef.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/base/uPainelBS.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace kalvo;

namespace {

// Texts such as "PRÉ-VENDA" are UTF-8 in the source, so they are decoded explicitly to compare
// equal with what the screen shows.
QString T(const char* s) { return QString::fromUtf8(s); }

// An idle source driven by the test: segundos is set by hand, and Reiniciar puts it back to zero,
// so a test can read from the value whether the screen restarted the count.
struct OcioFalso : os::IFonteDeOcio {
    qint64 segundos = 0;
    qint64 SegundosSemUso() const override { return segundos; }
    void Reiniciar() override { segundos = 0; }
};

// The notices written down, the exit question answered by the test.
class TelaGravada : public TFrmKalvo {
public:
    using TFrmKalvo::TFrmKalvo;
    // Notices and errors go to the same list as title, colon and text, so an empty avisos means
    // that neither kind was shown.
    void MostrarAviso(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    void MostrarErro(const QString& t, const QString& x) override { avisos << t + u':' + x; }
    // Counts before it answers, so a refused close is counted too. With sair at its initial false,
    // a close that asks is turned down until the test changes it.
    bool PerguntarSaida() override
    {
        ++perguntas;
        return sair;
    }
    QStringList avisos;
    int perguntas = 0;
    bool sair = false;
};

// Has to match the USUARIOS row written in SetUp and the ID_USUARIO in CaixaAberto, since the open
// register is tied to this user.
enum : int { kUsuario = 10 };

// SetUp leaves a store with a company and a user but no terminal and no register. Each test adds
// those rows, adjusts config and then calls Mostrar, which opens the module and builds the screen
// from them; rows and switches therefore have to be in place before Mostrar.
class Casca : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        // The test's own connection for writing rows. The module is pointed at the same database
        // by its path in Mostrar.
        direto.conectar(banco->parametros());
        // The lock is on with a limit of 5 minutes, that is 5 * 60 = 300 seconds, the figure the
        // idle test walks up to. CAIXA_RAPIDO = 'N' is what keeps the quantity field editable
        // there.
        for (const char* s : {
                 "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
                 "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEIO_INATIVIDADE, MINUTOS_INATIVIDADE_KALVO, "
                 "CAIXA_RAPIDO, EXIBE_RESUMO_CAIXA) values (1, 'Loja', 'Loja LTDA', 'S', 5, 'N', 'S')",
                 "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
             })
            teste::Executar(direto, T(s));
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        // config keeps plain pointers to the sentinel and to ocio, so both have to outlive the
        // screen.
        config.sentinela = sentinela.get();
        config.ocio = &ocio;
        config.comoCaixa = true;
        // The two callbacks just count, which lets a test check that a lock or a close happened
        // exactly once.
        config.reLogin = [this] { ++reLogins; };
        config.aoFechar = [this] { ++fechamentos; };
    }
    void TearDown() override
    {
        // The screen goes first because it still uses the sentinel and the module. The global
        // Dados is cleared before the module it points to is destroyed, and the connection is
        // closed before its database and folder go away.
        tela.reset();
        sentinela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // Registers this computer as a terminal; the name comes from TDados::Getcomputer() so that the
    // row belongs to the machine running the test. extra is raw SQL that must start with a comma
    // and give two values, for KALVO and RESTAURANTE; when it is empty, both columns are left out.
    void Terminal(const char* ehCaixa, const char* extra = "")
    {
        // With ehCaixa "S" and extra ", 'S', 'N'" the columns become NOME, EH_CAIXA, KALVO,
        // RESTAURANTE and the values end in 'S', 'S', 'N'. The four texts go through a single arg
        // call, so a percent sign in the computer name is not taken for a marker.
        teste::Executar(direto, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EH_CAIXA%1) values ('%2', '%3'%4)")
                                    .arg(QString::fromUtf8(*extra ? ", KALVO, RESTAURANTE" : ""), TDados::Getcomputer(),
                                         T(ehCaixa), QString::fromUtf8(extra)));
    }
    // An open register is a CONTAS row with SITUACAO 'A' for user 10. Its code 4 and lot 9 are the
    // numbers expected later in Dados->idCaixa and Dados->Lote.
    void CaixaAberto()
    {
        teste::Executar(direto, T("insert into CONTAS (CODIGO, DESCRICAO, SITUACAO, LOTE, ID_USUARIO, DATA_ABERTURA) "
                                  "values (4, 'CAIXA 1', 'A', 9, 10, current_timestamp)"));
    }
    // Opens the module on the test database, fills in the company and user that a login would have
    // set, and shows the screen. It can run again in the same test once tela, Dados and dados have
    // been released, in that order, as the looping tests do.
    void Mostrar()
    {
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idUsuario = kUsuario;
        dados->vUsuario = QStringLiteral("ANA");
        if (!dados->qryEmpresa().ativo())
            dados->qryEmpresa().abrir();
        tela = std::make_unique<TelaGravada>(config);
        tela->resize(1366, 768);
        // Qt reports a child as visible only while its ancestors are shown too, so the visibility
        // checks need the window really shown, and the events processed after it.
        tela->show();
        QApplication::processEvents();
    }
    // Gives null when no child has both this type and this object name, so callers check the
    // result before using it.
    template <class W> W* Filho(const char* nome) { return tela->findChild<W*>(QLatin1String(nome)); }
    // The state of the register is read from the label's accessible name, not from its text.
    QString Pilula() { return tela->lbl_StatusCaixa->accessibleName(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TSentinela> sentinela;
    OcioFalso ocio;
    TConfigTelaKalvo config;
    std::unique_ptr<TelaGravada> tela;
    int reLogins = 0, fechamentos = 0;
};

} // namespace

// No CONTAS row is written, so the register is closed. The company has the idle lock switched on,
// which means the stopped timer here comes from the closed register and not from the company's
// setting.
TEST_F(Casca, CaixaFechadoDesligaAEntradaEOTimerDeOcio)
{
    Terminal("S");
    Mostrar();
    EXPECT_EQ(Pilula(), T("CAIXA FECHADO"));
    // Tag 1 goes with the button that offers to open the register; the open register gives 2 in
    // the next test.
    EXPECT_EQ(tela->TagDoBotaoCaixa(), 1);
    EXPECT_EQ(tela->btnCaixa->Caption(), T("Abrir caixa"));
    EXPECT_FALSE(tela->EdtProdutoP->isEnabled());
    EXPECT_FALSE(tela->TimerInatividade()->isActive());
    EXPECT_FALSE(tela->btnFinaliza->isVisible());
    EXPECT_FALSE(tela->Bandeiras().receber);
    EXPECT_TRUE(tela->btnCaixa->isEnabled());
    // Being a register terminal and having the register open are separate: the first stays true
    // here while the entry is off.
    EXPECT_TRUE(Dados->TerminalCaixa);
    EXPECT_TRUE(tela->avisos.isEmpty());
    // Idle for an hour with the register closed: nothing ticks, nothing locks.
    ocio.segundos = 3600;
    // The wait runs the event loop for 1.2 seconds, so a timer left running with a one-second
    // interval would tick here and find 3600 idle seconds, far past the limit of 300.
    QTest::qWait(1200);
    EXPECT_EQ(reLogins, 0);
}

// The user's open register is found on showing, which turns the entry on and starts the idle
// timer. The ticks are then fired by hand.
TEST_F(Casca, CaixaAbertoLiberaEBloqueiaPorOcioNoPrimeiroTickNoLimite)
{
    Terminal("S");
    CaixaAberto();
    Mostrar();
    EXPECT_EQ(Pilula(), T("CAIXA ABERTO"));
    EXPECT_EQ(tela->TagDoBotaoCaixa(), 2);
    EXPECT_TRUE(tela->EdtProdutoP->isEnabled());
    EXPECT_TRUE(tela->btnFinaliza->isVisible());
    EXPECT_FALSE(tela->edtQtdP->isReadOnly()); // CAIXA_RAPIDO = "N"
    EXPECT_EQ(Dados->idCaixa, 4);
    EXPECT_EQ(Dados->Lote, 9);
    ASSERT_TRUE(tela->TimerInatividade()->isActive());
    EXPECT_TRUE(tela->lblTempoOcioso->isVisible());

    // One second under the limit: the tick refreshes the label with the count but does not lock.
    // At 300 the same tick locks, so the limit itself already counts as idle.
    ocio.segundos = 299;
    // The timer's signal is raised directly, so its handler has run by the time the next line
    // checks the result and no real time has to pass.
    QMetaObject::invokeMethod(tela->TimerInatividade(), "timeout");
    EXPECT_EQ(reLogins, 0);
    EXPECT_EQ(tela->lblTempoOcioso->text(), T("Tempo inativo :  299 segundos"));
    ocio.segundos = 300;
    QMetaObject::invokeMethod(tela->TimerInatividade(), "timeout");
    EXPECT_EQ(reLogins, 1);
    EXPECT_EQ(tela->avisos, QStringList{T("Falta preencher:Kalvo bloqueado por inatividade. Informe login e senha do "
                                          "operador para liberar")});
    // The lock leaves the timer running and restarts the idle count. Without that restart the next
    // tick would still see 300 seconds and lock again at once.
    EXPECT_TRUE(tela->TimerInatividade()->isActive());
    EXPECT_EQ(ocio.segundos, 0);
}

// Without a way to bring a held sale back, the counter does not offer the hold.
TEST_F(Casca, SemRetomadaNaoHaEspera)
{
    Terminal("S");
    CaixaAberto();
    // Set before Mostrar because the screen receives config when it is built.
    config.retomaEspera = false;
    Mostrar();
    // The enabled entry and the visible finish button show that the register is open, so the
    // hidden hold button comes from retomaEspera alone.
    EXPECT_TRUE(tela->EdtProdutoP->isEnabled());
    EXPECT_FALSE(tela->btnEspera->isVisible());
    EXPECT_TRUE(tela->btnFinaliza->isVisible());
}

// EH_CAIXA = 'N' makes this a pre-sale terminal. The user's register is open on purpose, to show
// that the terminal's kind decides the title, the status and the buttons.
TEST_F(Casca, TerminalDePreVenda)
{
    Terminal("N");
    CaixaAberto();
    Mostrar();
    EXPECT_EQ(tela->windowTitle(), T("PV - Pedido de Venda"));
    EXPECT_EQ(Pilula(), T("PRÉ-VENDA"));
    EXPECT_TRUE(tela->EdtProdutoP->isEnabled());
    // The five buttons that act on a register are off together; the object name in the message
    // tells which one failed.
    for (QWidget* b : std::initializer_list<QWidget*>{tela->btnCaixa, tela->btnImportar, tela->btnResumo,
                                                     tela->btnSangria, tela->BtnSuprimento})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(tela->btnEspera->isVisible());
    // No register of its own: no idle lock even with the operator's register open elsewhere.
    EXPECT_FALSE(tela->TimerInatividade()->isActive());
}

// Terminal is not called, so no row carries this computer's name. The screen warns and then closes
// by itself.
TEST_F(Casca, SemTerminalAvisaEFechaSemPerguntar)
{
    Mostrar();
    EXPECT_EQ(tela->avisos, QStringList{T("Atenção:Terminal não cadastrado!")});
    // Another pass through the events lets a close queued during the showing take place. It goes
    // around PerguntarSaida, hence no question, but still reports through aoFechar.
    QApplication::processEvents();
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(tela->perguntas, 0);
    EXPECT_EQ(fechamentos, 1);
}

TEST_F(Casca, FecharPerguntaEEscTambem)
{
    Terminal("S");
    CaixaAberto();
    Mostrar();
    auto* teclado = new TTecladoDoCaixa(*tela);
    // Esc is bound to the ordinary close, so the key and the window's own closing go through the
    // same question.
    teclado->Ligar(TAcaoDoTeclado::Fechar, [this] { tela->close(); });
    // sair is still false: the question is asked once, the window stays open and aoFechar is not
    // called.
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Escape);
    EXPECT_EQ(tela->perguntas, 1);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(fechamentos, 0);
    // An earlier refusal is not remembered, so the second close asks again and the count goes from
    // 1 to 2. Only this accepted close calls aoFechar and stops the idle timer.
    tela->sair = true;
    tela->close();
    EXPECT_EQ(tela->perguntas, 2);
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(fechamentos, 1);
    EXPECT_FALSE(tela->TimerInatividade()->isActive());
}

TEST_F(Casca, F1AbreOMenuEF1NeleOFecha)
{
    Terminal("S");
    Mostrar();
    auto* teclado = new TTecladoDoCaixa(*tela);
    teclado->Ligar(TAcaoDoTeclado::Opcoes, [this] { tela->OpcoesClick(); });
    QTest::keyClick(tela.get(), Qt::Key_F1);
    TMenuBS* menu = tela->MenuOpcoes();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Aberto());
    // The register is closed: the seller's row is off, the register's own on.
    EXPECT_EQ(menu->Item(0).Texto, T("F2 - Abrir/Fechar Caixa"));
    EXPECT_TRUE(menu->Item(0).Ligado);
    EXPECT_FALSE(menu->Item(1).Ligado);
    EXPECT_FALSE(tela->AcoesDoCaixaLiberadas());
    QWidget* popup = menu->Popup();
    ASSERT_NE(popup, nullptr);
    // The key has to reach the popup: it goes to the focused widget when that lies inside the
    // popup, and otherwise to the popup itself, so the test does not depend on where the platform
    // left the focus.
    QWidget* alvo = QApplication::focusWidget() && popup->isAncestorOf(QApplication::focusWidget())
                        ? QApplication::focusWidget()
                        : popup;
    QTest::keyClick(alvo, Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_FALSE(menu->Aberto());
    // The press that closed it does not open it again at once either.
    tela->OpcoesClick();
    EXPECT_FALSE(menu->Aberto());
}

TEST_F(Casca, TrocaDeAbaMudaOModoERefazAMostra)
{
    // KALVO is 'S' and RESTAURANTE is 'N' on this terminal, so the counter is offered beside the
    // delivery and is the tab at index 0.
    Terminal("S", ", 'S', 'N'");
    CaixaAberto();
    config.modo = QStringLiteral("DELIVERY");
    config.kalvo = true;
    config.delivery = true;
    // Counts the sales opened: one when the screen shows on the delivery tab and one more when the
    // tab changes, which gives 2 at the end.
    int vendas = 0;
    config.abrirVenda = [&vendas] { ++vendas; };
    Mostrar();
    EXPECT_EQ(tela->PaginaAtiva(), TPaginaVenda::Delivery);
    EXPECT_EQ(vendas, 1);
    EXPECT_FALSE(tela->btnImportar->isVisible());
    EXPECT_FALSE(tela->btnEspera->isVisible());
    EXPECT_TRUE(tela->Bandeiras().imprimeItem);
    auto* abas = Filho<TAbasBS>("abasModo");
    ASSERT_NE(abas, nullptr);
    // Text left in the entry before the change, so that the empty field afterwards shows that the
    // switch clears it.
    tela->EdtProdutoP->setText(QStringLiteral("ARROZ"));
    abas->SetIndice(0); // the counter, the first tab shown
    QApplication::processEvents();
    EXPECT_EQ(tela->PaginaAtiva(), TPaginaVenda::Caixa);
    // The mode is also kept in the module, outside the screen, and has to follow the tab.
    EXPECT_EQ(Dados->FTIpoKalvo, T("KALVO"));
    EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty());
    EXPECT_TRUE(tela->btnImportar->isVisible());
    EXPECT_TRUE(tela->btnEspera->isVisible());
    EXPECT_FALSE(tela->Bandeiras().imprimeItem);
    EXPECT_EQ(vendas, 2);
}

// The TEF of the screen: the showing starts it once on a TEF terminal; Ctrl+T opens its
// administrative menu, or answers for the smart-POS service.
TEST_F(Casca, TefNaMostraENoCtrlT)
{
    // inicios and administrativos are the expected numbers of calls to the two TEF hooks, and
    // aviso is the text of all notices joined by line breaks, empty when none may appear.
    struct Caso {
        const char* nome;
        const char* usaTef;
        int superTef;
        int inicios, administrativos;
        const char* aviso;
        bool comConsulta = false; // the smart-POS browser bound
        int consultas = 0;
    };
    const Caso casos[] = {
        {"terminal sem TEF", "N", 0, 0, 0, ""},
        {"terminal com TEF", "S", 0, 1, 1, ""},
        {"SuperTEF", "N", 1, 0, 0,
         "Administrativo TEF:A consulta de transações SuperTEF ainda não está disponível neste caixa."},
        {"SuperTEF com a consulta", "N", 1, 0, 0, "", true, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A second row for this computer would make the terminal ambiguous, so the row is replaced
        // in each pass before its TEF switch is set.
        teste::Executar(direto, T("delete from VENDAS_TERMINAIS"));
        Terminal("S");
        teste::Executar(direto, QStringLiteral("update VENDAS_TERMINAIS set USA_TEF = '%1'").arg(T(c.usaTef)));
        teste::Executar(direto, QStringLiteral("update EMPRESA set SUPER_TEF_ATIVO = %1").arg(c.superTef));
        CaixaAberto();
        int inicios = 0, administrativos = 0;
        // The hooks live outside the fixture and capture this pass's counters by reference, so
        // they have to be cleared before the pass ends.
        LigacoesTef().Iniciado = [&] {
            ++inicios;
            return true;
        };
        LigacoesVendaNaTela().AdministrativoTef = [&] { ++administrativos; };
        int consultas = 0;
        // Left unbound in the plain SuperTEF case, where the screen answers with a notice; once
        // bound, the same key calls the hook and no notice appears.
        if (c.comConsulta)
            LigacoesVendaNaTela().ConsultaSuperTef = [&](QWidget*) { ++consultas; };
        Mostrar();
        auto* teclado = new TTecladoDoCaixa(*tela);
        teclado->Ligar(TAcaoDoTeclado::Tef, [this] { tela->btnTefClick(); });
        // Sent to the product field and not to the window, so the shortcut is shown to work while
        // the operator is typing.
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(inicios, c.inicios);
        EXPECT_EQ(administrativos, c.administrativos);
        EXPECT_EQ(tela->avisos.join(u'\n'), T(c.aviso));
        EXPECT_EQ(consultas, c.consultas);
        LigacoesTef() = {};
        LigacoesVendaNaTela().AdministrativoTef = nullptr;
        LigacoesVendaNaTela().ConsultaSuperTef = nullptr;
        // The same order as TearDown: Mostrar replaces the module, so the old screen must be gone
        // before that.
        tela.reset();
        Dados = nullptr;
        dados.reset();
        // CaixaAberto inserts register 4 again in the next pass, so the old row has to go.
        teste::Executar(direto, T("delete from CONTAS"));
    }
}

// The item-discount and summary buttons follow the company's switches, also when the register
// is closed and opened again (which shows the sale buttons anew).
TEST_F(Casca, DescontoEResumoSeguemAEmpresaAoReabrirOCaixa)
{
    struct Caso {
        const char *desconto, *resumo;
    };
    // All four combinations, so that neither button can pass by following the other's switch.
    const Caso casos[] = {{"S", "S"}, {"N", "N"}, {"S", "N"}, {"N", "S"}};
    Terminal("S");
    CaixaAberto();
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.desconto) + c.resumo);
        teste::Executar(direto, QStringLiteral("update EMPRESA set DESCONTO_ITEM_KALVO = '%1', EXIBE_RESUMO_CAIXA = '%2'")
                                    .arg(T(c.desconto), T(c.resumo)));
        Mostrar();
        // The first round checks the state left by the showing. The habilitacampos(true) at its
        // end reopens the register, and the second round checks the buttons after that.
        for (int abertura = 0; abertura < 2; ++abertura) {
            EXPECT_EQ(tela->btnDesconto->isVisible(), *c.desconto == 'S') << "abertura " << abertura;
            EXPECT_EQ(tela->btnResumo->isVisible(), *c.resumo == 'S') << "abertura " << abertura;
            tela->habilitacampos(false);
            // With the register closed the button is hidden even when the company's switch is 'S'.
            EXPECT_FALSE(tela->btnDesconto->isVisible());
            tela->habilitacampos(true);
        }
        tela.reset();
        Dados = nullptr;
        dados.reset();
    }
}
