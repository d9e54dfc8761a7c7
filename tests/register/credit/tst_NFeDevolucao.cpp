// The NF-e of return over a store database: the referenced document, the proportional taxes,
// the CFOP, the totals, the number given back, the issue of a finalised return and the closing
// of an open note; the note assembled by the editor validates and verifies.

#include "ComponenteDeTeste.h"
#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* t) { return QString::fromUtf8(t); }

// The digits after the year and month are the CNPJ of the company inserted in SetUp, and the 65
// that follows is the document model of an NFC-e. The tests expect this key unchanged in the
// return note's header, in its line and in NFE_REFERENCIA.
const char* const kChave65 = "35260111222333000181650010000000151000000011";

// Company in SP (CRT 3), a customer in SP, a sale of 3 units of product 100 with its NFC-e.
class NFeDevolucao : public teste::GravacaoNoBanco {
protected:
    // Builds the smallest sale that can be returned with a fiscal document. The base fixture and
    // abrir() come first because the inserts need an open database. Dados borrows the pointer
    // owned by dados, so TearDown has to clear it before the base class does its own cleanup.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 5;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, UF, ID_UF, ID_CIDADE, CIDADE, ENDERECO, NUMERO, "
               "BAIRRO, CEP, FONE, CRT, NFE_SERIE, N_INICIAL_NFE) values (1, 'Mercadinho LTDA', 'Mercadinho', "
               "'11.222.333/0001-81', '123.456.789.110', 'SP', 35, 3550308, 'SAO PAULO', 'RUA A', '10', 'CENTRO', "
               "'01001-000', '(11) 3333-4444', 3, 1, 1)"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE) values (1, 'SP', 1)"));
        // The CFOP table must hold the code chosen for the return, or the issue is refused. Tests
        // that lead to another code, such as 1411 or 6411, insert it themselves.
        exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA DE MERCADORIA')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, CNPJ, IE, ISENTO, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, CODMUN, UF, "
               "CEP) values (10, 'Cliente SA', '98.765.432/0001-98', '111.222.333.444', '0', 'RUA B', '20', "
               "'CENTRO', 'SAO PAULO', 3550308, 'SP', '01002-000')"));
        exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, NCM, UNIDADE) values (100, 1, 'ARROZ 5KG', "
               "'10063021', 'UN')"));
        // The sale and its line go in as 'X', and the sale becomes 'F' once the line exists. That
        // update has no where clause because 50 is the sole sale at this point.
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO, ID_CLIENTE) values (50, 'X', 10)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (1, 50, 1, "
               "100, 3, 30, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (7, 50, 'T', '%1')")
                 .arg(T(kChave65)));
        // The ICMS of 9 is deliberately independent of the rate: 18% of 30 would be 5.40.
        // Returning 1 of 3 units must therefore give 9 / 3 = 3.00, while a recalculation on the
        // returned base of 10 would give 1.80 and fail the test.
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST, CST_PIS, "
               "CST_COFINS, BASE_ICMS, ALIQ_ICMS, VALOR_ICMS, VDESCONTO) values (1, 7, 1, 100, 3, 10, '5102', '000', "
               "'01', '01', 30, 18, 9, 3)"));
        exec(T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, FK_VENDEDOR, SITUACAO) values "
               "(9, 50, 10, 1, 2, 'F')"));
        // Returns 1 of the 3 units sold. FK_DEVOLUCAO_ITEM 1 matches the code of the sale's line,
        // and tests that need another proportion update QTD before issuing.
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, FK_DEVOLUCAO_ITEM) values (1, 9, "
               "100, 1, 1)"));
        // The last number used is 14, so the next note takes 15. A later reading of 14 means that
        // the number was given back.
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 14)"));
    }
    // Undoes SetUp in reverse: the hooks and the controller go first, then the borrowed pointer,
    // then the database.
    void TearDown() override
    {
        // The hooks are shared state that outlives the fixture. Without this reset, a lambda
        // holding references to one test's local variables could still be called by the next test.
        LigacoesDevolucao() = {};
        controlador.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Runs the action and returns the exception's message, or an empty text if nothing was thrown.
    // Comparing the result with an expected message therefore also fails when the refusal doesn't
    // happen. Something thrown that doesn't derive from std::exception passes through.
    template <typename F>
    QString falha(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    // Reads the counter without a filter, which relies on CONTADOR_FISCAL holding the single row
    // inserted by SetUp.
    QString contador() { return ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoTexto(); }
    // The controller's queries live on the test's connection: it goes before the database.
    std::unique_ptr<TDevolucaoController> controlador = std::make_unique<TDevolucaoController>();
    // Must stay declared after controlador, since members are initialised in declaration order.
    // The reference is no longer valid once TearDown has reset the pointer.
    TDevolucaoController& c = *controlador;
};

TEST_F(NFeDevolucao, NotaDaVendaComNFCe)
{
    const TResultadoDevolucao r = c.EmitirNFeDevolucaoVenda(9);
    EXPECT_EQ(r.NumeroNFe, 15);
    EXPECT_EQ(r.SerieNFe, T("1"));
    EXPECT_EQ(r.Resumo, T("\r\nNF-e de devolucao gerada: No.15 serie 1 (ABERTA - transmita pela tela de NFe)."));
    // The return row keeps the code of its note. That link is what the second call, at the end of
    // this test, runs into.
    EXPECT_EQ(ler(T("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = 9")).comoInteiro(), r.CodigoNFe);
    // The whole row is compared as one text, and in SQL a null operand makes the whole
    // concatenation null, so an unfilled column fails the test too. The total is the line's 10.00
    // less its share of the discount, 3 / 3 = 1.00, which gives 9.00.
    EXPECT_EQ(ler(T("select NUMERO || ' ' || SITUACAO || ' ' || FINALIDADE || ' ' || MOVIMENTO || ' ' || CFOP || ' ' "
                    "|| CHAVE_NFE_REFERENCIADA || ' ' || FK_VENDEDOR || ' ' || TOTAL || ' ' || TOTALICMS from "
                    "NFE_MASTER")).comoTexto(),
              T("15 1 3 E 1202 %1 2 9.00 3.00").arg(T(kChave65)));
    EXPECT_EQ(ler(T("select list(REFERENCIA) from NFE_REFERENCIA")).comoTexto(), T(kChave65));
    // 1 of 3 units: a third of each value, the price of the line.
    EXPECT_EQ(ler(T("select CFOP || ' ' || QTD || ' ' || PRECO || ' ' || TOTAL || ' ' || DESCONTO || ' ' || BASE_ICMS "
                    "|| ' ' || VALOR_ICMS || ' ' || ALIQ_ICMS || ' ' || CHAVE_REF || ' ' || ITEM_REF || ' ' || "
                    "INFO_ADICIONAIS || ' ' || NCM from NFE_DETALHE")).comoTexto(),
              T("1202 1.0000 10.000 10.000 1.00 10.00 3.00 18.0000 %1 1 DEV.ITEM 1 DA VENDA 50 10063021")
                  .arg(T(kChave65)));
    // A second time is refused.
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("Esta devolucao ja possui NF-e vinculada. Use a opcao \"Abrir NF-e\"."));
}

// Fixes the tolerance on the returned quantity: against 3 units in the document, 3.02 is refused
// and 3.01 is accepted.
TEST_F(NFeDevolucao, QuantidadeAcimaDoDocumentoFiscal)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 3.02"));
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): Produto 100: quantidade devolvida maior que a "
                "do documento fiscal original."));
    EXPECT_EQ(contador(), T("14")); // the number went back
    exec(T("update DEVOLUCAO_DETALHE set QTD = 3.01"));
    c.EmitirNFeDevolucaoVenda(9);
    // At 3.01 units the line total follows the quantity, 3.01 x 10 = 30.10, but the proportion for
    // taxes and discount stops at the whole document. Uncapped, they would be 9.03 and 3.01
    // instead of 9.00 and 3.00.
    EXPECT_EQ(ler(T("select VALOR_ICMS || ' ' || DESCONTO || ' ' || TOTAL from NFE_DETALHE")).comoTexto(),
              T("9.00 3.00 30.100"));
}

TEST_F(NFeDevolucao, RecusasECfopSemCadastro)
{
    struct Caso {
        const char* ajuste;
        const char* texto;
    };
    const Caso casos[] = {
        {"update DEVOLUCAO_MASTER set SITUACAO = 'A'", "Somente devolucao FINALIZADA pode gerar a NF-e posteriormente."},
        {"update DEVOLUCAO_MASTER set FK_VENDA = null", "Devolucao sem venda de origem vinculada."},
        {"update NFCE_MASTER set SITUACAO = 'C'",
         "A venda de origem nao possui documento fiscal autorizado para referenciar (NF-e/NFC-e)."},
    };
    // Each case breaks one condition and is restored afterwards, so the message can be traced to
    // that condition. These refusals come out without the "NAO gerada" prefix that the CFOP
    // failure below carries.
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajuste);
        exec(T(k.ajuste));
        EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }), T(k.texto));
        // Restores both columns whichever one the case changed; otherwise the next case would meet
        // the previous refusal.
        exec(T("update DEVOLUCAO_MASTER set SITUACAO = 'F', FK_VENDA = 50"));
        exec(T("update NFCE_MASTER set SITUACAO = 'T'"));
    }
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(99); }), T("Devolucao 99 nao encontrada."));

    // An unregistered CFOP refuses the note, and the number goes back.
    exec(T("delete from CFOP"));
    EXPECT_EQ(falha([&] { c.EmitirNFeDevolucaoVenda(9); }),
              T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): CFOP 1202 nao cadastrado na tabela de CFOP. "
                "Cadastre-o (menu Fiscal > CFOP) e finalize novamente."));
    EXPECT_EQ(contador(), T("14"));
    EXPECT_EQ(linhas(T("NFE_MASTER")), 0);
}

// A failure after the items leaves nothing; the series moved on meanwhile keeps the number
// consumed, and the operator is told to void it.
TEST_F(NFeDevolucao, FalhaDepoisDosItensESerieQueAndou)
{
    exec(T("create exception EX_TESTE 'falha injetada'"));
    // The trigger fires when FK_NFE is filled on the return, which is how the failure is placed
    // after the note's rows have been written. The checks that follow then prove that those rows
    // were rolled back.
    exec(T("create trigger TRG_TESTE for DEVOLUCAO_MASTER before update as begin if (new.FK_NFE is not null) then "
           "exception EX_TESTE; end"));
    const QString texto = falha([&] { c.EmitirNFeDevolucaoVenda(9); });
    EXPECT_TRUE(texto.startsWith(T("NF-e de devolucao NAO gerada (nenhum dado foi gravado): "))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(T("falha injetada"))) << texto.toStdString();
    // Row counts can't be negative, so a sum of zero means that all three tables are empty.
    EXPECT_EQ(linhas(T("NFE_MASTER")) + linhas(T("NFE_DETALHE")) + linhas(T("NFE_REFERENCIA")), 0);
    EXPECT_EQ(contador(), T("14"));

    // Calls the giving back directly, for number 15 while the counter already stands at 16. Moving
    // the counter back would let 16 be issued twice, so it is left alone and the operator gets the
    // warning.
    TNumeroNFeDevolucao n{15, T("1")};
    exec(T("update CONTADOR_FISCAL set ULTIMO_NUMERO = 16"));
    EXPECT_EQ(c.DevolverNumeroNFe(n, 1),
              T("\r\n\r\nATENCAO: o numero 15 da serie 1 ficou consumido e sem nota. Inutilize-o na tela de NF-e "
                "Emitidas, aba Inutilizar."));
    EXPECT_EQ(log(T("numero de NF-e consumido sem nota apos falha"), T("Devolucao")), 1);
}

// No NFE_MASTER row is inserted here, so the text depends on the outcome returned by the hook and
// on the number passed in.
TEST_F(NFeDevolucao, EncerrarRascunhoPorDesfecho)
{
    struct Caso {
        TExclusaoNotaAberta desfecho;
        const char* texto;
    };
    const Caso casos[] = {
        {TExclusaoNotaAberta::enExcluida, "\r\nRascunho da NF-e excluido e o numero 15 devolvido ao contador."},
        {TExclusaoNotaAberta::enInutilizada, "\r\nNumero 15 inutilizado na Sefaz: a NF-e ficou registrada como INUTILIZADA."},
        {TExclusaoNotaAberta::enMantidaAberta,
         "\r\nA NF-e No.15 continua ABERTA: exclua ou inutilize o numero pela tela de NF-e Emitidas."},
    };
    int empresa = 0;
    for (const Caso& k : casos) {
        // Stands in for the fiscal module and records the company it receives. It captures local
        // variables by reference, so it must be replaced or cleared before they go out of scope,
        // which the reset after the loop does.
        LigacoesDevolucao().ExcluirNotaAberta = [&](qint64, int e, const QString&, int, const QDate&) {
            empresa = e;
            return k.desfecho;
        };
        EXPECT_EQ(c.EncerrarRascunhoNFe(3, 1, QDate(2026, 12, 15), T("1"), 15), T(k.texto));
        EXPECT_EQ(empresa, 1);
    }
    LigacoesDevolucao() = {}; // no fiscal module: the note stays open
    EXPECT_EQ(c.EncerrarRascunhoNFe(3, 1, QDate(2026, 12, 15), T("1"), 15), T(casos[2].texto));
}

TEST_F(NFeDevolucao, NotaMontadaValidaEVerifica)
{
    // The validation needs the schema folder from the environment, so without the variable the
    // test is skipped rather than failed.
    if (qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"))
        GTEST_SKIP() << "sem KALVO_SCHEMAS_NFE";
    const TResultadoDevolucao r = c.EmitirNFeDevolucaoVenda(9);
    nfe::TKvNFe kv;
    nfe::teste::Configurar(kv, nfe::TModeloDF::moNFe);
    TReferenciasDevolucaoNFe refs;
    TOpcoesMontagemNFe opcoes;
    // A fixed date and time keeps the assembled note independent of the day on which the test
    // runs.
    opcoes.Agora = QDateTime(QDate(2026, 11, 3), QTime(10, 0));
    db::Transacao tr(direto, db::OpcoesTransacao::Leitura());
    MontarNFe(tr, kv, r.CodigoNFe, QString::number(r.NumeroNFe), opcoes, refs);
    // The flags must all stay false because the note's one line carries both the referenced key
    // and the item number.
    EXPECT_FALSE(refs.FDevolSemRefItem);
    EXPECT_FALSE(refs.FDevolFaltaItem);
    EXPECT_FALSE(refs.FDevolFaltaChave);
    EXPECT_FALSE(refs.FDevolDuasChaves);
    auto& nota = kv.NotasFiscais().Items(0);
    // Signing comes before validating because the NF-e schema requires the signature element in
    // the document.
    nota.Assinar();
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto.toStdString();
    QString saida;
    // Checks the signature with xmlsec, independently of the code that produced it. The tool's
    // output lands in saida and is shown if the check fails.
    EXPECT_TRUE(nfe::teste::VerificarComXmlSec(nota.XMLOriginal(), saida)) << saida.toStdString();
}

// The sale's NF-e is referenced before its NFC-e; an item with its own ST (CST 10) carries it
// into the note's total, a retained one (CST 60) takes the retained values and stays out.
TEST_F(NFeDevolucao, NotaDaVendaComNFeEST)
{
    const QString chave55 = T("35260111222333000181550010000000701000000070");
    exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1411, 'DEVOLUCAO DE VENDA EM ST')"));
    exec(T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, NCM, UNIDADE) values (101, 1, 'OLEO', '15079011', 'UN')"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (2, 50, 2, 101, "
           "1, 5, 'X')"));
    exec(T("insert into NFE_MASTER (CODIGO, SITUACAO, CHAVE) values (70, '2', '%1')").arg(chave55));
    // The sale now has two documents, since the NFC-e from SetUp is still there. The expected keys
    // prove that the NF-e is the one chosen.
    exec(T("update VENDAS_MASTER set FK_NFE = 70"));
    exec(T("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST, DESCONTO, BASE_ICMS, "
           "VALOR_ICMS, BASE_ICMS_ST, VALOR_ICMS_ST) values (1, 70, 1, 100, 3, 10, '5102', '010', 3, 30, 5.4, 36, 3.6)"));
    // The retained values sit in their own columns, VBCSTRET and VICMSSTRET. The return line is
    // expected to show them as BASE_ICMS_ST and VALOR_ICMS_ST.
    exec(T("insert into NFE_DETALHE (CODIGO, FKNFE, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST, VBCSTRET, VICMSSTRET) "
           "values (2, 70, 2, 101, 1, 5, '5405', '060', 20, 2)"));
    // All 3 units come back, so the proportion is 1 and the first line repeats the original values
    // unchanged.
    exec(T("update DEVOLUCAO_DETALHE set QTD = 3"));
    exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, FK_DEVOLUCAO_ITEM) values (2, 9, "
           "101, 1, 2)"));
    const TResultadoDevolucao r = c.EmitirNFeDevolucaoVenda(9);
    // The filter by note is needed because the original NF-e's lines are in the same table. The
    // inner ordering fixes the sequence in which the lines are joined.
    EXPECT_EQ(ler(T("select list(CFOP || ' ' || DESCONTO || ' ' || BASE_ICMS_ST || ' ' || VALOR_ICMS_ST || ' ' || "
                    "CHAVE_REF || ' ' || ITEM_REF, ' | ') from (select * from NFE_DETALHE where FKNFE = %1 order by "
                    "ITEM)").arg(r.CodigoNFe)).comoTexto(),
              T("1202 3.00 36.00 3.60 %1 1 | 1411 0.00 20.00 2.00 %1 2").arg(chave55));
    // Subtotal 30 + 5 = 35.00, less the discount of 3.00, plus the first line's ST of 3.60, gives
    // 35.60. The second line's 2.00 of retained ST is in neither VALOR_ICMS_ST nor the total.
    EXPECT_EQ(ler(T("select CHAVE_NFE_REFERENCIADA || ' ' || SUBTOTAL || ' ' || DESCONTO || ' ' || VALOR_ICMS_ST || "
                    "' ' || TOTAL from NFE_MASTER where CODIGO = %1").arg(r.CodigoNFe)).comoTexto(),
              chave55 + T(" 35.00 3.00 3.60 35.60"));
}

// A purchase from another state: the return CFOP by the purchase's, retained ST without ICMS,
// the IPI given back, the line referenced to the supplier's note.
TEST_F(NFeDevolucao, NotaDaDevolucaoDeCompra)
{
    const QString chave = T("33260199888777000166550010000001231000001234");
    exec(T("insert into CFOP (CODIGO, DESCRICAO) values (6411, 'DEVOLUCAO DE COMPRA EM ST')"));
    // The supplier is in RJ and the company in SP, which goes with the expected CFOP starting with
    // 6 although the purchase was entered under 1403.
    exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (20, 'FORNECEDOR', 'RJ')"));
    exec(T("insert into COMPRA (ID, CHAVE, NR_NOTA) values (8, '%1', '123')").arg(chave));
    exec(T("insert into COMPRA_ITENS (ID, FK_COMPRA, FK_PRODUTO, QTD, CFOP, CST_ICM, VL_UNITARIO, VL_ICMS, BASE_ST, "
           "VL_ST, ALIQ_ST, VL_IPI, ITEM) values (80, 8, 100, 4, '1403', '010', 10, 7.2, 40, 4, 18, 2, 1)"));
    exec(T("insert into DEVOLUCA_COMPRA_M (CODIGO, NUMERO_COMPRA, FK_FORNECEDOR, FK_EMPRESA, SITUACAO) values (1, 8, "
           "20, 1, 'A')"));
    // Returns 2 of the 4 units bought, so half of each value is expected: ST base 20.00, ST 2.00,
    // IPI 1.00 and PDEVOL 50. Half of the purchase's ICMS, 3.60, goes to VICMS_SUBSTITUTO while
    // the line's own ICMS stays at zero.
    exec(T("insert into DEVOLUCAO_COMPRA_D (CODIGO, FK_DEVOLUCAO_COMPRA_M, ID_PRODUTO, QTD_DEVOLVIDA, FK_COMPRA_ITEM) "
           "values (1, 1, 100, 2, 80)"));
    // The same purchase is returned under both tax regimes: CRT 3 must fill CST 60 and CRT 1 must
    // fill CSOSN 500, with equal amounts. Each pass creates another note, so the checks filter by
    // its code.
    for (const int crt : {3, 1}) {
        SCOPED_TRACE(crt);
        exec(T("update EMPRESA set CRT = %1").arg(crt));
        TNumeroNFeDevolucao numero;
        qint64 nota = 0;
        // The caller provides the transaction and commits it afterwards, whereas the sale tests
        // call EmitirNFeDevolucaoVenda without opening one.
        db::EmUmNivel(dados->Transacao(), [&] { nota = c.CriarNFeDevolucaoCompra(1, 8, 1, 20, numero); });
        dados->ComitarConexao();
        // CST and CSOSN are wrapped in coalesce because one of them is null under each regime, and
        // a bare null would wipe out the whole text.
        EXPECT_EQ(ler(T("select CFOP || ' ' || coalesce(CST, '-') || ' ' || coalesce(CSOSN, '-') || ' ' || BASE_ICMS "
                        "|| ' ' || VALOR_ICMS || ' ' || BASE_ICMS_ST || ' ' || VALOR_ICMS_ST || ' ' || VICMS_SUBSTITUTO "
                        "|| ' ' || VIPIDEVOL || ' ' || PDEVOL || ' ' || ITEM_REF || ' ' || INFO_ADICIONAIS from "
                        "NFE_DETALHE where FKNFE = %1").arg(nota)).comoTexto(),
                  crt == 3 ? T("6411 60 - 0.00 0.00 20.00 2.00 3.60 1.00 50.0000 1 DEV.COMPRA 8 - IPI DEVOLVIDO R$1.00")
                           : T("6411 - 500 0.00 0.00 20.00 2.00 3.60 1.00 50.0000 1 DEV.COMPRA 8 - IPI DEVOLVIDO R$1.00"));
        // Total is 2 x 10 = 20.00 plus the 1.00 of IPI given back. The line's 2.00 of ST is
        // retained, so the header shows 0.00 and the total leaves it out. MOVIMENTO is S here,
        // against E in the return of a sale.
        EXPECT_EQ(ler(T("select MOVIMENTO || ' ' || CFOP || ' ' || TOTAL || ' ' || VALOR_ICMS_ST from NFE_MASTER where "
                        "CODIGO = %1").arg(nota)).comoTexto(),
                  T("S 6411 21.00 0.00"));
    }
}

} // namespace
