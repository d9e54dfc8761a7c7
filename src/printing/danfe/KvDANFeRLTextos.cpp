/*
 * Turns fields of a note into the texts the layouts print. Parts left blank are dropped together
 * with their separators by Juntar, on which the address and protocol texts rest. For the protocol
 * and the tax total, values set on the DANFE object win over those of the note.
 */
#include "printing/danfe/KvDANFeRLTextos.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeUtil.h"
#include "nfe/model/KvNFeClasses.h"
#include "printing/danfe/KvFormatacaoRecibo.h"
#include "printing/danfe/KvNFeDANFEClass.h"

namespace kalvo::danfe {

namespace {

// Blank parts are skipped before joining, so no separator is left hanging: "Rua A", "" and "12"
// with ", " give "Rua A, 12".
QString Juntar(const QStringList& partes, const QString& entre)
{
    QStringList l;
    for (const QString& p : partes)
        if (!p.trimmed().isEmpty())
            l << p.trimmed();
    return l.join(entre);
}

} // namespace

QString NumeroDaNota(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota)
{
    const QString n = QString::number(nota.Ide.nNF);
    return danfe.FormatarNumeroDocumento ? FormatarNumeroDocumento(n) : n;
}

QString SerieDaNota(const nfe::TNFe& nota)
{
    return NumeroComZeros(nota.Ide.serie, 3);
}

// The length is not checked here; a caller that needs 44 digits tests it.
QString ChaveDaNota(const nfe::TNFe& nota)
{
    return RemoverPrefixoChaveAcesso(nota.infNFe.ID);
}

QString TextoDoProtocolo(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota)
{
    if (!danfe.Protocolo.trimmed().isEmpty())
        return danfe.Protocolo.trimmed();
    const QString nProt = nota.procNFe.nProt.trimmed();
    // Without a number nothing is printed, so the date never stands alone.
    if (nProt.isEmpty())
        return {};
    return Juntar({nProt, DataHoraBR(nota.procNFe.dhRecbto)}, QStringLiteral(" "));
}

QStringList EnderecoDoEmitente(const nfe::TNFe& nota)
{
    const auto& e = nota.Emit.EnderEmit;
    QStringList l;
    // Joined in two steps for the two separators: "Rua A, 12 - Sala 3".
    l << Juntar({Juntar({e.xLgr, e.nro}, QStringLiteral(", ")), e.xCpl}, QStringLiteral(" - "));
    // A postal code of zero counts as absent and takes its label with it.
    l << Juntar({e.xBairro, e.CEP > 0 ? QStringLiteral("CEP: ") + MascararCEP(e.CEP) : QString()},
                QStringLiteral(" - "));
    l << Juntar({e.xMun, e.UF}, QStringLiteral(" - "));
    if (!e.fone.trimmed().isEmpty())
        l << QStringLiteral("Fone: ") + MascararTelefone(e.fone);
    // A line whose parts were all blank is empty by now and would print as a gap.
    l.removeAll(QString());
    return l;
}

QString EnderecoDoDestinatario(const nfe::TNFe& nota)
{
    const auto& e = nota.Dest.EnderDest;
    return Juntar({Juntar({e.xLgr, e.nro}, QStringLiteral(", ")), e.xCpl}, QStringLiteral(" - "));
}

QString Dinheiro(Currency valor)
{
    return FormatarNumero(valor, 2);
}

Currency TotalDosTributos(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota)
{
    const Currency dados = danfe.vTribFed + danfe.vTribEst + danfe.vTribMun;
    // The test is on the sum: 10 + 5 + 0 gives 15, while a sum of zero falls back to vTotTrib.
    return dados != Currency() ? dados : nota.Total.ICMSTot.vTotTrib;
}

QString DadosAdicionais(const TKvNFeDANFEClass& danfe, const nfe::TNFe& nota)
{
    QString t = danfe.ManterInformacoesDadosAdicionais(nota);
    // A zero sum adds no text, which avoids a sentence with three zero amounts.
    if (danfe.ImprimeTributos == TpcnTributos::trbSeparadamente
        && (danfe.vTribFed + danfe.vTribEst + danfe.vTribMun) != Currency()) {
        QString l = QStringLiteral("Tributos aproximados: R$ %1 Federal, R$ %2 Estadual e R$ %3 Municipal")
                        .arg(Dinheiro(danfe.vTribFed), Dinheiro(danfe.vTribEst), Dinheiro(danfe.vTribMun));
        if (!danfe.FonteTributos.trimmed().isEmpty())
            l += QStringLiteral(" - Fonte: ") + danfe.FonteTributos.trimmed();
        // Adds a break only after text that lacks one, so the sentence gets its own line without a
        // blank one before it.
        if (!t.isEmpty() && !t.endsWith(QStringLiteral("\r\n")))
            t += QStringLiteral("\r\n");
        t += l;
    }
    return t;
}

} // namespace kalvo::danfe
