// The NF-e (model 55) of a concluded sale over a store database: the header's payment, CFOP and
// number, the items with a kit split, the refusals before anything is written, a failure in the
// items that keeps the header, and F7 through the editor's answer (stood in by the test).

#include "ComponenteDeTeste.h"
#include "LojaDaNFCe.h"
#include "base/Excecoes.h"
#include "checkout/nfce/uNFeDaVenda.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "nfe/services/KvNFe.h"

using namespace kalvo;
using teste::T;

namespace {

// Seeds one sale of 34,00 with a kit line and a plain line, turns it into model 55 notes and reads
// the rows back with SQL. Some tests call GravarNFeDaVenda and then GravarItensDaNFe directly;
// others press F7 through D().cxNFeClick() and look at what the callbacks in ch recorded. The
// editor is replaced by a lambda that sets the note's SITUACAO, and that value decides whether the
// sale closes.
class NFeDaVenda : public teste::LojaDaNFCe {
protected:
    enum : int { kCliente = 3, kClienteRJ = 4, kIncompleto = 5, kCpfInvalido = 6 };

    void SetUp() override
    {
        // The base fixture goes first: the updates below on EMPRESA, PRODUTO and VENDAS_MASTER
        // change rows that are not inserted here, and an update that finds no row succeeds without
        // a word.
        LojaDaNFCe::SetUp();
        // Customer 3 passes the check for a note, 4 is in another state and has an IE, 5 has only
        // a name, a document and a UF, and 6 has a CPF whose check digits do not match. Product 4
        // gets its own CFOP and an empty CFOP_EXTERNO, which the CFOP test relies on.
        const char* base[] = {
            "update EMPRESA set NFE_SERIE = 1, CFOP = '5102', CFOP_EXTERNO = '6102', USAR_NUMERO_INICIAL = 'N', "
            "N_INICIAL_NFE = 1",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, CODMUN, "
            "EMAIL1) values (3, 'MARIA DA SILVA', '123.456.789-09', '1', 'RUA A', '5', 'CENTRO', '01001000', "
            "'SAO PAULO', 'SP', 3550308, 'maria@exemplo.com')",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, IE, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, CODMUN) "
            "values (4, 'COMERCIO CARIOCA LTDA', '04.252.011/0001-10', '0', '12345678', 'RUA B', '7', 'CENTRO', "
            "'20010000', 'RIO DE JANEIRO', 'RJ', 3304557)",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, UF) values (5, 'SEM ENDERECO', '529.982.247-25', '1', 'SP')",
            "insert into PESSOA (CODIGO, RAZAO, CNPJ, ISENTO, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, CODMUN) "
            "values (6, 'CPF ERRADO', '111.111.111-12', '1', 'RUA C', '1', 'CENTRO', '01001000', 'SAO PAULO', 'SP', "
            "3550308)",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (1, 'DINHEIRO', 'D', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (3, 'CREDITO POS', 'C', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (8, 'CARTAO TEF', 'A', 'S')",
            // a kit of three components: 2 x 5 + 10 + 5
            "insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE, PRECO) values (3, 3, 5, 1, 5)",
            "update PRODUTO set CFOP_EXTERNO = '6102', CSTIPI = '53', ALIQ_IPI = 2.5, CSOSN = '102' where CODIGO = 1",
            "update PRODUTO set CFOP = '5405', CFOP_EXTERNO = '' where CODIGO = 4",
            "update VENDAS_MASTER set ID_CLIENTE = 3, FK_VENDEDOR = 7 where CODIGO = 10",
        };
        for (const char* s : base)
            exec(T(s));
        Item(1, kKit, "1", "25", "25");
        for (const char* c : {"1, 1, 1, 2", "2, 1, 4, 1", "3, 1, 5, 1"})
            exec(T("insert into VENDAS_COMPOSICAO (CODIGO, FK_VENDA_DETALHE, ID_PRODUTO, QTD) values (%1)").arg(T(c)));
        Item(2, kRefri, "2", "5", "10", "1");
        Totais("35", "1", "0", "0", "0");
        Pagar({{1, "D", "34"}});

        nfe::teste::Configurar(kv);
        auto& e = ch.Emissao;
        e.Confirmar = [this](const QString& titulo, const QString& texto) {
            perguntas << titulo + T(" | ") + texto;
            return confirma;
        };
        e.MostrarAviso = [this](const QString& titulo, const QString& texto) { avisos << titulo + T(" | ") + texto; };
        e.MostrarProgresso = [this](const QString& texto, int) { progresso << texto; };
        e.FecharTela = [this] { ++fechada; };
        // Failures join the warnings in one list, told apart by the "Falha | " prefix, so a test
        // can prove that one message and no other was shown.
        ch.MostrarFalha = [this](const QString& texto) { avisos << T("Falha | ") + texto; };
        ch.HabilitarNFe = [this](bool h) { botao.push_back(h); };
        ch.EsconderProgresso = [this] { ++escondido; };
        ch.AbrirCadastroCliente = [this](qint64 pessoa) { cadastro.push_back(pessoa); };
        // The editor: the operator leaves the note in `situacaoDoEditor`.
        ch.AbrirNFe = [this](qint64 nota) {
            // The update runs before the callback returns, so the caller already finds the new
            // SITUACAO when it looks at the note afterwards.
            abertas.push_back(nota);
            exec(T("update NFE_MASTER set SITUACAO = '%1' where CODIGO = %2").arg(situacaoDoEditor).arg(nota));
        };
    }

    // One payment line for VENDAS_FPG. A text left at nullptr is stored as SQL null, not as an
    // empty string, and the default "N" makes a card line one that did not go through TEF.
    struct Linha {
        int forma;
        const char* tipo;
        const char* valor;
        const char* fezTef = "N";
        const char* bandeira = nullptr;
        const char* rede = nullptr;
        const char* autorizacao = nullptr;
    };
    // Replaces the sale's payments instead of adding to them, so a loop can call it once per case.
    // The codes can restart at 1 because the sale's previous lines are deleted first.
    void Pagar(std::vector<Linha> linhas)
    {
        exec(T("delete from VENDAS_FPG where VENDAS_MASTER = 10"));
        int codigo = 1;
        for (const Linha& l : linhas) {
            const auto txt = [](const char* s) { return s ? T("'%1'").arg(T(s)) : T("null"); };
            exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF, BANDEIRA, REDECNPJ, "
                   "CODIGOAUTORIZACAO) values (%1, 10, %2, '%3', %4, '%5', %6, %7, %8)")
                     .arg(codigo++)
                     .arg(l.forma)
                     .arg(T(l.tipo), T(l.valor), T(l.fezTef), txt(l.bandeira), txt(l.rede), txt(l.autorizacao)));
        }
    }
    // Built on first use and then kept, so several clicks in one test act on the same object.
    // Tests that change the sale or the callbacks after a click call desfecho.reset() to start
    // again from the current data.
    TDesfechoDaVenda& D()
    {
        if (!desfecho)
            desfecho = std::make_unique<TDesfechoDaVenda>(Fechamento(), kVenda, ch, &kv);
        return *desfecho;
    }
    QString Nota(qint64 nota, const char* coluna)
    {
        return ler(T("select %1 from NFE_MASTER where CODIGO = %2").arg(T(coluna)).arg(nota)).comoTexto().trimmed();
    }
    qint64 Notas() { return ler(T("select count(*) from NFE_MASTER")).comoInteiro(); }
    qint64 ItensDasNotas() { return ler(T("select count(*) from NFE_DETALHE")).comoInteiro(); }
    // The text is pasted into the select, so it may be an expression: callers join several columns
    // with || and compare one string.
    QString Venda(const char* coluna)
    {
        return ler(T("select %1 from VENDAS_MASTER where CODIGO = 10").arg(T(coluna))).comoTexto().trimmed();
    }

    nfe::TKvNFe kv;
    TChamadasDoDesfecho ch;
    // Declared after kv and ch because it is built with both: members are destroyed in reverse
    // order, so it goes before the things it was given.
    std::unique_ptr<TDesfechoDaVenda> desfecho;
    bool confirma = true;
    QString situacaoDoEditor = T("1");
    int fechada = 0, escondido = 0;
    std::vector<bool> botao;
    std::vector<qint64> abertas, cadastro;
    QStringList perguntas, avisos, progresso;
};

// The header carries one payment, that of the line with the largest amount. In the second case 24
// on the card beats 10 in cash, so the note gets the credit card and its data; in the fourth, 10
// on the card loses to 24 and the card fields stay zero or empty.
TEST_F(NFeDaVenda, CabecalhoPeloPagamentoMaior)
{
    struct Caso {
        const char* nome;
        std::vector<Linha> linhas;
        // tpIntegra is 1 for a card that went through TEF, 2 for a card that did not, and 0 when
        // the chosen payment is not a card.
        int tpPag, tpIntegra, tpBandeira;
        const char* cnpjCartao;
        const char* autorizacao;
    };
    const Caso casos[] = {
        {"so dinheiro", {{1, "D", "34"}}, int(nfe::TTipoPagamento::fpDinheiro), 0, 0, "", ""},
        // the POS card is the larger line: no TEF, no authorisation code
        {"credito no POS sem TEF",
         {{1, "D", "10"}, {3, "C", "24", "N", "MASTERCARD", "01.027.058/0001-91"}},
         int(nfe::TTipoPagamento::fpCartaoCredito), 2, int(nfe::TBandeiraCartao::bcMasterCard), "01027058000191", "10"},
        {"credito no TEF com autorizacao",
         {{3, "C", "34", "S", "ELO", "01.027.058/0001-91", "AUT123"}},
         int(nfe::TTipoPagamento::fpCartaoCredito), 1, int(nfe::TBandeiraCartao::bcElo), "01027058000191", "AUT123"},
        {"cartao menor que o dinheiro", {{1, "D", "24"}, {3, "C", "10", "N", "ELO"}},
         int(nfe::TTipoPagamento::fpDinheiro), 0, 0, "", ""},
        {"nenhuma linha paga", {{1, "D", "0"}}, 1, 0, 0, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Pagar(c.linhas);
        // The sale is not reset between cases, as an open note does not stop GravarNFeDaVenda from
        // writing another. The numbering check at the end counts on one note per case, so a new
        // case also changes that list.
        const qint64 nota = GravarNFeDaVenda(kVenda, false);
        EXPECT_EQ(Nota(nota, "TPPAG"), QString::number(c.tpPag));
        EXPECT_EQ(Nota(nota, "TPINTEGRA"), QString::number(c.tpIntegra));
        EXPECT_EQ(Nota(nota, "TPBANDEIRA"), QString::number(c.tpBandeira));
        EXPECT_EQ(Nota(nota, "CNPJ_CARTAO"), T(c.cnpjCartao));
        EXPECT_EQ(Nota(nota, "NUMERO_AUTORIZACAO"), T(c.autorizacao));
    }
    // The rest of the header, from the sale and the company.
    const qint64 nota = ler(T("select max(CODIGO) from NFE_MASTER")).comoInteiro();
    // Joining with || also proves that none of these columns is null, since in SQL a single null
    // makes the whole string null.
    EXPECT_EQ(ler(T("select FKVENDA || '|' || ID_CLIENTE || '|' || FK_USUARIO || '|' || FK_CAIXA || '|' || FK_VENDEDOR "
                    "|| '|' || FKEMPRESA || '|' || MODELO || '|' || SERIE || '|' || SITUACAO || '|' || FLAG || '|' || "
                    "TIPO_EMISSAO || '|' || TIPO_FRETE || '|' || FINALIDADE || '|' || MOVIMENTO || '|' || INDPAG || '|' "
                    "|| CONSUMIDOR_FINAL || '|' || CFOP from NFE_MASTER where CODIGO = %1")
                      .arg(nota))
                  .comoTexto(),
              T("10|3|3|4|7|1|55|1|1|S|0|1|0|S|0|S|5102"));
    EXPECT_EQ(ler(T("select SUBTOTAL || '|' || DESCONTO || '|' || OUTROS || '|' || TOTAL || '|' || FRETE from NFE_MASTER "
                    "where CODIGO = %1")
                      .arg(nota))
                  .comoTexto(),
              T("35.00|1.00|0.00|34.00|0.00"));
    EXPECT_EQ(Nota(nota, "CNF").size(), 8);
    EXPECT_EQ(ler(T("select DATA_EMISSAO from NFE_MASTER where CODIGO = %1").arg(nota)).comoData(), QDate::currentDate());
    // Five notes in a row, numbered from 1.
    EXPECT_EQ(ler(T("select list(NUMERO, ',') from (select NUMERO from NFE_MASTER order by NUMERO)")).comoTexto(),
              T("1,2,3,4,5"));
}

// The two lines of the sale become four items. The kit's 25 is spread as 10, 10 and 5, and the
// plain line keeps its 10 and its discount of 1, so the items add up to the header's 35 and 1. The
// components take the kit's place in the numbering, which moves the plain line from 2 to 4.
TEST_F(NFeDaVenda, ItensComOKitAberto)
{
    const qint64 nota = GravarNFeDaVenda(kVenda, false);
    GravarItensDaNFe(kVenda, nota);
    // The kit's three components, then the plain item; the components carry no batch or serial.
    EXPECT_EQ(ler(T("select list(ITEM || ':' || ID_PRODUTO || ':' || QTD || ':' || TOTAL || ':' || DESCONTO || ':' || "
                    "CFOP || ':' || coalesce(FK_LOTE, 0), ' | ') from (select * from NFE_DETALHE where FKNFE = %1 "
                    "order by ITEM)")
                      .arg(nota))
                  .comoTexto(),
              T("1:1:2.0000:10.000:0.00:5102:0 | 2:4:1.0000:10.000:0.00:5405:0 | 3:5:1.0000:5.000:0.00:5102:0 | "
                "4:1:2.0000:10.000:1.00:5102:0"));
    // The product's classification as it stands: PIS and COFINS both its CSTS.
    EXPECT_EQ(ler(T("select CST || '|' || CSOSN || '|' || CST_PIS || '|' || CST_COFINS || '|' || CST_IPI || '|' || "
                    "ALIQ_IPI || '|' || ALIQ_ICMS || '|' || TIPO || '|' || SITUACAO || '|' || FLAG || '|' || DESCRICAO "
                    "from NFE_DETALHE where FKNFE = %1 and ITEM = 4")
                      .arg(nota))
                  .comoTexto(),
              T("000|102|01|01|53|2.5000|18.0000|0|1|S|REFRIGERANTE"));
    // A kit line sold before its components were recorded takes the recipe.
    exec(T("delete from VENDAS_COMPOSICAO"));
    // With the recorded components deleted, products 1, 4 and 5 have to come from the kit's
    // recipe. A new note keeps these items apart from those already written for the first.
    const qint64 pelaReceita = GravarNFeDaVenda(kVenda, false);
    GravarItensDaNFe(kVenda, pelaReceita);
    EXPECT_EQ(ler(T("select list(ITEM || ':' || ID_PRODUTO, ' ') from (select * from NFE_DETALHE where FKNFE = %1 "
                    "order by ITEM)")
                      .arg(pelaReceita))
                  .comoTexto(),
              T("1:1 2:4 3:5 4:1"));
    // No item: refused.
    exec(T("delete from VENDAS_DETALHE"));
    try {
        GravarItensDaNFe(kVenda, nota);
        // ADD_FAILURE records the failure without throwing here, so the catch below does not
        // swallow it when the call wrongly succeeds.
        ADD_FAILURE() << "sem itens passou";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), T("Não há itens na venda para importar para a NFe."));
    }
}

// The header and the items choose their CFOP separately. For a customer in another state the
// header takes the company's CFOP_EXTERNO, or its CFOP when that is empty, while an item looks at
// its own product. That is why the third case has 5102 on the header and still 6102 on items 1 and
// 4.
TEST_F(NFeDaVenda, CfopPelaUFDoCliente)
{
    struct Caso {
        const char* nome;
        int cliente;
        const char* cfopExternoDaEmpresa;
        const char* cabecalho;
        const char* itens; // by ITEM
        const char* consumidor;
    };
    const Caso casos[] = {
        {"mesmo estado", kCliente, "6102", "5102", "5102,5405,5102,5102", "S"},
        // the product without CFOP_EXTERNO keeps its own CFOP
        {"outro estado", kClienteRJ, "6102", "6102", "6102,5405,5102,6102", "N"},
        {"outro estado, empresa sem CFOP externo", kClienteRJ, "", "5102", "6102,5405,5102,6102", "N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(T("update VENDAS_MASTER set ID_CLIENTE = %1 where CODIGO = 10").arg(c.cliente));
        exec(T("update EMPRESA set CFOP_EXTERNO = '%1'").arg(T(c.cfopExternoDaEmpresa)));
        const qint64 nota = GravarNFeDaVenda(kVenda, false);
        GravarItensDaNFe(kVenda, nota);
        EXPECT_EQ(Nota(nota, "CFOP"), T(c.cabecalho));
        EXPECT_EQ(Nota(nota, "CONSUMIDOR_FINAL"), T(c.consumidor));
        EXPECT_EQ(ler(T("select list(trim(CFOP), ',') from (select CFOP from NFE_DETALHE where FKNFE = %1 order by ITEM)")
                          .arg(nota))
                      .comoTexto(),
                  T(c.itens));
    }
}

// The initial number is used once: with USAR_NUMERO_INICIAL at S the note takes 500 and the flag
// goes back to N, so the next note follows with 501 instead of asking for 500 again.
TEST_F(NFeDaVenda, NumeroInicialUmaVezSo)
{
    exec(T("update EMPRESA set USAR_NUMERO_INICIAL = 'S', N_INICIAL_NFE = 500"));
    const qint64 primeira = GravarNFeDaVenda(kVenda, false);
    EXPECT_EQ(Nota(primeira, "NUMERO"), T("500"));
    EXPECT_EQ(ler(T("select USAR_NUMERO_INICIAL from EMPRESA")).comoTexto().trimmed(), T("N"));
    const qint64 segunda = GravarNFeDaVenda(kVenda, false);
    EXPECT_EQ(Nota(segunda, "NUMERO"), T("501"));

    // Restarting on a number the series already has is refused before a row is written.
    exec(T("update EMPRESA set USAR_NUMERO_INICIAL = 'S'"));
    try {
        GravarNFeDaVenda(kVenda, false);
        ADD_FAILURE() << "numero repetido passou";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e),
                  T("O Numero Inicial da NFe (500) ja existe na serie 1. Ajuste o Numero Inicial antes de reiniciar."));
    }
    EXPECT_EQ(Notas(), 2);
    // The refusal does not use up the flag, so the restart stays pending until the initial number
    // is changed.
    EXPECT_EQ(ler(T("select USAR_NUMERO_INICIAL from EMPRESA")).comoTexto().trimmed(), T("S"));
}

// Each case spoils one thing in a sale that would otherwise pass, and expects one message, no
// note, no editor and the sale still at SITUACAO X. The first four are stopped with a warning; the
// last two, a payment line and the series, come out as failures, but still before a row is
// written.
TEST_F(NFeDaVenda, RecusasAntesDeGravar)
{
    const QString semDocumento =
        T("Falta preencher | Para emitir NFe (modelo 55) selecione um cliente identificado com CPF ou CNPJ válido.\r\n"
          "O consumidor final padrão (sem identificação) não pode receber NFe modelo 55.");
    struct Caso {
        const char* nome;
        const char* venda;   // VENDAS_MASTER sets
        const char* empresa; // EMPRESA sets
        std::vector<Linha> linhas;
        QString aviso;
    };
    const Caso casos[] = {
        {"consumidor padrao", "ID_CLIENTE = 1", "NFE_SERIE = 1", {{1, "D", "34"}}, semDocumento},
        {"CPF invalido", "ID_CLIENTE = 6", "NFE_SERIE = 1", {{1, "D", "34"}}, semDocumento},
        {"ja tem NFC-e", "FLAG_NFCE = 'S'", "NFE_SERIE = 1", {{1, "D", "34"}},
         T("Atenção | Esta venda já possui NFCe emitida.\r\nNão é possível emitir NFe para a mesma venda.")},
        {"ja tem NF-e", "FLAG_NFE = 'S'", "NFE_SERIE = 1", {{1, "D", "34"}},
         T("Atenção | Esta venda já possui NFe emitida.")},
        {"linha que nao vai a nota", "ID_CLIENTE = 3", "NFE_SERIE = 1", {{1, "D", "10"}, {8, "A", "24"}},
         T("Falha | Erro ao preparar NFe: CARTAO TEF: A forma de pagamento \"Cartão TEF\" exige a transação no PinPad. "
           "Sem o TEF, feche a venda em Cartão de Crédito ou Cartão de Débito.")},
        {"serie 0 no servidor", "ID_CLIENTE = 3", "NFE_SERIE = 0", {{1, "D", "34"}},
         T("Falha | Erro ao preparar NFe: Configure a Série da NF-e em Configurações > Central de Configurações > "
           "Documentos fiscais > NF-e antes de emitir NF-e pelo KALVO.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Undoes what the previous case left in the database. Without it the flag set by "ja tem
        // NFC-e" would go on stopping the cases after it with the wrong message.
        exec(T("update VENDAS_MASTER set ID_CLIENTE = 3, FLAG_NFCE = null, FLAG_NFE = null where CODIGO = 10"));
        exec(T("update VENDAS_MASTER set %1 where CODIGO = 10").arg(T(c.venda)));
        exec(T("update EMPRESA set %1").arg(T(c.empresa)));
        Pagar(c.linhas);
        desfecho.reset();
        avisos.clear();
        D().cxNFeClick();
        EXPECT_EQ(avisos, QStringList{c.aviso});
        EXPECT_EQ(Notas(), 0);
        EXPECT_TRUE(abertas.empty());
        EXPECT_EQ(Venda("SITUACAO"), T("X"));
        EXPECT_FALSE(D().vFinalizou());
    }
    // Refused at the confirmation: nothing at all, the refusal logged.
    confirma = false;
    desfecho.reset();
    D().cxNFeClick();
    EXPECT_EQ(Notas(), 0);
    // The log line tells this stop from the series refusal, which the last case left in place and
    // which would write no note either.
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("desfecho recusado na confirmacao")), 1);
    // A terminal that takes no payments does nothing.
    confirma = true;
    perguntas.clear();
    Dados->TerminalCaixa = false;
    D().cxNFeClick();
    EXPECT_TRUE(perguntas.isEmpty());
}

// Customer 5 has a valid CPF, so it gets past the document check and stops at the address. The
// text lists all the missing fields at once; UF is filled in and so is not among the six.
TEST_F(NFeDaVenda, CadastroIncompleto)
{
    const QString faltas = T("• Endereço obrigatório\n• Número do endereço obrigatório\n• Bairro obrigatório\n"
                             "• CEP inválido (deve ter 8 dígitos)\n• Município obrigatório\n"
                             "• Código IBGE do município obrigatório\n");
    exec(T("update VENDAS_MASTER set ID_CLIENTE = 5 where CODIGO = 10"));
    // On the server: the question; "Sim" opens the registry on the customer, "Não" only ends.
    for (const bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        perguntas.clear();
        cadastro.clear();
        desfecho.reset();
        confirma = true; // the confirmation of F7
        // F7 asks twice. The question is recorded before it is answered, so the size is 1 at the
        // confirmation, which gets a yes, and 2 at the offer to complete the registry, which gets
        // the value of sim.
        ch.Emissao.Confirmar = [this, sim](const QString& titulo, const QString& texto) {
            perguntas << titulo + T(" | ") + texto;
            return perguntas.size() == 1 || sim;
        };
        D().cxNFeClick();
        ASSERT_EQ(perguntas.size(), 2);
        EXPECT_EQ(perguntas[1], T("Atenção | Não é possível emitir NFe. Cadastro do cliente incompleto:\r\n\r\n") + faltas +
                                    T("\r\n\r\nDeseja completar o cadastro do cliente agora?"));
        EXPECT_EQ(cadastro, sim ? std::vector<qint64>{kIncompleto} : std::vector<qint64>{});
        EXPECT_EQ(Notas(), 0);
    }
    // On the copy: a warning, no registry.
    const TConferenciaNFeDaVenda c = ConferirVendaParaNFe(kVenda, true);
    EXPECT_EQ(c.Recusa, TRecusaNFeDaVenda::CadastroIncompletoNaCopia);
    EXPECT_EQ(c.Titulo, T("Sem o servidor"));
    EXPECT_EQ(c.Texto, T("Não é possível emitir NF-e. Cadastro do cliente incompleto:\r\n\r\n") + faltas +
                           T("\r\n\r\nSem o servidor o cadastro não se completa: emita a NFC-e com o CPF ou o CNPJ do "
                             "cliente, ou espere o servidor voltar."));
    // A complete registry passes on both.
    exec(T("update VENDAS_MASTER set ID_CLIENTE = 3 where CODIGO = 10"));
    EXPECT_EQ(ConferirVendaParaNFe(kVenda, true).Recusa, TRecusaNFeDaVenda::Nenhuma);
    EXPECT_EQ(ConferirVendaParaNFe(kVenda, false).Recusa, TRecusaNFeDaVenda::Nenhuma);
}

// On the copy the series comes from VENDAS_TERMINAIS and not from the company: NFE_SERIE at 0,
// refused on the server, does not stop the note. The text "007" becomes series 7, and the number
// is 1 because that series has no note yet.
TEST_F(NFeDaVenda, SerieSemServidor)
{
    // The copy numbers by the computer's series for work without the server; none is refused.
    try {
        GravarNFeDaVenda(kVenda, true);
        ADD_FAILURE() << "sem serie passou";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e),
                  T("Sem o servidor, este caixa não tem série de NF-e. Emita a NFC-e com o CPF ou o CNPJ do cliente, ou "
                    "espere o servidor voltar.\r\n\r\nPara o caixa emitir NF-e na próxima queda, escolha a série dele "
                    "sem o servidor na Central de Configurações, em Este computador, com o servidor no ar."));
    }
    EXPECT_EQ(Notas(), 0);
    exec(T("update VENDAS_TERMINAIS set SERIE_NFE_SEM_SERVIDOR = '007'"));
    exec(T("update EMPRESA set USAR_NUMERO_INICIAL = 'S', N_INICIAL_NFE = 500, NFE_SERIE = 0"));
    const qint64 nota = GravarNFeDaVenda(kVenda, true);
    EXPECT_EQ(Nota(nota, "SERIE"), T("7"));
    EXPECT_EQ(Nota(nota, "NUMERO"), T("1")); // no initial number on the copy
    // A note made on the copy leaves the flag alone, so the restart at 500 is still there for the
    // server.
    EXPECT_EQ(ler(T("select USAR_NUMERO_INICIAL from EMPRESA")).comoTexto().trimmed(), T("S"));
}

// The header is stored before the items are tried, and it stays when they fail. What is left is an
// open note with no items, not one with some of them, and the sale keeps its SITUACAO so that F7
// can be pressed again.
TEST_F(NFeDaVenda, FalhaNosItensGuardaOCabecalho)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* falha;
    };
    const Caso casos[] = {
        {"produto excluido depois da venda", [this] { exec(T("delete from PRODUTO where CODIGO = 4")); },
         "Erro ao preparar NFe: Produto codigo 4 (\"CESTA\") nao esta mais cadastrado. Edite ou exclua o item antes "
         "de emitir a NFe."},
        {"falha do banco no terceiro item",
         [this] {
             exec(T("create exception E_ITEM_DE_TESTE 'o banco recusou o item'"));
             exec(T("create trigger TRG_ITEM_DE_TESTE for NFE_DETALHE before insert as begin "
                    "if (new.ITEM = 3) then exception E_ITEM_DE_TESTE; end"));
         },
         "Erro ao preparar NFe: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        desfecho.reset();
        avisos.clear();
        botao.clear();
        // Counted anew for each case, because the header left by the case before is still in the
        // table.
        const qint64 antes = Notas();
        D().cxNFeClick();
        ASSERT_EQ(avisos.size(), 1);
        // Only the start is compared, since the second case gives just the prefix shared by
        // failures in preparing the note.
        EXPECT_TRUE(avisos[0].startsWith(T("Falha | ") + T(c.falha))) << avisos[0].toStdString();
        // The header stays open; none of its rows did.
        EXPECT_EQ(Notas(), antes + 1);
        const qint64 nota = ler(T("select max(CODIGO) from NFE_MASTER")).comoInteiro();
        EXPECT_EQ(Nota(nota, "SITUACAO"), T("1"));
        EXPECT_EQ(ItensDasNotas(), 0);
        EXPECT_TRUE(abertas.empty());
        // Blocked during the work and given back after the failure; without the final true the
        // operator could not try again.
        EXPECT_EQ(botao, (std::vector<bool>{false, true}));
        EXPECT_EQ(Venda("SITUACAO"), T("X"));
        EXPECT_EQ(fechada, 0);
    }
    EXPECT_EQ(teste::LinhasDoLog(T("Fiscal"), T("falha ao preparar a NF-e 55 a partir da venda")), 2);
    EXPECT_EQ(escondido, 2);
}

// The sale closes by the SITUACAO the note has once the editor returns, not because the editor was
// opened. One object goes through the clicks: 1 and 6 leave the sale at X, and 7 closes it.
TEST_F(NFeDaVenda, SoNotaEmitidaFechaAVenda)
{
    // Left open in the editor: the sale stays, F7 again makes the next number.
    situacaoDoEditor = T("1");
    D().cxNFeClick();
    ASSERT_EQ(abertas.size(), 1u);
    const qint64 primeira = abertas[0];
    EXPECT_EQ(ler(T("select count(*) from NFE_DETALHE where FKNFE = %1").arg(primeira)).comoInteiro(), 4);
    EXPECT_FALSE(D().vFinalizou());
    EXPECT_EQ(fechada, 0);
    EXPECT_EQ(Venda("SITUACAO"), T("X"));
    EXPECT_EQ(Venda("coalesce(FLAG_NFE, '')"), QString());
    EXPECT_EQ(botao, (std::vector<bool>{false, true}));
    // The whole list is compared, so this has to stand before the second click: progresso is not
    // cleared and would then hold the steps of both runs.
    EXPECT_EQ(progresso, (QStringList{T("Conferindo a venda"), T("Preparando a NF-e"), T("Levando a venda para a nota"),
                                      T("Levando os itens para a nota"), T("Abrindo a nota para revisão")}));

    // Use denied is not issued either.
    situacaoDoEditor = T("6");
    D().cxNFeClick();
    ASSERT_EQ(abertas.size(), 2u);
    // The note left open is not taken up again: it keeps SITUACAO 1 and its number, and the second
    // click writes another with the number after it.
    EXPECT_EQ(Nota(abertas[1], "NUMERO").toInt(), Nota(primeira, "NUMERO").toInt() + 1);
    EXPECT_EQ(Nota(primeira, "SITUACAO"), T("1"));
    EXPECT_FALSE(D().vFinalizou());

    // In contingency it counts as issued: the sale marked and closed with its fiscal flag.
    situacaoDoEditor = T("7");
    D().cxNFeClick();
    ASSERT_EQ(abertas.size(), 3u);
    EXPECT_TRUE(D().vFinalizou());
    EXPECT_EQ(fechada, 1);
    // FLAG_NFCE is S too, although the note is an NF-e. This explains the refusal below: with both
    // flags set, the NFC-e check answers first.
    EXPECT_EQ(Venda("SITUACAO || '|' || FLAG_NFE || '|' || FK_NFE || '|' || FLAG_NFCE"),
              T("F|S|%1|S").arg(abertas[2]));
    // F7 again is refused now.
    avisos.clear();
    D().cxNFeClick();
    EXPECT_EQ(avisos, QStringList{T("Atenção | Esta venda já possui NFCe emitida.\r\nNão é possível emitir NFe para a "
                                    "mesma venda.")});
    EXPECT_EQ(abertas.size(), 3u);
}

TEST_F(NFeDaVenda, TransmitidaFechaAVenda)
{
    situacaoDoEditor = T("2");
    // The cash alone covers the 34, and the card line of zero is there to show that closing the
    // sale removes it.
    Pagar({{1, "D", "34"}, {3, "C", "0"}});
    D().cxNFeClick();
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_TRUE(D().vFinalizou());
    EXPECT_EQ(Venda("SITUACAO || '|' || FLAG_NFE || '|' || FK_NFE"), T("F|S|%1").arg(abertas[0]));
    EXPECT_EQ(ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = 10")).comoInteiro(), 1); // the zero line went
    EXPECT_TRUE(NFeDaVendaEmitida(abertas[0]));
    // Without the editor the header stays open and the operator is told (the first note
    // cancelled: an authorised one refuses a second).
    exec(T("update VENDAS_MASTER set SITUACAO = 'X', FLAG_NFE = null, FLAG_NFCE = null where CODIGO = 10"));
    exec(T("update NFE_MASTER set SITUACAO = '3' where FKVENDA = 10"));
    // An empty callback means there is no editor to open. The sale's flags had to be cleared
    // first, or the click would stop at the check of the sale. The header is written before the
    // editor is found missing, which is why Notas() reaches 2 below.
    ch.AbrirNFe = nullptr;
    desfecho.reset();
    avisos.clear();
    D().cxNFeClick();
    EXPECT_EQ(avisos, QStringList{T("Falha | Erro ao preparar NFe: A tela de NF-e não está disponível neste caixa.")});
    EXPECT_EQ(Notas(), 2);
}

} // namespace
