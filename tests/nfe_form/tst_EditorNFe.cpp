// The NF-e editor on a real database: numbering of a new header, the client and natureza
// rules, what a chosen product copies, the totals, deleting and renumbering items, the kit
// explosion and the per-item stock regime. Dialogs are answered by the test.

#include "EditorDeTeste.h"

using namespace kalvo;
using kalvo::teste::EditorNFe;

namespace {

// A new header typed into an empty editor.
class NumeracaoNFe : public EditorNFe {
protected:
    // Leaves the header in insertion and unposted, so each test can still change fields or arm a
    // trigger before it calls gravar() itself. Client 1 and CFOP 5102 are filled in because a note
    // needs both before it can take items.
    TEditorNFe& novaNota()
    {
        TEditorNFe& e = abrirNota(-1);
        v().acrescentar();
        v().campo(QStringLiteral("ID_CLIENTE")).definir(1);
        v().campo(QStringLiteral("CFOP")).definir(5102);
        return e;
    }
    // Puts in a fresh row rather than updating one, so a test calls it once. ULTIMO_NUMERO is the
    // last number already used: with 20 here, the next save draws 21.
    void contadorEm(int ultimo)
    {
        exec(QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', %1)")
                 .arg(ultimo));
    }
    // Reads without a where clause, which works only while the table holds the single row written
    // by contadorEm().
    int contador() { return int(ler(QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoInteiro()); }
};

} // namespace

// The counter says 0 while notes 1 to 5 exist. Saving must step the counter over each taken
// number, logging every one (five lines), and settle on 6 instead of failing or duplicating.
TEST_F(NumeracaoNFe, ContadorAtrasadoAvancaAteONumeroLivre)
{
    for (int n = 1; n <= 5; ++n)
        nota(100 + n, n);
    contadorEm(0);
    TEditorNFe& e = novaNota();
    // This number is shown before saving and comes from the notes, not from the counter, which
    // would have given 1 here. The final number is drawn only by gravar().
    EXPECT_EQ(v().campo(QStringLiteral("NUMERO")).comoInteiro(), 6); // provisional: the highest + 1
    v().gravar();
    EXPECT_EQ(campoNota("NUMERO"), QStringLiteral("6"));
    // FNumeroAlocado holds a number drawn from the counter that no note has yet taken. Zero after
    // a good save means nothing is left to report as lost.
    EXPECT_EQ(e.FNumeroAlocado, 0);
    EXPECT_EQ(log(QStringLiteral("numero de NF-e ja ocupado na serie"), QStringLiteral("Fiscal")), 5);
    EXPECT_EQ(campoNota("CNF").size(), 8);
    EXPECT_EQ(campoNota("ID_EMITENTE"), QStringLiteral("1"));
}

// Sets the limit of the search for a free number: eleven numbers are tried, and if all are taken
// the save is given up. With ten or fewer taken, as in the test above, it still succeeds.
TEST_F(NumeracaoNFe, OnzeNumerosOcupadosRecusamAGravacao)
{
    for (int n = 1; n <= 11; ++n)
        nota(100 + n, n);
    contadorEm(0);
    TEditorNFe& e = novaNota();
    EXPECT_THROW(v().gravar(), EAbort);
    ASSERT_EQ(comTitulo(QStringLiteral("Numeração da série atrasada")).size(), 1u);
    // The operator is told every number tried, the eleventh included, although that one is logged
    // differently below.
    EXPECT_TRUE(comTitulo(QStringLiteral("Numeração da série atrasada"))[0].texto.contains(
        QStringLiteral("(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)")));
    EXPECT_EQ(e.FNumeroAlocado, 0);
    EXPECT_EQ(v().estado(), db::EstadoDados::Inserindo); // left for the operator to fix the settings
    // The first ten taken numbers are logged one by one; the eleventh ends the search and gets the
    // "sem numero livre" line instead, so the counts are 10 and 1.
    EXPECT_EQ(log(QStringLiteral("numero de NF-e ja ocupado na serie"), QStringLiteral("Fiscal")), 10);
    EXPECT_EQ(log(QStringLiteral("NF-e sem numero livre na serie"), QStringLiteral("Fiscal")), 1);
    // Still the eleven notes created above: the refused header never reached the table.
    EXPECT_EQ(linhas(QStringLiteral("NFE_MASTER")), 11);
}

// The restart number is checked against the series before the counter is written. If the order
// were reversed, the refused save would leave the counter pulled back from 40 to 3.
TEST_F(NumeracaoNFe, ReinicioEmNumeroUsadoRecusaAntesDoContador)
{
    nota(101, 3);
    contadorEm(40);
    exec(QStringLiteral("update EMPRESA set USAR_NUMERO_INICIAL = 'S', N_INICIAL_NFE = 3 where CODIGO = 1"));
    novaNota();
    EXPECT_THROW(v().gravar(), EAbort);
    ASSERT_EQ(comTitulo(QStringLiteral("Atenção")).size(), 1u);
    EXPECT_EQ(comTitulo(QStringLiteral("Atenção"))[0].texto,
              QStringLiteral("O Numero Inicial da NFe (3) ja existe na serie 1. Ajuste o Numero Inicial antes de reiniciar."));
    EXPECT_EQ(contador(), 40);
}

// A restart may move the counter backwards, here from 40 to 7. The switch has to go off in the
// same save: left at 'S', the next note would meet the refusal tested above, because 7 is now
// taken.
TEST_F(NumeracaoNFe, ReinicioLivreUsaONumeroInicialEDesligaOReinicio)
{
    contadorEm(40);
    exec(QStringLiteral("update EMPRESA set USAR_NUMERO_INICIAL = 'S', N_INICIAL_NFE = 7 where CODIGO = 1"));
    novaNota();
    v().gravar();
    EXPECT_EQ(campoNota("NUMERO"), QStringLiteral("7"));
    EXPECT_EQ(contador(), 7);
    EXPECT_EQ(ler(QStringLiteral("select USAR_NUMERO_INICIAL from EMPRESA where CODIGO = 1")).comoTexto(), QStringLiteral("N"));
}

// The failure is placed between two steps of a restart: the counter has already gone to 60, and
// switching the restart off is what breaks. The number is then lost, and both the log and the
// operator must hear of it.
TEST_F(NumeracaoNFe, FalhaDepoisDoContadorQueimaONumero)
{
    contadorEm(40);
    exec(QStringLiteral("update EMPRESA set USAR_NUMERO_INICIAL = 'S', N_INICIAL_NFE = 60 where CODIGO = 1"));
    direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_NFE 'falha do teste'"));
    // Fires only when the update sets the switch to 'N', so the set-up line above, which writes
    // 'S', and other updates of EMPRESA pass.
    direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_EMPRESA FOR EMPRESA ACTIVE BEFORE UPDATE POSITION 0 AS "
                                           "BEGIN IF (NEW.USAR_NUMERO_INICIAL = 'N') THEN EXCEPTION EX_TESTE_NFE; END"));
    TEditorNFe& e = novaNota();
    EXPECT_ANY_THROW(v().gravar());
    // The counter keeps 60 even though the save failed, so its change is not undone along with the
    // rest. That is why the number counts as burnt.
    EXPECT_EQ(contador(), 60);
    EXPECT_EQ(log(QStringLiteral("numero de NF-e queimado na gravacao"), QStringLiteral("Fiscal")), 1);
    ASSERT_EQ(comTitulo(QStringLiteral("Número de NF-e pendente")).size(), 1u);
    EXPECT_TRUE(comTitulo(QStringLiteral("Número de NF-e pendente"))[0].texto.contains(QStringLiteral("o número 60 da série 1")));
    // Already logged and shown to the operator, so it must not stay held, or closing the editor
    // would report it a second time.
    EXPECT_EQ(e.FNumeroAlocado, 0);
}

// Here the counter moves from 20 to 21 and the insert of the note itself fails. The number stays
// in FNumeroAlocado while the operator can still retry; it is written off only when the next
// attempt draws another.
TEST_F(NumeracaoNFe, InsercaoQueFalhaDeixaONumeroPresoAteAProximaTentativa)
{
    contadorEm(20);
    direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_NFE 'falha do teste'"));
    // Tied to one value of NPEDIDO, so the same pending header can fail first and then be saved
    // once the field is changed, without dropping the trigger.
    direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_NFE FOR NFE_MASTER ACTIVE BEFORE INSERT POSITION 0 AS "
                                           "BEGIN IF (NEW.NPEDIDO = 'FALHA') THEN EXCEPTION EX_TESTE_NFE; END"));
    TEditorNFe& e = novaNota();
    v().campo(QStringLiteral("NPEDIDO")).definir(QStringLiteral("FALHA"));
    EXPECT_ANY_THROW(v().gravar());
    EXPECT_EQ(e.FNumeroAlocado, 21); // the counter moved, no note holds it
    // Not yet logged as burnt: the header is still in insertion and the number is only held.
    EXPECT_EQ(log(QStringLiteral("numero de NF-e queimado na gravacao"), QStringLiteral("Fiscal")), 0);

    v().campo(QStringLiteral("NPEDIDO")).definir(QStringLiteral("123"));
    v().gravar();
    // The retry does not use 21 again. It logs it as consumed without becoming a note, draws 22
    // and clears the held number.
    EXPECT_EQ(log(QStringLiteral("numero de NF-e consumido sem virar nota"), QStringLiteral("Fiscal")), 1);
    EXPECT_EQ(campoNota("NUMERO"), QStringLiteral("22"));
    EXPECT_EQ(e.FNumeroAlocado, 0);
}

// Each case writes a note straight to the table, opens it and runs the client rules. Client 1 is
// in the company's state, client 2 in another, and client 3 is identified by a CPF. The first
// digit of the CFOP follows the state, 5 inside and 6 outside, but it is corrected only in some
// cases: with the movement filled in, 5102 or 6102 for client 2 is not tested both ways.
TEST_F(EditorNFe, ClienteEscolhidoMudaANaturezaPeloEstado)
{
    const struct {
        const char* nome;
        const char* movimento;
        const char* finalidade;
        int cfop, cliente;
        const char* movimentoFinal;
        int cfopFinal;
        const char* consumidor;
    } casos[] = {
        {"6102 vira 5102 no estado da empresa", "S", "0", 6102, 1, "S", 5102, "N"},
        {"outro estado fica como esta", "S", "0", 6102, 2, "S", 6102, "N"},
        {"CPF marca consumidor final", "S", "0", 5102, 3, "S", 5102, "S"},
        {"devolucao nao dispara nada", "S", "3", 6102, 3, "S", 6102, "N"},
        {"movimento em branco, cliente de fora", "", "0", 5102, 2, "S", 6102, "N"},
        {"movimento em branco, cliente do estado", "", "0", 6102, 1, "S", 5102, "N"},
    };
    int codigo = 200;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codigo;
        // The key doubles as the note number, so the cases never collide in the series. The
        // movement is placed without quotes in the template because it may be the word null, which
        // must not become a text.
        exec(QStringLiteral("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO, SITUACAO, FINALIDADE, MOVIMENTO, CFOP, "
                            "ID_CLIENTE, CONSUMIDOR_FINAL) values (%1, 1, '1', %1, '1', '%2', %3, %4, %5, 'N')")
                 .arg(codigo)
                 .arg(QLatin1String(c.finalidade))
                 .arg(*c.movimento ? QStringLiteral("'%1'").arg(QLatin1String(c.movimento)) : QStringLiteral("null"))
                 .arg(c.cfop)
                 .arg(c.cliente));
        TEditorNFe& e = abrirNota(codigo);
        e.cbEmpresaExit();
        // The rules may leave the header untouched, in which case there is nothing to post. When
        // they changed it, it must be saved first, as the checks below read the table.
        if (v().editando())
            v().gravar();
        EXPECT_EQ(campoNota("CFOP"), QString::number(c.cfopFinal));
        // The argument is placed in the select as an expression, so coalesce lets a null movement
        // be compared as empty text. For a return (finalidade 3) the expected movement is the one
        // the note came with.
        EXPECT_EQ(campoNota("coalesce(MOVIMENTO, '')"), QString::fromLatin1(*c.finalidade == '3' ? c.movimento : c.movimentoFinal));
        EXPECT_EQ(campoNota("CONSUMIDOR_FINAL"), QString::fromLatin1(c.consumidor));
    }
}

// An inactive CFOP is normally left out of the list, but a note that already uses it must still
// display it. The four active entries become five for this note only because it carries 5949.
TEST_F(EditorNFe, NaturezaInativaAparecePorExibicao)
{
    nota(301, 1);
    exec(QStringLiteral("update NFE_MASTER set CFOP = 5949 where CODIGO = 301"));
    TEditorNFe& e = abrirNota(301);
    const auto& lista = e.ListaNaturezas();
    ASSERT_EQ(lista.size(), 5u);
    EXPECT_EQ(lista[3].Codigo, 5949); // in code order, between 5405 and 6102
    EXPECT_EQ(lista[3].Texto, QStringLiteral("5949 - OUTRA SAIDA"));
    EXPECT_EQ(log(QStringLiteral("natureza com CFOP inativo entrou na lista da nota"), QStringLiteral("NFe")), 1);
    // Showing the form builds the list again: the entry is added and logged a second time, yet the
    // size stays at 5, so it is not duplicated.
    e.FormShow();
    EXPECT_EQ(log(QStringLiteral("natureza com CFOP inativo entrou na lista da nota"), QStringLiteral("NFe")), 2);
    EXPECT_EQ(e.ListaNaturezas().size(), 5u);
    // Only a code that exists in the CFOP table can be added. 5999 is not there, and 0 stands for
    // a note with no natureza; both leave the list as it was.
    EXPECT_FALSE(e.GarantirCFOPNaLista(5999));
    EXPECT_FALSE(e.GarantirCFOPNaLista(0));
}

// The header's natureza follows the CFOP most used by its items, but only to a code in the CFOP
// table. Item 1 brings 5999, which is not there, so the header stays at 5102 and the reason is
// logged.
TEST_F(EditorNFe, NaturezaDosItensForaDaTabelaFicaNoCabecalho)
{
    exec(QStringLiteral("update EMPRESA set PUXA_CFOP_PRODUTO = 'S' where CODIGO = 1"));
    produtoNFe(10, QStringLiteral("CFOP"), QStringLiteral("'5999'"));
    produtoNFe(11, QStringLiteral("CFOP"), QStringLiteral("'5405'"));
    nota(302, 1);
    abrirNota(302);
    lancar(10, 1);
    EXPECT_EQ(campoItem(1, "CFOP"), QStringLiteral("5999"));
    EXPECT_EQ(campoNota("CFOP"), QStringLiteral("5102"));
    EXPECT_EQ(log(QStringLiteral("natureza nao acompanhou os itens"), QStringLiteral("NFe")), 1);
    // Two items with 5405 against one with 5999 make 5405 the majority, and as it exists in the
    // table the header moves to it.
    lancar(11, 1);
    lancar(11, 1);
    EXPECT_EQ(campoNota("CFOP"), QStringLiteral("5405")); // the commonest CFOP of the items
}

// The header is checked when the item is started, before any product is chosen. The operator gets
// a message that says what to correct, and the item grid stays out of insertion.
TEST_F(EditorNFe, ItemRecusadoSemNaturezaOuCliente)
{
    const struct {
        const char* nome;
        const char* ajuste;
        const char* texto;
    } casos[] = {
        {"sem natureza", "CFOP = null", "Escolha a natureza da operação da nota antes de lançar o item."},
        {"CFOP fora da tabela", "CFOP = 5999",
         "A natureza da operação da nota está com o CFOP 5999, que não existe na tabela de CFOP. Escolha outra natureza "
         "no cabeçalho da nota."},
        {"sem cliente", "ID_CLIENTE = null", "Cliente não encontrado!"},
    };
    int codigo = 310;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codigo;
        nota(codigo, codigo);
        // Changed by SQL before the note is opened, so the editor loads the bad header as it would
        // an existing one, without the rules that run on typing.
        exec(QStringLiteral("update NFE_MASTER set %1 where CODIGO = %2").arg(QLatin1String(c.ajuste)).arg(codigo));
        abrirNota(codigo);
        // Written as try/catch because the exact text matters, not just the exception; the failure
        // line covers the case where no exception comes.
        try {
            i().acrescentar();
            ADD_FAILURE() << "inserted";
        } catch (const Exception& erro) {
            EXPECT_EQ(erro.mensagem(), QString::fromUtf8(c.texto));
        }
        EXPECT_FALSE(i().editando());
    }
}

// Follows the same copy through two settings: a client in another state with the CFOP pulled from
// the product, then a client in the company's state with the CFOP taken from the header.
TEST_F(EditorNFe, ProdutoCopiadoParaOItem)
{
    // another state: the external CST, CSOSN and CFOP, and the interstate rate for an own-ICMS CST
    exec(QStringLiteral("update EMPRESA set PUXA_CFOP_PRODUTO = 'S' where CODIGO = 1"));
    // Internal and external values are all different, so each check below shows which column was
    // read.
    produtoNFe(20, QStringLiteral("CST_EXTERNO, CSOSN, CSOSN_EXTERNO, ALIQ_ICMS_EXTERNO, CFOP, CFOP_EXTERNO"),
               QStringLiteral("'090', '102', '900', 7, '5102', '6108'"));
    nota(402, 2);
    exec(QStringLiteral("update NFE_MASTER set ID_CLIENTE = 2, CFOP = 6102 where CODIGO = 402"));
    abrirNota(402);
    lancar(20, 1);
    EXPECT_EQ(campoItem(1, "CST"), QStringLiteral("090"));
    EXPECT_EQ(campoItem(1, "CSOSN"), QStringLiteral("900"));
    EXPECT_EQ(campoItem(1, "CFOP"), QStringLiteral("6108"));
    // The rate is the interstate 12, not the 7 registered in the product as its external rate.
    EXPECT_DOUBLE_EQ(ler(QStringLiteral("select ALIQ_ICMS from NFE_DETALHE where FKNFE = 402")).comoReal(), 12);

    // the company's state, the header's natureza
    exec(QStringLiteral("update EMPRESA set PUXA_CFOP_PRODUTO = 'N' where CODIGO = 1"));
    produtoNFe(21, QStringLiteral("CSOSN"), QStringLiteral("'102'"));
    // A barcode of one blank counts as missing, and the item gets the text "SEM GTIN" in its
    // place.
    exec(QStringLiteral("update PRODUTO set CODBARRA = ' ', CSTICMS = '060' where CODIGO = 21"));
    produtoNFe(22, QStringLiteral("CSOSN"), QStringLiteral("'101'"));
    exec(QStringLiteral("update PRODUTO set CSTICMS = '040' where CODIGO = 22"));
    produtoNFe(23, QStringLiteral("CSOSN"), QStringLiteral("'102'"));
    exec(QStringLiteral("update PRODUTO set CSTICMS = '040' where CODIGO = 23"));
    nota(401, 1);
    abrirNota(401);
    const struct {
        int produto;
        const char* barra;
        // The rate drops to zero only when both codes say so: product 23 has CST 040 and CSOSN
        // 102. Product 22 has 040 with CSOSN 101, and product 21 has 102 with CST 060; both keep
        // 18.
        double aliq;
    } casos[] = {{21, "SEM GTIN", 18}, {22, "7891234567895", 18}, {23, "7891234567895", 0}};
    int item = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.produto);
        lancar(c.produto, 1);
        ++item;
        EXPECT_EQ(campoItem(item, "COD_BARRA"), QString::fromLatin1(c.barra));
        EXPECT_EQ(campoItem(item, "CFOP"), QStringLiteral("5102"));
        EXPECT_DOUBLE_EQ(ler(QStringLiteral("select ALIQ_ICMS from NFE_DETALHE where FKNFE = 401 and ITEM = %1").arg(item)).comoReal(),
                         c.aliq);
    }
}

// The header made by nota() carries 5102, so item 2 alone would prove little. It is item 1, with
// CST 060 and 5405, that shows the default being chosen from the product's CST.
TEST_F(EditorNFe, CFOPPadraoDoItemSemNatureza)
{
    // with no CFOP from the header nor the product, ST charged earlier takes 5405 and the rest 5102
    exec(QStringLiteral("update EMPRESA set PUXA_CFOP_PRODUTO = 'S' where CODIGO = 1"));
    produtoNFe(30, QStringLiteral("CFOP"), QStringLiteral("null"));
    exec(QStringLiteral("update PRODUTO set CSTICMS = '060' where CODIGO = 30"));
    produtoNFe(31, QStringLiteral("CFOP"), QStringLiteral("null"));
    nota(403, 1);
    abrirNota(403);
    lancar(30, 1);
    lancar(31, 1);
    EXPECT_EQ(campoItem(1, "CFOP"), QStringLiteral("5405"));
    EXPECT_EQ(campoItem(2, "CFOP"), QStringLiteral("5102"));
}

// A product with serial control is refused when the item is posted, not when it is chosen. The
// refusal depends on the note's purpose: the same product goes into note 502, which is a return.
TEST_F(EditorNFe, ProdutoComSerieSoEntraNaDevolucao)
{
    produtoNFe(40, QStringLiteral("SERIAL"), QStringLiteral("'S'"));
    nota(501, 1);
    nota(502, 2);
    exec(QStringLiteral("update NFE_MASTER set FINALIDADE = '3' where CODIGO = 502"));
    abrirNota(501);
    i().acrescentar();
    i().campo(QStringLiteral("ID_PRODUTO")).definir(40);
    try {
        i().gravar();
        ADD_FAILURE() << "posted";
    } catch (const Exception& erro) {
        EXPECT_TRUE(erro.mensagem().startsWith(QStringLiteral("Este produto controla número de série")));
    }
    // A refused item remains in edit, so it has to be dropped before another note is opened.
    i().cancelar();
    EXPECT_EQ(log(QStringLiteral("produto com serie recusado na nota digitada"), QStringLiteral("NFe")), 1);
    abrirNota(502);
    lancar(40, 1);
    // The count covers both notes: the single row is the one from the return, and the refused item
    // left nothing behind.
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
}

// An NCM missing from the IBPT table raises an error only after the item has been stored. Callers
// must not read the exception as "not saved": a repeat would enter the item twice.
TEST_F(EditorNFe, NCMForaDoIBPTAvisaComOItemGravado)
{
    produtoNFe(50);
    exec(QStringLiteral("update PRODUTO set NCM = '99999999' where CODIGO = 50"));
    nota(601, 1);
    abrirNota(601);
    try {
        lancar(50, 1);
        ADD_FAILURE() << "no error";
    } catch (const Exception& erro) {
        EXPECT_EQ(erro.mensagem(), QStringLiteral("O NCM \"99999999\" do produto 50 - \"PRODUTO 50\" não está na tabela IBPT. "
                                                  "Confira o NCM no cadastro do produto ou importe a tabela IBPT."));
    }
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
    EXPECT_EQ(log(QStringLiteral("NCM do item fora da tabela IBPT"), QStringLiteral("NFe")), 1);
}

// Item 1 gives 20.00 and its retained ST, 5 x 2 = 10.00 of base, stays on the item. Item 2 gives
// 10.00 with ST base 10.00 x 1.40 = 14.00 and ST 2.52 - 1.20 = 1.32. The note is 20.00 + 10.00 +
// 1.32 = 31.32.
TEST_F(EditorNFe, TotaisDaNota)
{
    // ST charged earlier stays out of the note's ST; only the desoneration marked "S" lowers the total
    produtoNFe(60);
    exec(QStringLiteral("update PRODUTO set CSTICMS = '060', VBCSTRET = 5, VICMSSTRET = 1 where CODIGO = 60"));
    produtoNFe(61, QStringLiteral("MVA"), QStringLiteral("40"));
    exec(QStringLiteral("update PRODUTO set CSTICMS = '010', ALIQ_ICM = 12 where CODIGO = 61"));
    nota(701, 1);
    abrirNota(701);
    lancar(60, 2); // 20.00 with retained ST of 10.00 / 2.00
    lancar(61, 1); // 10.00, own ICMS 1.20, ST base 14.00, ST 18% - 1.20 = 1.32
    EXPECT_EQ(ler(QStringLiteral("select BASE_ICMS_ST from NFE_DETALHE where FKNFE = 701 and ITEM = 1")).comoMoeda().ToString(), QStringLiteral("10,00"));
    EXPECT_EQ(moedaNota("BASE_ICMS_ST"), QStringLiteral("14,00"));
    EXPECT_EQ(moedaNota("VALOR_ICMS_ST"), QStringLiteral("1,32"));
    EXPECT_EQ(moedaNota("TOTAL"), QStringLiteral("31,32"));

    // The same desoneration of 5.00 is tried with both flags: 'N' leaves 31.32, 'S' gives 31.32 -
    // 5.00 = 26.32.
    for (const auto& [deduz, total] : {std::pair{"N", "31,32"}, {"S", "26,32"}}) {
        SCOPED_TRACE(deduz);
        exec(QStringLiteral("update NFE_DETALHE set VICMSDESON = 5, DEDUZ_DESON = '%1' where FKNFE = 701 and ITEM = 1")
                 .arg(QLatin1String(deduz)));
        // The items were changed by SQL behind the editor, so the sums have to be asked for; no
        // item event runs to trigger them.
        editor->TotalizarNota();
        EXPECT_EQ(moedaNota("TOTAL"), QLatin1String(total));
    }

    // A note without items cannot keep a discount. The stored 3.00 is cleared, otherwise the total
    // would come out at -3.00.
    nota(702, 2);
    exec(QStringLiteral("update NFE_MASTER set DESCONTO = 3 where CODIGO = 702"));
    abrirNota(702);
    editor->TotalizarNota();
    EXPECT_EQ(moedaNota("DESCONTO"), QStringLiteral("0,00"));
    EXPECT_EQ(moedaNota("TOTAL"), QStringLiteral("0,00"));
}

// Item numbers must stay in sequence without gaps. Removing item 2 takes product 71 out, and
// product 72 moves from 3 to 2; the subtotal falls from 30.00 to 20.00.
TEST_F(EditorNFe, ExcluirRenumeraEReTotaliza)
{
    for (int p : {70, 71, 72})
        produtoNFe(p);
    nota(801, 1);
    abrirNota(801);
    for (int p : {70, 71, 72})
        lancar(p, 1);
    // excluir() acts on the current row, so the cursor is placed on item 2 first.
    ASSERT_TRUE(i().localizar(QStringLiteral("ITEM"), 2));
    i().excluir();
    EXPECT_EQ(ler(QStringLiteral("select list(ID_PRODUTO || ':' || ITEM, ' ') from (select ID_PRODUTO, ITEM from NFE_DETALHE "
                                 "where FKNFE = 801 order by ITEM)"))
                  .comoTexto(),
              QStringLiteral("70:1 72:2"));
    EXPECT_EQ(moedaNota("SUBTOTAL"), QStringLiteral("20,00"));

    // a note that is not open keeps its items
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 801"));
    abrirNota(801);
    i().primeiro();
    EXPECT_THROW(i().excluir(), EAbort);
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 2);
}

class KitNFe : public EditorNFe {
protected:
    // Kit 90 of components 91 (x1), 92 (x1) and 93 (x1), each priced 10.00.
    void kit()
    {
        // Both flags are set: the product is a composition and is marked to be exploded on the
        // NF-e.
        produtoNFe(90, QStringLiteral("COMPOSICAO, EXPLODIR_NF"), QStringLiteral("'S', 'S'"));
        for (int p : {91, 92, 93})
            produtoNFe(p);
        // The component's code serves both as the key of the composition row and as the component
        // product, while 90 ties the three rows to the kit.
        for (int p : {91, 92, 93})
            exec(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) values (%1, 90, %1, 1)")
                     .arg(p));
        nota(901, 1);
        abrirNota(901);
        i().acrescentar();
        i().campo(QStringLiteral("ID_PRODUTO")).definir(90);
        i().campo(QStringLiteral("PRECO")).definir(10);
        // The kit is stored as an ordinary single item. Nothing is split until a test calls
        // ExplodirKits().
        i().gravar();
    }
};

// The components replace the kit's row and share its price; their own prices of 10.00 each would
// make 30.00. Three rounded shares of 3.33 add up to only 9.99, so the checks on the sum and
// subtotal also guard the last cent.
TEST_F(KitNFe, ComponentesSomamOValorDoKit)
{
    kit();
    editor->ExplodirKits();
    EXPECT_EQ(ler(QStringLiteral("select list(ID_PRODUTO, ' ') from (select ID_PRODUTO from NFE_DETALHE where FKNFE = 901 "
                                 "order by ITEM)"))
                  .comoTexto(),
              QStringLiteral("91 92 93"));
    EXPECT_EQ(ler(QStringLiteral("select sum(TOTAL) from NFE_DETALHE where FKNFE = 901")).comoMoeda().ToString(),
              QStringLiteral("10,00"));
    EXPECT_EQ(ler(QStringLiteral("select max(ITEM) from NFE_DETALHE where FKNFE = 901")).comoInteiro(), 3);
    EXPECT_EQ(moedaNota("SUBTOTAL"), QStringLiteral("10,00"));
}

// Component 91 goes in before 92 makes the trigger fail, so there is half an explosion to undo.
// The kit's row must come back and 91 must vanish, or the note would be charged for a mix of both.
TEST_F(KitNFe, FalhaNoMeioDesfazTudo)
{
    kit();
    direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_KIT 'falha do teste'"));
    direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_KIT FOR NFE_DETALHE ACTIVE BEFORE INSERT POSITION 0 AS "
                                           "BEGIN IF (NEW.ID_PRODUTO = 92) THEN EXCEPTION EX_TESTE_KIT; END"));
    EXPECT_ANY_THROW(editor->ExplodirKits());
    EXPECT_EQ(ler(QStringLiteral("select list(ID_PRODUTO) from NFE_DETALHE where FKNFE = 901")).comoTexto(), QStringLiteral("90"));
    // The flag must fall on the failure path as well, and the open item list has to show the
    // restored single row.
    EXPECT_FALSE(editor->FExplodindoKit);
    EXPECT_EQ(i().quantidade(), 1);
}

// Stock moves as each item is posted, under the parameter GERA_FI_ES. Products 80 and 81 start
// with 100 units, and lots 1 and 2, one for each, with 50.
class EstoquePorItem : public EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        // Set before the note is opened, so the editor is already under this regime when it loads.
        parametro("GERA_FI_ES", "S");
        for (int p : {80, 81})
            produtoNFe(p, QStringLiteral("QTD_ATUAL, CONTROLA_LOTE"), QStringLiteral("100, 'S'"));
        lote(1, 80, 50, {});
        lote(2, 81, 50, {});
        nota(951, 1);
        abrirNota(951);
    }
};

// One item goes through its whole life. Every post must move only the difference from what the
// item had already taken, in the product and the lot alike, so that after the deletion all
// balances are back at 100 and 50.
TEST_F(EstoquePorItem, EditarExcluirETrocarDeProduto)
{
    i().acrescentar();
    i().campo(QStringLiteral("ID_PRODUTO")).definir(80);
    i().campo(QStringLiteral("FK_LOTE")).definir(1);
    i().campo(QStringLiteral("QTD")).definir(3);
    i().gravar();
    // 100 - 3 = 97 in the product and 50 - 3 = 47 in the lot.
    EXPECT_DOUBLE_EQ(real(80), 97);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 1), 47);
    EXPECT_EQ(campoItem(1, "GERA_ES"), QStringLiteral("S"));

    i().editar();
    i().campo(QStringLiteral("QTD")).definir(5);
    i().gravar();
    EXPECT_DOUBLE_EQ(real(80), 95); // 2 more at once
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 1), 45);

    // another product and lot: the old ones get their 5 back, the new ones lose the whole 4
    i().editar();
    i().campo(QStringLiteral("ID_PRODUTO")).definir(81);
    i().campo(QStringLiteral("FK_LOTE")).definir(2);
    i().campo(QStringLiteral("QTD")).definir(4);
    i().gravar();
    EXPECT_DOUBLE_EQ(real(80), 100);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 1), 50);
    EXPECT_DOUBLE_EQ(real(81), 96);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 2), 46);

    i().excluir();
    EXPECT_DOUBLE_EQ(real(81), 100);
    EXPECT_DOUBLE_EQ(qtdDe("ESTOQUE_LOTE", 2), 50);
    // Each post or deletion must close its own transaction; one left open would hold the stock
    // rows and leave the movements uncommitted.
    EXPECT_FALSE(dados->Transacao().ativa());
}

// EVENDA = 'S' marks an item that came from another document. It leaves stock at 100 even with the
// parameter on, and the item is stored with GERA_ES = 'N', in contrast to the 'S' of an item that
// moved.
TEST_F(EstoquePorItem, ItemQueVeioDeOutroDocumentoNaoMove)
{
    i().acrescentar();
    i().campo(QStringLiteral("ID_PRODUTO")).definir(80);
    i().campo(QStringLiteral("EVENDA")).definir(QStringLiteral("S"));
    i().campo(QStringLiteral("QTD")).definir(3);
    i().gravar();
    EXPECT_DOUBLE_EQ(real(80), 100);
    EXPECT_EQ(campoItem(1, "GERA_ES"), QStringLiteral("N"));
}

// The last chance to account for a held number. The insert fails after 31 is drawn and the header
// is cancelled, so no later attempt will report it; FormClose() has to log it and clear it.
TEST_F(NumeracaoNFe, NumeroPresoAoFecharOEditorVaiParaOLog)
{
    contadorEm(30);
    direto.executarImediato(QStringLiteral("CREATE EXCEPTION EX_TESTE_NFE 'falha do teste'"));
    direto.executarImediato(QStringLiteral("CREATE TRIGGER TESTE_NFE FOR NFE_MASTER ACTIVE BEFORE INSERT POSITION 0 AS "
                                           "BEGIN EXCEPTION EX_TESTE_NFE; END"));
    TEditorNFe& e = novaNota();
    EXPECT_ANY_THROW(v().gravar());
    v().cancelar();
    e.FormClose();
    EXPECT_EQ(log(QStringLiteral("numero de NF-e queimado ao fechar o editor"), QStringLiteral("Fiscal")), 1);
    EXPECT_EQ(e.FNumeroAlocado, 0);
}

// Covers the product search, from an absent dialog to a chosen product, then the item's tax page,
// and finally a note that is not open.
TEST_F(EditorNFe, PesquisaDeProdutoPeloF5)
{
    produtoNFe(20);
    nota(451, 1);
    nota(452, 2);
    exec(QStringLiteral("update NFE_MASTER set SITUACAO = '2' where CODIGO = 452"));
    TEditorNFe& e = abrirNota(451);
    e.PesquisarProduto(); // no search dialog bound
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].texto, QStringLiteral("A pesquisa avançada de produtos não está disponível nesta instalação."));
    EXPECT_FALSE(i().editando());

    int empresa = 0;
    // The binding is shared outside this test and the lambda refers to a local variable, so it is
    // cleared at the end.
    LigacoesEditorNFe().PesquisarProduto = [&](int emp) {
        empresa = emp;
        return std::optional<TProdutoEscolhidoNFe>(TProdutoEscolhidoNFe{20, Currency::FromString(QStringLiteral("7,50"))});
    };
    e.PesquisarProduto();
    EXPECT_EQ(empresa, 1);
    // The choice fills in the item but does not post it; the operator can still change it before
    // gravar().
    ASSERT_TRUE(i().editando());
    i().gravar();
    // The price comes from what the dialog returned, 7.50, and not from the product's record. With
    // one unit, the total is the same.
    EXPECT_EQ(ler(QStringLiteral("select PRECO from NFE_DETALHE where FKNFE = 451")).comoMoeda().ToString(), QStringLiteral("7,50"));
    EXPECT_EQ(ler(QStringLiteral("select TOTAL from NFE_DETALHE where FKNFE = 451")).comoMoeda().ToString(), QStringLiteral("7,50"));
    // the lookups into the company's products
    EXPECT_EQ(i().campo(QStringLiteral("VIRTUAL_PRODUTO")).textoExibido(), QStringLiteral("PRODUTO 20"));
    EXPECT_DOUBLE_EQ(i().campo(QStringLiteral("VIRTUAL_ALIQ_ICMS")).comoReal(), 18);
    EXPECT_EQ(i().campo(QStringLiteral("VIRTUAL_UN")).comoTexto(), QStringLiteral("UN"));

    // the item's tax page: the rate box recomputes the ICMS at once
    e.EntrarNosImpostos();
    ASSERT_TRUE(i().editando());
    i().campo(QStringLiteral("ALIQ_ICMS")).definir(12);
    e.SairDaAliquota();
    // 7.50 x 12% = 0.90, available on leaving the box and before the item is posted.
    EXPECT_EQ(i().campo(QStringLiteral("VALOR_ICMS")).comoMoeda().ToString(), QStringLiteral("0,90"));
    e.VoltarAosItens(); // posts and starts the next item
    EXPECT_EQ(i().estado(), db::EstadoDados::Inserindo);
    i().cancelar();

    abrirNota(452); // a note that is not open: F5 does nothing
    // The count is taken first so the check shows that F5 stayed silent, with neither an item
    // started nor a notice shown.
    const size_t avisos = vistos.size();
    editor->PesquisarProduto();
    EXPECT_FALSE(i().editando());
    EXPECT_EQ(vistos.size(), avisos);
    LigacoesEditorNFe().PesquisarProduto = nullptr;
}
