/*
 * Runs the sale, its hand-over to payment, hold and cancellation against real tables, in a store
 * database made anew for each test. One screen object stands behind the interfaces those units ask
 * for: they call it, it answers from its public fields and keeps counters and lists for the test
 * to check. SetUp builds from the bottom up, with seed rows before the data module and the sale
 * before the units that share it; TearDown goes back the other way. Tests write rows and read
 * results over a second connection, direto, so they see what the module has committed.
 */
#pragma once

// The sale with its hand-over, hold, cancellation and server side over a store database: a
// sale screen that answers as the test says, a payment screen that concludes or leaves, and
// local mode as a double.

#include "CaixaDeTeste.h"
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "ModuloDeTeste.h"
#include "TelaDeVendaDeTeste.h"
#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uCancelamentoDaVenda.h"
#include "sale/uEsperaDaVenda.h"
#include "sale/uPassagemAoPagamento.h"
#include "sale/uPrecoVenda.h"
#include "sale/uServidorNaTela.h"
#include "sale/uVendaKalvo.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace kalvo::teste {

inline QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The payment screen: records how it was prepared and what it found; concludes when told.
struct FechaVendaDeTeste : IFechaVenda {
    struct Registro {
        qint64 venda = 0;
        bool comPagamento = false, podeEditar = false, executou = false;
        QString telaAoExecutar;
        std::vector<QString> valoresAoExecutar; // the sale's payment lines when it opened
    };
    // Refers to the sale screen's own record, because the unit under test owns this payment screen
    // and may destroy it before the test looks at the results.
    Registro& r;
    // Copied at creation: changing the sale screen's flag from inside aoExecutar affects the next
    // payment screen, not this one.
    bool concluir;
    std::function<void()> aoExecutar;
    FechaVendaDeTeste(Registro& reg, bool c, std::function<void()> f) : r(reg), concluir(c), aoExecutar(std::move(f)) {}
    void AbrirVenda(qint64 venda) override { r.venda = venda; }
    void PrepararTela(bool c, bool p) override
    {
        r.comPagamento = c;
        r.podeEditar = p;
    }
    void Executar() override
    {
        r.executou = true;
        r.telaAoExecutar = Dados->tela;
        // Read through the module's own transaction, so payment lines it has not committed yet are
        // found too. AbrirVenda must come first, since it sets the sale filtered on here. The rows
        // are gathered before aoExecutar runs and may change them.
        db::Consulta q(Dados->Transacao(), QStringLiteral("select VALOR from VENDAS_FPG where VENDAS_MASTER = :V order by CODIGO"));
        q.param(QStringLiteral("V"), r.venda);
        for (q.executar(); !q.eof(); q.proximo())
            r.valoresAoExecutar.push_back(q.campo(0).comoMoeda().ToStringPonto(2));
        if (aoExecutar)
            aoExecutar();
    }
    bool vFinalizou() const override { return concluir; }
};

// Every side of the sale screen these units ask for.
struct TelaCompletaDeTeste : TelaDeVendaDeTeste, ITelaDoFechamento, ITelaDaEspera, ITelaDoCancelamento, ITelaDoServidor {
    // Payment screen.
    FechaVendaDeTeste::Registro pagamento;
    bool concluir = true;
    std::function<void()> aoPagar;
    int escurecimentos = 0, focosDaGrade = 0, telefoneFocado = 0;
    // Every payment screen of a test writes to the same record: a second opening overwrites the
    // flags but adds its payment lines after those of the first.
    std::unique_ptr<IFechaVenda> CriarFechaVenda() override
    {
        return std::make_unique<FechaVendaDeTeste>(pagamento, concluir, aoPagar);
    }
    // Only calls with true count; lifting the shade again leaves the number as it is.
    void Escurecer(bool e) override { escurecimentos += e ? 1 : 0; }
    void FocarTelefoneDelivery() override { ++telefoneFocado; }
    void FocarGradeDaAba() override { ++focosDaGrade; }

    // Dialogs: the answers in order; the questions recorded.
    struct Pergunta {
        QString titulo, texto, sim, nao;
    };
    std::vector<Pergunta> perguntas;
    std::vector<bool> respostas; // empty: "sim"
    // Answers are used up from the front, and once none are left the answer is yes. With {false,
    // true}, the first question gets no, the second yes and a third yes again.
    bool Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) override
    {
        perguntas.push_back({titulo, texto, sim, nao});
        if (respostas.empty())
            return true;
        const bool r = respostas.front();
        respostas.erase(respostas.begin());
        return r;
    }
    QStringList sucessos;
    void MostrarSucesso(const QString&, const QString& t) override { sucessos << t; }

    // Hold and import.
    bool responderTexto = true;
    QString textoProposto, textoDigitado = QStringLiteral("#keep");
    // The proposed text is kept before it can be overwritten. "#keep" leaves it as proposed, while
    // anything else, an empty text included, replaces it. The result comes from responderTexto
    // alone, so a refusal can still carry a changed text.
    bool PedirTexto(const QString&, const QString&, QString& texto) override
    {
        textoProposto = texto;
        if (textoDigitado != u"#keep")
            texto = textoDigitado;
        return responderTexto;
    }
    bool caixaAberto = true, abreNoFormulario = false;
    int aberturas = 0, importacoes = 0;
    bool CaixaDoUsuarioAberto() override { return caixaAberto; }
    // Stands for the whole visit to the form: abreNoFormulario decides what CaixaDoUsuarioAberto
    // answers afterwards, so by default the register is still closed.
    void AbrirCaixa() override
    {
        ++aberturas;
        caixaAberto = abreNoFormulario;
    }
    bool AbrirImportacao() override
    {
        ++importacoes;
        return false;
    }

    // Cancellation.
    QString motivo = QStringLiteral("cliente desistiu");
    QStringList motivosPedidos;
    int ofertasPix = 0;
    // 50 differs from the cashier's code 10, so a test can tell which of the two was recorded.
    bool Autorizar(const QString&) override
    {
        Dados->idSupervisorAutorizou = 50;
        return true;
    }
    // An empty motivo plays the user who gives no reason: the call returns false. The list keeps
    // the reasons answered, not the questions.
    bool PedirMotivo(const QString&, const QString&, QString& m) override
    {
        motivosPedidos << motivo;
        m = motivo;
        return !motivo.isEmpty();
    }
    void OferecerDevolucaoPix(qint64) override { ++ofertasPix; }

    // Server side.
    bool janelaLivre = true;
    QString entradaDoCaixa;
    std::vector<TPilula> pilulas;
    int fechamentosPeloServidor = 0;
    bool JanelaLivre() const override { return janelaLivre; }
    QString TextoDaEntradaDoCaixa() const override { return entradaDoCaixa; }
    void MostrarPilula(const TPilula& p, bool) override { pilulas.push_back(p); }
    void ConcluirFechamentoPeloServidor() override { ++fechamentosPeloServidor; }

    int Avisos(const QString& titulo) const
    {
        int n = 0;
        for (const auto& m : mensagens)
            n += m.titulo == titulo ? 1 : 0;
        return n;
    }
};

class Fechamento : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The price table cache does not belong to this fixture, so it is emptied at both ends;
        // prices cached from one test's database could otherwise reach the next.
        LimparCacheDeTabelaDePreco();
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // These rows must exist before the module opens. Company 1 is the one FazerDoModuloUmCaixa
        // selects, and person 1 is its default customer, which leaves 7 as a different one for
        // tests to use.
        const char* base[] = {
            "insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')",
            "insert into EMPRESA (CODIGO, FANTASIA, RAZAO, BLOQUEAR_ESTOQUE_NEGATIVO) values (1, 'Loja', 'Loja LTDA', 'N')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)",
            "insert into PESSOA (CODIGO, RAZAO) values (1, 'CONSUMIDOR FINAL')",
            "insert into PESSOA (CODIGO, RAZAO) values (7, 'MARIA')",
            "insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR) values (10, 'ANA', 'N')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, CODBARRA, UNIDADE) "
            "values (1, 1, 'SIMPLES', 10, 100, '789', 'UN')",
            "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, QTD_ATUAL, SERIAL) values (2, 1, 'CELULAR', 900, 5, 'S')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A failed ASSERT here skips the test body, but TearDown still runs; the units are then
        // empty pointers, on which reset() does nothing.
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        dados->eSupervisor = false;
        CriarDMEstoque();
        // The sale is created first because the three units work on this same object, and espera
        // also needs passagem.
        venda = std::make_unique<TVendaKalvo>(tela);
        passagem = std::make_unique<TPassagemAoPagamento>(tela, tela, *venda);
        espera = std::make_unique<TEsperaDaVenda>(tela, tela, *venda, *passagem);
        cancelamento = std::make_unique<TCancelamentoDaVenda>(tela, tela, *venda);
        venda->inserevenda();
        ASSERT_GT(venda->VendaCarregada(), 0);
    }
    void TearDown() override
    {
        cancelamento.reset();
        espera.reset();
        passagem.reset();
        venda.reset();
        LiberarDMEstoque();
        LimparCacheDeTabelaDePreco();
        // The global pointer is cleared before the module is destroyed, so it is not left pointing
        // at freed memory.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    qint64 V() const { return venda->VendaCarregada(); }
    // A line as the insertion writes it, with its stock out.
    qint64 Lancar(int produto, double qtd, const char* extra = "")
    {
        // The code comes from the generator, so several lines can be added in one test without
        // choosing numbers. It also serves as the ITEM number.
        const qint64 codigo = teste::Ler(direto, T("select gen_id(GEN_VENDAS_DETALHE_ID, 1) from RDB$DATABASE")).comoInteiro();
        // The price is 10 whatever the product costs: Lancar(2, 3) writes a total of 30, although
        // product 2 sells at 900.
        teste::Executar(direto, T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, "
                                  "VDESCONTO, TOTAL, SITUACAO, UNIDADE, ACRESCIMO, FK_GRADE, FK_LOTE, ID_SERIAL, OS) "
                                  "values (%1, %2, %3, %1, %4, 10, %5, 0, %5, 'X', 'UN', 0, 0, 0, 0, 'N')")
                                    .arg(codigo).arg(V()).arg(produto).arg(qtd).arg(qtd * 10));
        // extra is the inside of a SET clause, such as "VDESCONTO = 1", and is applied before the
        // totals are recalculated so that they can take it in.
        if (*extra)
            teste::Executar(direto, T("update VENDAS_DETALHE set %1 where CODIGO = %2").arg(T(extra)).arg(codigo));
        teste::Executar(direto, T("update PRODUTO set QTD_ATUAL = QTD_ATUAL - %1 where CODIGO = %2").arg(qtd).arg(produto));
        // The rows came in over another connection, so the module ends its current transaction
        // before it reads them back.
        Dados->ComitarConexao();
        venda->RecalcularTotaisDaVenda(V());
        venda->qryItem().atualizar();
        return codigo;
    }
    // Takes the sale's code instead of using V(), so a test can still read a sale after another
    // has been loaded.
    db::Valor Venda(qint64 v, const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_MASTER where CODIGO = %2").arg(T(coluna)).arg(v));
    }
    double Estoque(int produto)
    {
        // Product 1 starts at 100, so after Lancar(1, 3) this gives 97.
        return teste::Ler(direto, T("select QTD_ATUAL from PRODUTO where CODIGO = %1").arg(produto)).comoReal();
    }
    qint64 Contar(const char* tabela, const QString& onde = QStringLiteral("1 = 1"))
    {
        return teste::Ler(direto, T("select count(*) from %1 where %2").arg(T(tabela), onde)).comoInteiro();
    }
    // The row is written straight to the table, with no issuing step. Its code comes from a
    // generator, so one test can add several, for the same sale or for others.
    void NFCe(qint64 v, const char* situacao, int numero = 77)
    {
        teste::Executar(direto, T("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SERIE, SITUACAO) "
                                  "values (gen_id(GEN_NFCE_MASTER, 1), %1, %2, '1', '%3')")
                                    .arg(v).arg(numero).arg(T(situacao)));
    }

    // Members are destroyed in reverse order, so each stands after what it depends on: the module
    // after the database and the dialogs whose hooks it was given, the units after the screen and
    // the sale.
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    TelaCompletaDeTeste tela;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TPassagemAoPagamento> passagem;
    std::unique_ptr<TEsperaDaVenda> espera;
    std::unique_ptr<TCancelamentoDaVenda> cancelamento;
};

} // namespace kalvo::teste
