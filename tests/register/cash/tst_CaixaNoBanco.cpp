// Opening, the shift's cash, supply and withdrawal on a store database.
#include "CaixaDeTeste.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "register/cash/uAberturaDoCaixa.h"
#include "register/cash/uCaixaNaTela.h"
#include "register/cash/uDinheiroDoTurno.h"
#include "register/cash/uSuprimentoSangria.h"
#include "printing/service/udmImpressao.h"

#include <QFile>

using namespace kalvo;
using teste::CaixaNoBanco;
using teste::Lida;

namespace {

// The literal must be one that TentarLerValorBR can parse, because its result is dereferenced
// without a check. Decimals take a comma here, as in R("150,50"), unlike the SQL strings of these
// tests, which need a point.
Currency R(const char* texto) { return *TentarLerValorBR(QString::fromLatin1(texto)); }

// Hands back the text MensagemDaExcecao makes of a std::exception thrown by f, so a test can
// compare it like a returned refusal. If f throws nothing the result is a null string, and a check
// for a given text then fails as it should. An exception not derived from std::exception passes
// through.
QString Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return MensagemDaExcecao(e);
    }
    return {};
}

} // namespace

class Abertura : public CaixaNoBanco {
protected:
    std::optional<TRecusaDeAbertura> abrirCaixa(int conta, const char* fundo)
    {
        // The list is fetched anew on each call, so this helper cannot show what happens when the
        // list is out of date. The tests on a second terminal take their list first and call
        // AbrirCaixaDoOperador themselves.
        return AbrirCaixaDoOperador(conta, QString::fromLatin1(fundo), ContasLivres());
    }
    bool livre(int conta)
    {
        // All three marks of a free account must hold together: status F, a lot of zero or null,
        // and no user. An opening that was only partly undone would match no row, and the test
        // would report the account as not free.
        return inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = %1 and SITUACAO = 'F' "
                                      "and coalesce(LOTE, 0) = 0 and ID_USUARIO is null").arg(conta)) == 1;
    }
};

TEST_F(Abertura, ListaDasLivresComADoisPreSelecionada)
{
    const auto contas = ContasLivres();
    ASSERT_EQ(contas.size(), 3u); // the general and the inactive accounts stay out
    EXPECT_EQ(contas[0].Descricao, QStringLiteral("A CAIXA 05"));
    // IndiceDaContaPreferida gives a position in the list, not an account code. Account 2 is "B
    // CAIXA 02" and the first entry is "A CAIXA 05", so picking the first entry would not pass
    // this check.
    EXPECT_EQ(contas[size_t(IndiceDaContaPreferida(contas))].Codigo, 2);
}

// An empty float counts as zero, and both open the account with one movement of zero in and zero
// out. The general ledger, table CAIXA, gets no row, which is why no chart-of-accounts entry
// (plano) has to be configured for such an opening.
TEST_F(Abertura, FundoZeroOuVazioAbreSemLivroNemPlano)
{
    int conta = 5;
    for (const char* fundo : {"0", ""}) {
        SCOPED_TRACE(fundo);
        EXPECT_FALSE(abrirCaixa(conta, fundo));
        EXPECT_EQ(Dados->idCaixa, conta);
        EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = %1 and SITUACAO = 'A' and "
                                         "LOTE = %2 and ID_USUARIO = 10 and DATA_ABERTURA = current_date")
                              .arg(conta)
                              .arg(Dados->Lote)),
                  1);
        EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where ID_CONTA_CAIXA = %1 and "
                                         "LOTE = %2 and ENTRADA = 0 and SAIDA = 0 and FKVENDA = 0 and "
                                         "HISTORICO = 'ABERTURA DE CAIXA ' and ID_USUARIO = 10")
                              .arg(conta)
                              .arg(Dados->Lote)),
                  1);
        // The first pass leaves account 5 open, so it is no longer in the list of free accounts.
        // The second pass needs another one or it would be refused.
        conta = 7;
    }
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

TEST_F(Abertura, FundoQueNaoENumeroNaoGravaNada)
{
    // Two decimal commas make the text unreadable as an amount. Unlike an empty text, which means
    // zero, this comes back as a refusal, and nothing is thrown.
    const auto r = abrirCaixa(2, "1,2,3");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Titulo, QStringLiteral("Falta preencher"));
    EXPECT_EQ(r->Texto, QStringLiteral("Informe o fundo de troco com um valor válido."));
    EXPECT_TRUE(livre(2));
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
}

TEST_F(Abertura, ContaForaDaListaPedeUmCaixaValido)
{
    // None of these codes is in the list handed in, and that gives this text. An account that is
    // in the list but was taken in the meantime gets the different text checked in
    // OutroTerminalJaAbriu.
    for (int conta : {0, 1, 8}) {
        const auto r = abrirCaixa(conta, "0");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Texto, QStringLiteral("Selecione um caixa valido!"));
    }
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
}

// With a float above zero the opening needs ID_PLANO_ABERTURA, which this test leaves unset. The
// failure arrives as an exception and not as a returned TRecusaDeAbertura, hence the call through
// Mensagem. The account must still be free afterwards, with no row in either table.
TEST_F(Abertura, FundoSemPlanoNaoGravaEDeixaLivre)
{
    const QString m = Mensagem([&] { abrirCaixa(2, "100,00"); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao abrir caixa!\rInforme o plano de contas da abertura"))) << m.toStdString();
    EXPECT_TRUE(livre(2));
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 0);
}

// The float is booked on two sides. The operator's account receives 150.50 as ENTRADA in
// CONTAS_MOVIMENTO, while the ledger row in CAIXA shows the same 150.50 as SAIDA on account 1, the
// general one. DOC is "ABRE." followed by the lot number, which ties the ledger row to the shift.
TEST_F(Abertura, FundoComPlanoSaiDoCaixaGeral)
{
    exec(QStringLiteral("update EMPRESA set ID_PLANO_ABERTURA = 40"));
    ASSERT_FALSE(abrirCaixa(2, "150,50"));
    const int lote = Dados->Lote;
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS_MOVIMENTO where LOTE = %1 and ENTRADA = 150.50")
                          .arg(lote)),
              1);
    Lida q(direto,
                   QStringLiteral("select DOC, HISTORICO, ENTRADA, SAIDA, FKPLANO, FKCONTA, TIPO_MOVIMENTO, FPG, "
                                  "EMPRESA, ID_USUARIO, EMISSAO, DT_CADASTRO, FKVENDA, TRANSFERENCIA from CAIXA"));
    q->executar();
    ASSERT_EQ(q->quantidadeDeLinhas(), 1);
    EXPECT_EQ(q->campo(0).comoTexto(), QStringLiteral("ABRE.%1").arg(lote));
    EXPECT_EQ(q->campo(1).comoTexto(), QStringLiteral("ABERTURA DE CAIXA -B CAIXA 02"));
    EXPECT_EQ(q->campo(2).comoMoeda(), Currency());
    EXPECT_EQ(q->campo(3).comoMoeda(), R("150,50"));
    EXPECT_EQ(q->campo(4).comoInteiro(), 40);
    EXPECT_EQ(q->campo(5).comoInteiro(), 1);
    EXPECT_EQ(q->campo(6).comoTexto(), QStringLiteral("VA"));
    EXPECT_EQ(q->campo(7).comoInteiro(), 3);
    EXPECT_EQ(q->campo(8).comoInteiro(), 1);
    EXPECT_EQ(q->campo(9).comoInteiro(), 10);
    EXPECT_EQ(q->campo(10).comoData(), QDate::currentDate());
    EXPECT_EQ(q->campo(11).comoData(), QDate::currentDate());
    EXPECT_EQ(q->campo(12).comoInteiro(), 0);
    EXPECT_EQ(q->campo(13).comoInteiro(), 0);
}

TEST_F(Abertura, FalhaNoLivroDesfazTudoEOLoteNaoVolta)
{
    exec(QStringLiteral("update EMPRESA set ID_PLANO_ABERTURA = 40"));
    exec(QStringLiteral("create exception EX_TESTE_LIVRO 'livro recusado'"));
    // The trigger rejects the ledger insert, so the opening fails while it is writing. The float
    // of 10 matters: with a float of zero no ledger row is written and the trigger would not fire.
    exec(QStringLiteral("create trigger TRG_TESTE_LIVRO for CAIXA before insert as begin exception EX_TESTE_LIVRO; end"));
    const QString m = Mensagem([&] { abrirCaixa(2, "10"); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao abrir caixa!\r"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("livro recusado"))) << m.toStdString();
    EXPECT_TRUE(livre(2));
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(Dados->idCaixa, 0);
    // A step of 0 reads the generator without advancing it. Firebird generators are not rolled
    // back with a transaction, so the number drawn by the failed opening stays used, and the next
    // successful opening must get a higher lot.
    const qint64 gasto = inteiro(QStringLiteral("select gen_id(GEN_LOTE_CAIXA, 0) from rdb$database"));
    exec(QStringLiteral("drop trigger TRG_TESTE_LIVRO"));
    ASSERT_FALSE(abrirCaixa(2, "10"));
    EXPECT_GT(Dados->Lote, gasto);
}

TEST_F(Abertura, OutroTerminalJaAbriu)
{
    // The list is taken before the account changes hands, so account 2 still looks free to the
    // caller. The refusal therefore has to come from the state of the row when the opening runs.
    // Lot 999 must survive, and RecarregarLista tells the caller that its list is out of date.
    const auto lista = ContasLivres();
    exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 999, ID_USUARIO = 11 where CODIGO = 2"));
    const auto r = AbrirCaixaDoOperador(2, QStringLiteral("0"), lista);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Titulo, QStringLiteral("Falta preencher"));
    EXPECT_EQ(r->Texto, QStringLiteral("Este caixa NAO esta mais disponivel (acabou de ser aberto em outro terminal)."
                                       "\r\nEscolha outro caixa."));
    EXPECT_TRUE(r->RecarregarLista);
    for (const auto& c : ContasLivres())
        EXPECT_NE(c.Codigo, 2);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(inteiro(QStringLiteral("select LOTE from CONTAS where CODIGO = 2")), 999);
    EXPECT_EQ(log(QStringLiteral("abertura de caixa recusada"), QStringLiteral("Kalvo")), 1);
}

TEST_F(Abertura, OutroTerminalAbrindoAoMesmoTempo)
{
    // The other terminal's opening holds the row, uncommitted, while this one tries.
    const auto lista = ContasLivres();
    db::Transacao outra(direto, db::OpcoesTransacao::Gravacao());
    outra.iniciar();
    db::Consulta u(outra, QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 998, ID_USUARIO = 11 "
                                         "where CODIGO = 2 and (SITUACAO is null or SITUACAO = 'F')"));
    u.executar();
    // If the update matched no row, no lock would be held and the attempt below would test
    // nothing, so the test stops here.
    ASSERT_EQ(u.linhasAfetadas(), 1);
    const auto r = AbrirCaixaDoOperador(2, QStringLiteral("0"), lista);
    // The commit has to follow the attempt, which must meet the uncommitted row, and precede the
    // checks: until then other transactions would still read account 2 as free, and ContasLivres
    // would list it.
    outra.commit();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Texto.startsWith(QStringLiteral("Este caixa NAO esta mais disponivel")));
    for (const auto& c : ContasLivres())
        EXPECT_NE(c.Codigo, 2);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 0);
    EXPECT_EQ(inteiro(QStringLiteral("select LOTE from CONTAS where CODIGO = 2")), 998);
}

// A shift of operator 10 on account 2 with every kind of row the drawer's cash counts or not.
class TurnoSemeado : public CaixaNoBanco {
protected:
    // The shift is set up directly, without going through an opening, and the base SetUp must run
    // first because Dados is used right after it. The seed leaves 8 rows in CONTAS_MOVIMENTO and 2
    // in CAIXA. Several tests compare with these totals to prove that nothing was written, so a
    // new seed row means changing those numbers too.
    void SetUp() override
    {
        CaixaNoBanco::SetUp();
        Dados->idCaixa = 2;
        Dados->Lote = 70;
        exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 70, ID_USUARIO = 10 where CODIGO = 2"));
        movimento(1, 0, 70, 10, "ABERTURA DE CAIXA ", "100", "0");
        movimento(2, 0, 70, 10, "SUPRIMENTO DE CAIXA", "20", "0");
        movimento(3, 0, 70, 10, "SANGRIA DA MANHA", "0", "30");
        movimento(4, 0, 70, 10, "RECEBIMENTO OS 12", "500", "0");   // the service-order part's own
        movimento(5, 0, 71, 10, "SUPRIMENTO DE CAIXA", "1000", "0"); // another shift
        movimento(6, 0, 70, 11, "SUPRIMENTO DE CAIXA", "1000", "0"); // another operator
        // a sale of 50.00 paid with 100.00 in cash, another in card, an open one in cash
        movimento(7, 900, 70, 10, "REF.VENDA 900", "90", "0");
        movimento(8, 901, 70, 10, "REF.VENDA 901", "10", "0");
        // Cash counts net of change, here 100 - 50 = 50. The movement of sale 900 says 90 because
        // it also includes the 40 paid by card, so the drawer's cash must come from the payments
        // and not from that movement.
        pagamento(1, 900, 3, "100", "50", "F");
        pagamento(2, 900, 4, "40", "0", "F");
        pagamento(3, 901, 3, "10", "0", "A");
        // settlements of the shift: cash counts, card does not
        exec(QStringLiteral("insert into CRRECEBIMENTO (CODIGO, FK_FPG, VALOR, VALOR_RECEBIDO, FKUSUARIO, ID_SUBCAIXA) "
                            "values (1, 3, 15, 15, 10, 70)"));
        exec(QStringLiteral("insert into CRRECEBIMENTO (CODIGO, FK_FPG, VALOR, VALOR_RECEBIDO, FKUSUARIO, ID_SUBCAIXA) "
                            "values (2, 4, 60, 60, 10, 70)"));
        // service-order cash in the ledger
        exec(QStringLiteral("insert into CAIXA (CODIGO, FKCONTA, ENTRADA, SAIDA, FPG, ID_USUARIO, ID_SUBCAIXA, "
                            "TIPO_MOVIMENTO) values (1, 1, 5, 0, 3, 10, 70, 'OS')"));
        exec(QStringLiteral("insert into CAIXA (CODIGO, FKCONTA, ENTRADA, SAIDA, FPG, ID_USUARIO, ID_SUBCAIXA, "
                            "TIPO_MOVIMENTO) values (2, 1, 80, 0, 4, 10, 70, 'OS')"));
    }
    // The account is fixed at 2. The amounts go into the SQL as bare text, so they need a decimal
    // point if they have decimals, and historico must not contain an apostrophe. The last three
    // texts are passed in a single arg call, so a percent marker inside one of them is not
    // replaced by the next.
    void movimento(int codigo, int venda, int lote, int usuario, const char* historico, const char* entrada,
                   const char* saida)
    {
        exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ID_CONTA_CAIXA, HISTORICO, "
                            "ENTRADA, SAIDA) values (%1, %2, %3, %4, 2, '%5', %6, %7)")
                 .arg(codigo)
                 .arg(venda)
                 .arg(lote)
                 .arg(usuario)
                 .arg(QLatin1String(historico), QLatin1String(entrada), QLatin1String(saida)));
    }
    void pagamento(int codigo, int venda, int forma, const char* valor, const char* troco, const char* situacao)
    {
        exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO, SITUACAO) "
                            "values (%1, %2, %3, %4, %5, '%6')")
                 .arg(codigo)
                 .arg(venda)
                 .arg(forma)
                 .arg(QLatin1String(valor), QLatin1String(troco), QLatin1String(situacao)));
    }
    // The values are positional and follow the field order of TLancamentoDeCaixa: withdrawal flag,
    // description, amount, plano, destination. AutorizadoPor is not given, so a withdrawal built
    // here still has to ask the supervisor unless the operator is one.
    TLancamentoDeCaixa sangria(const char* valor, TDestinoSangria destino = TDestinoSangria::CaixaGeral)
    {
        return {true, QStringLiteral("PARA O BANCO"), R(valor), 41, destino};
    }
    int autorizacoes = 0;
    bool autoriza = true;
    // Stands in for the authorisation window: it counts the requests, checks the reason shown and
    // leaves the answer in Dados as well as returning it. The id 11 set on approval is the one
    // SangriaAuditadaComOSupervisor expects to find recorded. The lambda captures the fixture, so
    // autoriza is read when the call happens, not when the function is built.
    std::function<bool(const QString&)> supervisor()
    {
        return [this](const QString& motivo) {
            EXPECT_EQ(motivo, QStringLiteral("Confirmar a sangria do caixa."));
            ++autorizacoes;
            Dados->vAutorizar = autoriza;
            Dados->idSupervisorAutorizou = autoriza ? 11 : 0;
            return autoriza;
        };
    }
};

TEST_F(TurnoSemeado, DinheiroDoTurno)
{
    // 100 + 20 - 30 + (100 - 50) + 15 + 5
    EXPECT_EQ(DinheiroDoTurno(Dados->Transacao(), 10, 70), R("160"));
    // No row belongs to lot 72, and the sum must then be zero and not an error.
    EXPECT_EQ(DinheiroDoTurno(Dados->Transacao(), 10, 72), Currency());
}

// The limit is inclusive. With 160.00 in the drawer, 160.01 is refused before the supervisor is
// asked, so the count stays at 0, while exactly 160 passes after one request and leaves zero. That
// withdrawal also adds a ledger entry of 160 for the general account, and the final zero shows the
// entry is not counted back into the drawer.
TEST_F(TurnoSemeado, SangriaDoSaldoInteiroPassaUmCentavoAMaisNao)
{
    auto r = GravarLancamento(sangria("160,01"), supervisor());
    ASSERT_TRUE(r.Recusa);
    EXPECT_EQ(r.Recusa->Texto, QStringLiteral("Saldo do caixa insuficiente!\rSaldo:160,00"));
    EXPECT_EQ(autorizacoes, 0);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 8);

    r = GravarLancamento(sangria("160"), supervisor());
    ASSERT_FALSE(r.Recusa);
    ASSERT_TRUE(r.Gravado);
    EXPECT_EQ(autorizacoes, 1);
    EXPECT_EQ(DinheiroDoTurno(Dados->Transacao(), 10, 70), Currency());
}

TEST_F(TurnoSemeado, LadosNoLivroPorDestino)
{
    struct Caso { bool sangria; TDestinoSangria destino; const char* doc; const char* entrada; const char* saida;
                  const char* movEntrada; const char* movSaida; };
    // A supply moves 25 from the general account to the drawer, so the ledger shows it as SAIDA
    // and the movement as ENTRADA. A withdrawal to the general account is the mirror image. With
    // Retirada the money leaves both, so 25 stands under SAIDA in the ledger as well as in the
    // movement.
    const Caso casos[] = {
        {false, TDestinoSangria::CaixaGeral, "SUP.", "0", "25", "25", "0"},
        {true, TDestinoSangria::CaixaGeral, "RET.", "25", "0", "0", "25"},
        {true, TDestinoSangria::Retirada, "RET.", "0", "25", "0", "25"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc);
        TLancamentoDeCaixa l{c.sangria, QStringLiteral("  TROCO  "), R("25"), 41, c.destino};
        const auto r = GravarLancamento(l, supervisor());
        ASSERT_TRUE(r.Gravado);
        const qint64 mov = r.Gravado->Movimento;
        Lida m(direto,
                       QStringLiteral("select ENTRADA, SAIDA, LOTE, ID_CONTA_CAIXA, ID_USUARIO, FKVENDA, DATA from "
                                      "CONTAS_MOVIMENTO where CODIGO = :C"));
        m->param(QStringLiteral("C"), mov);
        m->executar();
        ASSERT_EQ(m->quantidadeDeLinhas(), 1);
        EXPECT_EQ(m->campo(0).comoMoeda(), R(c.movEntrada));
        EXPECT_EQ(m->campo(1).comoMoeda(), R(c.movSaida));
        EXPECT_EQ(m->campo(2).comoInteiro(), 70);
        EXPECT_EQ(m->campo(3).comoInteiro(), 2);
        EXPECT_EQ(m->campo(4).comoInteiro(), 10);
        EXPECT_EQ(m->campo(5).comoInteiro(), 0);
        Lida x(direto, QStringLiteral("select ENTRADA, SAIDA, FKCONTA, FKPLANO, FPG, "
                                                                "TIPO_MOVIMENTO from CAIXA where DOC = :D"));
        // The ledger document is the prefix followed by the code of the movement just written,
        // which lets the two rows of one operation be matched.
        x->param(QStringLiteral("D"), QString::fromLatin1(c.doc) + QString::number(mov));
        x->executar();
        ASSERT_EQ(x->quantidadeDeLinhas(), 1);
        EXPECT_EQ(x->campo(0).comoMoeda(), R(c.entrada));
        EXPECT_EQ(x->campo(1).comoMoeda(), R(c.saida));
        EXPECT_EQ(x->campo(2).comoInteiro(), 1);
        EXPECT_EQ(x->campo(3).comoInteiro(), 41);
        EXPECT_EQ(x->campo(4).comoInteiro(), 3);
        EXPECT_EQ(x->campo(5).comoTexto(), QStringLiteral("VA"));
    }
    EXPECT_EQ(autorizacoes, 2); // the supply asks no one
}

TEST_F(TurnoSemeado, PlanoQueNaoExisteNaoDeixaNenhumaLinha)
{
    auto l = sangria("10");
    // The amount of 10 is well within the balance, so the missing plano is what stops the
    // operation. The totals of 8, 2 and 0 show that no movement, ledger row or audit row is left
    // behind.
    l.Plano = 99;
    const QString m = Mensagem([&] { GravarLancamento(l, supervisor()); });
    EXPECT_EQ(m, QStringLiteral("Plano de contas não foi encontrado!"));
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 8);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 2);
    EXPECT_EQ(linhas(QStringLiteral("AUDITORIA_KALVO")), 0);
}

// There are two ways of not writing. A zero amount fills Recusa, but a supervisor's no leaves both
// Recusa and Gravado empty, so a caller cannot take an empty Recusa for success. The count of 1 at
// the end shows that the zero amount never reached the supervisor.
TEST_F(TurnoSemeado, RecusasNaoGravamNada)
{
    auto semValor = sangria("0");
    EXPECT_TRUE(GravarLancamento(semValor, supervisor()).Recusa);
    autoriza = false;
    const auto r = GravarLancamento(sangria("10"), supervisor());
    EXPECT_FALSE(r.Recusa);
    EXPECT_FALSE(r.Gravado);
    EXPECT_EQ(autorizacoes, 1);
    EXPECT_EQ(linhas(QStringLiteral("CONTAS_MOVIMENTO")), 8);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 2);
    EXPECT_EQ(linhas(QStringLiteral("AUDITORIA_KALVO")), 0);
}

TEST_F(TurnoSemeado, SangriaAuditadaComOSupervisor)
{
    // autorizadoPor: the supervisor who already let the withdrawal go on at its key.
    struct Caso { bool eSupervisor; int autorizadoPor; int autorizacoes; int supervisorNoLog; int supervisorNaTrilha; };
    // In the first case the supervisor is asked and 11 goes to both the log and the audit trail.
    // In the second the operator is a supervisor: nobody is asked, the log says 0 and the trail
    // names operator 10. In the third, 12 had already approved and is recorded in both. The order
    // is useful: the 11 left in Dados by the first case must not show up in the second.
    const Caso casos[] = {{false, 0, 1, 11, 11}, {true, 0, 0, 0, 10}, {false, 12, 0, 12, 12}};
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.eSupervisor << " " << c.autorizadoPor);
        // The trail is emptied so that one row can be expected in each pass. The log needs no such
        // reset, since the supervisor numbers 11, 0 and 12 make the searched texts differ.
        exec(QStringLiteral("delete from AUDITORIA_KALVO"));
        autorizacoes = 0;
        Dados->eSupervisor = c.eSupervisor;
        auto l = sangria("10");
        l.AutorizadoPor = c.autorizadoPor;
        ASSERT_TRUE(GravarLancamento(l, supervisor()).Gravado);
        EXPECT_EQ(autorizacoes, c.autorizacoes);
        EXPECT_EQ(log(QStringLiteral("| historico: PARA O BANCO | supervisor %1").arg(c.supervisorNoLog),
                      QStringLiteral("Kalvo")),
                  1);
        Lida a(direto, QStringLiteral("select ID_OPERADOR, ID_SUPERVISOR, FK_LOTE, MOTIVO "
                                                                "from AUDITORIA_KALVO"));
        a->executar();
        ASSERT_EQ(a->quantidadeDeLinhas(), 1);
        EXPECT_EQ(a->campo(0).comoInteiro(), 10);
        EXPECT_EQ(a->campo(1).comoInteiro(), c.supervisorNaTrilha);
        EXPECT_EQ(a->campo(2).comoInteiro(), 70);
        EXPECT_EQ(a->campo(3).comoTexto(), QStringLiteral("PARA O BANCO"));
    }
}

// The slip on an Epson printer writing to a file of the test's own.
class Comprovante : public TurnoSemeado {
protected:
    void SetUp() override
    {
        TurnoSemeado::SetUp();
        saida = pasta->arquivo(QStringLiteral("gaveta.prn"));
        // The VENDAS_TERMINAIS row below is stored under this name, so it must not be empty when
        // that row is inserted.
        if (Dados->nometerminal.isEmpty())
            Dados->nometerminal = TDados::Getcomputer();
        exec(QStringLiteral("update EMPRESA set ENDERECO = 'RUA A', NUMERO = '10', BAIRRO = 'CENTRO', "
                            "CIDADE = 'CURITIBA', UF = 'PR', FONE = '4133334444'"));
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, LOGOMARCA) values (1, null)"));
        exec(QStringLiteral("delete from VENDAS_TERMINAIS"));
        // The port "FILE:" plus a path sends the printer's bytes to saida, where the test can read
        // them. The 48 columns show in the slip's heading: SANGRIA has 7 letters, leaving 41
        // asterisks, 20 before it and 21 after.
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS) "
                            "values ('%1', 1, '2', 'EPSON', '%2', 48)")
                 .arg(Dados->nometerminal, QStringLiteral("FILE:") + saida));
        Dados->vConta = QStringLiteral("B CAIXA 02");
        CriarDMImpressao();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, while the database fixture underneath still
        // exists.
        LiberarDMImpressao();
        TurnoSemeado::TearDown();
    }
    // A file that cannot be opened reads as empty. A check that some text is absent would then
    // pass by itself, so the tests pair it with one for text that must be present.
    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString saida;
};

TEST_F(Comprovante, GuardadoEImpressoSemPulsoDaGaveta)
{
    const QString arquivo = pasta->arquivo(QStringLiteral("Suprimento.txt"));
    {
        QFile velho(arquivo);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        // The old file is longer than the new slip. If it were overwritten without being cut
        // first, a tail of x would remain after the slip's text.
        velho.write(QByteArray(5000, 'x'));
    }
    auto l = sangria("10");
    // The description carries a printer tag. It must come out on paper as plain text and must not
    // act as a command.
    l.Historico = QStringLiteral("</abre_gaveta>BANCO");
    const auto r = GravarLancamento(l, supervisor());
    ASSERT_TRUE(r.Gravado);
    ImprimirComprovante(l, *r.Gravado);
    const QString guardado = QString::fromUtf8(Ler(arquivo));
    EXPECT_FALSE(guardado.contains(QStringLiteral("xxxxx")));
    EXPECT_TRUE(guardado.startsWith(QStringLiteral("<n>LOJA BOA</n>\r\nRUA A,10\r\nCENTRO - CURITIBA-PR\r\n")))
        << guardado.toStdString();
    EXPECT_TRUE(guardado.contains(QStringLiteral("<n>********************SANGRIA*********************</n>\r\n")));
    EXPECT_TRUE(guardado.contains(QStringLiteral("Caixa...:B CAIXA 02\r\n")));
    const QByteArray impresso = Ler(saida);
    EXPECT_TRUE(impresso.contains("</abre_gaveta>BANCO")) << impresso.toHex(' ').toStdString();
    // The bytes 1b 70 are ESC p, the ESC/POS command that sends the pulse to the cash drawer.
    EXPECT_FALSE(impresso.contains(QByteArray::fromHex("1b70")));
    EXPECT_EQ(log(QStringLiteral("comprovante de sangria/suprimento nao imprimiu"), QStringLiteral("Kalvo")), 0);
}

TEST_F(Comprovante, FalhaDaImpressoraSoVaiAoLog)
{
    exec(QStringLiteral("update VENDAS_TERMINAIS set PORTA = 'FILE:/nao/existe/saida.prn'"));
    // The terminal's row may already have been read with the old port. Closing the query lets the
    // next use read the changed one.
    Dados->qryTerminal().fechar();
    TLancamentoDeCaixa l{false, QStringLiteral("SUPRIMENTO DE CAIXA"), R("5"), 41};
    const auto r = GravarLancamento(l, supervisor());
    ASSERT_TRUE(r.Gravado);
    // The supply is already recorded at this point, so a printer failure must not escape as an
    // exception. It leaves one line in the log, and the stored copy in Suprimento.txt is written
    // all the same.
    ImprimirComprovante(l, *r.Gravado);
    EXPECT_EQ(log(QStringLiteral("comprovante de sangria/suprimento nao imprimiu"), QStringLiteral("Kalvo")), 1);
    const QString guardado = QString::fromUtf8(Ler(pasta->arquivo(QStringLiteral("Suprimento.txt"))));
    EXPECT_TRUE(guardado.contains(QStringLiteral("<n>Ref.....:SUPRIMENTO DE CAIXA</n>"))) << guardado.toStdString();
    EXPECT_FALSE(guardado.contains(QStringLiteral("SUPRIMENTO DE DINHEIRO NO CAIXA")));
}

// The open account is found by its user even though it was opened the day before, and
// CaixaDeOutroDia is what tells the two days apart. Operator 11 has a movement in lot 70 but holds
// no account in CONTAS, so the search for that operator comes back empty.
TEST_F(TurnoSemeado, CaixaDoUsuarioAbertoEDeOntem)
{
    exec(QStringLiteral("update CONTAS set DATA_ABERTURA = current_date - 1 where CODIGO = 2"));
    const auto c = CaixaDoUsuarioAberto(10);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Codigo, 2);
    EXPECT_EQ(c->Lote, 70);
    EXPECT_EQ(c->Descricao, QStringLiteral("B CAIXA 02"));
    EXPECT_TRUE(CaixaDeOutroDia(c->Abertura, QDate::currentDate()));
    EXPECT_FALSE(CaixaDoUsuarioAberto(11));
}

TEST_F(TurnoSemeado, F9EF10PedemSupervisorSoComExcluiKalvo)
{
    struct Caso { const char* exclui; bool eSupervisor; bool autoriza; int janelas; bool libera; };
    // With "N" the entry goes on without a window. With "S" the window's answer decides, except
    // for an operator who is a supervisor, who goes on without one. The rules are the same for
    // withdrawal and supply, and only the reason shown differs.
    const Caso casos[] = {
        {"N", false, false, 0, true},
        {"S", false, true, 1, true},
        {"S", false, false, 1, false},
        {"S", true, false, 0, true},
    };
    // This variable hides the fixture's method sangria inside the loop.
    for (bool sangria : {true, false})
        for (const auto& c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(sangria).arg(QLatin1String(c.exclui)).arg(c.eSupervisor).toStdString());
            Dados->eSupervisor = c.eSupervisor;
            // Cleared on each pass so that a yes from an earlier case cannot let a later one
            // through.
            Dados->vAutorizar = false;
            int janelas = 0;
            const bool libera = LiberarLancamentoDaTela(sangria, QString::fromLatin1(c.exclui), [&](const QString& m) {
                ++janelas;
                EXPECT_EQ(m, sangria ? QStringLiteral("Retirar dinheiro do caixa (sangria).")
                                     : QStringLiteral("Lançar suprimento no caixa."));
                Dados->vAutorizar = c.autoriza;
                return c.autoriza;
            });
            EXPECT_EQ(janelas, c.janelas);
            EXPECT_EQ(libera, c.libera);
        }
}
