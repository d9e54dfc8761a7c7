// The whole way of a sale at the cash register: F7 from the sale screen, cash with change, F10,
// then F4 on the outcome page against the fake SEFAZ; the drawer and the coupon on a FILE port
// and the next sale on the sale screen; the short fiscal stock list, the order receipt after the
// coupon, and the coupon over WhatsApp.

#include "AmbienteSefaz.h"
#include "LojaDaNFCe.h"
#include "AutorizacaoDoLote.h"
#include "RespostasSefaz.h"
#include "TelaDeVendaDeTeste.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/telas/uEstoque_FI_Insuficiente.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeESCPOS.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kalvo;
using teste::T;

namespace {

// The screen over the fake's engine, every dialog recorded and answered at once.
class TelaLigada : public TfrmFechaVenda {
public:
    explicit TelaLigada(nfe::TKvNFe& kv) : TfrmFechaVenda(nullptr), kv_(kv) {}
    QStringList dialogos;

protected:
    bool Perguntar(const QString& titulo, const QString& texto, const QString&, const QString&, bool) override
    {
        dialogos << titulo + u'|' + texto;
        return false;
    }
    void Avisar(const QString& titulo, const QString& texto, bool) override { dialogos << titulo + u'|' + texto; }
    int EscolherBotao(const QString& titulo, const QString& texto, const QStringList&, const QString&) override
    {
        dialogos << titulo + u'|' + texto;
        return escolha;
    }

public:
    int escolha = 0; // "Imprimir"

protected:
    void AvisarSucesso(const QString& titulo, const QString& texto) override { dialogos << titulo + u'|' + texto; }
    nfe::TKvNFe* MotorFiscal() override { return &kv_; }

private:
    nfe::TKvNFe& kv_;
};


class CaminhoDaVenda : public teste::LojaDaNFCe {
protected:
    void SetUp() override
    {
        LojaDaNFCe::SetUp();
        // What the payment screen needs of the store: a named consumer, a seller, cash at the
        // register, and a terminal with the outcome buttons and no automatic outcome.
        exec(T("update PESSOA set RAZAO = 'CONSUMIDOR FINAL' where CODIGO = 1"));
        exec(T("insert into VENDEDORES (CODIGO, NOME) values (5, 'ANA')"));
        exec(T("update VENDAS_MASTER set FK_VENDEDOR = 5, TELA = 'KALVO' where CODIGO = 10"));
        exec(T("update EMPRESA set ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, PAGAMENTO_DINHEIRO = 'N', "
               "IE = '110.042.490.114' where CODIGO = 1"));
        exec(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF) "
               "values (1, 'DINHEIRO', 'D', 'S', 'S', 'N')"));
        exec(T("update VENDAS_TERMINAIS set FLAG = 'S', USA_TEF = 'N', EXIBE_F3 = 'N', EXIBE_F4 = 'S', EXIBE_F5 = 'S', "
               "EXIBE_F6 = 'S', EXIBE_F7 = 'N'"));
        Item(1, kRefri, "1", "10", "10");
        Totais("10");
        dados->Lote = 9;
        // An emission time that is not in the future for the local rules.
        const int minutos = QDateTime::currentDateTime().offsetFromUtc() / 60;
        amb.kv.Configuracoes().WebServices().TimeZoneConf.SetTimeZoneStr(
            T("%1%2:%3")
                .arg(minutos < 0 ? '-' : '+')
                .arg(qAbs(minutos) / 60, 2, 10, QLatin1Char('0'))
                .arg(qAbs(minutos) % 60, 2, 10, QLatin1Char('0')));
        amb.sefaz.Responder(T("SP"), T("NfeStatusServico"),
                            teste::SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
        amb.sefaz.Servidor().Responder(nfe::teste::AutorizarOLote);
        // The coupon on the roll printer, a FILE port here.
        danfce.SetTipoDANFE(TKvTipoImpressao::tiNFCe);
        danfce.SetPosPrinter(&impressora);
        impressora.SetModelo(ppEscPosEpson);
        impressora.SetColunasFonteNormal(48);
        impressora.SetPorta(T("FILE:") + cupom());
        impressora.Ativar();
        amb.kv.SetDANFE(&danfce);
    }
    void TearDown() override
    {
        LigacoesPassagem().CriarFechaVenda = nullptr;
        amb.kv.SetDANFE(nullptr);
        LojaDaNFCe::TearDown();
    }
    QString cupom() const { return pasta_.filePath(T("cupom.prn")); }
    QByteArray Cupom() const
    {
        QFile f(cupom());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // What a run of the road saw.
    struct Venda {
        bool noDesfecho = false;
        QString troco;
        QStringList dialogos;
        qint64 seguinte = 0; // the sale the sale screen moved on to
    };
    // F7, 20,00 in cash for 10,00, F10, then F4, while the screen runs modally; `antesDoF4`
    // acts on the outcome page first.
    Venda Vender(const std::function<void(TelaLigada&)>& antesDoF4 = {})
    {
        teste::TelaDeVendaDeTeste telaDeVenda;
        TVendaKalvo aVenda(telaDeVenda);
        aVenda.AbrirVenda(kVenda, kModoKalvo);
        struct SoAPagamento : ITelaDoFechamento {} fechamento;
        TPassagemAoPagamento f7(telaDeVenda, fechamento, aVenda);
        TelaLigada* aberta = nullptr;
        LigacoesPassagem().CriarFechaVenda = [&]() -> std::unique_ptr<IFechaVenda> {
            auto t = std::make_unique<TelaLigada>(amb.kv);
            t->escolha = escolha;
            aberta = t.get();
            return t;
        };
        Venda v;
        QTimer::singleShot(0, [&] {
            ASSERT_NE(aberta, nullptr);
            for (size_t i = 0; i < aberta->Cartoes().size(); ++i)
                if (aberta->Cartoes()[i]->IdForma == 1)
                    aberta->SelecionarCartao(int(i));
            aberta->CampoValor()->Campo()->setText(T("20,00"));
            QTest::keyClick(aberta->CampoValor()->Campo(), Qt::Key_Return);
            QTest::keyClick(aberta, Qt::Key_F10);
            v.noDesfecho = aberta->NoDesfecho();
            v.troco = aberta->findChild<QLabel*>(T("rotTrocoValorFPG"))->text();
            if (antesDoF4)
                antesDoF4(*aberta);
            QTest::keyClick(aberta, Qt::Key_F4);
            v.dialogos = aberta->dialogos;
            if (aberta->isVisible()) // the issue refused: the page stays; left here
                aberta->done(0);
        });
        f7.btnFinalizaClick();
        LigacoesPassagem().CriarFechaVenda = nullptr;
        v.seguinte = aVenda.VendaCarregada();
        return v;
    }
    int escolha = 0;

    nfe::teste::Ambiente amb{{}, T("URL-QRCode=https://qrcode.exemplo/nfce\n"
                                   "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n")};
    QTemporaryDir pasta_;
    TKvPosPrinter impressora;
    TKvNFeDANFeESCPOS danfce;
};

TEST_F(CaminhoDaVenda, DoF7AoF4ComTrocoNFCeAutorizadaGavetaECupomImpresso)
{
    exec(T("update VENDAS_TERMINAIS set USAGAVETA = 'S'"));
    const Venda v = Vender();

    EXPECT_TRUE(v.noDesfecho);
    EXPECT_EQ(v.troco, T("10,00"));
    // IMPRIME 'N': no destination asked; an authorised note shows nothing to the operator
    EXPECT_TRUE(v.dialogos.isEmpty()) << v.dialogos.join(u'\n').toStdString();
    EXPECT_EQ(ler(T("select SITUACAO || coalesce(FLAG_NFCE, '-') from VENDAS_MASTER where CODIGO = 10")).comoTexto(),
              T("FS"));
    EXPECT_EQ(ler(T("select TROCO from VENDAS_MASTER where CODIGO = 10")).comoMoeda(), teste::M("10"));
    EXPECT_EQ(ler(T("select SITUACAO || '/' || PROTOCOLO from NFCE_MASTER where FK_VENDA = 10")).comoTexto(),
              T("T/135260000000001"));
    const QString chave = ler(T("select CHAVE from NFCE_MASTER where FK_VENDA = 10")).comoTexto();
    EXPECT_EQ(chave.size(), 44) << chave.toStdString();
    // the drawer's pulse, then the coupon, on the receipt printer
    const QByteArray bytes = Cupom();
    ASSERT_FALSE(bytes.isEmpty()) << "nenhum cupom na porta de arquivo";
    const qsizetype gaveta = bytes.indexOf(QByteArray("\x1Bp", 2));
    ASSERT_GE(gaveta, 0) << "sem o pulso da gaveta";
    EXPECT_LT(gaveta, bytes.indexOf("135260000000001")) << bytes.left(400).toStdString();
    // the sale screen moved on to a new, empty sale
    EXPECT_NE(v.seguinte, qint64(kVenda));
    EXPECT_GT(v.seguinte, 0);
    EXPECT_EQ(ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(v.seguinte)).comoTexto().trimmed(),
              T("X"));
    EXPECT_EQ(teste::LinhasDoLog(T("Kalvo"), T("venda concluida no caixa")), 1);
}

// Short of fiscal stock, F4 opens the list of the items; closed, the issue is refused and the
// sale stays open. When the stock moved while the screen was open, the issue goes on and the
// order text receipt follows the coupon.
TEST_F(CaminhoDaVenda, EstoqueFiscalCurtoAbreALista)
{
    exec(T("update EMPRESA set EXIBE_ESTOQUE_FISCAL = 'S' where CODIGO = 1"));
    exec(T("update PRODUTO set QTD_ATUAL = 50, QTD_FISCAL = 0 where CODIGO = %1").arg(kRefri));
    QList<bool> enderecos;
    LigacoesDesfecho().ImprimirDAV = [&](qint64 venda, bool endereco) {
        EXPECT_EQ(venda, qint64(kVenda));
        enderecos << endereco;
        return QString();
    };
    for (const bool mudou : {false, true}) {
        SCOPED_TRACE(mudou);
        enderecos.clear();
        QStringList listados;
        QTimer lista;
        QObject::connect(&lista, &QTimer::timeout, [&] {
            auto* l = qobject_cast<TfrmEstoque_FI_Insuficiente*>(QApplication::activeModalWidget());
            if (!l || !l->isVisible())
                return;
            auto& q = l->Itens();
            for (q.primeiro(); !q.eof(); q.proximo())
                listados << q.campo(QStringLiteral("DESCRICAO")).comoTexto();
            QTest::keyClick(l, Qt::Key_Escape);
        });
        lista.start(10);
        const Venda v = Vender([&](TelaLigada&) {
            // another register sells the same product meanwhile
            if (mudou)
                exec(T("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = %1").arg(kRefri));
        });
        EXPECT_EQ(listados, QStringList{T("REFRIGERANTE")});
        EXPECT_EQ(v.dialogos.contains(T("Atenção|Existem produtos sem estoque fiscal!")), !mudou)
            << v.dialogos.join(u'\n').toStdString();
        EXPECT_EQ(ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = 10")).comoTexto().trimmed(),
                  mudou ? T("F") : T("X"));
        EXPECT_EQ(enderecos, mudou ? QList<bool>{false} : QList<bool>{});
    }
    LigacoesDesfecho().ImprimirDAV = nullptr;
}

// "WhatsApp" as the destination: the authorised note's coupon is offered through the order's
// own WhatsApp offer with the word "cupom fiscal", and nothing is printed.
TEST_F(CaminhoDaVenda, CupomPeloWhatsApp)
{
    exec(T("update VENDAS_TERMINAIS set IMPRIME = 'S'"));
    escolha = 1; // "WhatsApp"
    QStringList ofertas;
    LigacoesDesfecho().EnviarPorWhatsApp = [&](qint64 venda, const QString&, const QString& documento) {
        ofertas << T("%1|").arg(venda) + documento;
    };
    const Venda v = Vender();
    LigacoesDesfecho().EnviarPorWhatsApp = nullptr;
    EXPECT_EQ(ofertas, QStringList{T("10|cupom fiscal")});
    EXPECT_EQ(v.dialogos, QStringList{T("NFC-e|Emitir a NFC-e desta venda. O que fazer com o cupom?")});
    EXPECT_EQ(ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = 10")).comoTexto().trimmed(), T("T"));
    EXPECT_TRUE(Cupom().isEmpty());
}

} // namespace
