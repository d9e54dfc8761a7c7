// A product registered on the real program over the demo store, as the options menu's
// "Cadastrar produto" opens the registry, and then sold: with one of the store's brands,
// groups and units and a code of its NCM list. A code outside that list is refused by name
// first. Then the sale of its barcode, its NFC-e authorised by the fake SEFAZ: the code and
// the approximate tax on the note's item, the note valid against the official schema.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "catalogue/telas/cadastro/uCadProduto.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "base/Currency.h"
#include "platform/db/ConsultaDados.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

const QString kBarras = QStringLiteral("7891234500014");
QString recusaDoPreco;
Currency precoDepoisDaRecusa;

TFrmCadProduto* Cadastro()
{
    auto* f = Modal<TFrmCadProduto>();
    return f && f->isVisible() ? f : nullptr;
}

void Definir(const char* campo, const QVariant& valor)
{
    Cadastro()->qryProdutos().campo(QLatin1String(campo)).definir(valor);
}

} // namespace

TEST(ProdutoCadastrado, ComAsTabelasDaLojaEVendido)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.resize(3); // logged in, the register open
    passos.push_back(Acao(
        "cadastrar produto", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); },
        [] { TFrmCadProduto::NovoProduto(TelaDeVenda()); }, [] { return Cadastro() != nullptr; }));
    passos.push_back(Acao(
        "preencher com um NCM fora da lista e F5",
        [] { return Cadastro() != nullptr && QApplication::activeWindow() == Cadastro(); },
        [] {
            Cadastro()->edtDescricao->setFocus();
            QTest::keyClicks(Cadastro()->edtDescricao, T("CAFE TORRADO E MOIDO 500G"));
            Definir("CODBARRA", kBarras);
            Definir("FK_MARCA", 1); // BOA VISTA
            Definir("GRUPO", 1);    // MERCEARIA
            Definir("UNIDADE", T("PCT"));
            // "R$ Venda" by a click and keys: a malformed price is refused at the field, then the
            // price typed over the value the click selected.
            auto* venda = Cadastro()->findChild<TEditDB*>(T("edtPR_VENDA"));
            const auto digitar = [venda](const QString& texto) {
                QTest::mouseClick(venda, Qt::LeftButton, {}, QPoint(venda->width() - 4, venda->height() / 2));
                QCoreApplication::processEvents(); // what the click set off, as an operator's pause lets it
                QTest::keyClicks(venda, texto);
                QTest::keyClick(venda, Qt::Key_Tab);
            };
            digitar(T("18,9,0"));
            recusaDoPreco = venda->UltimaRecusa();
            precoDepoisDaRecusa = Cadastro()->qryProdutos().campo(T("PR_VENDA")).comoMoeda();
            digitar(T("18,90"));
            // The stock on hand, typed: leaving the field makes it the current stock.
            Cadastro()->edtEstoqueInicial->setFocus();
            Cadastro()->edtEstoqueInicial->selectAll();
            QTest::keyClicks(Cadastro()->edtEstoqueInicial, T("12"));
            Cadastro()->edtDescricao->setFocus();
            Definir("NCM", T("12345678"));
            QTest::keyClick(Cadastro()->edtDescricao, Qt::Key_F5);
        },
        [] { return Pergunta(T("12345678")) != nullptr; }));
    passos.push_back(Acao(
        "recusa do NCM", [] { return Pergunta(T("12345678")) != nullptr; },
        [] { Pergunta(T("12345678"))->Escolher(0); },
        [] { return Cadastro() != nullptr && QApplication::activeModalWidget() == Cadastro(); }));
    passos.push_back(Acao(
        "NCM do cafe e F5", [] { return Cadastro() != nullptr; },
        [] {
            Definir("NCM", T("09012100"));
            QTest::keyClick(Cadastro()->edtDescricao, Qt::Key_F5);
        },
        [] { return Pergunta(T("Gravado com Sucesso!")) != nullptr; }));
    passos.push_back(Acao(
        "gravado", [] { return Pergunta(T("Gravado com Sucesso!")) != nullptr; },
        [] { Pergunta(T("Gravado com Sucesso!"))->Escolher(0); }, NaVenda));
    passos.push_back(Acao(
        "bipar o cafe e F7", NaVenda,
        [] {
            TFrmKalvo* tela = TelaDeVenda();
            tela->EdtProdutoP->setFocus();
            QTest::keyClicks(tela->EdtProdutoP, kBarras);
            QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
            QTest::keyClick(tela, Qt::Key_F7);
        },
        [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }));
    passos.push_back(Acao(
        "dinheiro e F10", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            for (size_t i = 0; i < v.pagamento->Cartoes().size(); ++i)
                if (v.pagamento->Cartoes()[i]->IdForma == 1)
                    v.pagamento->SelecionarCartao(int(i));
            v.pagamento->CampoValor()->Campo()->setText(T("20,00"));
            QTest::keyClick(v.pagamento->CampoValor()->Campo(), Qt::Key_Return);
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        [&v] { return v.pagamento->NoDesfecho(); }));
    passos.push_back(Acao(
        "F4", [] { return true; }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));

    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TFrmCadProduto*>(w) || Pergunta(T("12345678")) == w
               || Pergunta(T("Gravado com Sucesso!")) == w;
    };
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    EXPECT_EQ(recusaDoPreco, T("\"18,9,0\" não é um número. Digite só algarismos e a vírgula, como 6,49."));
    EXPECT_EQ(precoDepoisDaRecusa, Currency()) << "the refused price never reached the record";
    EXPECT_EQ(loja.LinhasDoLog(T("Tela"), T("\"18,9,0\" não é um número")), 1);
    // Every log of the day, accents and all, in UTF-8.
    int logs = 0;
    EXPECT_EQ(loja.LogsForaDeUtf8(&logs), QStringList{});
    EXPECT_GT(logs, 3);

    // The product as the registry wrote it, its stock of 12 less the one sold.
    const QString produto = T("(select CODIGO from PRODUTO where CODBARRA = '%1')").arg(kBarras);
    EXPECT_EQ(loja.Ler(T("select NCM || '/' || FK_MARCA || '/' || GRUPO || '/' || trim(UNIDADE) || '/' || PR_VENDA || '/' || "
                         "QTD_ATUAL from PRODUTO where CODIGO = %1")
                           .arg(produto))
                  .comoTexto(),
              T("09012100/1/1/PCT/18.9000/11.0000"));
    // Its sale and the sale's NFC-e, authorised: the code and the approximate tax on its item.
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select ID_PRODUTO from VENDAS_DETALHE where FKVENDA = %1").arg(venda)).comoInteiro(),
              loja.Ler(T("select CODIGO from PRODUTO where CODBARRA = '%1'").arg(kBarras)).comoInteiro());
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(),
              T("T"));
    const QString item = T("from NFCE_DETALHE where FKVENDA = (select CODIGO from NFCE_MASTER where FK_VENDA = %1)").arg(venda);
    EXPECT_EQ(loja.Ler(T("select NCM ") + item).comoTexto().trimmed(), T("09012100"));
    EXPECT_GT(loja.Ler(T("select TRIB_FED + TRIB_EST ") + item).comoMoeda(), Currency());
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    EXPECT_TRUE(xml.contains(T("<NCM>09012100</NCM>"))) << xml.left(2000).toStdString();
    const ConferenciaXml conferencia = ConferirXml(loja, xml, T("nota.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();
}
