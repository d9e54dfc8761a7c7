// What a return takes off the open instalments of its sale (receivables) or purchase
// (payables), the trace that lets the reversal give it back, and the customer credit it
// generates. Inside the caller's unit.

#include "register/credit/uDevolucaoInterno.h"

#include "register/credit/uRegrasDevolucao.h"

#include <QDate>
#include <QTime>

namespace kalvo {

namespace {

// Balances at or below 0.005 count as settled, so fractions under half a cent neither keep a title
// open nor use up another step of the plan.
const Currency kMeioCentavo = Currency::FromRaw(50);

// The columns of one side: receivables of a sale, payables of a purchase.
struct TLadoTitulos {
    const char* tabela;
    const char* origem;   // CRECEBER / CPAGAR
    const char* pago;     // VRECEBIDO / VPAGO
    const char* vinculo;  // FK_VENDA / FK_COMPRA
    const char* marca;    // " *DEV." / " *DEV.C."
    // Both marks are appended to HISTORICO followed by the return's number, so a title shows which
    // return lowered it and which reversal raised it.
    const char* estorno;  // " *CANC." / " *CANC.C."
};
const TLadoTitulos kReceber{"CRECEBER", "V", "VRECEBIDO", "FK_VENDA", " *DEV.", " *CANC."};
const TLadoTitulos kPagar{"CPAGAR", "C", "VPAGO", "FK_COMPRA", " *DEV.C.", " *CANC.C."};

struct TTitulo {
    qint64 codigo = 0;
    Currency valor, juros, desconto, pago, resta;
    QString historico;
};

QString L(const char* s) { return QString::fromLatin1(s); }

// Reads by position: the order must match ColunasDoTitulo and the field order of TTitulo. Swapping
// two money columns would still compile and would corrupt the balances.
TTitulo LerTitulo(const std::vector<db::Valor>& l)
{
    return {l[0].comoInteiro(), l[1].comoMoeda(), l[2].comoMoeda(), l[3].comoMoeda(),
            l[4].comoMoeda(),  l[5].comoMoeda(), l[6].comoTexto()};
}

// Seven columns, indexes 0 to 6. A caller that appends its own starts at 7, as EstornarAbatimentos
// does with SITUACAO. The coalesces let a null amount enter the sums as zero.
QString ColunasDoTitulo(const TLadoTitulos& lado)
{
    return QStringLiteral("CODIGO, coalesce(VALOR, 0), coalesce(JUROS, 0), coalesce(DESCONTO, 0), "
                          "coalesce(%1, 0), coalesce(VL_RESTANTE, 0), coalesce(HISTORICO, '')")
        .arg(L(lado.pago));
}

// The open titles of a sale or purchase, the last instalment first.
std::vector<TTitulo> TitulosEmAberto(TDevolucaoController::Impl& d, const TLadoTitulos& lado, qint64 origem)
{
    // Latest due date first, so a return shortens the debt from its end and leaves the next
    // instalments due untouched; CODIGO settles equal dates, which keeps simulation and write in
    // the same order.
    db::Consulta& q = d.Qry(QStringLiteral("select %1 from %2 where %3 = :O and VL_RESTANTE > 0 "
                                           "order by DTVENCIMENTO desc, CODIGO desc")
                                .arg(ColunasDoTitulo(lado), L(lado.tabela), L(lado.vinculo)));
    q.param(QStringLiteral("O"), origem);
    q.executar();
    std::vector<TTitulo> r;
    for (const auto& l : q.tomarLinhas())
        r.push_back(LerTitulo(l));
    return r;
}

// The abatement loop: what each title takes, in order, until the value is spent.
TPlanoAbatimento Planejar(const std::vector<TTitulo>& titulos, Currency valor)
{
    TPlanoAbatimento plano;
    Currency resta = valor;
    for (const TTitulo& t : titulos) {
        if (resta <= kMeioCentavo)
            break;
        // With 150.00 to spend on open balances of 100.00 and 80.00, the first title takes 100.00
        // and the second 50.00. Each title visited adds one step, so step i belongs to title i.
        const Currency abat = std::min(resta, t.resta);
        plano.emplace_back(t.codigo, abat);
        resta -= abat;
    }
    return plano;
}

// Writes the plan to the titles and returns what was really taken, which is less than `valor` when
// the open balances run out: 200.00 against 100.00 and 80.00 returns 180.00. The caller has to
// deal with the rest. `plano` receives the steps as text.
Currency Abater(TDevolucaoController::Impl& d, const TLadoTitulos& lado, qint64 origem, qint64 devolucao,
                Currency valor, QString& plano)
{
    const std::vector<TTitulo> titulos = TitulosEmAberto(d, lado, origem);
    const TPlanoAbatimento passos = Planejar(titulos, valor);
    Currency total;
    for (size_t i = 0; i < passos.size(); ++i) {
        const TTitulo& t = titulos[i];
        const Currency abat = passos[i].second;
        const Currency desconto = t.desconto + abat;
        // The abatement is booked as discount and the balance rebuilt from its parts. A title of
        // 100.00 with 20.00 paid and 50.00 abated gets DESCONTO 50.00 and VL_RESTANTE 30.00. The
        // floor at zero keeps inconsistent amounts from giving a negative balance.
        const Currency resta = std::max(Currency(), t.valor + t.juros - desconto - t.pago);
        d.Executar(QStringLiteral("update %1 set DESCONTO = :DESC, VL_RESTANTE = :RESTA, SITUACAO = case when "
                                  ":QUITOU = 1 then 'T' else SITUACAO end, HISTORICO = :HIST where CODIGO = :C")
                       .arg(L(lado.tabela)),
                   [&](db::Consulta& q) {
                       q.paramMoeda(QStringLiteral("DESC"), desconto).paramMoeda(QStringLiteral("RESTA"), resta);
                       // Only a settled title changes to 'T'; one that still owes keeps its
                       // SITUACAO.
                       q.param(QStringLiteral("QUITOU"), resta <= kMeioCentavo ? 1 : 0);
                       // Cut to 50 characters from the left, so a history that is already full
                       // loses the mark. The reversal therefore relies on the trace row below, not
                       // on this text.
                       q.param(QStringLiteral("HIST"),
                               (t.historico + L(lado.marca) + QString::number(devolucao)).left(50));
                       q.param(QStringLiteral("C"), t.codigo);
                   });
        // One trace row per title with the exact amount taken. ORIGEM is part of it because
        // FK_TITULO may point to either table, and the same number can exist in both.
        d.InserirComChaveNova(QStringLiteral("DEVOLUCAO_ABATIMENTO"), [&](qint64 codigo) {
            d.Executar(QStringLiteral("insert into DEVOLUCAO_ABATIMENTO (CODIGO, ORIGEM, FK_DEVOLUCAO, FK_TITULO, "
                                      "VALOR) values (:C, :O, :D, :T, :V)"),
                       [&](db::Consulta& q) {
                           q.param(QStringLiteral("C"), codigo).param(QStringLiteral("O"), L(lado.origem));
                           q.param(QStringLiteral("D"), devolucao).param(QStringLiteral("T"), t.codigo);
                           q.paramMoeda(QStringLiteral("V"), abat);
                       });
        });
        total += abat;
    }
    plano = TextoDoPlano(passos);
    return total;
}

} // namespace

Currency TDevolucaoController::AbaterParcelasVenda(qint64 aVenda, qint64 aDevolucao, Currency aValor, QString& oPlano)
{
    return Abater(*d, kReceber, aVenda, aDevolucao, aValor, oPlano);
}

// Uses the same reading and the same planning as the real abatement but writes nothing, so both
// give the same plan as long as the titles do not change in between.
QString TDevolucaoController::SimularAbatimentoVenda(qint64 aVenda, Currency aValor)
{
    return TextoDoPlano(Planejar(TitulosEmAberto(*d, kReceber, aVenda), aValor));
}

Currency TDevolucaoController::AbaterParcelasCompra(qint64 aCompra, qint64 aDevolucao, Currency aValor)
{
    QString plano;
    return Abater(*d, kPagar, aCompra, aDevolucao, aValor, plano);
}

// Undoes Abater from its trace rows and returns the sum of the amounts they hold. An `aOrigem`
// other than 'C' is treated as the sale side.
Currency TDevolucaoController::EstornarAbatimentos(QChar aOrigem, qint64 aDevolucao)
{
    const TLadoTitulos& lado = aOrigem == QLatin1Char('C') ? kPagar : kReceber;
    const auto porDevolucao = [&](db::Consulta& q) {
        q.param(QStringLiteral("O"), L(lado.origem)).param(QStringLiteral("D"), aDevolucao);
    };
    db::Consulta& a = d->Qry(QStringLiteral("select FK_TITULO, coalesce(VALOR, 0) from DEVOLUCAO_ABATIMENTO "
                                            "where ORIGEM = :O and FK_DEVOLUCAO = :D order by CODIGO"));
    porDevolucao(a);
    a.executar();
    Currency soma;
    for (const auto& l : a.tomarLinhas()) {
        const qint64 titulo = l[0].comoInteiro();
        const Currency vabat = l[1].comoMoeda();
        db::Consulta& r = d->Aux(QStringLiteral("select %1, coalesce(SITUACAO, '') from %2 where CODIGO = :C")
                                     .arg(ColunasDoTitulo(lado), L(lado.tabela)));
        r.param(QStringLiteral("C"), titulo);
        r.executar();
        // Added before the title is looked for, so an abatement whose title no longer exists still
        // counts in the returned sum although there is nothing to update.
        soma += vabat;
        if (r.eof())
            continue;
        const TTitulo t = LerTitulo(r.linha(0));
        const QString situacao = r.campo(7).comoTexto().trimmed();
        const Currency desconto = std::max(Currency(), t.desconto - vabat);
        // Mirrors Abater: DESCONTO 50.00 less 50.00 is 0.00, and 100.00 with 20.00 paid owes 80.00
        // again.
        const Currency resta = std::max(Currency(), t.valor + t.juros - desconto - t.pago);
        QString nova = situacao;
        // Only a title closed as 'T' that owes again is reopened: 'P' when something was paid on
        // it, 'A' when nothing was. Other situations stay as they are.
        if (resta > kMeioCentavo && situacao == QLatin1String("T"))
            nova = t.pago > kMeioCentavo ? QStringLiteral("P") : QStringLiteral("A");
        d->Executar(QStringLiteral("update %1 set DESCONTO = :DESC, VL_RESTANTE = :RESTA, SITUACAO = :S, "
                                   "HISTORICO = :HIST where CODIGO = :C")
                        .arg(L(lado.tabela)),
                    [&](db::Consulta& q) {
                        q.paramMoeda(QStringLiteral("DESC"), desconto).paramMoeda(QStringLiteral("RESTA"), resta);
                        // An empty situation is written back as null, since the select turned null
                        // into an empty string.
                        q.param(QStringLiteral("S"), nova.isEmpty() ? QVariant() : QVariant(nova));
                        q.param(QStringLiteral("HIST"),
                                (t.historico + L(lado.estorno) + QString::number(aDevolucao)).left(50));
                        q.param(QStringLiteral("C"), titulo);
                    });
    }
    // Once the trace is gone, a second reversal of the same return finds no rows, changes no title
    // and returns zero.
    d->Executar(QStringLiteral("delete from DEVOLUCAO_ABATIMENTO where ORIGEM = :O and FK_DEVOLUCAO = :D"),
                porDevolucao);
    return soma;
}

qint64 TDevolucaoController::GerarCreditoCliente(qint64 aCliente, int aEmpresa, qint64 aDevolucao, Currency aValor)
{
    TDados& dm = ModuloDaDevolucao();
    return d->InserirComChaveNova(QStringLiteral("CLIENTE_CREDITO"), [&](qint64 codigo) {
        d->Executar(QStringLiteral("insert into CLIENTE_CREDITO (CODIGO, FK_CLIENTE, FKEMPRESA, DATA, HORA, TIPO, VALOR, "
                                   "FK_DEVOLUCAO, FK_USUARIO, HISTORICO) values (:C, :CLI, :E, :D, :H, 'G', :V, :DEV, "
                                   ":U, :HIST)"),
                    [&](db::Consulta& q) {
                        q.param(QStringLiteral("C"), codigo).param(QStringLiteral("CLI"), aCliente);
                        q.param(QStringLiteral("E"), aEmpresa).param(QStringLiteral("D"), QDate::currentDate());
                        q.param(QStringLiteral("H"), QTime::currentTime());
                        // Rounded to whole cents, as the computed value may carry more decimals
                        // than can be paid out.
                        q.paramMoeda(QStringLiteral("V"), aValor.Arredondado(2));
                        q.param(QStringLiteral("DEV"), aDevolucao).param(QStringLiteral("U"), dm.idUsuario);
                        q.param(QStringLiteral("HIST"),
                                QStringLiteral("CREDITO GERADO PELA DEVOLUCAO No.") + QString::number(aDevolucao));
                    });
    });
}

} // namespace kalvo
