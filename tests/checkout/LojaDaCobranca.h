/*
 * Prepares a complete card checkout for tests and offers readers for what happened in it. SetUp
 * creates the folder and database, points the TEF library at a script and a journal through
 * environment variables, seeds the data over a separate connection, then opens the data module and
 * binds the global callbacks. A test scripts the library, queues menu answers and runs the charge
 * with the calls from Chamadas. The outcome is read back from the journal, the payment lines, the
 * recorded notices and the printer log. TearDown clears the global state again.
 */
#pragma once

// A store whose terminal charges cards through the TEF window over the stand-in TEF library
// (its journal written to a file), receipts to a FILE port, the open sale 10 of 100,00 with a
// seller; the card charge bound as the program binds it, its menus answered from a queue.

#include "FechaVendaDeTeste.h"
#include "FrmTefDeTeste.h"
#include "checkout/uCobrancaCartoes.h"
#include "payments/tef/PGWebLib.h"

#include <QDir>
#include <deque>
#include <map>

namespace kalvo::teste {

// The callbacks, Dados, FrmTef and the environment variables belong to the whole process, so two
// of these fixtures cannot be alive at once in one process.
class LojaDaCobranca : public ::testing::Test {
protected:
    using L = LojaDoFechamento;
    // These codes must match the forms inserted in SetUp and stay clear of 1 to 7, which
    // LojaDoFechamento uses. kDoisTefs has both TEF flags set, kPos only USA_SUPERTEF.
    enum : int { kDebitoTef = 20, kCartaoA = 21, kDoisTefs = 22, kPos = 23, kRefeicao = 24 };

    void SetUp() override
    {
        // The folder comes first because the script, journal, printer output and logs are placed
        // in it.
        pasta = std::make_unique<PastaDoSistema>();
        banco = std::make_unique<BancoDeTeste>();
        qputenv("PathPGWebLib", qgetenv("KALVO_PGWEB_FALSO"));
        qputenv("KALVO_PGWEB_ROTEIRO", pasta->arquivo("roteiro.txt").toLocal8Bit());
        qputenv("KALVO_PGWEB_DIARIO", pasta->arquivo("diario.txt").toLocal8Bit());
        // The default script, for tests that do not write their own; a later call to Roteiro
        // replaces it.
        Roteiro("fim\taprovada\n");
        direto.conectar(banco->parametros());
        L::Semear(direto);
        // Runs after Semear because several statements update rows it inserted. The single item of
        // 1 x 100 matches the subtotal and total written to the sale.
        const char* loja[] = {
            "update EMPRESA set CNPJ = '44555666000199', ID_CAIXA_GERAL = 11, ID_PLANO_VENDA = 2, "
            "PAGAMENTO_DINHEIRO = 'N' where CODIGO = 1",
            "insert into VENDEDORES (CODIGO, NOME) values (5, 'ANA')",
            "update VENDAS_MASTER set FK_VENDEDOR = 5, SUBTOTAL = 100, TOTAL = 100 where CODIGO = 10",
            "insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, VALOR_ITEM, VDESCONTO, ACRESCIMO, "
            "TOTAL) values (1, 10, 1, 1, 1, 100, 0, 0, 100)",
            "update FORMA_PAGAMENTO set PARCELAS = 6, TIPO_FINANCIAMENTOTEF = '1' where CODIGO = 2",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF, TIPO_FINANCIAMENTOTEF) "
            "values (20, 'DEBITO TEF', 'E', 'S', 'S', 'S', '1')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF, PARCELAS, "
            "TIPO_FINANCIAMENTOTEF) values (21, 'CARTAO', 'A', 'S', 'S', 'S', 1, '1')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF, USA_SUPERTEF, "
            "TIPO_FINANCIAMENTOTEF) values (22, 'DOIS TEFS', 'C', 'S', 'S', 'S', 'S', '1')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF, USA_SUPERTEF, "
            "TIPO_FINANCIAMENTOTEF) values (23, 'POS', 'C', 'S', 'S', 'N', 'S', '1')",
            "insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, USAVD, USA_TEF) "
            "values (24, 'REFEICAO', 'R', 'S', 'S', 'S')",
        };
        for (const char* s : loja)
            Executar(direto, QString::fromUtf8(s));
        // The terminal is named after the computer running the test, so the row fits whatever
        // machine that is. It is written before the module is opened on this database.
        Executar(direto, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, FLAG, USA_TEF, TEF_GERENCIADOR, "
                                        "TIPOIMPRESSORA, MODELO, PORTA, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6, "
                                        "EXIBE_F7) values ('%1', 1, 'S', 'S', 1, '2', 'TEXTO', 'FILE:%2', 'N', 'S', "
                                        "'S', 'S', 'N')")
                             .arg(TDados::Getcomputer(), pasta->arquivo("impressora.prn")));
        dados = AbrirModuloNoBanco(*pasta, banco->caminho(), dialogosDoModulo.ganchos());
        // Stops SetUp if the module asked to close the program; the steps below need a module that
        // opened properly.
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        dados->idCaixa = L::kCaixa;
        dados->Lote = L::kLote;
        dados->idUsuario = L::kUsuario;
        dados->TerminalCaixa = true;
        CriarDMImpressao();
        DMImpressao->KvPosPrinter1().SetArqLOG(pasta->arquivo("impressora.log"));
        janela.Ligar();
        LigarTefComoOPrograma();
        // Comes after LigarTefComoOPrograma because it takes Iniciado from LigacoesTef() at this
        // moment.
        LigarCobranca();
    }
    void TearDown() override
    {
        // The window and the print module are released while the data module still exists.
        // TearDown also runs when SetUp stopped at its assertion.
        LiberarFrmTef();
        LiberarDMImpressao();
        // Several of these callbacks capture this fixture, so leaving them bound would let a later
        // test call into a destroyed object.
        LigacoesCobrancaTef() = {};
        LigacoesFechamento() = {};
        LigacoesTef() = {};
        DialogosFrmTef() = {};
        // The global pointer is cleared before the object goes, so nothing can reach a freed
        // module through it. The connection is closed next, before the database and then the
        // folder are removed.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        qunsetenv("PathPGWebLib");
        qunsetenv("KALVO_PGWEB_ROTEIRO");
        qunsetenv("KALVO_PGWEB_DIARIO");
        banco.reset();
        pasta.reset();
    }

    // The payment screen's bindings of the program, the menus from `escolhas`.
    void LigarCobranca()
    {
        TLigacoesCobrancaTef& c = LigacoesCobrancaTef();
        c.Iniciado = LigacoesTef().Iniciado;
        c.DefinirTotais = [](Currency venda, Currency pago) {
            // FrmTef is used without a null check here and in AdicionarPagamento, so the window
            // has to be created first. Finalizing and cancelling do not create it and do nothing
            // when there is none.
            CriarFrmTef();
            FrmTef->FTotalVenda = venda;
            FrmTef->FTotalPago = pago;
        };
        c.AdicionarPagamento = [this](const QString& indice, int financiamento, int parcelas, Currency valor,
                                      Currency totalVenda, Currency totalPago, int codigo) {
            // Lets a test change something at the last moment before the payment reaches the TEF
            // window.
            if (antesDoPagamento)
                antesDoPagamento();
            CriarFrmTef();
            return FrmTef->AdicionarPagamento(indice, financiamento, parcelas, valor, totalVenda, totalPago, codigo);
        };
        c.FinalizarVenda = [] {
            if (FrmTef)
                FrmTef->FinalizarVenda();
        };
        c.CancelarVenda = [] {
            if (FrmTef)
                FrmTef->CancelarVenda();
        };
        c.Menu = [this](const QString& titulo, const QStringList& opcoes, bool atalhos) {
            // Records the menu as one text, such as "Title|A/B [atalhos]" for the options A and B
            // with shortcuts, so tests can compare what was offered.
            menus << titulo + u'|' + opcoes.join(u'/') + (atalhos ? QStringLiteral(" [atalhos]") : QString());
            // With no answer queued the menu returns -1, which is no option's index, instead of
            // reading from an empty queue.
            if (escolhas.empty())
                return -1;
            const int i = escolhas.front();
            escolhas.pop_front();
            return i;
        };
        LigacoesFechamento().TefEmPagamento = [] { return FrmTef && FrmTef->StatusVenda == stsEmPagamento; };
        LigacoesFechamento().TefIniciado = LigacoesTef().Iniciado;
        // Copies the callback, so it must come after c.CancelarVenda has been assigned.
        LigacoesFechamento().CancelarVendaTef = c.CancelarVenda;
    }

    // The charge's calls as the payment screen gives them, the issue scripted by `emitir`.
    TChamadasDaCobranca Chamadas()
    {
        TChamadasDaCobranca ch;
        ch.Tef = LigacoesCobrancaTef();
        ch.TefEmPagamento = LigacoesFechamento().TefEmPagamento;
        ch.EmitirNFCe = [this] {
            // Notes how many confirmations the journal holds before the issue runs. A 0 shows that
            // no card had been confirmed or undone by then, which is how tests check the order of
            // the two steps.
            emissoes.push_back(int(Confirmacoes().size()));
            if (emitir)
                emitir();
        };
        ch.MostrarAviso = [this](const QString& t, const QString& x) { avisos << t + u'|' + x; };
        // Errors go to the same list as notices, marked with "erro|", so their relative order is
        // kept.
        ch.MostrarErro = [this](const QString& t, const QString& x) {
            avisos << QStringLiteral("erro|") + t + u'|' + x;
        };
        return ch;
    }

    // Adds a payment line to sale 10 with no change given. valor goes into the SQL as a bare
    // number, so it needs a decimal point, as in "50.00".
    void Linha(int codigo, int forma, const char* tipo, const char* valor, const char* fezTef = "N")
    {
        Executar(direto, QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO, "
                                        "FEZ_TEF) values (%1, 10, %2, '%3', %4, 0, '%5')")
                             .arg(codigo)
                             .arg(forma)
                             .arg(QString::fromLatin1(tipo), QString::fromLatin1(valor), QString::fromLatin1(fezTef)));
    }
    void Situacao(const char* s)
    {
        Executar(direto,
                 QStringLiteral("update VENDAS_MASTER set SITUACAO = '%1' where CODIGO = 10").arg(QLatin1String(s)));
    }
    QString Coluna(int codigo, const char* coluna)
    {
        // The column name is pasted into the query, and the result is trimmed so that padding does
        // not disturb comparisons.
        return Ler(direto,
                   QStringLiteral("select %1 from VENDAS_FPG where CODIGO = %2").arg(QLatin1String(coluna)).arg(codigo))
            .comoTexto()
            .trimmed();
    }

    void Roteiro(const QByteArray& texto)
    {
        QFile f(pasta->arquivo("roteiro.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QStringList Diario() const
    {
        QFile f(pasta->arquivo("diario.txt"));
        // A journal that does not exist yet gives an empty list, so the counts below are 0 before
        // the library has written anything.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    QStringList Confirmacoes() const { return Diario().filter(QStringLiteral("PW_iConfirmation")); }
    int Confirmadas() const
    {
        // The comma after the code is part of the search, so a longer code that starts with the
        // same digits is not counted.
        return Confirmacoes().filter(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_CNF_AUTO)).size();
    }
    // Counts as undone each confirmation sent with a code other than PWCNF_CNF_AUTO.
    int Desfeitas() const { return Confirmacoes().size() - Confirmadas(); }
    // The card sales the library was asked for, each as its parameters by number.
    std::vector<std::map<int, QString>> Vendas() const
    {
        std::vector<std::map<int, QString>> r;
        bool venda = false;
        for (const QString& l : Diario()) {
            if (l.startsWith(QLatin1String("PW_iNewTransac("))) {
                // The flag holds until the next new transaction, so parameters of other operations
                // are skipped and those of a sale go to the entry just added.
                venda = l == QStringLiteral("PW_iNewTransac(%1)").arg(PWOPER_SALE);
                if (venda)
                    r.emplace_back();
            } else if (venda && l.startsWith(QLatin1String("PW_iAddParam("))) {
                const int virgula = l.indexOf(u',');
                // 13 is the length of "PW_iAddParam(". For "PW_iAddParam(5,abc)" the comma is at
                // 14, so the key is 5 and the rest "abc)" loses its bracket. Splitting at the
                // first comma keeps commas inside the value; a repeated number overwrites the
                // earlier one.
                r.back()[l.mid(13, virgula - 13).toInt()] = l.mid(virgula + 1).chopped(1);
            }
        }
        return r;
    }
    QString Impresso() const
    {
        // Reads the printer's log, not the file the terminal's port prints to; without a log the
        // result is empty.
        QFile f(pasta->arquivo("impressora.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    std::unique_ptr<PastaDoSistema> pasta;
    std::unique_ptr<BancoDeTeste> banco;
    db::Conexao direto;
    Dialogos dialogosDoModulo;
    DialogosDaJanela janela;
    std::unique_ptr<TDados> dados;
    // Answers are taken from the front, one per menu, so tests add them in the order the menus
    // appear.
    std::deque<int> escolhas;
    QStringList menus, avisos;
    // The confirmations in the journal when each issue started.
    std::vector<int> emissoes;
    // Both are optional and are tested before being called.
    std::function<void()> emitir, antesDoPagamento;
};

} // namespace kalvo::teste
