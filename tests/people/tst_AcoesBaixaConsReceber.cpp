/*
 * Drives the receipt actions of the receivables list against a test database: settling one title
 * or a batch, undoing a receipt, reprinting one and showing the company's position. The fixture
 * swaps the message boxes and the forms for lambdas that record into `vistas` and `abertas`, so a
 * test reads there what the operator would have seen. The actions are bound before the browser is
 * built; a test then places the list on a title and calls a handler, clicks or presses a key.
 * Titles changed directly by SQL are followed by form->Filtrar(), so that the list reads them
 * again before an action looks at them.
 */
#include "TelasDeTeste.h"
#include "data/services/uConjuntosDados.h"
#include "people/telas/uAcoesBaixaConsReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/telas/uFrmBaixaReceber.h"
#include "people/telas/uFrmBaixaReceberLote.h"
#include "people/uBaixaReceber.h"
#include "people/uBaixaReceberLote.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QTabWidget>

using namespace kalvo;

namespace {

// Titles of customer 7: 1 (100) and 2 (200) open, 3 (300) settled by one receipt; the forms
// and printouts the actions reach are recorded instead of shown.
class AcoesBaixaConsReceber : public teste::TelasNoBanco {
protected:
    // The order matters: titles and the receipt exist before the list is opened, and the actions
    // are complete before the browser receives them in its constructor.
    void SetUp() override
    {
        TelasNoBanco::SetUp();
        titulo(1, "100");
        titulo(2, "200");
        titulo(3, "300");
        recebimento3 = receber(3, "300");
        acoes = std::make_shared<TAcoesBaixaConsReceber>();
        acoes->caixas.info = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("info"), t, x});
        };
        acoes->caixas.aviso = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("aviso"), t, x});
        };
        acoes->caixas.sucesso = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("sucesso"), t, x});
        };
        // The answer is read when the question comes up, so a test can change `resposta` between
        // two clicks.
        acoes->caixas.confirmar = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("pergunta"), t, x});
            return resposta;
        };
        // An error box is recorded like the others, so an unexpected failure shows up in the
        // comparison with its message instead of passing unnoticed.
        acoes->caixas.erro = [this](std::exception& e) {
            vistas.push_back({QStringLiteral("erro"), {}, MensagemDaExcecao(e)});
        };
        // Runs in the middle of the action, in place of the form on screen. That is the moment to
        // see whether the button is disabled while the form is open; the test's own steps run
        // after the opening has been recorded.
        acoes->telas.baixa = [this](TfrmBaixaReceber& f) {
            abertas.push_back(QStringLiteral("baixa %1").arg(f.Baixa().Titulo().codigo));
            ocupado = !form->btnBaixar->isEnabled();
            if (aoAbrirBaixa)
                aoAbrirBaixa(f);
        };
        // The entry sums up what the batch form was given: titles 1 and 2 of customer 7 give "lote
        // 7 | 2 titulos | saldo 300.00".
        acoes->telas.lote = [this](TfrmBaixaReceberLote& f) {
            abertas.push_back(QStringLiteral("lote %1 | %2 titulos | saldo %3")
                                  .arg(f.Lote().Cliente())
                                  .arg(f.Lote().Titulos().size())
                                  .arg(f.Lote().Lote().saldo.ToStringPonto(2)));
            ocupado = !form->btnLote->isEnabled();
            if (aoAbrirLote)
                aoAbrirLote(f);
        };
        // Two ways to reprint: a single receipt by its own code, or a batch by lot and customer.
        // The recorded texts differ, so a test can tell which one was chosen.
        acoes->telas.segundaVia = [this](qint64 r) { abertas.push_back(QStringLiteral("recibo %1").arg(r)); };
        acoes->telas.segundaViaLote = [this](qint64 l, qint64 c) {
            abertas.push_back(QStringLiteral("recibo do lote %1 cliente %2").arg(l).arg(c));
        };
        acoes->telas.posicao = [this](int e) {
            abertas.push_back(QStringLiteral("posicao %1").arg(e));
            ocupado = !form->btnPosicao->isEnabled();
        };
        abrirBrowser();
    }
    // The browser is destroyed first, while the data it shows still exists.
    void TearDown() override
    {
        form.reset();
        TelasNoBanco::TearDown();
    }
    // Ligar puts the handlers into `a`, which the browser takes when it is built. The two search
    // hooks are replaced by functions that do nothing, and the pending events are processed so
    // that the list is settled before a test touches it.
    void abrirBrowser()
    {
        form.reset();
        TAcoesConsReceber a;
        TAcoesBaixaConsReceber::Ligar(a, acoes);
        form = std::make_unique<TfrmConsReceber>(nullptr, a);
        form->ReiniciarBusca = [] {};
        form->PararBusca = [] {};
        form->show();
        QCoreApplication::processEvents();
    }
    // Receives through the real TBaixaReceber, so the receipt and its cash entry are written as in
    // use. The title is opened before the receipt's fields are filled in. The result is the
    // receipt's CODIGO, and an amount below the title's value leaves it partly paid.
    qint64 receber(qint64 codigo, const char* valor)
    {
        TBaixaReceber b(*dados);
        b.AbrirTitulo(codigo);
        b.Recebimento().fkPlano = 3;
        b.Recebimento().valorRecebido = Currency::FromString(QString::fromLatin1(valor));
        return b.Gravar();
    }
    // Moves the list's own cursor, which the actions read, then lets the events run so the buttons
    // follow the new row. A failed ASSERT leaves only this helper, not the test that called it.
    void irPara(qint64 codigo)
    {
        ASSERT_TRUE(dados->Conjuntos().qryCR.localizar(QStringLiteral("CODIGO"), codigo));
        QCoreApplication::processEvents();
    }
    // A code that is not in the list becomes index -1.
    void escolherCliente(qint64 codigo)
    {
        form->cbCliente->SetItemIndex(int(form->CodigosDosClientes().indexOf(QString::number(codigo))));
        QCoreApplication::processEvents();
    }
    qint64 atual() { return dados->Conjuntos().qryCR.campo(QStringLiteral("CODIGO")).comoInteiro(); }
    // Reads the table itself, while `atual` and qryCR show what the list holds. Comparing both
    // tells a change that was saved from one that the list has also read again.
    QString situacao(qint64 codigo)
    {
        return texto(QStringLiteral("select SITUACAO from CRECEBER where CODIGO = %1").arg(codigo));
    }
    qint64 contar(const QString& sql) { return ler(sql).comoInteiro(); }
    // A box as "type|title|text". An index with no box gives an empty string, so a missing box
    // fails the comparison instead of reading past the end.
    QString vista(size_t i) const
    {
        return i < vistas.size() ? vistas[i].tipo + u'|' + vistas[i].titulo + u'|' + vistas[i].texto : QString();
    }

    std::shared_ptr<TAcoesBaixaConsReceber> acoes;
    std::unique_ptr<TfrmConsReceber> form;
    std::vector<teste::Caixa> vistas;
    QStringList abertas;
    // The operator's part inside the forms, when a test saves through them.
    std::function<void(TfrmBaixaReceber&)> aoAbrirBaixa;
    std::function<void(TfrmBaixaReceberLote&)> aoAbrirLote;
    bool resposta = true;
    // Taken while a form is open, because after the handler returns the button may already be
    // enabled again.
    bool ocupado = false;
    qint64 recebimento3 = 0;
};

TEST_F(AcoesBaixaConsReceber, BotoesLigadosSeguemOTitulo)
{
    struct Caso {
        qint64 titulo;
        bool baixar, estornar, recibo;
    };
    // Settling needs something still owed, undoing and reprinting need a receipt. The batch and
    // position buttons do not depend on the row, so they are checked as enabled in both cases.
    const Caso casos[] = {
        {1, true, false, false}, // open, nothing received
        {3, false, true, true},  // settled by a receipt
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        irPara(c.titulo);
        EXPECT_EQ(form->btnBaixar->isEnabled(), c.baixar);
        EXPECT_EQ(form->btnEstornar->isEnabled(), c.estornar);
        EXPECT_EQ(form->btnRecibo->isEnabled(), c.recibo);
        EXPECT_TRUE(form->btnLote->isEnabled());
        EXPECT_TRUE(form->btnPosicao->isEnabled());
    }
    // Unbound, the same browser offers nothing of these.
    TfrmConsReceber solto;
    EXPECT_FALSE(solto.btnPosicao->isEnabled());
    EXPECT_FALSE(solto.btnLote->isEnabled());
}

TEST_F(AcoesBaixaConsReceber, TeclasChegamAsAcoes)
{
    // With the answer no, F11 only asks and title 3 remains settled, which the last case relies
    // on.
    resposta = false;
    struct Caso {
        qint64 titulo;
        Qt::Key tecla;
        QString esperado;
    };
    const Caso casos[] = {
        {1, Qt::Key_F8, QStringLiteral("baixa 1")},
        {1, Qt::Key_F9, QStringLiteral("aviso|Falta preencher|Selecione o Cliente!")},
        {3, Qt::Key_F11, QStringLiteral("pergunta|Confirmação|Tem certeza que deseja ESTORNAR parcela recebida?")},
        {3, Qt::Key_F8, QString()}, // not offered on a settled title
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.titulo << " " << c.tecla);
        irPara(c.titulo);
        vistas.clear();
        abertas.clear();
        // The keys go to the grid, where the operator's focus would be, so this also covers the
        // path from the grid to the actions.
        QTest::keyClick(form->dbGrid1, c.tecla);
        // An opened form takes precedence over a box. When neither appears the result is empty, as
        // the last case expects.
        EXPECT_EQ(abertas.isEmpty() ? vista(0) : abertas.join(u';'), c.esperado);
    }
}

TEST_F(AcoesBaixaConsReceber, BaixarRecusaORecebidoEAbreOFormDoTituloComOBotaoOcupado)
{
    irPara(3);
    // Calling the handler directly gets past the disabled button, so this tests the refusal inside
    // the action itself.
    acoes->btnBaixarClick(*form);
    EXPECT_EQ(vista(0), QStringLiteral("aviso|Atenção|Conta já baixada!"));
    EXPECT_TRUE(abertas.isEmpty());

    irPara(2);
    // The operator receives the whole title; the list shows it settled, on the same row.
    aoAbrirBaixa = [this](TfrmBaixaReceber& f) {
        // These are the boxes of the form being opened, not of the list: questions asked while
        // saving are answered no and nothing waits for an operator.
        caixas.resposta = false;
        caixas.ligar(f.caixas);
        EscolherCodigo(f.cbPlano, 3);
        digitar(f.edtRecebido, QStringLiteral("200,00"));
        f.Gravar();
    };
    acoes->btnBaixarClick(*form);
    EXPECT_EQ(abertas, QStringList{QStringLiteral("baixa 2")});
    EXPECT_TRUE(ocupado);
    // Settling reads the list again, which could lose the row. The cursor must still be on title
    // 2, now with its new status.
    EXPECT_EQ(atual(), 2);
    EXPECT_EQ(dados->Conjuntos().qryCR.campo(QStringLiteral("SITUACAO")).comoTexto(), QStringLiteral("T"));
    // The buttons follow the row only after the events have run, so they cannot be checked right
    // after the click.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->btnBaixar->isEnabled());
    EXPECT_TRUE(form->btnEstornar->isEnabled());
}

TEST_F(AcoesBaixaConsReceber, LoteGravadoPeloFormVoltaNaListaSemMarcas)
{
    escolherCliente(7);
    // The marks are written straight to the table, so the list has to be filtered again before the
    // batch sees them.
    exec(QStringLiteral("update CRECEBER set FLAG = 'S' where CODIGO in (1, 2)"));
    form->Filtrar();
    aoAbrirLote = [this](TfrmBaixaReceberLote& f) {
        caixas.resposta = false;
        caixas.ligar(f.caixas);
        EscolherCodigo(f.cbPlano, 3);
        EscolherCodigo(f.cbConta, 1);
        EscolherCodigo(f.cbForma, 1);
        // Exactly what both titles owe, 100 + 200, so each ends up settled. The amount is typed as
        // an operator would, with a decimal comma.
        digitar(f.edtTotalRecebido, QStringLiteral("300,00"));
        f.Gravar();
    };
    acoes->btnLoteClick(*form);
    ASSERT_EQ(abertas, QStringList{QStringLiteral("lote 7 | 2 titulos | saldo 300.00")});
    auto& q = dados->Conjuntos().qryCR;
    for (qint64 codigo : {1, 2}) {
        SCOPED_TRACE(codigo);
        ASSERT_TRUE(q.localizar(QStringLiteral("CODIGO"), codigo));
        EXPECT_EQ(q.campo(QStringLiteral("SITUACAO")).comoTexto(), QStringLiteral("T"));
        // Saving also clears the marks; otherwise the same titles would still be marked for the
        // next batch.
        EXPECT_EQ(q.campo(QStringLiteral("FLAG")).comoTexto(), QStringLiteral("N"));
    }
}

TEST_F(AcoesBaixaConsReceber, LotePedeClienteEDoisMarcados)
{
    struct Caso {
        qint64 cliente;
        QString marcados; // codes of the titles marked
        QString esperado; // the box, or the batch form opened
    };
    // The customer is checked before the marks, so the first case stops there although two titles
    // are marked. Code 0 matches no title and so marks none. In "1,3" title 3 is already settled,
    // leaving one title, which gets the same answer as marking only title 1.
    const Caso casos[] = {
        {0, QStringLiteral("1,2"), QStringLiteral("aviso|Falta preencher|Selecione o Cliente!")},
        {7, QStringLiteral("1"),
         QStringLiteral("aviso|Atenção|Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa "
                        "individual!")},
        {7, QStringLiteral("0"),
         QStringLiteral("aviso|Nada marcado|Nenhum título em aberto deste cliente está marcado.\nMarque na lista os "
                        "títulos que entram no lote.")},
        // A settled title's mark does not count.
        {7, QStringLiteral("1,3"),
         QStringLiteral("aviso|Atenção|Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa "
                        "individual!")},
        {7, QStringLiteral("1,2"), QStringLiteral("lote 7 | 2 titulos | saldo 300.00")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.marcados.toStdString());
        escolherCliente(c.cliente);
        // Clears the marks left by the previous case, so each case counts only its own.
        exec(QStringLiteral("update CRECEBER set FLAG = 'N'"));
        exec(QStringLiteral("update CRECEBER set FLAG = 'S' where CODIGO in (%1)").arg(c.marcados));
        form->Filtrar();
        vistas.clear();
        abertas.clear();
        acoes->btnLoteClick(*form);
        EXPECT_EQ(abertas.isEmpty() ? vista(0) : abertas.join(u';'), c.esperado);
        if (!abertas.isEmpty()) {
            EXPECT_TRUE(ocupado);
        }
        // The warning about the customer also takes the operator to the field to be filled in.
        if (c.cliente == 0) {
            EXPECT_EQ(QApplication::focusWidget(), form->cbCliente);
        }
    }
    // No case saves: the refusals stop before the form, and the one form opened has no steps set
    // in aoAbrirLote.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CRRECEBIMENTO_LOTE")), 0);
}

TEST_F(AcoesBaixaConsReceber, EstornoNaoMudaNadaComNaoEDesfazComSim)
{
    irPara(3);
    resposta = false;
    acoes->btnEstornarClick(*form);
    // The drawer opens on its first page even when the answer is no, so it stays visible after the
    // undo is given up.
    EXPECT_TRUE(form->pgGaveta->isVisible());
    EXPECT_EQ(form->pgGaveta->currentIndex(), 0);
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vista(0), QStringLiteral("pergunta|Confirmação|Tem certeza que deseja ESTORNAR parcela recebida?"));
    EXPECT_EQ(situacao(3), QStringLiteral("T"));
    // The cash entry hangs on the receipt's code. It has to survive a no and disappear with a yes,
    // or cash and titles would disagree.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CAIXA where FKRECEBER = %1").arg(recebimento3)), 1);

    resposta = true;
    vistas.clear();
    acoes->btnEstornarClick(*form);
    // Index 1, because the question is asked again and takes index 0.
    EXPECT_EQ(vista(1), QStringLiteral("sucesso|Pronto|Estorno de título efetuado com sucesso!"));
    EXPECT_EQ(situacao(3), QStringLiteral("A"));
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CAIXA where FKRECEBER = %1").arg(recebimento3)), 0);
    // The list read again, still on the title, now open.
    EXPECT_EQ(atual(), 3);
    EXPECT_EQ(dados->Conjuntos().qryCR.campo(QStringLiteral("SITUACAO")).comoTexto(), QStringLiteral("A"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->btnEstornar->isEnabled());
}

TEST_F(AcoesBaixaConsReceber, EstornoRecusadoSemPerguntar)
{
    // Title 2: a receipt of lot 3 while this cash register holds lot 4. Title 1: settled by a
    // return alone, without a receipt.
    dados->vLancamentoCaixa = true;
    // The receipt is written under lot 3 and the lot is then changed, so the undo finds a receipt
    // that belongs to another lot. 50 of 200 leaves title 2 partly paid, status P.
    dados->vidLote = 3;
    receber(2, "50");
    dados->vidLote = 4;
    // A discount of 100 covers the whole value of title 1: nothing is owed, yet there is no
    // receipt to undo.
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'T', VL_RESTANTE = 0, DESCONTO = 100 where CODIGO = 1"));
    form->Filtrar();
    struct Caso {
        qint64 titulo;
        const char* situacao;
        QString esperado;
    };
    const Caso casos[] = {
        {2, "P", QStringLiteral("aviso|Atenção|Recebimento não foi feita por este caixa!")},
        {1, "T", QStringLiteral("aviso|Atenção|Este título não tem recebimento a estornar.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        irPara(c.titulo);
        vistas.clear();
        acoes->btnEstornarClick(*form);
        // Exactly one box means the refusal came without the confirmation before it; `resposta` is
        // yes here, so a question would have let the undo go on.
        ASSERT_EQ(vistas.size(), 1u);
        EXPECT_EQ(vista(0), c.esperado);
        EXPECT_EQ(situacao(c.titulo), QString::fromLatin1(c.situacao));
    }
    EXPECT_EQ(contar(QStringLiteral("select count(*) from CRRECEBIMENTO where FKRECEBER = 2")), 1);
}

TEST_F(AcoesBaixaConsReceber, ReciboDeNovoPeloLoteDoRecebimento)
{
    struct Caso {
        const char* fkLote; // of the receipt of title 3
        QString esperado;
    };
    // Null and 0 both mean a receipt outside any batch, which is reprinted by its own code. Any
    // other lot, here 9, reprints the batch's receipt for the title's customer.
    const Caso casos[] = {
        {"null", QStringLiteral("recibo %1")},
        {"0", QStringLiteral("recibo %1")},
        {"9", QStringLiteral("recibo do lote 9 cliente 7")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fkLote);
        exec(QStringLiteral("update CRRECEBIMENTO set FKLOTE = %1 where CODIGO = %2")
                 .arg(QLatin1String(c.fkLote))
                 .arg(recebimento3));
        irPara(3);
        abertas.clear();
        acoes->SegundaViaClick(*form);
        // Only the expectations with a placeholder take the receipt's code, because arg() on a
        // text without one prints a warning.
        EXPECT_EQ(abertas, QStringList{c.esperado.contains(u'%') ? c.esperado.arg(recebimento3) : c.esperado});
    }
    irPara(1);
    acoes->SegundaViaClick(*form);
    // Still the first box: the reprints above opened printouts and showed no message.
    EXPECT_EQ(vista(0), QStringLiteral("aviso|Segunda via|Este título ainda não teve nenhum recebimento: não há "
                                       "recibo para imprimir."));
}

TEST_F(AcoesBaixaConsReceber, DuploCliqueImprimeORecebimentoDaLinha)
{
    // Together 120 of 200, so the title stays open with two receipts to list.
    const qint64 primeiro = receber(2, "50");
    const qint64 segundo = receber(2, "70");
    form->Filtrar();
    irPara(2);
    // The drawer has to be open and its events processed before its rows can be double-clicked.
    form->GavetaClick();
    QCoreApplication::processEvents();
    // The second row is clicked first, so the recorded order proves that the row passed in chooses
    // the receipt. Rows run from the oldest receipt to the newest.
    form->DBGrid2DblClick(1);
    form->DBGrid2DblClick(0);
    EXPECT_EQ(abertas,
              (QStringList{QStringLiteral("recibo %1").arg(segundo), QStringLiteral("recibo %1").arg(primeiro)}));
}

TEST_F(AcoesBaixaConsReceber, PosicaoDaEmpresaComOBotaoOcupado)
{
    // Goes through the button itself, not the handler, so its binding is tested too. It must be
    // disabled while the printout is open and enabled again afterwards.
    form->btnPosicao->Click();
    EXPECT_EQ(abertas, QStringList{QStringLiteral("posicao 1")});
    EXPECT_TRUE(ocupado);
    EXPECT_TRUE(form->btnPosicao->isEnabled());
}

} // namespace
