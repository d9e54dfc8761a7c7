// The NF-e's invoice on a real database: "Gerar parcelas" with its count and the bank's
// write-offs (the billing hooks answered by the test), the parcel deleted only after its boleto,
// the receivables as one unit of work, and the boleto actions without the billing module.

#include "EditorDeTeste.h"
#include "data/services/uGanchosServicos.h"

using namespace kalvo;
using kalvo::teste::EditorNFe;

namespace {

// Fixture with one open note, code 301 and number 15, worth 100.00. The query helpers read the
// database rather than the editor's datasets, so an expectation sees what was written, and they
// pack the rows into one line of text that a single comparison can check.
class FaturaNFe : public EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        // Both products sell at 10.00, so the 6 and 4 units posted below make 60.00 + 40.00.
        for (int p : {10, 11})
            produtoNFe(p);
        nota(301, 15, QStringLiteral("INDPAG"), QStringLiteral("1"));
        abrirNota(301);
        lancar(10, 6);
        lancar(11, 4); // 100.00
        // The titles carry the user's code, and ContasAReceberIguaisAsParcelas expects this 5 in
        // FK_USUARIO.
        dados->idUsuario = 5;
    }
    void TearDown() override
    {
        // The hooks are global and some of the tests' lambdas capture local variables by
        // reference; left in place they would point at dead variables and answer for the next
        // test.
        LigacoesServicos() = {};
        EditorNFe::TearDown();
    }
    QString parcelas()
    {
        // One entry per parcel in the order of CODIGO, such as "001=33.33@30": number, value and
        // days until due. Counting the days from current_date keeps the expected text the same on
        // whatever day the test runs.
        return ler(QStringLiteral(
                       "select list(NUMERO || '=' || VALOR || '@' || (DATA_VENCIMENTO - current_date), ' ') from "
                       "(select NUMERO, VALOR, DATA_VENCIMENTO from NFE_FATURA where FKNFE = 301 order by CODIGO)"))
            .comoTexto();
    }
    QString titulos()
    {
        // Same shape as parcelas(), read from the receivables, where DOC joins the note's number
        // and the parcel: "15/01". Rows without this FK_NFE stay out, which the test of the taken
        // code relies on.
        return ler(QStringLiteral("select list(DOC || '=' || VALOR || '@' || (DTVENCIMENTO - current_date), ' ') from "
                                  "(select DOC, VALOR, DTVENCIMENTO from CRECEBER where FK_NFE = 301 order by CODIGO)"))
            .comoTexto();
    }
    QString codigos(const char* tabela, const char* chave)
    {
        // Rows deleted and inserted again with equal amounts would look the same in parcelas() but
        // not here, so equal codes before and after show that the rows were left alone. The table
        // and column names go into the SQL as plain text.
        return ler(QStringLiteral(
                       "select list(CODIGO, ' ') from (select CODIGO from %1 where %2 = 301 order by CODIGO)")
                       .arg(QLatin1String(tabela), QLatin1String(chave)))
            .comoTexto();
    }
    void gerar(const char* contagem, bool receber = false)
    {
        // The count goes in as text, the way it is typed, so a test can also pass "" or "a".
        editor->edtParcela = QLatin1String(contagem);
        editor->cbxGRECEBER = receber;
        editor->GerarParcelas();
    }
};

} // namespace

TEST_F(FaturaNFe, ParcelasDividemOTotal)
{
    gerar("3");
    EXPECT_EQ(moedaNota("TOTAL"), QStringLiteral("100,00"));
    // 100.00 / 3 gives 33.33 with 0.01 left over, and the last parcel takes that cent: 33.33 +
    // 33.33 + 33.34 = 100.00.
    EXPECT_EQ(parcelas(), QStringLiteral("001=33.33@30 002=33.33@60 003=33.34@90"));
    EXPECT_EQ(editor->TotalDasParcelas(), Currency::FromInt(100));
    EXPECT_EQ(editor->QryFatura().campo(QStringLiteral("BOLETO_GERADO")).comoTexto(), QStringLiteral("NÃO"));
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 0); // "Gerar contas a receber" off

    // again: all replaced
    gerar("2");
    EXPECT_EQ(parcelas(), QStringLiteral("001=50.00@30 002=50.00@60"));

    // a note paid in cash does nothing
    exec(QStringLiteral("update NFE_MASTER set INDPAG = 0 where CODIGO = 301"));
    // The update went past the editor, so the note is opened again for the editor to work from the
    // new INDPAG.
    abrirNota(301);
    gerar("4");
    // Still the two parcels of 50.00: the four asked for were not made and the old ones were not
    // removed.
    EXPECT_EQ(parcelas(), QStringLiteral("001=50.00@30 002=50.00@60"));
}

TEST_F(FaturaNFe, ContagemInvalidaNaoTocaEmNada)
{
    gerar("2");
    const QString antes = codigos("NFE_FATURA", "FKNFE");
    int aoBanco = 0;
    // This hook would accept the write-off, so only the check of the count can keep the parcels
    // from being replaced.
    LigacoesServicos().BaixarBoletosDaNFe = [&](qint64, const QString&, QString&, int&) {
        ++aoBanco;
        return true;
    };
    for (const char* contagem : {"", "a", "0"}) {
        SCOPED_TRACE(contagem);
        // Cleared on each pass, so the size of 1 below means one message for this count alone.
        vistos.clear();
        gerar(contagem, true);
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].texto, TextoDaContagemInvalida());
        EXPECT_EQ(codigos("NFE_FATURA", "FKNFE"), antes);
    }
    // The count has to be checked before the bank is asked; otherwise a typing mistake could write
    // off the boletos of parcels that then stay on the note.
    EXPECT_EQ(aoBanco, 0);
}

TEST_F(FaturaNFe, BancoDecideSeAsParcelasSaem)
{
    gerar("2");
    const QString antes = codigos("NFE_FATURA", "FKNFE");
    // the write-off of the whole invoice refused after one boleto went
    LigacoesServicos().BaixarBoletosDaNFe = [](qint64 nfe, const QString& doc, QString& motivo, int& baixados) {
        EXPECT_EQ(nfe, 301);
        EXPECT_EQ(doc, QStringLiteral("NF-e 15"));
        motivo = QStringLiteral("Banco fora do ar.");
        // A refusal may come after part of the work is done: the hook returns false and still
        // reports one boleto written off. The message has to give both the bank's reason and that
        // count.
        baixados = 1;
        return false;
    };
    gerar("3");
    ASSERT_EQ(comTitulo(QStringLiteral("Parcelas não refeitas")).size(), 1u);
    EXPECT_EQ(
        comTitulo(QStringLiteral("Parcelas não refeitas"))[0].texto,
        QStringLiteral("Banco fora do ar.\r\n\r\nO boleto de 1 parcela(s) da fatura já foi baixado no banco: gere de "
                       "novo pelo botão Boletos.\r\n\r\nAs parcelas NÃO foram refeitas. Resolva a cobrança no banco "
                       "(ou tente de novo)."));
    // The same codes as before, so the old parcels were not deleted, not even for a moment in a
    // committed state.
    EXPECT_EQ(codigos("NFE_FATURA", "FKNFE"), antes);

    // accepted, with boletos written off and titles sent in a remittance
    LigacoesServicos().BaixarBoletosDaNFe = [](qint64, const QString&, QString&, int& baixados) {
        baixados = 2;
        return true;
    };
    // Titles already sent in a remittance do not stop the parcels from being redone; their list
    // only goes into a warning of its own.
    LigacoesServicos().ParcelasDaNFeEmRemessa = [](qint64) { return QStringLiteral("15/01, 15/02"); };
    vistos.clear();
    gerar("3", true);
    EXPECT_EQ(parcelas(), QStringLiteral("001=33.33@30 002=33.33@60 003=33.34@90"));
    ASSERT_EQ(comTitulo(QStringLiteral("Boleto em remessa")).size(), 1u);
    EXPECT_EQ(
        comTitulo(QStringLiteral("Boleto em remessa"))[0].texto,
        QStringLiteral("As parcelas 15/01, 15/02 desta NF-e foram em remessa ao banco, e o sistema não pede baixa por "
                       "remessa.\r\nPeça ao banco a baixa da cobrança delas."));
    ASSERT_EQ(comTitulo(QStringLiteral("Boleto baixado")).size(), 1u);
    EXPECT_TRUE(
        comTitulo(QStringLiteral("Boleto baixado"))[0].texto.startsWith(QStringLiteral("O boleto de 2 parcela(s)")));

    // one parcel: kept while its boleto stays at the bank
    auto& f = editor->QryFatura();
    ASSERT_EQ(f.quantidade(), 3);
    // excluir() works on the current row, so this picks parcel 001. After the refusal the cursor
    // has to be on it still, because the second attempt expects the same parcel.
    f.primeiro();
    // Captured by reference, so the one hook refuses first and accepts later.
    bool aceitar = false;
    LigacoesServicos().BaixarBoletoDaParcelaNFe = [&](qint64, const QString&, qint64 parcela, QString& motivo,
                                                      int& baixados) {
        // Compared with the dataset's current row, which means the bank is asked while the cursor
        // is on the parcel about to go.
        EXPECT_EQ(parcela, f.campo(QStringLiteral("CODIGO")).comoInteiro());
        if (!aceitar)
            motivo = QStringLiteral("Título liquidado no banco.");
        baixados = aceitar ? 1 : 0;
        return aceitar;
    };
    // The refusal leaves the dataset as an EAbort, and the three rows have to survive it.
    EXPECT_THROW(f.excluir(), EAbort);
    EXPECT_EQ(linhas(QStringLiteral("NFE_FATURA")), 3);
    EXPECT_EQ(comTitulo(QStringLiteral("Parcela não excluída")).size(), 1u);
    aceitar = true;
    f.excluir();
    EXPECT_EQ(linhas(QStringLiteral("NFE_FATURA")), 2);
    // The regeneration above already showed a message with this title and vistos was not cleared
    // since, so the newest one is taken.
    EXPECT_EQ(comTitulo(QStringLiteral("Boleto baixado")).back().texto,
              QStringLiteral("O boleto da parcela 001 foi baixado no banco."));
}

TEST_F(FaturaNFe, ContasAReceberIguaisAsParcelas)
{
    gerar("3", true);
    // The titles copy the parcels' values and due dates, the extra cent in 15/03 included.
    EXPECT_EQ(titulos(), QStringLiteral("15/01=33.33@30 15/02=33.33@60 15/03=33.34@90"));
    EXPECT_EQ(ler(QStringLiteral("select sum(VALOR) from CRECEBER where FK_NFE = 301")).comoMoeda(),
              Currency::FromInt(100));
    // One title in detail: user 5, situation A, customer 1, a history with the note's number, and
    // VL_RESTANTE equal to the full 33.33.
    EXPECT_EQ(ler(QStringLiteral("select list(distinct FK_USUARIO || ' ' || SITUACAO || ' ' || FKCLIENTE || ' ' || "
                                 "HISTORICO || ' ' || VL_RESTANTE) from CRECEBER where DOC = '15/01'"))
                  .comoTexto(),
              QStringLiteral("5 A 1 REF. VENDA Nº 15 33.33"));
    EXPECT_EQ(editor->qryCR().quantidade(), 3);

    // one title settled: nothing is redone
    exec(QStringLiteral("update CRECEBER set SITUACAO = 'P' where DOC = '15/02'"));
    // Both lists are taken after the settlement and before the new attempt. One changed title
    // protects the parcels too, not just the receivables, so neither list may differ afterwards.
    const QString faturas = codigos("NFE_FATURA", "FKNFE"), titulosAntes = codigos("CRECEBER", "FK_NFE");
    gerar("2", true);
    EXPECT_EQ(vistos.back().texto, QStringLiteral("Existem parcelas com situação alterada!"));
    EXPECT_EQ(codigos("NFE_FATURA", "FKNFE"), faturas);
    EXPECT_EQ(codigos("CRECEBER", "FK_NFE"), titulosAntes);
}

TEST_F(FaturaNFe, CodigoTomadoPorOutroTerminalESorteadoDeNovo)
{
    // another terminal commits the code drawn for the second title first
    direto.executarImediato(QStringLiteral(
        "CREATE TRIGGER TESTE_CR FOR CRECEBER ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
        "IF (NEW.DOC = '15/02' AND NOT EXISTS(SELECT 1 FROM CRECEBER WHERE DOC = 'OUTRO')) THEN "
        "IN AUTONOMOUS TRANSACTION DO INSERT INTO CRECEBER (CODIGO, DOC) VALUES (NEW.CODIGO, 'OUTRO'); END"));
    // On the insert of 15/02 the trigger first commits a row with the same CODIGO in a transaction
    // of its own, so the editor's insert collides. That row, OUTRO, also keeps the trigger from
    // acting again, and the retry with a new code goes through.
    gerar("3", true);
    EXPECT_EQ(titulos(), QStringLiteral("15/01=33.33@30 15/02=33.33@60 15/03=33.34@90"));
    // Three titles of the note plus the OUTRO row, which has no FK_NFE and so does not show in
    // titulos().
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 4);
    EXPECT_EQ(log(QStringLiteral("codigo tomado por outro terminal"), QStringLiteral("Financeiro")), 1);
}

TEST_F(FaturaNFe, TituloRecusadoNaConferenciaDeixaOsAntigos)
{
    gerar("2", true);
    const QString antes = codigos("CRECEBER", "FK_NFE");
    exec(QStringLiteral("update NFE_MASTER set ID_CLIENTE = null where CODIGO = 301"));
    // Opened again so that the editor holds the note without its customer.
    abrirNota(301);
    gerar("3", true);
    ASSERT_EQ(comTitulo(QStringLiteral("Falha")).size(), 1u);
    EXPECT_EQ(comTitulo(QStringLiteral("Falha"))[0].texto,
              QStringLiteral("Por favor, corrija os seguintes erros:\r\n\r\n• Cliente não informado"));
    // The old titles keep their codes as well as their values: a failed check must not cost the
    // note the receivables it had.
    EXPECT_EQ(codigos("CRECEBER", "FK_NFE"), antes);
    EXPECT_EQ(titulos(), QStringLiteral("15/01=50.00@30 15/02=50.00@60"));
    // Fails only when a transaction is active with a level still counted. Such a leftover would
    // matter later, since work begun inside an open level leaves the commit to whoever opened it.
    EXPECT_FALSE(dados->Transacao().ativa() && dados->Transacao().nivel() > 0);

    // on the computer's copy: the parcels, a warning and no titles
    exec(QStringLiteral("update NFE_MASTER set ID_CLIENTE = 1 where CODIGO = 301"));
    // Emptied first, so the zero at the end means that no title was created.
    exec(QStringLiteral("delete from CRECEBER"));
    abrirNota(301);
    modo->naCopia = true;
    gerar("3", true);
    EXPECT_EQ(parcelas(), QStringLiteral("001=33.33@30 002=33.33@60 003=33.34@90"));
    EXPECT_EQ(vistos.back().titulo, QStringLiteral("Sem o servidor"));
    EXPECT_TRUE(vistos.back().texto.startsWith(QStringLiteral("As parcelas ficaram na nota.")));
    EXPECT_EQ(linhas(QStringLiteral("CRECEBER")), 0);
}

TEST_F(FaturaNFe, BoletosSemOModuloDeBoleto)
{
    gerar("2");
    // Wrapped as functions of the editor, the three actions can go through the same checks in one
    // loop.
    const std::function<void(TEditorNFe&)> acoes[] = {&TEditorNFe::GerarBoletos, &TEditorNFe::GerarBoleto,
                                                      &TEditorNFe::ImprimirBoleto};
    // Only parcel 002 has a PDF from here on: printing needs one, and the issue at the end of the
    // test has to skip this parcel.
    exec(QStringLiteral("update NFE_FATURA set PATH_PDF_BOLETO = '/tmp/parcela.pdf' where NUMERO = '002'"));
    // The path was written by SQL, so the open dataset has to read it again.
    editor->QryFatura().atualizar();
    for (const auto& acao : acoes) {
        modo->naCopia = true;
        vistos.clear();
        acao(*editor);
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].texto,
                  QStringLiteral("Sem o servidor o boleto não se gera: ele precisa do banco e do servidor. "
                                 "Gere pela nota quando o servidor voltar."));
        // With the server back and no hook set, the missing module is what stops each action.
        modo->naCopia = false;
        vistos.clear();
        editor->QryFatura().ultimo(); // the parcel with a PDF, for printing
        acao(*editor);
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].texto, QStringLiteral("O módulo de boleto não está carregado."));
    }

    // with the module: only the parcel without a boleto is issued, and its PDF kept
    std::vector<qint64> emitidas;
    LigacoesServicos().EmitirBoletoDaParcelaNFe = [&](qint64 nfe, qint64 parcela, bool online, QString& pdf, QString&) {
        EXPECT_EQ(nfe, 301);
        EXPECT_FALSE(online);
        emitidas.push_back(parcela);
        // The path is built from the parcel's code, so the value read back below proves that it
        // was stored on the parcel it was issued for.
        pdf = QStringLiteral("/tmp/boleto-%1.pdf").arg(parcela);
        return true;
    };
    editor->GerarBoletos();
    ASSERT_EQ(emitidas.size(), 1u);
    EXPECT_EQ(ler(QStringLiteral("select PATH_PDF_BOLETO from NFE_FATURA where NUMERO = '001'")).comoTexto(),
              QStringLiteral("/tmp/boleto-%1.pdf").arg(emitidas[0]));
    editor->QryFatura().primeiro();
    EXPECT_EQ(editor->QryFatura().campo(QStringLiteral("BOLETO_GERADO")).comoTexto(), QStringLiteral("SIM"));
}
