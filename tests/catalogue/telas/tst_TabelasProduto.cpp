// The product registry's lookup tables: their rules as tables, then the one window over each
// member's shared dataset, offscreen on a store database.

#include "LivroDeTeste.h"
#include "TabelasDeTeste.h"

#include "catalogue/telas/uFrmTabela.h"
#include "catalogue/telas/uFrmTabelaProduto.h"
#include "catalogue/telas/uTabelaIcms.h"
#include "catalogue/telas/uTabelasProduto.h"
#include "data/connection/uExecute.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// The rules, without a display.

TEST(OrdemDaTabela, TitulosAlternamADirecao)
{
    struct Passo { int coluna; int idx; const char* ordem; };
    // The window opens with "asc", which is not " ASC": the first click on the code ascends.
    const Passo passos[] = {{0, 0, " ASC"}, {0, 0, " DESC"}, {0, 0, " ASC"}, {1, 1, " ASC"}, {1, 1, " DESC"}, {0, 0, " ASC"}};
    TOrdemTabela o;
    for (const Passo& p : passos) {
        // The state carries over from click to click. A click on the sorted column turns the
        // direction round, and a click on the other one starts at ASC. That is why column 0 comes
        // back at ASC in the last step, and not at the opposite of the ASC it was left with.
        o = ClicarTitulo(o, p.coluna);
        EXPECT_EQ(o.idx, p.idx);
        EXPECT_EQ(o.vOrdem, QLatin1String(p.ordem));
    }
}

TEST(PesquisaDaTabela, FiltroOrdemEParametros)
{
    // idx is the sorted column, which is also the one searched: 0 for the code, 1 for the
    // description. The SQL is compared as exact text, including the two blanks before ASC.
    struct Caso {
        TTabelaProduto tabela;
        int idx;
        const char* texto;
        bool porParte;
        const char* sql;
        const char* parametro; // nullptr: none
    };
    using T = TTabelaProduto;
    // A code must be equal to the text, except for units, whose codes are text and match by
    // prefix: 12 gives 12%. Text that is no usable code, such as 1A or eleven nines, becomes 1 =
    // 0, so the list comes back empty with no parameter to bind. No text at all lists everything.
    const Caso casos[] = {
        {T::Grupo, 0, "", false, "select * from GRUPO order by codigo  ASC", nullptr},
        {T::Grupo, 0, " 12 ", false, "select * from GRUPO where CODIGO = :CODIGO order by codigo  ASC", "12"},
        {T::Marca, 0, "1A", false, "select * from MARCA where 1 = 0 order by codigo  ASC", nullptr},
        {T::Principio, 0, "99999999999", false, "select * from PRINCIPIO_ATIVO where 1 = 0 order by codigo  ASC", nullptr},
        {T::Unidade, 0, "12", false, "select * from UNIDADE where CODIGO like :TEXTO order by codigo  ASC", "12%"},
        {T::Grupo, 1, "CAL", true, "select * from GRUPO where DESCRICAO like :TEXTO order by descricao  ASC", "%CAL%"},
        {T::Grupo, 1, "CAL", false, "select * from GRUPO where DESCRICAO like :TEXTO order by descricao  ASC", "CAL%"},
        {T::Marca, 1, "CAL", true, "select * from MARCA where DESCRICAO like :TEXTO order by descricao  ASC", "%CAL%"},
        // Ingredients and units always search from the start.
        {T::Principio, 1, "CAL", true, "select * from PRINCIPIO_ATIVO where DESCRICAO like :TEXTO order by descricao  ASC", "CAL%"},
        {T::Unidade, 1, "CAL", true, "select * from UNIDADE where DESCRICAO like :TEXTO order by descricao  ASC", "CAL%"},
        {T::Grupo, 1, "O' OR 1=1 --", false, "select * from GRUPO where DESCRICAO like :TEXTO order by descricao  ASC", "O' OR 1=1 --%"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        TOrdemTabela o;
        o.idx = c.idx;
        o.vOrdem = kAsc;
        const TPesquisaTabela p = MontarPesquisa(MembroDaTabela(c.tabela), o, QString::fromUtf8(c.texto), c.porParte);
        EXPECT_EQ(p.sql, QString::fromUtf8(c.sql));
        if (c.parametro) {
            ASSERT_EQ(p.parametros.size(), 1u);
            EXPECT_EQ(p.parametros[0].second.toString(), QString::fromUtf8(c.parametro));
        } else {
            EXPECT_TRUE(p.parametros.empty());
        }
    }
}

TEST(CadastroDaTabela, ConferenciasAntesDeGravar)
{
    struct Caso { TTabelaProduto tabela; const char* sigla; const char* nome; const char* titulo; const char* campo; };
    using T = TTabelaProduto;
    // Blanks at the ends do not count: two blanks are an empty name, and " CX  " is five
    // characters long but two after trimming, within the limit of three. CAIX has four and is
    // refused. Groups are not asked for a sigla, so their empty one is no fault.
    const Caso casos[] = {
        {T::Grupo, "", "  ", "Falta preencher", "nome"},
        {T::Grupo, "", "BEBIDAS", "", ""},
        {T::Unidade, "UN", "UNIDADE", "", ""},
        {T::Unidade, " UN ", "", "Falta preencher", "nome"},
        {T::Unidade, "  ", "UNIDADE", "Falta preencher", "sigla"},
        {T::Unidade, "CAIX", "CAIXA", "Sigla longa demais", "sigla"},
        {T::Unidade, " CX  ", "CAIXA", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.sigla) + "|" + c.nome);
        const TFalhaCadastro f = ConferirCadastro(MembroDaTabela(c.tabela), QString::fromUtf8(c.sigla), QString::fromUtf8(c.nome));
        EXPECT_EQ(f.titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(f.campo, QLatin1String(c.campo));
    }
    EXPECT_EQ(ConferirCadastro(MembroDaTabela(T::Marca), {}, {}).texto, QStringLiteral("Digite o Descrição!"));
    EXPECT_EQ(ConferirCadastro(MembroDaTabela(T::Unidade), {}, QStringLiteral("X")).texto, QStringLiteral("Digite a Sigla !"));
}

TEST(BuscaDaTabela, SoDigitosNoCodigoForaDasUnidades)
{
    const TMembroTabela& grupo = MembroDaTabela(TTabelaProduto::Grupo);
    const TMembroTabela& unidade = MembroDaTabela(TTabelaProduto::Unidade);
    // Backspace, tab, return and escape (27) arrive as characters too, so the digit filter must
    // let them through or those keys would stop working in the code search.
    for (QChar c : {QChar(u'7'), QChar(u'\b'), QChar(u'\t'), QChar(u'\r'), QChar(27)})
        EXPECT_TRUE(TeclaAceitaNaBusca(grupo, 0, c)) << int(c.unicode());
    for (QChar c : {QChar(u'A'), QChar(u' '), QChar(u'-'), QChar(u',')})
        EXPECT_FALSE(TeclaAceitaNaBusca(grupo, 0, c)) << int(c.unicode());
    EXPECT_TRUE(TeclaAceitaNaBusca(grupo, 1, u'A'));
    EXPECT_TRUE(TeclaAceitaNaBusca(unidade, 0, u'K'));
    EXPECT_EQ(FundoDaLinha(1), QColor(231, 236, 241));
    EXPECT_EQ(FundoDaLinha(2), QColor(245, 248, 250));
}

TEST(TabelaIcms, TextoDeReferencia)
{
    // The path of the expected text comes from the environment. The file is opened without text
    // mode, so its line ends reach the comparison unchanged and must match those of
    // TextoTabelaIcms.
    QFile golden(qEnvironmentVariable("KALVO_GOLDEN_ICMS"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(TextoTabelaIcms(), QString::fromUtf8(golden.readAll()));
}

// The window on a store database.

TEST_F(TabelaNaTela, OrdemAoAbrirENosTitulos)
{
    // The codes sort as numbers: as text the order would be 12, 120, 3, 40, 7.
    auto f = mostrar(TTabelaProduto::Grupo);
    EXPECT_EQ(codigos(f->Dados()), (QStringList{"3", "7", "12", "40", "120"}));
    EXPECT_EQ(f->lblLoc->text(), QStringLiteral("F6 | Localizar <<Código>>"));
    const int colCodigo = 0;
    EXPECT_EQ(f->DBGrid1->model()->headerData(colCodigo, Qt::Horizontal).toString(), QStringLiteral(">>Código"));
    // The window already opened sorted by code ascending, so this click on the same title turns
    // the order to descending.
    f->DBGrid1TitleClick(0);
    EXPECT_EQ(codigos(f->Dados()), (QStringList{"120", "40", "12", "7", "3"}));
    f->DBGrid1TitleClick(1);
    EXPECT_EQ(codigos(f->Dados()), (QStringList{"3", "12", "7", "40", "120"}));
    EXPECT_EQ(f->lblLoc->text(), QStringLiteral("F6 | Localizar <<Descrição>>"));
    // Only the code and the description are shown.
    int visiveis = 0;
    for (int c = 0; c < f->DBGrid1->model()->columnCount(); ++c)
        visiveis += f->DBGrid1->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(visiveis, 2);

    // The ingredients list at first without the title click: stored titles, plain label.
    auto p = mostrar(TTabelaProduto::Principio);
    EXPECT_EQ(codigos(p->Dados()), (QStringList{"12", "125"}));
    EXPECT_EQ(p->lblLoc->text(), QStringLiteral("Localizar (F6)"));
}

TEST_F(TabelaNaTela, CodigoDozeEmCadaTabela)
{
    struct Caso { TTabelaProduto tabela; QStringList achados; };
    const Caso casos[] = {
        {TTabelaProduto::Grupo, {"12"}},
        {TTabelaProduto::Marca, {"12"}},
        {TTabelaProduto::Principio, {"12"}},
        {TTabelaProduto::Unidade, {"12", "123"}},
    };
    for (const Caso& c : casos) {
        auto f = mostrar(c.tabela);
        SCOPED_TRACE(f->objectName().toStdString());
        // The ingredients window opens without a title click, so the code title is clicked first
        // to make the search run on the code.
        if (c.tabela == TTabelaProduto::Principio)
            f->DBGrid1TitleClick(0);
        // Group code 120 begins with 12 but must stay out, as group codes match exactly; units
        // match by prefix, so 12 also finds 123.
        QTest::keyClicks(f->edtLoc, QStringLiteral("12"));
        EXPECT_EQ(codigos(f->Dados()), c.achados);
    }
}

TEST_F(TabelaNaTela, DescricaoPorParteOuPeloInicio)
{
    for (const char* porParte : {"S", "N"}) {
        SCOPED_TRACE(porParte);
        exec(QStringLiteral("update EMPRESA set PESQUISA_POR_PARTE = '%1'").arg(QLatin1String(porParte)));
        // An open dataset keeps the row it has read, so it is closed and opened again to bring in
        // the flag just written before the window searches by it.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        auto f = mostrar(TTabelaProduto::Grupo);
        f->DBGrid1TitleClick(1);
        QTest::keyClicks(f->edtLoc, QStringLiteral("cal"));
        EXPECT_EQ(f->edtLoc->text(), QStringLiteral("CAL"));
        // CAL is the start of the description of 12 and lies further inside that of 7, so 7
        // appears only when searching by part.
        EXPECT_EQ(codigos(f->Dados()), (*porParte == 'S' ? QStringList{"12", "7"} : QStringList{"12"}));
    }
    auto f = mostrar(TTabelaProduto::Grupo);
    // Letters never reach a code search; a quote in a description is only a parameter.
    QTest::keyClicks(f->edtLoc, QStringLiteral("1a2"));
    EXPECT_EQ(f->edtLoc->text(), QStringLiteral("12"));
    f->DBGrid1TitleClick(1);
    buscar(*f, QStringLiteral("O'R"));
    EXPECT_EQ(codigos(f->Dados()), QStringList{"40"});
    // As a parameter this text is just a piece of a description that no group has, so the list is
    // empty and its quotes change nothing in the query.
    buscar(*f, QStringLiteral("' OR ''='"));
    EXPECT_TRUE(f->Dados().vazio());
}

TEST_F(TabelaNaTela, GravarNovoEAlterado)
{
    auto f = mostrar(TTabelaProduto::Grupo);
    tecla(f->edtLoc, Qt::Key_F2);
    ASSERT_TRUE(f->NoCadastro());
    // The number proposed is the highest code plus one: 120 gives 121.
    EXPECT_EQ(f->edtCodigo->text(), QStringLiteral("121"));
    EXPECT_EQ(f->focusWidget(), f->edtNome);
    tecla(f->edtNome, Qt::Key_F5);
    EXPECT_EQ(vistas, QStringList{QStringLiteral("aviso Falta preencher/Digite o Descrição!")});
    EXPECT_TRUE(f->NoCadastro());
    EXPECT_EQ(f->focusWidget(), f->edtNome);
    f->edtNome->setText(QStringLiteral(" LIMPEZA "));
    tecla(f->edtNome, Qt::Key_F5);
    EXPECT_FALSE(f->NoCadastro());
    EXPECT_EQ(f->focusWidget(), f->edtLoc);
    // Committed with its company and active, under the number shown.
    EXPECT_EQ(texto("select DESCRICAO || '|' || ATIVO || '|' || EMPRESA from GRUPO where CODIGO = 121"),
              QStringLiteral("LIMPEZA|S|1"));

    auto u = mostrar(TTabelaProduto::Unidade);
    EXPECT_EQ(u->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral(">>Sigla"));
    tecla(u->edtLoc, Qt::Key_F2);
    EXPECT_EQ(u->focusWidget(), u->edtCodigo);
    QTest::keyClicks(u->edtCodigo, QStringLiteral("cxa1"));
    EXPECT_EQ(u->edtCodigo->text(), QStringLiteral("cxa")); // the edit holds three
    u->edtNome->setText(QStringLiteral("CAIXA"));
    tecla(u->edtNome, Qt::Key_F5);
    // The edit still read cxa in small letters; the key is stored in capitals.
    EXPECT_EQ(texto("select DESCRICAO from UNIDADE where CODIGO = 'CXA'"), QStringLiteral("CAIXA"));

    // A brand edit: the focus first on "Ativo", and the flag saved.
    auto m = mostrar(TTabelaProduto::Marca);
    // F3 edits the dataset's current row, so brand 121 is made current first.
    ASSERT_TRUE(m->Dados().localizar(QStringLiteral("CODIGO"), 121));
    tecla(m->DBGrid1, Qt::Key_F3);
    ASSERT_TRUE(m->NoCadastro());
    EXPECT_EQ(m->focusWidget(), m->chkAtivo);
    m->chkAtivo->setChecked(false);
    tecla(m->chkAtivo, Qt::Key_F5);
    EXPECT_EQ(texto("select ATIVO from MARCA where CODIGO = 121"), QStringLiteral("N"));
}

TEST_F(TabelaNaTela, PrincipioPerguntaAntesDeSairDoCadastro)
{
    auto f = mostrar(TTabelaProduto::Principio);
    EXPECT_TRUE(f->bbNovo->isVisible()); // no rights are checked here
    tecla(f->edtLoc, Qt::Key_F2);
    f->edtNome->setText(QStringLiteral("IBUPROFENO"));
    // The answer the next question gets. With no, the form stays open; with yes, the dataset must
    // leave edit mode and the table keep its 2 rows, so IBUPROFENO is dropped.
    resposta = false;
    tecla(f->edtNome, Qt::Key_Escape);
    EXPECT_EQ(vistas, QStringList{QStringLiteral("pergunta Confirmação/Tem Certeza de que deseja sair do cadastro de Princípio?")});
    EXPECT_TRUE(f->NoCadastro());
    resposta = true;
    tecla(f->edtNome, Qt::Key_Escape);
    EXPECT_FALSE(f->NoCadastro());
    EXPECT_FALSE(f->Dados().editando());
    EXPECT_EQ(linhas(QStringLiteral("PRINCIPIO_ATIVO")), 2);
    // From the list ESC closes.
    tecla(f->edtLoc, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(TabelaNaTela, DireitosDeIncluirEAlterar)
{
    struct Caso { TTabelaProduto tabela; int tela; };
    const Caso casos[] = {{TTabelaProduto::Grupo, 1}, {TTabelaProduto::Marca, 2}, {TTabelaProduto::Unidade, 3}};
    for (const Caso& c : casos) {
        negar("INCLUIR", c.tela);
        auto f = mostrar(c.tabela);
        SCOPED_TRACE(f->objectName().toStdString());
        EXPECT_EQ(texto(QStringLiteral("select GRUPO from TELAS where TELA = '%1'").arg(QLatin1String(f->Membro().menu))),
                  f->objectName());
        EXPECT_FALSE(f->bbNovo->isVisible());
        EXPECT_TRUE(f->bbAlterar->isVisible());
        // A hidden button does not by itself stop its key, so F2 is tried as well and must open
        // neither the form nor an insert in the dataset.
        tecla(f->edtLoc, Qt::Key_F2);
        EXPECT_FALSE(f->NoCadastro());
        EXPECT_FALSE(f->Dados().editando());

        negar("EDITAR", c.tela);
        // The window is opened anew after the second denial, so its buttons are set from the
        // rights as they stand by then.
        f = mostrar(c.tabela);
        EXPECT_FALSE(f->bbAlterar->isVisible());
        tecla(f->DBGrid1, Qt::Key_F3);
        // A double click on a row is another way into editing besides F3, so it must be refused
        // too when EDITAR is denied.
        QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, f->DBGrid1->visualRect(f->DBGrid1->model()->index(0, 0)).center());
        EXPECT_FALSE(f->NoCadastro());
        EXPECT_FALSE(f->Dados().editando());
    }
}

TEST_F(TabelaNaTela, CtrlDeleteNaoExclui)
{
    for (TTabelaProduto t : {TTabelaProduto::Grupo, TTabelaProduto::Marca, TTabelaProduto::Principio, TTabelaProduto::Unidade}) {
        auto f = mostrar(t);
        SCOPED_TRACE(f->objectName().toStdString());
        // The window opens with the whole table listed, so one number serves for both the dataset
        // and the table. The second check would catch a row deleted in the database while the list
        // still showed it.
        const int antes = f->Dados().quantidade();
        tecla(f->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        tecla(f->edtLoc, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(f->Dados().quantidade(), antes);
        EXPECT_EQ(linhas(QLatin1String(f->Membro().tabelaSql)), antes);
    }
}

TEST_F(TabelaNaTela, LinhaDeixadaEAEscolha)
{
    auto f = mostrar(TTabelaProduto::Grupo);
    // From the search box, Down moves the list: it starts on 3, then goes to 7 and to 12.
    tecla(f->edtLoc, Qt::Key_Down);
    tecla(f->edtLoc, Qt::Key_Down);
    f->close();
    f.reset();
    // The dataset belongs to dados, not to the window, so it must outlive the window, still open
    // and on the row the user left.
    db::ConsultaDados& q = dados->Conjuntos().qryGrupo;
    ASSERT_TRUE(q.ativo());
    EXPECT_EQ(q.campo(QStringLiteral("CODIGO")).comoInteiro(), 12);
}

TEST_F(TabelaNaTela, ImpressaoVaziaENaImpressora)
{
    auto f = mostrar(TTabelaProduto::Marca);
    QTest::keyClicks(f->edtLoc, QStringLiteral("999"));
    ASSERT_TRUE(f->Dados().vazio());
    tecla(f->edtLoc, Qt::Key_F4);
    EXPECT_EQ(vistas, QStringList{QStringLiteral("info Nada encontrado/Informações não encontradas!")});

    // The shipped layouts, in this program folder's "Relatorio".
    const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
    ASSERT_FALSE(origem.isEmpty());
    QDir().mkpath(pasta->arquivo(QStringLiteral("Relatorio")));
    for (const QString& n : QDir(origem).entryList({QStringLiteral("Rel*.json")}))
        QFile::copy(origem + u'/' + n, pasta->arquivo(QStringLiteral("Relatorio/")) + n);
    CatalogoPdfDeTeste catalogo;
    catalogo.pasta = pasta->caminho();
    for (TTabelaProduto t : {TTabelaProduto::Grupo, TTabelaProduto::Marca, TTabelaProduto::Principio, TTabelaProduto::Unidade}) {
        auto g = mostrar(t);
        SCOPED_TRACE(g->objectName().toStdString());
        // The file from the previous table is removed, or a print that failed would be checked
        // against the old PDF and could pass.
        QFile::remove(pasta->arquivo(QStringLiteral("Laser.pdf")));
        // The preview is replaced by a direct print to a test printer whose output is Laser.pdf.
        // The lambda keeps a reference to catalogo, which is declared outside the loop and so
        // outlives each window.
        g->caixas.previa = [&](const TRelatorioPreparado& r, const QString&) { ImprimirNaImpressora(r, QStringLiteral("Laser"), 1, catalogo); };
        // Starting on the last row checks two things: printing leaves the dataset on the same
        // record, and the report runs to the end, as this row's description is looked for in the
        // PDF.
        g->Dados().ultimo();
        const QString ultimo = g->Dados().campo(QStringLiteral("CODIGO")).comoTexto();
        tecla(g->edtLoc, Qt::Key_F4);
        EXPECT_TRUE(g->btnImp->isEnabled());
        EXPECT_EQ(g->Dados().campo(QStringLiteral("CODIGO")).comoTexto(), ultimo); // the row is left alone
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pasta->arquivo(QStringLiteral("Laser.pdf")), QStringLiteral("-")});
        // pdftotext must be installed: if it cannot start, waitForFinished returns false and the
        // test fails here. The final dash in its arguments sends the text to the standard output
        // read below.
        ASSERT_TRUE(p.waitForFinished());
        const QString txt = QString::fromUtf8(p.readAllStandardOutput());
        const QString codigoTitulo = t == TTabelaProduto::Unidade ? QStringLiteral("Sigla") : QStringLiteral("Código");
        EXPECT_TRUE(txt.contains(codigoTitulo)) << txt.toStdString();
        EXPECT_TRUE(txt.contains(QStringLiteral("Registros: %1").arg(g->Dados().quantidade()))) << txt.toStdString();
        EXPECT_TRUE(txt.contains(g->Dados().campo(QStringLiteral("DESCRICAO")).comoTexto())) << txt.toStdString();
    }
}

TEST_F(TabelaNaTela, TabelaIcmsUmaSoSemBloquear)
{
    TFrmTabela::Mostrar();
    // Escape hides this window instead of destroying it, so the pointer stays good and the second
    // Mostrar must bring back the same object. The test deletes it at the end.
    TFrmTabela* f = TFrmTabela::Instancia();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(f->Texto(), TextoTabelaIcms());
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    TFrmTabela::Mostrar();
    EXPECT_EQ(TFrmTabela::Instancia(), f);
    EXPECT_TRUE(f->isVisible());
    delete f;
}

// The book's block run on a store from before brands and ingredients: what it adds lets the
// windows save, and the groups the store held stay.
class TabelasMigradas : public TabelaNaTela {
protected:
    void SetUp() override
    {
        // GravacaoNoBanco's SetUp is called directly, because the tables must be cut back and
        // migrated before abrir opens the store for the windows.
        GravacaoNoBanco::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        db::Conexao c;
        c.conectar(banco->parametros());
        // Takes the schema back: two tables and three GRUPO columns go. Group 5 is inserted after
        // the columns are dropped, so it has no ATIVO of its own and shows what becomes of old
        // rows.
        for (const char* sql : {"drop table MARCA", "drop table PRINCIPIO_ATIVO", "alter table GRUPO drop ATIVO, drop EMPRESA, drop BAL_CHECK",
                                "insert into GRUPO (CODIGO, DESCRICAO) values (5, 'ANTIGO')"})
            Executar(c, QString::fromLatin1(sql));
        const QString bloco = teste::BlocoDoLivro(QStringLiteral("20261216_81_tabelas"));
        ASSERT_TRUE(bloco.startsWith(QLatin1String("EXECUTE BLOCK"))) << bloco.left(80).toStdString();
        // Twice: the second run finds everything in place.
        for (int vez = 0; vez < 2; ++vez) {
            // Each run has its own transaction and commit, since Firebird makes schema changes
            // effective at commit and the second run has to see what the first one added.
            db::Transacao tr(c);
            tr.iniciar();
            c.executarImediato(bloco, &tr);
            tr.commit();
        }
        c.desconectar();
        abrir();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ) values (2, 'LOJA', 'LOJA', '12345678000195')"));
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO) values (1, 'MnGrupo', 'TfrmGrupo')"));
        exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO) values (2, 'MnMarca', 'TfrmMarca')"));
        for (int tela : {1, 2})
            exec(QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, EDITAR, INCLUIR) values (5, %1, 'S', 'S')").arg(tela));
        Dados = dados.get();
        // The company and user are set before qryEmpresa opens, and new rows carry that company:
        // the S2 read in the test is ATIVO S followed by EMPRESA 2.
        dados->idEmpresa = 2;
        dados->idUsuario = 5;
        dados->qryEmpresa().abrir();
    }
};

TEST_F(TabelasMigradas, JanelasGravamNaBaseMigrada)
{
    auto g = mostrar(TTabelaProduto::Grupo);
    EXPECT_EQ(codigos(g->Dados()), QStringList{"5"});
    tecla(g->DBGrid1, Qt::Key_F3);
    EXPECT_TRUE(g->chkAtivo->isChecked()); // a group from before counts as active
    tecla(g->edtNome, Qt::Key_Escape);
    // Group 5 holds the highest code, so the new one gets 6.
    tecla(g->edtLoc, Qt::Key_F2);
    g->edtNome->setText(QStringLiteral("NOVO"));
    tecla(g->edtNome, Qt::Key_F5);
    EXPECT_EQ(texto(QStringLiteral("select ATIVO || EMPRESA from GRUPO where CODIGO = 6")), QStringLiteral("S2"));
    EXPECT_EQ(texto(QStringLiteral("select DESCRICAO from GRUPO where CODIGO = 5")), QStringLiteral("ANTIGO"));

    for (TTabelaProduto t : {TTabelaProduto::Marca, TTabelaProduto::Principio}) {
        auto f = mostrar(t);
        SCOPED_TRACE(f->objectName().toStdString());
        // SetUp dropped both tables and the block made them again, so they start empty and the
        // first code proposed must be 1.
        EXPECT_TRUE(f->Dados().vazio());
        tecla(f->edtLoc, Qt::Key_F2);
        EXPECT_EQ(f->edtCodigo->text(), QStringLiteral("1"));
        f->edtNome->setText(QStringLiteral("PRIMEIRO"));
        tecla(f->edtNome, Qt::Key_F5);
        EXPECT_EQ(texto(QStringLiteral("select DESCRICAO from %1 where CODIGO = 1").arg(QLatin1String(f->Membro().tabelaSql))),
                  QStringLiteral("PRIMEIRO"));
    }
}

} // namespace
