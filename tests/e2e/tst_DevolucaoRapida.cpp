// A return at the counter on the real program over the demo store: a sale of rice, a
// serial-controlled headset (its serial in the serial window) and beans, its NFC-e authorised by
// the fake SEFAZ, then Ctrl+Shift+D, the receipt's QR text typed as a scanner sends it, one rice
// back for resale, one bean pack and the headset damaged, "GERA CRÉDITO" for the default
// consumer (the customer identified by CPF on the way), F10, "Sim", the voucher. Then the stock,
// the damaged stock, the headset's serial, the credit, the returned quantities and the voucher's
// page; the customer's next sale spends part of the credit. With the NF-e box ticked: the
// editor opens on the note of return with F2 on and F3 off, F2 and F3 with the fake answering
// 100, the note authorised and its XML referring to the NFC-e item by item.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "nfe_form/tela/uFrmCadNFe.h"
#include "base/Excecoes.h"
#include "people/telas/uIdentificaCliente.h"
#include "register/credit/uDevolucaoController.h"
#include "platform/db/ConsultaDados.h"
#include "register/returns/uDevolucaoRapida.h"
#include "register/returns/ui/uDevolucaoKalvo.h"
#include "register/dialogs/uPedirSerie.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uFechaVenda.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioHtml.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kFinalizar = T("FINALIZAR a devolução de R$");
const QString kPronto = T("Devolução finalizada com sucesso!");
const QString kComprovante = T("Imprimir o comprovante da devolução?");

TfrmDevolucaoKalvo* Devolucao()
{
    auto* f = Modal<TfrmDevolucaoKalvo>();
    return f && f->isVisible() ? f : nullptr;
}

bool Responder(const QString& texto, const QString& botao)
{
    auto* d = Pergunta(texto);
    if (!d)
        return false;
    for (int i = 0; i < d->Botoes().size(); ++i)
        if (d->Botoes()[i]->Caption() == botao) {
            d->Escolher(i);
            return true;
        }
    return false;
}

void Devolver(db::ConsultaDados& itens, int produto, const char* qtd, const char* status)
{
    if (!itens.localizar(T("FK_PRODUTO"), produto))
        return;
    itens.editar();
    itens.campo(T("QTD")).definir(T(qtd));
    itens.campo(T("STATUS_RETORNO")).definir(T(status));
    itens.gravar();
}

const QString kAbrirNFe = T("Abrir a NF-e de devolução Nº");
const QString kEnviar = T("Deseja Enviar a NFe ?");
const QString kTransmitida = T("Nota Transmitida com sucesso!");

TfrmCadNFe* Editor()
{
    auto* e = Modal<TfrmCadNFe>();
    return e && e->isVisible() ? e : nullptr;
}

// The store's fake SEFAZ: the status in operation, every batch authorised.
void SefazAutoriza(LojaE2E& loja)
{
    loja.Sefaz().Servidor().Responder([](const PedidoRecebido& p) {
        if (p.caminho.contains("NfeStatusServico")) {
            RespostaRoteirizada r;
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107));
            return r;
        }
        return nfe::teste::AutorizarOLote(p);
    });
}

// A serial-controlled headset of this scenario's own, one unit with one serial in stock.
const int kFone = 7;
const char* const kSerieDoFone = "FN-2026-0001";

void CadastrarFone(LojaE2E& loja)
{
    loja.Executar(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, UNIDADE, GRUPO, NCM, CFOP, "
                    "PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, SERIAL, DT_CADASTRO) values (%1, 1, 'FONE DE OUVIDO "
                    "BT', '7890000000048', 'FONE', 'UN', 1, '85183000', '5102', 6.40, 12.90, 1, 1, 'S', "
                    "current_date)")
                      .arg(kFone));
    loja.Executar(T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA) values "
                    "(1, %1, '%2', 'D', current_date)")
                      .arg(kFone)
                      .arg(T(kSerieDoFone)));
}

void Bipar(const QString& codigo)
{
    TFrmKalvo* tela = TelaDeVenda();
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

TfrmPedirSerie* JanelaDaSerie()
{
    auto* f = Modal<TfrmPedirSerie>();
    return f && f->isVisible() ? f : nullptr;
}

// The road's sale with the headset in place of the bananas: rice, the headset (its serial
// scanned in the serial window), two beans.
std::vector<OperadorE2E::Passo> PassosDaVendaComSerie(VendaE2E& v)
{
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    auto bipes = std::find_if(passos.begin(), passos.end(), [](const auto& p) { return p.nome == T("tres bipes"); });
    if (bipes == passos.end())
        return passos;
    bipes = passos.erase(bipes);
    passos.insert(bipes, {Acao(
                              "arroz e fone", NaVenda,
                              [] {
                                  Bipar(T("7891234567895"));
                                  Bipar(T("7890000000048"));
                              },
                              [] { return JanelaDaSerie() != nullptr; }),
                          Acao(
                              "serie do fone", [] { return JanelaDaSerie() != nullptr; },
                              [] {
                                  JanelaDaSerie()->grab().save(
                                      qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath()) + T("/serie-do-fone.png"));
                                  QLineEdit* e = JanelaDaSerie()->edtSerie;
                                  e->setFocus();
                                  QTest::keyClicks(e, T(kSerieDoFone).toLower()); // as a scanner may send it
                                  QTest::keyClick(e, Qt::Key_Return);
                              },
                              NaVenda),
                          Acao(
                              "feijoes", NaVenda,
                              [&v] {
                                  Bipar(T("2*7890000000017"));
                                  v.itens = 3;
                              },
                              [&v] { return v.itens == 3; })});
    return passos;
}

// After the road's sale: Ctrl+Shift+D, the QR text, one rice for resale and one bean damaged
// (with the headset, it damaged too), "GERA CRÉDITO" (and the NF-e box), F10, the customer by
// CPF, "Sim", the voucher.
// With `termica`, the page's "Imprimir 80mm (térmica)" is pressed and the receipt printer's
// port file read into it.
void PassosDaDevolucao(std::vector<OperadorE2E::Passo>& passos, LojaE2E& loja, const QString& venda,
                       QString& comprovante, bool nfe, bool fone = false, QByteArray* termica = nullptr)
{
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());
    passos.push_back(Acao(
        "Ctrl+Shift+D", NaVenda,
        [] { QTest::keyClick(TelaDeVenda(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); },
        [] { return Devolucao() != nullptr; }));
    passos.push_back(Acao(
        "QR do cupom", [] { return Devolucao() != nullptr; },
        [&loja, venda] {
            const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
            const QString qr = QRegularExpression(T("<qrCode>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</qrCode>"))
                                   .match(xml)
                                   .captured(1)
                                   .replace(T("&amp;"), T("&"));
            QLineEdit* e = Devolucao()->edtBusca;
            e->setFocus();
            QTest::keyClicks(e, qr);
            QTest::keyClick(e, Qt::Key_Return);
        },
        [] { return Devolucao()->Devolucao().Venda() > 0; }));
    passos.push_back(Acao(
        "um arroz e um feijao avariado, credito, F10", [] { return Devolucao() != nullptr; },
        [&comprovante, &loja, telas, nfe, fone, termica] {
            TfrmDevolucaoKalvo* f = Devolucao();
            Devolver(f->Devolucao().qryItens(), 1, "1", "REVENDA");
            Devolver(f->Devolucao().qryItens(), 2, "1", "AVARIADO");
            if (fone)
                Devolver(f->Devolucao().qryItens(), kFone, "1", "AVARIADO");
            f->grupoDestino->button(2)->setChecked(true);
            f->chkNFe->setChecked(nfe);
            f->grab().save(telas + T("/devolucao-rapida.png"));
            LigacoesRelatorioHtml().Exibir = [&comprovante, &loja, termica](const QString& arquivo, const QString&,
                                                                            std::function<void()> aoTermica80) {
                comprovante = arquivo;
                if (!termica || !aoTermica80)
                    return;
                aoTermica80();
                QFile porta(loja.Cupom());
                if (porta.open(QIODevice::ReadOnly))
                    *termica = porta.readAll();
            };
            QTest::keyClick(f, Qt::Key_F10);
        },
        [] { return Modal<TfrmIdentificaCliente>() != nullptr; }));
    passos.push_back(Acao(
        "cliente pelo CPF", [] { return Modal<TfrmIdentificaCliente>() != nullptr; },
        [] {
            auto* i = Modal<TfrmIdentificaCliente>();
            i->edtBusca->setText(T("52998224725"));
            i->Buscar();
            i->btnUsarClick();
        },
        [] { return Pergunta(kFinalizar) != nullptr; }));
    passos.push_back(Acao(
        "Sim", [] { return Pergunta(kFinalizar) != nullptr; }, [] { Responder(kFinalizar, T("Sim")); },
        [] { return Pergunta(kPronto) != nullptr; }));
    passos.push_back(Acao(
        "pronto", [] { return Pergunta(kPronto) != nullptr; }, [] { Pergunta(kPronto)->Escolher(0); },
        [] { return Pergunta(kComprovante) != nullptr; }));
    passos.push_back(Acao(
        "comprovante", [] { return Pergunta(kComprovante) != nullptr; }, [] { Responder(kComprovante, T("Sim")); },
        nfe ? std::function<bool()>([] { return Pergunta(kAbrirNFe) != nullptr; }) : std::function<bool()>(NaVenda)));
}

void Pagar(TfrmFechaVenda* p, int forma, const char* valor)
{
    for (size_t i = 0; i < p->Cartoes().size(); ++i)
        if (p->Cartoes()[i]->IdForma == forma)
            p->SelecionarCartao(int(i));
    p->CampoValor()->Campo()->setText(T(valor));
    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
}

// The customer's next sale: one rice, the customer by CPF, 10,00 of the credit and the rest in
// cash, F10 and F4.
void PassosDaCompraComCredito(std::vector<OperadorE2E::Passo>& passos, VendaE2E& v)
{
    passos.push_back(Acao(
        "arroz e F7", NaVenda,
        [&v] {
            // The first sale's screen is gone; the second may stand at its address.
            v.pagamento = nullptr;
            TFrmKalvo* tela = TelaDeVenda();
            tela->EdtProdutoP->setFocus();
            QTest::keyClicks(tela->EdtProdutoP, T("7891234567895"));
            QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
            QTest::keyClick(tela, Qt::Key_F7);
        },
        [&v] {
            return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr;
        }));
    passos.push_back(Acao(
        "CPF do cliente", [&v] { return v.pagamento->isVisible(); },
        [&v] {
            QTest::keyClick(v.pagamento, Qt::Key_F6);
            auto* cpf = v.pagamento->findChild<QLineEdit*>(T("DBEdit5"));
            QTest::keyClicks(cpf, T("52998224725"));
            QTest::keyClick(cpf, Qt::Key_Return);
        },
        [&v] { return v.pagamento->Logica().Venda().IdCliente == 3; }));
    passos.push_back(Acao(
        "credito, dinheiro e F10", [] { return true; },
        [&v] {
            Pagar(v.pagamento, 7, "10,00");
            Pagar(v.pagamento, 1, "17,90");
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        [&v] { return v.pagamento->NoDesfecho(); }));
    passos.push_back(Acao(
        "F4 da segunda venda", [] { return true; }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, NaVenda));
}

bool JanelasDaDevolucao(QWidget* w)
{
    return JanelaDaVenda(w) || qobject_cast<TfrmPedirSerie*>(w) || qobject_cast<TfrmDevolucaoKalvo*>(w)
           || qobject_cast<TfrmIdentificaCliente*>(w) || qobject_cast<TfrmCadNFe*>(w) || Pergunta(kFinalizar) == w
           || Pergunta(kPronto) == w || Pergunta(kComprovante) == w || Pergunta(kAbrirNFe) == w
           || Pergunta(kEnviar) == w || Pergunta(kTransmitida) == w;
}

} // namespace

TEST(DevolucaoRapida, PeloQrDoCupomComCreditoAoClienteIdentificado)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString venda = VendaDepoisDe(vendasAntes);
    QString comprovante;

    // The customer credit as a payment form of the store.
    loja.Executar(T("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, DIAS, PARCELAS, INTERVALO, "
                    "FKCONTADESTINO, USA_TEF, USA_SUPERTEF, USA_CREDITO_CLIENTE) values (7, 'CREDITO CLIENTE', 'F', "
                    "'S', 'S', 0, 1, 0, 1, 'N', 'N', 'S')"));
    CadastrarFone(loja);

    QByteArray termica;
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVendaComSerie(v);
    PassosDaDevolucao(passos, loja, venda, comprovante, false, true, &termica);
    PassosDaCompraComCredito(passos, v);
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaDevolucao;
    EXPECT_EQ(RodarKalvo(loja), 0);
    LigacoesRelatorioHtml().Exibir = {};
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The return: finalised for the identified customer, its credit generated, the rest kept.
    const QString dev = T("(select max(CODIGO) from DEVOLUCAO_MASTER where FK_VENDA = %1)").arg(venda);
    EXPECT_EQ(loja.Ler(T("select SITUACAO || ' ' || FK_CLIENTE || ' ' || TIPO_DEVOLUCAO || ' ' || TOTAL from "
                         "DEVOLUCAO_MASTER where CODIGO = %1")
                           .arg(dev))
                  .comoTexto(),
              T("F 3 GERA CREDITO 49.29"));
    EXPECT_EQ(loja.Ler(T("select count(*) from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = %1").arg(dev)).comoInteiro(), 3);
    EXPECT_EQ(
        loja.Ler(T("select TIPO || ' ' || VALOR || ' ' || FK_CLIENTE from CLIENTE_CREDITO where FK_DEVOLUCAO = %1")
                     .arg(dev))
            .comoTexto(),
        T("G 49.29 3"));
    EXPECT_EQ(loja.Ler(T("select list(ID_PRODUTO || ':' || QTD_DEVOLVIDA, ' ') from (select ID_PRODUTO, QTD_DEVOLVIDA "
                         "from VENDAS_DETALHE where FKVENDA = %1 order by ID_PRODUTO)")
                           .arg(venda))
                  .comoTexto(),
              T("1:1.000 2:1.000 7:1.000"));
    // Rice back on the shelf (40, one sold, one back, one sold again); the bean to the damaged stock.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 39);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 2")).comoReal(), 58);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select coalesce(ESTOQUE_AVARIADO, 0) from PRODUTO where CODIGO = 2")).comoReal(), 1);
    // The headset to the damaged stock, its serial out of sale as damaged and still on the sold
    // item (so the return can be undone), not free for resale.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = %1").arg(kFone)).comoReal(), 0);
    EXPECT_DOUBLE_EQ(
        loja.Ler(T("select coalesce(ESTOQUE_AVARIADO, 0) from PRODUTO where CODIGO = %1").arg(kFone)).comoReal(), 1);
    EXPECT_EQ(
        loja.Ler(T("select list(s.SITUACAO || ' ' || s.NUMERO_SERIE || ' ' || trim(iif(s.FK_VENDA_ITEM = "
                   "d.CODIGO, 'no item', 'fora do item')), ' | ') from PRODUTO_SERIAL s left join VENDAS_DETALHE d on "
                   "d.ID_SERIAL = s.CODIGO and d.FKVENDA = %1 where s.ID_PRODUTO = %2")
                     .arg(venda)
                     .arg(kFone))
            .comoTexto(),
        T("G FN-2026-0001 no item"));

    // The next sale spent 10,00 of the credit: the balance fell.
    EXPECT_EQ(loja.Ler(T("select list(TIPO || ':' || VALOR, ' ') from (select TIPO, VALOR from CLIENTE_CREDITO where "
                         "FK_CLIENTE = 3 order by CODIGO)"))
                  .comoTexto(),
              T("G:49.29 U:10.00"));

    // The voucher's page.
    ASSERT_FALSE(comprovante.isEmpty());
    QFile f(comprovante);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString pagina = QString::fromUtf8(f.readAll());
    for (const char* t : {"Comprovante de Devolução de Venda Nº", "Cliente: CARLOS EDUARDO MENDES",
                          "Destino financeiro: GERA CREDITO", "CRÉDITO gerado para o cliente: R$ 49,29",
                          "ARROZ TIPO 1 5KG", "FONE DE OUVIDO BT", "AVARIADO", "Assinatura do cliente"})
        EXPECT_TRUE(pagina.contains(TRelatorioHtml::Escapar(T(t)))) << t;

    // Its 80 mm print: ESC/POS bytes on the terminal's receipt printer, one total line.
    ASSERT_FALSE(termica.isEmpty());
    // The printer's set-up first: line spacing and code page.
    EXPECT_TRUE(termica.startsWith("\x1b" "2\x1bt")) << termica.left(40).toHex(' ').toStdString();
    for (const char* t : {"ARROZ TIPO 1 5KG", "FONE DE OUVIDO BT", "AVARIADO", "Total devolvido R$", "49,29",
                          "Assinatura do cliente"})
        EXPECT_TRUE(termica.contains(t)) << t;
    EXPECT_FALSE(termica.contains("TOTAL Total"));
    EXPECT_TRUE(termica.contains("\x1dV")) << "the paper is cut";
    int logs = 0;
    EXPECT_EQ(loja.LogsForaDeUtf8(&logs), QStringList{});
    EXPECT_GT(logs, 3);
}

TEST(DevolucaoRapida, ComNFeDeDevolucaoTransmitida)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    SefazAutoriza(loja);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString venda = VendaDepoisDe(vendasAntes);
    QString comprovante;
    auto botoes = std::make_shared<QString>();
    CadastrarFone(loja);

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVendaComSerie(v);
    PassosDaDevolucao(passos, loja, venda, comprovante, true, true);
    passos.push_back(Acao(
        "abrir a NF-e", [] { return Pergunta(kAbrirNFe) != nullptr; }, [] { Responder(kAbrirNFe, T("Sim")); },
        [] { return Editor() != nullptr; }));
    passos.push_back(Acao(
        "F2", [] { return Editor() != nullptr; },
        [botoes] {
            TfrmCadNFe* e = Editor();
            *botoes = T("%1%2%3")
                          .arg(e->btnGravar->isEnabled())
                          .arg(e->btnTransmitir->isEnabled())
                          .arg(e->btnSair->isEnabled());
            QTest::keyClick(e, Qt::Key_F2);
        },
        [] { return Editor() && Editor()->btnTransmitir->isEnabled(); }));
    passos.push_back(Acao(
        "F3", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [] { return Pergunta(kEnviar) != nullptr; }));
    passos.push_back(Acao(
        "Sim ao envio", [] { return Pergunta(kEnviar) != nullptr; }, [] { Responder(kEnviar, T("Sim")); },
        [] { return Pergunta(kTransmitida) != nullptr; }));
    passos.push_back(Acao(
        "transmitida", [] { return Pergunta(kTransmitida) != nullptr; }, [] { Pergunta(kTransmitida)->Escolher(0); },
        [] { return Editor() != nullptr; }));
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        NaVenda));
    // The office tries to reverse the return in the program: the authorised note stops it.
    auto estorno = std::make_shared<QString>();
    passos.push_back(Acao(
        "estorno", NaVenda,
        [&loja, venda, estorno] {
            const qint64 n =
                loja.Ler(T("select max(CODIGO) from DEVOLUCAO_MASTER where FK_VENDA = %1").arg(venda)).comoInteiro();
            try {
                TDevolucaoController c;
                *estorno = T("estornada: ") + c.CancelarDevolucaoVenda(n);
            } catch (const std::exception& e) {
                *estorno = MensagemDaExcecao(e);
            }
        },
        [estorno] { return !estorno->isEmpty(); }));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaDevolucao;
    EXPECT_EQ(RodarKalvo(loja), 0);
    LigacoesRelatorioHtml().Exibir = {};
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The editor opened with F2 on and F3 off; the note of return authorised.
    EXPECT_EQ(*botoes, T("101"));
    const QString dev = T("(select max(CODIGO) from DEVOLUCAO_MASTER where FK_VENDA = %1)").arg(venda);
    const QString nota =
        T("from NFE_MASTER where CODIGO = (select FK_NFE from DEVOLUCAO_MASTER where CODIGO = %1)").arg(dev);
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + nota).comoTexto().trimmed(), T("2"));
    const QString chaveNFCe = loja.Ler(T("select CHAVE from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const QString xml = loja.Ler(T("select XML ") + nota).comoTexto();
    // Every item says where it came from: the NFC-e's key item by item, no note-wide reference.
    EXPECT_EQ(xml.count(T("<chaveAcesso>") + chaveNFCe + T("</chaveAcesso>")), 3)
        << xml.mid(xml.indexOf(T("<det ")), 1500).toStdString();
    EXPECT_FALSE(xml.contains(T("<NFref>")));
    EXPECT_TRUE(xml.contains(T("<finNFe>4</finNFe>")));
    const ConferenciaXml conferencia = ConferirXml(loja, xml, T("nfe-de-devolucao.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();
    EXPECT_TRUE(QFile(comprovante).exists());
    EXPECT_EQ(
        loja.Ler(T("select TIPO || ' ' || VALOR from CLIENTE_CREDITO where FK_DEVOLUCAO = %1").arg(dev)).comoTexto(),
        T("G 49.29"));
    EXPECT_TRUE(estorno->startsWith(T("A NF-e de devolucao No.1 esta AUTORIZADA."))) << estorno->toStdString();
    EXPECT_EQ(loja.Ler(T("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = %1").arg(dev)).comoTexto().trimmed(),
              T("F"));
}
