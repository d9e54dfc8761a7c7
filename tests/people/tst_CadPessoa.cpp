// The person registry offscreen over a store database: its save checks in order, the contributor
// type that follows the IE, the detail rows that need a saved person, the special sizes, the
// help dialogs and the CNPJ lookup with SEFAZ and the postal-code fake.
#include "PessoasDeTeste.h"

#include "../platform/cep/ServicoCepFalso.h"
#include "base/Excecoes.h"
#include "data/services/uConjuntosDados.h"
#include "dfe/codes/KvValidador.h"
#include "people/telas/uCadPessoa.h"
#include "people/uRegrasCadPessoa.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Its check digits are right, so it passes the validator. Tests that need a refusal use a number
// of repeated ones instead.
const QString kCnpjValido = QStringLiteral("11.222.333/0001-81");

// One message box the form wanted to show. The tests fill it with brace lists, so the order of the
// fields matters: kind ("info", "aviso", "erro" or "pergunta"), title, text, details and note.
struct Caixa {
    QString tipo, titulo, texto;
    QStringList detalhes;
    QString nota;
};

// Shows the registry form over the test database with its dialogs replaced by recorders, so a
// click returns at once and the boxes can be read from vistas. The usual order is mostrar(), which
// opens the record, then completar() and definir(), which write to it, then a click. p() and
// definir() are public because the table of save checks calls them through a CadPessoa reference,
// which protected members would not allow from a derived test.
class CadPessoa : public PessoasNoBanco {
public:
    // This is the data set the form itself edits, so a value written here is what the form checks
    // and saves, without going through a control.
    db::ConsultaDados& p() { return dados->Conjuntos().qryPessoas; }
    void definir(const char* campo, const QVariant& v) { p().campo(QString::fromLatin1(campo)).definir(v); }

protected:
    void TearDown() override
    {
        // The hooks outlive a test, and some of them capture its local variables by reference;
        // left in place, a later test could call into variables that no longer exist.
        LigacoesCadPessoa() = {};
        PessoasNoBanco::TearDown();
    }
    // With code 0 it starts a new person, otherwise it edits an existing one. The record is put in
    // the editing state before the form is created, and the dialogs are replaced before it is
    // shown.
    std::unique_ptr<TfrmCadPessoa> mostrar(qint64 codigo = 0)
    {
        db::ConsultaDados& p = TfrmCadPessoa::PessoasAbertas();
        // An earlier form of the same test may have left its record open; it is dropped here so
        // that the new one starts clean.
        if (p.editando())
            p.cancelar();
        if (codigo == 0) {
            p.acrescentar();
        } else {
            // Reads the table again first, so that changes the test made with SQL are what gets
            // edited.
            p.atualizar();
            EXPECT_TRUE(p.localizar(QStringLiteral("CODIGO"), codigo));
            p.editar();
        }
        auto f = std::make_unique<TfrmCadPessoa>();
        // Builds one recorder per kind of box. The inner function keeps the pointer to the kind,
        // which is valid because the callers pass string literals.
        const auto guardar = [this](const char* tipo) {
            return [this, tipo](const QString& t, const QString& x, const QStringList& d, const QString& n) {
                vistas.push_back({QString::fromLatin1(tipo), t, x, d, n});
            };
        };
        f->caixas.info = guardar("info");
        f->caixas.aviso = guardar("aviso");
        f->caixas.erro = [this](const QString& t, const QString& x) { vistas.push_back({"erro", t, x, {}, {}}); };
        // Questions are recorded like the other boxes and answered with the current value of
        // resposta, so a test may change the answer between two clicks.
        f->caixas.confirmar = [this](const QString& t, const QString& x, const QString&, const QString&, bool) {
            vistas.push_back({"pergunta", t, x, {}, {}});
            return resposta;
        };
        f->caixas.escolherArquivo = [this](const QString&) { return arquivo; };
        // Stands for the supervisor's password: the reason is kept for checking and autorizado
        // gives the outcome.
        f->caixas.autorizar = [this](const QString& motivo) {
            motivos.push_back(motivo);
            return autorizado;
        };
        // Sends the postal-code lookup to the local fake, with the fake's own certificate file, so
        // that no test depends on a public service.
        f->KvCEP1().SetEndereco(cep.Endereco());
        f->KvCEP1().SetArquivoCA(cep.arquivoCA);
        f->KvCEP1().SetTimeOut(3000);
        f->show();
        return f;
    }

    // A natural person that passes every check, in the company's city.
    void completar()
    {
        // Needs a record already in the editing state, so it comes after mostrar(). The document
        // is left out on purpose, as an empty one passes. A test then spoils one field and knows
        // that the refusal comes from that field.
        definir("TIPO", QStringLiteral("FÍSICA"));
        definir("RAZAO", QStringLiteral("JOAO TESTE"));
        definir("ENDERECO", QStringLiteral("RUA A"));
        definir("NUMERO", QStringLiteral("10"));
        definir("BAIRRO", QStringLiteral("CENTRO"));
        definir("CEP", QStringLiteral("20000000"));
        definir("EMAIL1", QStringLiteral("joao@exemplo.com.br"));
        definir("REGIME_TRIBUTARIO", QStringLiteral("SIMPLES"));
        // The city's code, name and state are three separate fields and have to agree with one
        // another.
        definir("CODMUN", 3304557);
        definir("MUNICIPIO", QStringLiteral("RIO DE JANEIRO"));
        definir("UF", QStringLiteral("RJ"));
        // "2" is a non-contributor, which goes with the empty IE; "0" would demand one.
        definir("ISENTO", "2");
    }
    qint64 pessoas() { return linhas(QStringLiteral("PESSOA")); }
    std::vector<Caixa> vistas;
    QStringList motivos;
    // Both answers start as yes, so a test sets them just where it wants a refusal.
    bool resposta = true;
    bool autorizado = true;
    QString arquivo; // what the open dialog answers
    ServicoCepFalso cep;
};

TEST(RegrasCadPessoa, CorrigeIE)
{
    struct Caso {
        const char* ie;
        const char* isento;
        const char* depois;
    };
    // The codes are "0" for a contributor, "1" for exempt and "2" for a non-contributor.
    // Punctuation alone counts as an empty IE, while the word ISENTO typed into the field counts
    // as filled. A blank type with a blank IE stays blank, so the save can still ask for it.
    const Caso casos[] = {
        {"123.456.789", "2", "0"}, // any IE makes a contributor
        {"ISENTO", "1", "0"},
        {"", "0", "2"}, // cleared IE: CONTRIBUINTE becomes NÃO CONTRIBUINTE
        {" ( ) , - . / ", "0", "2"},
        {"", "1", "1"}, // ISENTO stays
        {"", "2", "2"},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        // Names the case in a failure message, as all of them share the same comparison.
        SCOPED_TRACE(c.ie);
        EXPECT_EQ(CorrigeIE(QString::fromUtf8(c.ie), QString::fromLatin1(c.isento)), QString::fromLatin1(c.depois));
    }
}

TEST(RegrasCadPessoa, DocumentosVaziosPassam)
{
    // An empty result means that the document is accepted. Whether a document is required at all
    // is not decided here.
    EXPECT_EQ(ValidarCNPJDoCadastro(QString()), QString());
    EXPECT_EQ(ValidarCNPJDoCadastro(QStringLiteral("../-")), QString()); // an empty masked field
    EXPECT_EQ(ValidarCPFDoCadastro(QStringLiteral("..-")), QString());
    EXPECT_EQ(ValidarIEDoCadastro(QString(), QStringLiteral("SP")), QString());
    EXPECT_FALSE(ValidarCNPJDoCadastro(QStringLiteral("11.111.111/1111-11")).isEmpty());
    EXPECT_FALSE(ValidarCPFDoCadastro(QStringLiteral("123.456.789-00")).isEmpty());
    // Compares with the validator's answer for the bare characters instead of a fixed text: the
    // mask has to be ignored and letters accepted.
    EXPECT_EQ(ValidarCNPJDoCadastro(QStringLiteral("12.ABC.345/01DE-35")), TKvValidador::ValidarCNPJ("12ABC34501DE35"));
}

TEST(RegrasCadPessoa, ServicosDeCepEAjuda)
{
    // Every service in the list performs a lookup apart from wsNenhum, hence 15 of 16. A service
    // added to the list changes both counts.
    ASSERT_EQ(ServicosDeCepDoCadastro().size(), 16u);
    int consultam = 0;
    for (const TServicoCep& s : ServicosDeCepDoCadastro())
        consultam += ServicoDeCepConsulta(QString::fromLatin1(s.item));
    EXPECT_EQ(consultam, 15);
    EXPECT_FALSE(ServicoDeCepConsulta(QStringLiteral("wsNenhum")));
    EXPECT_EQ(DicaDoServicoDeCep(QStringLiteral("wsBrasilAPI")),
              QStringLiteral("Serviço de busca de CEP: wsBrasilAPI. Clique para trocar."));

    // A stored answer wins unless it is blank or the "not yet" answer.
    struct Caso {
        const char* guardada;
        const char* titulo;
    };
    // The title tells which answer was used: "REGIME TRIBUTARIO" goes with the stored text and
    // "Regime Tributário" with the built-in one.
    const Caso casos[] = {{"O regime do cliente.", "REGIME TRIBUTARIO"},
                          {"Ainda Não Tenho a resposta, mais estou trabalhando nisso.", "Regime Tributário"},
                          {"   ", "Regime Tributário"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardada);
        const TAjudaDoCadastro a = AjudaDoCadastro(TTemaDeAjuda::RegimeTributario, QString::fromUtf8(c.guardada), {});
        EXPECT_EQ(a.titulo, QString::fromUtf8(c.titulo));
    }
    // The current choice is added at the end of the built-in text. With nothing chosen the
    // sentence is left out altogether, as the last check shows.
    const TAjudaDoCadastro t = AjudaDoCadastro(TTemaDeAjuda::TipoDeContribuinte, {}, QStringLiteral("ISENTO"));
    EXPECT_TRUE(t.texto.endsWith(QStringLiteral("\r\n\r\nSelecionado agora: ISENTO."))) << t.texto.toStdString();
    EXPECT_EQ(t.detalhes.size(), 7);
    EXPECT_FALSE(
        AjudaDoCadastro(TTemaDeAjuda::TipoDeContribuinte, {}, {}).texto.contains(QStringLiteral("Selecionado")));
}

TEST_F(CadPessoa, PassosDaGravacaoNaOrdemComOFoco)
{
    // One way to spoil a complete person. The number in nome is the step in the save's sequence,
    // tipo tells a warning box from a raised error, and an empty foco leaves the focus unchecked.
    struct Caso {
        const char* nome;
        std::function<void(CadPessoa&)> mudar;
        const char* tipo; // "aviso" or "erro"
        QString texto;
        const char* foco;
    };
    // Builds the change for the cases that spoil a single field; the others need their own
    // function because two or more fields have to agree.
    const auto campo = [](const char* c, QVariant v) { return [c, v](CadPessoa& t) { t.definir(c, v); }; };
    const Caso casos[] = {
        {"1 tipo", campo("TIPO", QString()), "aviso", "Escolha se o cadastro é de pessoa física ou jurídica.",
         "cbTipo"},
        {"2 contribuinte sem IE", [](CadPessoa& t) { t.definir("ISENTO", "0"); }, "erro",
         "Para cadastro marcado como CONTRIBUINTE, a Inscrição Estadual é obrigatória.", ""},
        {"3 IE sem ser contribuinte",
         [](CadPessoa& t) {
             // Both fields are set through the data set, which skips the form's correction on
             // leaving the IE; typed on the screen, the IE would have turned the person into a
             // contributor.
             t.definir("ISENTO", "1");
             t.definir("IE", "123");
         },
         "erro",
         "Para cadastro ISENTO ou NÃO CONTRIBUINTE, o campo Inscrição Estadual deve ficar vazio.\r\nApague a IE ou "
         "mude o tipo para Contribuinte.",
         ""},
        {"7 CNPJ",
         [](CadPessoa& t) {
             t.definir("TIPO", QStringLiteral("JURÍDICA"));
             t.definir("CNPJ", "11.111.111/1111-11");
         },
         "erro", TKvValidador::ValidarCNPJ("11.111.111/1111-11"), ""},
        {"8 IE do estado",
         [](CadPessoa& t) {
             // To reach the state's IE check the earlier ones must pass, so the company gets a
             // valid CNPJ and is marked as a contributor with a filled IE.
             t.definir("TIPO", QStringLiteral("JURÍDICA"));
             t.definir("CNPJ", kCnpjValido);
             t.definir("ISENTO", "0");
             t.definir("IE", "12345");
         },
         "erro", TKvValidador::ValidarIE("12345", "RJ"), ""},
        {"9 CPF", campo("CNPJ", "123.456.789-00"), "erro", TKvValidador::ValidarCPF("123.456.789-00"), ""},
        {"10 nome", campo("RAZAO", "   "), "aviso", "Informe o nome ou a razão social.", "edtRazao"},
        {"11 cidade", campo("CODMUN", QVariant()), "aviso", "Informe uma cidade válida.", "cbCidade"},
        {"12 endereço", campo("ENDERECO", QVariant()), "aviso", "Informe o endereço.", "edtEndereco"},
        {"13 número", campo("NUMERO", " "), "aviso", "Informe o número do endereço.", "edtNumero"},
        {"14 bairro", campo("BAIRRO", QVariant()), "aviso", "Informe o bairro.", "edtBairro"},
        {"15 município", campo("MUNICIPIO", QVariant()), "aviso", "Informe o município.", "edtCodMun"},
        {"16 CEP", campo("CEP", QVariant()), "aviso", "Informe o CEP.", "edtCEP"},
        {"17 UF", campo("UF", QVariant()), "aviso", "Informe o estado (UF).", ""},
        {"19 contribuinte", campo("ISENTO", QVariant()), "aviso", "Informe o tipo de contribuinte.", ""},
        {"20 regime", campo("REGIME_TRIBUTARIO", QVariant()), "aviso", "Informe o regime tributário.", "cbRegime"},
    };
    const qint64 antes = pessoas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        vistas.clear();
        // Each case gets its own form; opening it also cancels the record the previous case left
        // unsaved.
        auto f = mostrar();
        completar();
        c.mudar(*this);
        // Starts from a field that no case expects, so finding the focus on the right one proves
        // that the form moved it.
        f->edtFone1->setFocus();
        // The save refuses in two ways: document and contributor errors are thrown and show no
        // box, while a missing field shows one box and returns.
        if (QString::fromLatin1(c.tipo) == QLatin1String("erro")) {
            try {
                f->cxGravarClick();
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(MensagemDaExcecao(e), c.texto);
            }
            EXPECT_TRUE(vistas.empty());
        } else {
            f->cxGravarClick();
            ASSERT_EQ(vistas.size(), 1u);
            EXPECT_EQ(vistas[0].titulo, QStringLiteral("Falta preencher"));
            EXPECT_EQ(vistas[0].texto, c.texto);
            if (*c.foco)
                EXPECT_EQ(foco(f.get()), QString::fromLatin1(c.foco));
        }
        // In both cases the user stays on the form with the data still open for correction, and
        // the final count shows that nothing was stored.
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(p().editando());
    }
    EXPECT_EQ(pessoas(), antes);
}

// A missing e-mail is the exception among the blank fields: it is reported, but the save goes on.
TEST_F(CadPessoa, SemEmailAvisaEGrava)
{
    exec(QStringLiteral("update EMPRESA set BLOQUEAR_CPF = 'S'"));
    // The company's data set is already open, so it must be read again to see the value just
    // written with SQL.
    dados->qryEmpresa().atualizar();
    auto f = mostrar();
    completar();
    definir("EMAIL1", QVariant());
    definir("CCF", "S");
    // The CPF placeholder is neither validated nor compared with the consumer's.
    definir("CNPJ", "000.000.000-00");
    // The code exists as soon as the record is started, so it can be read before the save and used
    // to find the row afterwards.
    const qint64 codigo = p().campo(QStringLiteral("CODIGO")).comoInteiro();
    int caches = 0;
    // Counts how often the save clears the price-table cache; exactly once is expected.
    LigacoesCadPessoa().LimparCacheDeTabelaDePreco = [&caches] { ++caches; };
    f->cxGravarClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Sem e-mail cadastrado"));
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(caches, 1);
    // SPC and REFERENCIA are not filled in by the test: the first comes out as 'S' and the second
    // as the person's own code.
    EXPECT_EQ(texto(QStringLiteral("select RAZAO || '|' || SPC || '|' || REFERENCIA || '|' || CNPJ from PESSOA "
                                   "where CODIGO = %1")
                        .arg(codigo)),
              QStringLiteral("JOAO TESTE|S|%1|000.000.000-00").arg(codigo));
}

TEST_F(CadPessoa, IEZeroEIEVaziaDeJuridica)
{
    struct Caso {
        const char* ie;
        const char* isento;
    };
    // "0" of a company is not checked against the state's rules; an empty IE passes as empty.
    const Caso casos[] = {{"0", "0"}, {"", "2"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ie);
        vistas.clear();
        auto f = mostrar();
        completar();
        definir("TIPO", QStringLiteral("JURÍDICA"));
        // The names differ, so the second company can raise a question about the CNPJ but not
        // about the name.
        definir("RAZAO", QStringLiteral("EMPRESA IE ") + QString::fromLatin1(c.ie));
        definir("CNPJ", kCnpjValido);
        definir("IE", QString::fromLatin1(c.ie));
        definir("ISENTO", QString::fromLatin1(c.isento));
        const QString perguntas = QStringLiteral("pergunta"); // the second company has the first's CNPJ
        f->cxGravarClick();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        // Questions are allowed, and answered with yes; any warning here would mean that the IE
        // was objected to.
        for (const Caixa& v : vistas)
            EXPECT_EQ(v.tipo, perguntas) << v.texto.toStdString();
    }
    EXPECT_EQ(texto(QStringLiteral("select count(*) from PESSOA where CNPJ = '%1'").arg(kCnpjValido)), "2");
}

TEST_F(CadPessoa, DuplicadosDeNomeEDocumento)
{
    // A second MARIA with "Não": nothing posted, the form stays.
    const qint64 antes = pessoas();
    // "Não" has to be in place before the click, since the recorder answers at once.
    resposta = false;
    {
        auto f = mostrar();
        completar();
        definir("RAZAO", QStringLiteral("MARIA"));
        f->cxGravarClick();
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vistas[0].texto, QStringLiteral("Já existe pessoa cadastrada com este NOME!\r\nDeseja Continuar?"));
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(p().editando());
    }
    EXPECT_EQ(pessoas(), antes);
    // MARIA herself asks nothing about her own name.
    exec(QStringLiteral("update PESSOA set EMPRESA = 1 where CODIGO = 41"));
    vistas.clear();
    {
        // Editing person 41 under her own name: the search for duplicates has to leave out the
        // record being edited.
        auto f = mostrar(41);
        completar();
        definir("RAZAO", QStringLiteral("MARIA"));
        f->cxGravarClick();
        EXPECT_TRUE(vistas.empty()) << vistas[0].texto.toStdString();
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
    // Her CPF on another person: a question, or with BLOQUEAR_CPF an error naming her.
    exec(QStringLiteral("update EMPRESA set BLOQUEAR_CPF = 'S'"));
    dados->qryEmpresa().atualizar();
    vistas.clear();
    auto f = mostrar();
    completar();
    // A CPF with valid check digits, so that the save gets past the validator and reaches the
    // search for duplicates.
    definir("CNPJ", QStringLiteral("111.444.777-35"));
    try {
        f->cxGravarClick();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Já existe pessoa cadastrada com este CPF/CNPJ: \r\nMARIA"));
    }
    // The error left the form and its record open, so the same save is simply tried again. With
    // BLOQUEAR_CPF at 'N' the same duplicate becomes a question, and the answer "Não" still stores
    // nothing.
    exec(QStringLiteral("update EMPRESA set BLOQUEAR_CPF = 'N'"));
    dados->qryEmpresa().atualizar();
    resposta = false;
    f->cxGravarClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Já existe pessoa cadastrada com este CPF/CNPJ!\r\nDeseja Continuar?"));
    EXPECT_EQ(pessoas(), antes);
}

TEST_F(CadPessoa, ContribuinteSegueAIEETipoMudaOFormulario)
{
    auto f = mostrar();
    completar();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Cadastro de Pessoa"));
    EXPECT_EQ(f->abas->Itens(), QStringList({"Dados Básicos", "Adicionais", "Autorizados", "Contatos", "Especial"}));
    // Typing an IE and leaving makes a contributor; clearing it makes a non-contributor.
    digitar(f->edtIE, QStringLiteral("123"));
    EXPECT_EQ(p().campo(QStringLiteral("ISENTO")).comoTexto(), QStringLiteral("0"));
    f->edtIE->setFocus();
    f->edtIE->selectAll();
    QTest::keyClick(f->edtIE, Qt::Key_Backspace);
    // Sent by hand, as the focus stays in the field and nothing else would tell the form that the
    // editing is over.
    emit f->edtIE->editingFinished();
    EXPECT_EQ(p().campo(QStringLiteral("ISENTO")).comoTexto(), QStringLiteral("2"));
    // The IE is empty at this point. An exempt person stays exempt; clearing turns just a
    // contributor into a non-contributor.
    definir("ISENTO", "1");
    f->CorrigeIE();
    EXPECT_EQ(p().campo(QStringLiteral("ISENTO")).comoTexto(), QStringLiteral("1"));

    // The document field holds a CPF or a CNPJ depending on the person's type, so the mask has to
    // change along with it.
    EXPECT_EQ(f->edtCNPJ->inputMask(), QStringLiteral("000.000.000-00;_"));
    EXPECT_EQ(f->lblIE->text(), QStringLiteral("RG/IE"));
    // Choosing in the list writes the type to the record and rearranges the form: the employee box
    // is turned off and the date becomes that of opening. Index 0 further down brings both back.
    f->cbTipo->SetItemIndex(1); // JURÍDICA
    EXPECT_EQ(p().campo(QStringLiteral("TIPO")).comoTexto(), QStringLiteral("JURÍDICA"));
    EXPECT_FALSE(f->chkFuncionarios->isEnabled());
    EXPECT_EQ(f->lblNascimento->text(), QStringLiteral("DT.Abertura"));
    // Letters in the first twelve positions, upper-cased.
    f->edtCNPJ->setFocus();
    f->edtCNPJ->selectAll();
    // Fourteen characters typed without separators; the mask supplies the dots, the slash and the
    // hyphen.
    QTest::keyClicks(f->edtCNPJ, QStringLiteral("12abc34501de35"));
    EXPECT_EQ(f->edtCNPJ->text(), QStringLiteral("12.ABC.345/01DE-35"));
    f->cbTipo->SetItemIndex(0);
    EXPECT_TRUE(f->chkFuncionarios->isEnabled());
    EXPECT_EQ(f->lblNascimento->text(), QStringLiteral("DT.Nascimento"));
    // The trade name left blank takes the name.
    f->edtFantasia->setFocus();
    emit f->edtFantasia->editingFinished();
    EXPECT_EQ(p().campo(QStringLiteral("FANTASIA")).comoTexto(), QStringLiteral("JOAO TESTE"));
}

TEST_F(CadPessoa, ListasDaTabelaDePrecoEDaCidade)
{
    // The tables go in before the form is created, which is when its list is checked. The one with
    // ATIVO 'N' must not appear, and key "0" stands for using no table.
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, ATIVO) values (3, 'ATACADO', 'S')"));
    exec(QStringLiteral("insert into TABELA_PRECO (CODIGO, DESCRICAO, ATIVO) values (4, 'ANTIGA', 'N')"));
    auto f = mostrar();
    EXPECT_EQ(f->cbTabPreco->Itens(), QStringList({"Não usa Tab. preço", "ATACADO"}));
    EXPECT_EQ(f->cbTabPreco->Chaves(), QStringList({"0", "3"}));
    // Leaving the city list copies its name.
    QApplication::setActiveWindow(f.get());
    f->cbCidade->setFocus();
    // Chosen by the city's code, because its position depends on what else is in the list.
    f->cbCidade->SetItemIndex(f->cbCidade->Chaves().indexOf(QStringLiteral("3550308")));
    f->edtFone1->setFocus();
    EXPECT_EQ(p().campo(QStringLiteral("MUNICIPIO")).comoTexto(), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(p().campo(QStringLiteral("CODMUN")).comoTexto(), QStringLiteral("3550308"));
}

TEST_F(CadPessoa, DetalheSoDepoisDasConferencias)
{
    // An invalid CNPJ: "Novo contato" and "Incluir" post nothing.
    const qint64 antes = pessoas();
    auto f = mostrar();
    completar();
    definir("TIPO", QStringLiteral("JURÍDICA"));
    definir("CNPJ", QStringLiteral("11.111.111/1111-11"));
    // Both buttons go through the same checks as the save. The fault is not thrown here: a box
    // tells the user to finish the person first, and the validator's message goes into its
    // details.
    for (TBotaoBS* b : {f->btnNovoContato, f->btnIncluirTamanho}) {
        SCOPED_TRACE(b->objectName().toStdString());
        vistas.clear();
        if (b == f->btnNovoContato)
            f->btnNovoContatoClick();
        else
            f->btnIncluirTamanhoClick();
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vistas[0].titulo, QStringLiteral("Falta preencher"));
        EXPECT_TRUE(vistas[0].texto.startsWith(QStringLiteral("Complete o cadastro da pessoa e grave (F5) antes de "
                                                              "lançar ")));
        EXPECT_EQ(vistas[0].detalhes, QStringList{TKvValidador::ValidarCNPJ("11.111.111/1111-11")});
        // Neither detail may have been started, since there is no stored person for it to belong
        // to.
        EXPECT_FALSE(f->qryContatos().editando());
        EXPECT_FALSE(f->qrytamanho().editando());
    }
    EXPECT_EQ(pessoas(), antes);
    EXPECT_EQ(linhas(QStringLiteral("PESSOA_CONTATO")), 0);

    // A sound person is committed first, and the contact carries the person, the user and the company.
    definir("CNPJ", kCnpjValido);
    vistas.clear();
    // A value of its own, so that the user found in the contact's row can have come from nowhere
    // else.
    dados->idUsuario = 7;
    f->btnNovoContatoClick();
    EXPECT_TRUE(vistas.empty()) << vistas[0].texto.toStdString();
    const qint64 codigo = p().campo(QStringLiteral("CODIGO")).comoInteiro();
    // The new contact refers to the person's code, so the person is stored before the contact is
    // started, without the user having saved the form.
    EXPECT_EQ(pessoas(), antes + 1);
    ASSERT_TRUE(f->qryContatos().editando());
    EXPECT_EQ(foco(f.get()), QStringLiteral("edtDataRetorno"));
    digitar(f->edtTitulo, QStringLiteral("LIGAR DE VOLTA"));
    // A return date typed and cleared again leaves no date.
    digitar(f->edtDataRetorno, QStringLiteral("20/12/2026"));
    f->edtDataRetorno->setFocus();
    f->edtDataRetorno->selectAll();
    // The date is cleared and the contact saved without leaving the field, so the save has to pick
    // up what is on the screen.
    QTest::keyClick(f->edtDataRetorno, Qt::Key_Backspace);
    f->btnGravarContatoClick();
    // The text goes into a count as the table's name, which is why a condition can follow it. The
    // column must be null and not hold some default date.
    EXPECT_EQ(linhas(QStringLiteral("PESSOA_CONTATO where DATA_RETORNO is null")), 1);
    EXPECT_EQ(texto(QStringLiteral("select FK_PESSOA || '|' || TITULO || '|' || FK_USUARIO || '|' || FK_EMPRESA "
                                   "from PESSOA_CONTATO where CODIGO > 0")),
              QStringLiteral("%1|LIGAR DE VOLTA|7|1").arg(codigo));
    // The person stays open for the rest of the form.
    EXPECT_TRUE(p().editando());
    resposta = true;
    vistas.clear();
    // One question is enough to delete a contact; the special sizes further down also ask for the
    // supervisor.
    f->btnExcluirContatoClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Excluir contato"));
    EXPECT_EQ(linhas(QStringLiteral("PESSOA_CONTATO")), 0);
}

TEST_F(CadPessoa, TamanhosEspeciais)
{
    auto f = mostrar();
    completar();
    const qint64 codigo = p().campo(QStringLiteral("CODIGO")).comoInteiro();
    // The person is complete, so this stores it and starts a size row that refers to it.
    f->btnIncluirTamanhoClick();
    ASSERT_TRUE(f->qrytamanho().editando());
    // Size, then model.
    vistas.clear();
    // Saved with both lists blank to show the order: the size is asked for first, and the model
    // just after a size has been chosen.
    f->btnGravarTamanhoClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Escolha o tamanho."));
    EXPECT_EQ(foco(f.get()), QStringLiteral("cbTamanho"));
    f->cbTamanho->SetItemIndex(0);
    f->btnGravarTamanhoClick();
    EXPECT_EQ(vistas.back().texto, QStringLiteral("Escolha o modelo."));
    EXPECT_EQ(foco(f.get()), QStringLiteral("cbModelo"));
    f->cbModelo->SetItemIndex(1);
    f->btnGravarTamanhoClick();
    // The first size in the list is 44 and the second model is BOTA; the client is the person
    // stored a moment ago.
    EXPECT_EQ(texto(QStringLiteral("select FKCLIENTE || '|' || TAMANHO || '|' || MODELO_PREF from TAM_ESPECIAL")),
              QStringLiteral("%1|44|BOTA").arg(codigo));
    // The same size and model again: the key refuses it.
    f->btnIncluirTamanhoClick();
    f->cbTamanho->SetItemIndex(0);
    f->cbModelo->SetItemIndex(1);
    // There is no check on the screen for this case; the refusal comes from the table's key and
    // reaches the caller as an exception.
    EXPECT_ANY_THROW(f->btnGravarTamanhoClick());
    // The refused row is still being edited, so it is dropped and the transaction closed before
    // the count.
    f->qrytamanho().cancelar();
    dados->ComitarConexao();
    EXPECT_EQ(linhas(QStringLiteral("TAM_ESPECIAL")), 1);

    // Deleting asks, then needs the supervisor.
    vistas.clear();
    // The question is answered with yes but the supervisor refuses, so the row has to stay.
    autorizado = false;
    f->btnExcluirTamanhoClick();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Excluir tamanho"));
    EXPECT_EQ(motivos, QStringList{QStringLiteral("Excluir um tamanho especial do cliente.")});
    EXPECT_EQ(linhas(QStringLiteral("TAM_ESPECIAL")), 1);
    // With the permission given, the same click now deletes the row.
    autorizado = true;
    f->btnExcluirTamanhoClick();
    EXPECT_EQ(linhas(QStringLiteral("TAM_ESPECIAL")), 0);
}

TEST_F(CadPessoa, AjudaComESemRespostaGuardada)
{
    auto f = mostrar();
    definir("ISENTO", "2");
    // False asks about the type of contributor and true about the tax regime. The code "2" appears
    // in the text by its name.
    f->MostrarAjuda(false);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Tipo de Contribuinte"));
    EXPECT_TRUE(vistas[0].texto.endsWith(QStringLiteral("Selecionado agora: NÃO CONTRIBUINTE.")));
    // Inserted with the form already open: the stored answer is looked for at the moment help is
    // requested.
    exec(QStringLiteral("insert into GESTOR_GPT (CODIGO, REFERENCIA, RESPOSTA) values "
                        "(1, 'REGIME TRIBUTARIO', 'Pergunte ao contador.')"));
    f->MostrarAjuda(true);
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[1].titulo, QStringLiteral("REGIME TRIBUTARIO"));
    EXPECT_EQ(vistas[1].texto, QStringLiteral("Pergunte ao contador."));
}

TEST_F(CadPessoa, BuscaDoCNPJ)
{
    // Both variables are captured by reference in the hook below, which TearDown removes before
    // another test can use it.
    int pedidos = 0;
    QString consultado;
    LigacoesCadPessoa().BuscaCNPJ = [&](const QString& cnpj) {
        ++pedidos;
        consultado = cnpj;
        // No trade name is filled in, so the form is expected to repeat the company's name there.
        TDadosDoCNPJ r;
        r.razao = QStringLiteral("Padaria Augusta Ltda");
        r.logradouro = QStringLiteral("Rua Augusta");
        r.numero = QStringLiteral("100");
        r.bairro = QStringLiteral("Consolação");
        r.municipio = QStringLiteral("São Paulo");
        r.uf = QStringLiteral("SP");
        r.cep = QStringLiteral("01310-100");
        r.email = QStringLiteral("contato@padaria.com.br");
        return r;
    };
    LigacoesCadPessoa().ConsultaIE = [](const QString&, const QString&) {
        // The two lines of the rejection must come out as two details of the warning box.
        return QStringLiteral("Rejeição 259\r\nCNPJ da consulta não cadastrado como contribuinte na UF");
    };
    cep.Conhecer("01310100", kAugusta);
    auto f = mostrar();
    // A natural person only warns.
    definir("TIPO", QStringLiteral("FÍSICA"));
    f->BitBtn2Click();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Não é possivel buscar informações de pessoas físicas!"));
    // An invalid CNPJ raises before any request.
    definir("TIPO", QStringLiteral("JURÍDICA"));
    definir("CNPJ", QStringLiteral("11.111.111/1111-11"));
    // An invalid number stops before the lookup, so the request counter has to remain at zero.
    EXPECT_THROW(f->BitBtn2Click(), Exception);
    EXPECT_EQ(pedidos, 0);

    vistas.clear();
    definir("CNPJ", kCnpjValido);
    f->BitBtn2Click();
    // The service receives the fourteen digits without the mask.
    EXPECT_EQ(consultado, QStringLiteral("11222333000181"));
    const auto v = [this](const char* c) { return p().campo(QString::fromLatin1(c)).comoTexto(); };
    // The answers arrive in mixed case and are stored in capitals, like the rest of the registry.
    EXPECT_EQ(v("RAZAO"), QStringLiteral("PADARIA AUGUSTA LTDA"));
    EXPECT_EQ(v("FANTASIA"), QStringLiteral("PADARIA AUGUSTA LTDA"));
    EXPECT_EQ(v("EMAIL1"), QStringLiteral("CONTATO@PADARIA.COM.BR"));
    // The postal code's answer overwrites the address, and the city is the program's own.
    EXPECT_EQ(v("ENDERECO"), QStringLiteral("RUA AUGUSTA"));
    EXPECT_EQ(v("COMPLEMENTO"), QStringLiteral("LADO ÍMPAR"));
    EXPECT_EQ(v("BAIRRO"), QStringLiteral("CONSOLAÇÃO"));
    EXPECT_EQ(v("CEP"), QStringLiteral("01310100"));
    EXPECT_EQ(v("CODMUN"), QStringLiteral("3550308"));
    // The street number comes from the CNPJ's answer and has to survive the address being
    // overwritten.
    EXPECT_EQ(v("NUMERO"), QStringLiteral("100"));
    // A rejected IE query spoils nothing already filled in: the fields stay and a single box
    // explains what is missing.
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Inscrição Estadual não consultada"));
    EXPECT_TRUE(vistas[0].texto.startsWith(QStringLiteral("A Sefaz de SP não devolveu")));
    EXPECT_EQ(vistas[0].detalhes,
              QStringList({"Rejeição 259", "CNPJ da consulta não cadastrado como contribuinte na UF"}));
}

TEST_F(CadPessoa, ServicoDeCepNenhumNaoPergunta)
{
    cep.Conhecer("01310100", kAugusta);
    auto f = mostrar();
    // With this service chosen, neither leaving the field nor clicking the button may look
    // anything up, and no box complains about it.
    f->TrocouServidorCep(QStringLiteral("wsNenhum"));
    EXPECT_EQ(f->btnServicoCep->toolTip(), QStringLiteral("Serviço de busca de CEP: wsNenhum. Clique para trocar."));
    digitar(f->edtCEP, QStringLiteral("01310100"));
    f->btnCEPClick();
    EXPECT_TRUE(vistas.empty());
    EXPECT_TRUE(p().campo(QStringLiteral("ENDERECO")).comoTexto().isEmpty());
    f->TrocouServidorCep(QStringLiteral("wsBrasilAPI"));
    // The postal code was kept, so changing the service and clicking again is enough. The focus
    // goes to the address for the user to go on from there.
    f->btnCEPClick();
    EXPECT_EQ(p().campo(QStringLiteral("ENDERECO")).comoTexto(), QStringLiteral("RUA AUGUSTA"));
    EXPECT_EQ(foco(f.get()), QStringLiteral("edtEndereco"));
}

TEST_F(CadPessoa, FotoSoEmEdicaoESemCameraSemBotao)
{
    auto f = mostrar();
    EXPECT_FALSE(f->btnFotoCamera->isVisible());
    // Leaves the record without asking anything: the one box counted below belongs to the photo.
    f->cxSairClick();
    EXPECT_FALSE(p().editando());
    f->FotoDoArquivo();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Clique em Incluir ou em Editar antes de trocar a foto."));
    // Set before the second form is created; the first one was made without a camera and has its
    // button hidden.
    LigacoesCadPessoa().CameraDisponivel = [] { return true; };
    LigacoesCadPessoa().TirarFotoDaCamera = [](QImage&) { return false; };
    auto g = mostrar();
    EXPECT_TRUE(g->btnFotoCamera->isVisible());
}

TEST_F(CadPessoa, FotoDoArquivo)
{
    QTemporaryDir dir;
    // Larger than the limit and fully transparent, so that one picture tests both the reduction
    // and the background.
    QImage png(3000, 2000, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    ASSERT_TRUE(png.save(dir.filePath(QStringLiteral("grande.png"))));
    QFile lixo(dir.filePath(QStringLiteral("lixo.png")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("isto nao e uma imagem");
    lixo.close();

    auto f = mostrar();
    completar();
    // Read from the record at each call, so it shows the photo as it stands after each step.
    const auto foto = [this] { return p().campo(QStringLiteral("FOTO")).comoBytes(); };
    // A file that cannot be read warns and leaves the photo alone.
    arquivo = lixo.fileName();
    f->FotoDoArquivo();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Não deu certo"));
    EXPECT_TRUE(vistas[0].texto.contains(QStringLiteral("que o sistema não reconhece")));
    EXPECT_TRUE(foto().isEmpty());
    // A large picture is stored as a small JPEG on white, and saved with the person.
    arquivo = dir.filePath(QStringLiteral("grande.png"));
    f->FotoDoArquivo();
    const QImage gravada = QImage::fromData(foto(), "JPEG");
    // The longer side is brought down to 1024 and the other follows: 2000 × 1024 / 3000 = 682.67,
    // rounded to 683.
    EXPECT_EQ(gravada.size(), QSize(1024, 683));
    // JPEG has no transparency. If the picture were not first painted on white, the clear areas
    // could come out dark.
    EXPECT_EQ(QColor(gravada.pixel(10, 10)).lightness(), 255);
    const qint64 codigo = p().campo(QStringLiteral("CODIGO")).comoInteiro();
    f->cxGravarClick();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The stored size matches the bytes held by the record, so the photo was neither cut nor
    // converted on its way to the database.
    EXPECT_EQ(ler(QStringLiteral("select octet_length(FOTO) from PESSOA where CODIGO = %1").arg(codigo)).comoInteiro(),
              foto().size());
    // "Remover" clears it.
    auto g = mostrar(codigo);
    g->RemoverFoto();
    // Removing leaves a null and not an empty picture.
    EXPECT_TRUE(p().campo(QStringLiteral("FOTO")).nulo());
}

TEST_F(CadPessoa, TeclasDoFormulario)
{
    auto f = mostrar();
    completar();
    // F2 in the document field runs the CNPJ search (a natural person only warns).
    f->edtCNPJ->setFocus();
    QTest::keyClick(f->edtCNPJ, Qt::Key_F2);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Não é possivel buscar informações de pessoas físicas!"));
    // Enter moves on, but not out of a memo.
    f->edtRazao->setFocus();
    QTest::keyClick(f->edtRazao, Qt::Key_Return);
    // Which field comes next is left open; what matters is that Enter leaves this one.
    EXPECT_NE(foco(f.get()), QStringLiteral("edtRazao"));
    // Esc asks; "Não" stays, "Sim" leaves with nothing posted.
    const qint64 antes = pessoas();
    vistas.clear();
    resposta = false;
    // Sent to the form and not to a field. Unlike the exit button, the key asks before throwing
    // the data away.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Tem Certeza de que deseja sair da tela?"));
    EXPECT_TRUE(f->isVisible());
    resposta = true;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    // Leaving has to cancel the record as well as close the form, because the data set is shared
    // and the next form would find it still being edited.
    EXPECT_FALSE(p().editando());
    EXPECT_EQ(pessoas(), antes);
}

} // namespace
