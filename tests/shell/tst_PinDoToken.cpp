// The token's PIN asked on the screen, offscreen: the masked field, the token's name, why it
// is asked and the tries left the token reports; the PIN typed once serves the whole process.

#include "PastaDoProgramaDeTeste.h"
#include "TokenDeTeste.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeToken.h"
#include "shell/uPinDoToken.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

struct Visto {
    QString motivo, tentativas, token;
    QLineEdit::EchoMode eco = QLineEdit::Normal;
};

class PinNaTela : public kalvo::teste::PastaDoProgramaDeTeste {
protected:
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        // As the program binds it.
        LigacoesToken().PedirPin = [this](const TPedidoDePin& p, QByteArray& pin) {
            ++pedidos;
            return TfrmPinDoToken::Pedir(p.token, p.certificado, p.motivo, p.tentativas, pin);
        };
    }
    void TearDown() override
    {
        LigacoesToken().PedirPin = nullptr;
        PastaDoProgramaDeTeste::TearDown();
    }

    // The operator at the dialog when it shows: what they see, then `teclas` typed and
    // Enter (or Esc when `desistir`).
    void Operador(const QString& teclas, bool desistir = false)
    {
        // Held by the test, not by itself: a timer that looks again must not keep it alive.
        tique = std::make_shared<std::function<void()>>();
        *tique = [this, teclas, desistir, fraco = std::weak_ptr<std::function<void()>>(tique)] {
            auto* f = qobject_cast<TfrmPinDoToken*>(QApplication::activeModalWidget());
            if (!f) {
                if (const auto t = fraco.lock())
                    QTimer::singleShot(20, *t);
                return;
            }
            visto.motivo = f->LinhaMotivo()->text();
            visto.tentativas = f->LinhaTentativas()->text();
            visto.token = f->findChild<QLabel*>(QStringLiteral("lbToken"))->text();
            visto.eco = f->CampoPin()->echoMode();
            if (desistir) {
                QTest::keyClick(f->CampoPin(), Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(f->CampoPin(), teclas);
            QTest::keyClick(f->CampoPin(), Qt::Key_Return);
        };
        QTimer::singleShot(20, *tique);
    }

    static QString Carregar(TDFeSSL& ssl)
    {
        try {
            ssl.CarregarCertificado();
        } catch (const EKvDFeException& e) {
            return e.mensagem();
        }
        return {};
    }

    static void Preparar(TDFeSSL& ssl, const QString& serie, const QByteArray& senha)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetModuloPKCS11(TokenDeTeste::ModuloFalho());
        ssl.SetNumeroSerie(serie);
        ssl.SetSenha(senha);
    }

    int pedidos = 0;
    Visto visto;
    std::shared_ptr<std::function<void()>> tique;
};

} // namespace

TEST_F(PinNaTela, SemSenhaGravadaPedeUmaVezPorProcesso)
{
    ModuloFalhoDeTeste falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", "11222333000181", 0xD1);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());

    {
        auto ssl = std::make_unique<TDFeSSL>();
        Preparar(*ssl, serie, {});
        Operador(T(TokenDeTeste::Pin));
        EXPECT_TRUE(Carregar(*ssl).isEmpty());
        EXPECT_EQ(pedidos, 1);
        EXPECT_EQ(visto.eco, QLineEdit::Password);
        EXPECT_EQ(visto.token, T("Token \"TOKEN LOJA\""));
        EXPECT_TRUE(visto.motivo.contains(T("pede o PIN do certificado, que a Central não tem"))) << qPrintable(visto.motivo);
        EXPECT_EQ(visto.tentativas, T("O token não informa quantas tentativas restam."));
    }
    // Every key of the token gone (logged out): the next load logs in with the PIN typed before.
    TDFeSSL depois;
    Preparar(depois, serie, {});
    EXPECT_TRUE(Carregar(depois).isEmpty());
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(falhas.Contador("logins"), 2);
}

TEST_F(PinNaTela, SenhaRecusadaPedeComAsTentativasQueRestam)
{
    ModuloFalhoDeTeste falhas;
    ASSERT_TRUE(falhas.Pronto()) << "KALVO_P11_FALHO";
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA EXEMPLO LTDA:11222333000181", "11222333000181", 0xD2);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    falhas.Configurar("bloquearApos", 3);

    // The operator gives up: the note is not signed, and they read why.
    {
        TDFeSSL ssl;
        Preparar(ssl, serie, "0000");
        Operador({}, true);
        const QString falha = Carregar(ssl);
        EXPECT_TRUE(falha.startsWith(T("O PIN do token \"TOKEN LOJA\" não foi informado"))) << qPrintable(falha);
        EXPECT_TRUE(visto.motivo.startsWith(T("O cartão não pode ser acessado porque o PIN errado foi apresentado.")))
            << qPrintable(visto.motivo);
        EXPECT_TRUE(visto.motivo.contains(T("corrija-a na Central")));
        EXPECT_EQ(visto.tentativas, T("O token avisa que restam poucas tentativas antes de bloquear o PIN."));
    }
    // Next time the refused password is not tried again; the PIN typed is.
    TDFeSSL ssl;
    Preparar(ssl, serie, "0000");
    Operador(T(TokenDeTeste::Pin));
    EXPECT_TRUE(Carregar(ssl).isEmpty());
    EXPECT_TRUE(visto.motivo.startsWith(T("A senha do certificado gravada na Central já foi recusada"))) << qPrintable(visto.motivo);
    EXPECT_EQ(pedidos, 2);
    EXPECT_EQ(falhas.Contador("logins"), 2);
}
