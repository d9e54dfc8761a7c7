// The customer identification dialog offscreen over a store database.
#include "PessoasDeTeste.h"

#include "people/telas/uIdentificaCliente.h"
#include "people/uIdentificacaoDeCliente.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QLineEdit>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

using TI = TIdentificacaoDeCliente;

// Validity and kind of search are separate questions: a number with wrong check digits still
// searches by document. Among these cases, ten digits search by name, while eleven and fourteen
// search by document.
TEST(RegrasDaIdentificacao, CPFEBusca)
{
    struct Caso {
        const char* texto;
        bool cpfValido; // of its digits
        bool porDocumento;
    };
    // For 529982247 the weights 10 down to 2 give 295; 295 mod 11 is 9, so the first check digit
    // is 11 - 9 = 2. With that 2 added, weights 11 down to 2 give 347, remainder 6, and the second
    // digit is 5. Changing the 7 to 6 makes the first sum 293 and the digit 4, so 25 no longer
    // fits.
    const Caso casos[] = {
        {"529.982.247-25", true, true},      {"52998224725", true, true},
        {"529.982.247-24", false, true}, // wrong second check digit
        {"529.982.246-25", false, true}, // wrong first check digit
        {"111.111.111-11", false, true}, // eleven equal digits pass both digit checks
        {"00000000000", false, true},        {"", false, false},
        {"5299822472", false, false},        // ten digits: a name search
        {"12.345.678/0001-95", false, true}, // a CNPJ is a document search too
        {"JOAO 123", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const QString t = QString::fromUtf8(c.texto);
        // CPFValido is given bare digits, so the punctuation goes first; BuscaPorDocumento takes
        // the text as typed.
        EXPECT_EQ(TI::CPFValido(TI::SoDigitos(t)), c.cpfValido);
        EXPECT_EQ(TI::BuscaPorDocumento(t), c.porDocumento);
    }
    EXPECT_EQ(TI::SoDigitos(QStringLiteral(" (21) 9.8765-4321 ")), QStringLiteral("21987654321"));
}

// Adds people who each exercise one rule of the dialog: active, inactive, without document or
// activity mark, and one whose name contains a ten-digit number. Persons 1 and 41, which the tests
// also use, are not inserted here.
class Identificacao : public PessoasNoBanco {
protected:
    void SetUp() override
    {
        PessoasNoBanco::SetUp();
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, FONE1, ATIVO) values "
                            "(50, 'JOAO ATIVO', '529.982.247-25', '2133334444', 'S')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, ATIVO) values "
                            "(51, 'JOAO INATIVO', '168.995.350-09', 'N')"));
        exec(QStringLiteral(
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ATIVO) values (52, 'JOAO SEM MARCA', NULL, NULL)"));
        // The same ten digits are in the name and in the document, so finding this person must be
        // explained by the name search.
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ) values (53, 'LOJA 5299822472', '5299822472')"));
        // The default consumer gets a valid CPF so that the tests can try to reach it by document
        // too: the search must hide it, while the quick registration must recognise it.
        exec(QStringLiteral("update PESSOA set CNPJ = '390.533.447-05' where CODIGO = 1"));
    }
    // The message boxes are tied to the recorder before the dialog is used, so a test reads them
    // from caixas.vistas. show() returns at once, unlike exec(), and the test then drives the
    // dialog and reads result() itself. The caller owns the dialog.
    std::unique_ptr<TfrmIdentificaCliente> mostrar()
    {
        auto f = std::make_unique<TfrmIdentificaCliente>();
        caixas.ligar(f->caixas);
        f->show();
        return f;
    }
    // Reads the person codes from column 0 in row order, so comparing with a list checks the
    // sorting as well as the content.
    QList<qint64> listados(TfrmIdentificaCliente& f)
    {
        QList<qint64> r;
        auto& q = f.Identificacao().qryBusca();
        for (int i = 0; i < q.quantidade(); ++i)
            r << q.valorEm(i, 0).comoInteiro();
        return r;
    }
};

// One dialog serves all the searches, so each must replace the rows of the one before. An empty
// result is normal here and brings up no message box.
TEST_F(Identificacao, BuscaPorDocumentoOuPorNome)
{
    struct Caso {
        const char* busca;
        QList<qint64> codigos;
    };
    const Caso casos[] = {
        {"529.982.247-25", {50}}, {"52998224725", {50}},
        {"5299822472", {53}},                         // ten digits: the name holds them, the document does not count
        {"joao", {50, 52}},                           // any case; a NULL activity counts as active
        {"168.995.350-09", {}},                       // inactive
        {"JOAO INATIVO", {}},     {"CONSUMIDOR", {}}, // the default consumer
        {"390.533.447-05", {}},   {"NINGUEM", {}},
    };
    auto f = mostrar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.busca);
        f->edtBusca->setText(QString::fromUtf8(c.busca));
        QTest::keyClick(f->edtBusca, Qt::Key_Return);
        EXPECT_EQ(listados(*f), c.codigos);
        // Return in the search box must only search; in a QDialog it could otherwise trigger the
        // default button and close the dialog.
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_TRUE(caixas.vistas.empty());
}

// F2 needs a selected row. Before any search, and again after a search that finds nobody, it shows
// the message, keeps the dialog open and leaves the code at 0.
TEST_F(Identificacao, UsarSelecionado)
{
    auto f = mostrar();
    QTest::keyClick(f.get(), Qt::Key_F2);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Busque e selecione um cliente na lista."));
    f->edtBusca->setText(QStringLiteral("NINGUEM"));
    f->Buscar();
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(caixas.vistas.size(), 2u);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Codigo(), 0);

    f->edtBusca->setText(QStringLiteral("JOAO"));
    f->Buscar();
    // Rows count from zero, so this is the second of 50 and 52. Getting 52 back shows that the
    // current row is taken, not the first.
    f->Identificacao().qryBusca().irPara(1);
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->Codigo(), 52);
    EXPECT_EQ(f->Nome(), QStringLiteral("JOAO SEM MARCA"));
}

// The name is checked before the CPF, so with both wrong the operator is asked for the name.
// Spaces around it do not count: "  JO  " is refused like "JO". An empty CPF is refused too, so
// the quick registration cannot do without one.
TEST_F(Identificacao, CadastroExpressoRecusa)
{
    struct Caso {
        const char* nome;
        const char* cpf;
        const char* titulo;
        const char* texto;
    };
    const Caso casos[] = {
        {"JOSE", "111.111.111-11", "Atenção", "CPF inválido. Confira os dígitos."},
        {"JOSE", "529.982.247-24", "Atenção", "CPF inválido. Confira os dígitos."},
        {"JOSE", "", "Atenção", "CPF inválido. Confira os dígitos."},
        {"JO", "", "Falta preencher", "Informe o nome completo do cliente."}, // the name first
        {"  JO  ", "529.982.247-25", "Falta preencher", "Informe o nome completo do cliente."},
    };
    // Counted before the attempts, so that the check at the end shows that no refusal left a row
    // behind.
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cpf);
        // Cleared for each case, because the expected count of one box is per attempt.
        caixas.vistas.clear();
        auto f = mostrar();
        f->edtNome->setText(QString::fromUtf8(c.nome));
        f->edtCPF->setText(QString::fromUtf8(c.cpf));
        f->btnCadastrar->Click();
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->Codigo(), 0);
    }
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

// A CPF already on file never creates a second person. The stored code and name are returned and
// the typed name is dropped. This also reaches the inactive person and the default consumer, both
// of whom the search leaves out.
TEST_F(Identificacao, CPFJaCadastradoEReusado)
{
    struct Caso {
        const char* cpf;
        int codigo;
        const char* nome;
    };
    // The first CPF is typed without punctuation and still matches the stored '529.982.247-25'.
    const Caso casos[] = {
        {"52998224725", 50, "JOAO ATIVO"},
        {"168.995.350-09", 51, "JOAO INATIVO"}, // inactive people too
        {"390.533.447-05", 1, "CONSUMIDOR FINAL"},
    };
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cpf);
        caixas.vistas.clear();
        auto f = mostrar();
        f->edtNome->setText(QStringLiteral("OUTRO NOME"));
        f->edtCPF->setText(QString::fromUtf8(c.cpf));
        f->btnCadastrar->Click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(f->Codigo(), c.codigo);
        EXPECT_EQ(f->Nome(), QString::fromUtf8(c.nome));
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Este CPF já está cadastrado para \"%1\". Usando o cadastro "
                                                         "existente.")
                                              .arg(QString::fromUtf8(c.nome)));
    }
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

TEST_F(Identificacao, CadastroExpressoGravaUmaPessoa)
{
    // Read before both registrations. It is still right for the second because the first reuses
    // person 41; if that one inserted a row, the code expected below would be one too low.
    const qint64 proximo = ler(QStringLiteral("select max(CODIGO) + 1 from PESSOA")).comoInteiro();
    auto f = mostrar();
    f->edtNome->setText(QStringLiteral("  ANA PAULA DE SOUZA  "));
    f->edtCPF->setText(QStringLiteral("11144477735x")); // MARIA's: already there
    f->btnCadastrar->Click();
    EXPECT_EQ(f->Codigo(), 41);

    // Drops the box shown for the reused person, so that the single box expected below belongs to
    // the new one.
    caixas.vistas.clear();
    f = mostrar();
    f->edtNome->setText(QStringLiteral("  ANA PAULA DE SOUZA  "));
    f->edtCPF->setText(QStringLiteral("935.411.347-80"));
    f->edtFone->setText(QStringLiteral("(21) 3333-4444"));
    f->btnCadastrar->Click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->Codigo(), proximo);
    EXPECT_EQ(f->Nome(), QStringLiteral("ANA PAULA DE SOUZA"));
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("sucesso"));
    EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Cliente cadastrado (cód. %1). Complete o cadastro depois na "
                                                     "tela de Pessoas, se necessário.")
                                          .arg(proximo));
    // Compares the stored columns as one text. In SQL, joining with a null gives null, so a column
    // left null would spoil the whole result: the empty IE between two bars must be an empty text.
    // The run SNNNNNS2NNNN follows the order from CLI to CHEQUE, with CLI and ATIVO at S and
    // ISENTO at 2. The phone is stored as digits, while the CPF keeps its punctuation.
    EXPECT_EQ(texto(QStringLiteral("select REFERENCIA || '|' || EMPRESA || '|' || TIPO || '|' || RAZAO || '|' || "
                                   "FANTASIA || '|' || CNPJ || '|' || IE || '|' || FONE1 || '|' || UF || '|' || "
                                   "CODMUN || '|' || MUNICIPIO || '|' || CLI || FORN || FUN || FAB || TRAN || ADM || "
                                   "ATIVO || ISENTO || CCF || SPC || FATURA || CHEQUE || '|' || LIMITE || '|' || "
                                   "SALARIO from PESSOA where CODIGO = %1")
                        .arg(proximo)),
              QStringLiteral("%1|1|FÍSICA|ANA PAULA DE SOUZA|ANA PAULA DE SOUZA|935.411.347-80||2133334444|RJ|3304557|"
                             "RIO DE JANEIRO|SNNNNNS2NNNN|0.00|0.00")
                  .arg(proximo));
}

// A failure while saving must reach the operator as an error box, with the dialog still open and
// no code chosen, and must leave nothing pending in the module's transaction.
TEST_F(Identificacao, FalhaAoGravarNaoDeixaNadaParaDepois)
{
    // The division by zero happens for this one name, so the insert is refused inside the database
    // and other people can still be saved.
    exec(QStringLiteral("create trigger TRG_TESTE_FALHA for PESSOA active before insert position 0 as "
                        "declare x integer; begin if (new.RAZAO = 'CLIENTE QUE FALHA') then x = 1 / 0; end"));
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    auto f = mostrar();
    f->edtNome->setText(QStringLiteral("CLIENTE QUE FALHA"));
    f->edtCPF->setText(QStringLiteral("935.411.347-80"));
    f->btnCadastrar->Click();
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("erro"));
    EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Cliente não cadastrado"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Codigo(), 0);
    // Whatever the module commits next, the failed row is not in it.
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
    // The operator can still cancel: nothing chosen.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(f->Codigo(), 0);
}

TEST_F(Identificacao, ExecutarComCPFSugerido)
{
    // The suggestion is searched at once; F2 takes the row found.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_F2);
    });
    // Start values that no result uses, so both outputs have to be written for the checks to pass.
    int codigo = -1;
    QString nome = QStringLiteral("x");
    EXPECT_TRUE(TfrmIdentificaCliente::Executar(QStringLiteral(" 529.982.247-25 "), codigo, nome));
    EXPECT_EQ(codigo, 50);
    EXPECT_EQ(nome, QStringLiteral("JOAO ATIVO"));

    // Esc: False with both outputs empty.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    // Both variables still hold person 50 from the first call, so zero and an empty name show that
    // a cancelled dialog clears them.
    EXPECT_FALSE(TfrmIdentificaCliente::Executar(QString(), codigo, nome));
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(nome.isEmpty());
}

} // namespace
