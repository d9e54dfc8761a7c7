// The TEF window over the stand-in library, on a store database with a receipt printer that
// writes to a file.
#include "FrmTefDeTeste.h"
#include "log/uLogOperacao.h"
#include "payments/tef/KvTEFResposta.h"
#include "payments/tef/PGWebLib.h"
#include "payments/tef/telas/frExibeMensagem.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "payments/tef/telas/frObtemCampo.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>

using namespace kalvo;

namespace {

// Decodes the literal as UTF-8, so an accented letter in an expected text is one character and
// compares equal to the window's own QStrings.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The settings as read from the rows, without a database.
TLerColuna Linha(std::initializer_list<std::pair<const char*, const char*>> valores)
{
    QVariantMap m;
    // A null pointer as the value stands for a NULL column. It goes in as an invalid QVariant,
    // which is also what value() gives for a column that was not listed, so a case names just the
    // columns it is about.
    for (const auto& [c, v] : valores)
        m.insert(QString::fromLatin1(c), v ? QVariant(QString::fromUtf8(v)) : QVariant());
    // The map is captured by copy because the local one dies on return, while the reader is kept
    // in a table of cases and called later.
    return [m](const QString& coluna) { return m.value(coluna); };
}

// Sends the terminal rows through ConfiguracaoTefDasLinhas. Missing, blank and non-numeric columns
// give 1, 0, 0 and 1 for QR code, customer's receipt, pending and start-up treatment, while blanks
// around a number are ignored, so " 3" is read as 3. A switch is on just for a capital "S": "s"
// and "SIM" leave it off.
TEST(ConfiguracaoTef, DasLinhasComOsPadroes)
{
    struct Caso {
        const char* nome;
        TLerColuna terminal;
        int qr, via, pendente, inicializacao;
        bool auto_, reduzida, confirma, desconto, saque;
    };
    const Caso casos[] = {
        {"tudo em branco", Linha({}), 1, 0, 0, 1, false, false, false, false, false},
        {"textos que não são números",
         Linha({{"TEF_QRCODE", "x"},
                {"TEF_VIA_CLIENTE", ""},
                {"TEF_TRANSACAO_PENDENTE", " "},
                {"TEF_PENDENCIA_INICIALIZACAO", "1,5"}}),
         1, 0, 0, 1, false, false, false, false, false},
        {"valores dados, com brancos",
         Linha({{"TEF_QRCODE", " 3"},
                {"TEF_VIA_CLIENTE", "1 "},
                {"TEF_TRANSACAO_PENDENTE", "2"},
                {"TEF_PENDENCIA_INICIALIZACAO", "0"},
                {"TEF_TERMINAL_AUTOATENDIMENTO", "S"},
                {"TEF_VIA_REDUZIDA", "S"},
                {"TEF_CONFIRMA_TRANS_AUTO", "S"},
                {"TEF_SUPORTA_DESCONTO", "S"},
                {"TEF_SUPORTA_SAQUE", "S"}}),
         3, 1, 2, 0, true, true, true, true, true},
        {"só S maiúsculo liga",
         Linha({{"TEF_TERMINAL_AUTOATENDIMENTO", "s"}, {"TEF_VIA_REDUZIDA", "SIM"}, {"TEF_SUPORTA_SAQUE", "N"}}), 1, 0,
         0, 1, false, false, false, false, false},
    };
    // The two rows carry different names and CNPJs, so a value taken from the wrong one shows.
    // EstCNPJ has to come from this row and SwhRazaoSocial from the one below, whose title also
    // has blanks that must be trimmed away.
    const TLerColuna empresa = Linha({{"CODIGO", "7"}, {"RAZAO", "Loja LTDA"}, {"CNPJ", "44555666000199"}});
    const TLerColuna config =
        Linha({{"EMPRESA", "Casa do Software"}, {"CNPJ", "11222333000181"}, {"TITULO_SISTEMA", " Kalvo "}});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TConfiguracaoTef t = ConfiguracaoTefDasLinhas(c.terminal, empresa, config, "1.2.3.4");
        EXPECT_EQ(t.QRCodeItemIndex, c.qr);
        EXPECT_EQ(t.ImprimeViaItemIndex, c.via);
        EXPECT_EQ(t.TratamentoPendenteItemIndex, c.pendente);
        EXPECT_EQ(t.TratamentoInicializacaoItemIndex, c.inicializacao);
        EXPECT_EQ(t.AutoAtendimento, c.auto_);
        EXPECT_EQ(t.ImprimirViaReduzida, c.reduzida);
        EXPECT_EQ(t.ConfirmarAutomaticamente, c.confirma);
        EXPECT_EQ(t.SuportaDesconto, c.desconto);
        EXPECT_EQ(t.SuportaSaque, c.saque);
        // The store's CODIGO serves as both company and branch code, hence "7" twice.
        EXPECT_EQ(t.TermCodEmpresa, "7");
        EXPECT_EQ(t.TermCodFilial, "7");
        // No case gives a column for the PIN-pad port, and the setting still has to come out as
        // "AUTO".
        EXPECT_EQ(t.TermPortaPinPad, "AUTO");
        EXPECT_EQ(t.AplicacaoNome, "Kalvo");
        EXPECT_EQ(t.AplicacaoVersao, "1.2.3.4");
        EXPECT_EQ(t.SwhRazaoSocial, "Casa do Software");
        EXPECT_EQ(t.EstCNPJ, "44555666000199");
    }
}

// The first argument wins when it holds more than blanks. Otherwise the second is used, trimmed: "
// " with " Caixa TEF " gives "Caixa TEF", and so does a null title.
TEST(ConfiguracaoTef, NomeDaAplicacaoSemTituloDoSistema)
{
    EXPECT_EQ(NomeDaAplicacaoTef(QString("  "), QString(" Caixa TEF ")), "Caixa TEF");
    EXPECT_EQ(NomeDaAplicacaoTef(QVariant(), QString("Caixa TEF")), "Caixa TEF");
    EXPECT_EQ(NomeDaAplicacaoTef(QString("Kalvo"), QString("Caixa TEF")), "Kalvo");
}

// Follows the settings one step further, from the rows into the component's properties. The item
// indexes have to land on the right enumerators: 2 for the QR code is the PIN-pad, 1 for a pending
// transaction is the reversal, and 2 at start-up is cancel or reverse. It needs neither a database
// nor a started TEF, just a window and ConfigurarTEF.
TEST(ConfiguracaoTef, AJanelaAplicaNoComponente)
{
    TFrmTef f;
    TConfiguracaoTef c = ConfiguracaoTefDasLinhas(
        Linha({{"TEF_LOG", "tef.log"},
               {"TEF_REGISTRO", "T0042"},
               {"TEF_SERVIDOR_PROD", "tef.exemplo:443"},
               {"TEF_QRCODE", "2"},
               {"TEF_VIA_CLIENTE", "1"},
               {"TEF_TRANSACAO_PENDENTE", "1"},
               {"TEF_PENDENCIA_INICIALIZACAO", "2"},
               {"TEF_CONFIRMA_TRANS_AUTO", "S"}}),
        Linha({{"CODIGO", "1"}, {"RAZAO", "Loja LTDA"}, {"CNPJ", "44555666000199"}}), Linha({}), "9.9");
    f.ConfigurarTEF(c);
    const TKvTEFAPI& t = f.KvTEFAPI1();
    EXPECT_EQ(t.ArqLOG, "tef.log");
    EXPECT_EQ(t.DadosTerminal.CodTerminal, "T0042");
    EXPECT_EQ(t.DadosTerminal.EnderecoServidor, "tef.exemplo:443");
    EXPECT_EQ(t.DadosTerminal.PortaPinPad, "AUTO");
    EXPECT_EQ(t.ExibicaoQRCode, qrapiExibirPinPad);
    EXPECT_EQ(t.TratamentoTransacaoPendente, tefpenEstornar);
    EXPECT_EQ(t.TratamentoTransacaoInicializacao, tefopiCancelarOuEstornar);
    EXPECT_TRUE(t.ConfirmarTransacaoAutomaticamente);
    EXPECT_EQ(t.DadosEstabelecimento.RazaoSocial, "Loja LTDA");
    // The choice about the customer's receipt is held by the window itself rather than by the
    // component, so it is read from there.
    EXPECT_EQ(f.FImprimeViaClienteIndex, 1);
    EXPECT_EQ(f.DiretorioPGWeb(), t.DiretorioTrabalho() + "/PGWeb/");
}

using Janela = teste::FrmTefDeTeste;

// Checks which card kind and financing reach the library for each payment index. Every case is
// declined by the script, so no approval is left over for the next one, and the parameters are
// then read back from the journal.
TEST_F(Janela, PagamentoPeloIndiceNoDiario)
{
    Iniciar();
    struct Caso {
        const char* indice;
        int financiamento;
        const char* cartoes;    // PWINFO_CARDTYPE sent, empty when none
        const char* financiado; // PWINFO_FINTYPE sent, empty when none
    };
    const Caso casos[] = {
        {"03", 2, "1", "2"},                      // only credit takes the caller's financing
        {"04", 2, "2", "1"}, {"5", 3, "8", "1"},  // a wallet: no card kind, cash price
        {"06", 4, "4", "1"}, {"03", 99, "1", ""}, // not defined
        {"03", 0, "1", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.indice) + " / " + std::to_string(c.financiamento));
        // The journal accumulates over calls. Without this, the search below would find the first
        // case's parameters again, as it stops at the first match.
        LimparDiario();
        Roteiro("fim\tnegada\n");
        EXPECT_FALSE(FrmTef->AdicionarPagamento(c.indice, c.financiamento, 1, Currency::FromInt(25), {}, {}, 100));
        const QStringList d = Diario();
        // Finds the value sent for one parameter. A line such as "PW_iAddParam(N,100)" loses its
        // prefix up to the comma and its closing parenthesis, leaving "100". A parameter that was
        // not sent gives an empty string, which equals the "" in the table.
        const auto parametro = [&](int info) {
            const QString p = QStringLiteral("PW_iAddParam(%1,").arg(info);
            for (const QString& l : d)
                if (l.startsWith(p))
                    return l.mid(p.size()).chopped(1);
            return QString();
        };
        EXPECT_EQ(parametro(PWINFO_CARDTYPE), c.cartoes);
        EXPECT_EQ(parametro(PWINFO_FINTYPE), c.financiado);
        // The fiscal reference is the code of the payment row, the last argument of
        // AdicionarPagamento.
        EXPECT_EQ(parametro(PWINFO_FISCALREF), "100");
        // A declined card does not end the sale: the status still accepts another payment, and the
        // window has hidden itself again.
        EXPECT_EQ(FrmTef->StatusVenda, stsEmPagamento);
        EXPECT_FALSE(FrmTef->isVisible());
    }
}

// Currency keeps four decimals. An amount of 10,005 must appear in the log as given, where a
// format with two decimals would lose the last digit.
TEST_F(Janela, ValorComQuatroCasas)
{
    Iniciar();
    Roteiro("fim\tnegada\n");
    FrmTef->AdicionarPagamento("03", 1, 1, *Currency::TryFromString("10,005"), {}, {}, 100);
    EXPECT_TRUE(FrmTef->mLog->toPlainText().contains("Indice: 03, Valor: 10,005"));
}

TEST_F(Janela, IndiceDesconhecidoENaoIniciado)
{
    // Not started: told, nothing charged.
    TFrmTef* antes = (CriarFrmTef(), FrmTef);
    // The refusal is a warning and a false result, not an exception, and the empty journal search
    // below shows that no transaction was opened in the library.
    EXPECT_FALSE(antes->AdicionarPagamento("03", 1, 1, Currency::FromInt(5), {}, {}, 100));
    EXPECT_EQ(dialogos.vistos, QStringList{T("aviso|Atenção|O TEF precisa ser inicializado primeiro.")});
    EXPECT_TRUE(Diario().filter("PW_iNewTransac").isEmpty());

    Iniciar();
    // A plain try is used so that the message can be compared too; reaching the line after the
    // call counts as a failure.
    try {
        FrmTef->AdicionarPagamento("7", 1, 1, Currency::FromInt(5), {}, {}, 100);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("Índice de pagamento TEF desconhecido: 7"));
    }
    // The exception must not leave the window on the screen or change the state of the sale.
    EXPECT_FALSE(FrmTef->isVisible());
    EXPECT_EQ(FrmTef->StatusVenda, stsEmPagamento);
}

// An approval has to be on disk at once, whatever the program's shared transaction is doing. The
// row is therefore read through the separate connection "direto", which sees just what has been
// committed.
TEST_F(Janela, AprovadoGravaALinhaEmTransacaoPropria)
{
    Iniciar();
    // Another table's change waits, uncommitted, on the shared transaction.
    Dados->Conexao().iniciarTransacao();
    Dados->Conexao().executarImediato("insert into SABORES (CODIGO, DESCRICAO) values (1, 'CALABRESA')",
                                      &Dados->Transacao());
    // The script sets the answers that the columns below are compared with: both card bits at once
    // must still be stored as "C", PSP77 goes to CODIGOPAGAMENTOPIX and REC-50 to PGWEB_RECNUM.
    Roteiro("resultado\t0xC9\t3\n" // credit and debit both set
            "resultado\t0xD4\tPSP77\n"
            "resultado\t0x32\tREC-50\n"
            "fim\taprovada\n");
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100));
    struct Coluna {
        const char* nome;
        const char* valor;
    };
    const Coluna colunas[] = {
        {"NSU", "100001"},
        {"INDICE", "03"},
        {"REDE", "REDEFALSA"},
        {"REDECNPJ", "01027058000191"},
        {"TIPO_TEF", "1"},
        {"TEF_MODALIDADE", "C"},
        {"CODIGOAUTORIZACAO", "A00001"},
        {"CODIGOPAGAMENTOPIX", "PSP77"},
        {"PARCELAS", "1"},
        {"PGWEB_RECNUM", "REC-50"},
        {"BANDEIRA", "00001"},
        {"REDECOD", "125"},
        {"DONOCARTAO", "BANCO FALSO"},
        {"TEF_STATUS", "0"},
        {"BIN", "411111"},
        {"VALORPAGAMENTO", "25"},
        {"DT_TEF", "2026-12-16T10:15:00"},
        {"DT_TEF_AUTORIZADO", "2026-12-16T10:15:02"},
        {"FEZ_TEF", "S"},
    };
    for (const auto& c : colunas) {
        SCOPED_TRACE(c.nome);
        const db::Valor v = teste::Ler(
            direto, QStringLiteral("select %1 from VENDAS_FPG where CODIGO = 100").arg(QLatin1String(c.nome)));
        // Brings each column type to one comparable text: date and time in ISO form, a decimal
        // without forced decimals so that the amount reads "25", and other values as text without
        // padding blanks.
        const QString texto = v.tipo() == db::Valor::Tipo::DataHora  ? v.comoDataHora().toString(Qt::ISODate)
                              : v.tipo() == db::Valor::Tipo::Decimal ? v.comoMoeda().ToString(0, false)
                                                                     : v.comoTexto().trimmed();
        EXPECT_EQ(texto, QString::fromUtf8(c.valor));
    }
    // The other connection still sees no flavour, so saving the payment did not commit the shared
    // transaction. The next check shows that it did not end it either.
    EXPECT_EQ(teste::Ler(direto, "select count(*) from SABORES").comoInteiro(), 0);
    EXPECT_TRUE(Dados->Conexao().emTransacao());
    Dados->Conexao().desfazerTransacao();
    EXPECT_EQ(FrmTef->StatusVenda, stsEmPagamento);
    EXPECT_FALSE(Impresso().contains("COMPROVANTE")); // printed at the end of the sale
}

// The third field of the script's "fim" line is the reason, which has to reach the operator after
// "Operação TEF falhou: ". The payment row stays as it was, without NSU, and no receipt is
// printed.
TEST_F(Janela, RecusadoNaoTocaALinha)
{
    Iniciar();
    Roteiro("fim\tnegada\tSALDO INSUFICIENTE\n");
    EXPECT_FALSE(FrmTef->AdicionarPagamento("04", 1, 1, Currency::FromInt(25), {}, {}, 100));
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
    EXPECT_TRUE(Coluna(100, "NSU").isEmpty());
    EXPECT_EQ(dialogos.DoTipo("erro"), QStringList{"erro|Falha|Operação TEF falhou: SALDO INSUFICIENTE"});
    EXPECT_FALSE(Impresso().contains("COMPROVANTE"));
}

TEST_F(Janela, DoisCartoesConfirmadosNoFimComAsViasPerguntadas)
{
    // With index 1 the customer's receipt is a question to the operator. It is set before the
    // start because that is when the window receives its settings.
    teste::Executar(direto, "update VENDAS_TERMINAIS set TEF_VIA_CLIENTE = '1'");
    Iniciar();
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100));
    ASSERT_TRUE(FrmTef->AdicionarPagamento("04", 1, 1, Currency::FromInt(10), {}, {}, 101));
    // Both approvals stay unconfirmed while the sale is open; FinalizarVenda below sends the two
    // confirmations together.
    EXPECT_TRUE(Diario().filter("PW_iConfirmation").isEmpty());
    // The answers are used in order, one per card: yes to the first and no to the second. That
    // gives two receipts for the store but one for the customer.
    dialogos.respostas = {true, false};
    FrmTef->FinalizarVenda();
    EXPECT_EQ(Diario().filter("PW_iConfirmation").size(), 2);
    EXPECT_EQ(dialogos.DoTipo("pergunta"),
              QStringList({"pergunta|Via do cliente|Imprimir a via do comprovante para o cliente? [Imprimir]",
                           "pergunta|Via do cliente|Imprimir a via do comprovante para o cliente? [Imprimir]"}));
    const QString papel = Impresso();
    // What reached the port, each receipt once.
    EXPECT_EQ(papel.count("EnviarStringDevice(COMPROVANTE[LF]VIA ESTABELECIMENTO"), 2) << papel.toStdString();
    EXPECT_EQ(papel.count("EnviarStringDevice(COMPROVANTE[LF]VIA CLIENTE"), 1); // the second one was refused
    EXPECT_EQ(FrmTef->StatusVenda, stsFinalizada);
    // The answer files go away once their transactions are confirmed; one left here would be taken
    // as pending by a later window.
    EXPECT_TRUE(QDir(FrmTef->DiretorioPGWeb()).entryList({"*.tef"}, QDir::Files).isEmpty());
}

// A refused confirmation has to end as a cancelled status and a log line, not as an exception to
// the caller. FinalizarVenda tries the confirmation, then the undo, and the script refuses both.
TEST_F(Janela, ConfirmacaoRecusadaDesfazSemLevantar)
{
    Iniciar();
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100));
    // Written after the approval, so the refusal applies to what FinalizarVenda sends and not to
    // the payment itself.
    Roteiro("recusar\t1\n");
    EXPECT_NO_THROW(FrmTef->FinalizarVenda());
    EXPECT_EQ(FrmTef->StatusVenda, stsCancelada);
    EXPECT_TRUE(FrmTef->mLog->toPlainText().contains("ERRO ao finalizar venda: "));
    // Receipts are printed after the confirmation is accepted, so a refused one leaves no paper
    // for a sale that is being undone.
    EXPECT_FALSE(Impresso().contains("COMPROVANTE"));
    // The confirmation, then the undo through the folder walk.
    const QStringList c = Diario().filter("PW_iConfirmation");
    ASSERT_EQ(c.size(), 2);
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_CNF_AUTO)));
    EXPECT_TRUE(c[1].startsWith(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_REV_MANU_AUT)));

    // Refused too, the undo waits in the folder; once taken, the line is charged again.
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    // An empty script stops the refusals. CancelarVenda then sends the waiting undo again, and
    // only its acceptance clears the row's FEZ_TEF and NSU.
    Roteiro("");
    FrmTef->CancelarVenda();
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
    EXPECT_TRUE(Coluna(100, "NSU").isEmpty());
}

TEST_F(Janela, ImpressoraDesligadaDepoisDaConfirmacaoNaoDesfaz)
{
    Fechar(); // the printing service reads the row the module opened with
    // The port is a file in a folder that does not exist, so opening it fails at the moment of
    // printing, after the confirmation has been sent.
    teste::Executar(
        direto,
        QStringLiteral("update VENDAS_TERMINAIS set PORTA = 'FILE:%1nao/existe/saida.prn'").arg(pasta->caminho()));
    Abrir();
    Iniciar();
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100));
    EXPECT_NO_THROW(FrmTef->FinalizarVenda());
    const QStringList confirmacoes = Diario().filter("PW_iConfirmation");
    // One entry, and not the manual reversal: once the card is confirmed, a printing failure must
    // not undo the charge. The sale stays finished, the row stays paid, and the operator sees a
    // single error.
    ASSERT_EQ(confirmacoes.size(), 1);
    EXPECT_FALSE(confirmacoes.first().startsWith(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_REV_MANU_AUT)));
    EXPECT_EQ(FrmTef->StatusVenda, stsFinalizada);
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
    const QStringList erros = dialogos.DoTipo("erro");
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.first().startsWith(T("erro|Falha|Erro ao imprimir o comprovante TEF: ")))
        << erros.first().toStdString();
}

// An administrative operation belongs to no sale, so nobody calls FinalizarVenda afterwards.
// Administrativo itself has to confirm the transaction, print the receipt and hide the window.
TEST_F(Janela, AdministrativoImprimeNaHora)
{
    Iniciar();
    Roteiro("menu\tADMINISTRATIVO\t1 - Reimpressao|2 - Cancelamento\nfim\taprovada\n");
    QStringList menus;
    // Takes the place of showing a dialog: it gets the form, can act on it as the operator would,
    // and returns the dialog's result. Here it picks the first option and records the title and
    // whether shortcut keys are on, which gives "ADMINISTRATIVO:1".
    dialogos.executar = [&](TTelaTEF& f) {
        if (auto* m = qobject_cast<TFormMenuTEF*>(&f)) {
            menus << m->Titulo() + u':' + QString::number(m->UsaTeclasDeAtalho());
            m->SetItemSelecionado(0);
        }
        return 1;
    };
    FrmTef->Administrativo();
    EXPECT_EQ(menus, QStringList{"ADMINISTRATIVO:1"});
    EXPECT_TRUE(Impresso().contains("VIA ESTABELECIMENTO"));
    EXPECT_EQ(FrmTef->StatusVenda, stsFinalizada);
    EXPECT_FALSE(FrmTef->isVisible());
    EXPECT_FALSE(Diario().filter("PW_iConfirmation").isEmpty());
}

TEST_F(Janela, TestarComunicacao)
{
    CriarFrmTef();
    EXPECT_FALSE(FrmTef->TestarComunicacao());
    Iniciar();
    Roteiro("fim\taprovada\n");
    EXPECT_TRUE(FrmTef->TestarComunicacao());
    Roteiro("fim\tfalha\tSEM REDE\n");
    EXPECT_FALSE(FrmTef->TestarComunicacao());
    // The whole list is compared, in order. The failed run gives two errors, one from the TEF
    // operation and one from the test itself, and both carry the library's reason.
    const QStringList esperados = {
        T("aviso|Atenção|O TEF não está iniciado. É preciso configurar e ativar primeiro."),
        T("info|Informação|Comunicação com o TEF realizada com sucesso!"),
        T("erro|Falha|Operação TEF falhou: SEM REDE"),
        T("erro|Falha|Falha na comunicação com o TEF: SEM REDE"),
    };
    EXPECT_EQ(dialogos.vistos, esperados);
}

// Calls the component's event handlers directly, without the library, to check how the window
// reacts to unusual arguments.
TEST_F(Janela, EventosDaListaDeBorda)
{
    CriarFrmTef();
    TFrmTef& f = *FrmTef;
    TKvTEFAPI& t = f.KvTEFAPI1();
    f.show();
    QStringList mensagens;
    dialogos.executar = [&](TTelaTEF& d) {
        if (auto* m = qobject_cast<TFormExibeMensagem*>(&d))
            mensagens << m->Mensagem() + u':' + QString::number(m->TempoEspera());
        return 1;
    };
    // Both panels, then the customer's emptied: only it hides.
    t.QuandoExibirMensagem("INSIRA O CARTAO", telaTodas, -1);
    // isHidden reads the widget's own flag, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_FALSE(f.pMensagemOperador->isHidden());
    EXPECT_FALSE(f.pMensagemCliente->isHidden());
    EXPECT_TRUE(f.lblAguarde->isHidden());
    t.QuandoExibirMensagem("", telaCliente, -1);
    EXPECT_TRUE(f.pMensagemCliente->isHidden());
    EXPECT_FALSE(f.pMensagemOperador->isHidden());
    t.QuandoExibirMensagem("", telaOperador, -1);
    EXPECT_FALSE(f.lblAguarde->isHidden()); // both hidden: "Aguarde ..."
    // A countdown of 0 is the message window without a countdown; -1 goes to the panels.
    t.QuandoExibirMensagem("RETIRE O CARTAO", telaTodas, 0);
    t.QuandoExibirMensagem("APROVADA", telaTodas, 3000);
    EXPECT_EQ(mensagens, QStringList({"RETIRE O CARTAO:0", "APROVADA:3000"}));
    // The two messages went to the message window and must not have reopened the panel emptied
    // before.
    EXPECT_TRUE(f.pMensagemOperador->isHidden());
    // A menu without options answers -1 and shows nothing.
    int item = 3;
    dialogos.executar = [](TTelaTEF&) -> int {
        ADD_FAILURE() << "shown";
        return 1;
    };
    t.QuandoPerguntarMenu("VAZIO", {}, item);
    EXPECT_EQ(item, -1);
    // A menu opens on its first option whatever the component proposed.
    int aberto = -5;
    dialogos.executar = [&](TTelaTEF& d) {
        aberto = static_cast<TFormMenuTEF&>(d).ItemSelecionado();
        return 4;
    };
    item = 1;
    t.QuandoPerguntarMenu("TIPO", {"Credito", "Debito"}, item);
    // The dialog ended with result 4, so the handler answers -2 and drops the 1 that was proposed.
    EXPECT_EQ(item, -2);
    // The log is cleared once it holds more than a thousand lines.
    f.actLimparLog();
    // The size is checked before a line is added. The 1001st line finds 1000 and stays; the next
    // one finds 1001, clears the log and is left alone in it.
    for (int i = 0; i < 1001; ++i)
        f.AdicionarLog(QString::number(i));
    EXPECT_EQ(f.mLog->document()->blockCount(), 1001);
    f.AdicionarLog("depois");
    EXPECT_EQ(f.mLog->document()->blockCount(), 1);
    EXPECT_TRUE(f.mLog->toPlainText().endsWith("depois"));
}

// The mask is looked at before the entry type. In these cases one ending in "@@@,@@" gives a
// currency field even for alphabetic entry, "@@,@@" gives a decimal and "@@@@" a whole number.
// With an empty mask the entry type decides, and read-only entry also locks the edit.
TEST_F(Janela, CamposPeloTipoDaMascara)
{
    CriarFrmTef();
    TKvTEFAPI& t = FrmTef->KvTEFAPI1();
    struct Caso {
        const char* mascara;
        TKvTEFAPITipoEntrada entrada;
        TTipoCampo tipo;
        bool leitura;
    };
    const Caso casos[] = {
        {"R$ @@@,@@", tedNumerico, tcoCurrency, false},
        {"@.@@@,@@", tedTodos, tcoCurrency, false},
        {"@@@@@@,@@", tedAlfabetico, tcoCurrency, false},
        {"@@,@@", tedNumerico, tcoDecimal, false},
        {"@@@@", tedNumerico, tcoNumeric, false},
        {"", tedAlfabetico, tcoAlfa, false},
        {"", tedAlfaNum, tcoAlfaNum, false},
        {"", tedApenasLeitura, tcoString, true},
        {"", tedTodos, tcoString, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " " + std::to_string(c.entrada));
        TTipoCampo visto = tcoString;
        // voltarVisivel starts true, the opposite of what is expected, so the check below also
        // fails if the dialog does not open.
        bool leitura = false, voltarVisivel = true;
        dialogos.executar = [&](TTelaTEF& d) {
            auto& campo = static_cast<TFormObtemCampo&>(d);
            visto = campo.TipoCampo();
            leitura = campo.edtResposta->isReadOnly();
            voltarVisivel = !campo.btVoltar->isHidden();
            return 2;
        };
        TKvTEFAPIDefinicaoCampo def;
        def.TituloPergunta = "DADO";
        def.MascaraDeCaptura = c.mascara;
        def.TipoDeEntrada = c.entrada;
        QString resposta;
        // Both flags start opposite to the expected result, so the handler has to set them itself.
        bool validado = true, cancelado = false;
        t.QuandoPerguntarCampo(def, resposta, validado, cancelado);
        EXPECT_EQ(visto, c.tipo);
        EXPECT_EQ(leitura, c.leitura);
        EXPECT_FALSE(voltarVisivel);
        // Result 2 is a cancellation: the answer becomes ":-1" and the field counts as cancelled
        // and not validated.
        EXPECT_EQ(resposta, ":-1");
        EXPECT_TRUE(cancelado);
        EXPECT_FALSE(validado);
    }
}

TEST_F(Janela, QRCodeAos530PixelsComOTextoExato)
{
    CriarFrmTef();
    TFrmTef& f = *FrmTef;
    f.show();
    EXPECT_EQ(f.height(), 182);
    // The "ã" takes two bytes in UTF-8, so a code drawn with another encoding would read back
    // differently.
    const QString texto = T("00020101021226870014br.gov.bcb.pix2565qr.exemplo/v2/cobv/João6304ABCD");
    f.KvTEFAPI1().QuandoExibirQRCode(texto);
    EXPECT_EQ(f.height(), 530);
    EXPECT_EQ(f.pnlMensagens->height(), 72);
    EXPECT_TRUE(f.EmFormaQRCode());
    const QString png = pasta->arquivo("qr.png");
    // Enlarged eight times so that the external reader has enough pixels for each module. The
    // default scaling does not smooth, which keeps the edges sharp.
    ASSERT_TRUE(f.ImagemDoQRCode().scaled(f.ImagemDoQRCode().size() * 8).save(png));
    QProcess zbar;
    // Raw output leaves out the symbol type ahead of the data, and the binary setting avoids
    // character set conversion, so the bytes can be compared exactly. The wait below also fails
    // when the reader cannot be started.
    zbar.start("zbarimg", {"--raw", "-q", "-Sbinary", png});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    QByteArray lido = zbar.readAllStandardOutput();
    if (lido.endsWith('\n'))
        lido.chop(1);
    EXPECT_EQ(lido, texto.toUtf8()); // no byte-order mark ahead of the text
    // An empty text ends the QR code form: the window goes back to its compact height and the
    // image is dropped.
    f.KvTEFAPI1().QuandoExibirQRCode({});
    EXPECT_EQ(f.height(), 182);
    EXPECT_EQ(f.pnlMensagens->height(), 150);
    EXPECT_FALSE(f.EmFormaQRCode());
    EXPECT_TRUE(f.ImagemDoQRCode().isNull());
}

// An approval is left unconfirmed by one window and settled by the operator in the next. Yes
// confirms it and keeps the row paid; no reverses it and frees the row for a new charge.
TEST_F(Janela, PendenteRespondidoSimOuNao)
{
    struct Caso {
        bool sim;
        const char* linha;
        const char* log;
        const char* fezTef;
    };
    const Caso casos[] = {
        {true, "Confirmando transação pendente (PWCNF_CNF_MANU_AUT).", "confirmada manualmente pelo operador", "S"},
        {false, "Desfazendo transação pendente (PWCNF_REV_MANU_AUT).", "desfeita manualmente pelo operador", "N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sim);
        Iniciar();
        Roteiro("fim\taprovada\n");
        ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(25), {}, {}, 100));
        // Another window finds the answer in the folder: nothing at its start, the question
        // before its first operation.
        LiberarFrmTef();
        CriarFrmTef();
        TConfiguracaoTef cfg;
        // Nothing is done at the start, so the pending answer survives it and the question has to
        // come from the first payment.
        cfg.TratamentoInicializacaoItemIndex = tefopiNenhum;
        cfg.TratamentoPendenteItemIndex = tefpenPerguntar;
        FrmTef->ConfigurarTEF(cfg);
        FrmTef->AtivarTEF(tefApiPayGoWeb);
        dialogos.vistos.clear();
        dialogos.respostas = {c.sim};
        // The new payment is declined, so any change seen on row 100 comes from the operator's
        // answer and no new answer file stays in the folder.
        Roteiro("fim\tnegada\n");
        FrmTef->AdicionarPagamento("04", 1, 1, Currency::FromInt(10), {}, {}, 101);
        EXPECT_EQ(dialogos.DoTipo("pergunta").size(), 1);
        const QString log = FrmTef->mLog->toPlainText();
        EXPECT_TRUE(log.contains(T("!! Transação Pendente Detectada !! NSU: "))) << log.toStdString();
        EXPECT_TRUE(log.contains(T(c.linha)));
        EXPECT_GT(teste::LinhasDoLog("TEF", T(c.log)), 0);
        EXPECT_EQ(Coluna(100, "FEZ_TEF"), c.fezTef);
        EXPECT_TRUE(QDir(FrmTef->DiretorioPGWeb()).entryList({"*.tef"}, QDir::Files).isEmpty());
        LiberarFrmTef();
        // After a yes, the row is still marked as paid; it is put back so that the next case can
        // charge it again.
        teste::Executar(direto, "update VENDAS_FPG set FEZ_TEF = 'N', NSU = null where CODIGO = 100");
    }
}

// Replaces the hooks through which the data module reaches the TEF window with ones that record
// their calls, so the order of InicializaTef can be checked without a library.
TEST_F(Janela, InicializaTefEmOrdemEUmaVezSo)
{
    QStringList passos;
    bool iniciado = false, falhar = false;
    TLigacoesTef& l = LigacoesTef();
    l.Iniciado = [&] { return iniciado; };
    l.CriarJanela = [&] { passos << "criar"; };
    l.Configurar = [&](const TConfiguracaoTef& c) {
        passos << "configurar " + c.EstRazaoSocial + " " + c.SwhRazaoSocial + " " + c.AplicacaoNome;
    };
    l.MostrarEspera = [&](const QString& t) { passos << "espera " + t; };
    l.DesfazerSemTerceiraPerna = [&] {
        passos << "desfazer";
        return QStringList{"venda finalizada desfeita"};
    };
    l.Ativar = [&](int g) {
        passos << "ativar " + QString::number(g);
        if (falhar)
            throw Exception("PIN-pad ausente");
        iniciado = true;
    };
    l.EsconderEspera = [&] { passos << "fim da espera"; };
    EXPECT_TRUE(Dados->InicializaTef());
    // The order matters: the window exists before it is configured, and transactions left without
    // confirmation are undone before activation. The texts that the undo returns are shown to the
    // operator.
    EXPECT_EQ(passos, QStringList({"criar", "configurar Loja LTDA Casa do Software Kalvo",
                                   "espera Aguarde, Iniciando o TEF... ", "desfazer", "ativar 1", "fim da espera"}));
    ASSERT_EQ(dialogosDoModulo.vistos.size(), 1u);
    EXPECT_EQ(dialogosDoModulo.vistos[0].texto, "venda finalizada desfeita");

    passos.clear();
    EXPECT_TRUE(Dados->InicializaTef()); // started already
    EXPECT_TRUE(passos.isEmpty());

    iniciado = false;
    falhar = true;
    dialogosDoModulo.vistos.clear();
    EXPECT_FALSE(Dados->InicializaTef());
    // The waiting message is taken away even when the activation throws; otherwise it would stay
    // over the error shown next.
    EXPECT_EQ(passos.last(), "fim da espera");
    ASSERT_FALSE(dialogosDoModulo.vistos.empty());
    const auto& erro = dialogosDoModulo.vistos.back();
    EXPECT_EQ(erro.tipo + "|" + erro.titulo + "|" + erro.texto,
              T("erro|Falha|Falha ao inicializar o TEF Digital: PIN-pad ausente"));

    // Empty hooks stand for a program without TEF. Clearing them also drops the lambdas that refer
    // to this test's local variables.
    LigacoesTef() = {};
    dialogosDoModulo.vistos.clear();
    EXPECT_FALSE(Dados->InicializaTef()); // no TEF in the program
    EXPECT_EQ(dialogosDoModulo.vistos.size(), 1u);
}

TEST_F(Janela, AtivacaoRecusadaPelaBibliotecaNaoInicia)
{
    // The library itself refuses to initialise. The window has been created by then, so it exists,
    // but it must not report itself as started.
    Roteiro("init\t-1\n");
    EXPECT_FALSE(Dados->InicializaTef());
    ASSERT_FALSE(dialogosDoModulo.vistos.empty());
    EXPECT_TRUE(dialogosDoModulo.vistos.back().texto.startsWith(T("Falha ao inicializar o TEF Digital: ")));
    ASSERT_NE(FrmTef, nullptr);
    EXPECT_FALSE(FrmTef->Iniciado());
}

// Runs a second program that gets an approval, kills it before the confirmation, and then starts
// the TEF here on the same folder and database. The start must reverse the charge in both cases.
// An open sale gets its row freed; a finished one keeps it as paid, and the operator is warned.
TEST_F(Janela, QuedaDeEnergiaEntreAAprovacaoEAConfirmacao)
{
    struct Caso {
        const char* nome;
        bool finalizada;
        const char* fezTef;
    };
    const Caso casos[] = {{"venda aberta", false, "N"}, {"venda finalizada", true, "S"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The database file belongs to one process at a time.
        Fechar();
        direto.desconectar();
        QProcess caixa;
        QStringList argumentos{pasta->caminho(), "100"};
        if (c.finalizada)
            argumentos << "finalizada";
        caixa.start(qEnvironmentVariable("KALVO_TEF_QUEDA_JANELA"), argumentos);
        ASSERT_TRUE(caixa.waitForStarted());
        QByteArray saida;
        // "aprovada" is printed after the approval and, when asked for, after the sale is
        // finished, so the kill cannot come too early. The loop also ends if the program exits or
        // stays silent for two minutes.
        while (!saida.contains("aprovada") && caixa.waitForReadyRead(120000))
            saida += caixa.readAllStandardOutput();
        ASSERT_TRUE(saida.contains("aprovada")) << caixa.readAllStandardError().toStdString();
        // The process gets no chance to clean up, so neither a confirmation nor an undo is sent.
        caixa.kill();
        caixa.waitForFinished();
        EXPECT_EQ(caixa.exitStatus(), QProcess::CrashExit);

        direto.conectar(banco->parametros());
        EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S"); // the approval was written before the power went
        EXPECT_TRUE(Diario().filter("PW_iConfirmation").isEmpty());
        Abrir();
        dialogosDoModulo.vistos.clear();
        Iniciar();
        const QStringList confirmacoes = Diario().filter("PW_iConfirmation");
        ASSERT_EQ(confirmacoes.size(), 1);
        // The code has to be the power failure reversal, distinct from the manual one used when an
        // operator answers no.
        EXPECT_TRUE(confirmacoes[0].startsWith(QStringLiteral("PW_iConfirmation(%1,").arg(PWCNF_REV_PWR_AUT)));
        EXPECT_EQ(Coluna(100, "FEZ_TEF"), c.fezTef);
        const bool avisou =
            std::any_of(dialogosDoModulo.vistos.begin(), dialogosDoModulo.vistos.end(), [](const auto& d) {
                return d.tipo == "aviso" && d.texto.contains(T("foi desfeita depois de a venda ser finalizada"));
            });
        EXPECT_EQ(avisou, c.finalizada);
        EXPECT_EQ(teste::LinhasDoLog("TEF", "desfeito com a venda 10") > 0, c.finalizada);

        LimparDiario();
        // Puts the sale and its row back to an unpaid state for the next case, since the finished
        // case leaves them as "F" and "S".
        teste::Executar(direto, "update VENDAS_MASTER set SITUACAO = 'X' where CODIGO = 10");
        teste::Executar(direto, "update VENDAS_FPG set FEZ_TEF = 'N', NSU = null where CODIGO = 100");
    }
}

TEST_F(Janela, TesteDoComputadorAbreOAdministrativo)
{
    Roteiro("menu\tADMINISTRATIVO\t1 - Reimpressao|2 - Cancelamento\nfim\tcancelada\n");
    // Result 2 closes the administrative menu without a choice. The test still succeeds, because
    // it is about starting the TEF and reaching that menu.
    dialogos.executar = [](TTelaTEF&) { return 2; };
    EXPECT_TRUE(TestarTefDoComputador());
    EXPECT_TRUE(FrmTef->Iniciado());
    EXPECT_EQ(Diario().filter(QStringLiteral("PW_iNewTransac(%1)").arg(PWOPER_ADMIN)).size(), 1);

    // A start that fails: its text, and no menu.
    LiberarFrmTef();
    LimparDiario();
    Roteiro("init\t-1\n");
    dialogosDoModulo.vistos.clear();
    EXPECT_FALSE(TestarTefDoComputador());
    ASSERT_EQ(dialogosDoModulo.vistos.size(), 1u);
    EXPECT_TRUE(dialogosDoModulo.vistos[0].texto.startsWith(T("Falha ao inicializar o TEF Digital: ")));
    EXPECT_TRUE(Diario().filter("PW_iNewTransac").isEmpty());
}

// SolicitaCPF answers with an empty string when it has no number: before the start it also warns
// the operator, and when the PIN-pad gives nothing it just writes to the log.
TEST_F(Janela, CpfNoPinPad)
{
    CriarFrmTef();
    EXPECT_EQ(FrmTef->SolicitaCPF(), QString());
    EXPECT_EQ(dialogos.vistos, QStringList{T("aviso|Atenção|O TEF precisa ser inicializado primeiro.")});
    Iniciar();
    Roteiro("cpf\t12345678909\n");
    EXPECT_EQ(FrmTef->SolicitaCPF(), "12345678909");
    EXPECT_EQ(Diario().filter("PW_iPPGetCPF").last(), "PW_iPPGetCPF(30000)");
    Roteiro("");
    EXPECT_EQ(FrmTef->SolicitaCPF(), QString());
    EXPECT_TRUE(FrmTef->mLog->toPlainText().contains("Falha ao obter CPF/CNPJ"));
    EXPECT_FALSE(FrmTef->isVisible());
}

} // namespace
