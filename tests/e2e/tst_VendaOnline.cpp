// The first whole sale on the real program over the demo store: log in, open the register with
// a float, three scans (a barcode, a scale label, a quantity), cash with change, F10, F4 on a
// terminal that asks the receipt's destination, answered "Imprimir", with the fake SEFAZ
// answering 107 to the status and authorising the batch; then the register closed
// with the cash counted, its report printed. Then the rows, the stock, the note, the receipt on
// the FILE port, the closing's summary, transfers and general-cash returns, and the report.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "CatalogoPdfDeTeste.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "PdfDeTeste.h"
#include "RenderizadorEscPos.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "platform/report/RelatorioPreparado.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

const QString kDestino = QStringLiteral("O que fazer com o cupom?");

// F2 on the open register, "Sim", the cash counted and F10; the report's preview prints on the
// "Laser" queue (a PDF of the store folder); the exit question answered.
std::vector<OperadorE2E::Passo> PassosDoFechamento(QStringList& textosDoRelatorio)
{
    auto resumo = std::make_shared<TfrmResumoCaixa*>(nullptr);
    return {
        Acao(
            "fechar o caixa (F2)", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); },
            [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F2); },
            [] { return Pergunta(T("Tem certeza de que deseja Fechar Caixa?")) != nullptr; }),
        Acao(
            "confirmar o fechamento", [] { return Pergunta(T("Tem certeza de que deseja Fechar Caixa?")) != nullptr; },
            [] { Pergunta(T("Tem certeza de que deseja Fechar Caixa?"))->Escolher(1); },
            [resumo] { return (*resumo = Modal<TfrmResumoCaixa>()) != nullptr; }),
        Acao(
            "dinheiro contado e F10", [resumo] { return (*resumo)->isVisible(); },
            [resumo, &textosDoRelatorio] {
                auto* r = *resumo;
                // The report as the preview gets it, then the real preview.
                r->previa = [&textosDoRelatorio, real = r->previa](const TRelatorioPreparado& p, const QString& t,
                                                                   int c) {
                    for (size_t i = 0; i < p.paginas.size(); ++i)
                        textosDoRelatorio << p.Textos(i);
                    real(p, t, c);
                };
                r->edtContado->setText(T("150,00"));
                QTest::keyClick(r, Qt::Key_F10);
            },
            [] { return Modal<TfrmPreviaRelatorio>() != nullptr; }),
        Acao(
            "imprimir o relatorio", [] { return Modal<TfrmPreviaRelatorio>() != nullptr; },
            [] {
                auto* p = Modal<TfrmPreviaRelatorio>();
                p->Impressoras()->setCurrentIndex(p->Impressoras()->findText(T("Laser")));
                if (p->Imprimir())
                    p->close();
            },
            [] { return Pergunta(T("O caixa desta estação está fechado")) != nullptr; }),
        Acao(
            "sair do Kalvo", [] { return Pergunta(T("O caixa desta estação está fechado")) != nullptr; },
            [] { Pergunta(T("O caixa desta estação está fechado"))->Escolher(1); }, [] { return false; }),
    };
}

} // namespace

TEST(VendaOnline, DoLoginAoCaixaFechado)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    loja.Executar(T("update VENDAS_TERMINAIS set IMPRIME = 'S'"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    QStringList relatorio;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v, [] { return Pergunta(kDestino) != nullptr; });
    passos.push_back(Acao(
        "cupom na impressora", [] { return Pergunta(kDestino) != nullptr; },
        [] {
            auto* d = Pergunta(kDestino);
            for (int i = 0; i < d->Botoes().size(); ++i)
                if (d->Botoes()[i]->Caption() == T("Imprimir"))
                    d->Escolher(i);
        },
        NaVenda));
    for (auto& p : PassosDoFechamento(relatorio))
        passos.push_back(std::move(p));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TfrmResumoCaixa*>(w) || qobject_cast<TfrmPreviaRelatorio*>(w)
               || Pergunta(kDestino) == w || Pergunta(T("Fechar Caixa?")) == w
               || Pergunta(T("O caixa desta estação está fechado")) == w;
    };
    auto impressoras = std::make_shared<CatalogoPdfDeTeste>();
    impressoras->pasta = loja.Pasta() + u'/';
    LigacoesPreviaRelatorio().Impressoras = impressoras;

    const int saida = RodarKalvo(loja);
    LigacoesPreviaRelatorio().Impressoras.reset();
    EXPECT_EQ(saida, 0);
    // The last step answers the exit question and waits: the program ends meanwhile.
    EXPECT_TRUE(operador.Parado() == T("sair do Kalvo")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The sale: closed with its three items, the change on the first cash line.
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(v.troco, T("6,14"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(),
              T("F"));
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_DETALHE where FKVENDA = %1").arg(venda)).comoInteiro(), 3);
    EXPECT_EQ(loja.Ler(T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda().ToString(),
              T("53,86"));
    EXPECT_EQ(loja.Ler(T("select TROCO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda().ToString(),
              T("6,14"));
    // Stock moved, physical and fiscal: 40 rice, 60 beans, 25 kg of bananas in the demo.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 39);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_FISCAL from PRODUTO where CODIGO = 2")).comoReal(), 58);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 4")).comoReal(), 23.5);
    // The note: transmitted, with key and protocol; the receipt on the FILE port, once.
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(),
              T("T"));
    const QString chave = loja.Ler(T("select CHAVE from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    EXPECT_EQ(chave.size(), 44) << chave.toStdString();
    const QString protocolo = loja.Ler(T("select PROTOCOLO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    EXPECT_FALSE(protocolo.isEmpty());
    // Payment lines: the change on the first cash line; the register's movement of the sale.
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = %1").arg(venda)).comoInteiro(), 1);
    EXPECT_EQ(loja.Ler(T("select first 1 VALOR || '/' || TROCO from VENDAS_FPG where VENDAS_MASTER = %1 and ID_FORMA = 1 "
                         "order by CODIGO").arg(venda)).comoTexto(),
              T("60.00/6.14"));
    // The float left the general account at the opening; a cash sale posts nothing there (its
    // lines are counted at the closing).
    EXPECT_EQ(loja.Ler(T("select sum(SAIDA) from CAIXA where DOC starting with 'ABRE.'")).comoMoeda().ToString(),
              T("100,00"));
    EXPECT_EQ(loja.Ler(T("select count(*) from CAIXA where FKVENDA = %1").arg(venda)).comoInteiro(), 0);
    // The XML stored: valid against the official schema, its signature checked by xmlsec1.
    const QString xmlDaNota = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const ConferenciaXml conferencia = ConferirXml(loja, xmlDaNota, T("nota.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();
    // The day's trail.
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("venda concluida no caixa")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Fechamento"), T("destino do cupom escolhido")), 1);
    const QByteArray bytes = Cupom(loja);
    ASSERT_FALSE(bytes.isEmpty()) << "nenhum cupom na porta de arquivo";
    EXPECT_EQ(bytes.count(protocolo.toLatin1()), 1) << bytes.left(400).toStdString();
    // The receipt's QR code, drawn and decoded, is the note's own.
    const QString qrCode = QRegularExpression(T("<qrCode>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</qrCode>"))
                               .match(xmlDaNota)
                               .captured(1);
    ASSERT_FALSE(qrCode.isEmpty());
    const QString png = loja.Pasta() + T("/cupom.png");
    ASSERT_TRUE(DesenharEscPos(bytes).save(png));
    QString lido;
    EXPECT_EQ(LojaE2E::Rodar(T("zbarimg"), {T("--raw"), T("-q"), T("-Sdisable"), T("-Sqrcode.enable"), png}, &lido), 0);
    EXPECT_EQ(lido.trimmed(), QString(qrCode).replace(T("&amp;"), T("&")));

    // The closing. The shift's summary: the float and the sale's cash (60,00 less 6,14 of change)
    // as lines, the cash counted (3,86 short) as the closing line.
    const QString lote = T("(select LOTE from VENDAS_MASTER where CODIGO = %1)").arg(venda);
    EXPECT_EQ(loja.Ler(T("select list(FLAG || ':' || trim(HISTORICO) || ':' || ENTRADA || ':' || SAIDA, ' | ') from "
                         "(select FLAG, HISTORICO, ENTRADA, SAIDA from RESUMO_CAIXA where LOTE = %1 order by FLAG, "
                         "HISTORICO)")
                           .arg(lote))
                  .comoTexto(),
              T("A:ABERTURA DE CAIXA:100.00:0.00 | A:DINHEIRO:53.86:0.00 | B:FECHAMENTO DE CAIXA:0.00:150.00"));
    // The transfer by payment form: the cash to its destination, the general account; then the
    // float back there. Both once.
    EXPECT_EQ(loja.Ler(T("select list(trim(DOC) || ':' || FKCONTA || ':' || ENTRADA || ':' || SAIDA, ' | ') from "
                         "(select DOC, FKCONTA, ENTRADA, SAIDA from CAIXA where DOC starting with 'CX.' or DOC "
                         "starting with 'R' "
                         "order by CODIGO)"))
                  .comoTexto(),
              T("CX.2:1:53.86:0.00 | RFUNDO.%1:1:100.00:0.00")
                  .arg(loja.Ler(T("select LOTE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoInteiro()));
    // The register is free again.
    EXPECT_EQ(loja.Ler(T("select coalesce(SITUACAO, '') || '/' || LOTE || '/' || coalesce(ID_USUARIO, 0) from CONTAS "
                         "where CODIGO = 2"))
                  .comoTexto(),
              T("F/0/0"));
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("caixa geral acertado no fechamento")), 1);
    // The closing report: its lines and figures as the preview had them, printed once on A4.
    const QString textos = relatorio.join(u'\n');
    for (const char* esperado :
         {"RESUMO DO CAIXA", "ABERTURA DE CAIXA", "DINHEIRO", "FECHAMENTO DE CAIXA", "153,86", "-3,86", "150,00", "CAIXA 01"}) {
        SCOPED_TRACE(esperado);
        EXPECT_TRUE(textos.contains(T(esperado))) << textos.toStdString();
    }
    const QByteArray pdf = LerArquivo(loja.Pasta() + T("/Laser.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PaginasDoPdf(pdf), 1);
    for (const QSizeF& t : TamanhosDoPdf(pdf)) {
        EXPECT_NEAR(t.width(), 210, 0.5);
        EXPECT_NEAR(t.height(), 297, 0.5);
    }
}
