// Finalising and reversing sale returns over a store database with its real triggers: each
// destination, the refusals before any write or bank call, the split cash cap, the boletos
// through a recording stand-in of the billing hooks, a failure at the last write, and the
// reversal's edge list.

#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "register/credit/uDevolucaoController.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Runs TDevolucaoController's finalisation, boleto reissue and reversal of sale returns, one
// destination or refusal at a time, and reads the effects back from the tables. Most tests shape
// the rows that SetUp wrote, add instalments with parcela, call finalizar and compare the summary
// text and the stored rows. BancoGravado takes the place of the billing module behind the global
// hooks: it records what it is asked and answers as the test sets it, so the order of bank calls
// and local writes can be checked. The hooks stay unbound until a test calls Ligar, and TearDown
// clears them before the database goes.
QString T(const char* t)
{
    return QString::fromUtf8(t);
}

const char* const kChave65 = "35260111222333000181650010000000151000000011";

// The billing module as the hooks see it: what was asked, and the bank's answers.
struct BancoGravado {
    // The answer of RegistroOnlineAtivo. It is read at the time of the call, so a test can switch
    // it between two calls without binding again.
    bool online = true;
    QList<qint64> recusados; // titles whose write-off the bank refuses
    // Runs inside the write-off, before the bank's answer, which lets a test change the database
    // in the middle of a finalisation.
    std::function<void(qint64)> aoBaixar;
    int registrados = 0; // RegistrarBoletosNovos' answer
    // Titles in the order asked. A refused one is listed too, because it is added before the
    // refusal is looked up.
    QList<qint64> baixas;
    // The list of the latest request; a new request replaces it and doesn't add to it.
    QList<qint64> pedidosDeRegistro;

    // The lambdas hold a pointer to this object, so the hooks must be cleared before it is
    // destroyed. TearDown does that while the fixture's members are still alive.
    void Ligar()
    {
        TLigacoesServicos& l = LigacoesServicos();
        l.RegistroOnlineAtivo = [this] { return online; };
        l.BaixarBoletoDoTitulo = [this](qint64 titulo, const QString& modulo, const QString&, QString& msg) {
            // The controller passes its own module name with the request, and a wrong one fails
            // the test from inside the hook.
            EXPECT_EQ(modulo, T("Devolucao"));
            baixas << titulo;
            if (aoBaixar)
                aoBaixar(titulo);
            if (recusados.contains(titulo)) {
                msg = T("Boleto ja pago");
                return false;
            }
            return true;
        };
        l.RegistrarBoletosNovos = [this](const QList<qint64>& titulos, QString& msg) {
            pedidosDeRegistro = titulos;
            // A count below one stands for failure, and then the text says why. With the default
            // of 0, a test that sets nothing gets a bank that is down.
            if (registrados < 1)
                msg = T("banco fora do ar");
            return registrados;
        };
    }
};

// Company 1 (SP, CRT 3) whose default consumer is 1, customer 10, product 100 (stock 0) sold
// 10 x 10.00 in sale 50 with 100.00 in cash and an NFC-e; return 9 of 1 unit, open.
class DevolucaoVenda : public teste::GravacaoNoBanco {
protected:
    // Sets up one sale that allows every destination: cash of 120.00 less 20.00 change leaves
    // 100.00 paid in cash, customer 10 is not the default consumer, and the authorised NFC-e lets
    // an NF-e be asked for. The tests then take away one condition at a time. The NF-e counter
    // stands at 14, so the first number drawn is 15.
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        Dados = dados.get();
        dados->idUsuario = 5;
        dados->idEmpresa = 1;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF, CRT, NFE_SERIE, N_INICIAL_NFE, ID_CAIXA_GERAL, "
               "COD_FPG_DINHEIRO, ID_PLANO_CONTA_DEVOLUCAO) values (1, 'LOJA', 'SP', 3, 1, 1, 1, 3, 9)"));
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        exec(T("insert into CFOP (CODIGO, DESCRICAO) values (1202, 'DEVOLUCAO DE VENDA')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (1, 'CONSUMIDOR', 'SP')"));
        exec(T("insert into PESSOA (CODIGO, RAZAO, UF) values (10, 'CLIENTE', 'SP')"));
        exec(T("insert into PRODUTO (CODIGO, DESCRICAO, NCM, UNIDADE, QTD_ATUAL) values (100, 'ARROZ', '10063021', "
               "'UN', 0)"));
        exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO, DINHEIRO, TROCO, ID_CLIENTE) values (50, 'X', 120, 20, "
               "10)"));
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, TOTAL, SITUACAO) values (1, 50, 1, "
               "100, 10, 100, 'X')"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
        exec(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, SITUACAO, CHAVE) values (7, 50, 'T', '%1')")
                 .arg(T(kChave65)));
        exec(T("insert into NFCE_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, CFOP, CST) values (1, 7, 1, "
               "100, 10, 10, '5102', '000')"));
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 14)"));
        devolucao(9, "1");
    }
    void TearDown() override
    {
        // The service hooks point into banco and the return hooks may refer to a test's local
        // variables, so both are emptied before anything else is taken down.
        LigacoesServicos() = {};
        LigacoesDevolucao() = {};
        controlador.reset();
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // An open return of `qtd` units of the sale's item at 10.00, for customer 10.
    void devolucao(int codigo, const char* qtd, const char* cliente = "10")
    {
        exec(
            T("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, FKEMPRESA, SITUACAO) values (%1, 50, %2, 1, "
              "'A')")
                .arg(codigo)
                .arg(T(cliente)));
        // The return's code serves as the item's code too, so one call makes one header with one
        // item. The total comes from the quantity: "2" gives 20.00. Tests that need another total
        // update the row afterwards.
        exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, PRECO, TOTAL, FK_DEVOLUCAO_ITEM) "
               "values (%1, %1, 100, %2, 10, %2 * 10, 1)")
                 .arg(codigo)
                 .arg(T(qtd)));
    }
    void tipo(int codigo, TDestinoFinanceiroDevolucao d)
    {
        exec(T("update DEVOLUCAO_MASTER set TIPO_DEVOLUCAO = '%1' where CODIGO = %2")
                 .arg(TextoTipoDevolucao(d))
                 .arg(codigo));
    }
    // Three instalments of the sale, the last one first to be abated.
    void parcela(int codigo, const char* valor, const char* vencimento, const QString& extra = {})
    {
        // The balance starts equal to the value, and the document is the sale and the instalment,
        // such as 50/2, which is the name the messages use.
        exec(T("insert into CRECEBER (CODIGO, FK_VENDA, FKCLIENTE, DOC, DTVENCIMENTO, VALOR, VL_RESTANTE, SITUACAO, "
               "TIPO) values (%1, 50, 10, '50/%1', '%3', %2, %2, 'A', 'B')")
                 .arg(codigo)
                 .arg(T(valor))
                 .arg(T(vencimento)));
        // Applied after the insert, so it can also overwrite what the insert set, such as a
        // balance of 70 on an instalment of 80 that has already received 10.
        if (!extra.isEmpty())
            exec(T("update CRECEBER set %1 where CODIGO = %2").arg(extra).arg(codigo));
    }
    // Writes the destination to the header before passing the same one to the controller, so the
    // stored text and the argument agree. A test that calls the controller directly has to see to
    // the header itself.
    TResultadoDevolucao finalizar(int codigo, TDestinoFinanceiroDevolucao d, bool nfe = false)
    {
        tipo(codigo, d);
        return c.FinalizarDevolucaoVenda(codigo, d, nfe);
    }
    // Returns the text of the exception, or an empty string when the call went through, so an
    // unexpected success also fails the comparison.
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
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    QString situacao(int codigo = 9)
    {
        return texto(T("select SITUACAO from DEVOLUCAO_MASTER where CODIGO = %1").arg(codigo));
    }
    QString estoque() { return texto(T("select cast(QTD_ATUAL as numeric(15,3)) from PRODUTO where CODIGO = 100")); }
    // What any effect of a finalisation leaves.
    qint64 efeitos()
    {
        // Eight tables summed, so zero means that none of them has a row. CRECEBER is left out
        // because the tests put their own instalments there; balances are checked separately.
        return linhas(T("ACERTA_ESTOQUE")) + linhas(T("CAIXA")) + linhas(T("CONTAS_MOVIMENTO"))
               + linhas(T("CLIENTE_CREDITO")) + linhas(T("CPAGAR")) + linhas(T("DEVOLUCAO_ABATIMENTO"))
               + linhas(T("NFE_MASTER")) + linhas(T("NFE_DETALHE"));
    }
    // The controller's queries live on the test's connection: it goes before the database.
    std::unique_ptr<TDevolucaoController> controlador = std::make_unique<TDevolucaoController>();
    // Refers to the object above and so must be declared after it. It is no longer valid once
    // TearDown resets controlador.
    TDevolucaoController& c = *controlador;
    BancoGravado banco;
};

// Three returns of the same sale item, of 1, 2 and 3 units, go out by three destinations. They fit
// together in the ten units sold, and what is returned adds up on the sale's item.
TEST_F(DevolucaoVenda, TrocaCreditoEReembolso)
{
    const TResultadoDevolucao troca = finalizar(9, dfTrocaMercadoria);
    EXPECT_EQ(troca.Resumo, T("\r\nValor devolvido: R$10,00"));
    EXPECT_EQ(situacao(), T("F"));
    EXPECT_EQ(estoque(), T("1.000"));
    // An exchange brings the goods back but moves no money, so there is no cash, credit or payable
    // row.
    EXPECT_EQ(linhas(T("CAIXA")) + linhas(T("CLIENTE_CREDITO")) + linhas(T("CPAGAR")), 0);
    EXPECT_EQ(texto(T("select TOTAL || ' ' || FK_USUARIO_FINALIZACAO || ' ' || coalesce(FK_CREDITO, 0) from "
                      "DEVOLUCAO_MASTER where CODIGO = 9")),
              T("10.00 5 0"));

    devolucao(11, "2");
    const TResultadoDevolucao credito = finalizar(11, dfGeraCredito);
    EXPECT_EQ(credito.Resumo, T("\r\nValor devolvido: R$20,00\r\nCredito gerado para o cliente: R$20,00"));
    // The join goes through FK_CREDITO, so the credit must exist and also be linked to its return.
    EXPECT_EQ(texto(T("select c.TIPO || ' ' || c.VALOR || ' ' || c.FK_CLIENTE from CLIENTE_CREDITO c join "
                      "DEVOLUCAO_MASTER d on d.FK_CREDITO = c.CODIGO where d.CODIGO = 11")),
              T("G 20.00 10"));

    devolucao(12, "3");
    const TResultadoDevolucao reembolso = finalizar(12, dfReembolsoCPagar);
    EXPECT_EQ(reembolso.ValorReembolso, Currency::FromInt(30));
    // The refund is an open payable for the whole 30.00, with the customer standing as the
    // supplier to be paid.
    EXPECT_EQ(texto(T("select p.DOC || ' ' || p.VALOR || ' ' || p.VL_RESTANTE || ' ' || p.SITUACAO || ' ' || "
                      "p.FKFORNECEDOR || ' ' || p.HISTORICO || ' ' || d.TIPO_DEVOLUCAO from CPAGAR p join "
                      "DEVOLUCAO_MASTER d on d.FK_CPAGAR = p.CODIGO where d.CODIGO = 12")),
              T("DEV.12 30.00 30.00 A 10 REEMBOLSO DEVOLUCAO No.12 REEMBOLSO"));
    // 1 + 2 + 3 units, accumulated over the three returns.
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from VENDAS_DETALHE")), T("6.000"));
}

// Follows the cash destination through three situations: an open drawer, a drawer movement that is
// already there, and no drawer at all. The session's idCaixa is shared between the calls, so the
// last part has to clear it.
TEST_F(DevolucaoVenda, DinheiroComGavetaESemCaixa)
{
    exec(T("insert into CONTAS (CODIGO, TIPO, SITUACAO, LOTE, ID_USUARIO) values (4, 'S', 'A', 77, 5)"));
    const TResultadoDevolucao r = finalizar(9, dfDevolveDinheiro);
    EXPECT_FALSE(r.SaiuNoCaixaGeral);
    EXPECT_EQ(r.Resumo, T("\r\nValor devolvido: R$10,00\r\nSaida de caixa (dinheiro): R$10,00"));
    EXPECT_EQ(dados->idCaixa, 4); // found by the operator's open account
    // ID_SUBCAIXA carries the lot 77 of the open account, while FPG 3 and FKPLANO 9 are the values
    // SetUp put in COD_FPG_DINHEIRO and ID_PLANO_CONTA_DEVOLUCAO of the company.
    EXPECT_EQ(texto(T("select TIPO_MOVIMENTO || ' ' || SAIDA || ' ' || ID_SUBCAIXA || ' ' || DOC || ' ' || FKCONTA || "
                      "' ' || FPG || ' ' || FKPLANO || ' ' || HISTORICO from CAIXA where FK_DEVOLUCAO = 9")),
              T("DE 10.00 77 50 1 3 9 DEVOLUCAO DA VENDA No.50"));
    // The same 10.00 also leaves the drawer, account 4 in lot 77, so the cash book and the drawer
    // agree.
    EXPECT_EQ(texto(T("select ID_CONTA_CAIXA || ' ' || LOTE || ' ' || SAIDA || ' ' || HISTORICO from "
                      "CONTAS_MOVIMENTO where FK_DEVOLUCAO = 9")),
              T("4 77 10.00 DEVOLUCAO VENDA No.50"));

    // A drawer movement already there for the return is not written twice.
    devolucao(11, "1");
    exec(T("insert into CONTAS_MOVIMENTO (CODIGO, FK_DEVOLUCAO, SAIDA) values (900, 11, 10)"));
    finalizar(11, dfDevolveDinheiro);
    // The one row is number 900 from above: the controller found it by the return's code, wrote a
    // log line and added nothing.
    EXPECT_EQ(ler(T("select count(*) from CONTAS_MOVIMENTO where FK_DEVOLUCAO = 11")).comoInteiro(), 1);
    EXPECT_EQ(log(T("Espelho de devolucao ja existia"), T("Fechamento")), 1);

    // No drawer and no shift: the general cash book only.
    exec(T("update CONTAS set SITUACAO = 'F'"));
    // The first finalisation filled idCaixa with the account that has just been closed. Both
    // fields go back to zero so that the session doesn't still point at it.
    dados->idCaixa = 0;
    dados->Lote = 0;
    devolucao(12, "1");
    const TResultadoDevolucao g = finalizar(12, dfDevolveDinheiro);
    EXPECT_TRUE(g.SaiuNoCaixaGeral);
    EXPECT_TRUE(g.Resumo.endsWith(
        T("\r\nATENCAO: sem caixa aberto, a saida entrou no caixa GERAL e nao na gaveta do operador.")));
    // With no shift there is no lot to record, so the field stays null and the warning in the
    // summary tells the operator where the money was booked.
    EXPECT_TRUE(ler(T("select ID_SUBCAIXA from CAIXA where FK_DEVOLUCAO = 12")).nulo());
    EXPECT_EQ(ler(T("select count(*) from CONTAS_MOVIMENTO where FK_DEVOLUCAO = 12")).comoInteiro(), 0);
    EXPECT_EQ(log(T("Devolucao em dinheiro sem caixa aberto"), T("Fechamento")), 1);
}

// The return is worth 150.00 and the instalments owe 60.00 + 40.00, so 100.00 is abated and the
// remaining 50.00 becomes customer credit.
TEST_F(DevolucaoVenda, AbatimentoComExcedenteEmCredito)
{
    // The item's TOTAL decides the value returned, not quantity times price: ten units at 10.00
    // would make 100.00 and leave no excess.
    exec(T("update DEVOLUCAO_DETALHE set QTD = 10, TOTAL = 150 where CODIGO = 9"));
    parcela(1, "60", "2027-01-10");
    parcela(2, "40", "2027-02-10");
    // Bound although no call is expected; otherwise the empty list of write-offs at the end would
    // prove nothing.
    banco.Ligar();
    const TResultadoDevolucao r = finalizar(9, dfEstornaParcela);
    EXPECT_EQ(r.ValorAbatidoParcelas, Currency::FromInt(100));
    EXPECT_EQ(r.ValorCredito, Currency::FromInt(50));
    EXPECT_EQ(r.Resumo, T("\r\nValor devolvido: R$150,00\r\nAbatido nas parcelas em aberto: R$100,00\r\nCredito "
                          "gerado para o cliente: R$50,00"));
    EXPECT_EQ(texto(T("select list(VL_RESTANTE || SITUACAO, ' ') from (select * from CRECEBER order by CODIGO)")),
              T("0.00T 0.00T"));
    EXPECT_EQ(ler(T("select FK_CREDITO from DEVOLUCAO_MASTER where CODIGO = 9")).comoInteiro(),
              ler(T("select CODIGO from CLIENTE_CREDITO")).comoInteiro());
    EXPECT_TRUE(banco.baixas.isEmpty()); // no boleto registered at the bank
}

// Each case breaks one condition with its SQL, expects the refusal and restores the rows. Besides
// the message it checks that nothing was written, that the return is still open and that no NF-e
// number was drawn.
TEST_F(DevolucaoVenda, RecusasAntesDeQualquerGravacao)
{
    struct Caso {
        const char* ajuste;
        TDestinoFinanceiroDevolucao destino;
        bool nfe;
        const char* texto;
    };
    // Some cases sit right at a limit. A quantity of 10.0006 is just over the ten sold, and 100.01
    // is one cent over the cash paid. With DINHEIRO at 20 and the change also 20, the cash left is
    // zero, so the sale counts as not paid in cash. Client 1 is the default consumer named in
    // VENDAS_PARAMETROS. A null text means the same message as the first case.
    const Caso casos[] = {
        {"update DEVOLUCAO_MASTER set FK_CLIENTE = 1", dfEstornaParcela, false,
         "O destino financeiro escolhido exige CLIENTE IDENTIFICADO: credito, reembolso ou estorno de parcela em nome "
         "do consumidor final nao tem titular. Use o botao F8 | Identificar na tela de devolucao."},
        {"update DEVOLUCAO_MASTER set FK_CLIENTE = 1", dfReembolsoCPagar, false, nullptr},
        {"update DEVOLUCAO_MASTER set FK_VENDA = null", dfTrocaMercadoria, false,
         "Devolucao sem venda de origem vinculada (rastreabilidade obrigatoria). Use o botao Importar Venda."},
        {"update VENDAS_MASTER set SITUACAO = 'A'", dfTrocaMercadoria, false, "Venda de origem nao esta FINALIZADA."},
        {"update DEVOLUCAO_MASTER set FK_VENDA = 51", dfTrocaMercadoria, false, "Venda de origem 51 nao encontrada."},
        {"update DEVOLUCAO_DETALHE set QTD = 0", dfTrocaMercadoria, false,
         "Informe a quantidade a devolver em ao menos um item."},
        {"update DEVOLUCAO_DETALHE set FK_DEVOLUCAO_ITEM = null", dfTrocaMercadoria, false,
         "Ha item digitado sem vinculo com a venda de origem (ID_ITEM_ORIGEM). Remova-o e use o Importar Venda."},
        {"update DEVOLUCAO_DETALHE set QTD = 10.0006", dfTrocaMercadoria, false,
         "Produto 100: quantidade a devolver excede o saldo devolvivel da venda."},
        {"update NFCE_MASTER set SITUACAO = 'C'", dfTrocaMercadoria, true,
         "Venda sem documento fiscal autorizado. Finalize sem emissao de NFe (estorno interno)."},
        {"update DEVOLUCAO_MASTER set FK_CLIENTE = null", dfTrocaMercadoria, true,
         "NFe de devolucao exige cliente identificado na devolucao."},
        {"update DEVOLUCAO_MASTER set FK_CLIENTE = null", dfGeraCredito, false,
         "Credito/Reembolso exige cliente identificado."},
        {"update VENDAS_MASTER set DINHEIRO = 20", dfDevolveDinheiro, false,
         "Venda nao foi recebida em dinheiro; use Gera Credito ou Reembolso."},
        {"update DEVOLUCAO_DETALHE set QTD = 10, TOTAL = 100.01", dfDevolveDinheiro, false,
         "Valor devolvido maior que o valor pago em dinheiro (R$100,00)."},
    };
    // A boleto alive at the bank and a bound bank: if the client check came after the write-off,
    // the abatement case would leave a request in banco.baixas.
    parcela(1, "100", "2027-01-10", T("REGISTRO_STATUS = 'R'"));
    banco.Ligar();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajuste);
        exec(T(k.ajuste));
        const char* esperado = k.texto ? k.texto : casos[0].texto;
        EXPECT_EQ(falha([&] { finalizar(9, k.destino, k.nfe); }), T(esperado));
        EXPECT_EQ(situacao(), T("A"));
        EXPECT_EQ(efeitos(), 0);
        EXPECT_EQ(texto(T("select ULTIMO_NUMERO from CONTADOR_FISCAL")), T("14"));
        // Puts back every column the cases touch, so that the next refusal comes from its own
        // change and not from an earlier one.
        exec(T("update DEVOLUCAO_MASTER set FK_CLIENTE = 10, FK_VENDA = 50"));
        exec(T("update DEVOLUCAO_DETALHE set QTD = 1, TOTAL = 10, FK_DEVOLUCAO_ITEM = 1"));
        exec(T("update VENDAS_MASTER set SITUACAO = 'F', DINHEIRO = 120"));
        exec(T("update NFCE_MASTER set SITUACAO = 'T'"));
    }
    EXPECT_TRUE(banco.baixas.isEmpty()); // the default consumer never reached the bank
    EXPECT_EQ(falha([&] { c.FinalizarDevolucaoVenda(99, dfTrocaMercadoria, false); }),
              T("Devolucao 99 nao encontrada."));
    // The same return now goes through, which shows that the restored rows were valid and the
    // refusals came from the adjustments. The second attempt is then refused by status.
    finalizar(9, dfTrocaMercadoria);
    EXPECT_EQ(falha([&] { c.FinalizarDevolucaoVenda(9, dfTrocaMercadoria, false); }),
              T("Somente devolucao ABERTA pode ser finalizada."));

    // While the caller's unit is open, nothing starts.
    devolucao(11, "1");
    tipo(11, dfTrocaMercadoria);
    EXPECT_EQ(falha([&] {
                  // The level is opened on the connection the controller also uses, so the
                  // controller meets a transaction that it didn't start and could not commit on
                  // its own terms.
                  db::EmUmNivel(dados->Transacao(), [&] { c.FinalizarDevolucaoVenda(11, dfTrocaMercadoria, false); });
              }),
              T("Ja existe transacao ativa na conexao; feche a operacao pendente antes de finalizar a devolucao."));
    dados->Transacao().rollback();
    EXPECT_EQ(situacao(11), T("A"));
}

// Cash returns of one sale share its cash: 100.00 in cash and 100.00 by card.
TEST_F(DevolucaoVenda, DinheiroDividoEntreDevolucoes)
{
    exec(T("update VENDAS_MASTER set DINHEIRO = 100, TROCO = 0"));
    // Twenty units, so that the 6 + 6 asked for stay within the quantity sold and the refusal can
    // come from the cash alone.
    exec(T("update VENDAS_DETALHE set QTD = 20, TOTAL = 200"));
    exec(T("update DEVOLUCAO_DETALHE set QTD = 6, TOTAL = 60"));
    finalizar(9, dfDevolveDinheiro);
    devolucao(11, "6");
    // The first return took 60.00 of the 100.00, so the limit in the message is the 40.00 left and
    // not the whole cash payment.
    EXPECT_EQ(falha([&] { finalizar(11, dfDevolveDinheiro); }),
              T("Valor devolvido maior que o valor pago em dinheiro (R$40,00)."));
    exec(T("update DEVOLUCAO_DETALHE set QTD = 4, TOTAL = 40 where CODIGO = 11"));
    // Exactly the 40.00 left is accepted: the cap includes its own limit.
    EXPECT_EQ(finalizar(11, dfDevolveDinheiro).ValorCaixa, Currency::FromInt(40));
}

// A return of 100.00 meets balances of 70.00, 20.00 and 50.00, taken from the latest due date
// back: 50/3 and 50/2 whole, then 30.00 of 50/1. The first half checks a refusal in the middle of
// the write-offs, the second a run that is accepted.
TEST_F(DevolucaoVenda, BoletosBaixadosEAvisos)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 10, TOTAL = 100 where CODIGO = 9"));
    parcela(1, "80", "2027-01-10", T("REGISTRO_STATUS = 'R', VRECEBIDO = 10, VL_RESTANTE = 70"));
    parcela(2, "20", "2027-02-10", T("REGISTRO_STATUS = 'R'"));
    // Status P, asked but not confirmed, also counts as alive at the bank, so this instalment is
    // written off like those with R.
    parcela(3, "50", "2027-03-10", T("REGISTRO_STATUS = 'P'"));
    banco.Ligar();

    // The bank refuses the second: the first stays written off, and nothing is written here.
    banco.recusados = {2};
    const QString recusa = falha([&] { finalizar(9, dfEstornaParcela); });
    EXPECT_EQ(recusa, T("O boleto da parcela 50/2 está registrado no banco, e a baixa dele não foi confirmada:\r\n"
                        "Boleto ja pago\r\n\r\nO boleto da(s) parcela(s) 50/3 já foi baixado no banco: se mudar o "
                        "destino, emita outro pelo F7 do Contas a Receber.\r\n\r\nA devolução NÃO foi finalizada "
                        "(nada foi gravado). Resolva no banco e finalize de novo, ou escolha outro destino (Gera "
                        "Crédito ou Devolve Dinheiro)."));
    // The refusal of 2 stops the sequence, so the bank is never asked about 1.
    EXPECT_EQ(banco.baixas, (QList<qint64>{3, 2}));
    EXPECT_EQ(efeitos(), 0);
    EXPECT_EQ(situacao(), T("A"));

    // Accepted: 50/3 and 50/2 whole, 50/1 partly (30.00 of 70.00) with its receipt noticed.
    banco.recusados.clear();
    banco.baixas.clear();
    const TResultadoDevolucao r = finalizar(9, dfEstornaParcela);
    EXPECT_EQ(banco.baixas, (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(r.BoletosBaixados, 3);
    // The two instalments settled in full need no boleto. 50/1 still owes 40.00 but has a receipt,
    // and a new boleto would charge its value of 80.00, so it is left to a warning and not counted
    // here.
    EXPECT_EQ(r.BoletosReemitir, 0);
    EXPECT_EQ(r.Resumo, T("\r\nValor devolvido: R$100,00\r\nAbatido nas parcelas em aberto: R$100,00\r\nBoleto(s) "
                          "da(s) parcela(s) baixado(s) no banco: 3\r\nATENÇÃO:\r\nA parcela 50/1 já tem recebimento: o "
                          "boleto dela foi baixado no banco e o novo não sai sozinho, porque o boleto cobra o valor "
                          "da parcela, não o saldo. Cobre os R$40,00 à parte."));
}

// Neither boleto can be written off by the program: one was registered online while that service
// is off, the other went in a remittance. The return is still finalised, and the operator gets a
// notice for each.
TEST_F(DevolucaoVenda, BoletosSemRegistroOnlineEEmRemessa)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 5, TOTAL = 50 where CODIGO = 9"));
    parcela(1, "60", "2027-01-10", T("REMESSA = 'S'"));
    parcela(2, "30", "2027-02-10", T("REGISTRO_STATUS = 'R'"));
    banco.Ligar();
    banco.online = false;
    const TResultadoDevolucao r = finalizar(9, dfEstornaParcela);
    EXPECT_TRUE(banco.baixas.isEmpty());
    // The 50.00 takes 30.00 from 50/2 and 20.00 from 50/1, which leaves the 40.00 in the text. The
    // notices follow the order of the abatement, with the later due date first.
    EXPECT_EQ(r.AvisoBoleto,
              T("\r\nA parcela 50/2 tem boleto registrado no banco pela API, e o registro online está desligado: peça "
                "ao banco a baixa ou o abatimento dele.\r\nA parcela 50/1 foi em remessa ao banco, e o sistema não "
                "pede baixa nem abatimento por remessa: peça ao banco que o boleto dela cobre 40,00."));
    EXPECT_EQ(log(T("boleto da parcela abatida sem baixa"), T("Devolucao")), 1);
    EXPECT_EQ(log(T("boleto da parcela abatida em remessa"), T("Devolucao")), 1);
}

// Another terminal settles an instalment while the bank writes the boleto off: the plans differ.
TEST_F(DevolucaoVenda, ParcelasMudaramDuranteABaixa)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 5, TOTAL = 50 where CODIGO = 9"));
    parcela(1, "60", "2027-01-10", T("REGISTRO_STATUS = 'R'"));
    banco.Ligar();
    // The plan made before the bank call abates 50.00 of the 60.00. This drops the balance to
    // 20.00 meanwhile, so the plan made again for the write can't match and the finalisation
    // stops.
    banco.aoBaixar = [this](qint64) { exec(T("update CRECEBER set VL_RESTANTE = 20 where CODIGO = 1")); };
    EXPECT_EQ(falha([&] { finalizar(9, dfEstornaParcela); }),
              T("Devolucao NAO finalizada (nenhum dado foi gravado): As parcelas da venda mudaram durante a devolução "
                "(outro terminal?). Finalize de novo."));
    EXPECT_EQ(efeitos(), 0);
    // The goods must not come back either: the stock movement belongs to the same write as the
    // abatement.
    EXPECT_EQ(estoque(), T("0.000"));
}

// Checks the three kinds of answer: the number registered, 0 when there is nothing to register,
// and -1 with a text when a boleto is due but could not be issued.
TEST_F(DevolucaoVenda, ReemitirBoletos)
{
    QString msg;
    // The return is still open and has abated nothing, so the answer is 0 although no hook is
    // bound yet.
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 0);
    exec(T("update DEVOLUCAO_DETALHE set QTD = 5, TOTAL = 50 where CODIGO = 9"));
    parcela(1, "40", "2027-01-10", T("REGISTRO_STATUS = 'R'"));
    parcela(2, "40", "2027-02-10", T("REGISTRO_STATUS = 'R'"));
    parcela(3, "20", "2027-03-10", T("REGISTRO_STATUS = 'R'"));
    banco.Ligar();
    const TResultadoDevolucao r = finalizar(9, dfEstornaParcela);
    EXPECT_EQ(r.BoletosBaixados, 2);
    EXPECT_EQ(r.BoletosReemitir, 1); // 3 whole, 2 partly, 1 untouched
    // Does by hand what a confirmed write-off does to the status. Title 1 gets B as well although
    // the return never touched it, so the list {2} below shows that the choice follows the
    // return's abatements and not the status alone.
    exec(T("update CRECEBER set REGISTRO_STATUS = 'B' where CODIGO in (1, 2, 3)"));

    banco.online = false;
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), -1);
    EXPECT_EQ(msg, T("O registro online do boleto está desligado: o boleto novo não foi registrado."));
    banco.online = true;
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), -1);
    EXPECT_EQ(msg, T("banco fora do ar"));
    EXPECT_EQ(log(T("boleto novo nao registrado"), T("Devolucao")), 1);
    banco.registrados = 1;
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 1);
    // Title 3 was abated too but owes nothing. Title 2 had 40.00 less 30.00 and still owes 10.00.
    EXPECT_EQ(banco.pedidosDeRegistro, (QList<qint64>{2})); // the one still owing
    EXPECT_EQ(log(T("boleto novo registrado"), T("Devolucao")), 1);

    // All settled: nothing to register.
    exec(T("update CRECEBER set VRECEBIDO = VL_RESTANTE, VL_RESTANTE = 0, SITUACAO = 'T'"));
    EXPECT_EQ(c.ReemitirBoletosDaDevolucao(9, msg), 0);
}

// A failure at the last write: every effect gone and the NF-e number back to the counter.
TEST_F(DevolucaoVenda, FalhaNaUltimaGravacao)
{
    // The open drawer lets the cash destination get as far as its two cash rows before the failure
    // comes.
    exec(T("insert into CONTAS (CODIGO, TIPO, SITUACAO, LOTE, ID_USUARIO) values (4, 'S', 'A', 77, 5)"));
    exec(T("create exception EX_TESTE 'falha injetada'"));
    // Fires when the header changes to F, after the other effects have been written. A filled OBS
    // turns it off, so the same return can be finalised at the end without dropping the trigger.
    exec(T("create trigger TRG_TESTE for DEVOLUCAO_MASTER before update as begin if (new.SITUACAO = 'F' and "
           "new.OBS is null) then exception EX_TESTE; end"));
    // An instalment of 5.00 against a return of 10.00 makes the abatement run write both an
    // abatement and a credit for the excess, so more has to be undone.
    parcela(1, "5", "2027-01-10");
    for (const auto destino : {dfDevolveDinheiro, dfEstornaParcela, dfGeraCredito}) {
        SCOPED_TRACE(int(destino));
        const QString t = falha([&] { finalizar(9, destino, true); });
        EXPECT_TRUE(t.startsWith(T("Devolucao NAO finalizada (nenhum dado foi gravado): "))) << t.toStdString();
        EXPECT_TRUE(t.contains(T("falha injetada"))) << t.toStdString();
        EXPECT_EQ(efeitos(), 0);
        EXPECT_EQ(estoque(), T("0.000"));
        EXPECT_EQ(texto(T("select VL_RESTANTE from CRECEBER")), T("5.00"));
        // Back at 14 after each failure: the number is drawn inside the same write and leaves no
        // gap in the series.
        EXPECT_EQ(texto(T("select ULTIMO_NUMERO from CONTADOR_FISCAL")), T("14"));
    }
    exec(T("update DEVOLUCAO_MASTER set OBS = 'sem falha'"));
    const TResultadoDevolucao r = finalizar(9, dfGeraCredito, true);
    // Three failed attempts came before, and the number is still the one right after 14.
    EXPECT_EQ(r.NumeroNFe, 15);
    EXPECT_TRUE(
        r.Resumo.endsWith(T("\r\nNF-e de devolucao gerada: No.15 serie 1 (ABERTA - transmita pela tela de NFe).")));
    EXPECT_EQ(ler(T("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = 9")).comoInteiro(), r.CodigoNFe);
}

// ------------------------------------------------------------------ reversal

TEST_F(DevolucaoVenda, EstornoRecusado)
{
    const TResultadoDevolucao r = finalizar(9, dfGeraCredito, true);
    exec(T("update NFE_MASTER set SITUACAO = '2'"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(9); }),
              T("A NF-e de devolucao No.15 esta AUTORIZADA. Cancele a NF-e primeiro (tela de Consulta NFe) e estorne a "
                "devolucao em seguida."));
    // Takes the NF-e out of its authorised state so that the reversal gets past that check and
    // reaches the credit.
    exec(T("update NFE_MASTER set SITUACAO = '1'"));
    // A use of a single cent is enough: the balance of 9.99 no longer covers the 10.00 that the
    // reversal would take back.
    exec(T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR, FK_VENDA) values (99, 10, 'U', 0.01, 60)"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(9); }),
              T("O credito gerado por esta devolucao (R$10,00) ja foi utilizado pelo cliente (saldo atual R$9,99). "
                "Estorno bloqueado."));
    devolucao(11, "1");
    finalizar(11, dfReembolsoCPagar);
    // Marks the refund as paid in full. The reversal deletes this title, so it must refuse once
    // the customer has the money.
    exec(T("update CPAGAR set VPAGO = 10"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(11); }),
              T("O titulo de reembolso desta devolucao ja foi PAGO ao cliente. Estorno bloqueado."));
    EXPECT_EQ(situacao(9) + situacao(11), T("FF"));
    // Both returned units are still in stock, one from each return, so none of the refusals undid
    // anything.
    EXPECT_EQ(estoque(), T("2.000"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(98); }), T("Devolucao 98 nao encontrada."));
    (void)r;
}

// Reverses an exchange, an open return and a cash return in turn. Each one leaves the sale's item
// free again, which is what allows the next return to use it.
TEST_F(DevolucaoVenda, EstornoDeTrocaEDeAberta)
{
    exec(T("insert into CONTAS (CODIGO, TIPO, SITUACAO, LOTE, ID_USUARIO) values (4, 'S', 'A', 77, 5)"));
    finalizar(9, dfTrocaMercadoria);
    EXPECT_EQ(c.CancelarDevolucaoVenda(9), T("\r\nEstoque revertido."));
    EXPECT_EQ(estoque(), T("0.000"));
    EXPECT_EQ(texto(T("select SITUACAO || ' ' || FK_USUARIO_CANCELAMENTO from DEVOLUCAO_MASTER where CODIGO = 9")),
              T("C 5"));
    // The unit goes back to the returnable balance of the sale, not just out of the stock.
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from VENDAS_DETALHE")), T("0.000"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(9); }), T("Devolucao ja esta CANCELADA."));

    // An open return: cancelled at once, its quantity released, nothing else moved.
    devolucao(11, "2");
    // An open return has no stock movement to undo, but it may hold a quantity on the sale's item.
    // That hold is set by hand here so that its release can be seen.
    exec(T("update VENDAS_DETALHE set QTD_DEVOLVIDA = 2"));
    EXPECT_EQ(c.CancelarDevolucaoVenda(11), T("\r\nDevolucao ABERTA cancelada (nenhum efeito havia sido aplicado)."));
    EXPECT_EQ(texto(T("select QTD_DEVOLVIDA from VENDAS_DETALHE")), T("0.000"));
    EXPECT_EQ(situacao(11), T("C"));

    // A cash return, with its drawer movement gone.
    devolucao(12, "1");
    finalizar(12, dfDevolveDinheiro);
    EXPECT_EQ(c.CancelarDevolucaoVenda(12),
              T("\r\nEstoque revertido.\r\nSaida de caixa/gaveta da devolucao removida."));
    // Both sides of the cash return are gone, the general cash book and the drawer, so the two
    // stay in step.
    EXPECT_EQ(linhas(T("CAIXA")) + linhas(T("CONTAS_MOVIMENTO")), 0);
}

TEST_F(DevolucaoVenda, EstornoComNFeAbertaECancelada)
{
    TExclusaoNotaAberta desfecho = TExclusaoNotaAberta::enExcluida;
    // Stands in for the deletion of an open NF-e and reports it as deleted. The lambda refers to a
    // local variable, so TearDown must clear the hook before anything could call it again.
    LigacoesDevolucao().ExcluirNotaAberta = [&](qint64, int, const QString&, int, const QDate&) { return desfecho; };
    finalizar(9, dfGeraCredito, true);
    EXPECT_EQ(c.CancelarDevolucaoVenda(9),
              T("\r\nEstoque revertido.\r\nCredito do cliente removido: R$10,00\r\nRascunho da NF-e excluido e o "
                "numero 15 devolvido ao contador."));
    // The draft and the credit no longer exist for this return, so both links have to be null and
    // not point at rows that are gone.
    EXPECT_TRUE(ler(T("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = 9")).nulo());
    EXPECT_TRUE(ler(T("select FK_CREDITO from DEVOLUCAO_MASTER where CODIGO = 9")).nulo());
    EXPECT_EQ(linhas(T("CLIENTE_CREDITO")), 0);

    devolucao(11, "1");
    const TResultadoDevolucao r = finalizar(11, dfReembolsoCPagar, true);
    // A cancelled NF-e is a document that must be kept: the reversal goes ahead, but the return
    // keeps its link to it while the refund title is deleted.
    exec(T("update NFE_MASTER set SITUACAO = '3' where CODIGO = %1").arg(r.CodigoNFe));
    EXPECT_EQ(c.CancelarDevolucaoVenda(11),
              T("\r\nEstoque revertido.\r\nTitulo de reembolso excluido.\r\nNF-e cancelada mantida para auditoria "
                "(No.%1).")
                  .arg(r.NumeroNFe));
    EXPECT_EQ(ler(T("select FK_NFE from DEVOLUCAO_MASTER where CODIGO = 11")).comoInteiro(), r.CodigoNFe);
    EXPECT_EQ(linhas(T("CPAGAR")), 0);
}

TEST_F(DevolucaoVenda, EstornoDoAbatimento)
{
    exec(T("update DEVOLUCAO_DETALHE set QTD = 10, TOTAL = 100 where CODIGO = 9"));
    parcela(1, "50", "2027-01-10", T("VRECEBIDO = 20, VL_RESTANTE = 30, SITUACAO = 'P'"));
    parcela(2, "40", "2027-02-10", T("REGISTRO_STATUS = 'R'"));
    parcela(3, "30", "2027-03-10", T("REMESSA = 'S'"));
    parcela(4, "20", "2027-04-10");
    banco.Ligar();
    finalizar(9, dfEstornaParcela);
    // Title 2 is the one registered online. The others were never registered or went by
    // remittance, so the bank isn't asked about them.
    EXPECT_EQ(banco.baixas, (QList<qint64>{2}));
    exec(T("update CRECEBER set REGISTRO_STATUS = 'B' where CODIGO = 2"));
    exec(T("update CRECEBER set REGISTRO_STATUS = 'R' where CODIGO = 4")); // registered again meanwhile

    // The bank refuses the boleto with the abated value: nothing is reversed.
    banco.recusados = {4};
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(9); }),
              T("O boleto da parcela 50/4 está registrado no banco com o valor abatido, e a baixa dele não foi "
                "confirmada:\r\nBoleto ja pago\r\n\r\nO estorno NÃO foi feito (nada foi gravado). Resolva no banco e "
                "estorne de novo."));
    EXPECT_EQ(situacao(), T("F"));

    banco.recusados.clear();
    // Now 50/4 has no registration on record, so it falls to the last kind of warning, about a
    // boleto that may have been printed after the return.
    exec(T("update CRECEBER set REGISTRO_STATUS = null where CODIGO = 4"));
    EXPECT_EQ(
        c.CancelarDevolucaoVenda(9),
        T("\r\nEstoque revertido.\r\nAbatimento revertido nas parcelas: R$100,00"
          "\r\nATENÇÃO: a parcela 50/1 voltou a dever R$30,00 e já tem recebimento: o boleto do F7 sai pelo valor "
          "da parcela (R$50,00), não pelo saldo. Cobre os R$30,00 à parte."
          "\r\nATENÇÃO: a parcela 50/2 voltou a dever R$40,00 e está sem boleto vivo no banco: emita outro pelo "
          "F7 do Contas a Receber."
          "\r\nATENÇÃO: a parcela 50/3 voltou a dever R$30,00 e foi em remessa ao banco: confira no banco o valor "
          "do boleto dela."
          "\r\nATENÇÃO: a parcela 50/4 voltou a dever R$20,00: se o boleto dela foi impresso depois da "
          "devolução, ele cobra o valor abatido -- emita outro pelo F7 do Contas a Receber."));
    // Balances return to what they were before the return, not to the full value: 50/1 had
    // received 20.00 of its 50.00, so it owes 30.00 again and goes back to P, while the others go
    // back to A.
    EXPECT_EQ(texto(T("select list(VL_RESTANTE || SITUACAO, ' ') from (select * from CRECEBER order by CODIGO)")),
              T("30.00P 40.00A 30.00A 20.00A"));
    EXPECT_EQ(linhas(T("DEVOLUCAO_ABATIMENTO")), 0);
}

// A returned serial number is sold again before the reversal. Reversing would take back a unit
// that now belongs to sale 60, so the whole reversal has to fail.
TEST_F(DevolucaoVenda, SerieRevendidaDesfazOEstorno)
{
    exec(T("insert into PRODUTO (CODIGO, DESCRICAO, SERIAL, QTD_ATUAL) values (50, 'CELULAR', 'S', 0)"));
    exec(T("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE) values (1, 50, 'SN1')"));
    // The sale leaves F while its second item is added and returns to it afterwards, the same
    // order as in SetUp: items first, F last.
    exec(T("update VENDAS_MASTER set SITUACAO = 'X'"));
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_SERIAL, QTD, TOTAL, SITUACAO) values "
           "(2, 50, 2, 50, 1, 1, 10, 'X')"));
    exec(T("update VENDAS_MASTER set SITUACAO = 'F'"));
    exec(T("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, PRECO, TOTAL, FK_DEVOLUCAO_ITEM) "
           "values (2, 9, 50, 1, 10, 10, 2)"));
    finalizar(9, dfGeraCredito);
    exec(T("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (60, 'X')"));
    // Sale 60 takes the same serial, SN1. It is still in X and not F, and that already counts as
    // sold again.
    exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, ID_SERIAL, QTD, SITUACAO) values (3, 60, 1, "
           "50, 1, 1, 'X')"));
    EXPECT_EQ(falha([&] { c.CancelarDevolucaoVenda(9); }),
              T("Estorno NAO aplicado (nenhum dado foi gravado): A série SN1 foi vendida de novo depois da devolução "
                "(venda 60). Cancele essa venda antes de estornar a devolução."));
    EXPECT_EQ(situacao(), T("F"));
    // This is product 100, the other item of the same return. Its unit is still in stock, so the
    // reversal left no part of itself behind.
    EXPECT_EQ(estoque(), T("1.000"));
    EXPECT_EQ(linhas(T("CLIENTE_CREDITO")), 1);
}

} // namespace
