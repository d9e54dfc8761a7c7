/*
 * Decides whether an item's CFOP may go in an NFC-e, from a general list and a table of state
 * exceptions that can have start dates. ValidarCFOPsNFCe walks the notes and hands each item to
 * ValidarCFOPItemNFCe, which tries the general list first, then the exception for the state, then
 * the tax code that exception demands. FiltrarRejeicao725Tolerada uses the same table the other
 * way round, to discard engine messages about items a state admits. The two tables are constant,
 * so the functions share no changing state and can be called in any order.
 */
#include "fiscal/rules/uRegrasCFOPNFCe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"

#include <QStringList>

namespace kalvo {

namespace {

// Valid in every state and with any tax code. The refusal text in ValidarCFOPItemNFCe repeats this
// list by hand, so change both together.
const char* const kAdmitidos[] = {"5101", "5102", "5103", "5104", "5115", "5405", "5656", "5667", "5933"};

// The lookup returns the first row in force, so a second row for the same state and CFOP would be
// hidden by the first. CST is written without the origin digit.
const TExcecaoCFOPNFCe kExcecoes[] = {
    {"RS", "5949", "90", "900", "integracao de meios de pagamento eletronico", 0, 0},
    {"SP", "5949", "40", "900", "gorjeta / taxa de servico", 0, 0},
    {"ES", "5949", "90", "900", "gorjeta / taxa de servico", 0, 0},
    {"CE", "5403", "90", "900", "RE 574.706/PR - STF", 0, 0},
    {"AM", "5949", "40", "900", "gorjeta / taxa de servico", 20260928, 20261005},
};

// Lets a dotted code match the tables: "5.102" becomes "5102".
QString Digitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

int Inicio(const TExcecaoCFOPNFCe& e, bool homologacao)
{
    return homologacao ? e.InicioHomologacao : e.InicioProducao;
}

// The date becomes a yyyymmdd integer, so comparing numbers compares dates: month 3, day 7 ends in
// 0307. An invalid date counts as 0, and then only rows without a start date are in force.
bool EmVigor(const TExcecaoCFOPNFCe& e, bool homologacao, const QDate& data)
{
    const int inicio = Inicio(e, homologacao);
    const int dia = data.year() * 10000 + data.month() * 100 + data.day();
    return inicio == 0 || dia >= inicio;
}

// A note with no valid emission date is judged by today's rules.
QDate DataDaNota(const nfe::TNFe& n)
{
    return n.Ide.dEmi.isValid() ? n.Ide.dEmi.date() : QDate::currentDate();
}

bool Homologacao(const nfe::TNFe& n) { return n.Ide.tpAmb == TKvTipoAmbiente::taHomologacao; }

} // namespace

// The state may come in any case and with outer spaces, but the CFOP must be bare digits. The
// pointer is into the constant table: it stays valid and is not to be freed.
const TExcecaoCFOPNFCe* ExcecaoCFOPDaUF(const QString& uf, const QString& cfop, bool homologacao,
                                        const QDate& data)
{
    const QString u = uf.trimmed();
    for (const auto& e : kExcecoes)
        if (u.compare(QLatin1String(e.UF), Qt::CaseInsensitive) == 0 && cfop == QLatin1String(e.CFOP)
            && EmVigor(e, homologacao, data))
            return &e;
    return nullptr;
}

// On success the three arguments are overwritten with the row's codes; on false they keep what the
// caller had.
bool ExcecaoCFOP5949DaUF(const QString& uf, QString& cfop, QString& cst, QString& csosn)
{
    const TExcecaoCFOPNFCe* e = ExcecaoCFOPDaUF(uf, QStringLiteral("5949"), false, QDate::currentDate());
    if (!e)
        return false;
    cfop = QLatin1String(e->CFOP);
    cst = QLatin1String(e->CST);
    csosn = QLatin1String(e->CSOSN);
    return true;
}

QString ValidarCFOPItemNFCe(const QString& uf, const QString& cfop, const QString& cst,
                            const QString& csosn, int item, const QString& descricao,
                            bool homologacao, const QDate& data)
{
    // A missing CFOP is not judged here and gives no message.
    if (cfop.isEmpty())
        return {};
    for (const char* a : kAdmitidos)
        if (cfop == QLatin1String(a))
            return {};
    const TExcecaoCFOPNFCe* e = ExcecaoCFOPDaUF(uf, cfop, homologacao, data);
    if (!e) {
        QStringList estados;
        // Collects, for the message, the states that admit this CFOP; those whose start date is
        // still ahead are listed with that date.
        for (const auto& x : kExcecoes) {
            if (cfop != QLatin1String(x.CFOP))
                continue;
            if (EmVigor(x, homologacao, data)) {
                estados << QLatin1String(x.UF);
            } else {
                const int i = Inicio(x, homologacao);
                // Splits yyyymmdd: the remainder by 100 is the day, the next two digits the month,
                // the rest the year.
                estados << QString::asprintf("%s (a partir de %.2d/%.2d/%.4d)", x.UF, i % 100, i / 100 % 100, i / 10000);
            }
        }
        // The texts go in through one arg call, so a percent sign followed by a digit in a
        // description is not taken for a placeholder.
        QString m = estados.isEmpty()
                        ? QStringLiteral("Item %1 (%2): CFOP %3 nao e aceito em NFC-e. Aceitos: 5101, 5102, "
                                         "5103, 5104, 5115, 5405, 5656, 5667 e 5933.")
                              .arg(item).arg(descricao, cfop)
                        : QStringLiteral("Item %1 (%2): CFOP %3 nao e aceito em NFC-e no estado %4. A NT "
                                         "2023.003 so libera esse CFOP em NFC-e para: %5.")
                              .arg(item).arg(descricao, cfop, uf, estados.join(QStringLiteral(", ")));
        return m + QStringLiteral(" Troque o CFOP do produto ou emita esta operacao como NF-e modelo 55, "
                                  "onde a regra nao se aplica.");
    }
    // One match is enough, because an item carries a CST or a CSOSN according to the regime and
    // the other arrives empty.
    if (csosn == QLatin1String(e->CSOSN) || cst == QLatin1String(e->CST))
        return {};
    return QStringLiteral("Item %1 (%2): em %3 o CFOP %4 (%5) so vale com CST %6 (regime normal) ou CSOSN "
                          "%7 (Simples). O item esta com CST %8 / CSOSN %9.")
        .arg(item)
        .arg(descricao, uf, cfop, QLatin1String(e->Motivo), QLatin1String(e->CST), QLatin1String(e->CSOSN),
             cst.isEmpty() ? QStringLiteral("-") : cst, csosn.isEmpty() ? QStringLiteral("-") : csosn);
}

// Does not stop at the first refusal: the operator gets one line for each refused item of all the
// notes. Null entries and other models are skipped.
bool ValidarCFOPsNFCe(const std::vector<const nfe::TNFe*>& notas, QString& mensagens)
{
    mensagens.clear();
    for (const nfe::TNFe* n : notas) {
        if (!n || n->Ide.modelo != 65)
            continue;
        const QString uf = n->Emit.EnderEmit.UF.trimmed().toUpper();
        const QDate data = DataDaNota(*n);
        for (int i = 0; i < n->Det.Count(); ++i) {
            const auto& d = n->Det.Items(i);
            const auto& icms = d.Imposto.ICMS;
            // An unset code is passed as empty text, so it cannot match a row and shows as a dash
            // in the message.
            const QString m = ValidarCFOPItemNFCe(
                uf, Digitos(d.Prod.CFOP),
                icms.CST == TCSTIcms::cstVazio ? QString() : CSTIcmsParaCodigo(icms.CST),
                icms.CSOSN == TCSOSNIcms::csosnVazio ? QString() : CSOSNIcmsParaCodigo(icms.CSOSN),
                d.Prod.nItem, d.Prod.xProd, Homologacao(*n), data);
            if (!m.isEmpty())
                mensagens += m + QLatin1Char('\n');
        }
    }
    if (mensagens.isEmpty())
        return true;
    LogAviso(QStringLiteral("Fiscal"), QStringLiteral("CFOP recusado antes de transmitir a NFC-e"), mensagens);
    return false;
}

// All or nothing: the messages are emptied only if each non-blank line is a tolerated 725, and are
// otherwise left intact. It takes a single note because the lines are matched by item number
// alone.
bool FiltrarRejeicao725Tolerada(const std::vector<const nfe::TNFe*>& notas, QString& mensagens)
{
    if (mensagens.trimmed().isEmpty() || notas.size() != 1 || !notas.front() || notas.front()->Ide.modelo != 65)
        return false;
    const nfe::TNFe& n = *notas.front();
    const QString uf = n.Emit.EnderEmit.UF.trimmed().toUpper();
    const QDate data = DataDaNota(n);
    QStringList linhas = mensagens.split(QLatin1Char('\n'));
    bool tirou = false;
    // Goes backwards so that removing a line does not shift those still to be read.
    for (int k = int(linhas.size()) - 1; k >= 0; --k) {
        const QString linha = linhas.at(k);
        if (linha.trimmed().isEmpty()) {
            linhas.removeAt(k);
            continue;
        }
        // Searched in an upper-case copy, so the marker's case does not matter; the 7 added below
        // is the length of the marker.
        const int p = int(linha.toUpper().indexOf(QLatin1String("[NITEM:")));
        if (!linha.trimmed().startsWith(QLatin1String("725-"), Qt::CaseInsensitive) || p < 0)
            return false;
        const int item = Digitos(linha.mid(p + 7)).toInt();
        QString cfop;
        // An item number not found in the note leaves the CFOP empty, which matches no exception,
        // so the message is kept.
        for (int i = 0; i < n.Det.Count(); ++i)
            if (n.Det.Items(i).Prod.nItem == item)
                cfop = Digitos(n.Det.Items(i).Prod.CFOP);
        const TExcecaoCFOPNFCe* e = ExcecaoCFOPDaUF(uf, cfop, Homologacao(n), data);
        if (!e)
            return false;
        linhas.removeAt(k);
        tirou = true;
        LogAviso(QStringLiteral("Fiscal"), QStringLiteral("rejeicao 725 do Kv tolerada"),
                 QStringLiteral("UF %1, item %2, CFOP %3 -- %4 (NT 2023.003)")
                     .arg(uf).arg(item).arg(cfop, QLatin1String(e->Motivo)));
    }
    if (!tirou || !linhas.join(QString()).trimmed().isEmpty())
        return false;
    mensagens.clear();
    return true;
}

} // namespace kalvo
