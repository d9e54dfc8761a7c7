// The opening form and the supply and withdrawal form, offscreen, over a store database.
#include "CaixaDeTeste.h"

#include "register/cash/ui/uAbreCaixa.h"
#include "register/cash/ui/uSuprimento_Sangria.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "printing/service/udmImpressao.h"

#include "base/Programa.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kalvo;
using teste::CaixaNoBanco;

namespace {

// One box as a form raised it. The field tipo is set by the hook that caught it: "aviso",
// "pergunta" or "erro"; titulo stays empty for an error, which carries only a message.
struct Caixa {
    QString tipo, titulo, texto;
};

// The forms' boxes, recorded; questions get the answer set beforehand.
struct Caixas {
    // Kept in the order raised, so a test can check that a box appeared and also that no second
    // one followed.
    std::vector<Caixa> vistas;
    // Read when the question is asked, not when ligar runs, so a test may change the answer while
    // the form is open.
    bool resposta = true;
    // A template because the two forms are separate types; it needs only members named aviso,
    // confirmar and erro. The lambdas hold this object's address, so it must stay in place for as
    // long as the form can raise a box. The fixtures keep it as a member, while the forms are
    // locals of the test body.
    template <class Form>
    void ligar(Form& f)
    {
        f.aviso = [this](const QString& t, const QString& x) { vistas.push_back({QStringLiteral("aviso"), t, x}); };
        f.confirmar = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("pergunta"), t, x});
            return resposta;
        };
        // The text goes through MensagemDaExcecao, so expectations compare the finished message,
        // whatever the exception's class.
        f.erro = [this](std::exception& e) {
            vistas.push_back({QStringLiteral("erro"), {}, MensagemDaExcecao(e)});
        };
    }
    // Gives an empty string when nothing was recorded, so a missing box fails the comparison
    // instead of reading back() of an empty vector.
    QString ultimo() const { return vistas.empty() ? QString() : vistas.back().texto; }
};

// Shared base of the fixtures for both forms. It sets the globals before a form is built, and
// gives them a row count and a key press.
class JanelasDoCaixa : public CaixaNoBanco {
protected:
    void SetUp() override
    {
        CaixaNoBanco::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        // The opening form answers F10 with this value; ForaDaTelaDeVendaF10NaoAbre changes it and
        // the same key opens nothing.
        Dados->tela = QStringLiteral("KALVO");
    }
    // Rows in the register's movement table. Comparing it after an action shows whether a refusal
    // or a cancel wrote anything.
    qint64 movimentos() { return linhas(QStringLiteral("CONTAS_MOVIMENTO")); }
    static void teclar(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }
};

class AbreCaixa : public JanelasDoCaixa {
protected:
    // The hooks go in before show() because the form may already complain while it fills its list:
    // two tests find a box recorded as soon as this returns.
    std::unique_ptr<TfrmAbreCaixa> mostrar()
    {
        auto f = std::make_unique<TfrmAbreCaixa>();
        caixas.ligar(*f);
        f->show();
        return f;
    }
    Caixas caixas;
};

// The list runs by name, so account 2, "B CAIXA 02", is the second item and not the first.
// ContaEscolhida() gives the account's code, not its position in the list.
TEST_F(AbreCaixa, ContaDoisPreSelecionadaELegendas)
{
    auto f = mostrar();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Abertura do Caixa"));
    EXPECT_EQ(f->Cabecalho->Titulo(), QStringLiteral("Abertura do Caixa"));
    EXPECT_EQ(f->cbCaixa->Itens(), (QStringList{QStringLiteral("A CAIXA 05"), QStringLiteral("B CAIXA 02"),
                                                QStringLiteral("C CAIXA 07")}));
    EXPECT_EQ(f->ContaEscolhida(), 2);
    EXPECT_EQ(f->edtValor->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(f->btnAbrir->isEnabled());
    EXPECT_EQ(f->btnAbrir->Caption(), QString::fromUtf8("F10 · Abrir"));
    EXPECT_EQ(f->btnCancelar->Caption(), QString::fromUtf8("ESC · Sair"));
    EXPECT_TRUE(caixas.vistas.empty());
}

TEST_F(AbreCaixa, SemContaAtivaDizQueFaltaCadastrar)
{
    // Every Subcaixa account becomes inactive, so the list is empty because nothing usable is
    // registered. That calls for a different text from the one shown when all accounts are in use.
    exec(QStringLiteral("update CONTAS set ATIVO = 'N' where TIPO = 'S'"));
    auto f = mostrar();
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_TRUE(caixas.vistas[0].texto.contains(QString::fromUtf8("Não há conta do tipo Subcaixa ativa e fechada")))
        << caixas.vistas[0].texto.toStdString();
}

TEST_F(AbreCaixa, SemContaLivreAvisaEF10NaoFazNada)
{
    // All accounts are active but open under user 11, whose name the message shows as SUPER.
    exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 5, ID_USUARIO = 11 where TIPO = 'S'"));
    auto f = mostrar();
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8("Atenção"));
    // Says why: whose registers are open.
    EXPECT_EQ(caixas.vistas[0].texto,
              QString::fromUtf8("Nenhum caixa disponivel para abertura!\r\nTodos os caixas estão em uso: A CAIXA 05 "
                                "(aberto por SUPER), B CAIXA 02 (aberto por SUPER), C CAIXA 07 (aberto por SUPER).\r\n"
                                "Cada caixa é de um operador por vez: feche-o (F2) com quem o abriu, ou cadastre outra "
                                "conta do tipo Subcaixa."));
    EXPECT_FALSE(f->btnAbrir->isEnabled());
    EXPECT_EQ(f->cbCaixa->ItemIndex(), -1);
    // The key has to respect the disabled button. The box count stays at the one raised on opening
    // and no movement is written.
    teclar(f.get(), Qt::Key_F10);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(movimentos(), 0);
}

TEST_F(AbreCaixa, FundoSoAceitaDigitosEVirgula)
{
    auto f = mostrar();
    f->edtValor->clear();
    // Traced key by key: 1, 2 and 5 stay, the letter, point and minus between them are dropped,
    // then the comma and 7 stay and the space and x are dropped, which leaves "125,7".
    QTest::keyClicks(f->edtValor, QStringLiteral("1a2.5-,7 x"));
    EXPECT_EQ(f->edtValor->text(), QStringLiteral("125,7"));
    QTest::keyClick(f->edtValor, Qt::Key_Backspace);
    EXPECT_EQ(f->edtValor->text(), QStringLiteral("125,"));
    // Backspace, tab and return count as characters here too, so the filter must let them through;
    // otherwise Backspace could not correct the field.
    for (QChar c : QStringLiteral("0123456789,\b\t\r"))
        EXPECT_TRUE(TeclaDoFundoDeTroco(c)) << int(c.unicode());
    for (QChar c : QStringLiteral(".-+ aR$"))
        EXPECT_FALSE(TeclaDoFundoDeTroco(c)) << int(c.unicode());
}

TEST_F(AbreCaixa, F10AbreComFundoVazioEFecha)
{
    auto f = mostrar();
    f->edtValor->clear();
    // Sent to the edit rather than to the form, so the shortcut must work while the operator is
    // still in the field. The empty float is taken as zero: the field then shows "0" and the
    // movement has ENTRADA = 0.
    teclar(f->edtValor, Qt::Key_F10);
    EXPECT_TRUE(f->Aberto());
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    EXPECT_EQ(f->edtValor->text(), QStringLiteral("0"));
    EXPECT_EQ(Dados->idCaixa, 2);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = 2 and ENTRADA = 0")), 1);
    EXPECT_TRUE(caixas.vistas.empty());
}

TEST_F(AbreCaixa, ForaDaTelaDeVendaF10NaoAbre)
{
    // Set after SetUp and before the form is built, replacing the value that lets F10 open the
    // register.
    Dados->tela = QStringLiteral("PAGAMENTO");
    auto f = mostrar();
    teclar(f.get(), Qt::Key_F10);
    EXPECT_FALSE(f->Aberto());
    EXPECT_EQ(movimentos(), 0);
}

// What stays on the form after each refusal of the opening.
TEST_F(AbreCaixa, RecusasDeixamOFormAberto)
{
    // The field tipo names the hook expected to catch the refusal, and comeco is only the start of
    // the text, so what follows it may vary.
    struct Caso {
        const char* nome;
        const char* fundo;
        const char* tipo;
        const char* comeco;
    };
    // "1,2,3" has only characters the key filter accepts, yet it is no number, so the check on
    // opening must catch it. A float of 100 fails because this database has no opening plan of
    // accounts set; a zero float opens without one, as F10AbreComFundoVazioEFecha shows.
    const Caso casos[] = {
        {"fundo que nao e numero", "1,2,3", "aviso", "Informe o fundo de troco com um valor válido."},
        {"fundo sem plano de abertura", "100", "erro", "Erro ao abrir caixa!\rInforme o plano de contas da abertura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptied before the form is shown, so the count of one below covers both the showing and
        // the click of this case.
        caixas.vistas.clear();
        auto f = mostrar();
        f->edtValor->setText(QString::fromUtf8(c.fundo));
        f->btnAbrir->Click();
        EXPECT_FALSE(f->Aberto());
        EXPECT_TRUE(f->isVisible());
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].tipo, QString::fromLatin1(c.tipo));
        EXPECT_TRUE(caixas.vistas[0].texto.startsWith(QString::fromUtf8(c.comeco))) << caixas.ultimo().toStdString();
        EXPECT_EQ(f->edtValor->text(), QString::fromUtf8(c.fundo)) << "what was typed stays";
        EXPECT_EQ(f->ContaEscolhida(), 2);
    }
    EXPECT_EQ(movimentos(), 0);
    // The second case fails inside the opening itself, so the account must still be closed ('F')
    // and no movement left behind.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = 2 and SITUACAO = 'F'")), 1);
}

TEST_F(AbreCaixa, ContaTomadaEntreAListaEOCliqueRecarrega)
{
    auto f = mostrar();
    ASSERT_EQ(f->ContaEscolhida(), 2);
    // Takes the account directly in the database after the form has loaded its list, as another
    // terminal would. The click must therefore check the current state and not trust the list.
    exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 999, ID_USUARIO = 11 where CODIGO = 2"));
    f->btnAbrir->Click();
    EXPECT_FALSE(f->Aberto());
    EXPECT_TRUE(caixas.ultimo().startsWith(QStringLiteral("Este caixa NAO esta mais disponivel")));
    EXPECT_EQ(f->cbCaixa->Itens(), (QStringList{QStringLiteral("A CAIXA 05"), QStringLiteral("C CAIXA 07")}));
    EXPECT_EQ(f->cbCaixa->ItemIndex(), -1) << "the selection is cleared";
    // With the selection cleared, a second click must ask for a choice and not fall back on some
    // other account.
    f->btnAbrir->Click();
    EXPECT_EQ(caixas.ultimo(), QStringLiteral("Selecione um caixa valido!"));
    EXPECT_EQ(movimentos(), 0);
}

TEST_F(AbreCaixa, EscPerguntaAntesDeSair)
{
    auto f = mostrar();
    // Answering no must leave the form open. The answer is then switched to yes and the button
    // used instead of Esc, so both ways out are covered.
    caixas.resposta = false;
    teclar(f.get(), Qt::Key_Escape);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8("Confirmação"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Deseja Sair da Tela?"));
    EXPECT_TRUE(f->isVisible());
    caixas.resposta = true;
    f->btnCancelar->Click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), int(QDialog::Rejected));
    EXPECT_EQ(movimentos(), 0);
}

// An open shift on account 2 with 100.00 of float, so that withdrawals have cash to take.
class SuprimentoSangria : public JanelasDoCaixa {
protected:
    // The order matters: the register has to be open before its movement can be given cash, and
    // the rows are counted last so that base includes the opening itself.
    void SetUp() override
    {
        JanelasDoCaixa::SetUp();
        // Opened with zero because a float above zero needs an opening plan of accounts. The
        // result tests false when the opening succeeded.
        ASSERT_FALSE(AbrirCaixaDoOperador(2, QStringLiteral("0"), ContasLivres()));
        // Puts the float straight into the opening movement. No filter is needed, as no other
        // movement exists yet.
        exec(QStringLiteral("update CONTAS_MOVIMENTO set ENTRADA = 100"));
        base = movimentos();
    }
    std::unique_ptr<TFrmSuprimento_Sangria> mostrar(const char* tipo)
    {
        // vTipo, "2" for a supply and "1" for a withdrawal, is set before show(), since captions,
        // plans and the default history depend on it.
        auto f = std::make_unique<TFrmSuprimento_Sangria>();
        f->vTipo = QString::fromLatin1(tipo);
        caixas.ligar(*f);
        // Stands in for the supervisor's prompt. It keeps the reason given and leaves the answer
        // in Dados as well as returning it, with supervisor 11 on a yes and 0 on a no.
        f->autorizar = [this](const QString& motivo) {
            motivos << motivo;
            Dados->idSupervisorAutorizou = autoriza ? 11 : 0;
            return Dados->vAutorizar = autoriza;
        };
        f->show();
        return f;
    }
    // Sets the fields without key events, so a case can hold text such as "abc" whatever the keys
    // would allow. The plan is a position in the list for the form's type: 1 is SANGRIAS in a
    // withdrawal, 0 is SUPRIMENTOS in a supply, and -1 selects nothing.
    void preencher(TFrmSuprimento_Sangria& f, const QString& historico, const char* valor, int plano)
    {
        f.edtHistorico->setText(historico);
        f.edtValor->setText(QString::fromLatin1(valor));
        f.cbPlano->SetItemIndex(plano);
    }
    Caixas caixas;
    QStringList motivos;
    bool autoriza = true;
    qint64 base = 0;
};

TEST_F(SuprimentoSangria, LegendasPorTipo)
{
    struct Caso {
        const char* tipo;
        const char* caption;
        const char* titulo;
        const char* subtitulo;
        bool destino;
        const char* historico;
        QStringList planos; // a supply offers the entries' accounts, a withdrawal the exits'
    };
    const Caso casos[] = {
        {"2", "Suprimento", "Suprimento", "Entrada de dinheiro no caixa.", false, "SUPRIMENTO DE CAIXA",
         {QStringLiteral("SUPRIMENTOS"), QStringLiteral("VARIOS")}},
        {"1", "Sangria", "Sangria / Retirada", "Retirada de dinheiro do caixa.", true, "",
         {QStringLiteral("ABERTURA"), QStringLiteral("SANGRIAS"), QStringLiteral("VARIOS")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        auto f = mostrar(c.tipo);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f->Cabecalho->Titulo(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(f->Cabecalho->Subtitulo(), QString::fromUtf8(c.subtitulo));
        EXPECT_EQ(f->cbTipo->isVisible(), c.destino);
        EXPECT_EQ(f->lblDestino->isVisible(), c.destino);
        // Checked for a supply too, where the combo is hidden: its default is the same in both
        // types.
        EXPECT_EQ(f->cbTipo->Texto(), QStringLiteral("SANGRIA P/ CAIXA GERAL"));
        EXPECT_EQ(f->edtHistorico->text(), QString::fromUtf8(c.historico));
        EXPECT_EQ(f->cbPlano->Itens(), c.planos);
        // No plan is preselected, so the operator has to choose one; saving with -1 is refused in
        // RecusasNaoFechamNemGravam.
        EXPECT_EQ(f->cbPlano->ItemIndex(), -1);
        EXPECT_EQ(f->btnGravar->Caption(), QString::fromUtf8("F10 · Gravar"));
        EXPECT_EQ(f->btnCancelar->Caption(), QString::fromUtf8("ESC · Cancelar"));
    }
}

TEST_F(SuprimentoSangria, HistoricoEmMaiusculas)
{
    auto f = mostrar("1");
    QTest::keyClicks(f->edtHistorico, QStringLiteral("troco p/ banco"));
    EXPECT_EQ(f->edtHistorico->text(), QStringLiteral("TROCO P/ BANCO"));
}

TEST_F(SuprimentoSangria, RecusasNaoFechamNemGravam)
{
    struct Caso {
        const char* tipo;
        const char* historico;
        const char* valor;
        int plano;
        const char* titulo;
        const char* texto;
    };
    // Blanks alone count as an empty history, and "abc" gets the same box as a zero value. The
    // last case is one cent over the 100,00 of float, the smallest amount that must be refused.
    const Caso casos[] = {
        {"2", "   ", "10,00", 0, "Falta preencher", "Informe o HISTÓRICO!"},
        {"2", "SUPRIMENTO", "10,00", -1, "Falta preencher", "Selecione Tipo de Conta!"},
        {"2", "SUPRIMENTO", "0,00", 0, "Falta preencher", "Informe o VALOR!"},
        {"1", "SANGRIA", "abc", 1, "Falta preencher", "Informe o VALOR!"},
        {"1", "SANGRIA", "100,01", 1, "Atenção", "Saldo do caixa insuficiente!\rSaldo:100,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        caixas.vistas.clear();
        auto f = mostrar(c.tipo);
        preencher(*f, QString::fromUtf8(c.historico), c.valor, c.plano);
        teclar(f.get(), Qt::Key_F10);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->edtValor->text(), QString::fromLatin1(c.valor)) << "what was typed stays";
    }
    // None of these cases got as far as asking the supervisor: the fields and the balance are
    // checked first.
    EXPECT_TRUE(motivos.isEmpty());
    EXPECT_EQ(movimentos(), base);
}

TEST_F(SuprimentoSangria, SupervisorQueRecusaDeixaTudoComoEstava)
{
    // The fields are valid here, so the supervisor's no is the only thing that stops the save.
    // Neither the movements nor CAIXA may gain a row.
    autoriza = false;
    auto f = mostrar("1");
    preencher(*f, QStringLiteral("TROCO"), "50,00", 1);
    f->btnGravar->Click();
    EXPECT_EQ(motivos, QStringList{QStringLiteral("Confirmar a sangria do caixa.")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->Gravado());
    EXPECT_EQ(movimentos(), base);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

TEST_F(SuprimentoSangria, GravaPerguntaPeloComprovanteEFecha)
{
    caixas.resposta = false; // no slip
    auto f = mostrar("1");
    // Exactly the whole balance, which is allowed; 100,01 is refused in the test above.
    preencher(*f, QStringLiteral("TROCO P/ BANCO"), "100,00", 1);
    // Positions count from zero, so this is the second destination. The CAIXA row checked below,
    // with its 'RET.' document, belongs to this choice.
    f->cbTipo->SetItemIndex(1);
    teclar(f->edtValor, Qt::Key_F10);
    ASSERT_TRUE(f->Gravado());
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8("Confirmação"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Deseja imprimir comprovante?"));
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where SAIDA = 100 and "
                                     "HISTORICO = 'TROCO P/ BANCO' and LOTE = %1").arg(Dados->Lote)),
              1);
    // money taken out: an exit of the general cash, on the plan chosen
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CAIXA where DOC starting 'RET.' and SAIDA = 100 and "
                                     "ENTRADA = 0 and FKPLANO = 41")),
              1);
    // Answering no to the slip must leave no print file in the program's folder.
    EXPECT_FALSE(QFile::exists(PastaDoPrograma() + QStringLiteral("Suprimento.txt")));
}

TEST_F(SuprimentoSangria, EscDepoisDeDigitarNaoGrava)
{
    auto f = mostrar("2");
    preencher(*f, QStringLiteral("TROCO"), "30,00", 0);
    // Unlike the opening form, this one closes on Esc without a question, even with fields filled
    // in; the last check finds no box at all.
    teclar(f->edtValor, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), int(QDialog::Rejected));
    // A new form starts from the default history, so nothing typed in the cancelled one carries
    // over.
    auto g = mostrar("2");
    EXPECT_EQ(g->edtHistorico->text(), QStringLiteral("SUPRIMENTO DE CAIXA"));
    g->btnCancelar->Click();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(movimentos(), base);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
    EXPECT_TRUE(caixas.vistas.empty());
}

// The supply's slip on the terminal's receipt printer (a file port here), by keys: the history
// typed is what it prints, on the entry account chosen.
class SlipDoSuprimento : public SuprimentoSangria {
protected:
    // Builds on the open shift of the base fixture, then describes one terminal whose printer port
    // is a file. The print module is created last, once its settings are in the tables.
    void SetUp() override
    {
        SuprimentoSangria::SetUp();
        saida = PastaDoPrograma() + QStringLiteral("recibo.prn");
        // The terminal row below is stored under this name, so it must not be empty.
        if (Dados->nometerminal.isEmpty())
            Dados->nometerminal = TDados::Getcomputer();
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, LOGOMARCA) values (1, null)"));
        exec(QStringLiteral("delete from VENDAS_TERMINAIS"));
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS) "
                            "values ('%1', 1, '2', 'EPSON', '%2', 48)")
                 .arg(Dados->nometerminal, QStringLiteral("FILE:") + saida));
        CriarDMImpressao();
    }
    void TearDown() override
    {
        // Released before the base fixture is taken down, in the reverse order of SetUp.
        LiberarDMImpressao();
        SuprimentoSangria::TearDown();
    }
    QString saida;
};

// The recorded question gets the default answer, yes, so saving also prints the slip.
TEST_F(SlipDoSuprimento, ImprimeOHistoricoDigitado)
{
    auto f = mostrar("2");
    // The field opens with "SUPRIMENTO DE CAIXA"; selecting it all makes the typed text replace it
    // rather than join it.
    f->edtHistorico->selectAll();
    QTest::keyClicks(f->edtHistorico, QStringLiteral("troco da manha"));
    teclar(f->edtHistorico, Qt::Key_Return);
    f->edtValor->selectAll();
    QTest::keyClicks(f->edtValor, QStringLiteral("25,00"));
    teclar(f->edtValor, Qt::Key_Return);
    // Nothing is selected at first, so one Down lands on the first plan.
    teclar(f->cbPlano, Qt::Key_Down);
    ASSERT_EQ(f->cbPlano->Texto(), QStringLiteral("SUPRIMENTOS"));
    teclar(f.get(), Qt::Key_F10);
    ASSERT_TRUE(f->Gravado());
    // In CAIXA a supply is an exit, since the money leaves the general cash for the register. Plan
    // 42 is the SUPRIMENTOS chosen above.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CAIXA where DOC starting 'SUP.' and SAIDA = 25 and "
                                     "FKPLANO = 42 and HISTORICO = 'TROCO DA MANHA'")),
              1);
    QFile f2(saida);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    const QByteArray impresso = f2.readAll();
    EXPECT_TRUE(impresso.contains("Ref.....:TROCO DA MANHA")) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains("SUPRIMENTO")) << "the slip's title";
    // The slip must carry the history typed, not a fixed sentence in its place.
    EXPECT_FALSE(impresso.contains("SUPRIMENTO DE DINHEIRO NO CAIXA"));
    EXPECT_TRUE(impresso.contains("Valor R$:25,00"));
}

} // namespace
