// A card sale on the real program over the demo store, its terminal on the stand-in TEF
// library: four bags of rice, F7, 100,00 on the credit card and the rest in cash, F10; the
// financing and the three instalments chosen on the TEF menus; the card approved, the NFC-e
// issued inside the charge and authorised by the fake SEFAZ, then the TEF confirmation and its
// receipts on the FILE port.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "payments/tef/PGWebLib.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kFinanciamento = T("Selecione o Tipo de Financiamento");
const QString kParcelas = T("Selecione Quantidade de Parcelas");

TFormMenuTEF* Menu(const QString& titulo)
{
    auto* m = Modal<TFormMenuTEF>();
    return m && m->isVisible() && m->Titulo() == titulo ? m : nullptr;
}

// The option `linhas` rows below the first, chosen with the arrows and Enter.
void Escolher(TFormMenuTEF* m, int linhas)
{
    for (int i = 0; i < linhas; ++i)
        QTest::keyClick(m->lbOpcoes, Qt::Key_Down);
    QTest::keyClick(m->lbOpcoes, Qt::Key_Return);
}

void Lancar(TfrmFechaVenda* p, int forma, const char* valor)
{
    for (size_t i = 0; i < p->Cartoes().size(); ++i)
        if (p->Cartoes()[i]->IdForma == forma)
            p->SelecionarCartao(int(i));
    p->CampoValor()->Campo()->setText(T(valor));
    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
}

// The text of the first such tag.
QString Tag(const QString& xml, const char* tag)
{
    return QRegularExpression(T("<%1>([^<]*)</%1>").arg(QLatin1String(tag))).match(xml).captured(1);
}

} // namespace

TEST(VendaCartaoTef, CreditoEmTresParcelasComANotaDentroDaCobranca)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    // The terminal's TEF on the stand-in library; the credit card through it, its financing and
    // instalments left to the menus. The batch's arrival at SEFAZ goes into the library's
    // journal, so the journal tells the order of the charge, the issue and the confirmation.
    const QString roteiro = loja.Pasta() + T("/roteiro-tef.txt");
    const QString diario = loja.Pasta() + T("/diario-tef.txt");
    loja.Sefaz().Servidor().Responder([diario](const PedidoRecebido& pedido) {
        if (pedido.caminho.contains("NfeAutorizacao")) {
            QFile f(diario);
            if (f.open(QIODevice::Append))
                f.write("SEFAZ NfeAutorizacao\n");
        }
        return nfe::teste::AutorizarOLote(pedido);
    });
    {
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resultado\t0xCA\t3\nfim\taprovada\n"); // the instalments the network answers
    }
    qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
    qputenv("KALVO_PGWEB_ROTEIRO", roteiro.toLocal8Bit());
    qputenv("KALVO_PGWEB_DIARIO", diario.toLocal8Bit());
    loja.Executar(T("update VENDAS_TERMINAIS set USA_TEF = 'S', TEF_GERENCIADOR = 1"));
    loja.Executar(T("update FORMA_PAGAMENTO set USA_TEF = 'S', PARCELAS = 6, TIPO_FINANCIAMENTOTEF = null "
                    "where CODIGO = 2"));
    // Cards booked into the cash book, with their fee: no instalment dialog before the charge.
    loja.Executar(T("update EMPRESA set LANCAR_CARTAO_CR = 'S', ID_PLANO_TAXA_CARTAO = 8"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.resize(3); // logged in, the register open with its float
    passos.push_back(Acao(
        "quatro arrozes", NaVenda,
        [] {
            auto* tela = TelaDeVenda();
            tela->EdtProdutoP->setFocus();
            QTest::keyClicks(tela->EdtProdutoP, T("4*7891234567895"));
            QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
        },
        [] { return true; }));
    passos.push_back(Acao(
        "F7", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
        [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }));
    passos.push_back(Acao(
        "cartao, dinheiro e F10", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            Lancar(v.pagamento, 2, "100,00");
            Lancar(v.pagamento, 1, "11,60");
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        [] { return Menu(kFinanciamento) != nullptr; }));
    passos.push_back(Acao(
        "parcelado pelo emissor", [] { return Menu(kFinanciamento) != nullptr; },
        [] { QTest::keyClick(Menu(kFinanciamento)->lbOpcoes, Qt::Key_2); }, // its digit shortcut
        [] { return Menu(kParcelas) != nullptr; }));
    passos.push_back(Acao(
        "tres parcelas", [] { return Menu(kParcelas) != nullptr; }, [] { Escolher(Menu(kParcelas), 2); }, NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    QStringList menus;
    operador.Esperada = [&menus](QWidget* w) {
        if (auto* m = qobject_cast<TFormMenuTEF*>(w)) {
            if (menus.isEmpty() || menus.last() != m->Titulo())
                menus << m->Titulo();
            return true;
        }
        return JanelaDaVenda(w) || w->objectName() == QLatin1String("FrmTef");
    };
    EXPECT_EQ(RodarKalvo(loja), 0);
    qunsetenv("PathPGWebLib");
    qunsetenv("KALVO_PGWEB_ROTEIRO");
    qunsetenv("KALVO_PGWEB_DIARIO");
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The card: one sale asked of the library, credit from the issuer in three instalments.
    QFile f(diario);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList journal = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(journal.filter(QStringLiteral("PW_iNewTransac(%1)").arg(PWOPER_SALE)).size(), 1);
    for (const auto& [info, valor] : {std::pair{int(PWINFO_CARDTYPE), "1"}, std::pair{int(PWINFO_FINTYPE), "2"},
                                      std::pair{int(PWINFO_INSTALLM), "3"}, std::pair{int(PWINFO_TOTAMNT), "10000"}})
        EXPECT_EQ(journal.filter(QStringLiteral("PW_iAddParam(%1,%2)").arg(info).arg(QLatin1String(valor))).size(), 1)
            << info;
    const QStringList confirmacoes = journal.filter(QStringLiteral("PW_iConfirmation"));
    ASSERT_EQ(confirmacoes.size(), 1);
    EXPECT_TRUE(confirmacoes[0].startsWith(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_CNF_AUTO)));
    // Approved, then the note sent, then the confirmation.
    const qsizetype cobranca = journal.indexOf(T("PW_iExecTransac"));
    const qsizetype envio = journal.indexOf(T("SEFAZ NfeAutorizacao"));
    EXPECT_GE(cobranca, 0);
    EXPECT_GT(envio, cobranca);
    EXPECT_GT(journal.indexOf(confirmacoes[0]), envio);
    EXPECT_EQ(journal.filter(T("SEFAZ NfeAutorizacao")).size(), 1);

    // The sale closed with its note; the card line with the card's data.
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(),
              T("F"));
    EXPECT_EQ(loja.Ler(T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda().ToString(),
              T("111,60"));
    const QString linha = T("from VENDAS_FPG where VENDAS_MASTER = %1 and ID_FORMA = 2").arg(venda);
    EXPECT_EQ(loja.Ler(T("select FEZ_TEF || '/' || VALOR || '/' || PARCELAS ") + linha).comoTexto(), T("S/100.00/3"));
    const QString recnum = loja.Ler(T("select PGWEB_RECNUM ") + linha).comoTexto();
    ASSERT_FALSE(recnum.isEmpty());
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(),
              T("T"));
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const QString card = QRegularExpression(T("<card>.*?</card>")).match(xml).captured(0);
    ASSERT_FALSE(card.isEmpty()) << xml.toStdString();
    EXPECT_EQ(Tag(card, "tpIntegra"), T("1"));
    EXPECT_EQ(Tag(card, "CNPJ"), T("01027058000191"));
    EXPECT_EQ(Tag(card, "cAut"), recnum);
    const ConferenciaXml conferencia = ConferirXml(loja, xml, T("nota.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();

    // The port holds the last print: the TEF customer's copy, after the note's receipt.
    const QByteArray papel = Cupom(loja);
    EXPECT_TRUE(papel.contains("COMPROVANTE") && papel.contains("VIA CLIENTE")) << papel.toStdString();
    EXPECT_FALSE(papel.contains("Documento Auxiliar da Nota Fiscal"));
    EXPECT_EQ(menus, QStringList({kFinanciamento, kParcelas}));
}
