// The start-up's sale screen in process: the login answered as an operator types it, then the
// real form over a store database working as the cash register: with the operator's register
// open, scanned codes become items; with it closed, nothing can be typed. With
// KALVO_CAPTURA_TELA set, the screen after three items is saved to that file.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "app/uAcesso.h"
#include "app/uPartida.h"
#include "base/Computador.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"

#include "shell/theme/grid/uGradeBS.h"
#include "platform/db/ModeloDados.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

class TelaNaPartida : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        teste::InserirEmpresa(direto, 1, T("Mercadinho"));
        teste::InserirUsuario(direto, 1, T("CAIXA"), T("1234"));
        teste::InserirPermissao(direto, 1, 1);
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA, SUB_TITULO_SISTEMA) values (500, 'Kalvo', 'Frente de caixa')",
            "insert into TELAS (CODIGO, TELA, NOME) values (1, 'MnKalvo', 'Kalvo')",
            "insert into VENDAS_PARAMETROS (EMPRESA, PREFIXO_BALANCA, MODELO_BALANCA) values (1, '2', 1)",
            "insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (1, 1, 'ARROZ TIPO 1 5KG', '7891234567895', 'UN', 27.90, 40, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (2, 1, 'FEIJAO CARIOCA 1KG', '7890000000017', 'UN', 8.49, 60, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) "
            "values (3, 1, 'OLEO DE SOJA 900ML', '7890000000024', 'UN', 7.99, 36, 'S')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO, PRECO_VARIAVEL) "
            "values (4, 1, 'PAO FRANCES', '7890000000048', 'UN', 0.90, 500, 'S', 'S')",
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, DESCRICAO, QUANTIDADE, AUXILIAR, EAN_TRIBUTAVEL, PRECO, ATIVO) "
            "values (1, 3, 'CAIXA COM 12', 12, '17890000000021', 'N', 89.90, 'S')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        teste::Executar(direto, T("insert into VENDAS_TERMINAIS (NOME, EMPRESA) values ('%1', 1)").arg(NomeDoComputador()));
    }
    void TearDown() override
    {
        for (auto& m : ModulosDaPartida())
            if (m.Nome == u"TFrmKalvo" && m.Liberar)
                m.Liberar();
        LiberarDMEstoque();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    // The operator's register open since now (account 2, shift 7).
    void AbrirCaixaDoOperador()
    {
        teste::Executar(direto, T("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO, SITUACAO, LOTE, ID_USUARIO, "
                                  "DATA_ABERTURA) values (2, 'CAIXA 01', 'S', 'S', 'A', 7, 1, current_timestamp)"));
    }
    // The text a cell of the counter's item grid shows.
    QString Celula(TFrmKalvo& tela, int linha, const char* campo)
    {
        db::ModeloDados* m = tela.DBGridP->ModeloDosDados();
        const int coluna = m->colunaDoCampo(QLatin1String(campo));
        if (coluna < 0)
            return T("(sem coluna)");
        return m->data(m->index(linha, coluna), Qt::DisplayRole).toString();
    }
    int Vendas() { return int(teste::Ler(direto, T("select count(*) from VENDAS_MASTER")).comoInteiro()); }

    // The start-up's module 8 with the login answered: Enter on the user, the password, Enter twice.
    TFrmKalvo* Entrar()
    {
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        EXPECT_FALSE(dados->vFechaPrograma);
        QTimer operador;
        bool entrou = false;
        operador.setInterval(10);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* acesso = qobject_cast<TfrmAcesso*>(QApplication::activeModalWidget());
            if (!acesso || entrou || !acesso->isVisible())
                return;
            entrou = true;
            const auto alvo = [acesso] { return acesso->focusWidget() ? acesso->focusWidget() : acesso; };
            acesso->CbUsuario()->setFocus();
            QTest::keyClick(alvo(), Qt::Key_Return);
            QTest::keyClicks(alvo(), T("1234"));
            QTest::keyClick(alvo(), Qt::Key_Return);
            QTest::keyClick(alvo(), Qt::Key_Return);
        });
        operador.start();
        CriarDMEstoque(); // an item's stock moves as it goes in, as at the program's start
        for (auto& m : ModulosDaPartida())
            if (m.Nome == u"TFrmKalvo")
                m.Criar();
        operador.stop();
        EXPECT_TRUE(entrou);
        EXPECT_EQ(dados->idUsuario, 1);
        auto* tela = qobject_cast<TFrmKalvo*>(JanelaPrincipal());
        if (!tela)
            return nullptr;
        tela->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela));
        QApplication::processEvents();
        return tela;
    }
    // A code typed into the counter's product field as a scanner does, Enter included.
    void Bipar(TFrmKalvo& tela, const QString& codigo)
    {
        tela.EdtProdutoP->setFocus();
        QTest::keyClicks(tela.EdtProdutoP, codigo);
        QTest::keyClick(tela.EdtProdutoP, Qt::Key_Return);
        QApplication::processEvents();
    }
    struct Linha {
        int produto;
        double qtd;
        QString total;
    };
    std::vector<Linha> Itens()
    {
        std::vector<Linha> r;
        db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        db::Consulta q(tr, T("select ID_PRODUTO, QTD, TOTAL from VENDAS_DETALHE order by CODIGO"));
        for (q.executar(); !q.eof(); q.proximo())
            r.push_back({int(q.campo(0).comoInteiro()), q.campo(1).comoReal(), q.campo(2).comoMoeda().ToString()});
        tr.commit();
        return r;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

} // namespace

TEST_F(TelaNaPartida, LoginDepoisBipesViramItens)
{
    AbrirCaixaDoOperador();
    TFrmKalvo* tela = Entrar();
    ASSERT_TRUE(tela);
    // The showing took the open register: the entry is on, F2 closes, a sale is ready.
    EXPECT_TRUE(tela->CaixaAberto());
    EXPECT_TRUE(tela->EdtProdutoP->isEnabled());
    EXPECT_EQ(tela->TagDoBotaoCaixa(), 2);
    EXPECT_EQ(dados->idCaixa, 2);
    EXPECT_EQ(dados->Lote, 7);
    EXPECT_EQ(Vendas(), 1);
    // Quick cash (the company's default): each scan enters at once and clears the line.
    Bipar(*tela, T("7891234567895"));
    ASSERT_EQ(Itens().size(), 1u);
    EXPECT_EQ(Itens()[0].produto, 1);
    EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty());
    // The box of 12 by its own code, and a quantity typed before the code.
    Bipar(*tela, T("17890000000021"));
    Bipar(*tela, T("2*7890000000017"));
    const auto itens = Itens();
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[1].produto, 3);
    EXPECT_DOUBLE_EQ(itens[1].qtd, 12);
    EXPECT_EQ(itens[2].produto, 2);
    EXPECT_DOUBLE_EQ(itens[2].qtd, 2);
    EXPECT_TRUE(tela->EdtProdutoP->text().isEmpty());
    // Prices and totals as money, not with the column's four decimals.
    EXPECT_EQ(Celula(*tela, 0, "PRECO"), T("27,90"));
    EXPECT_EQ(Celula(*tela, 1, "PRECO"), T("7,49")); // the box of 12 at 89,90
    EXPECT_EQ(Celula(*tela, 2, "TOTAL"), T("16,98"));
    if (const QString captura = qEnvironmentVariable("KALVO_CAPTURA_TELA"); !captura.isEmpty()) {
        EXPECT_TRUE(tela->grab().save(captura));
    }

    // A variable-price product stops for its price and enters when the price field is left.
    Bipar(*tela, T("7890000000048"));
    EXPECT_EQ(Itens().size(), 3u);
    EXPECT_EQ(tela->EdtProdutoP->text(), T("7890000000048"));
    tela->edtPrecoP->setFocus();
    tela->edtPrecoP->setText(T("1,50"));
    QTest::keyClick(tela->edtPrecoP, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Itens().size(), 4u);
    EXPECT_EQ(Itens()[3].produto, 4);
}

TEST_F(TelaNaPartida, SemCaixaRapidoOItemEntraAoSairDoPreco)
{
    teste::Executar(direto, T("update EMPRESA set CAIXA_RAPIDO = 'N' where CODIGO = 1"));
    AbrirCaixaDoOperador();
    TFrmKalvo* tela = Entrar();
    ASSERT_TRUE(tela);
    Bipar(*tela, T("7891234567895"));
    EXPECT_TRUE(Itens().empty());
    EXPECT_EQ(tela->edtPrecoP->text(), T("27,90"));
    // The packaging code enters at once whatever the mode.
    tela->EdtProdutoP->clear();
    Bipar(*tela, T("17890000000021"));
    ASSERT_EQ(Itens().size(), 1u);
    EXPECT_EQ(Itens()[0].produto, 3);
}

// A closed register: nothing to type into and no sale opened until F2.
TEST_F(TelaNaPartida, CaixaFechadoDeixaAEntradaDesligada)
{
    TFrmKalvo* tela = Entrar();
    ASSERT_TRUE(tela);
    EXPECT_FALSE(tela->CaixaAberto());
    EXPECT_FALSE(tela->EdtProdutoP->isEnabled());
    EXPECT_EQ(tela->TagDoBotaoCaixa(), 1);
    EXPECT_EQ(Vendas(), 0);
}
