// The settlement forms and the title entry form, offscreen, over a store database.
#include "TelasDeTeste.h"

#include "people/telas/uFrmBaixaReceber.h"
#include "people/telas/uFrmBaixaReceberLote.h"
#include "people/telas/uFrmCadReceber.h"
#include "people/uBaixaReceberLote.h"
#include "people/uCadReceber.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Fixture for the forms that settle a single title. mostrar() connects the form's message boxes to
// caixas and its print hook to impressos before Abrir runs, so a box raised while the title loads
// is recorded as well. The test owns the form through the unique_ptr, which is why it can still
// query the form after F5 or Esc has closed it.
class BaixaNaTela : public TelasNoBanco {
protected:
    std::unique_ptr<TfrmBaixaReceber> mostrar(qint64 codigo)
    {
        auto f = std::make_unique<TfrmBaixaReceber>();
        caixas.ligar(f->caixas);
        // The hook captures the fixture and stands in for the printer: it notes the receipt number
        // and prints nothing.
        f->imprimir = [this](qint64 r) { impressos.push_back(r); };
        f->Abrir(codigo);
        f->show();
        return f;
    }
    // Receipt numbers handed to the print hook, in call order. The fixture lives through the whole
    // test, so a test that opens several forms has to clear this between passes.
    std::vector<qint64> impressos;
};

TEST_F(BaixaNaTela, AberturaMostraJurosDoAtrasoEAsEscolhas)
{
    // The title is 10 days late and 0.33 % a day gives 10 x 0.33 = 3.30 %, which on 100,00 is
    // 3,30. The grace of 5 days decides whether interest is due but does not shorten the count:
    // charging the 5 days beyond it would give 1,65.
    exec(QStringLiteral("update EMPRESA set JUROS_DIA = 0.33, CARENCIA_JUROS = 5"));
    titulo(1, "100", 10);
    auto f = mostrar(1);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Baixa de Contas a Receber"));
    EXPECT_EQ(f->lblCliente->text(), QStringLiteral("MARIA"));
    EXPECT_EQ(f->edtSaldo->text(), QStringLiteral("100,00"));
    EXPECT_EQ(f->edtPercJuros->text(), QStringLiteral("3,30"));
    EXPECT_EQ(f->edtJuros->text(), QStringLiteral("3,30"));
    EXPECT_EQ(f->lblDiasAtraso->text(), QStringLiteral("10 dias de atraso"));
    EXPECT_EQ(f->edtSaldoComJuros->text(), QStringLiteral("103,30"));
    EXPECT_EQ(f->edtAReceber->text(), QStringLiteral("103,30"));
    // Credit chart accounts only; no sub-cash account; no financing form.
    EXPECT_EQ(f->cbPlano->Itens(), QStringList{QStringLiteral("RECEBIMENTOS")});
    EXPECT_EQ(f->cbConta->Itens(), (QStringList{QStringLiteral("BANCO"), QStringLiteral("CAIXA GERAL")}));
    EXPECT_EQ(f->cbConta->Texto(), QStringLiteral("CAIXA GERAL"));
    EXPECT_EQ(f->cbForma->Itens(), (QStringList{QStringLiteral("CARTAO"), QStringLiteral("DINHEIRO")}));
    EXPECT_EQ(f->cbForma->Texto(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(f->edtData->Data(), QDate::currentDate());
    EXPECT_EQ(f->btnSalvar->Caption(), QStringLiteral("F5 · Salvar"));
    EXPECT_EQ(f->btnSair->Caption(), QStringLiteral("ESC · Sair"));
    EXPECT_EQ(f->focusWidget(), f->cbPlano);
    QTest::keyClick(f->cbPlano, Qt::Key_Return); // Enter moves on instead of opening the list
    EXPECT_FALSE(f->cbPlano->Aberto());
    EXPECT_NE(f->focusWidget(), f->cbPlano);
}

TEST_F(BaixaNaTela, CamposSeguemAoSairDoCampo)
{
    titulo(1, "200");
    auto f = mostrar(1);
    digitar(f->edtPercJuros, QStringLiteral("5"));
    // 5 % of 200,00. Percentage and amount are two views of one interest, and the field left last
    // rewrites the other: the 4,00 typed next replaces the 10,00 and turns the percentage into 4 /
    // 200 = 2,00.
    EXPECT_EQ(f->edtJuros->text(), QStringLiteral("10,00"));
    digitar(f->edtJuros, QStringLiteral("4"));
    EXPECT_EQ(f->edtPercJuros->text(), QStringLiteral("2,00"));
    EXPECT_EQ(f->edtSaldoComJuros->text(), QStringLiteral("204,00"));
    // Entered against the balance without interest, shown back against the one with it.
    digitar(f->edtPercDesconto, QStringLiteral("10"));
    // 10 % of 200,00 is 20,00, where the balance with interest would give 20,40. The amount to
    // receive is then 204,00 - 20,00 = 184,00.
    EXPECT_EQ(f->edtDesconto->text(), QStringLiteral("20,00"));
    EXPECT_EQ(f->edtAReceber->text(), QStringLiteral("184,00"));
    digitar(f->edtDesconto, QStringLiteral("20,40"));
    // The opposite direction uses the other base: 20,40 / 204,00 = 10,00 %, while against 200,00
    // it would read 10,20. A percentage and its amount therefore do not convert back to the same
    // pair when there is interest.
    EXPECT_EQ(f->edtPercDesconto->text(), QStringLiteral("10,00"));
}

TEST_F(BaixaNaTela, RecusasDeF5NaoGravamEFocam)
{
    titulo(1, "100");
    // One refusal: the state of the fields before F5, then the title and text of the expected box
    // and the object name of the field that must receive the focus. A plano of -1 means no chart
    // account is chosen.
    struct Caso {
        int plano;
        bool semData;
        const char* recebido;
        const char* titulo;
        const char* texto;
        const char* foco;
    };
    // Each row spoils one field and keeps the others valid, so the box can be blamed on that
    // field. 100,01 is one cent over the title; exactly 100,00 is accepted, as
    // FalhaMostraOErroEDeixaAFormaAberta shows by getting as far as the database with it.
    const Caso casos[] = {
        {-1, false, "10,00", "Falta preencher", "Digite PLANO DE CONTAS!", "cbPlano"},
        {0, true, "10,00", "Falta preencher", "Digite DATA DE  PAGAMENTO!", "edtData"},
        {0, false, "100,01", "Atenção", "VALOR RECEBIDO não pode ser maior que valor da conta!", "edtRecebido"},
        {0, false, "0,00", "Falta preencher", "Digite o valor Recebido!", "edtRecebido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The record of boxes belongs to the fixture and survives the form, so without this the
        // size check would fail from the second row on.
        caixas.vistas.clear();
        auto f = mostrar(1);
        f->cbPlano->SetItemIndex(c.plano);
        if (c.semData)
            f->edtData->Limpar();
        f->edtRecebido->setText(QString::fromUtf8(c.recebido));
        // The focus is parked on a field that no row expects. Wherever it is found after F5, the
        // refusal moved it there.
        f->cbConta->setFocus();
        QTest::keyClick(f.get(), Qt::Key_F5);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        // The widget with the focus may be an inner editor of a composite field, so the search
        // climbs the parents until the name matches. It ends in null when the focus is somewhere
        // else, and that fails the check below.
        QWidget* foco = f->focusWidget();
        while (foco && foco->objectName() != QLatin1String(c.foco))
            foco = foco->parentWidget();
        EXPECT_TRUE(foco) << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "");
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO")), 0);
    }
}

TEST_F(BaixaNaTela, F5GravaPerguntaPeloReciboEFecha)
{
    titulo(1, "100");
    // Both answers to the receipt question run against the same database, so each pass first
    // undoes the settlement of the one before.
    for (bool imprime : {false, true}) {
        SCOPED_TRACE(imprime);
        // Without this delete the sum of ENTRADA would be 80 in the second pass instead of 40.
        exec(QStringLiteral("delete from CAIXA"));
        exec(QStringLiteral("delete from CRRECEBIMENTO"));
        // Gives the title its full balance and open status again, so that the second pass also
        // starts from 100 and has to arrive at 'P' by itself.
        exec(QStringLiteral("update CRECEBER set VL_RESTANTE = 100, VRECEBIDO = 0, SITUACAO = 'A'"));
        caixas.vistas.clear();
        impressos.clear();
        caixas.resposta = imprime;
        auto f = mostrar(1);
        f->cbPlano->SetItemIndex(0);
        digitar(f->edtRecebido, QStringLiteral("40"));
        QTest::keyClick(f->edtRecebido, Qt::Key_F5);
        // Success and the offer to print share one box. A separate success message would make this
        // 2.
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Baixa de título efetuada com sucesso!\r\nDeseja Imprimir Comprovante?"));
        EXPECT_EQ(f->result(), int(QDialog::Accepted));
        EXPECT_FALSE(f->isVisible());
        // The settlement is saved whatever the answer; the answer decides just the printing. The
        // number printed must be the one the form reports for the receipt it wrote.
        EXPECT_EQ(impressos, imprime ? std::vector<qint64>{f->Recebimento()} : std::vector<qint64>{});
        // 40 of 100 leaves the title partly settled, 'P', and the cash entry carries the 40
        // received, not the value of the title.
        EXPECT_EQ(texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = 1")), QStringLiteral("P"));
        EXPECT_EQ(ler(QStringLiteral("select sum(ENTRADA) from CAIXA")).comoMoeda(), Currency::FromInt(40));
    }
}

TEST_F(BaixaNaTela, FalhaMostraOErroEDeixaAFormaAberta)
{
    titulo(1, "100");
    exec(QStringLiteral("create exception EX_TESTE 'falha de teste'"));
    // Makes the engine refuse the update of the title, so the save breaks inside the database
    // after the form's own checks have passed.
    exec(QStringLiteral("create trigger TR_FALHA for CRECEBER before update as begin exception EX_TESTE; end"));
    auto f = mostrar(1);
    f->cbPlano->SetItemIndex(0);
    f->edtRecebido->setText(QStringLiteral("100,00"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("erro"));
    // Just the fixed beginning is compared; what follows the carriage return is left open, and is
    // shown if the check fails.
    EXPECT_TRUE(caixas.ultimo().startsWith(QStringLiteral("Erro ao Baixar parcela!\r"))) << caixas.ultimo().toStdString();
    EXPECT_TRUE(f->isVisible());
    // The button has to work again after a failure so that the operator can retry without
    // reopening the form.
    EXPECT_TRUE(f->btnSalvar->isEnabled());
    // No receipt and no cash entry may remain when the title could not be updated: the three
    // writes stand or fall together.
    EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

TEST_F(BaixaNaTela, EscPerguntaAntesDeSair)
{
    titulo(1, "100");
    // resposta is what caixas answers to the question. With no the form stays open, with yes it
    // closes; either way the question is asked once.
    for (bool sai : {false, true}) {
        caixas.vistas.clear();
        caixas.resposta = sai;
        auto f = mostrar(1);
        QTest::keyClick(f.get(), Qt::Key_Escape);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Tem Certeza de que deseja sair do contas a receber?"));
        EXPECT_EQ(f->isVisible(), !sai);
    }
}

// Fixture for the settlement of several titles at once. The form is built for customer 7, and the
// print hook receives the number of the batch together with the customer.
class LoteNaTela : public TelasNoBanco {
protected:
    std::unique_ptr<TfrmBaixaReceberLote> mostrar()
    {
        auto f = std::make_unique<TfrmBaixaReceberLote>(7);
        caixas.ligar(f->caixas);
        f->imprimir = [this](qint64 lote, qint64 cliente) { impressos.push_back({lote, cliente}); };
        f->Abrir();
        f->show();
        return f;
    }
    // Pairs of batch and customer passed to the print hook.
    std::vector<std::pair<qint64, qint64>> impressos;
};

TEST_F(LoteNaTela, AberturaPelaOrdemDeVencimentoComJurosFixos)
{
    exec(QStringLiteral("update EMPRESA set JUROS_DIA = 0.5"));
    // Titles 1 and 2 are equally late and are inserted in reverse, so the grid must break the tie
    // by code and not by order of insertion.
    titulo(2, "100", 10, "S");
    titulo(1, "100", 10, "S");
    // Being 40 days late, this title would take the first row and raise the balance to 300,00 if
    // its 'T' status did not keep it out.
    titulo(3, "100", 40, "S");
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'T' where CODIGO = 3")); // settled: left out
    auto f = mostrar();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Baixar Contas a Receber em Lote"));
    ASSERT_EQ(f->grdTitulos->rowCount(), 2);
    EXPECT_EQ(f->grdTitulos->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(f->grdTitulos->item(1, 1)->text(), QStringLiteral("D2"));
    EXPECT_EQ(f->edtSaldo->text(), QStringLiteral("200,00"));
    // 10 days at 0.5 % make 5 % of each 100,00, so 5,00 + 5,00 = 10,00. Over the balance of 200,00
    // that is again 5,00 %.
    EXPECT_EQ(f->edtJurosValor->text(), QStringLiteral("10,00"));
    EXPECT_EQ(f->edtJurosPerc->text(), QStringLiteral("5,00"));
    EXPECT_EQ(f->edtTotalComJuros->text(), QStringLiteral("210,00"));
    // Interest worked out from the delay cannot be edited. In RecusasEGravacao the titles are not
    // late, and there the same amount field takes typed values.
    EXPECT_TRUE(f->edtJurosPerc->isReadOnly());
    EXPECT_TRUE(f->edtJurosValor->isReadOnly());
    digitar(f->edtDescontoPerc, QStringLiteral("10"));
    // As in the single form, the discount percentage applies to the balance without interest: 10 %
    // of 200,00, not of 210,00. The final total is 210,00 - 20,00.
    EXPECT_EQ(f->edtDescontoValor->text(), QStringLiteral("20,00"));
    EXPECT_EQ(f->edtTotalFinal->text(), QStringLiteral("190,00"));
    // The totals follow each change of the discount in money, before the field is left.
    f->edtDescontoValor->setFocus();
    // With the old 20,00 selected, the key replaces it; otherwise the 5 would be added to the
    // existing text. The new total is 210,00 - 5,00.
    f->edtDescontoValor->selectAll();
    QTest::keyClicks(f->edtDescontoValor, QStringLiteral("5"));
    EXPECT_EQ(f->edtTotalFinal->text(), QStringLiteral("205,00"));
}

TEST_F(LoteNaTela, RecusasEGravacao)
{
    titulo(1, "100", 0, "S");
    titulo(2, "100", 0, "S");
    // Item indexes for the three lists, -1 meaning nothing chosen, then the interest and the
    // amount received as typed, and the text of the refusal.
    struct Caso {
        int plano, conta, forma;
        const char* juros;
        const char* recebido;
        const char* texto;
    };
    // The two titles add up to 200,00, so 200,01 is the smallest excess. With interest of 10,00,
    // receiving 5 does not cover it, and receiving exactly 10 covers it but leaves nothing for any
    // title, which is refused with a text of its own.
    const Caso casos[] = {
        {-1, 0, 0, "0", "10", "Preencha Plano de Contas"},
        {0, -1, 0, "0", "10", "Preencha Contas"},
        {0, 0, -1, "0", "10", "Preencha Forma de Pagamento"},
        {0, 0, 0, "0", "200,01", "Valor Recebido não pode ser maior que Valor à Receber!"},
        {0, 0, 0, "10", "5", "Valor Recebido não pode ser menor que o Juros!"},
        {0, 0, 0, "0", "0", "Informe o valor Pago!"},
        {0, 0, 0, "10", "10", "Valor Recebido só cobre os Juros: nenhum título seria baixado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        caixas.vistas.clear();
        auto f = mostrar();
        f->cbPlano->SetItemIndex(c.plano);
        f->cbConta->SetItemIndex(c.conta);
        f->cbForma->SetItemIndex(c.forma);
        // Entered through digitar so that the form takes in the new interest before F5 compares
        // the amount received with it.
        digitar(f->edtJurosValor, QString::fromLatin1(c.juros));
        f->edtTotalRecebido->setText(QString::fromLatin1(c.recebido));
        QTest::keyClick(f.get(), Qt::Key_F5);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(linhas(QStringLiteral("CRRECEBIMENTO_LOTE")), 0);
    }
    caixas.vistas.clear();
    auto f = mostrar();
    f->cbPlano->SetItemIndex(0);
    f->cbConta->SetItemIndex(1);
    f->cbForma->SetItemIndex(1);
    digitar(f->edtTotalRecebido, QStringLiteral("150"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    ASSERT_EQ(caixas.vistas.size(), 1u);
    // No answer is set in this test: it relies on caixas saying yes by default, and that is why a
    // print call is expected next.
    EXPECT_EQ(caixas.vistas[0].tipo, QStringLiteral("pergunta"));
    EXPECT_EQ(impressos, (std::vector<std::pair<qint64, qint64>>{{f->LoteGravado(), 7}}));
    EXPECT_FALSE(f->isVisible());
    // 150 is spent in grid order: title 1 takes its full 100 and becomes 'T', title 2 gets the
    // remaining 50 and becomes 'P'. The inner select sorts by code so that the joined letters have
    // a fixed order.
    EXPECT_EQ(texto(QStringLiteral("select list(SITUACAO, '') from (select SITUACAO from CRECEBER order by CODIGO)")),
              QStringLiteral("TP"));
    // The batch names the documents it touched, including the one it paid in part.
    EXPECT_EQ(texto(QStringLiteral("select DOCS from CRRECEBIMENTO_LOTE")), QStringLiteral("D1, D2"));
}

// Fixture for the entry form opened on a blank title. AlteracaoDeTituloDeVendaPedeOSupervisor
// builds its forms itself, because it loads existing titles and needs the authorization hook.
class CadastroNaTela : public TelasNoBanco {
protected:
    std::unique_ptr<TfrmCadReceber> novo()
    {
        auto f = std::make_unique<TfrmCadReceber>();
        caixas.ligar(f->caixas);
        f->Novo();
        f->show();
        return f;
    }
};

TEST_F(CadastroNaTela, NovoTituloComRepeticoesMensais)
{
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI) values (8, 'ATACADO', 'N')")); // not a customer
    auto f = novo();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Lançamento de Contas a Receber"));
    EXPECT_EQ(f->cbCliente->Itens(), QStringList{QStringLiteral("MARIA | 11122233344")});
    // The list starts with an empty entry, so index 1, chosen further down, is CARTEIRA; it is
    // stored as the letter T.
    EXPECT_EQ(f->cbTipo->Itens(), (QStringList{QString(), QStringLiteral("CARTEIRA"), QStringLiteral("CHEQUE"),
                                               QStringLiteral("CARTÃO"), QStringLiteral("BOLETO")}));
    EXPECT_EQ(f->edtEmpresa->text(), QStringLiteral("LOJA BOA"));
    EXPECT_EQ(f->edtEmissao->Data(), QDate::currentDate());
    EXPECT_FALSE(f->edtRepetir->isReadOnly());
    QTest::keyClicks(f->edtDocumento, QStringLiteral("nf 12"));
    EXPECT_EQ(f->edtDocumento->text(), QStringLiteral("NF 12"));
    f->cbCliente->SetItemIndex(0);
    f->edtValor->setText(QStringLiteral("150,00"));
    // The last day of a 31-day month is the hard case for monthly repetition, since February and
    // April have no such day.
    f->edtVencimento->SetData(QDate(2027, 1, 31));
    f->cbTipo->SetItemIndex(1);
    // The number counts the titles in total, the first one included: 4 gives four rows, not five.
    f->edtRepetir->setValue(4);
    QTest::keyClick(f.get(), Qt::Key_F5);
    // A good save shows no box here, unlike the settlement forms, which ask about the receipt.
    EXPECT_TRUE(caixas.vistas.empty()) << caixas.ultimo().toStdString();
    EXPECT_FALSE(f->isVisible());
    // Each date is counted from the first due date and cut to the length of its month. Counting
    // from the previous title would carry the 28th of February on into March and April.
    EXPECT_EQ(texto(QStringLiteral("select list(DTVENCIMENTO, ' ') from (select DTVENCIMENTO from CRECEBER order by CODIGO)")),
              QStringLiteral("2027-01-31 2027-02-28 2027-03-31 2027-04-30"));
    // distinct folds the four rows into one text only if type, document and value are equal in all
    // of them. The value is repeated in full, 150.00 a title, not split into four.
    EXPECT_EQ(texto(QStringLiteral("select list(distinct TIPO || DOC || VALOR) from CRECEBER")), QStringLiteral("TNF 12150.00"));
}

TEST_F(CadastroNaTela, AvisosNaOrdemComOFocoNoCampo)
{
    // A false flag leaves that field as the new form gave it. foco is the object name of the field
    // expected to have the focus afterwards.
    struct Caso {
        bool cliente, doc, vencimento;
        const char* valor;
        const char* texto;
        const char* foco;
    };
    const Caso casos[] = {
        {false, true, true, "10,00", "Digite o Cliente!", "cbCliente"},
        {true, false, true, "10,00", "Digite o Documento!", "edtDocumento"},
        {true, true, false, "10,00", "Digite a data de vencimento!", "edtVencimento"},
        {true, true, true, "0,00", "Digite o Valor!", "edtValor"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        caixas.vistas.clear();
        auto f = novo();
        if (c.cliente)
            f->cbCliente->SetItemIndex(0);
        if (c.doc)
            f->edtDocumento->setText(QStringLiteral("D1"));
        if (c.vencimento)
            f->edtVencimento->SetData(QDate(2027, 1, 10));
        f->edtValor->setText(QString::fromLatin1(c.valor));
        QTest::keyClick(f.get(), Qt::Key_F5);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].titulo, QStringLiteral("Falta preencher"));
        EXPECT_EQ(caixas.vistas[0].texto, QString::fromUtf8(c.texto));
        // Same climb as in RecusasDeF5NaoGravamEFocam: the focus may sit in a child of the named
        // field.
        QWidget* foco = f->focusWidget();
        while (foco && foco->objectName() != QLatin1String(c.foco))
            foco = foco->parentWidget();
        EXPECT_TRUE(foco);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 0);
    }
}

TEST_F(CadastroNaTela, AlteracaoDeTituloDeVendaPedeOSupervisor)
{
    // Title 1 comes from a sale and needs the supervisor; title 2 is partly settled and may not be
    // altered at all.
    titulo(1, "100");
    exec(QStringLiteral("update CRECEBER set FK_VENDA = 30 where CODIGO = 1"));
    titulo(2, "100");
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'P' where CODIGO = 2"));
    QStringList motivos;
    bool autoriza = false;
    // autoriza and motivos are captured by reference, so changing autoriza later changes the
    // answer given to the next form. The hook must be in place before Alterar, which asks for the
    // authorization while it opens the title. If Alterar throws, the unique_ptr frees the form.
    auto preparar = [&](qint64 codigo) {
        auto f = std::make_unique<TfrmCadReceber>();
        caixas.ligar(f->caixas);
        f->autorizar = [&](const QString& motivo) {
            motivos << motivo;
            return autoriza;
        };
        f->Alterar(codigo);
        f->show();
        return f;
    };
    try {
        preparar(2);
        ADD_FAILURE() << "a partly settled title was opened";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Não é permitido alterar contas baixadas Parcialmente ou Totalmente!"));
    }
    // A denied authorization ends in EAbort, not in an error with a message for the operator.
    EXPECT_THROW(preparar(1), EAbort);
    // One reason after two attempts: the partly settled title was refused without calling the
    // supervisor.
    EXPECT_EQ(motivos, QStringList{QStringLiteral("Alterar um título em contas a receber.")});
    autoriza = true;
    auto f = preparar(1);
    // An existing title cannot be repeated, and for this one the value and the customer are fixed
    // too. The history remains open to change, as the save below shows.
    EXPECT_TRUE(f->edtRepetir->isReadOnly());
    EXPECT_TRUE(f->edtValor->isReadOnly());
    EXPECT_FALSE(f->cbCliente->isEnabled());
    EXPECT_EQ(f->edtCodigo->text(), QStringLiteral("1"));
    EXPECT_EQ(f->edtDocumento->text(), QStringLiteral("D1"));
    f->edtHistorico->setText(QStringLiteral("ACERTO"));
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(texto(QStringLiteral("select HISTORICO from CRECEBER where CODIGO = 1")), QStringLiteral("ACERTO"));
    // Still the two titles inserted above: the alteration updated its row and did not add one.
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 2);
}

TEST_F(CadastroNaTela, EscPerguntaEEnterAvanca)
{
    // Checks two keys in each pass: Enter must leave the customer list for another field, and Esc
    // must ask before closing, with the form staying open when the answer is no.
    for (bool sai : {false, true}) {
        caixas.vistas.clear();
        caixas.resposta = sai;
        auto f = novo();
        f->cbCliente->setFocus();
        QTest::keyClick(f->cbCliente, Qt::Key_Return);
        EXPECT_NE(f->focusWidget(), f->cbCliente);
        QTest::keyClick(f.get(), Qt::Key_Escape);
        ASSERT_EQ(caixas.vistas.size(), 1u);
        EXPECT_EQ(caixas.vistas[0].texto, QStringLiteral("Tem Certeza de que deseja sair do cadastro de contas a receber?"));
        EXPECT_EQ(f->isVisible(), !sai);
    }
}

} // namespace
