// The sale screen on the real program over the demo store, one run per test: the options menu
// (F1) with the product registry behind the supervisor and this computer's settings, every other
// row reaching its window or saying why not; the item bar's buttons on a line found by its
// description typed in lower case; a size/colour product sold through its chooser and its NFC-e;
// a closing made without the server completed at the first showing; the register closed and
// the operator staying on a screen that says so; a weighed product sold by the scale's weight;
// a variable-price product priced by the operator in a store of quick cash and locked prices;
// a line's value kept within its limit by "+" and by a new price.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "BalancaFalsa.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "ParPty.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "admin/telas/uJanelaCentralConfig.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "data/connection/uNoComputador.h"
#include "data/services/uCreditoDocumentos.h"
#include "dfe/report/KvDFeReport.h"
#include "fiscal/uDmNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/device/KvBAL.h"
#include "register/audit/ui/uMotivoAuditoria.h"
#include "register/audit/ui/uSupervisor.h"
#include "register/cash/ui/uResumoCaixa.h"
#include "register/dialogs/uDesconhecido.h"
#include "register/dialogs/uGrade.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/uDialogo.h"
#include "shell/uPreviaRelatorio.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Literals here carry accents ("não", "balança") and are compared with window texts, log lines and
// database values, so they are decoded explicitly as UTF-8. A Latin-1 conversion would turn each
// accented letter into two wrong characters and the comparisons would fail.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The switches these runs rely on, whatever the demo's defaults: the item enters on Enter, no
// supervisor for deleting a line or its discount, the summary open.
void Regras(LojaE2E& loja)
{
    // The update has no where clause, so it reaches every row of EMPRESA. It has to run before
    // RodarKalvo, and a test that needs another switch, such as BLOQUEAR_PRECO, sets it after this
    // call.
    loja.Executar(T("update EMPRESA set CAIXA_RAPIDO = 'S', EXCLUI_KALVO = 'N', DESCONTO_ITEM_KALVO = 'N', "
                    "DESCONTO_MAXIMO = 0, EXIBE_RESUMO_CAIXA = 'S', PESQUISA_POR_PARTE = 'N'"));
}

// The road's login and opening of the register, without its scans and payment.
std::vector<OperadorE2E::Passo> EntrarEAbrir(VendaE2E& v)
{
    // The full sale is built and then cut from the step named "tres bipes" to the end. The name is
    // the only link: if that step were renamed, find_if would return end(), the erase would remove
    // nothing and the whole sale, payment included, would stay in the list. The steps work on v,
    // so the caller keeps it alive until the run is over.
    std::vector<OperadorE2E::Passo> p = PassosDaVenda(v);
    const auto bipes = std::find_if(p.begin(), p.end(), [](const auto& s) { return s.nome == T("tres bipes"); });
    p.erase(bipes, p.end());
    return p;
}

// A label that is not found gives an empty string, so a step's condition simply stays false and is
// polled again. TelaDeVenda() itself is dereferenced unchecked, which is why the conditions
// evaluate NaVenda() before calling this.
QString Texto(const char* rotulo)
{
    auto* l = TelaDeVenda()->findChild<QLabel*>(QLatin1String(rotulo));
    return l ? l->text() : QString();
}

// The lookup is by object name and type at run time. Renaming a button's object on the screen
// breaks the steps that click it without any compile error.
TBotaoKalvo* BotaoDaBarra(const char* nome)
{
    return TelaDeVenda()->findChild<TBotaoKalvo*>(QLatin1String(nome));
}

template <class J>
J* Aberta()
{
    // A window that exists but is not yet shown, or is already hidden, counts as not open. Steps
    // can therefore use this both to wait for a window to appear and to fetch it once it has.
    auto* j = Modal<J>();
    return j && j->isVisible() ? j : nullptr;
}

// F1, then the menu's row with that text; `ligada` tells whether the row could be chosen.
void EscolherNoMenu(const QString& linha, bool* ligada = nullptr)
{
    // The row is matched by its exact text, so a change of wording in the menu makes it go
    // unfound. In that case nothing is chosen and `ligada` keeps the caller's value, which is
    // false in the calls below and so makes their checks fail.
    QTest::keyClick(TelaDeVenda(), Qt::Key_F1);
    TMenuBS* menu = TelaDeVenda()->MenuOpcoes();
    for (int i = 0; menu && i < menu->Contagem(); ++i)
        if (menu->Item(i).Texto == linha) {
            // The state is read before Escolher, since choosing a row may open a window and change
            // or close the menu before control comes back here.
            if (ligada)
                *ligada = menu->Item(i).Ligado;
            menu->Escolher(i);
            return;
        }
    // With no matching row the menu is closed again, so that it does not stay over the sale screen
    // and disturb the following steps.
    if (menu)
        menu->Fechar();
}

// The supervisor's password typed in the window that asks for it.
void Autorizar(const char* senha)
{
    // The window must already be open, because the pointer is used unchecked; the step that calls
    // this waits for it in its condition.
    auto* s = Aberta<TFrmSupervisor>();
    s->edSenha->setText(T(senha));
    s->Liberar();
}

// The text goes in as key strokes ending in Return, the way a scanner or the keyboard delivers it.
// The tests pass a bar code, a product code such as "4", or part of a description. With the quick
// cash set by Regras, that one Return is enough to enter an ordinary item.
void Bipar(const QString& codigo)
{
    TFrmKalvo* tela = TelaDeVenda();
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

// The texts that tell the operator a row has nothing behind it.
bool SemAcao(const QString& janela)
{
    return janela.contains(T("ainda não está disponível")) || janela.contains(T("indisponível neste caixa"));
}

} // namespace

TEST(TelaDeVenda, OpcoesDoF1)
{
    LojaE2E loja;
    // ASSERT leaves the test at once, so a store that could not be prepared is reported with its
    // own message and the program is never started on it.
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    const qint64 produtos = loja.Ler(T("select count(*) from PRODUTO")).comoInteiro();

    VendaE2E v;
    // The list only describes the run; nothing happens until RodarKalvo. The lambdas capture this
    // function's locals by reference, so those locals hold the results when the checks after the
    // run read them.
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    // The registry behind the supervisor's password, with the sale screen's own locks.
    bool cadastroLigado = false, gradeTravada = false, configuracaoLigada = false;
    // These two flags are read by Esperada below. Each is up only while its window is meant to be
    // open, so the same window turning up at another moment is treated as unasked.
    bool esperaCadastro = false, esperaCentral = false;
    passos.push_back(Acao(
        "cadastrar produto", NaVenda, [&] { EscolherNoMenu(T("Cadastrar produto"), &cadastroLigado); },
        [] { return Aberta<TFrmSupervisor>() != nullptr; }));
    passos.push_back(Acao(
        "senha do supervisor", [] { return Aberta<TFrmSupervisor>() != nullptr; },
        [&] {
            // The flag goes up before the password is accepted, because Liberar may lead to the
            // registry before control returns here. Raised later, it would let Esperada reject the
            // very window this step waits for.
            esperaCadastro = true;
            Autorizar("4321");
        },
        [] { return Aberta<TFrmCadProduto>() != nullptr; }));
    passos.push_back(Acao(
        "sair do cadastro", [] { return Aberta<TFrmCadProduto>() != nullptr; },
        [&] {
            // The lock is read while the registry is still open; after close() Aberta would give
            // null.
            gradeTravada = !Aberta<TFrmCadProduto>()->DBCheckBox_GradeLote->isEnabled();
            Aberta<TFrmCadProduto>()->close();
            esperaCadastro = false;
        },
        NaVenda));
    // The supervisor gives up: no registry.
    passos.push_back(Acao(
        "cadastrar produto sem o supervisor", NaVenda, [] { EscolherNoMenu(T("Cadastrar produto")); },
        [] { return Aberta<TFrmSupervisor>() != nullptr; }));
    // esperaCadastro is down again by now, so a registry opened in spite of the refusal would not
    // be among the expected windows, and the step would not find itself back on the sale screen.
    passos.push_back(Acao(
        "supervisor desiste", [] { return Aberta<TFrmSupervisor>() != nullptr; },
        [] { Aberta<TFrmSupervisor>()->Desistir(); }, NaVenda));
    // This computer's page of the configuration centre.
    passos.push_back(Acao(
        "configurar este computador", NaVenda,
        [&] {
            esperaCentral = true;
            EscolherNoMenu(T("Configurar este computador"), &configuracaoLigada);
        },
        [] { return Aberta<TJanelaCentralConfig>() != nullptr; }));
    passos.push_back(Acao(
        "sair da central", [] { return Aberta<TJanelaCentralConfig>() != nullptr; },
        [&] {
            esperaCentral = false;
            Aberta<TJanelaCentralConfig>()->close();
        },
        NaVenda));
    // Every other row the menu offers now: its window (closed as unasked) or its own text.
    QStringList percorridas, oferecidas;
    // Raised by the first row walked and never lowered. From then on the supervisor's window is
    // also unexpected, so a row that asks for the password has it closed like any other window
    // instead of waiting for a step to type it.
    bool percorrendo = false;
    // The list of rows comes from the same function that describes the menu, so a new row joins
    // the walk without a change here. Rows that are off, rows without an option, the Caixa row and
    // the two rows already driven above are left out.
    for (const TLinhaDasOpcoes& l : LinhasDasOpcoes({})) {
        if (!l.ligada || l.opcao == TOpcaoDoMenu::Nenhuma || l.opcao == TOpcaoDoMenu::Caixa
            || l.opcao == TOpcaoDoMenu::CadastrarProduto || l.opcao == TOpcaoDoMenu::ConfigurarComputador)
            continue;
        const QString linha = l.texto;
        oferecidas << linha;
        // One function serves as the whole step and is polled until it returns true. The first
        // useful call posts the choice, later calls wait for the return to the sale screen. `agiu`
        // sits behind a shared_ptr so that every copy of the function shares one flag and the row
        // is chosen only once.
        passos.push_back({linha, [linha, &percorridas, &percorrendo, agiu = std::make_shared<bool>(false)] {
                              if (!*agiu) {
                                  // The previous row's window may still be closing, so nothing is
                                  // posted until the sale screen is in front.
                                  if (!NaVenda())
                                      return false;
                                  *agiu = true;
                                  percorrendo = true;
                                  // The choice is posted and not called directly, because a row
                                  // that opens a modal window would hold this call until the
                                  // window closes, and the operator could not go on polling
                                  // meanwhile.
                                  OperadorE2E::Postar([linha, &percorridas] {
                                      bool ligada = false;
                                      EscolherNoMenu(linha, &ligada);
                                      // A row is recorded only if it was found and the menu showed
                                      // it on. The comparison with oferecidas after the run
                                      // therefore catches a missing row, a disabled one and a
                                      // different order.
                                      if (ligada)
                                          percorridas << linha;
                                  });
                                  // The posted choice has not run yet and the sale screen is still
                                  // in front, so testing NaVenda() in this same call would end the
                                  // step too early.
                                  return false;
                              }
                              return NaVenda();
                          }});
    }
    // The fiscal documents' reports got the store's credit line when the screen was made.
    QString credito;
    QStringList creditos;
    // The exit step's last condition is always false, so the step never completes and Parado()
    // still gives "sair" after the run. That is how each test here knows that every earlier step
    // was carried out.
    passos.push_back(Acao(
        "sair", NaVenda,
        [&] {
            // The texts are copied while the program is still running, before the exit is asked
            // for. If dmNFe is null the list stays empty and the comparison with three copies
            // fails instead of the test crashing.
            credito = TextoDeCreditoDosDocumentos();
            if (dmNFe)
                for (TKvDFeReport* r : dmNFe->RelatoriosDeDocumento())
                    creditos << r->Sistema;
            qApp->exit(0);
        },
        [] { return false; }));
    OperadorE2E operador(std::move(passos));
    // Windows accepted here are left for the steps to handle. The others are closed and their
    // texts collected in Janelas(), which is what the checks below search.
    operador.Esperada = [&](QWidget* w) {
        return JanelaDaVenda(w) || (!percorrendo && qobject_cast<TFrmSupervisor*>(w) != nullptr)
               || (esperaCadastro && qobject_cast<TFrmCadProduto*>(w)) || (esperaCentral && qobject_cast<TJanelaCentralConfig*>(w));
    };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(cadastroLigado);
    EXPECT_TRUE(gradeTravada);
    EXPECT_TRUE(configuracaoLigada);
    // The registry was left without saving: no product came of it.
    EXPECT_EQ(loja.Ler(T("select count(*) from PRODUTO")).comoInteiro(), produtos);
    // Every row was on, and none said it had nothing behind it.
    EXPECT_EQ(percorridas, oferecidas);
    for (const QString& j : operador.Janelas())
        EXPECT_FALSE(SemAcao(j)) << j.toStdString();
    // A row that opened nothing would leave no text behind, so two windows are looked for by name
    // to prove that the walk really reached them.
    for (const char* janela : {"Reimprimir", "Vendedor"}) {
        SCOPED_TRACE(janela);
        EXPECT_TRUE(operador.Janelas().join(u'\n').contains(T(janela))) << operador.Janelas().join(u'\n').toStdString();
    }
    // Ctrl+A opened the drawer on the terminal's printer port.
    EXPECT_FALSE(Cupom(loja).isEmpty());
    EXPECT_FALSE(credito.isEmpty());
    // QStringList(3, credito) is a list of three equal strings: there must be exactly three
    // reports, each with the store's own line.
    EXPECT_EQ(creditos, QStringList(3, credito));
}

TEST(TelaDeVenda, BarraDoItemNaLinhaAchadaEmMinusculas)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    // Builds a condition on the start of the quantity label, so whatever the label shows after "1
    // UN" does not matter. Each step uses one as its precondition and another as its result: 1 UN,
    // then 2 UN, then 1 UN again.
    const auto conta = [](const char* texto) { return [texto] { return NaVenda() && Texto("rotItemConta").startsWith(T(texto)); }; };
    // Stored in capitals, typed in lower case: the product is found and enters.
    passos.push_back(Acao(
        "arroz em minusculas", NaVenda, [] { Bipar(T("arroz tipo")); },
        [] { return NaVenda() && Texto("rotItemDescricao") == T("ARROZ TIPO 1 5KG"); }));
    passos.push_back(Acao(
        "mais", conta("1 UN"), [] { QTest::mouseClick(BotaoDaBarra("btnMaisItem"), Qt::LeftButton); }, conta("2 UN")));
    passos.push_back(Acao(
        "menos", conta("2 UN"), [] { QTest::mouseClick(BotaoDaBarra("btnMenosItem"), Qt::LeftButton); }, conta("1 UN")));
    passos.push_back(Acao(
        "desconto", conta("1 UN"), [] { QTest::mouseClick(BotaoDaBarra("btnDescontoItem"), Qt::LeftButton); },
        [] { return Aberta<Tfrmdesconhecido>() != nullptr; }));
    // The field takes the amount to take off and not the new price: 27,90 less 1,00 leaves the
    // 26,90 that the step waits for.
    passos.push_back(Acao(
        "um real de desconto", [] { return Aberta<Tfrmdesconhecido>() != nullptr; },
        [] {
            auto* d = Aberta<Tfrmdesconhecido>();
            d->edtPreco->setText(T("1,00"));
            d->Aplicar();
        },
        [] { return NaVenda() && Texto("rotItemTotal") == T("R$ 26,90"); }));
    passos.push_back(Acao(
        "excluir", NaVenda, [] { QTest::mouseClick(BotaoDaBarra("btnExcluirItem"), Qt::LeftButton); },
        [] { return Pergunta(T("Deseja Excluir Item?")) != nullptr; }));
    // Choice 1 is the "yes" of this question. The deletion does not happen yet: the window asking
    // for the reason must come first.
    passos.push_back(Acao(
        "sim", [] { return Pergunta(T("Deseja Excluir Item?")) != nullptr; },
        [] { Pergunta(T("Deseja Excluir Item?"))->Escolher(1); }, [] { return Aberta<TFormMotivo>() != nullptr; }));
    // The first reason of the list is chosen by its index, so the test does not depend on its
    // wording. Only after Confirmar does the bar go back to the text of an empty sale.
    passos.push_back(Acao(
        "motivo", [] { return Aberta<TFormMotivo>() != nullptr; },
        [] {
            auto* m = Aberta<TFormMotivo>();
            m->cbMotivo->SetItemIndex(0);
            m->Confirmar();
        },
        [] { return NaVenda() && Texto("rotItemDescricao") == T("Nenhum item na venda"); }));
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<Tfrmdesconhecido*>(w) || qobject_cast<TFormMotivo*>(w)
               || Pergunta(T("Deseja Excluir Item?")) == w;
    };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    const QString venda = VendaDepoisDe(vendasAntes);
    // The sale's own record stays after its only line is deleted, which is why it can still be
    // found and its lines counted as zero.
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_DETALHE where FKVENDA = %1").arg(venda)).comoInteiro(), 0);
    // Each unit in and out moved the stock; the deletion gave the last one back.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 40);
    EXPECT_EQ(loja.Ler(T("select count(*) from AUDITORIA_KALVO where EVENTO = 'EXCLUI_ITEM' and FK_VENDA = %1").arg(venda))
                  .comoInteiro(),
              1);
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("mais uma unidade pelo botao da faixa")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("menos uma unidade pelo botao da faixa")), 1);
    // The discount is logged as a change of the item's price, and only once: the plus and minus
    // buttons must not write this line.
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("preco do item alterado")), 1);
}

TEST(TelaDeVenda, ProdutoDeGradeVendidoPelaEscolha)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    // The status and the authorisation are both answered before the run starts, so that the note
    // takes the online road and ends with SITUACAO 'T', as checked below.
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    // A T-shirt sold by size: two sizes of their own price and stock.
    loja.Executar(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, UNIDADE, GRUPO, NCM, CFOP, "
                    "PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, GRADE, DT_CADASTRO) values (60, 1, 'CAMISETA BASICA', "
                    "'7890000000604', 'CAM', 'UN', 1, '61091000', '5102', 20, 39.90, 8, 8, 'S', current_date)"));
    // The two sizes add up to the product's stock, 5 + 3 = 8. Size P has the product's own price
    // and size M has 44.90, so choosing M lets the checks tell the size's price from the
    // product's.
    loja.Executar(T("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, COR, QTD, PRECO) values "
                    "(601, 60, 'CAMISETA P', 'P', 'AZUL', 5, 39.90)"));
    loja.Executar(T("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, COR, QTD, PRECO) values "
                    "(602, 60, 'CAMISETA M', 'M', 'AZUL', 3, 44.90)"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    auto bipes = std::find_if(passos.begin(), passos.end(), [](const auto& p) { return p.nome == T("tres bipes"); });
    // Without this check a renamed step would give end(), and erasing end() is undefined
    // behaviour.
    ASSERT_NE(bipes, passos.end());
    // erase returns the position of the step that followed, so the two new steps go in exactly
    // where the scans were: after the register is opened and before the payment.
    bipes = passos.erase(bipes);
    passos.insert(bipes, {Acao(
                              "camiseta", NaVenda, [] { Bipar(T("7890000000604")); },
                              [] { return Aberta<TFrmGrade>() != nullptr; }),
                          Acao(
                              "tamanho M", [] { return Aberta<TFrmGrade>() != nullptr; },
                              [] {
                                  // The chooser's query is first placed on the row of size 602,
                                  // and Escolher then takes the current row.
                                  auto* g = Aberta<TFrmGrade>();
                                  g->qryGrade().localizar(T("CODIGO"), 602);
                                  g->Escolher();
                              },
                              [&v] {
                                  // The scans that were removed no longer apply to v, so the count
                                  // is set here, before the payment steps that share v go on. The
                                  // condition may be polled several times; setting the same value
                                  // again changes nothing.
                                  v.itens = 1;
                                  return NaVenda() && Texto("rotItemTotal") == T("R$ 44,90");
                              })});
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || qobject_cast<TFrmGrade*>(w); };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair"));
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();
    const QString venda = VendaDepoisDe(vendasAntes);
    // The change is kept in v by the payment steps during the run. Over a total of 44,90, a change
    // of 15,10 means 60,00 was handed over.
    EXPECT_EQ(v.troco, T("15,10"));
    // The list must hold a single entry, so a second line would fail too. The numbers are the
    // database's own text, with four decimals for the price and three for the quantity; a change
    // of the columns' scale would change this string.
    EXPECT_EQ(loja.Ler(T("select list(FK_GRADE || ':' || PRECO || ':' || QTD) from VENDAS_DETALHE where FKVENDA = %1")
                           .arg(venda))
                  .comoTexto(),
              T("602:44.9000:1.000"));
    // The size sold left its own stock.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD from PRODUTO_GRADE where CODIGO = 602")).comoReal(), 2);
    // The size that was not sold keeps its 5 units, while the one sold went from 3 to 2.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD from PRODUTO_GRADE where CODIGO = 601")).comoReal(), 5);
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(), T("F"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(), T("T"));
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    // The note carries the product at the chosen size's price.
    EXPECT_TRUE(xml.contains(T("<cProd>60</cProd>"))) << xml.toStdString();
    // The unit price in the note has ten decimals. 39.90 here would mean the product's price was
    // used in place of the size's.
    EXPECT_TRUE(xml.contains(T("<vUnCom>44.9000000000</vUnCom>"))) << xml.toStdString();
}

TEST(TelaDeVenda, FechamentoSemServidorConcluidoNaAbertura)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    // A shift this computer closed on its copy: its float, a cash sale, 150 counted.
    qputenv("KALVO_HOME", loja.Pasta().toUtf8());
    // The identity is loaded from the store's folder named in KALVO_HOME, before IdDoComputador()
    // is used in the insert below. The pending closing then carries the identity the program will
    // find in the run and is taken as this computer's own.
    CarregarIdentidadeDoComputador();
    loja.Executar(T("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, HORA, ENTRADA, "
                    "SAIDA, FKVENDA, LOTE) values (9001, 2, 1, 'ABERTURA DE CAIXA ', current_date, current_time, 100, 0, "
                    "0, 70)"));
    // Lot 70 ties this row to the movement above. It starts as 'P' with 150 declared and no
    // expected value, which the program has to work out.
    loja.Executar(T("insert into SYNC_FECHAMENTO_LOCAL (CODIGO, LOTE, USUARIO, CAIXA, FKEMPRESA, DECLARADO, NO_ID, "
                    "SITUACAO) values (1, 70, 1, 2, 1, 150, '%1', 'P')")
                      .arg(IdDoComputador()));

    const QString titulo = T("Fechamento sem o servidor");
    QString aviso;
    std::vector<OperadorE2E::Passo> passos;
    VendaE2E v;
    // Only the login is taken from the usual steps. The register is not opened, because the notice
    // comes up before the operator gets that far.
    passos.push_back(PassosDaVenda(v).front()); // the login
    // The login now also counts as done when the notice covers the sale screen. The old condition
    // is copied into `entrar` before the assignment; captured by reference, the new function would
    // end up calling itself.
    passos.back().feito = [entrar = passos.back().feito] { return entrar() || Pergunta(T("feito sem o servidor")); };
    passos.push_back(Acao(
        "aviso da conclusao", [] { return Pergunta(T("feito sem o servidor")) != nullptr; },
        [&aviso] {
            // The text is taken before the answer, since the dialog closes with it.
            auto* d = Pergunta(T("feito sem o servidor"));
            aviso = OperadorE2E::TextosDe(d);
            d->Escolher(0);
        },
        NaVenda));
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || Pergunta(T("feito sem o servidor")) == w; };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(aviso.contains(titulo)) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(T("O fechamento do caixa (lote 70) feito sem o servidor foi concluído"))) << aviso.toStdString();
    // Completed on the server: the row done with what was expected, the shift's closing line.
    EXPECT_EQ(loja.Ler(T("select SITUACAO || ':' || ESPERADO || ':' || DIFERENCA from SYNC_FECHAMENTO_LOCAL")).comoTexto(),
              T("C:100.00:50.00"));
    EXPECT_EQ(loja.Ler(T("select count(*) from RESUMO_CAIXA where LOTE = 70 and FLAG = 'B'")).comoInteiro(), 1);
    // Once per run, and the screen went on to the operator's register (closed).
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("fechamento sem o servidor concluido")), 1);
}

TEST(TelaDeVenda, CaixaFechadoEContinuarNoKalvo)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);

    // This fragment identifies the exit question in the steps, in the expected windows and in the
    // last condition of the counting.
    const QString sair = T("O caixa desta estação está fechado");
    bool fechadoNaPergunta = false, fechadoDepois = false;
    QString pilula;
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    passos.push_back(Acao(
        "fechar o caixa (F2)", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); },
        [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F2); },
        [] { return Pergunta(T("Tem certeza de que deseja Fechar Caixa?")) != nullptr; }));
    passos.push_back(Acao(
        "confirmar", [] { return Pergunta(T("Tem certeza de que deseja Fechar Caixa?")) != nullptr; },
        [] { Pergunta(T("Tem certeza de que deseja Fechar Caixa?"))->Escolher(1); },
        [] { return Aberta<TfrmResumoCaixa>() != nullptr; }));
    // The shared steps count 100,00 and close the summary, and the last of them ends when the exit
    // question shows. The temporary vector lives until the loop ends, so its steps can be moved
    // out.
    for (auto& p : ContarEFecharOResumo(T("100,00"), [sair] { return Pergunta(sair) != nullptr; }))
        passos.push_back(std::move(p));
    // Behind the exit question the screen already shows the register closed.
    passos.push_back(Acao(
        "continuar no Kalvo", [sair] { return Pergunta(sair) != nullptr; },
        [&, sair] {
            TFrmKalvo* t = TelaDeVenda();
            // The state is read before the question is answered, so it shows what the closing
            // itself did and not what choosing to stay does. Choice 0 keeps the operator in the
            // program.
            fechadoNaPergunta = !t->CaixaAberto() && !t->EdtProdutoP->isEnabled();
            Pergunta(sair)->Escolher(0);
        },
        NaVenda));
    passos.push_back(Acao(
        "sair", NaVenda,
        [&] {
            TFrmKalvo* t = TelaDeVenda();
            // Staying must not bring the selling back: the register is still closed, the product
            // field still disabled and the finishing button hidden.
            fechadoDepois = !t->CaixaAberto() && !t->EdtProdutoP->isEnabled() && !t->btnFinaliza->isVisible();
            pilula = t->lbl_StatusCaixa->accessibleName();
            qApp->exit(0);
        },
        [] { return false; }));
    OperadorE2E operador(std::move(passos));
    // "Fechar Caixa?" is a fragment of the full question that the steps look for, so both find the
    // same dialog. The report preview is accepted as well, as part of the closing.
    operador.Esperada = [sair](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TfrmResumoCaixa*>(w) || qobject_cast<TfrmPreviaRelatorio*>(w)
               || Pergunta(T("Fechar Caixa?")) == w || Pergunta(sair) == w;
    };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(fechadoNaPergunta);
    EXPECT_TRUE(fechadoDepois);
    EXPECT_EQ(pilula, T("CAIXA FECHADO"));
    EXPECT_EQ(loja.Ler(T("select coalesce(SITUACAO, '') from CONTAS where CODIGO = 2")).comoTexto().trimmed(), T("F"));
}

TEST(TelaDeVenda, ProdutoPesadoVendidoPeloPesoDaBalanca)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    // This terminal reads a Toledo scale on COM3, which is a pseudo-terminal a fake scale answers.
    ParPty pty;
    // An empty path means no pseudo-terminal could be created, and the test stops before a port
    // that does not exist is written to the settings.
    ASSERT_FALSE(pty.caminho.isEmpty());
    BalancaFalsa balanca(pty.mestre);
    // The file maps the name COM3 to the pseudo-terminal's path, and the terminal's row below
    // names the same COM3. It is closed before the run so that its content is on disk when the
    // program reads it.
    QFile portas(loja.Pasta() + T("/KvPortas.ini"));
    ASSERT_TRUE(portas.open(QIODevice::WriteOnly));
    portas.write(("[Portas]\r\nCOM3=" + pty.caminho + "\r\n").toUtf8());
    portas.close();
    // The brand is stored as the number of the enum value balToledo, taken by a cast so that it
    // follows the enum if its order changes.
    loja.Executar(T("update VENDAS_TERMINAIS set LER_PESO = 'S', BALANCA_MARCA = '%1', BALANCA_PORTA = 'COM3', "
                    "BALANCA_VELOCIDADE = '9600', BALANCA_DATABITS = '8', BALANCA_PARIDADE = '0', "
                    "BALANCA_STOPBITS = '0', BALANCA_HANDSHAKING = '0'")
                      .arg(int(balToledo)));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    // The bananas (code 4, weighed, 5,99 the kg) typed by their code: 1,250 kg on the plate;
    // then an unstable plate leaves the quantity to the operator.
    QString aviso;
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    // The scale's answer is set before the code is typed, because the entry itself asks for the
    // weight. "01250" is read as 1,250 kg, and 1,250 x 5,99 = 7,4875, which rounds to 7,49.
    passos.push_back(Acao(
        "bananas na balanca", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); },
        [&balanca] {
            balanca.ResponderPeso("01250");
            Bipar(T("4"));
        },
        [] { return NaVenda() && Texto("rotItemTotal") == T("R$ 7,49"); }));
    // Letters in place of the five digits are what the program reports as an unstable weight.
    passos.push_back(Acao(
        "peso instavel", NaVenda,
        [&balanca] {
            balanca.ResponderPeso("IIIII");
            Bipar(T("4"));
        },
        [] { return Aberta<TFormDialogo>() != nullptr; }));
    // Quick cash reads the plate again before the insertion: each reading says so.
    int avisos = 0;
    // Remembers the dialog already answered, so that polling it again while it closes does not
    // count it twice. A QPointer becomes null when its dialog is destroyed, so a later dialog is
    // still seen as new even at the same address.
    QPointer<TFormDialogo> respondido;
    passos.push_back({T("avisos da balanca"), [&aviso, &avisos, &respondido] {
                          if (auto* d = Aberta<TFormDialogo>()) {
                              if (d != respondido) {
                                  respondido = d;
                                  aviso = OperadorE2E::TextosDe(d);
                                  ++avisos;
                                  // The answer is posted so that this poll can return first, and
                                  // the pointer is checked again in case the dialog is gone by
                                  // then.
                                  OperadorE2E::Postar([d = QPointer<TFormDialogo>(d)] {
                                      if (d)
                                          d->Escolher(0);
                                  });
                              }
                              return false;
                          }
                          // Having no dialog in front is not enough, since that is also true
                          // between two notices. The step ends only when at least one was seen and
                          // the line shows 1 x 5,99.
                          return avisos > 0 && NaVenda() && Texto("rotItemTotal") == T("R$ 5,99");
                      }});
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || qobject_cast<TFormDialogo*>(w); };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(aviso.contains(T("Erro ao ler peso da balança:"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(T("Peso Instavel !"))) << aviso.toStdString();
    EXPECT_EQ(avisos, 2);
    // The weight went into the line; the unstable reading sold the typed quantity (1).
    const QString venda = VendaDepoisDe(vendasAntes);
    // Both entries are lines of the same sale, in the order they were made.
    EXPECT_EQ(loja.Ler(T("select list(ID_PRODUTO || ':' || QTD || ':' || TOTAL, ' ') from VENDAS_DETALHE "
                         "where FKVENDA = %1")
                           .arg(venda))
                  .comoTexto(),
              T("4:1.250:7.49 4:1.000:5.99"));
    // Only a minimum is required here and for the scale's questions below, because the program may
    // connect or ask more than once for one entry.
    EXPECT_GE(loja.LinhasDoLog(T("Kalvo"), T("balanca ligada")), 1);
    // Each Enter also logged the entry classifier's reading beside the search it used.
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("PARSER_SOMBRA [")), 2);
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("busca=\"4\" || legado_vPesquisa=\"4\"")), 2);
    EXPECT_GE(balanca.Perguntas(), 2);
}

TEST(TelaDeVenda, PrecoVariavelDigitadoComPrecoTravado)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    loja.Executar(T("update EMPRESA set BLOQUEAR_PRECO = 'S'"));
    // The registered price is 10, so the 12,50 typed later cannot be mistaken for it in the sale's
    // line.
    loja.Executar(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, UNIDADE, GRUPO, NCM, CFOP, "
                    "PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, PRECO_VARIAVEL, DT_CADASTRO) values (62, 1, "
                    "'QUEIJO FRESCO', '7890000000628', 'QJF', 'UN', 1, '04061010', '5102', 5, 10, 8, 8, 'S', "
                    "current_date)"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    struct Preco {
        bool visivel = false, editavel = false;
    } queijo, arroz;
    // isVisibleTo asks whether the field would show with its screen shown, so the answer does not
    // depend on the window's own state at that moment. The same function serves both products.
    const auto campo = [](Preco& p) {
        QLineEdit* e = TelaDeVenda()->edtPrecoP;
        p = {e->isVisibleTo(TelaDeVenda()), !e->isReadOnly()};
    };
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    // Quick cash stops for the variable price: the price cell shows and takes the typing.
    passos.push_back(Acao(
        "queijo", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); }, [] { Bipar(T("62")); },
        [&] {
            campo(queijo);
            return queijo.visivel && queijo.editavel;
        }));
    passos.push_back(Acao(
        "preco do queijo", NaVenda,
        [] {
            // Leaving the field is what enters the item: the window holds the focus, as on a till.
            QApplication::setActiveWindow(TelaDeVenda());
            QLineEdit* preco = TelaDeVenda()->edtPrecoP;
            preco->setFocus();
            // The field already holds a price; selecting it all makes the typing replace it
            // instead of adding to it.
            preco->selectAll();
            QTest::keyClicks(preco, T("12,50"));
            QTest::keyClick(preco, Qt::Key_Return);
        },
        [] { return NaVenda() && Texto("rotItemTotal") == T("R$ 12,50"); }));
    // The next product enters at once, its price locked and its cells hidden again.
    passos.push_back(Acao(
        "arroz", NaVenda, [] { Bipar(T("7891234567895")); },
        [&] {
            // Taken before the total is tested, so the state kept is the one at the moment the
            // rice entered the sale.
            campo(arroz);
            return NaVenda() && Texto("rotItemTotal") == T("R$ 27,90");
        }));
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w); };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(queijo.visivel && queijo.editavel);
    EXPECT_FALSE(arroz.visivel);
    EXPECT_FALSE(arroz.editavel);
    const QString venda = VendaDepoisDe(vendasAntes);
    // The cheese keeps the typed 12.5000 and the rice its registered 27.9000, in the order of
    // entry. A single entry would mean that leaving the price field did not insert the first item.
    EXPECT_EQ(loja.Ler(T("select list(ID_PRODUTO || ':' || PRECO, ' ') from VENDAS_DETALHE where FKVENDA = %1")
                           .arg(venda))
                  .comoTexto(),
              T("62:12.5000 1:27.9000"));
}

TEST(TelaDeVenda, ValorDaLinhaNoLimite)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Regras(loja);
    // One unit costs 600000, so the first unit fits within the limit and the second does not.
    loja.Executar(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, REFERENCIA, UNIDADE, GRUPO, NCM, CFOP, "
                    "PR_CUSTO, PR_VENDA, QTD_ATUAL, QTD_FISCAL, DT_CADASTRO) values (63, 1, 'GERADOR INDUSTRIAL', "
                    "'7890000000635', 'GER', 'UN', 1, '85021100', '5102', 400000, 600000, 5, 5, current_date)"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    QString recusa;
    QPointer<TFormDialogo> respondido;
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = EntrarEAbrir(v);
    passos.push_back(Acao(
        "gerador", [] { return NaVenda() && TelaDeVenda()->CaixaAberto(); }, [] { Bipar(T("63")); },
        [] { return NaVenda() && Texto("rotItemTotal") == T("R$ 600.000,00"); }));
    // A second unit would make the line 1.200.000,00.
    passos.push_back(Acao(
        "mais", NaVenda, [] { QTest::mouseClick(BotaoDaBarra("btnMaisItem"), Qt::LeftButton); },
        [] { return Aberta<TFormDialogo>() != nullptr; }));
    // The refusal is read, then dismissed with choice 0, and the sale screen must come back for
    // the run to go on.
    passos.push_back(Acao(
        "recusa", [] { return Aberta<TFormDialogo>() != nullptr; },
        [&recusa] {
            auto* d = Aberta<TFormDialogo>();
            recusa = OperadorE2E::TextosDe(d);
            d->Escolher(0);
        },
        NaVenda));
    passos.push_back(Acao(
        "sair", NaVenda, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || qobject_cast<TFormDialogo*>(w); };

    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();
    EXPECT_TRUE(recusa.contains(T("Valor maior que o permitido!!"))) << recusa.toStdString();
    const QString venda = VendaDepoisDe(vendasAntes);
    // The refused unit left no trace in the database: the line still has quantity 1 and its first
    // value.
    EXPECT_EQ(loja.Ler(T("select list(QTD || ':' || VALOR_ITEM) from VENDAS_DETALHE where FKVENDA = %1").arg(venda))
                  .comoTexto(),
              T("1.000:600000.00"));
}
