/*
 * Holds the rules for issuing fiscal documents in contingency: which modes each document type
 * accepts, which virtual authority serves a state, how a mode is read from an access key, and how
 * the reason text is cleaned and judged. The functions are pure and take the document type as an
 * argument, while those ending in NFe, near the end, fix it to NF-e. Each check of a reason passes
 * through NormalizarMotivoContingencia, so the length shown to the operator and the one accepted
 * are counted on the same text.
 */
#include "fiscal/rules/uRegrasContingenciaDFe.h"

#include <QStringList>

namespace kalvo {

namespace {

QString UF(const QString& uf) { return uf.trimmed().toUpper(); }

// Whole codes are compared, so the list must separate them with exactly one space.
bool Em(const QString& uf, const char* lista)
{
    return !uf.isEmpty() && QString::fromLatin1(lista).split(QLatin1Char(' ')).contains(uf);
}

} // namespace

// Accepts a bare key or one with its document prefix, in any case. At most one prefix is removed,
// and spaces inside the key stay.
QString LimparChaveDFe(const QString& chave)
{
    QString s = chave.trimmed().toUpper();
    for (const char* prefixo : {"MDFE", "NFE", "CTE"})
        if (s.startsWith(QLatin1String(prefixo))) {
            s = s.mid(int(qstrlen(prefixo)));
            break;
        }
    return s;
}

TKvTipoEmissao TipoEmissaoDaChaveDFe(const QString& chave)
{
    using T = TKvTipoEmissao;
    const QString s = LimparChaveDFe(chave);
    // Normal is also the answer for a key of the wrong length, so this result does not prove the
    // key is well formed.
    if (s.size() != 44)
        return T::teNormal;
    // The emission type is the 35th digit, after state (2), year and month (4), taxpayer (14),
    // model (2), series (3) and number (9), which add up to 34.
    switch (s.at(34).toLatin1()) {
    case '2': return T::teContingencia;
    case '3': return T::teSCAN;
    case '4': return T::teDPEC;
    case '5': return T::teFSDA;
    case '6': return T::teSVCAN;
    case '7': return T::teSVCRS;
    case '8': return T::teSVCSP;
    case '9': return T::teOffLine;
    default: return T::teNormal;
    }
}

// Relies on the enum being declared in the order of the official codes: ordinal 3 gives 4. A value
// outside 0 to 8 gives 0, which is no valid code.
int CodigoTipoEmissaoDFe(TKvTipoEmissao tipo)
{
    const int n = static_cast<int>(tipo);
    return n >= 0 && n <= 8 ? n + 1 : 0;
}

// Normal here means no virtual authority: an unknown or empty state, or an MDF-e. For NF-e and for
// CT-e the two lists together cover the 27 states with none repeated, so the order of the tests
// does not matter.
TKvTipoEmissao SVCDaUF(TDocumentoFiscal doc, const QString& uf)
{
    const QString u = UF(uf);
    switch (doc) {
    case TDocumentoFiscal::dfNFe:
        if (Em(u, "AC AL AP CE DF ES MG PA PB PI RJ RN RO RR RS SC SE SP TO"))
            return TKvTipoEmissao::teSVCAN;
        if (Em(u, "AM BA GO MA MS MT PE PR"))
            return TKvTipoEmissao::teSVCRS;
        break;
    case TDocumentoFiscal::dfCTe:
        if (Em(u, "AP PE RR MT MS SP"))
            return TKvTipoEmissao::teSVCRS;
        if (Em(u, "AC AL AM BA CE DF ES GO MA PA PB PI RJ RN RO SC SE TO MG PR RS"))
            return TKvTipoEmissao::teSVCSP;
        break;
    case TDocumentoFiscal::dfMDFe: break;
    }
    return TKvTipoEmissao::teNormal;
}

// Checks only that the mode exists for the document; whether it is the one serving a given state
// is answered by SVCDaUF.
bool ModoSVCValido(TDocumentoFiscal doc, TKvTipoEmissao tipo)
{
    using T = TKvTipoEmissao;
    switch (doc) {
    case TDocumentoFiscal::dfNFe: return tipo == T::teSVCAN || tipo == T::teSVCRS;
    case TDocumentoFiscal::dfCTe: return tipo == T::teSVCRS || tipo == T::teSVCSP;
    case TDocumentoFiscal::dfMDFe: return false;
    }
    return false;
}

// NF-e has three modes that do not depend on a virtual authority; the other documents have only
// teContingencia.
bool ContingenciaOfflineValida(TDocumentoFiscal doc, TKvTipoEmissao tipo)
{
    using T = TKvTipoEmissao;
    if (doc == TDocumentoFiscal::dfNFe)
        return tipo == T::teContingencia || tipo == T::teDPEC || tipo == T::teFSDA;
    return tipo == T::teContingencia;
}

// Only teContingencia reads differently by document. The switch has no default, so a compiler with
// that warning on points out a new mode left without a text.
QString SiglaTipoEmissao(TDocumentoFiscal doc, TKvTipoEmissao tipo)
{
    using T = TKvTipoEmissao;
    switch (tipo) {
    case T::teNormal: return QStringLiteral("Normal");
    case T::teContingencia:
        return doc == TDocumentoFiscal::dfNFe ? QStringLiteral("FS-IA") : QStringLiteral("Off-line");
    case T::teSCAN: return QStringLiteral("SCAN");
    case T::teDPEC: return QStringLiteral("EPEC");
    case T::teFSDA: return QStringLiteral("FS-DA");
    case T::teSVCAN: return QStringLiteral("SVC-AN");
    case T::teSVCRS: return QStringLiteral("SVC-RS");
    case T::teSVCSP: return QStringLiteral("SVC-SP");
    case T::teOffLine: return QStringLiteral("Off-line");
    }
    return QStringLiteral("?");
}

QString DescricaoTipoEmissao(TDocumentoFiscal doc, TKvTipoEmissao tipo)
{
    using T = TKvTipoEmissao;
    switch (tipo) {
    case T::teNormal: return QStringLiteral("emissão normal");
    case T::teContingencia:
        return doc == TDocumentoFiscal::dfNFe
                   ? QStringLiteral("contingência em formulário de segurança (FS-IA)")
                   : QStringLiteral("contingência off-line");
    case T::teSCAN: return QStringLiteral("SCAN (desativado)");
    case T::teDPEC: return QStringLiteral("contingência EPEC");
    case T::teFSDA: return QStringLiteral("contingência em formulário de segurança (FS-DA)");
    case T::teSVCAN: return QStringLiteral("contingência SVC-AN");
    case T::teSVCRS: return QStringLiteral("contingência SVC-RS");
    case T::teSVCSP:
        // This authority serves CT-e only, in line with ModoSVCValido, so other documents get a
        // different text.
        return doc == TDocumentoFiscal::dfCTe ? QStringLiteral("contingência SVC-SP")
                                               : QStringLiteral("SVC-SP (não existe mais)");
    case T::teOffLine: return QStringLiteral("contingência off-line (só NFC-e)");
    }
    return QStringLiteral("tipo de emissão desconhecido");
}

// Gives one line of at most 100 characters, without control characters, outer spaces or double
// spaces. Applying it again changes nothing.
QString NormalizarMotivoContingencia(const QString& texto)
{
    QString s;
    s.reserve(texto.size());
    for (QChar c : texto) {
        // Control characters become spaces before the repeat test, so a line break made of two
        // characters leaves one space, not two.
        const QChar x = c.unicode() < 32 ? QLatin1Char(' ') : c;
        if (x == QLatin1Char(' ') && s.endsWith(QLatin1Char(' ')))
            continue;
        s += x;
    }
    s = s.trimmed();
    // The second trim removes a space left at the cut, so the result can have 99 characters.
    if (s.size() > 100)
        s = s.left(100).trimmed();
    return s;
}

// The minimum of 15 applies to the cleaned text, so padding with spaces or line breaks does not
// reach it.
bool MotivoContingenciaValido(const QString& texto)
{
    return NormalizarMotivoContingencia(texto).size() >= 15;
}

// The fixed middle part alone is longer than 15 characters, so the text passes
// MotivoContingenciaValido even when the state is empty.
QString MotivoPadraoContingencia(TDocumentoFiscal doc, const QString& uf)
{
    const QString u = UF(uf);
    const QString fim = doc == TDocumentoFiscal::dfCTe    ? QStringLiteral("do CT-e")
                        : doc == TDocumentoFiscal::dfMDFe ? QStringLiteral("do MDF-e")
                                                          : QStringLiteral("da NF-e");
    const QString inicio = u.isEmpty() ? QStringLiteral("Sefaz da UF") : QStringLiteral("Sefaz ") + u;
    return inicio + QStringLiteral(" indisponível para a autorização ") + fim;
}

// From here to MotivoPadraoContingenciaNFe, each function only forwards to the general one, so a
// rule is changed there and not here.
TKvTipoEmissao TipoEmissaoDaChaveNFe(const QString& chave) { return TipoEmissaoDaChaveDFe(chave); }
int CodigoTipoEmissaoNFe(TKvTipoEmissao tipo) { return CodigoTipoEmissaoDFe(tipo); }
TKvTipoEmissao SVCDaUFNFe(const QString& uf) { return SVCDaUF(TDocumentoFiscal::dfNFe, uf); }
bool ModoSVCNFe(TKvTipoEmissao tipo) { return ModoSVCValido(TDocumentoFiscal::dfNFe, tipo); }
bool ContingenciaOfflineNFe(TKvTipoEmissao tipo) { return ContingenciaOfflineValida(TDocumentoFiscal::dfNFe, tipo); }
QString SiglaTipoEmissaoNFe(TKvTipoEmissao tipo) { return SiglaTipoEmissao(TDocumentoFiscal::dfNFe, tipo); }
QString DescricaoTipoEmissaoNFe(TKvTipoEmissao tipo) { return DescricaoTipoEmissao(TDocumentoFiscal::dfNFe, tipo); }
QString NormalizarMotivoContingenciaNFe(const QString& texto) { return NormalizarMotivoContingencia(texto); }
bool MotivoContingenciaNFeValido(const QString& texto) { return MotivoContingenciaValido(texto); }
QString MotivoPadraoContingenciaNFe(const QString& uf) { return MotivoPadraoContingencia(TDocumentoFiscal::dfNFe, uf); }

// Refuses PR, PB and an empty state. Any other text is accepted, as it is not checked against the
// list of states.
bool UFAceitaEPEC(const QString& uf)
{
    const QString u = UF(uf);
    return !u.isEmpty() && u != QLatin1String("PR") && u != QLatin1String("PB");
}

// Gives the operator feedback on the reason, using the same limit as MotivoContingenciaValido.
void AvaliarMotivoContingencia(const QString& texto, TEstadoMotivo& estado)
{
    const int n = int(NormalizarMotivoContingencia(texto).size());
    estado.Sucesso = n >= 15;
    estado.Libera = n >= 15;
    // The order matters: 0 and 14 are tested before the general case, which would also catch them
    // and use the plural. With 12 characters it reports 3 missing.
    if (n == 0)
        estado.Texto = QStringLiteral("Informe o motivo, com no mínimo 15 caracteres.");
    else if (n == 14)
        estado.Texto = QStringLiteral("Falta 1 caractere para a Sefaz aceitar.");
    else if (n < 15)
        estado.Texto = QStringLiteral("Faltam %1 caracteres para a Sefaz aceitar.").arg(15 - n);
    else
        estado.Texto = QStringLiteral("Motivo com %1 caracteres - tamanho aceito pela Sefaz.").arg(n);
}

} // namespace kalvo
