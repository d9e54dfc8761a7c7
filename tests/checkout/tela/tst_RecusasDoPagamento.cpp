// Each refusal the operator can meet on the payment screen, made with its keys, cards and buttons
// over a store database: the refusal reaches the operator from the handler Qt called, and no
// failure leaves a handler through Qt's event dispatch.

#include "AplicacaoVigiada.h"
#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace kalvo;
using L = teste::LojaDoFechamento;

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// googletest takes ownership of the object and deletes it, hence the plain new and no delete here.
[[maybe_unused]] const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new teste::AmbienteVigiado);

QString T(const char* s) { return QString::fromUtf8(s); }

// The real screen; only the supervisor's window, which is not a message box, says no at once.
class TelaSemSupervisor : public TfrmFechaVenda {
public:
    TelaSemSupervisor() : TfrmFechaVenda(nullptr) {}
    // The comma makes the method record the reason and then return false, so a test gets a refusal
    // without a window waiting for a password.
    bool AutorizarSupervisor(const QString& motivo) override { return supervisor << motivo, false; }
    QStringList supervisor;
};

// Opens the real payment screen on a sale of 30,00 and drives it with keys and clicks. SetUp
// prepares the database and the global data module; Abrir then puts the sale back and builds a new
// screen, so one case does not inherit the payments of another. Lancar, Cartao and Filho are the
// steps the cases are made of.
class RecusasDoPagamento : public ::testing::Test {
public: // the cases' steps reach the fixture through a reference to it
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        L::Semear(direto);
        // A maximum discount of 10 lets the 50 typed by one case go over the limit, and
        // eSupervisor is false below so that the operator cannot approve it alone.
        exec(T("update EMPRESA set ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, PAGAMENTO_DINHEIRO = 'N', "
               "HABILITA_DESCONTO_KALVO = 'S', DESCONTO_MAXIMO = 10 where CODIGO = 1"));
        exec(T("insert into VENDEDORES (CODIGO, NOME) values (5, 'ANA')"));
        exec(T("update VENDAS_MASTER set FK_VENDEDOR = 5 where CODIGO = 10"));
        // The terminal row carries this computer's name. F4, F5 and F6 are switched on; the cases
        // use F4 for the discount and F6 for the CPF.
        exec(T("insert into VENDAS_TERMINAIS (NOME, FLAG, USA_TEF, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6, EXIBE_F7) "
               "values ('%1', 'S', 'N', 'N', 'S', 'S', 'S', 'N')").arg(TDados::Getcomputer()));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
        dados->eSupervisor = false;
    }
    void TearDown() override
    {
        // The order matters: the screen goes while the data module still exists, the global
        // pointer is cleared before its object is destroyed, and the direct connection closes
        // before the database is released.
        tela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    // The screen on sale 10 of 30,00, as F7 opens it.
    void Abrir()
    {
        exec(T("delete from VENDAS_FPG"));
        exec(T("delete from VENDAS_DETALHE"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
               "values (1, 10, 1, 1, 1, 30, 0, 0, 30)"));
        exec(T("update VENDAS_MASTER set SUBTOTAL = 30, DESCONTO = 0, PERCENTUAL = 0, TOTAL = 30, CPF_NOTA = null "
               "where CODIGO = 10"));
        // The old screen is destroyed before the new one is built, so two are not alive at once on
        // the same sale. Pointers to its widgets must not be kept across a call to Abrir.
        tela.reset();
        tela = std::make_unique<TelaSemSupervisor>();
        tela->AbrirVenda(L::kVenda);
        tela->PrepararTela(true, true);
        tela->resize(1000, 640);
        tela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        QApplication::setActiveWindow(tela.get());
        // Focus only takes effect in the active window, so the keys of a case must wait for this.
        // ASSERT_TRUE returns from Abrir alone, not from the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        tela->AtualizarRecebido();
    }
    TCartaoFormaPgto* Cartao(int forma)
    {
        for (auto* c : tela->Cartoes())
            if (c->IdForma == forma)
                return c;
        ADD_FAILURE() << "forma " << forma;
        return nullptr;
    }
    QLineEdit* Valor() { return tela->CampoValor()->Campo(); }
    // The value typed in the field, then Enter on the chosen card.
    void Lancar(int forma, const char* valor)
    {
        // SelecionarCartao takes the position in Cartoes(), not the payment's code, so the card is
        // found by IdForma and turned into its index.
        tela->SelecionarCartao(int(std::find(tela->Cartoes().begin(), tela->Cartoes().end(), Cartao(forma)) -
                                   tela->Cartoes().begin()));
        Valor()->setFocus();
        Valor()->setText(T(valor));
        QTest::keyClick(Valor(), Qt::Key_Return);
    }
    template <class W = QWidget>
    W* Filho(const char* nome)
    {
        auto* w = tela->findChild<W*>(T(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    std::unique_ptr<TelaSemSupervisor> tela;
};

// Each case must end with its message shown, nothing in Cruzaram, and the screen still visible and
// not in its outcome, so the operator can correct the payment and go on.
TEST_F(RecusasDoPagamento, CadaRecusaChegaAoOperadorSemCruzarOsQuadrosDoQt)
{
    struct Caso {
        const char* nome;
        std::function<void(RecusasDoPagamento&)> fazer;
        const char* recusa;
    };
    const Caso casos[] = {
        {"cartão acima do que falta, Enter", [](RecusasDoPagamento& t) { t.Lancar(L::kCredito, "35,00"); },
         "Valor acima do que falta"},
        {"cartão acima do que falta, clique",
         [](RecusasDoPagamento& t) {
             t.Valor()->setText(T("40,00"));
             QTest::mouseClick(t.Cartao(L::kDebito), Qt::LeftButton);
         },
         "Valor acima do que falta"},
        {"F10 sem pagar tudo",
         [](RecusasDoPagamento& t) {
             t.Lancar(L::kDinheiro, "10,00");
             QTest::keyClick(t.Valor(), Qt::Key_F10);
         },
         "Total do pagamento menor que Total da Venda!"},
        {"cheque sem cliente, botão Concluir",
         [](RecusasDoPagamento& t) {
             t.Lancar(L::kCheque, "30,00");
             QTest::mouseClick(t.Filho<TBotaoKalvo>("btnConcluir"), Qt::LeftButton);
         },
         "Selecione o CLIENTE!"},
        {"CPF inválido",
         [](RecusasDoPagamento& t) {
             QTest::keyClick(t.tela.get(), Qt::Key_F6);
             auto* cpf = t.Filho<QLineEdit>("DBEdit5");
             // Eleven digits, so the length is not the reason for the refusal: 123456789 requires
             // the check digits 09, not 00.
             cpf->setText(T("12345678900"));
             QTest::keyClick(cpf, Qt::Key_Return);
             t.Lancar(L::kDinheiro, "30,00");
             QTest::keyClick(t.Valor(), Qt::Key_F10);
         },
         "CPF inválido"},
        {"desconto acima do máximo, sem supervisor",
         [](RecusasDoPagamento& t) {
             QTest::keyClick(t.tela.get(), Qt::Key_F4);
             auto* percentual = t.Filho<QLineEdit>("edtPercenutal");
             percentual->setText(T("50"));
             QTest::keyClick(percentual, Qt::Key_Return);
             // 50 per cent off 30,00 leaves 15,00, paid here in full, so that the limit on the
             // discount is what remains to refuse the sale.
             t.Lancar(L::kDinheiro, "15,00");
             QTest::keyClick(t.Valor(), Qt::Key_F10);
         },
         "ATENÇÃO! Desconto maior que o máximo permitido!"},
        {"desconto numa venda de orçamento",
         [](RecusasDoPagamento& t) {
             t.exec(T("update VENDAS_MASTER set FKORCAMENTO = 8 where CODIGO = 10"));
             t.Abrir();
             // Cleared once the screen has loaded the sale: the refusal must come from what was
             // read on opening, and the next case starts without the link, which Abrir does not
             // reset.
             t.exec(T("update VENDAS_MASTER set FKORCAMENTO = null where CODIGO = 10"));
             QTest::mouseClick(t.Filho<TBotaoKalvo>("btnFpgDesconto"), Qt::LeftButton);
         },
         "Esta venda veio de um orçamento ou de uma O.S."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Abrir();
        teste::AplicacaoVigiada::Atual().Cruzaram.clear();
        // Must exist before the steps run, because Vistas is where the texts of the boxes they
        // raise are read from. A new one per case keeps the messages apart.
        teste::RespostaDasCaixas caixas;
        c.fazer(*this);
        // Lets the event loop run for a moment, so that anything the handlers queued happens
        // before the checks.
        QTest::qWait(20);
        EXPECT_TRUE(caixas.Vistas.join(u'\n').contains(T(c.recusa))) << caixas.Vistas.join(u'\n').toStdString();
        EXPECT_EQ(teste::AplicacaoVigiada::Atual().Cruzaram, QStringList());
        EXPECT_FALSE(tela->NoDesfecho());
        EXPECT_TRUE(tela->isVisible());
    }
}

} // namespace
