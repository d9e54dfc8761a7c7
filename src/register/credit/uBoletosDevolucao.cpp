// The boletos of the titles a sale return abates: written off at the bank before the return's
// write (and before its reversal's), new ones registered afterwards, and the operator's notices
// for the ones the system cannot ask the bank about. The bank is reached only through the
// billing module's hooks.

#include "register/credit/uDevolucaoInterno.h"

#include "base/Excecoes.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "register/credit/uRegrasDevolucao.h"

#include <QStringList>
#include <algorithm>

namespace kalvo {

namespace {

const QString kDevolucao = QStringLiteral("Devolucao");
const QString kModulo = QStringLiteral("Devolucao");
const Currency kMeioCentavo = Currency::FromRaw(50);

// The statuses that mean the bank holds a live boleto. AvisosParcelasReabertas repeats the pair
// 'R', 'P' in its SQL, so a change here has to be made there too.
bool RegistradoNaApi(const QString& st)
{
    return st == QLatin1String("R") || st == QLatin1String("P");
}

struct TTituloBoleto {
    bool existe = false;
    QString st, rem, doc;
    Currency resta, receb;
};

TTituloBoleto LerTituloBoleto(TDevolucaoController::Impl& d, qint64 titulo)
{
    db::Consulta& q = d.Aux(QStringLiteral("select trim(coalesce(REGISTRO_STATUS, '')), coalesce(REMESSA, 'N'), "
                                           "trim(coalesce(DOC, '')), coalesce(VL_RESTANTE, 0), coalesce(VRECEBIDO, 0) "
                                           "from CRECEBER where CODIGO = :C"));
    q.param(QStringLiteral("C"), titulo);
    q.executar();
    TTituloBoleto t;
    // A missing title comes back with empty texts and zero amounts; BaixarBoletosAbatidos then
    // sees neither a registration nor a remittance and passes over it.
    if (q.eof())
        return t;
    t.existe = true;
    t.st = q.campo(0).comoTexto().trimmed();
    t.rem = q.campo(1).comoTexto().trimmed();
    t.doc = q.campo(2).comoTexto().trimmed();
    t.resta = q.campo(3).comoMoeda();
    t.receb = q.campo(4).comoMoeda();
    return t;
}

} // namespace

bool TDevolucaoController::RegistroOnlineDisponivel()
{
    const TLigacoesServicos& l = LigacoesServicos();
    // The hooks are tested for being set before RegistroOnlineAtivo is called; the order matters
    // because && stops at the first one missing. Callers use the other two hooks without testing
    // them again, relying on this result.
    return l.RegistroOnlineAtivo && l.BaixarBoletoDoTitulo && l.RegistrarBoletosNovos && l.RegistroOnlineAtivo();
}

// Walks the planned abatement before anything is written and treats each title by its
// registration: not registered, at most a notice; registered with the online service off, a
// notice; otherwise a write-off at the bank. A write-off that is not confirmed throws, and the
// return must then not be recorded. Notices and counters accumulate in `aResultado`.
void TDevolucaoController::BaixarBoletosAbatidos(qint64 aDevolucao, const QString& aPlano,
                                                 TResultadoDevolucao& aResultado)
{
    if (aPlano.isEmpty())
        return;
    const bool ON = RegistroOnlineDisponivel();
    QStringList baixados;
    for (const auto& [titulo, valor] : LerPlano(aPlano)) {
        TTituloBoleto t = LerTituloBoleto(*d, titulo);
        const QString doc = t.doc.isEmpty() ? QString::fromUtf8("título %1").arg(titulo) : t.doc;
        // The table still holds the balance from before the return, so the planned amount is
        // subtracted here: 80.00 open and 50.00 to abate leave 30.00.
        const Currency depois = t.resta - valor;
        if (!RegistradoNaApi(t.st)) {
            // Titles sent by remittance file cannot be changed from here, so the operator is told
            // the new amount to ask the bank for. Status 'B' is left out because that boleto is
            // already written off.
            if (t.rem == QLatin1String("S") && t.st != QLatin1String("B")) {
                aResultado.AvisoBoleto +=
                    QString::fromUtf8("\r\nA parcela %1 foi em remessa ao banco, e o sistema não pede baixa nem "
                                      "abatimento por remessa: peça ao banco que o boleto dela cobre %2.")
                        .arg(doc, TextoMoedaDevolucao(std::max(Currency(), depois)));
                LogAviso(kDevolucao, QStringLiteral("boleto da parcela abatida em remessa"),
                         QStringLiteral("devolucao %1, titulo %2 (%3)").arg(aDevolucao).arg(titulo).arg(doc));
            }
            continue;
        }
        // The service being off does not block the return; the operator gets the task of asking
        // the bank instead.
        if (!ON) {
            aResultado.AvisoBoleto += QString::fromUtf8("\r\nA parcela %1 tem boleto registrado no banco pela API, e o "
                                                        "registro online está desligado: peça ao banco a baixa ou o "
                                                        "abatimento dele.")
                                          .arg(doc);
            LogAviso(kDevolucao, QStringLiteral("boleto da parcela abatida sem baixa"),
                     QStringLiteral("devolucao %1, titulo %2: registro online desligado").arg(aDevolucao).arg(titulo));
            continue;
        }
        const QString documento = QStringLiteral("devolucao %1, titulo %2").arg(aDevolucao).arg(titulo);
        LogPasso(kDevolucao, QStringLiteral("baixa do boleto da parcela abatida"), documento);
        QString msg;
        if (!LigacoesServicos().BaixarBoletoDoTitulo(titulo, kModulo, documento, msg)) {
            LogErro(kDevolucao, QStringLiteral("devolucao recusada: boleto nao baixado"),
                    documento + QStringLiteral(": ") + msg);
            // Boletos written off earlier in this loop stay written off at the bank, as the
            // exception cannot bring them back. They are named so the operator knows which
            // instalments now lack one.
            if (!baixados.isEmpty())
                msg += QString::fromUtf8("\r\n\r\nO boleto da(s) parcela(s) %1 já foi baixado no banco: se mudar o "
                                         "destino, emita outro pelo F7 do Contas a Receber.")
                           .arg(baixados.join(QStringLiteral(", ")));
            throw Exception(QString::fromUtf8("O boleto da parcela %1 está registrado no banco, e a baixa dele não foi "
                                              "confirmada:\r\n%2\r\n\r\nA devolução NÃO foi finalizada (nada foi "
                                              "gravado). Resolva no banco e finalize de novo, ou escolha outro destino "
                                              "(Gera Crédito ou Devolve Dinheiro).")
                                .arg(doc, msg));
        }
        ++aResultado.BoletosBaixados;
        baixados << doc;
        // A title that is fully abated needs no new boleto. One with 30.00 left is counted for
        // reissue if nothing was received on it; after a partial receipt it only gets a notice,
        // since a new boleto would charge the instalment's value instead of the balance.
        if (depois > kMeioCentavo) {
            if (t.receb <= kMeioCentavo)
                ++aResultado.BoletosReemitir;
            else
                aResultado.AvisoBoleto +=
                    QString::fromUtf8("\r\nA parcela %1 já tem recebimento: o boleto dela foi baixado no banco e o "
                                      "novo não sai sozinho, porque o boleto cobra o valor da parcela, não o saldo. "
                                      "Cobre os R$%2 à parte.")
                        .arg(doc, TextoMoedaDevolucao(depois));
        }
    }
}

// Returns the number of boletos registered, 0 when no title needs one, or -1 when they could not
// be registered, with `aMsg` for the operator. Failure is reported and not thrown, as the return
// itself is already recorded by then.
int TDevolucaoController::ReemitirBoletosDaDevolucao(qint64 aDevolucao, QString& aMsg)
{
    aMsg.clear();
    // Finds the titles through the trace rows, so it works only after Abater has written them. The
    // filter repeats the reissue rule of BaixarBoletosAbatidos: written off, still owing more than
    // half a cent, and nothing received. The two have to stay in step, or the count announced
    // there will differ from what is registered here.
    db::Consulta& q = d->Qry(QStringLiteral(
        "select distinct r.CODIGO from DEVOLUCAO_ABATIMENTO a join CRECEBER r on r.CODIGO = a.FK_TITULO where "
        "a.ORIGEM = 'V' and a.FK_DEVOLUCAO = :D and trim(r.REGISTRO_STATUS) = 'B' and r.VL_RESTANTE > 0.005 and "
        "coalesce(r.VRECEBIDO, 0) <= 0.005 and coalesce(r.SITUACAO, 'A') <> 'T' order by r.CODIGO"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    QList<qint64> titulos;
    for (const auto& l : q.tomarLinhas())
        titulos << l[0].comoInteiro();
    // Checked before the service, so a return with nothing to reissue gives no message about the
    // service being off.
    if (titulos.isEmpty())
        return 0;
    if (!RegistroOnlineDisponivel()) {
        aMsg = QString::fromUtf8("O registro online do boleto está desligado: o boleto novo não foi registrado.");
        return -1;
    }
    LogPasso(kDevolucao, QStringLiteral("boleto novo das parcelas abatidas"),
             QStringLiteral("devolucao %1: %2 parcela(s)").arg(aDevolucao).arg(titulos.size()));
    const int R = LigacoesServicos().RegistrarBoletosNovos(titulos, aMsg);
    if (R < 1) {
        LogErro(kDevolucao, QStringLiteral("boleto novo nao registrado"),
                QStringLiteral("devolucao %1: %2").arg(aDevolucao).arg(aMsg));
        return -1;
    }
    LogInfo(kDevolucao, QStringLiteral("boleto novo registrado"),
            QStringLiteral("devolucao %1: %2 boleto(s)").arg(aDevolucao).arg(R));
    return R;
}

// Must run before EstornarAbatimentos, which deletes the trace rows this query joins. The boletos
// go first because they charge the abated amount, which stops being right once the balance is
// restored. An unconfirmed write-off throws, so the reversal is not begun.
QList<qint64> TDevolucaoController::BaixarBoletosAntesDoEstorno(qint64 aDevolucao, QString& oAviso)
{
    oAviso.clear();
    const bool ON = RegistroOnlineDisponivel();
    db::Consulta& q = d->Qry(QStringLiteral(
        "select distinct r.CODIGO, trim(coalesce(r.REGISTRO_STATUS, '')), trim(coalesce(r.DOC, '')) from "
        "DEVOLUCAO_ABATIMENTO a join CRECEBER r on r.CODIGO = a.FK_TITULO where a.ORIGEM = 'V' and a.FK_DEVOLUCAO = "
        ":D order by r.CODIGO"));
    q.param(QStringLiteral("D"), aDevolucao);
    q.executar();
    QList<qint64> titulos;
    for (const auto& l : q.tomarLinhas()) {
        const qint64 titulo = l[0].comoInteiro();
        const QString st = l[1].comoTexto().trimmed(), doc = l[2].comoTexto().trimmed();
        // Added before the status is looked at: the result holds every receivable the return
        // abated, not just those with a boleto written off, so that AvisosParcelasReabertas can
        // check them all.
        titulos << titulo;
        if (!RegistradoNaApi(st))
            continue;
        if (!ON) {
            oAviso += QString::fromUtf8("\r\nA parcela %1 tem boleto registrado no banco pela API, e o registro online "
                                        "está desligado: peça ao banco a baixa dele (ele cobra o valor abatido).")
                          .arg(doc);
            continue;
        }
        LogPasso(kDevolucao, QStringLiteral("baixa do boleto antes do estorno"),
                 QStringLiteral("devolucao %1, titulo %2").arg(aDevolucao).arg(titulo));
        QString msg;
        if (!LigacoesServicos().BaixarBoletoDoTitulo(
                titulo, kModulo, QStringLiteral("estorno da devolucao %1, titulo %2").arg(aDevolucao).arg(titulo),
                msg)) {
            LogErro(kDevolucao, QStringLiteral("estorno recusado: boleto nao baixado"),
                    QStringLiteral("devolucao %1, titulo %2: %3").arg(aDevolucao).arg(titulo).arg(msg));
            throw Exception(
                QString::fromUtf8("O boleto da parcela %1 está registrado no banco com o valor abatido, e a "
                                  "baixa dele não foi confirmada:\r\n%2\r\n\r\nO estorno NÃO foi feito "
                                  "(nada foi gravado). Resolva no banco e estorne de novo.")
                    .arg(doc, msg));
        }
    }
    return titulos;
}

// Builds the notices from the balances in the table, so it is meant for after the reversal; called
// earlier it would quote the abated amounts. An empty list gives an empty text.
QString TDevolucaoController::AvisosParcelasReabertas(const QList<qint64>& aTitulos)
{
    if (aTitulos.isEmpty())
        return {};
    QString texto;
    QList<qint64> codigos = aTitulos;
    std::sort(codigos.begin(), codigos.end());
    // unique removes only neighbouring duplicates, hence the sort before it: 7, 3, 7 becomes 3, 7,
    // 7 and then 3, 7. Without it a title could be announced twice.
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    for (const qint64 codigo : codigos) {
        // Leaves out titles that owe nothing, are not of TIPO 'B' or have a live registration. The
        // coalesce is needed because a null status compared with "not in" is not true in SQL,
        // which would drop the titles that were never registered.
        db::Consulta& q = d->Aux(QStringLiteral(
            "select CODIGO, trim(coalesce(DOC, '')), coalesce(VL_RESTANTE, 0), coalesce(VRECEBIDO, 0), "
            "coalesce(VALOR, 0), coalesce(REMESSA, 'N'), trim(coalesce(REGISTRO_STATUS, '')) from CRECEBER where "
            "CODIGO = :C and TIPO = 'B' and coalesce(REGISTRO_STATUS, '') not in ('R', 'P') and VL_RESTANTE > 0.005"));
        q.param(QStringLiteral("C"), codigo);
        q.executar();
        if (q.eof())
            continue;
        const std::vector<db::Valor>& l = q.linha(0);
        const Currency resta = l[2].comoMoeda();
        texto +=
            QString::fromUtf8("\r\nATENÇÃO: a parcela %1 voltou a dever R$%2").arg(l[1].comoTexto(), TextoMoedaDevolucao(resta));
        // The first matching case wins, so an instalment with a receipt that also went by
        // remittance gets only the receipt notice. After those two, a filled status means the
        // registration is no longer live, and an empty one means the system has no record of a
        // registration, so the text speaks only of a boleto that may have been printed.
        if (l[3].comoMoeda() > kMeioCentavo)
            texto +=
                QString::fromUtf8(" e já tem recebimento: o boleto do F7 sai pelo valor da parcela (R$%1), não pelo "
                                  "saldo. Cobre os R$%2 à parte.")
                    .arg(TextoMoedaDevolucao(l[4].comoMoeda()), TextoMoedaDevolucao(resta));
        else if (l[5].comoTexto().trimmed() == QLatin1String("S"))
            texto += QString::fromUtf8(" e foi em remessa ao banco: confira no banco o valor do boleto dela.");
        else if (!l[6].comoTexto().trimmed().isEmpty())
            texto += QString::fromUtf8(" e está sem boleto vivo no banco: emita outro pelo F7 do Contas a Receber.");
        else
            texto += QString::fromUtf8(": se o boleto dela foi impresso depois da devolução, ele cobra o valor abatido "
                                       "-- emita outro pelo F7 do Contas a Receber.");
    }
    return texto;
}

} // namespace kalvo
