// The shift's summary, the closing and the general cash reconciliation on a store database.
#include "TurnoDeTeste.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/connection/uNoComputador.h"
#include "platform/db/ConsultaDados.h"
#include "register/cash/uAcertoCaixaGeral.h"
#include "register/cash/uDinheiroDoTurno.h"
#include "register/cash/uFechamentoDoCaixa.h"
#include "register/cash/uFechamentoSemServidor.h"
#include "register/cash/uImpressaoDoResumo.h"
#include "register/cash/uResumoCaixa.h"

#include <QDate>

using namespace kalvo;
using teste::Lida;
using teste::R;
using teste::Turno;

namespace {

// Runs f and returns the text of what it threw, or an empty string when it threw nothing, so a
// test that expects a message also fails when the refusal did not happen.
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

// The shift is lot 70 of operator 10. linha gives the type letter with entry/exit, or an empty
// string when there is no such line, so the last three cases prove that those histories leave no
// line of their own.
TEST_F(Turno, ResumoDasSeisPartes)
{
    TResumo(70, 10).MontarResumo();
    struct Caso { const char* historico; const char* esperado; };
    const Caso casos[] = {
        {"ABERTURA DE CAIXA", "D 100.00/0.00"}, // the opening's trailing blank matched
        {"SUPRIMENTO DE CAIXA", "D 50.00/0.00"},
        {"SANGRIA DA TARDE", "D 0.00/80.00"},
        {"OS 12", "D 5.00/0.00"},
        {"REC. DINHEIRO - JOAO", "D 15.00/0.00"},
        {"REC. CARTAO - JOAO", "C 60.00/0.00"},
        {"DINHEIRO", "D 50.00/0.00"}, // paid less the change; the open sale stays out
        {"CARTAO", "C 40.00/0.00"},
        {"RECEBIMENTO OS 12", ""},
        {"SINAL OS 13", ""},
        {"ESTORNO PAGTO OS 14", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.historico);
        EXPECT_EQ(linha(c.historico), QString::fromLatin1(c.esperado));
    }
    // Eight is the number of cases above with a non-empty expectation, so a stray line under a
    // history the table does not name is caught here.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA")), 8);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FPG = 0 and CAIXA = 2 and FKEMPRESA = 1 "
                                     "and DATA_HORA is not null")),
              8);
}

// Expected cash is 100 opening + 50 supply - 80 withdrawal + 5 from OS 12 + 15 received + 50 in
// cash sales = 140. The card lines, type C, go to the other total.
TEST_F(Turno, DinheiroEsperadoETotalDepoisDoFechamento)
{
    const TResumo r(70, 10);
    r.MontarResumo();
    EXPECT_EQ(r.SaldoEmDinheiro(), R("140"));
    EXPECT_EQ(r.SaldoEmDinheiro(), DinheiroDoTurno(Dados->Transacao(), 10, 70)); // one figure for the drawer
    // One count above the 140 and one a cent below it: TotalD is 10,00 and then -0,01, so the
    // difference keeps its sign.
    for (const char* contado : {"150,00", "139,99"}) {
        SCOPED_TRACE(contado);
        Dados->GravarAtomico(QStringLiteral("teste"), [&] { r.GravarFechamento(R(contado), kFechamentoDeCaixa); });
        const auto t = r.CalcularTotais();
        EXPECT_EQ(t.TotalD, R(contado) - R("140"));
        EXPECT_EQ(t.EntradaT, R("100")); // card: 60 + 40
        EXPECT_EQ(t.TotalT, R("100"));
        EXPECT_EQ(r.SaldoEmDinheiro(), R("140")); // the closing line is not expected cash
    }
    // Two closings were written and one line remains, because GravarFechamento replaces the
    // shift's closing line instead of adding another.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B'")), 1);
}

// MontarResumo replaces whatever the shift already has in the table, flags A and B alike. The row
// of lot 71 has the same operator and must survive, so the removal has to filter by lot too.
TEST_F(Turno, MontarDeNovoReescreveELargaOFechamentoProvisorio)
{
    exec(QStringLiteral("insert into RESUMO_CAIXA (CODIGO, LOTE, USUARIO, FLAG, HISTORICO, ENTRADA, TIPO) values "
                        "(500, 70, 10, 'A', 'VELHA', 999, 'D')"));
    exec(QStringLiteral("insert into RESUMO_CAIXA (CODIGO, LOTE, USUARIO, FLAG, HISTORICO, ENTRADA, TIPO) values "
                        "(501, 71, 10, 'A', 'OUTRO TURNO', 1, 'D')"));
    const TResumo r(70, 10);
    Dados->GravarAtomico(QStringLiteral("teste"), [&] { r.GravarFechamento(R("10"), kFechamentoDeCaixa); });
    r.MontarResumo();
    EXPECT_EQ(linha("VELHA"), QString());
    EXPECT_EQ(linha("FECHAMENTO DE CAIXA", "B"), QString());
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where LOTE = 70")), 8);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where LOTE = 71")), 1);
}

// A shift within one day has its date written once, before both times. Over two days both ends
// carry a date and the case is logged.
TEST_F(Turno, PeriodoDeUmEDeDoisDias)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    auto p = TResumo(70, 10).LerPeriodoDoLote();
    EXPECT_EQ(p.Texto, hoje + QStringLiteral(" 08:00 a 15:00"));
    EXPECT_EQ(p.NomeCaixa, QStringLiteral("B CAIXA 02"));
    EXPECT_EQ(log(QStringLiteral("resumo de caixa com mais de um dia"), QStringLiteral("Kalvo")), 0);

    exec(QStringLiteral("update CONTAS_MOVIMENTO set DATA = current_date - 1 where CODIGO = 1"));
    p = TResumo(70, 10).LerPeriodoDoLote();
    const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(p.Texto, ontem + QStringLiteral(" 08:00 a ") + hoje + QStringLiteral(" 15:00"));
    EXPECT_EQ(log(QStringLiteral("resumo de caixa com mais de um dia"), QStringLiteral("Kalvo")), 1);
    // A lot with no movement has no first or last moment, so the text is empty rather than half
    // filled.
    EXPECT_EQ(TResumo(99, 10).LerPeriodoDoLote().Texto, QString());
}

// Period and account name are optional. Without a period the label becomes DATA with today's date,
// and without a name the account's number, 2 here, takes its place.
TEST_F(Turno, ParametrosDoRelatorio)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(TextoDosParametros(QStringLiteral("p"), QStringLiteral("MARIA"), QStringLiteral("CX"), 2),
              QStringLiteral("PERÍODO: p | USUÁRIO: MARIA | CAIXA: CX"));
    EXPECT_EQ(TextoDosParametros({}, QStringLiteral("MARIA"), {}, 2),
              QStringLiteral("DATA: ") + hoje + QStringLiteral(" | USUÁRIO: MARIA | CAIXA: 2"));
}

// A shift whose drawer should hold nothing: account 2 goes under lot 72 with a zero opening as its
// movement. The expected cash is then zero, which lets the rule for an empty drawer be tried
// alone.
class FechamentoVazio : public Turno {
protected:
    void SetUp() override
    {
        Turno::SetUp();
        exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 72, ID_USUARIO = 10 where CODIGO = 2"));
        movimento(30, 0, 72, 10, "ABERTURA DE CAIXA ", "0", "0", "08:00");
        dados->Lote = 72;
    }
};

// The order matters: the refused count of 5 comes first and must leave the shift open with no
// closing line, so the same TResumo can then close it with zero.
TEST_F(FechamentoVazio, EsperadoZeroSoPassaComContadoZero)
{
    const TResumo r(72, 10);
    r.MontarResumo();
    EXPECT_EQ(Mensagem([&] { FinalizarFechamento(r, R("5")); }),
              QStringLiteral("Atenção! Total em dinheiro no caixa é zero!!"));
    EXPECT_TRUE(contaAberta(72));
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B'")), 0);

    const auto f = FinalizarFechamento(r, R("0"));
    EXPECT_TRUE(f.FaltaConfigurar.isEmpty());
    EXPECT_FALSE(contaAberta(72));
    // Closing frees the account for its next opening: besides the situation, the lot goes back to
    // zero and the operator and opening date to null.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = 2 and SITUACAO = 'F' and LOTE = 0 "
                                     "and ID_USUARIO is null and DATA_ABERTURA is null")),
              1);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B' and LOTE = 72")), 1);
}

// The reverse case: with 140 expected, a count of zero is taken as not informed. It is refused
// with nothing transferred and the shift still open.
TEST_F(Turno, EsperadoSemContadoPedeODinheiro)
{
    EXPECT_EQ(Mensagem([&] { fechar("0"); }), QStringLiteral("Atenção! Informe o total em dinheiro no caixa!!"));
    EXPECT_TRUE(contaAberta());
    EXPECT_EQ(transferencias(), QString());
}

// A terminal without a valid closing type does not make fechar throw: the reason comes back in
// FaltaConfigurar and the shift stays open. The first pass leaves nothing written, which is why
// the second can use the same shift.
TEST_F(Turno, TipoDeFechamentoRuimNaoGravaNada)
{
    struct Caso { const char* tipo; const char* trecho; };
    const Caso casos[] = {
        {nullptr, " (o campo esta vazio)."},
        {"9", " (esta \"9\")."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo ? c.tipo : "null");
        terminal(c.tipo, "N");
        const auto f = fechar("140");
        EXPECT_TRUE(f.FaltaConfigurar.startsWith(QStringLiteral("O terminal ") + TDados::Getcomputer() +
                                                 QStringLiteral(" esta sem um tipo de fechamento valido") +
                                                 QString::fromLatin1(c.trecho)))
            << f.FaltaConfigurar.toStdString();
        EXPECT_TRUE(f.FaltaConfigurar.endsWith(QStringLiteral("e feche o caixa de novo. Nada foi gravado.")));
        EXPECT_TRUE(contaAberta());
        EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B'")), 0);
        EXPECT_EQ(linhas(QStringLiteral("CAIXA")), 4);
    }
    EXPECT_EQ(log(QStringLiteral("fechamento de caixa barrado antes de gravar"), QStringLiteral("Kalvo")), 2);
}

// Transfers follow the payment forms of the sales: 50 in cash to account 1 and 40 by card to
// account 9. The 15 and 60 received outside sales are not in them, nor is the opening, so they do
// not add up to the drawer's 140.
TEST_F(Turno, UmaTransferenciaPorDestinoUmaVezSo)
{
    const auto f = fechar("140");
    EXPECT_TRUE(f.FaltaConfigurar.isEmpty());
    EXPECT_EQ(f.Esperado, R("140"));
    EXPECT_EQ(f.Transferencias, 2);
    EXPECT_EQ(transferencias(), QStringLiteral("1:50.00/0.00 9:40.00/0.00"));
    Lida q(direto, QStringLiteral("select HISTORICO, FKPLANO, TIPO_MOVIMENTO, FPG, EMISSAO, ID_USUARIO from CAIXA "
                                  "where DOC = 'CX.2' and FKCONTA = 1"));
    q->executar();
    EXPECT_TRUE(q->campo(0).comoTexto().startsWith(QStringLiteral("FECHAMENTO DO CX:B CAIXA 02-MARIA-")));
    EXPECT_EQ(q->campo(1).comoInteiro(), 44);
    EXPECT_EQ(q->campo(2).comoTexto(), QStringLiteral("VA"));
    EXPECT_EQ(q->campo(3).comoInteiro(), 0);
    EXPECT_EQ(q->campo(4).comoData(), QDate::currentDate());
    EXPECT_EQ(q->campo(5).comoInteiro(), 10);
    EXPECT_FALSE(contaAberta());

    // Closing the same shift again writes no second row of any kind.
    const qint64 antes = linhas(QStringLiteral("CAIXA"));
    // The repeat returns normally with zero counts: it recognises what the first closing wrote
    // instead of failing or posting it again.
    const auto outra = fechar("140");
    EXPECT_EQ(outra.Transferencias, 0);
    EXPECT_EQ(outra.Acerto.Linhas, 0);
    EXPECT_EQ(linhas(QStringLiteral("CAIXA")), antes);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B'")), 1);
}

// Forms 6 and 7 repeat descriptions already in use, with the same destinations. The summary has
// one line per description, so a lookup by description can match two forms, and transferring for
// both would send 80 by card instead of 40.
TEST_F(Turno, DuasFormasComAMesmaDescricaoTransferemUmaVez)
{
    exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, GERACR, FKCONTADESTINO) values "
                        "(6, 'CARTAO', 'C', 'X', 9)"));
    exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, GERACR, FKCONTADESTINO) values "
                        "(7, 'DINHEIRO', 'D', 'X', 1)"));
    fechar("140");
    EXPECT_EQ(transferencias(), QStringLiteral("1:50.00/0.00 9:40.00/0.00"));
    EXPECT_EQ(acerto(), QStringLiteral("RFUNDO.70 100.00/0.00 p40 c1, RSUP.70 50.00/0.00 p42 c1, "
                                       "RSANG.70 0.00/80.00 p41 c1"));
    EXPECT_GE(log(QStringLiteral("formas de pagamento com a mesma descricao"), QStringLiteral("Kalvo")), 2);
}

// The float of 100 and the supply of 50 go back to the general account as entries. The 80
// withdrawn had already been sent there, so it is taken off as an exit and not counted twice when
// the cash transfer of 50 arrives.
TEST_F(Turno, AcertoDoExemploEUmaVezPorTurno)
{
    const auto f = fechar("140");
    EXPECT_TRUE(f.Acerto.Falha.isEmpty());
    EXPECT_EQ(acerto(), QStringLiteral("RFUNDO.70 100.00/0.00 p40 c1, RSUP.70 50.00/0.00 p42 c1, "
                                       "RSANG.70 0.00/80.00 p41 c1"));
    EXPECT_EQ(f.Acerto.VoltaPelaForma, R("50"));
    // Called directly on the closed shift. Float, supply and withdrawal have a flag each, and with
    // all three already in the ledger no row is written.
    const auto outra = AcertarCaixaGeral(TResumo(70, 10));
    EXPECT_TRUE(outra.FundoJaLancado && outra.SuprimentoJaLancado && outra.SangriaJaLancada);
    EXPECT_EQ(outra.Linhas, 0);
    EXPECT_EQ(log(QStringLiteral("acerto do caixa geral ja lancado neste lote"), QStringLiteral("Kalvo")), 1);
}

TEST_F(Turno, SemFundoSuprimentoNemSangriaNadaSeAcerta)
{
    const auto a = AcertarCaixaGeral(TResumo(77, 10));
    EXPECT_EQ(a.Linhas, 0);
    EXPECT_EQ(acerto(), QString());
}

// What comes back is 100 of float, 50 of supply and 50 from the cash transfer, 200 in all. The
// deduction stops there, so the reconciliation does not take out more than the shift returns.
TEST_F(Turno, SangriaAcimaDoDinheiroParaNoPlanoEmQueAcaba)
{
    // 300 more sent to the general account: 380 withdrawn against 200 coming back.
    movimento(9, 0, 70, 10, "SANGRIA GRANDE", "0", "300", "16:00");
    // The other side of movement 9 in the ledger: document RET. with the movement's code, the same
    // amount as an entry and the same operator. That match is what makes the 300 count as sent to
    // the general account.
    livro(5, "RET.9", "300", "0", 43, 10);
    // Not the general account's money: an exit to the outside, another operator's supply row,
    // a supply row off by more than half a cent.
    movimento(10, 0, 70, 10, "RETIRADA DE DINHEIRO", "0", "20", "16:00");
    // The 20 is an exit in this row, not an entry, so it stays out of the 380.
    livro(6, "RET.10", "0", "20", 45, 10);
    movimento(11, 0, 70, 10, "SUPRIMENTO EXTRA", "30", "0", "16:00");
    // The amount matches, but the row belongs to operator 11 and the shift to operator 10.
    livro(7, "SUP.11", "0", "30", 46, 11);
    movimento(12, 0, 70, 10, "SUPRIMENTO MIUDO", "10", "0", "16:00");
    // 10.01 against 10 is a whole cent apart, so this supply is left out of the 50.
    livro(8, "SUP.12", "0", "10.01", 47, 10);
    const TResumo r(70, 10);
    r.MontarResumo();
    const auto f = FinalizarFechamento(r, r.SaldoEmDinheiro());
    EXPECT_EQ(f.Acerto.Sangria, R("380"));
    EXPECT_EQ(f.Acerto.Suprimento, R("50"));
    EXPECT_EQ(f.Acerto.SangriaDescontada, R("200"));
    // The 200 is spent plan by plan: 80 uses up plan 41, and the remaining 120 goes to plan 43
    // against its 300.
    EXPECT_EQ(acerto(), QStringLiteral("RFUNDO.70 100.00/0.00 p40 c1, RSUP.70 50.00/0.00 p42 c1, "
                                       "RSANG.70 0.00/80.00 p41 c1, RSANG.70 0.00/120.00 p43 c1"));
}

// Plans are used in the given order, each giving the smaller of its amount and what is left to
// deduct. For 200 that is 80 from plan 1 and 120 from plan 2, and plan 3 gets no line.
TEST(DistribuirDeducao, PlanosEmOrdemAteAcabar)
{
    struct Caso { const char* deducao; std::vector<TDeducaoNoPlano> esperado; };
    const std::vector<TDeducaoNoPlano> planos{{1, R("80")}, {2, R("300")}, {3, R("5")}};
    // 385 is the exact sum of the plans. 80 ends exactly at the first plan, where a zero line for
    // plan 2 must not appear, and a deduction of zero gives an empty list.
    const Caso casos[] = {
        {"200", {{1, R("80")}, {2, R("120")}}},
        {"385", {{1, R("80")}, {2, R("300")}, {3, R("5")}}},
        {"80", {{1, R("80")}}},
        {"0", {}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.deducao);
        const auto r = DistribuirDeducao(planos, R(k.deducao));
        // An ASSERT, because the loop below indexes both lists by the size of r and would run past
        // a shorter expected one.
        ASSERT_EQ(r.size(), k.esperado.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].Plano, k.esperado[i].Plano);
            EXPECT_EQ(r[i].Valor, k.esperado[i].Valor);
        }
    }
}

// Refusing just the withdrawal rows shows that the reconciliation is written as a whole: the float
// and supply rows do not remain either. The closing and its transfers are kept, and the failure is
// reported in Falha instead of thrown.
TEST_F(Turno, AcertoQueFalhaNaoDeixaLinhaEOFechamentoTermina)
{
    recusarNoLivro("RSANG.");
    const auto f = fechar("140");
    EXPECT_TRUE(f.Acerto.Falha.startsWith(QStringLiteral(
        "O caixa foi fechado, mas o acerto do caixa geral (fundo de troco, suprimento e sangria) não foi lançado. "
        "Confira o Livro Caixa ou avise o suporte.\r\n")))
        << f.Acerto.Falha.toStdString();
    EXPECT_EQ(acerto(), QString());
    EXPECT_FALSE(contaAberta());
    EXPECT_EQ(transferencias(), QStringLiteral("1:50.00/0.00 9:40.00/0.00"));
    EXPECT_EQ(log(QStringLiteral("falha ao acertar o caixa geral no fechamento"), QStringLiteral("Kalvo")), 1);
}

// A row in SYNC_CAIXA_PRESO makes the database refuse to close that lot, and the refusal undoes
// the closing line and the transfers as well. With the row gone, the shift transfers its full
// amounts, not just what was added meanwhile.
TEST_F(Turno, CaixaPresoFicaAbertoSemTransferirEDepoisTransfereTudoUmaVez)
{
    exec(QStringLiteral("insert into SYNC_CAIXA_PRESO (LOTE, NO_ID) values (70, '{OUTRO}')"));
    QString texto;
    try {
        fechar("140");
        ADD_FAILURE() << "the database let the shift close";
    } catch (const std::exception& e) {
        texto = MensagemDaExcecao(e);
        EXPECT_TRUE(EhCaixaPreso(e));
    }
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Este caixa não pode ser fechado agora"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("CAIXA_PRESO: o caixa do lote 70"))) << texto.toStdString();
    EXPECT_TRUE(contaAberta());
    EXPECT_EQ(transferencias(), QString());
    EXPECT_EQ(acerto(), QString());
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where FLAG = 'B'")), 0);

    // The copy's sales arrive, another cash sale is made, and the closing goes through.
    exec(QStringLiteral("delete from SYNC_CAIXA_PRESO"));
    // The sale needs both rows: the movement puts it in lot 70 and the payment gives its form and
    // amount. Expected cash goes from 140 to 160 and the cash transfer from 50 to 70.
    movimento(40, 902, 70, 10, "REF.VENDA 902", "20", "0", "17:00");
    pagamento(4, 902, 3, "20", "0", "F");
    const auto f = fechar("160");
    EXPECT_EQ(f.Esperado, R("160"));
    EXPECT_EQ(transferencias(), QStringLiteral("1:70.00/0.00 9:40.00/0.00"));
    EXPECT_FALSE(contaAberta());
}

// The hold concerns closing. An update that leaves the situation alone and one that opens an
// account under the held lot must both get through.
TEST_F(Turno, AberturaComTurnoPresoNaoEBarrada)
{
    exec(QStringLiteral("insert into SYNC_CAIXA_PRESO (LOTE, NO_ID) values (70, '{OUTRO}')"));
    EXPECT_NO_THROW(exec(QStringLiteral("update CONTAS set VALOR_FECHAMENTO = 1 where CODIGO = 2")));
    EXPECT_NO_THROW(exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 70 where CODIGO = 5")));
}

// Closing on the copy and its completion on the server.
class SemServidor : public Turno {
protected:
    QString situacao(int codigo)
    {
        return texto(QStringLiteral("select SITUACAO from SYNC_FECHAMENTO_LOCAL where CODIGO = %1").arg(codigo));
    }
    // Adds a closing still to be completed, situation P. The last two values share one arg call,
    // which fills both markers in a single pass, so text brought in by one is not searched for the
    // other.
    void pendente(int codigo, int lote, int usuario, int caixa, const char* declarado, const QString& no)
    {
        exec(QStringLiteral("insert into SYNC_FECHAMENTO_LOCAL (CODIGO, LOTE, USUARIO, CAIXA, FKEMPRESA, DECLARADO, "
                            "NO_ID, SITUACAO) values (%1, %2, %3, %4, 1, %5, '%6', 'P')")
                 .arg(codigo)
                 .arg(lote)
                 .arg(usuario)
                 .arg(caixa)
                 .arg(QLatin1String(declarado), no));
    }
    // Shift 71 of operator 11 on account 5: float 30 only, closed on the copy with 25.
    void segundoTurno()
    {
        exec(QStringLiteral("update CONTAS set SITUACAO = 'F', LOTE = 0, ID_USUARIO = null where CODIGO = 2"));
        exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ID_CONTA_CAIXA, HISTORICO, "
                            "ENTRADA, SAIDA, DATA, HORA) values (50, 0, 71, 11, 5, 'ABERTURA DE CAIXA ', 30, 0, "
                            "current_date, '07:00')"));
        exec(QStringLiteral("insert into CAIXA (CODIGO, FKCONTA, EMISSAO, DOC, ENTRADA, SAIDA, FKPLANO, ID_USUARIO, "
                            "TIPO_MOVIMENTO) values (60, 1, current_date, 'ABRE.71', 0, 30, 40, 11, 'VA')"));
        // Inserted as 8, 3, 5 so that the order of completion cannot be mistaken for the order of
        // insertion. Row 5 repeats lot 70 for another computer, with a count that would give a
        // clearly different result if it were taken.
        pendente(8, 71, 11, 5, "25", IdDoComputador());
        pendente(3, 70, 10, 2, "150", IdDoComputador());
        pendente(5, 70, 10, 2, "1", QStringLiteral("{OUTRO-COMPUTADOR}"));
    }
    // Replaces the questions about the copy and its queue. ContarFila returns the waiting items
    // and hands the stopped ones over through its parameter. The values are captured by copy
    // because the lambdas run after this function has returned.
    TFilaDaConclusao fila(bool armada = false, int esperando = 0, int paradas = 0)
    {
        TFilaDaConclusao f;
        f.NaCopia = [] { return false; };
        f.CopiaArmada = [armada] { return armada; };
        f.ContarFila = [esperando, paradas](int& p) {
            p = paradas;
            return esperando;
        };
        return f;
    }
    // A session that matches neither pending shift in account, lot or operator, so a value left
    // behind by a completion shows up in conferirLogado.
    void logado()
    {
        dados->idCaixa = 7;
        dados->Lote = 99;
        dados->idUsuario = 12;
        dados->vUsuario = QStringLiteral("LOGADO");
        dados->vConta = QStringLiteral("CONTA LOGADA");
    }
    // Completing handles other operators' shifts, and the logged session must come out as it went
    // in, even when one of the completions fails.
    void conferirLogado()
    {
        EXPECT_EQ(dados->idCaixa, 7);
        EXPECT_EQ(dados->Lote, 99);
        EXPECT_EQ(dados->idUsuario, 12);
        EXPECT_EQ(dados->vUsuario, QStringLiteral("LOGADO"));
        EXPECT_EQ(dados->vConta, QStringLiteral("CONTA LOGADA"));
    }
};

// Zero is accepted here although 140 is expected, a count that FinalizarFechamento refuses. On the
// copy the closing transfers and reconciles nothing; it closes the account and leaves a P row with
// the declared amount for the completion to work from.
TEST_F(SemServidor, FechaNaCopiaComContadoZeroEGuardaPorConcluir)
{
    const TResumo r(70, 10);
    r.MontarResumo();
    EXPECT_EQ(FecharSemServidor(r, R("0")), QString());
    EXPECT_FALSE(contaAberta());
    // The completion writes its own history, with SEM SERVIDOR in brackets, so the two stages can
    // be told apart.
    EXPECT_EQ(linha("FECHAMENTO DE CAIXA SEM SERVIDOR", "B"), QStringLiteral("D 0.00/0.00"));
    EXPECT_EQ(transferencias(), QString());
    EXPECT_EQ(acerto(), QString());
    Lida q(direto, QStringLiteral("select LOTE, USUARIO, CAIXA, FKEMPRESA, DECLARADO, NO_ID, COMPUTADOR, SITUACAO, "
                                  "FECHADO_EM from SYNC_FECHAMENTO_LOCAL"));
    q->executar();
    ASSERT_EQ(q->quantidadeDeLinhas(), 1);
    EXPECT_EQ(q->campo(0).comoInteiro(), 70);
    EXPECT_EQ(q->campo(1).comoInteiro(), 10);
    EXPECT_EQ(q->campo(2).comoInteiro(), 2);
    EXPECT_EQ(q->campo(3).comoInteiro(), 1);
    EXPECT_EQ(q->campo(4).comoMoeda(), Currency());
    EXPECT_EQ(q->campo(5).comoTexto(), IdDoComputador());
    EXPECT_EQ(q->campo(6).comoTexto(), TDados::Getcomputer().left(35));
    EXPECT_EQ(q->campo(7).comoTexto(), QStringLiteral("P"));
    EXPECT_FALSE(q->campo(8).nulo());
}

// Row 3 is completed before row 8 although it was inserted later, and each is measured against its
// own shift: 150 - 140 = 10 and 25 - 30 = -5.
TEST_F(SemServidor, ConcluiSoOsDesteComputadorEmOrdemDeCodigo)
{
    segundoTurno();
    logado();
    const auto m = ConcluirPendentesSemServidor(fila());
    conferirLogado();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_TRUE(m[0].Concluido);
    EXPECT_EQ(m[0].Titulo, QStringLiteral("Fechamento sem o servidor"));
    EXPECT_EQ(m[0].Texto, QStringLiteral("O fechamento do caixa (lote 70) feito sem o servidor foi concluído com o "
                                         "movimento do turno inteiro.\r\n\r\nDinheiro contado: 150,00\r\nDinheiro "
                                         "esperado: 140,00\r\nDiferença: 10,00"));
    EXPECT_TRUE(m[1].Texto.startsWith(QStringLiteral("O fechamento do caixa (lote 71)")));
    EXPECT_TRUE(m[1].Texto.endsWith(QStringLiteral("Diferença: -5,00"))) << m[1].Texto.toStdString();
    struct Caso { int codigo; const char* situacao; const char* esperado; const char* diferenca; };
    // Row 5 belongs to another computer, so it keeps P, zero amounts and no completion time.
    const Caso casos[] = {{3, "C", "140", "10"}, {8, "C", "30", "-5"}, {5, "P", "0", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        Lida q(direto, QStringLiteral("select SITUACAO, ESPERADO, DIFERENCA, CONCLUIDO_EM, ERRO from "
                                      "SYNC_FECHAMENTO_LOCAL where CODIGO = %1").arg(c.codigo));
        q->executar();
        EXPECT_EQ(q->campo(0).comoTexto(), QString::fromLatin1(c.situacao));
        EXPECT_EQ(q->campo(1).comoMoeda(), R(c.esperado));
        EXPECT_EQ(q->campo(2).comoMoeda(), R(c.diferenca));
        EXPECT_EQ(q->campo(3).nulo(), *c.situacao == 'P');
        EXPECT_TRUE(q->campo(4).nulo());
    }
    // each with its own shift, operator and account
    EXPECT_EQ(transferencias(), QStringLiteral("1:50.00/0.00 9:40.00/0.00"));
    // The counted cash goes into SAIDA of the closing line. Lot, operator and account come from
    // the pending row, not from the session that logado set.
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from RESUMO_CAIXA where LOTE = 71 and USUARIO = 11 and CAIXA = 5 "
                                     "and FLAG = 'B' and HISTORICO = 'FECHAMENTO DE CAIXA (SEM SERVIDOR)' and SAIDA = 25")),
              1);
    EXPECT_EQ(inteiro(QStringLiteral("select count(*) from CAIXA where DOC = 'RFUNDO.71' and ENTRADA = 30 and "
                                     "ID_USUARIO = 11 and HISTORICO = 'RETORNO DO FUNDO DE CAIXA CX:A CAIXA 05'")),
              1);
    // nothing left to take
    EXPECT_TRUE(ConcluirPendentesSemServidor(fila()).empty());
}

// Each completion stands alone: lot 70 is kept when lot 71 fails. The failed row becomes E with
// the database's text in ERRO, while the operator's message just points to the log.
TEST_F(SemServidor, UmaQueFalhaFicaEComOMotivoEAsOutrasSeguem)
{
    segundoTurno();
    exec(QStringLiteral("create exception EX_TESTE 'resumo recusado pelo teste'"));
    exec(QStringLiteral("create trigger RESUMO_TESTE for RESUMO_CAIXA before insert as begin if (new.LOTE = 71) then "
                        "exception EX_TESTE; end"));
    logado();
    const auto m = ConcluirPendentesSemServidor(fila());
    conferirLogado();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_TRUE(m[0].Concluido);
    EXPECT_FALSE(m[1].Concluido);
    EXPECT_EQ(m[1].Texto, QStringLiteral("O fechamento do caixa (lote 71) feito sem o servidor não pôde ser concluído. "
                                         "Confira o Livro Caixa desse lote ou chame o suporte: o motivo está no log do "
                                         "dia."));
    EXPECT_EQ(situacao(3), QStringLiteral("C"));
    EXPECT_EQ(situacao(8), QStringLiteral("E"));
    EXPECT_TRUE(texto(QStringLiteral("select ERRO from SYNC_FECHAMENTO_LOCAL where CODIGO = 8"))
                    .contains(QStringLiteral("resumo recusado pelo teste")));
    // an "E" row is never taken again
    EXPECT_TRUE(ConcluirPendentesSemServidor(fila()).empty());
}

// Both shifts have a float to return, so both reconciliations fail. The closings still count as
// completed, C, and the failure reaches the operator as a separate notice for each shift.
TEST_F(SemServidor, AcertoQueFalhaAindaTerminaC)
{
    segundoTurno();
    recusarNoLivro("RFUNDO.");
    const auto m = ConcluirPendentesSemServidor(fila());
    EXPECT_EQ(situacao(3), QStringLiteral("C"));
    EXPECT_EQ(situacao(8), QStringLiteral("C"));
    int avisos = 0;
    for (const auto& x : m)
        avisos += x.Titulo == QStringLiteral("Atenção");
    EXPECT_EQ(avisos, 2);
    EXPECT_EQ(acerto(), QString());
}

// An armed copy holds the completion back while its queue is not known to be empty: one stopped
// item, two waiting, or a count of -1. The rows stay P, so a later call can still take them.
TEST_F(SemServidor, FilaDaCopiaArmadaComAlgoPorSubirDeixaTudoP)
{
    segundoTurno();
    struct Caso { int esperando; int paradas; };
    const Caso casos[] = {{0, 1}, {2, 0}, {-1, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperando * 10 + c.paradas);
        EXPECT_TRUE(ConcluirPendentesSemServidor(fila(true, c.esperando, c.paradas)).empty());
        EXPECT_EQ(situacao(3), QStringLiteral("P"));
        EXPECT_EQ(situacao(8), QStringLiteral("P"));
    }
    EXPECT_EQ(transferencias(), QString());
    // on the copy nothing is even read
    TFilaDaConclusao naCopia = fila();
    // This queue is neither armed nor holding anything, so the empty result comes from NaCopia
    // alone.
    naCopia.NaCopia = [] { return true; };
    EXPECT_TRUE(ConcluirPendentesSemServidor(naCopia).empty());
    EXPECT_EQ(situacao(3), QStringLiteral("P"));
    // an armed copy with nothing to send completes
    EXPECT_EQ(ConcluirPendentesSemServidor(fila(true, 0, 0)).size(), 2u);
}

// The half-sheet value matters for type 0, where S selects another layout and two copies; types 1
// and 3 ignore it. It is trimmed and read without regard to case, as the second case shows.
TEST(ModeloDoResumo, TipoEMeiaFolhaEscolhemLayoutECopias)
{
    struct Caso { const char* tipo; const char* meia; const char* nome; int copias; bool detalhado; };
    const Caso casos[] = {
        {"0", "N", "Relatorio\\RelResumoCaixaPadrao.fr3", 1, false},
        {"0", " s ", "Relatorio\\RelResumoCaixa_Meia.fr3", 2, false},
        {"0", "X", "Relatorio\\RelResumoCaixaPadrao.fr3", 1, false}, // neither: "N", logged
        {"1", "S", "Relatorio\\RelResumoCaixaA4_D.fr3", 1, true},
        {"2", "N", "Relatorio\\RelResumoCaixa80_D.fr3", 1, true},
        {"3", "S", "Relatorio\\RelResumoCaixa80mm.fr3", 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + c.meia);
        const auto m = ModeloDoResumo(QString::fromLatin1(c.tipo), QString::fromLatin1(c.meia));
        EXPECT_EQ(NomeDoModeloDoResumo(m), QString::fromLatin1(c.nome));
        EXPECT_EQ(m.Copias, c.copias);
        EXPECT_EQ(m.Detalhado, c.detalhado);
    }
    // An unknown or empty type throws, unlike a bad half-sheet value, which falls back to N.
    for (const char* ruim : {"4", ""}) {
        try {
            ModeloDoResumo(QString::fromLatin1(ruim), QStringLiteral("N"));
            ADD_FAILURE() << ruim;
        } catch (const std::exception& e) {
            EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Tipo de fechamento inválido: ") + QString::fromLatin1(ruim));
        }
    }
}

// The payment screen writes its lines without a situation; they follow their sale's, so the
// summary counts a sale once it is closed and drops it again when it is cancelled.
TEST_F(Turno, LinhasDaVendaSeguemASituacaoDela)
{
    exec(QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (902, 'X')"));
    movimento(9, 902, 70, 10, "REF.VENDA 902", "20", "0", "13:00");
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO, SITUACAO) "
                        "values (9, 902, 3, 25, 5, null)"));
    struct Caso {
        const char* venda;
        const char* dinheiro;
    };
    // These are steps on one sale, each starting from the situation the previous one left, so
    // their order is part of the test.
    const Caso casos[] = {
        {"F", "D 70.00/0.00"}, // closed: 25 paid less 5 of change joins the 50 of sale 900
        {"C", "D 50.00/0.00"}, // cancelled
        {"F", "D 70.00/0.00"}, // out of the cancellation again
        {"X", "D 50.00/0.00"}, // reopened
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.venda);
        // Just the sale's row is updated here; the change in VENDAS_FPG has to come from the
        // database itself.
        exec(QStringLiteral("update VENDAS_MASTER set SITUACAO = '%1' where CODIGO = 902").arg(QLatin1String(c.venda)));
        EXPECT_EQ(texto(QStringLiteral("select SITUACAO from VENDAS_FPG where CODIGO = 9")), QLatin1String(c.venda));
        TResumo(70, 10).MontarResumo();
        EXPECT_EQ(linha("DINHEIRO"), QLatin1String(c.dinheiro));
    }
    // the other sales' lines are left as they were
    EXPECT_EQ(texto(QStringLiteral("select list(SITUACAO, '') from (select SITUACAO from VENDAS_FPG where CODIGO < 9 "
                                   "order by CODIGO)")),
              QStringLiteral("FFA"));
}
