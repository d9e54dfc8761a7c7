// The quick customer registry offscreen over a store database, its address from the
// postal-code fake on loopback.
#include "PessoasDeTeste.h"

#include "../platform/cep/ServicoCepFalso.h"
#include "people/telas/uCadPessoaRapido.h"
#include "people/uCadastroRapido.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QDate>
#include <QLabel>
#include <map>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Fixture for the cases that drive the real dialog. Text goes in through the widgets and keys,
// then the result is read at three levels: the widget, the query's field and the PESSOA row.
// Messages are recorded in caixas.vistas, so a case can tell a silent save from a refusal or a
// question.
class CadastroRapido : public PessoasNoBanco {
protected:
    // Code 0 starts a new customer and any other code opens that row. The boxes and the
    // postal-code settings are attached before Abrir, so the dialog is fully wired when it loads.
    // The caller owns the dialog, which dies at the end of its scope.
    std::unique_ptr<TfrmCadPessoaRapido> mostrar(qint64 codigo, const QString& celular = {})
    {
        auto f = std::make_unique<TfrmCadPessoaRapido>();
        caixas.ligar(f->caixas);
        f->KvCEP1().SetEndereco(cep.Endereco());
        f->KvCEP1().SetArquivoCA(cep.arquivoCA);
        f->KvCEP1().SetTimeOut(3000);
        f->Abrir(codigo, celular);
        f->show();
        return f;
    }
    // Reads the query's field and not the widget, so a check through it proves that typed or
    // looked-up text reached the record.
    QString campo(TfrmCadPessoaRapido& f, const char* nome)
    {
        return f.qryPessoas().campo(QString::fromLatin1(nome)).comoTexto();
    }
    // Everything the save asks for but the fields left blank by the case.
    void preencher(TfrmCadPessoaRapido& f, const QStringList& sem = {})
    {
        // City, state and phone are not typed here: they must come from what Abrir loaded. Names
        // in sem are matched against objectName, so a misspelled one would fill the field after
        // all.
        const std::pair<QLineEdit*, const char*> campos[] = {
            {f.edtNome, "JOSE DA SILVA"}, {f.edtEndereco, "RUA A"}, {f.edtNumero, "10"},
            {f.edtBairro, "CENTRO"},      {f.edtCEP, "20000000"},
        };
        // A skipped field keeps what it already holds: blank on a new customer, the stored value
        // on an existing one.
        for (const auto& [e, t] : campos)
            if (!sem.contains(e->objectName()))
                digitar(e, QString::fromLatin1(t));
    }
    // The dialogs are locals of each test body, so they are destroyed before this service they
    // point to.
    ServicoCepFalso cep;
};

TEST_F(CadastroRapido, NovoClienteComecaPeloCelularEPelaEmpresa)
{
    // Taken before the dialog opens, as the code it should propose: with 50 as the highest code,
    // 51.
    const qint64 proximo = ler(QStringLiteral("select max(CODIGO) + 1 from PESSOA")).comoInteiro();
    auto f = mostrar(0, QStringLiteral("(21) 98765-4321"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Cadastro Rápido de Cliente"));
    // The mask is stripped on the way in, leaving the eleven digits.
    EXPECT_EQ(f->edtCelular->text(), QStringLiteral("21987654321"));
    EXPECT_EQ(campo(*f, "UF"), QStringLiteral("RJ"));
    EXPECT_EQ(f->cbUF->Texto(), QStringLiteral("RJ"));
    EXPECT_EQ(campo(*f, "MUNICIPIO"), QStringLiteral("RIO DE JANEIRO"));
    EXPECT_EQ(campo(*f, "CODMUN"), QStringLiteral("3304557"));
    EXPECT_EQ(f->cbCidade->Texto(), QStringLiteral("RIO DE JANEIRO - RJ"));
    EXPECT_EQ(f->qryPessoas().campo(QStringLiteral("DT_CADASTRO")).valor().comoData(), QDate::currentDate());
    EXPECT_EQ(campo(*f, "CNPJ"), QStringLiteral("000.000.000-00"));
    EXPECT_EQ(campo(*f, "TIPO"), QStringLiteral("FÍSICA"));
    EXPECT_EQ(campo(*f, "EMPRESA"), QStringLiteral("1"));
    EXPECT_EQ(f->edtCodigo->text(), QString::number(proximo));

    preencher(*f);
    digitar(f->edtApelido, QString()); // a blank nickname becomes the name on leaving it
    // The key goes to the dialog itself, so saving does not depend on which field has the focus.
    // With nothing to ask, the save closes the dialog as accepted.
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_TRUE(caixas.vistas.empty()) << caixas.ultimo().toStdString();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // In standard SQL a null operand makes the whole concatenation null, so this one comparison
    // also proves that no listed column was left null.
    EXPECT_EQ(texto(QStringLiteral("select RAZAO || '|' || FANTASIA || '|' || CELULAR1 || '|' || TIPO || '|' || "
                                   "CNPJ || '|' || CODMUN from PESSOA where CODIGO = %1")
                        .arg(proximo)),
              QStringLiteral("JOSE DA SILVA|JOSE DA SILVA|21987654321|FÍSICA|000.000.000-00|3304557"));
}

TEST_F(CadastroRapido, CamposExigidosNaOrdemComOFoco)
{
    struct Caso {
        QStringList sem;
        const char* texto;
        const char* foco;
    };
    // Cases with several blanks fix the order: without address, number and district only the
    // address is reported, and without number and CEP only the number.
    const Caso casos[] = {
        {{QStringLiteral("edtNome")}, "Digite o NOME!", "edtNome"},
        {{QStringLiteral("edtEndereco"), QStringLiteral("edtNumero"), QStringLiteral("edtBairro")},
         "Digite o ENDEREÇO!",
         "edtEndereco"},
        {{QStringLiteral("edtNumero"), QStringLiteral("edtCEP")}, "Digite o NÚMERO!", "edtNumero"},
        {{QStringLiteral("edtBairro")}, "Digite o BAIRRO!", "edtBairro"},
        {{QStringLiteral("edtCEP")}, "Digite o CEP!", "edtCEP"},
    };
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        caixas.vistas.clear();
        auto f = mostrar(0, QStringLiteral("21987654321"));
        preencher(*f, c.sem);
        // The focus is parked on a field no case expects, so finding it elsewhere afterwards
        // proves that the refused save moved it.
        f->edtCelular->setFocus();
        QTest::keyClick(f.get(), Qt::Key_F5);
        // One box even when several fields are blank. The assertion stops the test here because
        // the next lines index the first box.
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Falta preencher"));
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(foco(f.get()), QString::fromLatin1(c.foco));
        // A refusal leaves the dialog open and the record still in edit, so the operator can fill
        // the gap and save again.
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->qryPessoas().editando());
    }
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

TEST_F(CadastroRapido, NomeDeOutraPessoaPergunta)
{
    // Correcting MARIA herself asks nothing.
    exec(QStringLiteral(
        "update PESSOA set MUNICIPIO = 'RIO DE JANEIRO', CODMUN = 3304557, UF = 'RJ' where CODIGO = 41"));
    caixas.vistas.clear();
    {
        auto f = mostrar(41);
        // The name is left as loaded, so the row being saved is itself the only match the check
        // should ignore.
        preencher(*f, {QStringLiteral("edtNome")});
        QTest::keyClick(f.get(), Qt::Key_F5);
        EXPECT_TRUE(caixas.vistas.empty()) << caixas.ultimo().toStdString();
    }
    // The new district shows that the silence above was a completed save and not a save that never
    // ran.
    EXPECT_EQ(texto(QStringLiteral("select RAZAO || '|' || BAIRRO from PESSOA where CODIGO = 41")),
              QStringLiteral("MARIA|CENTRO"));
    // Another MARIA asks, and the operator goes on or stops.
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    // The refusal must come first: it adds no row, so the count in antes still holds for the
    // second pass, which adds one.
    for (const bool seguir : {false, true}) {
        SCOPED_TRACE(seguir);
        caixas.vistas.clear();
        caixas.resposta = seguir;
        auto f = mostrar(0);
        preencher(*f, {QStringLiteral("edtNome")});
        digitar(f->edtNome, QStringLiteral("MARIA"));
        QTest::keyClick(f.get(), Qt::Key_F5);
        ASSERT_FALSE(caixas.vistas.empty());
        EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("pergunta"));
        EXPECT_EQ(caixas.vistas[0].texto,
                  QStringLiteral("Já existe pessoa cadastrada com este NOME!\r\nDeseja Continuar?"));
        EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes + (seguir ? 1 : 0));
        EXPECT_EQ(f->isVisible(), !seguir);
    }
}

// The code on screen is only a proposal, settled at saving. If both dialogs show 50 and another
// row takes it, the first save gets 51 and the second 52.
TEST_F(CadastroRapido, DoisTerminaisGravamCodigosSeguidos)
{
    const qint64 proximo = ler(QStringLiteral("select max(CODIGO) + 1 from PESSOA")).comoInteiro();
    auto a = mostrar(0, QStringLiteral("21911111111"));
    auto b = mostrar(0, QStringLiteral("21922222222"));
    EXPECT_EQ(a->edtCodigo->text(), QString::number(proximo));
    EXPECT_EQ(b->edtCodigo->text(), QString::number(proximo));
    // A third terminal takes the code both show before either saves.
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (%1, 'OUTRO TERMINAL')").arg(proximo));
    preencher(*a);
    QTest::keyClick(a.get(), Qt::Key_F5);
    preencher(*b);
    // A different name is needed because the first dialog has just stored the default one, and
    // repeating it would raise the duplicate-name question.
    digitar(b->edtNome, QStringLiteral("ANA"));
    QTest::keyClick(b.get(), Qt::Key_F5);
    // Each dialog was opened with its own phone, which identifies whose row received which code.
    EXPECT_EQ(texto(QStringLiteral("select CELULAR1 from PESSOA where CODIGO = %1").arg(proximo + 1)),
              QStringLiteral("21911111111"));
    EXPECT_EQ(texto(QStringLiteral("select CELULAR1 from PESSOA where CODIGO = %1").arg(proximo + 2)),
              QStringLiteral("21922222222"));
}

TEST_F(CadastroRapido, CepPreencheOEnderecoComOCodigoDoPrograma)
{
    cep.Conhecer("01310100", kAugusta);
    auto f = mostrar(0);
    digitar(f->edtNome, QStringLiteral("JOSE"));
    digitar(f->edtNumero, QStringLiteral("7"));
    digitar(f->edtCEP, QStringLiteral("99999999"));
    f->edtCEP->setFocus();
    // F2 in the CEP field runs the lookup, here for a code the fake was never taught.
    QTest::keyClick(f->edtCEP, Qt::Key_F2);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Nada encontrado"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Nenhum Endereço encontrado"));
    EXPECT_TRUE(campo(*f, "ENDERECO").isEmpty());
    // A lookup that finds nothing must leave the city, its code and the state as the new record
    // started, along with the number already typed.
    EXPECT_EQ(campo(*f, "MUNICIPIO"), QStringLiteral("RIO DE JANEIRO"));
    EXPECT_EQ(campo(*f, "CODMUN"), QStringLiteral("3304557"));
    EXPECT_EQ(campo(*f, "UF"), QStringLiteral("RJ"));
    EXPECT_EQ(campo(*f, "NUMERO"), QStringLiteral("7"));

    caixas.vistas.clear();
    digitar(f->edtCEP, QStringLiteral("01310100"));
    // The button is the other way into the lookup, tried here with the known code.
    f->btnCEP->Click();
    EXPECT_TRUE(caixas.vistas.empty()) << caixas.ultimo().toStdString();
    EXPECT_EQ(f->edtEndereco->text(), QStringLiteral("RUA AUGUSTA"));
    EXPECT_EQ(f->edtBairro->text(), QStringLiteral("CONSOLAÇÃO"));
    EXPECT_EQ(f->edtComplemento->text(), QStringLiteral("LADO ÍMPAR"));
    EXPECT_EQ(campo(*f, "MUNICIPIO"), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(campo(*f, "UF"), QStringLiteral("SP"));
    EXPECT_EQ(f->edtCodMun->text(), QStringLiteral("3550308")); // the city table's, not the service's 3550309
    EXPECT_EQ(f->cbCidade->Texto(), QStringLiteral("SÃO PAULO - SP"));
    // The focus lands on the address so the operator can check it, and the house number typed
    // earlier survives the fill.
    EXPECT_EQ(foco(f.get()), QStringLiteral("edtEndereco"));
    EXPECT_EQ(campo(*f, "NUMERO"), QStringLiteral("7"));
}

TEST_F(CadastroRapido, FalhaDaConsultaMostraFalhaEGuardaOsCampos)
{
    auto f = mostrar(0);
    // Replaces the address mostrar had set, so the lookup ends in an error box and not in the
    // "nothing found" one.
    f->KvCEP1().SetEndereco(QString());
    digitar(f->edtCEP, QStringLiteral("01310100"));
    f->btnCEP->Click();
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("erro"));
    EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Falha"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Consulta de CEP não configurada."));
    // The typed CEP stays in the record after the failure, so it need not be entered again.
    EXPECT_EQ(campo(*f, "CEP"), QStringLiteral("01310100"));
}

TEST_F(CadastroRapido, EnterSegueParaOProximoCampo)
{
    auto f = mostrar(0);
    // Qt gives keyboard focus only within the active window, and offscreen there is no window
    // manager to activate it.
    QApplication::setActiveWindow(f.get());
    struct Caso {
        QWidget* de;
        const char* para;
    };
    const Caso casos[] = {
        {f->edtNome, "edtApelido"},
        {f->edtCEP, "btnCEP"},
        {f->edtNumero, "edtComplemento"}, // the address and the IBGE code are skipped
        {f->cbCidade, "cbUF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.para);
        // Each case sets its own starting field, so a wrong jump in one does not shift the next.
        c.de->setFocus();
        QTest::keyClick(c.de, Qt::Key_Return);
        EXPECT_EQ(foco(f.get()), QString::fromLatin1(c.para));
    }
}

TEST_F(CadastroRapido, SairNaoGrava)
{
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    // Esc answered "Não" keeps the dialog with what was typed; the button leaves without asking.
    caixas.resposta = false;
    auto f = mostrar(41);
    digitar(f->edtBairro, QStringLiteral("LAPA"));
    QTest::keyClick(f.get(), Qt::Key_Escape);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Tem Certeza de que deseja sair da tela?"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->edtBairro->text(), QStringLiteral("LAPA"));
    f->btnSair->Click();
    // Still the single box from Esc, which proves the button asked nothing.
    EXPECT_EQ(caixas.vistas.size(), 1u);
    EXPECT_FALSE(f->isVisible());
    // A change still pending on this connection would become permanent here, so the null district
    // read next shows that leaving discarded the edit.
    dados->ComitarConexao();
    EXPECT_TRUE(ler(QStringLiteral("select BAIRRO from PESSOA where CODIGO = 41")).nulo());
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

TEST_F(CadastroRapido, RecusadoNaCopia)
{
    modo->naCopia = true;
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    QString visto;
    // Executar blocks in a modal loop, so the closing step is queued beforehand and runs inside
    // that loop. Capturing visto by reference is sound because Executar returns before the
    // variable goes out of scope.
    QTimer::singleShot(0, [&visto] {
        if (auto* d = qobject_cast<TFormDialogo*>(QApplication::activeModalWidget())) {
            // The text of every label is gathered, so the check does not depend on which one
            // carries the message. If no dialog appears, visto stays empty and the check fails.
            for (QLabel* l : d->findChildren<QLabel*>())
                visto += l->text() + u'\n';
            // Closing the notice lets Executar return; without it the test would wait forever.
            d->Cancelar();
        }
    });
    TfrmCadPessoaRapido::Executar(0, QStringLiteral("21987654321"));
    EXPECT_TRUE(visto.contains(QStringLiteral("Sem o servidor não dá para cadastrar cliente novo")))
        << visto.toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

// Checks the rule alone, with no dialog or database: values come from a map keyed by column name,
// not by widget name.
TEST(RegrasDoCadastroRapido, PrimeiroCampoFaltandoNaOrdem)
{
    struct Caso {
        std::map<QString, QString> valores;
        const char* texto; // nullptr: nothing missing
    };
    const std::map<QString, QString> cheio = {
        {QStringLiteral("RAZAO"), QStringLiteral("A")},     {QStringLiteral("ENDERECO"), QStringLiteral("B")},
        {QStringLiteral("NUMERO"), QStringLiteral("1")},    {QStringLiteral("BAIRRO"), QStringLiteral("C")},
        {QStringLiteral("MUNICIPIO"), QStringLiteral("D")}, {QStringLiteral("CEP"), QStringLiteral("1")},
        {QStringLiteral("UF"), QStringLiteral("SP")}};
    // Copies the complete set and blanks the listed fields. The keys stay in the map, so a blank
    // field is still found by the lookup.
    auto sem = [&cheio](std::initializer_list<const char*> campos, const char* branco = "") {
        auto v = cheio;
        for (const char* c : campos)
            v[QString::fromLatin1(c)] = QString::fromLatin1(branco);
        return v;
    };
    // Blanking RAZAO and UF together reports the name, and MUNICIPIO with CEP reports the city, so
    // the city is checked before the CEP.
    const Caso casos[] = {
        {cheio, nullptr},
        {sem({"RAZAO", "UF"}), "Digite o NOME!"},
        {sem({"ENDERECO"}, "   "), "Digite o ENDEREÇO!"}, // blanks count as empty
        {sem({"MUNICIPIO", "CEP"}), "Digite o MUNICIPIO!"},
        {sem({"UF"}), "Digite o UF!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto ? c.texto : "nada");
        // at() throws on an unknown key, so a newly required column must also be added to cheio.
        const TCampoExigido* f = PrimeiroCampoFaltando([&c](const QString& n) { return c.valores.at(n); });
        if (!c.texto) {
            EXPECT_EQ(f, nullptr);
            // A complete record yields a null pointer, so there is no text to compare.
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(QString::fromUtf8(f->texto), QString::fromUtf8(c.texto));
    }
}

} // namespace
