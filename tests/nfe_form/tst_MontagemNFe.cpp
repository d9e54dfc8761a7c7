// The document of a stored note, over real rows of an embedded database, read back from its XML
// with the component's reader; the signed note against the official schema and xmlsec1.

#include "BancoDeTeste.h"
#include "ComponenteDeTeste.h"

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Conexao.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Two distinct access keys. ReturnReferences stores the first twice and then adds the second, so
// it can tell one repeated key from two different ones.
const QString kChaveA = QStringLiteral("35260112345678000195550010000000151000000011");
const QString kChaveB = QStringLiteral("35260112345678000195550010000000161000000027");

// Each test runs on a new fixture object, and so on a fresh database holding one company, one
// client, one product and note 1 with two items of 10.00. A test changes rows with exec and calls
// Montar, which assembles the note in kv, takes its XML and parses that into lido. Checks on the
// returned note therefore hold for what the XML states. The refs flags and the few reads of kv
// look at the assembling side instead.
class MontagemNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection takes its parameters from the test database, so that has to exist first.
        banco = std::make_unique<teste::BancoDeTeste>();
        conexao.conectar(banco->parametros());
        exec("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
             "BAIRRO, CEP, FONE, CRT) values (1, 'Mercadinho LTDA', 'Mercadinho', '11.222.333/0001-81', "
             "'123.456.789.110', 'SP', 35, 3550308, 'SAO PAULO', 'RUA A', '10', 'CENTRO', '01001-000', "
             "'(11) 3333-4444', 1)");
        // AMBIENTE 1 ends as homologação, which IdentificationByTheStoredNote checks. The NF-e
        // layout numbers tpAmb the other way round, with 1 for production, so this column can't be
        // copied to the document as it stands.
        exec("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE) values (1, 'SP', 1)");
        exec("insert into CFOP (CODIGO, DESCRICAO) values (5102, 'VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE "
             "TERCEIROS')");
        exec("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO) values (100, 1, 'ARROZ 5KG')");
        // Client and company share the state SP, so the starting note is an internal operation.
        // Tests that need an interstate one change only the client's UF.
        exec("insert into PESSOA (CODIGO, RAZAO, CNPJ, IE, ISENTO, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, CODMUN, UF, "
             "CEP) values (10, 'Cliente SA', '98.765.432/0001-98', '111.222.333.444', '0', 'RUA B', '20', 'CENTRO', "
             "'SAO PAULO', 3550308, 'SP', '01002-000')");
        // SUBTOTAL and TOTAL equal the two items of 10.00 added below. A test that changes a
        // header total alone creates a difference on purpose, as the residual test does with
        // 20.01.
        exec("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, CNF, MOVIMENTO, FINALIDADE, ID_CLIENTE, CFOP, "
             "DATA_EMISSAO, DATA_SAIDA, INDPAG, TPPAG, SUBTOTAL, TOTAL, TIPO_FRETE, QVOL) values (1, 1, 15, '1', "
             "'12345678', 'S', '0', 10, 5102, '2026-11-03', '2026-11-03', 0, 0, 20.00, 20.00, '9', 1)");
        Item(1, 10.00);
        Item(2, 10.00);
    }
    void TearDown() override
    {
        // The connection closes before the database it points to is destroyed; the other order
        // would leave it open on something already gone.
        conexao.desconectar();
        banco.reset();
    }
    // Literal statements are read as UTF-8. The QString overload takes those built with arg().
    void exec(const char* sql) { teste::Executar(conexao, QString::fromUtf8(sql)); }
    void exec(const QString& sql) { teste::Executar(conexao, sql); }
    void Item(int n, double total, const char* cfop = "5102")
    {
        // %1 fills both CODIGO and ITEM, and %2 both PRECO and TOTAL. TOTAL thus holds the unit
        // price until the update that follows.
        exec(
            QStringLiteral("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, NCM, CFOP, UNIDADE, QTD, PRECO, "
                           "TOTAL, CST, CSOSN, CST_PIS, CST_COFINS) values (%1, 1, %1, 100, '10063021', '%3', 'UN', 3, "
                           "%2, %2, '0', '102', '49', '49')")
                .arg(n)
                .arg(total / 3.0, 0, 'f', 4)
                .arg(QLatin1String(cfop)));
        // The item total is stored on its own because the quantity times the rounded price misses
        // it: 10.00 / 3 is kept as 3.3333, and 3 x 3.3333 gives 9.9999.
        exec(QStringLiteral("update NFE_DETALHE set TOTAL = %1 where CODIGO = %2").arg(total, 0, 'f', 2).arg(n));
    }

    // Assembles, and reads the generated XML back into a model of its own.
    nfe::TNFe& Montar(TOpcoesMontagemNFe opcoes = {})
    {
        // A fixed clock keeps the emission time reproducible when the test gives none. The year
        // counts too: GovernmentPurchase expects a plain note in 2026 and a refusal in 2027.
        if (!opcoes.Agora.isValid())
            opcoes.Agora = QDateTime(QDate(2026, 11, 3), QTime(10, 0));
        nfe::teste::Configurar(kv, nfe::TModeloDF::moNFe);
        // Tests assemble several times on the same component. Without this, Items(0) could be the
        // note of an earlier call.
        kv.NotasFiscais().Clear();
        db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
        MontarNFe(tr, kv, 1, QStringLiteral("15"), opcoes, refs);
        xml = kv.NotasFiscais().Items(0).XMLOriginal();
        lido.NotasFiscais().Clear();
        EXPECT_TRUE(lido.NotasFiscais().LoadFromString(xml));
        // The note belongs to lido, which the next call clears. A test that assembles again has to
        // take the result again and not keep the old one.
        return lido.NotasFiscais().Items(0).NFe();
    }
    // Gives the text of the refusal, or an empty string when the note was assembled. Only
    // exceptions of the Exception type are turned into text; another type goes through and fails
    // the test.
    QString Falha(TOpcoesMontagemNFe opcoes = {})
    {
        try {
            Montar(std::move(opcoes));
        } catch (const Exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }

    // Members are destroyed in reverse order, so declaring the database before the connection
    // makes the connection go first even without TearDown.
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao conexao;
    // The component that writes and the one that reads are separate, so a value that never reached
    // the XML can't be picked up from the assembled model.
    nfe::TKvNFe kv, lido;
    // Filled by MontarNFe on each assembly; the flags describe the last Montar only.
    TReferenciasDevolucaoNFe refs;
    QString xml;
};

// ISENTO and the IE decide together. With '0' the client is a contributor only if an IE is stored,
// '1' makes it exempt and '9' a non-contributor; in these last two cases the stored IE stays out
// of the XML.
TEST_F(MontagemNFe, RecipientIndicatorAndIE)
{
    struct Caso {
        const char* doc;
        const char* isento;
        const char* ie;
        TindIEDest indicador;
        const char* ieEsperada;
    };
    const Caso casos[] = {
        {"123.456.789-09", "0", "", TindIEDest::inNaoContribuinte, ""},     // CPF rule first
        {"98.765.432/0001-98", "0", "", TindIEDest::inNaoContribuinte, ""}, // contributor without IE
        {"98.765.432/0001-98", "0", "111.222.333.444", TindIEDest::inContribuinte, "111222333444"},
        {"98.765.432/0001-98", "1", "111222333444", TindIEDest::inIsento, ""}, // an exempt IE is not written
        {"98.765.432/0001-98", "9", "111222333444", TindIEDest::inNaoContribuinte, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.doc) + " ISENTO=" + c.isento + " IE=" + c.ie);
        // Each case rewrites all three columns, so none inherits a value from the one before.
        exec(QStringLiteral("update PESSOA set CNPJ = '%1', ISENTO = '%2', IE = '%3' where CODIGO = 10")
                 .arg(QLatin1String(c.doc), QLatin1String(c.isento), QLatin1String(c.ie)));
        const auto& n = Montar();
        EXPECT_EQ(n.Dest.indIEDest, c.indicador);
        EXPECT_EQ(n.Dest.IE, QLatin1String(c.ieEsperada));
        // The table keeps the document with its mask while the XML carries it clean, so the
        // expected side goes through the same cleaning.
        EXPECT_EQ(n.Dest.CNPJCPF, TextoLimpoNFe(QLatin1String(c.doc)));
    }
}

// The emission carries the time the note was written at (its date alone once gave 00:00), and
// never comes after the exit or the entry into contingency.
TEST_F(MontagemNFe, EmissionWithItsTime)
{
    struct Caso {
        const char* nome;
        const char* hora;  // HORA_EMISSAO, or null
        const char* saida; // DATA_SAIDA
        TKvTipoEmissao forma;
        QTime contingencia;
        QDateTime esperada;
    };
    const QDate dia(2026, 11, 3);
    // Traced by case: an exit on the 2nd moves the emission to that day at 10:00, the clock's time
    // and not the stored 09:15:30. A contingency entered at 09:00 pulls 09:15:30 back to 09:00,
    // while one entered at 09:50 leaves it alone.
    const Caso casos[] = {
        {"hora gravada", "'09:15:30'", "'2026-11-03'", TKvTipoEmissao::teNormal, {}, QDateTime(dia, QTime(9, 15, 30))},
        {"sem hora: a de agora", "null", "'2026-11-03'", TKvTipoEmissao::teNormal, {}, QDateTime(dia, QTime(10, 0))},
        {"saída antes", "'09:15:30'", "'2026-11-02'", TKvTipoEmissao::teNormal, {},
         QDateTime(dia.addDays(-1), QTime(10, 0))},
        {"contingência antes", "'09:15:30'", "'2026-11-03'", TKvTipoEmissao::teFSDA, QTime(9, 0),
         QDateTime(dia, QTime(9, 0))},
        {"contingência depois", "'09:15:30'", "'2026-11-03'", TKvTipoEmissao::teFSDA, QTime(9, 50),
         QDateTime(dia, QTime(9, 15, 30))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases bring their own SQL quotes, which lets null pass through the same placeholder
        // as a time. No where clause is needed, for the table holds one note.
        exec(QStringLiteral("update NFE_MASTER set HORA_EMISSAO = %1, DATA_SAIDA = %2")
                 .arg(QLatin1String(c.hora), QLatin1String(c.saida)));
        TOpcoesMontagemNFe opcoes;
        opcoes.FormaEmissao = c.forma;
        // A default QTime is invalid, so the normal emissions leave the contingency moment and its
        // reason unset.
        if (c.contingencia.isValid()) {
            opcoes.DhContingencia = QDateTime(dia, c.contingencia);
            opcoes.MotivoContingencia = QStringLiteral("Sefaz fora do ar desde as nove horas");
        }
        const auto& n = Montar(opcoes);
        // The clock time the document states: its offset is the state's, whatever this machine's zone.
        EXPECT_EQ(QDateTime(n.Ide.dEmi.date(), n.Ide.dEmi.time()), c.esperada)
            << n.Ide.dEmi.toString(Qt::ISODate).toStdString();
        // The text searched for stops at the seconds, before the offset, so the check doesn't
        // depend on the offset written.
        EXPECT_TRUE(xml.contains(QStringLiteral("<dhEmi>") + c.esperada.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))))
            << xml.left(600).toStdString();
    }
}

TEST_F(MontagemNFe, IdentificationByTheStoredNote)
{
    // A pointer, since a reference couldn't be moved to the note of the second assembly below.
    auto n = &Montar();
    EXPECT_EQ(n->Ide.tpAmb, TKvTipoAmbiente::taHomologacao);
    EXPECT_EQ(n->Ide.idDest, nfe::TDestinoOperacao::doInterna);
    EXPECT_EQ(n->Ide.tpNF, TTipoNFe::tnSaida);
    // The description has 54 characters and so comes whole; left(60) states the limit natOp has in
    // the layout.
    EXPECT_EQ(n->Ide.natOp, QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS").left(60));
    EXPECT_EQ(n->Ide.nNF, 15);
    EXPECT_EQ(n->Emit.CNPJCPF, QStringLiteral("11222333000181"));
    EXPECT_EQ(n->Emit.EnderEmit.fone, QStringLiteral("1133334444"));
    EXPECT_EQ(n->Transp.modFrete, nfe::TModalidadeFrete::mfContaEmitente); // 9 is no modality

    // Any AMBIENTE but 1 is production; another state is interstate; a return's CFOP says entry.
    exec("update VENDAS_PARAMETROS set AMBIENTE = 2");
    exec("update PESSOA set UF = 'RJ' where CODIGO = 10");
    exec("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA')");
    // MOVIMENTO stays 'S' on purpose: the entry expected below can then come only from CFOP 1202.
    exec("update NFE_MASTER set FINALIDADE = '3', CFOP = 1202, MOVIMENTO = 'S'");
    n = &Montar();
    EXPECT_EQ(n->Ide.tpAmb, TKvTipoAmbiente::taProducao);
    EXPECT_EQ(n->Ide.idDest, nfe::TDestinoOperacao::doInterestadual);
    EXPECT_EQ(n->Ide.tpNF, TTipoNFe::tnEntrada);
    EXPECT_EQ(n->Ide.finNFe, nfe::TFinalidadeNFe::fnDevolucao);
    // ASSERT and not EXPECT, because the next line reads Items(0) and must not run on an empty
    // list.
    ASSERT_EQ(n->pag.Count(), 1);
    // A return still carries one payment entry, of the kind that says there is no payment.
    EXPECT_EQ(n->pag.Items(0).tPag, nfe::TTipoPagamento::fpSemPagamento);
    // With FINALIDADE still '3', going back to 5102 is enough to make the note an exit again.
    exec("update NFE_MASTER set CFOP = 5102");
    EXPECT_EQ(Montar().Ide.tpNF, TTipoNFe::tnSaida);
}

TEST_F(MontagemNFe, ReturnReferences)
{
    exec("update NFE_MASTER set FINALIDADE = '3'");
    exec("update NFE_DETALHE set ITEM_REF = ITEM");
    const auto referencia = [&](int codigo, const QString& chave) {
        exec(QStringLiteral("insert into NFE_REFERENCIA (CODIGO, FK_NFE, REFERENCIA) values (%1, 1, '%2')")
                 .arg(codigo)
                 .arg(chave));
    };
    // The same key twice is one key: per-item references, no NFref.
    referencia(1, kChaveA);
    referencia(2, kChaveA);
    auto n = &Montar();
    EXPECT_FALSE(refs.FDevolSemRefItem);
    EXPECT_FALSE(refs.FDevolDuasChaves);
    EXPECT_EQ(n->Ide.NFref.Count(), 0);
    ASSERT_EQ(n->Det.Count(), 2);
    EXPECT_EQ(n->Det.Items(1).DFeReferenciado.chaveAcesso, kChaveA);
    EXPECT_EQ(n->Det.Items(1).DFeReferenciado.nItem, 2);

    // Two keys: only when every item carries its own.
    referencia(3, kChaveB);
    // With two different keys and no CHAVE_REF, nothing tells which key an item comes from. The
    // assembly falls back to NFref, with one entry for each stored row: three, the repeated key
    // included.
    n = &Montar();
    EXPECT_TRUE(refs.FDevolDuasChaves);
    EXPECT_TRUE(refs.FDevolSemRefItem);
    EXPECT_TRUE(refs.FDevolFaltaChave);
    EXPECT_EQ(n->Ide.NFref.Count(), 3);
    exec(QStringLiteral("update NFE_DETALHE set CHAVE_REF = '%1'").arg(kChaveB));
    // With a key on each item the doubt is gone and the reference returns to the items, even
    // though two keys are still stored.
    n = &Montar();
    EXPECT_FALSE(refs.FDevolSemRefItem);
    EXPECT_EQ(n->Det.Items(0).DFeReferenciado.chaveAcesso, kChaveB);

    // An item without its origin line.
    exec("update NFE_DETALHE set ITEM_REF = NULL where ITEM = 2");
    // One item without ITEM_REF is enough to raise FDevolSemRefItem for the note. FDevolFaltaItem
    // tells this cause from the missing key above, which raised FDevolFaltaChave.
    Montar();
    EXPECT_TRUE(refs.FDevolSemRefItem);
    EXPECT_TRUE(refs.FDevolFaltaItem);
}

TEST_F(MontagemNFe, BahiaAccountantForTheXMLDownload)
{
    exec("update EMPRESA set UF = 'BA', ID_UF = 29");
    exec("update PESSOA set UF = 'BA' where CODIGO = 10");
    // A CNPJ without 14 digits is not written; the fixed one expected below takes its place, so
    // the note still has its autXML entry.
    exec("insert into CONTADOR (CODIGO, FKEMPRESA, CNPJ) values (1, 1, '1234567800019')"); // 13 digits
    auto n = &Montar();
    ASSERT_EQ(n->autXML.Count(), 1);
    EXPECT_EQ(n->autXML.Items(0).CNPJCPF, QStringLiteral("13937073000156"));
    // A complete CNPJ is used, with its mask removed.
    exec("update CONTADOR set CNPJ = '04.252.011/0001-10'");
    n = &Montar();
    ASSERT_EQ(n->autXML.Count(), 1);
    EXPECT_EQ(n->autXML.Items(0).CNPJCPF, QStringLiteral("04252011000110"));
    // The recipient is already a party to the note, so it gets no autXML entry and the fixed CNPJ
    // doesn't replace it either.
    exec("update CONTADOR set CNPJ = '98.765.432/0001-98'"); // the recipient itself
    EXPECT_EQ(Montar().autXML.Count(), 0);
    exec("update EMPRESA set UF = 'SP', ID_UF = 35");
    EXPECT_EQ(Montar().autXML.Count(), 0);
}

TEST_F(MontagemNFe, ProductsResidualGoesToTheLastItem)
{
    // The header says 20.01 and the items add up to 20.00. The missing 0.01 must go to the last
    // item, or vProd in the total would differ from the sum of the items.
    exec("update NFE_MASTER set SUBTOTAL = 20.01, TOTAL = 20.01");
    const auto& n = Montar();
    ASSERT_EQ(n.Det.Count(), 2);
    EXPECT_EQ(n.Det.Items(0).Prod.vProd, Currency::FromString(QStringLiteral("10,00")));
    EXPECT_EQ(n.Det.Items(1).Prod.vProd, Currency::FromString(QStringLiteral("10,01")));
    // The unit price follows the corrected total: 10.01 / 3 = 3.33666..., written as 3.3367 where
    // the row stores 3.3333.
    EXPECT_DOUBLE_EQ(n.Det.Items(1).Prod.vUnCom, 3.3367);
    EXPECT_EQ(n.Total.ICMSTot.vProd, Currency::FromString(QStringLiteral("20,01")));
}

TEST_F(MontagemNFe, CardBrandAndInvoice)
{
    struct Caso {
        int bandeira;
        nfe::TBandeiraCartao esperada;
    };
    // Code 5 has a brand of its own, while 9 and 30 both end in bcOutros, so a number without a
    // match doesn't stop the note.
    const Caso casos[] = {
        {5, nfe::TBandeiraCartao::bcElo}, {9, nfe::TBandeiraCartao::bcOutros}, {30, nfe::TBandeiraCartao::bcOutros}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bandeira);
        exec(QStringLiteral("update NFE_MASTER set TPPAG = 2, TPINTEGRA = 2, CNPJ_CARTAO = '01027058000191', "
                            "TPBANDEIRA = %1, NUMERO_AUTORIZACAO = '778899'")
                 .arg(c.bandeira));
        const auto& n = Montar();
        ASSERT_EQ(n.pag.Count(), 1);
        EXPECT_EQ(n.pag.Items(0).tBand, c.esperada);
        EXPECT_EQ(n.pag.Items(0).cAut, QStringLiteral("778899"));
    }

    // The two parcels of 10.00 add up to the note's total of 20.00.
    exec("insert into NFE_FATURA (CODIGO, FKNFE, NUMERO, DATA_VENCIMENTO, VALOR) values (1, 1, '15/1', '2026-12-03', "
         "10.00)");
    exec("insert into NFE_FATURA (CODIGO, FKNFE, NUMERO, DATA_VENCIMENTO, VALOR) values (2, 1, '15/2', '2027-01-03', "
         "10.00)");
    exec("update NFE_MASTER set TPPAG = 14, INDPAG = 0");
    EXPECT_EQ(Montar().Cobr.Dup.Count(), 0); // cash: no invoice
    // Only INDPAG changes here, so it alone decides whether the stored parcels reach the XML.
    exec("update NFE_MASTER set INDPAG = 1");
    const auto& n = Montar();
    ASSERT_EQ(n.Cobr.Dup.Count(), 2);
    // The invoice takes the number of the note, not the '15/1' form of its parcels.
    EXPECT_EQ(n.Cobr.Fat.nFat, QStringLiteral("15"));
    EXPECT_EQ(n.Cobr.Dup.Items(1).dVenc, QDate(2027, 1, 3));
}

TEST_F(MontagemNFe, AdditionalInformationAndPlate)
{
    // The two tax amounts are printed as one sum: 1.50 + 2.25 = 3.75, with a decimal comma.
    exec("update NFE_MASTER set TRIB_FED = 1.50, TRIB_EST = 2.25, OBSCONTRIBUINTE = 'Pedido 77', "
         "OBSFISCO = 'Art. 1', PLACA = 'ABC1D23', UFPLACA = 'SP'");
    auto n = &Montar();
    EXPECT_TRUE(n->InfAdic.infCpl.startsWith(QStringLiteral("Fonte IBPT - Valor Aprox.Tributos R$3,75")));
    EXPECT_TRUE(n->InfAdic.infCpl.contains(QStringLiteral("Pedido 77")));
    // The writer's text rules take the accent and turn line breaks into "|".
    EXPECT_TRUE(n->InfAdic.infCpl.endsWith(QStringLiteral("|Pedido 77| Placa Veiculo:ABC1D23-SP")))
        << n->InfAdic.infCpl.toStdString();
    EXPECT_EQ(n->InfAdic.infAdFisco, QStringLiteral("Art. 1"));
    // Six characters, one short of the plate above: the whole plate text is left out and the note
    // is still assembled.
    exec("update NFE_MASTER set PLACA = 'ABC123'");
    EXPECT_FALSE(Montar().InfAdic.infCpl.contains(QStringLiteral("Placa")));
}

TEST_F(MontagemNFe, Refusals)
{
    // One field is blank and the other NULL, as both have to count as missing.
    exec("update PESSOA set ENDERECO = '', BAIRRO = NULL where CODIGO = 10");
    const QString cadastro = Falha();
    EXPECT_TRUE(cadastro.startsWith(QStringLiteral("O cadastro do cliente desta nota está incompleto.")));
    // The missing fields come one to a line, with CRLF breaks, and a blank line parts them from
    // the advice that follows.
    EXPECT_TRUE(cadastro.contains(QStringLiteral("- Endereço\r\n- Bairro\r\n\r\nComplete o cadastro")));
    EXPECT_FALSE(cadastro.contains(QStringLiteral("- UF")));
    // Restored so that the refusals below come from the totals, and so that the last Falha can
    // come back empty.
    exec("update PESSOA set ENDERECO = 'RUA B', BAIRRO = 'CENTRO' where CODIGO = 10");

    struct Caso {
        const char* sql;
        const char* inicio;
    };
    // Each case stores an amount in the header that no item carries, so the items add up to 0,00
    // against it. The last one shows that a difference of a single cent is refused.
    const Caso guardas[] = {
        {"update NFE_MASTER set VALOR_ICMS_MONO_RETEN = 1.00",
         "O ICMS monofásico retido dos itens (CST 15) soma R$ 0,00, "
         "mas a nota foi gravada com R$ 1,00."},
        {"update NFE_MASTER set TOTAL_DESONERACAO = 2.50", "O ICMS desonerado que os itens deduzem do total soma R$ "
                                                           "0,00, mas a nota foi gravada descontando R$ 2,50."},
        {"update NFE_MASTER set VIPIDEVOL = 0.01", "O IPI devolvido dos itens soma R$ 0,00, mas a nota foi gravada "
                                                   "com R$ 0,01."},
    };
    for (const auto& g : guardas) {
        SCOPED_TRACE(g.sql);
        exec(g.sql);
        EXPECT_TRUE(Falha().startsWith(QString::fromUtf8(g.inicio))) << Falha().toStdString();
        // All three columns go back to zero, so that each case meets only its own mismatch.
        exec("update NFE_MASTER set VALOR_ICMS_MONO_RETEN = 0, TOTAL_DESONERACAO = 0, VIPIDEVOL = 0");
    }
    // The untouched note assembles, which shows that the refusals came from the changed columns
    // and not from the base rows.
    EXPECT_TRUE(Falha().isEmpty());
}

TEST_F(MontagemNFe, GovernmentPurchase)
{
    exec("update EMPRESA set ATIVAR_REFORMA = TRUE");
    exec("update PESSOA set GOVERNAMENTAL = 'S' where CODIGO = 10");
    // 2026 reduces nothing: without the entity type only a warning, and a plain note.
    auto n = &Montar();
    EXPECT_EQ(n->Ide.gCompraGov.tpEnteGov, TtpEnteGov::tcgNenhum);
    EXPECT_EQ(n->Ide.gCompraGov.pRedutor, 0);

    TOpcoesMontagemNFe comRedutor;
    // Replaces the reduction with a fixed 10, whatever argument it gets, so the rule can be tried
    // while the clock still says 2026.
    comRedutor.Redutor = [](int) { return std::optional<double>(10.0); };
    // The missing entity type, accepted above while nothing was reduced, now stops the note,
    // because there is a reduction to apply.
    EXPECT_TRUE(Falha(comRedutor).startsWith(QStringLiteral("O cliente está marcado como GOVERNAMENTAL")));
    exec("update PESSOA set TIPO_ENTE_GOV = 4 where CODIGO = 10");
    Montar(comRedutor);
    // These values are read from kv, the assembled model, and not from the note Montar parsed
    // back.
    const auto& gerado = kv.NotasFiscais().Items(0).NFe().Ide;
    EXPECT_EQ(gerado.gCompraGov.tpEnteGov, TtpEnteGov::tcgMunicipios);
    EXPECT_EQ(gerado.gCompraGov.pRedutor, 10.0);
    EXPECT_EQ(gerado.gCompraGov.tpOperGov, TtpOperGov::togFornecimento);
    EXPECT_EQ(gerado.cMunFGIBS, 3550308);

    TOpcoesMontagemNFe em2027;
    // No Redutor is given, so the assembly depends on its own value for 2027. It has none and must
    // refuse rather than issue the note without the reduction.
    em2027.Agora = QDateTime(QDate(2027, 2, 1), QTime(9, 0));
    EXPECT_EQ(Falha(em2027),
              QStringLiteral("O redutor de compra governamental de 2027 (LC 214/2025, art. 472) ainda não está no "
                             "sistema. Atualize o sistema antes de emitir para cliente Governamental com a Reforma "
                             "ligada."));
}

TEST_F(MontagemNFe, SignedNoteValidatesAndVerifies)
{
    // The official schemas aren't part of the test data. Without the variable that announces them
    // the test is skipped, not failed.
    if (qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"))
        GTEST_SKIP() << "sem KALVO_SCHEMAS_NFE";
    Montar();
    auto& nota = kv.NotasFiscais().Items(0);
    // Signing comes before validation because the NF-e schema requires the Signature element.
    nota.Assinar();
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto.toStdString();
    QString saida;
    // The XML is asked for again, since the fixture's xml was taken before signing. xmlsec1 gives
    // a second opinion on the signature, independent of the component that made it.
    EXPECT_TRUE(nfe::teste::VerificarComXmlSec(nota.XMLOriginal(), saida)) << saida.toStdString();
}

} // namespace
