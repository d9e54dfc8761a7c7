// Concluding the payment over a store database: the checks in their order, the customer's
// debts and credit (without this sale's own earlier rows), the finance of every kind of line,
// its check, and the reversal of a conclusion that stopped.

#include "FechaVendaDeTeste.h"
#include "ModuloDeTeste.h"
#include "checkout/uFinanceiroVenda.h"
#include "checkout/uParcelasCR.h"
#include "checkout/uPixDaVenda.h"
#include "checkout/uTelaDePagamento.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>
#include <QDir>
#include <QFile>

using namespace kalvo;
using teste::M;
using L = teste::LojaDoFechamento;
using Fim = TFechaVenda::TFimDaConclusao;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// Each value is the CODIGO of a FORMA_PAGAMENTO row that SetUp inserts with the number written out
// in the SQL, so a change here must be made there as well.
enum : int { kCarteira = 8, kVale = 9, kNotinha = 10, kDeposito = 11, kCreditoCliente = 12, kOperadora = 13,
             kCreditoCaixa = 14, kDepositoSemNome = 15 };

// Two paths lead to the same store database: `direto` is the test's own connection, which prepares
// rows and reads results, and `dados` is the application's module, which the conclusion works
// through. `tela` stands in for the payment page: it gives the operator's scripted answers and
// records what was shown or asked. A test therefore writes rows, calls Concluir and compares three
// things: the returned page, the records in `tela` and the rows left behind.
class Conclusao : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        L::Semear(direto);
        // Sale 10 has one item and a total of 80, which is the sum the payment lines of most tests
        // add up to. The company starts with a discount limit of 10, a term of 30 days and card
        // receivables switched off; tests that need something else change it themselves.
        const char* loja[] = {
            "update EMPRESA set ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, ID_PLANO_TAXA_CARTAO = 8, PRAZO_MAXIMO = 30, "
            "LANCAR_CARTAO_CR = 'N', DESCONTO_MAXIMO = 10 where CODIGO = 1",
            "insert into VENDEDORES (CODIGO, NOME) values (5, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO) values (3, 'OPERADORA DE CARTAO')",
            "update VENDAS_MASTER set FK_VENDEDOR = 5 where CODIGO = 10",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, PARCELAS, INTERVALO) "
            "values (8, 'CARTEIRA', 'F', 'S', 'R', 3, 30)",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (9, 'VALE TROCA', 'V', 'S', 'T')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (10, 'NOTINHA', 'N', 'S', 'C')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (11, 'DEPOSITO', 'O', 'S', 'D')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, USA_CREDITO_CLIENTE) "
            "values (12, 'CREDITO LOJA', 'X', 'S', 'X', 'S')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, PARCELAS, INTERVALO, FK_PESSOA, USA_TEF) "
            "values (13, 'CARTAO LOJA', 'C', 'S', 'R', 2, 30, 3, 'N')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, PARCELAS, INTERVALO, TAXA, USA_TEF) "
            "values (14, 'VISA', 'C', 'S', 'R', 1, 30, 0, 'N')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (15, null, 'O', 'S', 'D')",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, TOTAL) "
            "values (1, 10, 1, 1, 1, 80, 0, 0, 80)",
            "update VENDAS_MASTER set SUBTOTAL = 80, TOTAL = 80 where CODIGO = 10",
        };
        for (const char* s : loja)
            exec(T(s));
        // The terminal is registered under the name of the machine running the test, because that
        // is how the conclusion finds its row. Without it every conclusion at the cash desk would
        // end in "Terminal não cadastrado!".
        exec(T("insert into VENDAS_TERMINAIS (NOME, FLAG, USA_TEF, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6, EXIBE_F7) "
               "values ('%1', 'S', 'N', 'N', 'S', 'S', 'S', 'N')").arg(TDados::Getcomputer()));
        // Opened after the seeding, so the module starts from the finished settings. A test that
        // changes EMPRESA later may have to reopen qryEmpresa before the module sees the change.
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        // Makes this a cash desk, where payment is checked and finance is written. With false the
        // sale is only a pre-sale and goes to the outcome unpaid.
        dados->TerminalCaixa = true;
        // The instalments screen as the operator confirms it at once.
        tela.parcelas = [this](const TParcelamentoCR& p) {
            // The request is recorded, then real instalments are generated, and true means the
            // operator confirmed. Tests replace this function to cancel before or after
            // generating.
            parcelamentos.push_back(p);
            GerarParcelasCR(*dados, p);
            return true;
        };
    }
    void TearDown() override
    {
        // Tests put lambdas here that refer to their own locals, which are gone by now, so the
        // global is emptied before anything else runs.
        LigacoesPixDaVenda() = {};
        fv.reset();
        // The global pointer is cleared before the module it points at is destroyed. The
        // connections are closed before the database goes, and the folder is removed last.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }

    void exec(const QString& sql) { teste::Executar(direto, sql); }
    db::Valor ler(const QString& sql) { return teste::Ler(direto, sql); }
    qint64 contar(const char* sql) { return ler(T(sql)).comoInteiro(); }
    int log(const char* texto) { return teste::LinhasDoLog(T("Fechamento"), T(texto)); }
    // Amounts are pasted into the SQL as text, so they need a decimal point, as in "79.99". The
    // test picks the code itself, which lets it read or change the row later; reusing a code
    // requires deleting the old row first.
    void Linha(int codigo, int forma, const char* tipo, const char* valor, const char* troco = "0")
    {
        exec(T("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO, FEZ_TEF) "
               "values (%1, 10, %2, '%3', %4, %5, 'N')")
                 .arg(codigo)
                 .arg(forma)
                 .arg(T(tipo), T(valor), T(troco)));
    }
    void Cliente(int codigo) { exec(T("update VENDAS_MASTER set ID_CLIENTE = %1 where CODIGO = 10").arg(codigo)); }
    // Replaces the open screen, and with it everything that screen remembered, such as a PIX
    // already received.
    TFechaVenda& Abrir()
    {
        fv = std::make_unique<TFechaVenda>(tela, L::kVenda);
        return *fv;
    }
    // Keeps the open screen if there is one, so a second call is the operator concluding again on
    // the same page. Tests that need a fresh screen reset `fv` before calling.
    Fim Concluir() { return (fv ? *fv : Abrir()).btnConcluirClick(); }
    // Every finance row of the sale.
    qint64 financeiro()
    {
        // Adds up four counts in a single row, rdb$database being Firebird's one-row table. The
        // tests take zero as proof that nothing was left behind, so a new finance table must be
        // added here or its leftovers would go unnoticed. The sale's column is spelled FKVENDA in
        // two of the tables and FK_VENDA in the others.
        return contar("select (select count(*) from CAIXA where FKVENDA = 10) + (select count(*) from CRECEBER where "
                      "FK_VENDA = 10) + (select count(*) from PESSOA_CONTA where FKVENDA = 10) + (select count(*) from "
                      "CLIENTE_CREDITO where FK_VENDA = 10) from rdb$database");
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    teste::TelaDePagamentoDeTeste tela;
    std::unique_ptr<TFechaVenda> fv;
    std::vector<TParcelamentoCR> parcelamentos;
};

TEST_F(Conclusao, CabecalhoClienteAntesDoVendedor)
{
    // With both missing, only the customer is reported: the check stops at the first gap, so the
    // operator gets a single message per attempt.
    const struct {
        const char* cliente;
        const char* vendedor;
        const char* aviso;
    } casos[] = {
        {"null", "null", "Selecione um cliente!"},
        {"1", "null", "Selecione um vendedor!"},
        {"null", "5", "Selecione um cliente!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        exec(T("update VENDAS_MASTER set ID_CLIENTE = %1, FK_VENDEDOR = %2 where CODIGO = 10").arg(T(c.cliente), T(c.vendedor)));
        tela.avisos.clear();
        fv.reset();
        // The sale is paid in full, which leaves the header as the only thing that can stop it.
        Linha(1, L::kDinheiro, "D", "80");
        EXPECT_EQ(Concluir(), Fim::Pagamento);
        ASSERT_EQ(tela.avisos.size(), 1u);
        EXPECT_EQ(tela.avisos[0].titulo, T("Falta preencher"));
        EXPECT_EQ(tela.avisos[0].texto, T(c.aviso));
        // After a refusal the button has to work again, otherwise the operator could not correct
        // the sale and retry.
        EXPECT_TRUE(fv->ConcluirHabilitado());
        exec(T("delete from VENDAS_FPG"));
    }
}

TEST_F(Conclusao, DescontoMaximoPedeSupervisorSoAcima)
{
    const struct {
        const char* maximo;
        const char* percentual;
        bool pede;
    } casos[] = {
        {"0", "50", false},  // no limit
        {"10", "10", false}, // equal passes
        {"10", "10.01", true},
    };
    Linha(1, L::kDinheiro, "D", "80");
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.maximo) + " / " + c.percentual);
        exec(T("update EMPRESA set DESCONTO_MAXIMO = %1").arg(T(c.maximo)));
        exec(T("update VENDAS_MASTER set PERCENTUAL = %1 where CODIGO = 10").arg(T(c.percentual)));
        tela.motivos.clear();
        tela.desfechos.clear();
        fv.reset();
        const Fim fim = Concluir();
        // A reason is recorded only when the supervisor is called, so an empty list shows that the
        // discount passed without asking. A limit of 0 lets even 50 percent through, and 10.01
        // against 10 is the smallest excess tested.
        EXPECT_EQ(tela.motivos.size(), c.pede ? 1 : 0);
        // The supervisor refuses: the conclusion stops.
        EXPECT_EQ(fim, c.pede ? Fim::Pagamento : Fim::Desfecho);
        if (c.pede)
            EXPECT_EQ(tela.motivos[0], T("Dar desconto acima do máximo permitido."));
    }
}

TEST_F(Conclusao, SomaDoPagamento)
{
    // The total is 80. Cash of 100 leaves 20 of change, which is stored in the sale and in the
    // payment line. The same 100 on debit is refused, since change is given only from cash, and
    // 79.99 is short by one cent.
    const struct {
        int forma;
        const char* tipo;
        const char* valor;
        const char* aviso; // empty: concluded
    } casos[] = {
        {L::kDinheiro, "D", "100", ""},
        {L::kDebito, "E", "100", "Não exite troco para outras Especies!!!"},
        {L::kDinheiro, "D", "79.99", "Total do pagamento menor que Total da Venda!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        exec(T("delete from VENDAS_FPG"));
        Linha(1, c.forma, c.tipo, c.valor);
        tela.avisos.clear();
        fv.reset();
        const Fim fim = Concluir();
        if (*c.aviso) {
            EXPECT_EQ(fim, Fim::Pagamento);
            ASSERT_FALSE(tela.avisos.empty());
            EXPECT_EQ(tela.avisos.back().texto, T(c.aviso));
        } else {
            EXPECT_EQ(fim, Fim::Desfecho) << tela.falhas.join(u'|').toStdString();
            EXPECT_EQ(fv->Venda().Troco, M("20"));
            EXPECT_EQ(ler(T("select TROCO from VENDAS_FPG where CODIGO = 1")).comoMoeda(), M("20"));
        }
    }
    EXPECT_GE(log("pagamento barrado"), 1);
}

TEST_F(Conclusao, PreVendaVaiDiretoAoDesfecho)
{
    dados->TerminalCaixa = false; // nothing paid, yet no refusal
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    ASSERT_EQ(tela.desfechos.size(), 1u);
    EXPECT_TRUE(tela.desfechos[0].PreVenda);
    // The optional has three states. A pre-sale needs a value that is present and false, which
    // differs from the empty one expected when the terminal starts the NFC-e itself.
    EXPECT_EQ(tela.desfechos[0].NFCeOnline, std::optional<bool>(false));
    EXPECT_TRUE(tela.avisos.empty());
    EXPECT_EQ(financeiro(), 0);
}

TEST_F(Conclusao, DesfechoPeloTerminal)
{
    Linha(1, L::kDinheiro, "D", "80");
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    ASSERT_EQ(tela.desfechos.size(), 1u);
    // The expected flags rest on the terminal row from SetUp: "N" for F3, F7 and USA_TEF, "S" for
    // F4 to F6.
    const TDesfecho& d = tela.desfechos[0];
    EXPECT_EQ(d.NFCeOnline, std::optional<bool>(true)); // F3 "N": F4 decides
    EXPECT_TRUE(d.Pedido);
    EXPECT_TRUE(d.Finalizar);
    EXPECT_FALSE(d.NFeOnline);
    EXPECT_EQ(d.TefDisponivel, T("N"));
    EXPECT_EQ(tela.nfceIniciadas, 0);
    // A terminal flagged "N" starts the NFC-e at once; a missing terminal row stops.
    exec(T("update VENDAS_TERMINAIS set FLAG = 'N', EXIBE_F3 = 'S'"));
    // The screen is the same as before, so this also shows that the terminal row is read again at
    // each conclusion.
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    EXPECT_EQ(tela.nfceIniciadas, 1);
    EXPECT_FALSE(tela.desfechos.back().NFCeOnline.has_value());
    exec(T("delete from VENDAS_TERMINAIS"));
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().texto, T("Terminal não cadastrado!"));
}

TEST_F(Conclusao, DocumentoDoConsumidorFalha)
{
    // One cent above the 10.000,00 named in the message. Item, header and payment are raised
    // together, so the sums still agree and only the missing document can stop the sale.
    exec(T("update VENDAS_DETALHE set VALOR_ITEM = 10000.01, TOTAL = 10000.01"));
    exec(T("update VENDAS_MASTER set SUBTOTAL = 10000.01, TOTAL = 10000.01 where CODIGO = 10"));
    Linha(1, L::kDinheiro, "D", "10000.01");
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    ASSERT_EQ(tela.falhas.size(), 1);
    EXPECT_TRUE(tela.falhas[0].startsWith(T("Informe o CPF/CNPJ do consumidor: acima de R$ 10.000,00"))) << tela.falhas[0].toStdString();
    EXPECT_EQ(tela.focosNoDocumento, 1);
    EXPECT_TRUE(fv->ConcluirHabilitado());
}

TEST_F(Conclusao, ParcelasVencidasPedemSupervisor)
{
    Cliente(2);
    Linha(1, kCarteira, "F", "80");
    // The receivable fell due three days ago and belongs to sale 77; a row of sale 10 would count
    // as this sale's own and not as an old debt.
    exec(T("insert into CRECEBER (CODIGO, FKCLIENTE, VALOR, VL_RESTANTE, DTVENCIMENTO, SITUACAO, FK_VENDA) "
           "values (900, 2, 50, 50, current_date - 3, 'A', 77)"));
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().texto, T("ATENÇÃO! Existem parcelas em atraso!"));
    EXPECT_EQ(tela.motivos, QStringList{T("Concluir a venda com parcelas em atraso no nome do cliente.")});
    EXPECT_EQ(financeiro(), 0);
    // The supervisor at the keyboard is asked instead, and "Sim" goes on.
    dados->eSupervisor = true;
    tela.confirma = true;
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    EXPECT_EQ(tela.perguntas.back(), T("Deseja continuar a venda?"));
    // The default consumer buying on credit is a failure.
    Cliente(1);
    // The supervisor flag and the "Sim" are still set, so neither gets the default consumer past
    // this check.
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.falhas.back(), T("Selecione o CLIENTE!"));
}

TEST_F(Conclusao, NotinhaComDebitoAntigo)
{
    Cliente(2);
    Linha(1, kNotinha, "N", "80");
    // 120.00 sold on the tab two months ago, nothing paid since.
    exec(T("insert into PESSOA_CONTA (CODIGO, FKPESSOA, FKVENDA, DATA_EMISSAO, ENTRADA, SAIDA) "
           "values (500, 2, 77, current_date - 60, 0, 120)"));
    // Sixty days is past the company's term of 30, so the whole 120.00 is reported as overdue and
    // a supervisor is asked for.
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().texto,
              T("ATENÇÃO! EXISTEM DÉBITOS A MAIS DE 30 DIAS\rEM NOME DESTE CLIENTE.\rTOTAL DO DÉBITO ....:120,00"));
    EXPECT_EQ(tela.motivos.back(), T("Concluir a venda com o cliente tendo débito em aberto."));
    // A payment within the term lets the sale through; the tab row comes with it.
    exec(T("insert into PESSOA_CONTA (CODIGO, FKPESSOA, DATA_EMISSAO, ENTRADA, SAIDA) values (501, 2, current_date - 2, 10, 0)"));
    // After the payment of 10 the customer still owes 110, yet the sale passes: what counts is a
    // payment inside the 30 days, not a settled balance.
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'|').toStdString();
    EXPECT_EQ(ler(T("select SAIDA from PESSOA_CONTA where FKVENDA = 10")).comoMoeda(), M("80"));
    // The two columns are joined to check them in one read: the leading "S" is BLOQUEADO, and the
    // rest is the history text.
    EXPECT_EQ(ler(T("select BLOQUEADO || HISTORICO from PESSOA_CONTA where FKVENDA = 10")).comoTexto(), T("SREF.A VENDA Nº10"));
    // Without a term in the company the tab is refused.
    exec(T("update EMPRESA set PRAZO_MAXIMO = null"));
    // An empty term is treated as a setting to be filled in, not as zero days or as no limit.
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().titulo, T("Falta preencher"));
}

TEST_F(Conclusao, LimiteDeCreditoSemAsLinhasDestaVenda)
{
    Cliente(2);
    exec(T("update EMPRESA set CHECA_LIMITE = 'S'"));
    exec(T("update PESSOA set LIMITE = 100 where CODIGO = 2"));
    // This debt of 30 from another sale plus the 80 of this one makes 110, above the limit of 100.
    // With the limit raised to 110 the sum is equal to it and passes.
    exec(T("insert into CRECEBER (CODIGO, FKCLIENTE, VALOR, VL_RESTANTE, DTVENCIMENTO, SITUACAO, FK_VENDA) "
           "values (900, 2, 30, 30, current_date + 10, 'A', 77)"));
    Linha(1, kCarteira, "F", "80");
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().texto,
              T("ATENÇÃO! VENDA À PRAZO ACIMA DO LIMITE PERMITIDO P/ O CLIENTE\rLIMITE DO CLIENTE....:100,00\r"
                "TOTAL DE DÉBITOS ....:30,00\rTOTAL DA VENDA ......:80,00\rTOTAL................:110,00"));
    EXPECT_GE(log("pagamento barrado"), 1);
    // Within the limit it concludes; Esc from the outcome page and F10 again: this sale's own
    // 80.00 of receivables are not a debt of the customer.
    exec(T("update PESSOA set LIMITE = 110 where CODIGO = 2"));
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    // The CARTEIRA form is set to three instalments, so the 80 becomes three rows.
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 10"), 3);
    // Counting this sale's own receivables would give 30 + 80 + 80 = 190 against a limit of 110
    // and refuse it. The count must also stay at three: the old instalments are replaced, not
    // added to.
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.textosDosAvisos().join(u'|').toStdString();
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 10"), 3);
}

TEST_F(Conclusao, CreditoDoClienteUsadoEDevolvido)
{
    Cliente(2);
    // A "G" row gives the customer 50 of credit; the conclusion takes it through a "U" row tied to
    // the sale. The credit of 50 and the cash of 30 cover the total of 80.
    exec(T("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, TIPO, VALOR) values (1, 2, 'G', 50)"));
    Linha(1, kCreditoCliente, "X", "50");
    Linha(2, L::kDinheiro, "D", "30");
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'|').toStdString();
    EXPECT_EQ(ler(T("select sum(VALOR) from CLIENTE_CREDITO where FK_VENDA = 10 and TIPO = 'U'")).comoMoeda(), M("50"));
    // Again: the credit this sale took counts as available, and one "U" row stays.
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.textosDosAvisos().join(u'|').toStdString();
    EXPECT_EQ(contar("select count(*) from CLIENTE_CREDITO where FK_VENDA = 10"), 1);
    // Leaving the screen gives the credit back.
    fv->EstornarAoSair();
    EXPECT_EQ(contar("select count(*) from CLIENTE_CREDITO where FK_VENDA = 10"), 0);
    // More than the balance: refused with the balance.
    exec(T("update VENDAS_FPG set VALOR = 50.01 where CODIGO = 1"));
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.avisos.back().texto,
              T("Saldo de credito do cliente insuficiente!\r\nSaldo disponivel: R$50,00\r\nValor informado..: R$50,01"));
    // The default consumer cannot use credit.
    Cliente(1);
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_TRUE(tela.avisos.back().texto.startsWith(T("CREDITO DE CLIENTE exige cliente identificado")));
}

TEST_F(Conclusao, FinanceiroDeCadaDestino)
{
    Cliente(2);
    exec(T("update VENDAS_DETALHE set VALOR_ITEM = 300, TOTAL = 300"));
    exec(T("update VENDAS_MASTER set SUBTOTAL = 300, TOTAL = 300 where CODIGO = 10"));
    // The five lines add up to 300, and each kind has its own destination: vouchers go to the
    // exchange total, the tab to the customer's account, and card and CARTEIRA to receivables.
    Linha(1, kVale, "V", "20");
    Linha(2, kVale, "V", "30");
    Linha(3, kNotinha, "N", "50");
    Linha(4, kOperadora, "C", "100");
    Linha(5, kCarteira, "F", "100");
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'|').toStdString();
    EXPECT_EQ(ler(T("select TOTAL_TROCA from VENDAS_MASTER where CODIGO = 10")).comoMoeda(), M("50"));
    // The exchange event once per voucher line, each with the sale's voucher total.
    EXPECT_EQ(contar("select count(*) from AUDITORIA_KALVO where FK_VENDA = 10 and EVENTO = 'TROCA'"), 2);
    EXPECT_EQ(ler(T("select SAIDA from PESSOA_CONTA where FKVENDA = 10")).comoMoeda(), M("50"));
    // The card operator owes the card's receivables; the customer the rest.
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 10 and CARTAO = 'C' and FKCLIENTE = 3"), 2);
    EXPECT_EQ(contar("select count(*) from CRECEBER where FK_VENDA = 10 and CARTAO = 'F' and FKCLIENTE = 2 "
                     "and ID_VENDEDOR = 5"), 3);
    // The instalments screen opens once for each of the two forms that generate receivables, with
    // the card first.
    ASSERT_EQ(parcelamentos.size(), 2u);
    EXPECT_EQ(parcelamentos[0].Letra, u'C'); // by kind letter
    // Taken as a baseline: the second conclusion must remove the earlier rows before writing its
    // own, or this count would grow. For the same reason the exchange total has to stay at 50 and
    // not become 100.
    const qint64 linhas = financeiro();
    // Concluding again leaves one set.
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    EXPECT_EQ(financeiro(), linhas);
    EXPECT_EQ(ler(T("select TOTAL_TROCA from VENDAS_MASTER where CODIGO = 10")).comoMoeda(), M("50"));
}

TEST_F(Conclusao, RecebivelQueFaltaFalha)
{
    // The instalments screen closed before generating: the check names the form. A card line
    // booked into the cash book before it does not end the check.
    exec(T("update EMPRESA set LANCAR_CARTAO_CR = 'S'"));
    dados->qryEmpresa().fechar(); // the company's settings as the module reads them again
    dados->qryEmpresa().abrir();
    Cliente(2);
    Linha(1, kCreditoCaixa, "C", "30");
    Linha(2, kCarteira, "F", "50");
    // Nothing was generated, so the answer false is reported as missing receivables and names the
    // form.
    tela.parcelas = [](const TParcelamentoCR&) { return false; };
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.falhas, QStringList{T("Não foi gerado CARTEIRA [CONTAS RECEBER]")});
    EXPECT_EQ(financeiro(), 0); // the card rows went back too
    // Cancelled after generating: back on the payment page without a message, nothing left.
    tela.falhas.clear();
    // The answer is false again, but this time the rows exist. That is taken as the operator's own
    // cancellation, so no message is due; the generated rows still have to be removed.
    tela.parcelas = [this](const TParcelamentoCR& p) {
        GerarParcelasCR(*dados, p);
        return false;
    };
    // `tela` keeps the notices of the earlier attempt, so their number is compared before and
    // after instead of expecting an empty list.
    const auto avisos = tela.avisos.size();
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_TRUE(tela.falhas.isEmpty());
    EXPECT_EQ(tela.avisos.size(), avisos);
    // A cancelled conclusion must not leave the request to print behind.
    EXPECT_FALSE(dados->vChamaImpressao);
    EXPECT_EQ(financeiro(), 0);
}

TEST_F(Conclusao, FalhaNoMeioNaoDeixaFinanceiro)
{
    Cliente(2);
    Linha(1, kNotinha, "N", "30");
    Linha(2, kCarteira, "F", "50");
    // The function runs inside the conclusion, once the finance is written. Checking there that
    // rows exist gives the later zero its meaning: they were taken back, not never written. It is
    // set on the screen that Abrir returned, which Concluir then reuses.
    Abrir().depoisDoFinanceiro = [this] {
        ASSERT_GT(financeiro(), 0);
        throw Exception(T("disco cheio"));
    };
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.falhas, QStringList{T("disco cheio")});
    EXPECT_EQ(financeiro(), 0);
    EXPECT_TRUE(fv->ConcluirHabilitado());
}

TEST_F(Conclusao, PixECartaoQueNaoConcluem)
{
    // A PIX not received and a TEF that did not conclude both stop, without their finance.
    Cliente(2);
    Linha(1, L::kPix, "I", "30");
    Linha(2, kNotinha, "N", "50");
    int cobrancasPix = 0;
    LigacoesPixDaVenda().ConfiguracaoValida = [](int, QString&) { return true; };
    // The comma expression counts the call and then answers false, meaning the PIX was not
    // received.
    LigacoesPixDaVenda().CobrarDinamico = [&](const TCobrancaPixDaVenda&) { return ++cobrancasPix, false; };
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(cobrancasPix, 1);
    EXPECT_EQ(tela.falhas, QStringList{T("PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!")});
    // The sale must keep the situation it had, so that it can be concluded again.
    EXPECT_EQ(ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = 10")).comoTexto(), T("X"));
    EXPECT_EQ(financeiro(), 0);
    EXPECT_EQ(log("PIX nao recebido"), 1);
    // Turns the PIX line into a card line while keeping its amount, so the sums stay valid;
    // together with the terminal's USA_TEF this moves the charge from the PIX window to the card
    // step.
    exec(T("update VENDAS_FPG set ID_FORMA = 2, TIPO = 'C' where CODIGO = 1"));
    exec(T("update VENDAS_TERMINAIS set USA_TEF = 'S'"));
    tela.cartoesConcluem = false;
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(tela.cobrancasCartao, 1);
    EXPECT_EQ(financeiro(), 0);
    EXPECT_GE(log("pagamento barrado"), 1);
    // Concluded with TRANSMITIR_CARTAO_AUTO: the NFC-e starts.
    exec(T("update EMPRESA set TRANSMITIR_CARTAO_AUTO = 'S'"));
    tela.cartoesConcluem = true;
    EXPECT_EQ(Concluir(), Fim::Desfecho);
    EXPECT_EQ(tela.nfceIniciadas, 1);
}

TEST(DocumentoDoPix, SoCpfOuCnpjValidos)
{
    // A valid document needs 11 or 14 digits and matching check digits. For 123456789 the weighted
    // sum is 210, which leaves 1 when divided by 11 and gives the digit 0; the second sum, 255,
    // leaves 2 and gives 9. So "09" is accepted and "00" is not. Separators are stripped whether
    // or not the number is valid.
    const struct {
        const char* doc;
        bool valido;
        const char* digitos;
    } casos[] = {
        {"123.456.789-09", true, "12345678909"},
        {"12345678909", true, "12345678909"},
        {"11.222.333/0001-81", true, "11222333000181"},
        {"(11) 2222-3333", false, "1122223333"}, // 10 digits
        {"1234567890", false, "1234567890"},
        {"12345678900", false, "12345678900"}, // wrong check digits
        {"", false, ""},
        {" - ", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(DocumentoValido(T(c.doc)), c.valido);
        EXPECT_EQ(DocumentoSemSeparadores(T(c.doc)), T(c.digitos));
    }
}

// The PIX charge before the conclusion goes on: what the window is given, a line on a TEF form
// left to the card, a valid configuration first, once per screen, and provider 5 without its
// window.
TEST_F(Conclusao, CobrancaPixDaVenda)
{
    // The blanks around the 7 are deliberate: the provider must still reach the window as the
    // number 7.
    exec(T("update EMPRESA set API_PIX_BANCO = ' 7 ' where CODIGO = 1"));
    Cliente(2);
    std::vector<TCobrancaPixDaVenda> vistas;
    QList<int> bancos;
    QString recusa;
    // `recusa` works as the switch for the whole test: while empty, the configuration is valid,
    // and any text becomes the reason for refusing it. `bancos` keeps the providers that were
    // asked about.
    LigacoesPixDaVenda().ConfiguracaoValida = [&](int b, QString& m) {
        bancos << b;
        m = recusa;
        return recusa.isEmpty();
    };
    LigacoesPixDaVenda().CobrarDinamico = [&](const TCobrancaPixDaVenda& c) {
        vistas.push_back(c);
        return true;
    };

    Linha(1, L::kCredito, "I", "80"); // a PIX line on a form that uses TEF
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'\n').toStdString();
    EXPECT_TRUE(vistas.empty());

    exec(T("delete from VENDAS_FPG"));
    Linha(1, L::kPix, "I", "50");
    Linha(2, L::kPix, "I", "30");
    const struct {
        const char* cpfNota;
        const char* doc;
        // Document and name go together: unless CPF_NOTA is valid, both are left blank, and the
        // charge goes ahead without them. Both PIX lines are charged in one window, 50 + 30 = 80.
        const char* nome;
    } documentos[] = {
        {"1234567890", "", ""},
        {"123.456.789-09", "12345678909", "CLIENTE"},
        {"12345678900", "", ""},
        {"", "", ""},
    };
    for (const auto& d : documentos) {
        SCOPED_TRACE(d.cpfNota);
        exec(T("update VENDAS_MASTER set CPF_NOTA = '%1' where CODIGO = 10").arg(T(d.cpfNota)));
        // A screen remembers that its PIX was received and would not open the window again, so
        // each document needs a new one.
        fv.reset();
        EXPECT_TRUE(Abrir().CobrarPix());
        ASSERT_FALSE(vistas.empty());
        const TCobrancaPixDaVenda& c = vistas.back();
        EXPECT_EQ(c.sDoc, T(d.doc));
        EXPECT_EQ(c.sNome, T(d.nome));
        EXPECT_EQ(c.rValorTotalPix, M("80"));
        EXPECT_EQ(c.iCodVenda, 10);
        EXPECT_EQ(c.iBanco, 7);
        EXPECT_EQ(c.sDescricao, T("Referente a Venda Num: 10"));
    }
    // Received on this screen: the conclusion does not charge it again.
    const size_t cobradas = vistas.size();
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'\n').toStdString();
    EXPECT_EQ(vistas.size(), cobradas);
    // Each of the four documents was received once and logged once; the conclusion in between
    // added neither a window nor a log line.
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("PIX recebido")), int(cobradas));

    const struct {
        const char* banco;
        bool ligado;
        const char* recusa; // of the configuration
        const char* falha;
    } falhas[] = {
        {"7", true, "Informe a chave PIX.", "Informe a chave PIX."},
        {"5", true, "", "PIX ainda não está disponível neste caixa."},
        {"7", false, "", "PIX ainda não está disponível neste caixa."},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.falha);
        exec(T("update EMPRESA set API_PIX_BANCO = '%1' where CODIGO = 1").arg(T(f.banco)));
        // The hooks are not restored afterwards, so this case has to come last in the table.
        if (!f.ligado)
            LigacoesPixDaVenda() = {};
        recusa = T(f.recusa);
        bancos.clear();
        tela.falhas.clear();
        fv.reset();
        EXPECT_EQ(Concluir(), Fim::Pagamento);
        EXPECT_EQ(tela.falhas, QStringList{T(f.falha)});
        EXPECT_EQ(vistas.size(), cobradas); // no window opened
        // Provider 5 does not pass through the configuration check of the dynamic charge. That is
        // also why only the refused key leaves the log line counted after the loop.
        EXPECT_FALSE(bancos.contains(5));
        EXPECT_EQ(financeiro(), 0);
    }
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("PIX sem configuracao valida")), 1);
}

// Provider 5: the static code window with the sale's PIX total; its picture removed whatever the
// window did; not received stops the conclusion with the sale open; received, never asked again.
TEST_F(Conclusao, PixEstaticoDaVenda)
{
    exec(T("update EMPRESA set API_PIX_BANCO = 5 where CODIGO = 1"));
    Cliente(2);
    // The window must ask for 50 + 20 = 70. The remaining 10 belongs to the card form and only
    // brings the payment up to the total of 80.
    Linha(1, L::kPix, "I", "50");
    Linha(2, L::kPix, "I", "20");
    Linha(3, L::kCredito, "I", "10"); // on a TEF form: not this window's
    std::vector<TPixEstaticoDaVenda> vistas;
    enum Saida { Recusa, Falha, Recebido };
    Saida saida = Recusa;
    const QString png = pasta->arquivo(T("img/QrCode.png"));
    // Plays the static code window: it receives the path, creates the picture there, and then
    // refuses, throws or confirms according to `saida`. Because the file really exists in all
    // three outcomes, its absence afterwards proves that the caller removed it, even when an
    // exception passed through.
    LigacoesPixDaVenda().CobrarEstatico = [&](const TPixEstaticoDaVenda& p, QString& arquivo) {
        vistas.push_back(p);
        EXPECT_EQ(arquivo, png);
        QDir().mkpath(pasta->arquivo(T("img")));
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (saida == Falha)
            throw Exception(T("Falha ao carregar QrCode"));
        return saida == Recebido;
    };
    const struct {
        Saida saida;
        const char* falha;
    } casos[] = {
        {Recusa, "PAGAMENTO PIX NÃO RECEBIDO, TENTE NOVAMENTE!"},
        {Falha, "Falha ao carregar QrCode"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.falha);
        saida = c.saida;
        tela.falhas.clear();
        // Both failures and the later success run on the same screen, so a failed attempt must not
        // mark the PIX as received.
        EXPECT_EQ(Concluir(), Fim::Pagamento);
        EXPECT_EQ(tela.falhas, QStringList{T(c.falha)});
        EXPECT_FALSE(QFile::exists(png));
        EXPECT_EQ(ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = 10")).comoTexto(), T("X"));
        EXPECT_EQ(financeiro(), 0);
    }
    // Only the refusal is logged as not received; the exception reports its own text and adds no
    // such line.
    EXPECT_EQ(log("PIX nao recebido"), 1);

    saida = Recebido;
    tela.falhas.clear();
    EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(png));
    // One window each for the refusal, the failure and the success. The sale's code is text in
    // this request, unlike the number used by the dynamic charge.
    ASSERT_EQ(vistas.size(), 3u);
    EXPECT_EQ(vistas.back().rValorTotalPix, M("70"));
    EXPECT_EQ(vistas.back().iCodVenda, T("10"));
    EXPECT_EQ(vistas.back().nVenda, T("PV10"));
    EXPECT_EQ(log("PIX recebido"), 1);
    // Concluded again on the same screen: the PIX already taken is not charged twice.
    EXPECT_TRUE(fv->CobrarPix());
    EXPECT_EQ(vistas.size(), 3u);
}

TEST_F(Conclusao, Deposito)
{
    const struct {
        int forma;
        const char* historico;
    } casos[] = {
        {kDeposito, "VENDA Nº10 - DEPOSITO"},
        {kDepositoSemNome, "VENDA Nº10 - DINHEIRO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.historico);
        exec(T("delete from VENDAS_FPG"));
        exec(T("delete from CAIXA"));
        // The line is worth 100 with 20 of change, so only 80 is to be deposited.
        Linha(1, c.forma, "O", "100", "20");
        exec(T("update VENDAS_DETALHE set VALOR_ITEM = 100, TOTAL = 100"));
        exec(T("update VENDAS_MASTER set SUBTOTAL = 100, TOTAL = 100 where CODIGO = 10"));
        std::vector<TDepositoDaLinha> vistos;
        // Stands for the deposit screen: it records the request and books it into account 21,
        // which the FKCONTA check below expects. It refers to `vistos`, which lives for one pass
        // of the loop, so the function must be replaced before any conclusion after the loop.
        tela.deposito = [&](const TDepositoDaLinha& p) {
            vistos.push_back(p);
            GravarDeposito(*dados, p, 21);
            return true;
        };
        fv.reset();
        EXPECT_EQ(Concluir(), Fim::Desfecho) << tela.falhas.join(u'|').toStdString();
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].Valor, M("80"));
        EXPECT_EQ(ler(T("select ENTRADA from CAIXA where FKVENDA = 10")).comoMoeda(), M("80"));
        EXPECT_EQ(ler(T("select TIPO_MOVIMENTO || '|' || FKCONTA || '|' || HISTORICO from CAIXA where FKVENDA = 10"))
                      .comoTexto(),
                  T("DP|21|") + T(c.historico));
    }
    // Cancelled: the conclusion stays on the payment page.
    tela.deposito = [](const TDepositoDaLinha&) { return false; };
    // The last pass left a deposit in the cash book. The new attempt removes it before asking, and
    // the cancellation writes nothing in its place.
    EXPECT_EQ(Concluir(), Fim::Pagamento);
    EXPECT_EQ(financeiro(), 0);
}

TEST_F(Conclusao, SairDepoisDeFecharMantemOFinanceiro)
{
    Cliente(2);
    Linha(1, kNotinha, "N", "80");
    ASSERT_EQ(Concluir(), Fim::Desfecho);
    // The order is the point here: once the sale is closed, leaving the screen no longer reverses
    // its finance, whereas leaving before closing gives everything back, as the customer's credit
    // test shows.
    fv->FecharVenda(T("N"));
    fv->EstornarAoSair();
    EXPECT_EQ(contar("select count(*) from PESSOA_CONTA where FKVENDA = 10"), 1);
}

} // namespace
