// A shop signing with its A1 (the PFX file and its stored password) plugs in an A3 of the same
// company: in the real program the operator opens this computer's page from the sale screen,
// chooses the token's certificate on its card, types the token's PIN once (the stored password
// is the PFX's, refused once and never again), writes with F2, and sells: the NFC-e is signed
// on the token, sent with its certificate and authorised.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "TokenDeTeste.h"
#include "VendaE2E.h"

#include "admin/telas/uCentralComputador.h"
#include "admin/telas/uJanelaCentralConfig.h"
#include "admin/uOpcoesDoComputador.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/uDialogo.h"
#include "shell/uPinDoToken.h"

#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

TJanelaCentralConfig* Central()
{
    auto* j = Modal<TJanelaCentralConfig>();
    return j && j->isVisible() ? j : nullptr;
}

TfrmCentralComputador* Pagina() { return Central() ? Central()->findChild<TfrmCentralComputador*>() : nullptr; }

} // namespace

TEST(TokenEscolhidoNoCartao, NFCeAssinadaComOTokenEscolhido)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA EXEMPLO A3:11222333000181", "11222333000181", 0xA3E3);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    QFile ini(loja.Pasta() + T("/Instalacao.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append)); // its [Fiscal] section is the last one
    ini.write(T("ModuloPKCS11=%1\r\n").arg(TokenDeTeste::Modulo()).toUtf8());
    ini.close();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    // The shop's manager: this computer's page may be changed.
    loja.Executar(T("merge into PEMISSOES p using (select u.CODIGO as USUARIO, t.CODIGO as TELA from USUARIOS u cross join "
                    "TELAS t where t.TELA = 'MnTerminais') n on p.FKUSUARIO = n.USUARIO and p.FKTELA = n.TELA "
                    "when matched then update set VISUALIZAR = 'S' "
                    "when not matched then insert (FKUSUARIO, FKTELA, VISUALIZAR) values (n.USUARIO, n.TELA, 'S')"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> venda = PassosDaVenda(v);
    std::vector<OperadorE2E::Passo> passos{venda.front()};
    int noToken = -1;
    QString motivoDoPin;
    passos.push_back(Acao(
        "este computador (F1)", NaVenda, [] { TelaDeVenda()->ConfigurarEsteComputadorClick(); },
        [] { return Pagina() != nullptr; }));
    passos.push_back(Acao(
        "o token no cartão", [] { return Pagina() != nullptr; },
        [&noToken, serie] {
            TfrmCentralComputador* p = Pagina();
            p->Abas()->SetIndice(AbasDoComputador().indexOf(T("NFC-e deste caixa")));
            p->NFCeCaixaMostrou();
            for (int i = 0; i < p->ListaDeCertificados()->count(); ++i)
                if (p->ListaDeCertificados()->itemText(i).contains(T("série ") + serie))
                    noToken = i;

            if (noToken < 0)
                return;
            p->ListaDeCertificados()->setCurrentIndex(noToken);
            p->UsarCertificado();
        },
        [] { return Modal<TfrmPinDoToken>() != nullptr; }));
    passos.push_back(Acao(
        "o PIN", [] { return Modal<TfrmPinDoToken>() != nullptr; },
        [&motivoDoPin] {
            auto* f = Modal<TfrmPinDoToken>();
            motivoDoPin = f->LinhaMotivo()->text();
            QTest::keyClicks(f->CampoPin(), T(TokenDeTeste::Pin));
            QTest::keyClick(f->CampoPin(), Qt::Key_Return);
        },
        [] { return Pergunta(T("Certificado escolhido")) != nullptr; }));
    passos.push_back(Acao(
        "ciente", [] { return Pergunta(T("Certificado escolhido")) != nullptr; },
        [] { Pergunta(T("Certificado escolhido"))->accept(); }, [] { return Central() && !Modal<TFormDialogo>(); }));
    passos.push_back(Acao(
        "F2 e fechar", [] { return Central() != nullptr; },
        [] {
            Central()->GravarTudo();
            Central()->reject();
        },
        NaVenda));
    for (size_t i = 1; i < venda.size(); ++i)
        passos.push_back(std::move(venda[i]));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TJanelaCentralConfig*>(w) || qobject_cast<TfrmPinDoToken*>(w)
            || (qobject_cast<TFormDialogo*>(w) && OperadorE2E::TextosDe(w).contains(T("Certificado escolhido")));
    };
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_GE(noToken, 0);
    // The stored password (the PFX's) was offered once and refused; then the person was asked.
    EXPECT_TRUE(motivoDoPin.startsWith(T("O cartão não pode ser acessado porque o PIN errado foi apresentado.")))
        << motivoDoPin.toStdString();

    EXPECT_EQ(loja.Ler(T("select NUMEROSERIECERTFICADO from VENDAS_PARAMETROS")).comoTexto().trimmed(), serie);
    const QString nota = T("from NFCE_MASTER where FK_VENDA = %1").arg(VendaDepoisDe(vendasAntes));
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + nota).comoTexto().trimmed(), T("T"));
    const QString xml = loja.Ler(T("select XML ") + nota).comoTexto();
    EXPECT_TRUE(xml.contains(T("<X509Certificate>") + QString::fromLatin1(token.UltimoCertificado().toBase64())));
    const ConferenciaXml c = ConferirXml(loja, xml, T("nota-escolhida.xml"));
    EXPECT_TRUE(c.assinatura.isEmpty()) << c.assinatura.toStdString();
    // The exchanges after the choice presented the token's certificate.
    const auto pedidos = loja.Sefaz().Servidor().Pedidos();
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_TRUE(pedidos.back().sujeitoCertificadoCliente.contains(T("LOJA EXEMPLO A3")));
}
