// The whole sale paid in PIX on the real program over the demo store, each kind a run of its
// own: the dynamic charge at the fake provider as Itaú (F2, paid there, confirmed by the poll)
// and the static code of the company's own key (Enter on its window); then F4 with the fake
// SEFAZ authorising. The note's payment group, the PIX rows and the receipts on the FILE port.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "LojaPixE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "payments/pix/telas/uAguardarGeracaoPix.h"
#include "payments/pix/telas/uPixDinamico.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

constexpr int kFormaPix = 4;
const QString kConfirmado = QStringLiteral("PAGAMENTO PIX DE R$ 53,86 CONFIRMADO!");
const QString kChave = QStringLiteral("e5f81119-741a-4043-919e-c6515c88245e");

// The sale road up to F7, then the whole sale in PIX and F10 (done when `janelaDoPix` holds),
// the kind's own steps, F4 on the outcome page with SEFAZ authorising, and the program left.
std::vector<OperadorE2E::Passo> PassosDoPix(VendaE2E& v, std::function<bool()> janelaDoPix,
                                            std::vector<OperadorE2E::Passo> doPix)
{
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    // Cash and F4 are the road's last two steps; PIX takes their place.
    passos.resize(passos.size() - 2);
    passos.push_back(Acao(
        "PIX da venda inteira e F10", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            for (size_t i = 0; i < v.pagamento->Cartoes().size(); ++i)
                if (v.pagamento->Cartoes()[i]->IdForma == kFormaPix)
                    v.pagamento->SelecionarCartao(int(i));
            v.pagamento->CampoValor()->Campo()->setText(T("53,86"));
            QTest::keyClick(v.pagamento->CampoValor()->Campo(), Qt::Key_Return);
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        std::move(janelaDoPix)));
    for (auto& p : doPix)
        passos.push_back(std::move(p));
    passos.push_back(Acao(
        "F4", [&v] { return v.pagamento->NoDesfecho(); }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); },
        NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    return passos;
}

bool JanelaDoPix(QWidget* w)
{
    return JanelaDaVenda(w) || qobject_cast<TfrmPixDinamico*>(w) || qobject_cast<TfrmAguardarGeracaoPix*>(w)
           || Pergunta(kConfirmado) == w;
}

// The store's SEFAZ answers the status and authorises the batch.
void SefazAutoriza(LojaE2E& loja)
{
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
}

// The sale closed and its note authorised, valid and signed; its XML.
QString NotaAutorizada(LojaE2E& loja, const QString& venda)
{
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(),
              T("F"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(),
              T("T"));
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const ConferenciaXml c = ConferirXml(loja, xml, T("nota.xml"));
    EXPECT_TRUE(c.esquema.isEmpty()) << c.esquema.toStdString();
    EXPECT_TRUE(c.assinatura.isEmpty()) << c.assinatura.toStdString();
    return xml;
}

} // namespace

TEST(VendaPix, Dinamico)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    LojaPixE2E pix(loja);
    pix.Dinamico();
    SefazAutoriza(loja);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    auto txid = std::make_shared<QString>();
    // The port is a file each job starts anew: the PIX receipt is read before the note's.
    auto comprovante = std::make_shared<QByteArray>();
    const auto janela = [] { return Modal<TfrmPixDinamico>(); };
    std::vector<OperadorE2E::Passo> doPix{
        Acao(
            "gerar o QR Code (F2)", [janela] { return janela() && janela()->isVisible(); },
            [janela] { QTest::keyClick(janela(), Qt::Key_F2); },
            [janela, txid] {
                if (!janela() || !janela()->Cobranca().TemCobranca())
                    return false;
                *txid = janela()->Cobranca().TxId();
                return true;
            }),
        Acao(
            "pago no PSP", [] { return true; }, [&pix, txid] { pix.Psp().PagarCobranca(*txid); },
            [] { return Pergunta(kConfirmado) != nullptr; }),
        Acao(
            "confirmado", [] { return Pergunta(kConfirmado) != nullptr; },
            [&loja, comprovante] {
                *comprovante = Cupom(loja);
                Pergunta(kConfirmado)->Escolher(0);
            },
            [&v] { return v.pagamento->NoDesfecho(); }),
    };
    OperadorE2E operador(PassosDoPix(v, janela, std::move(doPix)));
    operador.Esperada = JanelaDoPix;
    EXPECT_EQ(RodarKalvo(loja), 0);
    ASSERT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString() << "\n"
                                                << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString venda = VendaDepoisDe(vendasAntes);
    const QString e2e = pix.Psp().E2eDaCobranca(*txid);
    ASSERT_FALSE(e2e.isEmpty());
    // The charge paid, its row and the reference in the sale's PIX line.
    EXPECT_EQ(loja.Ler(T("select list(STATUS || '/' || trim(PSP) || '/' || VALOR || '/' || E2EID) from PIX "
                         "where FK_VENDA = %1")
                           .arg(venda))
                  .comoTexto(),
              T("CONCLUIDA/ITAU/53.86/") + e2e);
    EXPECT_EQ(loja.Ler(T("select CODIGOPAGAMENTOPIX from VENDAS_FPG where VENDAS_MASTER = %1 and ID_FORMA = %2")
                           .arg(venda)
                           .arg(kFormaPix))
                  .comoTexto(),
              e2e);
    // The note: PIX through the provider, integrated, its end-to-end id and the institution's CNPJ.
    const QString xml = NotaAutorizada(loja, venda);
    EXPECT_TRUE(xml.contains(T("<tPag>17</tPag><vPag>53.86</vPag><card><tpIntegra>1</tpIntegra>"
                               "<CNPJ>60701190000104</CNPJ><cAut>%1</cAut></card>")
                                 .arg(e2e)))
        << xml.mid(xml.indexOf(T("<pag>")), 300).toStdString();
    // The PIX receipt once paid, then the note's, on the FILE port.
    EXPECT_EQ(comprovante->count("COMPROVANTE PIX"), 1) << comprovante->left(600).toStdString();
    EXPECT_EQ(comprovante->count(("E2E: " + e2e).toLatin1()), 1);
    EXPECT_EQ(comprovante->count(("TXID: " + *txid).toLatin1()), 1);
    EXPECT_EQ(comprovante->count("R$ 53,86"), 1);
    const QByteArray cupom = Cupom(loja);
    EXPECT_EQ(cupom.count("Documento Auxiliar da Nota Fiscal"), 1) << cupom.left(600).toStdString();
    EXPECT_EQ(cupom.count("COMPROVANTE PIX"), 0);
}

TEST(VendaPix, Estatico)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    // The demo store as `make run` has it already takes the static code of its own key.
    EXPECT_EQ(loja.Ler(T("select API_PIX_BANCO || ':' || CHAVE_PIX from EMPRESA where CODIGO = 1")).comoTexto(),
              T("5:") + kChave);
    LojaPixE2E pix(loja);
    pix.Estatico(kChave);
    SefazAutoriza(loja);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    auto codigo = std::make_shared<QString>();
    const auto janela = [] { return Modal<TfrmAguardarGeracaoPix>(); };
    const auto comCodigo = [janela] {
        return janela() && janela()->isVisible() && !janela()->Cobranca().BRCode().isEmpty();
    };
    std::vector<OperadorE2E::Passo> doPix{
        Acao(
            "PIX RECEBIDO (Enter)", comCodigo,
            [janela, codigo] {
                *codigo = janela()->Cobranca().BRCode();
                // For a look by eye: KALVO_AMOSTRAS names a folder.
                if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
                    janela()->grab().save(amostras + T("/e2e_pix_estatico.png"));
                QTest::keyClick(janela(), Qt::Key_Return);
            },
            [&v] { return v.pagamento->NoDesfecho(); }),
    };
    OperadorE2E operador(PassosDoPix(v, comCodigo, std::move(doPix)));
    operador.Esperada = JanelaDoPix;
    EXPECT_EQ(RodarKalvo(loja), 0);
    ASSERT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString() << "\n"
                                                << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString venda = VendaDepoisDe(vendasAntes);
    // The code carried the sale and the key; nothing went to a provider or to table PIX.
    EXPECT_TRUE(codigo->contains(kChave)) << codigo->toStdString();
    EXPECT_TRUE(codigo->contains(T("PV") + loja.Ler(T("select %1 from rdb$database").arg(venda)).comoTexto()));
    EXPECT_EQ(loja.Ler(T("select count(*) from PIX")).comoInteiro(), 0);
    EXPECT_TRUE(pix.Psp().Pedidos().isEmpty());
    EXPECT_EQ(loja.Ler(T("select coalesce(CODIGOPAGAMENTOPIX, '') from VENDAS_FPG where VENDAS_MASTER = %1 and "
                         "ID_FORMA = %2")
                           .arg(venda)
                           .arg(kFormaPix))
                  .comoTexto(),
              QString());
    EXPECT_FALSE(QFile::exists(loja.Pasta() + T("/img/QrCode.png")));
    // The note: a static PIX, with no integration group.
    const QString xml = NotaAutorizada(loja, venda);
    EXPECT_TRUE(xml.contains(T("<tPag>20</tPag><vPag>53.86</vPag>"))) << xml.mid(xml.indexOf(T("<pag>")), 300).toStdString();
    EXPECT_FALSE(xml.contains(T("<tpIntegra>")));
    const QByteArray cupom = Cupom(loja);
    EXPECT_EQ(cupom.count("Documento Auxiliar da Nota Fiscal"), 1) << cupom.left(600).toStdString();
    EXPECT_EQ(cupom.count("COMPROVANTE PIX"), 0);
}
