// F5 on the sale screen bound as the program binds it: the import menu comes up over the open
// sale, and its keys reach the import window on the chosen page.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "checkout/telas/uImportar.h"
#include "checkout/telas/uMenuImportarKalvo.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

struct Ponte : TTelaDeVendaRepassada {};

// Runs `fazer` on the modal window of type J once it is up (the caller's key opens it and
// blocks in its loop); gives up after a few seconds so a missing window fails, not hangs.
template <class J>
void QuandoAbrir(std::function<void(J&)> fazer)
{
    // The application's: a deleteLater posted inside the modal's loop may find no loop to run it.
    auto* relogio = new QTimer(qApp);
    auto tentativas = std::make_shared<int>(0);
    QObject::connect(relogio, &QTimer::timeout, [relogio, tentativas, fazer] {
        auto* j = dynamic_cast<J*>(QApplication::activeModalWidget());
        if (!j && ++*tentativas < 250)
            return;
        relogio->stop();
        relogio->deleteLater();
        if (j)
            fazer(*j);
    });
    relogio->start(20);
}

int LinhasDoLog(const QString& texto)
{
    QFile f(ArquivoDoLog(T("Kalvo")));
    int n = 0;
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd())
            n += QString::fromLatin1(f.readLine()).contains(texto);
    return n;
}

class ImportarNaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA) values (1, 'LOJA')",
            "insert into VENDAS_PARAMETROS (EMPRESA) values (1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        // As the program binds F5.
        LigacoesVendaNaTela().AbrirImportacao = [](TVendaKalvo& v) {
            TfrmImportarKalvo menu(v, JanelaPrincipal());
            menu.exec();
            return true;
        };
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        config.retomaEspera = true;
        tela = std::make_unique<TFrmKalvo>(config);
        ponte.alvo = tela.get();
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        tela->resize(1366, 768);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        ligacao->Preparar();
        ligacao->AbrirVenda();
    }
    void TearDown() override
    {
        LigacoesVendaNaTela() = {};
        ponte.alvo = nullptr;
        ligacao.reset();
        tela.reset();
        busca.reset();
        venda.reset();
        sentinela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    Ponte ponte;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::ConjuntoDados> busca;
    std::unique_ptr<TFrmKalvo> tela;
    std::unique_ptr<TVendaNaTela> ligacao;
};

} // namespace

TEST_F(ImportarNaTela, F5AbreOMenuESuasTeclasChegamAJanela)
{
    const qint64 aberta = venda->VendaCarregada();
    ASSERT_GT(aberta, 0);
    struct Caso { Qt::Key tecla; int pagina; const char* titulo; };
    for (const Caso c : {Caso{Qt::Key_F2, 0, "Importar pedido de venda"}, Caso{Qt::Key_F3, 1, "Importar orçamento"},
                         Caso{Qt::Key_F5, 4, "Importar pré-venda"}}) {
        SCOPED_TRACE(c.pagina);
        QString menu, janela;
        int pagina = -1;
        QuandoAbrir<TfrmImportarKalvo>([&](TfrmImportarKalvo& m) {
            menu = m.windowTitle() + T(" | ") + m.Cabecalho->Subtitulo();
            QuandoAbrir<TfrmImportar>([&](TfrmImportar& j) {
                pagina = j.Pagina();
                janela = j.Cabecalho->Titulo();
                QTest::keyClick(&j, Qt::Key_Escape);
            });
            QTest::keyClick(&m, c.tecla);
        });
        tela->EdtProdutoP->setFocus();
        QTest::keyClick(tela->EdtProdutoP, Qt::Key_F5);
        EXPECT_EQ(menu, T("Importar para a venda | Escolha de onde vem o que vai entrar nesta venda."));
        EXPECT_EQ(pagina, c.pagina);
        EXPECT_EQ(janela, T(c.titulo));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the window and the menu both closed
        EXPECT_EQ(LinhasDoLog(T("| abrindo a lista de importacao | pagina %1").arg(c.pagina)), 1);
    }
    // Leaving the window imports nothing: the same open sale stays on the screen.
    EXPECT_EQ(venda->VendaCarregada(), aberta);
    // Esc on the menu closes it without a window.
    bool abriuJanela = false;
    QuandoAbrir<TfrmImportarKalvo>([&](TfrmImportarKalvo& m) {
        QuandoAbrir<TfrmImportar>([&](TfrmImportar&) { abriuJanela = true; });
        QTest::keyClick(&m, Qt::Key_Escape);
    });
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_F5);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::qWait(100);
    EXPECT_FALSE(abriuJanela);
}
