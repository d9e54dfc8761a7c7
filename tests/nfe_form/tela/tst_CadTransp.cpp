// The carrier registry offscreen over a store database: the save's checks, the document masks,
// the lookups (the postal-code fake on loopback, the CNPJ registry's binding) and the drivers.
#include "GravacaoDeTeste.h"

#include "../../platform/cep/ServicoCepFalso.h"
#include "base/Excecoes.h"
#include "data/services/uConjuntosDados.h"
#include "dfe/codes/KvValidador.h"
#include "nfe_form/tela/uCadTransp.h"
#include "nfe_form/uRegrasCadTransp.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// One dialog box the form tried to show. tipo is "info", "aviso", "erro" or "pergunta", according
// to the handler that caught it.
struct Caixa {
    QString tipo, titulo, texto;
};

// The fixture plays the code that opens the form: it readies the carrier dataset, swaps the dialog
// handlers for recorders and points the postal-code lookup at the fake. A test then reads vistas
// instead of facing a modal box.
class CadTransp : public GravacaoNoBanco {
protected:
    // The order matters: the base runs first because abrir and the inserts need its database, and
    // Dados can only take the raw pointer once dados exists. Dados does not own the object.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        // "matching (CODIGO)" updates a city row that is already there and inserts it otherwise,
        // so the seed cannot collide on the code. The two rows are what the city list shows as
        // "SÃO PAULO - SP" and "RIO DE JANEIRO - RJ".
        exec(QStringLiteral("update or insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values "
                            "(3550308, 'SÃO PAULO', 'SP', 35) matching (CODIGO)"));
        exec(QStringLiteral("update or insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values "
                            "(3304557, 'RIO DE JANEIRO', 'RJ', 33) matching (CODIGO)"));
        Dados = dados.get();
        dados->idEmpresa = 1;
    }
    // The bindings and Dados are globals that outlive the fixture. They are cleared here because a
    // binding may hold a reference to a local variable of the test that has just ended, and Dados
    // would point to a destroyed object.
    void TearDown() override
    {
        LigacoesCadTransp() = {};
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // The same dataset the form edits, so a test sees the pending row before it is saved.
    db::ConsultaDados& t() { return dados->Conjuntos().qryTransp; }
    // The caller's part: the carrier dataset in insertion (codigo 0) or in edit.
    std::unique_ptr<TfrmCadTransp> mostrar(int codigo = 0)
    {
        // Tests call this in a loop, so the query is closed before the parameter is set and it is
        // opened again.
        t().fechar();
        t().param(QStringLiteral("EMPRESA"), 1);
        t().abrir();
        if (codigo == 0) {
            t().acrescentar();
        } else {
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // function must return the form.
            EXPECT_TRUE(t().localizar(QStringLiteral("CODIGO"), codigo));
            t().editar();
        }
        // The form is built only after the row is in insertion or edit, and its handlers are in
        // place before show(), so a box raised while it opens is recorded too.
        auto f = std::make_unique<TfrmCadTransp>();
        f->caixas.info = guardar("info");
        f->caixas.aviso = guardar("aviso");
        f->caixas.erro = guardar("erro");
        // resposta is read at the moment of the question, so a test can change the answer while
        // the form stays open, as EscPergunta does.
        f->caixas.confirmar = [this](const QString& ti, const QString& x) {
            vistas.push_back({QStringLiteral("pergunta"), ti, x});
            return resposta;
        };
        // Address and certificate file both come from the fake, so the lookup goes to it and not
        // to a public service.
        f->KvCEP1().SetEndereco(cep.Endereco());
        f->KvCEP1().SetArquivoCA(cep.arquivoCA);
        f->KvCEP1().SetTimeOut(3000);
        f->show();
        return f;
    }
    // The handler keeps the pointer and not a copy of the text, so tipo must outlive the form. The
    // callers pass string literals.
    std::function<void(const QString&, const QString&)> guardar(const char* tipo)
    {
        return [this, tipo](const QString& ti, const QString& x) {
            vistas.push_back({QString::fromLatin1(tipo), ti, x});
        };
    }
    // Reads the dataset and not the widget, which shows whether the control really passed its
    // value to the row.
    QString campo(const char* nome) { return t().campo(QString::fromLatin1(nome)).comoTexto(); }
    // Types key by key so that the field's mask sees each character; setText would skip the key
    // handling. An empty text just clears the field. editingFinished is emitted by hand because
    // the focus does not leave the field here.
    static void digitar(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
        emit e->editingFinished();
    }
    // The item must match in full, as in "RIO DE JANEIRO - RJ". With no match the selection stays
    // as it was and nothing fails here; with duplicates the last one wins.
    static void escolher(TCampoListaDB* l, const QString& item)
    {
        for (int i = 0; i < l->Itens().size(); ++i)
            if (l->Itens().at(i) == item)
                l->SetItemIndex(i);
    }
    // Asks the form and not the application: a window remembers which child was given the focus
    // even while it is not the active window.
    static QString foco(QWidget* form)
    {
        QWidget* w = form->focusWidget();
        return w ? w->objectName() : QString();
    }
    // Everything the save asks for, but what the case leaves out.
    void preencher(TfrmCadTransp& f, const QStringList& sem = {})
    {
        // The person's kind goes first because the document field's mask depends on it: eleven
        // digits come out as 111.444.777-35 for a physical person.
        if (!sem.contains(QStringLiteral("DBComboBox1")))
            escolher(f.DBComboBox1, kFisica);
        const std::pair<QLineEdit*, const char*> campos[] = {
            {f.edtCNPJ, "11144477735"},
            {f.edtNome, "JOAO TRANSPORTES"},
            {f.edtEndereco, "RUA A"},
            {f.edtBairro, "CENTRO"},
        };
        // The names in sem are compared with the object names, so they must be spelled as the
        // widgets are named in the form.
        for (const auto& [e, texto] : campos)
            if (!sem.contains(e->objectName()))
                digitar(e, QString::fromLatin1(texto));
        if (!sem.contains(QStringLiteral("cbCidade")))
            escolher(f.cbCidade, QStringLiteral("RIO DE JANEIRO - RJ"));
        if (!sem.contains(QStringLiteral("cbUF")))
            escolher(f.cbUF, QStringLiteral("RJ"));
    }
    qint64 transportadoras() { return linhas(QStringLiteral("TRANSPORTADORA")); }

    ServicoCepFalso cep;
    // Boxes in the order they appeared. Tests that open the form more than once clear it between
    // rounds.
    std::vector<Caixa> vistas;
    bool resposta = true;
};

// Each case but the last leaves out the field under test and the one checked after it. Without
// edtNome and edtEndereco, for example, only the message about the name may appear, which proves
// the order of the checks.
TEST_F(CadTransp, ConferenciasNaOrdemComOFoco)
{
    struct Caso {
        QStringList sem;
        const char* texto;
        const char* foco;
    };
    const Caso casos[] = {
        {{"DBComboBox1", "edtCNPJ"}, "Escolha se a transportadora é pessoa física ou jurídica.", "DBComboBox1"},
        {{"edtCNPJ", "edtNome"}, "Digite o CPF ou o CNPJ.", "edtCNPJ"},
        {{"edtNome", "edtEndereco"}, "Digite o nome do proprietário.", "edtNome"},
        {{"edtEndereco", "edtBairro"}, "Digite o endereço.", "edtEndereco"},
        {{"edtBairro", "cbCidade"}, "Digite o bairro.", "edtBairro"},
        {{"cbCidade", "cbUF"}, "Escolha a cidade.", "cbCidade"},
        {{"cbUF"}, "Escolha a UF.", "cbUF"},
    };
    const qint64 antes = transportadoras();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        vistas.clear();
        auto f = mostrar();
        preencher(*f, c.sem);
        // The focus starts on the save button, so finding it on the missing field afterwards shows
        // that the refused save moved it.
        f->btnGravar->setFocus();
        QTest::keyClick(f.get(), Qt::Key_F5);
        // Exactly one box: a second would mean that the save went on checking after the first
        // failure.
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vistas[0].titulo, QStringLiteral("Falta preencher"));
        EXPECT_EQ(vistas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(foco(f.get()), QString::fromLatin1(c.foco));
        // A refused save leaves the form open and the row still in insertion, so the user can
        // complete it.
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(t().editando());
        f->cxSairClick();
    }
    // Compared after all the cases, so a row written by a refused save or by leaving the form
    // would show up here.
    EXPECT_EQ(transportadoras(), antes);
}

TEST_F(CadTransp, DocumentosConferidosAoGravar)
{
    // These two checks hold up the table below: the CNPJ with letters and the SP registration are
    // valid by themselves, so a refusal comes from changed check digits or from the wrong state.
    ASSERT_TRUE(TKvValidador::ValidarCNPJ(QStringLiteral("12ABC34501DE35")).isEmpty());
    ASSERT_TRUE(TKvValidador::ValidarIE(QStringLiteral("110042490114"), QStringLiteral("SP")).isEmpty());
    struct Caso {
        const char* pessoa;
        const char* documento; // as typed, through the kind's mask
        const char* ie;
        const char* guardado; // empty: refused with the validator's message
    };
    // The refused documents are valid ones with the last two digits set to 00. For 111444777 the
    // first CPF sum is 162, which leaves 8 over 11 and gives 11 - 8 = 3; the second is 204, which
    // leaves 6 and gives 5. Hence 35 passes and 00 does not.
    const Caso casos[] = {
        {"FÍSICA", "00000000000", "", "000.000.000-00"}, // the placeholder is not checked
        {"FÍSICA", "11144477735", "", "111.444.777-35"},
        {"FÍSICA", "11144477700", "", ""},
        {"JURÍDICA", "12abc34501de35", "", "12.ABC.345/01DE-35"}, // letters through the mask, upper case
        {"JURÍDICA", "12ABC34501DE00", "", ""},
        {"JURÍDICA", "00000000000000", "", "00.000.000/0000-00"},
        {"JURÍDICA", "12ABC34501DE35", "110042490114", ""}, // a registration of SP for a carrier of RJ
        {"JURÍDICA", "12ABC34501DE35", "ISENTO", "12.ABC.345/01DE-35"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.documento) + " " + c.ie);
        vistas.clear();
        auto f = mostrar();
        // The document is left out because the kind is chosen again on the next line, and the
        // number has to be typed through that kind's mask.
        preencher(*f, {QStringLiteral("edtCNPJ")});
        escolher(f->DBComboBox1, QString::fromUtf8(c.pessoa));
        digitar(f->edtCNPJ, QString::fromLatin1(c.documento));
        digitar(f->edtIE, QString::fromLatin1(c.ie));
        const qint64 antes = transportadoras();
        const QString guardado = QString::fromUtf8(c.guardado);
        if (guardado.isEmpty()) {
            // Without a registration the document is what must be refused, by the validator of the
            // chosen kind; with one, the registration is, against the UF that preencher set to RJ.
            // The values come from the row, after the masks, as the save sees them.
            const QString recusa = QString::fromUtf8(c.ie).isEmpty()
                                       ? campo("PESSOA") == kFisica ? TKvValidador::ValidarCPF(campo("CNPJ"))
                                                                    : TKvValidador::ValidarCNPJ(campo("CNPJ"))
                                       : TKvValidador::ValidarIE(campo("IE"), campo("UF"));
            ASSERT_FALSE(recusa.isEmpty());
            // The handler is called directly so that its exception reaches this catch. Sent as a
            // key press it would have to cross Qt's event dispatch, which does not support
            // exceptions.
            try {
                f->cxGravarClick();
                ADD_FAILURE() << "saved";
            } catch (const Exception& e) {
                EXPECT_EQ(MensagemDaExcecao(e), recusa);
            }
            // The focus goes to the document even when the registration was the one refused.
            EXPECT_EQ(foco(f.get()), QStringLiteral("edtCNPJ"));
            EXPECT_TRUE(t().editando());
            EXPECT_EQ(transportadoras(), antes);
            f->cxSairClick();
        } else {
            f->cxGravarClick();
            // The text after << is evaluated only when the check fails, that is, when vistas has
            // an element; back() on an empty vector would be undefined.
            EXPECT_TRUE(vistas.empty()) << vistas.back().texto.toStdString();
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(transportadoras(), antes + 1);
            // Rows saved by earlier cases stay in the table, so the highest code picks the one
            // just written. The document is stored with its punctuation.
            EXPECT_EQ(ler(QStringLiteral("select CNPJ from TRANSPORTADORA where CODIGO = (select max(CODIGO) from "
                                         "TRANSPORTADORA)"))
                          .comoTexto(),
                      guardado);
        }
    }
}

TEST_F(CadTransp, GravaComCodigoEmpresaECidadeDaLista)
{
    auto f = mostrar();
    preencher(*f);
    digitar(f->DBEdit22, QString()); // the nickname left empty takes the owner's name
    EXPECT_EQ(campo("APELIDO"), QStringLiteral("JOAO TRANSPORTES"));
    digitar(f->DBEdit22, QStringLiteral("JT"));
    EXPECT_EQ(campo("APELIDO"), QStringLiteral("JT"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_TRUE(vistas.empty()) << vistas.back().texto.toStdString();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // In SQL a null in a concatenation makes the whole result null, so this one comparison also
    // proves that none of the eight columns was left null. The list item "RIO DE JANEIRO - RJ" is
    // stored as the bare city name plus its code.
    EXPECT_EQ(ler(QStringLiteral("select CODIGO || '|' || EMPRESA || '|' || ATIVO || '|' || NOME || '|' || APELIDO || "
                                 "'|' || CIDADE || '|' || COD_CIDADE || '|' || UF from TRANSPORTADORA"))
                  .comoTexto(),
              QStringLiteral("1|1|S|JOAO TRANSPORTES|JT|RIO DE JANEIRO|3304557|RJ"));
    EXPECT_FALSE(dados->Transacao().ativa()); // committed
}

TEST_F(CadTransp, CepPreencheEnderecoCidadeUFEOsDoisCodigos)
{
    cep.Conhecer("01310100", kAugusta);
    auto f = mostrar();
    // A well-formed code that the fake was not told about, so the lookup itself works and finds
    // nothing.
    digitar(f->edtCEP, QStringLiteral("99999999"));
    f->edtCEP->setFocus();
    QTest::keyClick(f->edtCEP, Qt::Key_F2);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Nada encontrado"));
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Nenhum Endereço encontrado"));
    EXPECT_TRUE(campo("ENDERECO").isEmpty());

    vistas.clear();
    digitar(f->edtCEP, QStringLiteral("01310100"));
    // The button this time, where the first lookup used F2 in the field: both ways must fill the
    // same fields.
    f->BitBtn2->Click();
    EXPECT_TRUE(vistas.empty()) << vistas.back().texto.toStdString();
    EXPECT_TRUE(f->BitBtn2->isEnabled());
    EXPECT_EQ(f->edtEndereco->text(), QStringLiteral("RUA AUGUSTA"));
    EXPECT_EQ(f->edtBairro->text(), QStringLiteral("CONSOLAÇÃO"));
    EXPECT_EQ(campo("CIDADE"), QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(f->cbUF->Texto(), QStringLiteral("SP"));
    EXPECT_EQ(f->edtCodCidade->text(), QStringLiteral("3550308")); // the city table's, not the service's 3550309
    EXPECT_EQ(f->cbCidade->Texto(), QStringLiteral("SÃO PAULO - SP"));

    // A city the program's table does not know keeps the service's code.
    cep.Conhecer("69900000", R"({"enderecos": [{"cep": "69900000", "tipoLogradouro": "", "logradouro": "Rua Um",
        "bairro": "Centro", "cidade": "Rio Branco", "ibge": "1200401", "uf": "AC"}]})");
    digitar(f->edtCEP, QStringLiteral("69900000"));
    QTest::keyClick(f->edtCEP, Qt::Key_F2);
    // "Rua Um" arrives with an empty street type and is stored in upper case, without a leading
    // blank where the type would have been.
    EXPECT_EQ(campo("ENDERECO"), QStringLiteral("RUA UM"));
    EXPECT_EQ(campo("COD_CIDADE"), QStringLiteral("1200401"));

    // A lookup that cannot be made shows "Falha" and keeps the row.
    f->KvCEP1().SetEndereco(QString());
    f->BitBtn2->Click();
    ASSERT_FALSE(vistas.empty());
    EXPECT_EQ(vistas.back().titulo, QStringLiteral("Falha"));
    EXPECT_EQ(campo("CEP"), QStringLiteral("69900000"));
    // The button comes back after a failure as well, so the user can try again.
    EXPECT_TRUE(f->BitBtn2->isEnabled());
}

TEST_F(CadTransp, BuscaDeCNPJ)
{
    // Records each number that reaches the registry's binding. While it is empty, the search
    // stopped before asking.
    QStringList pedidos;
    LigacoesCadTransp().BuscaCNPJ = [&pedidos](const QString& cnpj) {
        pedidos << cnpj;
        // Filled by position: name, street, number, district, city, UF and postal code. The mixed
        // case, the lower-case "sp" and the hyphen are all normalised before they reach the row.
        return TRespostaCNPJ{QStringLiteral("Transportes Alfa Ltda"),
                             QStringLiteral("Rua Augusta"),
                             QStringLiteral("100"),
                             QStringLiteral("Consolação"),
                             QStringLiteral("São Paulo"),
                             QStringLiteral("sp"),
                             QStringLiteral("01310-100")};
    };
    auto f = mostrar();
    // A physical person only warns.
    escolher(f->DBComboBox1, kFisica);
    digitar(f->edtCNPJ, QStringLiteral("11144477735"));
    f->edtCNPJ->setFocus();
    QTest::keyClick(f->edtCNPJ, Qt::Key_F2);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Não é possivel buscar informações de pessoas físicas!"));
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(campo("NOME").isEmpty());

    // An invalid CNPJ never reaches the registry.
    escolher(f->DBComboBox1, kJuridica);
    digitar(f->edtCNPJ, QStringLiteral("12ABC34501DE00"));
    EXPECT_THROW(f->btnBuscaCNPJClick(), Exception);
    EXPECT_TRUE(pedidos.isEmpty());

    digitar(f->edtCNPJ, QStringLiteral("12ABC34501DE35"));
    f->btnBuscaCNPJClick();
    // The registry receives the bare 14 characters, although the field's mask turns them into
    // 12.ABC.345/01DE-35.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("12ABC34501DE35")});
    // The answer carries no city code: 3550308 comes from the CIDADE row seeded in SetUp, found by
    // the city's name and state.
    EXPECT_EQ(campo("NOME") + u'|' + campo("ENDERECO") + u'|' + campo("NUMERO") + u'|' + campo("BAIRRO") + u'|'
                  + campo("CIDADE") + u'|' + campo("UF") + u'|' + campo("CEP") + u'|' + campo("COD_CIDADE"),
              QStringLiteral("TRANSPORTES ALFA LTDA|RUA AUGUSTA|100|CONSOLAÇÃO|SÃO PAULO|SP|01310100|3550308"));

    // Unbound, the search says so in words.
    LigacoesCadTransp() = {};
    try {
        f->btnBuscaCNPJClick();
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(MensagemDaExcecao(e).contains(QStringLiteral("não está disponível"))) << e.what();
    }
}

TEST_F(CadTransp, MotoristaNovoGravaAntesATransportadora)
{
    auto f = mostrar();
    preencher(*f);
    // The table must start empty, since the checks below expect the carrier to get code 1.
    ASSERT_EQ(transportadoras(), 0);
    f->grdMotoristas->setFocus();
    // Down on the empty grid begins a new driver. The driver's row needs the carrier's code, so
    // the carrier being inserted is saved first, without the user pressing save.
    QTest::keyClick(f->grdMotoristas, Qt::Key_Down);
    auto& m = dados->Conjuntos().qryMotorista;
    ASSERT_TRUE(m.editando());
    EXPECT_FALSE(t().editando());
    EXPECT_EQ(transportadoras(), 1);
    EXPECT_EQ(m.campo(QStringLiteral("FK_TRANSPORTADORA")).comoInteiro(), 1);
    m.campo(QStringLiteral("NOME")).definir(QVariant(QStringLiteral("JOSE")));
    m.campo(QStringLiteral("CPF")).definir(QVariant(QStringLiteral("11144477735")));
    m.gravar();
    EXPECT_EQ(ler(QStringLiteral("select FK_TRANSPORTADORA || '|' || NOME from TRANSPORTADORA_MOTORISTA")).comoTexto(),
              QStringLiteral("1|JOSE"));
    // The carrier saved on this path gets its company and active flag just as it does through F5.
    EXPECT_EQ(ler(QStringLiteral("select NOME || '|' || EMPRESA || '|' || ATIVO from TRANSPORTADORA where CODIGO = 1"))
                  .comoTexto(),
              QStringLiteral("JOAO TRANSPORTES|1|S"));
    // The grid shows the name and the CPF only.
    EXPECT_EQ(f->grdMotoristas->ColunaDoCampo(QStringLiteral("NOME"))->Titulo(), QStringLiteral("Nome"));
}

TEST_F(CadTransp, EscPergunta)
{
    // Inserted without BAIRRO, so a null in that column at the end proves that the typed "LAPA"
    // was discarded.
    exec(QStringLiteral("insert into TRANSPORTADORA (CODIGO, EMPRESA, NOME, PESSOA, CNPJ) values "
                        "(7, 1, 'RAPIDO', 'JURÍDICA', '12.ABC.345/01DE-35')"));
    resposta = false;
    auto f = mostrar(7);
    EXPECT_EQ(f->edtCNPJ->text(), QStringLiteral("12.ABC.345/01DE-35")); // shown through the legal person's mask
    digitar(f->edtBairro, QStringLiteral("LAPA"));
    QTest::keyClick(f.get(), Qt::Key_Escape);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0].titulo, QStringLiteral("Confirmação"));
    EXPECT_EQ(vistas[0].texto, QStringLiteral("Tem Certeza de que deseja sair do cadastro de transportadoras?"));
    EXPECT_TRUE(f->isVisible());
    // Answering no keeps both the form and the text typed so far.
    EXPECT_EQ(campo("BAIRRO"), QStringLiteral("LAPA"));
    resposta = true;
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(t().editando());
    EXPECT_TRUE(ler(QStringLiteral("select BAIRRO from TRANSPORTADORA where CODIGO = 7")).nulo());
}

// With KALVO_CAPTURA_DIR set, the registry filled in as a picture.
TEST_F(CadTransp, Captura)
{
    const QString pasta = qEnvironmentVariable("KALVO_CAPTURA_DIR");
    if (pasta.isEmpty())
        GTEST_SKIP() << "KALVO_CAPTURA_DIR not set";
    auto f = mostrar();
    preencher(*f);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    // Saving does not create the folder: if it is missing, save() returns false and the test
    // fails.
    EXPECT_TRUE(f->grab().save(pasta + QStringLiteral("/cadastro-transportadora.png")));
}

} // namespace
