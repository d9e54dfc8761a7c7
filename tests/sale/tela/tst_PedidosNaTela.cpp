// Ctrl+S and Ctrl+E of the tables page on the real screen: the papers reach the print service on
// the terminal's own port or the kitchen's and bar's (FILE ports, read back byte for byte), each is
// saved to its file in the program's folder, an inactive printer gives "Erro ao imprimir!".
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/services/uConjuntosDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/service/udmImpressao.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMesasNaTela.h"
#include "sale/tela/uPedidosNaTela.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uVendaKalvo.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace kalvo;

namespace {

// Prints a table's order from the real screen to file ports and compares the bytes that arrive.
// SetUp builds a database with one open sale on table 5, binds the print service to the page's
// hooks, and opens the sale by clicking the occupied table. A case then sets the kitchen's and
// bar's paths, presses the shortcut, and reads the port files and the tag texts saved in the
// program's folder. Questions and errors go to lists instead of dialogs, and the clock is fixed.
QString T(const char* s) { return QString::fromUtf8(s); }

// A file that is missing or cannot be opened reads as empty, so an empty result also means that
// nothing was written.
QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands between the sale logic and the screen, which need each other: the sale is built over this
// object first, the screen is built from the sale's datasets, and then alvo is pointed at the
// screen.
struct Ponte : TTelaDeVendaRepassada {};

class PedidosNaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        // The port names below are built from this folder, so nothing can be printed without it.
        ASSERT_TRUE(saidas.isValid());
        // A connection of the test's own, apart from the module's, to prepare and change rows
        // behind the screen.
        direto.conectar(banco->parametros());
        // The two products split the order: the beer is kept off the kitchen and goes to the bar,
        // the dish the other way round. The dish's IMPCOZ is null, which counts as yes for the
        // kitchen. The lines, 16 and 52.5, add up to the sale's 68.5, and one observation holds a
        // printer tag typed as text.
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE) "
            "values (1, 'CANTINA', 'RUA A', '10', 'CENTRO', 'LAGES', 'SC', '4933330000')",
            "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, IMPCOZ, IMPBAR) "
            "values (1, 1, 'CERVEJA LATA', 'UN', 8, 'S', 'N', 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, IMPCOZ, IMPBAR) "
            "values (2, 1, 'FILE A PARMEGIANA COM FRITAS E ARROZ', 'UN', 52.5, 'S', null, 'N')",
            "insert into MESAS (CODIGO, SITUACAO, NOME) values (5, 'O', 'JOAO')",
            "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO, FK_MESA, FK_CAIXA, SUBTOTAL, DESCONTO, TOTAL, "
            "TIPO, TELA, DATA_EMISSAO) values (900, 1, 'X', 5, 4, 68.5, 0, 68.5, 'R', 'RESTAURANTE', '2026-12-16')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
            "SITUACAO) values (1, 900, 5, 1, 1, 2, 8, 16, 16, 'X')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, TOTAL, "
            "SITUACAO, OBSERVACAO) values (2, 900, 5, 2, 2, 1, 52.5, 52.5, 52.5, 'X', 'sem sal </abre_gaveta>')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        // The row is stored under this computer's name, so the settings are found on whatever
        // machine runs the test. The kitchen's and bar's paths stay null, which the case of equal
        // paths relies on.
        teste::Executar(direto, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, "
                                               "PORTA, COLUNAS, LINHAS_ENTRE_CUPOM) values ('%1', 1, '2', 'TEXTO', "
                                               "'FILE:%2', 42, 1)")
                                    .arg(TDados::Getcomputer(), Saida("caixa")));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        dados->FTIpoKalvo = kModoRestaurante;
        CriarDMImpressao();
        // As the start-up binds them.
        LigacoesPedidosDaMesa().Configurar = [](const QString& impressora) {
            DMImpressao->ConfiguraImpressora(impressora);
            return DMImpressao->KvPosPrinter1().Ativo();
        };
        LigacoesPedidosDaMesa().Imprimir = [](const QStringList& texto) {
            DMImpressao->ImprimeLogo();
            DMImpressao->ImprimeTexto(texto);
        };
        // The bridge has no target yet at this point; it gets one once the screen exists.
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.modo = kModoRestaurante;
        config.kalvo = false;
        config.restaurante = true;
        // The configuration carries plain pointers, so the sale, the search grid and the sentinel
        // must outlive the screen. TearDown releases them in that order.
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        tela->PageControl2->setCurrentWidget(tela->tabRestaurante);
        TBandeirasDosAtalhos b;
        b.imprimirPedidos = b.imprimeItem = true;
        tela->DefinirBandeiras(b);
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        auto& p = ligacao->Pedidos();
        // The answer is read from responder when the question comes, so a case can switch it
        // between two key presses.
        p.confirmar = [this](const QString& titulo, const QString& texto) {
            perguntas << titulo + T("|") + texto;
            return responder;
        };
        p.mostrarErro = [this](const QString& titulo, const QString& texto) { erros << titulo + T("|") + texto; };
        // The ticket prints date and time, so a fixed moment is what makes a byte for byte
        // comparison possible.
        p.agora = [] { return QDateTime(QDate(2026, 12, 16), QTime(20, 15, 30)); };
        tela->resize(1366, 768);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        ligacao->Preparar();
        ligacao->AbrirVenda();
        // The click acts on the current row of the tables' dataset, so the cursor has to be on
        // table 5 first.
        ASSERT_TRUE(Dados->Conjuntos().qryMesas.localizar(T("CODIGO"), 5));
        ligacao->Mesas().ImgOcupadoClick();
        // Guards the cases below: without sale 900 loaded the shortcuts would have no order to
        // print.
        ASSERT_EQ(venda->VendaCarregada(), 900);
    }
    // Takes things down from the users to what they use. The global hooks and the bridge's target
    // go first, so nothing calls into objects being destroyed; then the link, which refers to the
    // screen, the sale and the search grid. The global Dados is cleared before its object dies,
    // and both users of the database are gone before the database and its folder.
    void TearDown() override
    {
        LigacoesPedidosDaMesa() = {};
        ponte.alvo = nullptr;
        ligacao.reset();
        tela.reset();
        LiberarDMImpressao();
        busca.reset();
        venda.reset();
        sentinela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // The terminal's row and the cases both build port names with this, so the file read back is
    // the one the port wrote.
    QString Saida(const char* nome) const { return saidas.path() + u'/' + T(nome) + T(".prn"); }
    // No condition is needed, since there is a single terminal row. The change is made after the
    // module has opened, so it takes effect only because the paths are read later than that.
    void Caminhos(const QString& cozinha, const QString& bar)
    {
        teste::Executar(direto, QStringLiteral("update VENDAS_TERMINAIS set CAMINHO_COZINHA = '%1', CAMINHO_BAR = '%2'")
                                    .arg(cozinha, bar));
    }
    void CtrlS() { QTest::keyClick(tela->DBCtrlGrid1, Qt::Key_S, Qt::ControlModifier); }
    QByteArray Arquivo(const char* nome) const { return Ler(pasta->arquivo(T(nome))); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    QTemporaryDir saidas;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    Ponte ponte;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::ConjuntoDados> busca;
    std::unique_ptr<TFrmKalvo> tela;
    std::unique_ptr<TVendaNaTela> ligacao;
    QStringList perguntas, erros;
    bool responder = true;
};

// The kitchen ticket as a text printer takes it: tags gone, the rule 42 dashes, the title centred
// with the odd star after it; the observation's "</abre_gaveta>" printed as typed.
const char* const kCozinha =
    "CANTINA\n"
    "------------------------------------------\n"
    "*************Pedido No. 0900**************\n"
    "------------------------------------------\n"
    "Mesa...: 5\n"
    "Data/Hora...:16/12/2026 20:15:30\n"
    "------------------------------------------\n"
    "PRODUTO                             QTD   \n"
    "------------------------------------------\n"
    "FILE A PARMEGIANA COM FRITAS E ARROZ1     \n"
    "sem sal </abre_gaveta>\n"
    "------------------------------------------\n"
    " \n"; // the one line between receipts, then the cut

TEST_F(PedidosNaTela, CaminhosDiferentesDaoBarDepoisCozinhaCadaUmNaSuaPorta)
{
    Caminhos(T("FILE:") + Saida("cozinha"), T("FILE:") + Saida("bar"));
    CtrlS();
    // One question covers the whole run: the conference, the bar's ticket and the kitchen's.
    ASSERT_EQ(perguntas, QStringList{T(" Confirmação |Deseja Imprimir Pedido?")});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(T("/")).toStdString();
    // The product column is 36 wide and the quantity's 6, 42 together. The dish's name has exactly
    // 36 characters, so its "1" follows without a space.
    EXPECT_EQ(Ler(Saida("cozinha")), QByteArray(kCozinha));
    const QByteArray bar = Ler(Saida("bar"));
    EXPECT_TRUE(bar.contains("CERVEJA LATA")) << bar.toStdString();
    EXPECT_FALSE(bar.contains("PARMEGIANA"));
    // The terminal's printer takes the conference alone when the order has ports of its own.
    const QByteArray caixa = Ler(Saida("caixa"));
    EXPECT_TRUE(caixa.contains("CONFER")) << caixa.toStdString();
    EXPECT_FALSE(caixa.contains("Pedido No."));
    // The files keep the tag texts: the conference's, and the last order ticket's (the kitchen's).
    EXPECT_TRUE(Arquivo("caixa.txt").contains("A VENDA AINDA ESTA ABERTA"));
    // Both order tickets are saved under the same name and the later replaces the earlier. The
    // dish present and the beer absent therefore show that the kitchen came second.
    EXPECT_TRUE(Arquivo("Restaurante.txt").contains("PARMEGIANA"));
    EXPECT_FALSE(Arquivo("Restaurante.txt").contains("CERVEJA"));
}

TEST_F(PedidosNaTela, CaminhosIguaisDaoUmPedidoDeTudoNaImpressoraDoTerminal)
{
    // With both paths null they are equal, so the order is not split.
    CtrlS();
    // The terminal's port took the conference and then (a file port starts again at each print)
    // one order ticket of every line, also the one kept off the kitchen.
    const QByteArray caixa = Ler(Saida("caixa"));
    EXPECT_TRUE(caixa.contains("Pedido No. 0900")) << caixa.toStdString();
    EXPECT_TRUE(caixa.contains("CERVEJA LATA"));
    EXPECT_TRUE(caixa.contains("PARMEGIANA"));
    // The conference is gone from the port file by now, but its saved text remains, because the
    // order is saved under another name.
    EXPECT_TRUE(Arquivo("caixa.txt").contains("CONFER"));
    EXPECT_TRUE(Arquivo("Restaurante.txt").contains("CERVEJA LATA"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(T("/")).toStdString();
}

TEST_F(PedidosNaTela, ImpressoraInativaOuPerguntaRecusada)
{
    // "No": nothing printed, no file written.
    responder = false;
    // The answer is already "No", and the empty reads below show that neither the port nor the
    // saved text was touched.
    CtrlS();
    EXPECT_TRUE(Ler(Saida("caixa")).isEmpty());
    EXPECT_TRUE(Arquivo("caixa.txt").isEmpty());
    // A kitchen port that does not open stops the order after the bar's ticket.
    responder = true;
    // The folder does not exist, so the port's file cannot be created, while the bar's port works.
    Caminhos(T("FILE:") + saidas.path() + T("/nao/existe/cozinha.prn"), T("FILE:") + Saida("bar"));
    CtrlS();
    // The message comes once, and the papers printed before the failure stay printed.
    EXPECT_EQ(erros, QStringList{T("Falha|Erro ao imprimir!")});
    EXPECT_TRUE(Ler(Saida("caixa")).contains("CONFER"));
    EXPECT_TRUE(Ler(Saida("bar")).contains("CERVEJA LATA"));
}

TEST_F(PedidosNaTela, CtrlEImprimeALinhaAtual)
{
    // Positions count from zero, so this is the beer's line; the shortcut prints the current line.
    venda->qryItem().irPara(0);
    QTest::keyClick(tela->DBCtrlGrid1, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(perguntas, QStringList{T(" Confirmação |Deseja Imprimir Item")});
    // The single item goes to the terminal's port without the order's title, and its text replaces
    // Restaurante.txt as an order would.
    const QByteArray caixa = Ler(Saida("caixa"));
    EXPECT_TRUE(caixa.contains("CERVEJA LATA")) << caixa.toStdString();
    EXPECT_FALSE(caixa.contains("PARMEGIANA"));
    EXPECT_FALSE(caixa.contains("Pedido No."));
    EXPECT_TRUE(Arquivo("Restaurante.txt").contains("CERVEJA LATA"));
}

} // namespace
