/*
 * Works out the stamps for a printout from the note's environment, issue type and protocol. The
 * reasons for having no fiscal value are gathered first and joined into a single stamp. The order
 * of the tests is the order of the result: cancelled, no value, contingency.
 */
#include "printing/danfe/KvDANFeRLCarimbos.h"

#include "nfe/model/KvNFeClasses.h"

#include <QStringList>

namespace kalvo::danfe {

namespace {

// The forms the authoriser answers at once: without the protocol the printout is a mirror.
bool EmissaoOnline(TKvTipoEmissao t)
{
    return t == TKvTipoEmissao::teNormal || t == TKvTipoEmissao::teSVCAN || t == TKvTipoEmissao::teSVCRS
           || t == TKvTipoEmissao::teSVCSP;
}

} // namespace

std::vector<TCarimbo> CarimbosDoDANFe(const nfe::TNFe& nota, bool cancelada, const QString& protocolo)
{
    std::vector<TCarimbo> r;
    if (cancelada)
        r.push_back({QStringLiteral("NF-e CANCELADA"), {}});

    const TKvTipoEmissao tipo = nota.Ide.tpEmis;
    // Either source is enough, the note's own protocol or the caller's text, and a text of blanks
    // counts as absent.
    const bool autorizada = !nota.procNFe.nProt.trimmed().isEmpty() || !protocolo.trimmed().isEmpty();
    QStringList motivos;
    if (nota.Ide.tpAmb == TKvTipoAmbiente::taHomologacao)
        motivos << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
    if (!autorizada && EmissaoOnline(tipo))
        motivos << QStringLiteral("SEM PROTOCOLO DE AUTORIZAÇÃO DE USO");
    if (!autorizada && tipo == TKvTipoEmissao::teDPEC)
        motivos << QStringLiteral("EPEC SEM O NÚMERO DO REGISTRO");
    if (!motivos.isEmpty())
        r.push_back({QStringLiteral("SEM VALOR FISCAL"), motivos.join(QStringLiteral(" - "))});

    if (tipo == TKvTipoEmissao::teFSDA)
        r.push_back({QStringLiteral("CONTINGÊNCIA FS-DA"),
                     QStringLiteral("VÁLIDO SOMENTE IMPRESSO EM FORMULÁRIO DE SEGURANÇA")});
    // Looks at the caller's text alone: an EPEC with just nProt filled in the note passes as
    // authorised above and gets no stamp here.
    if (tipo == TKvTipoEmissao::teDPEC && !protocolo.trimmed().isEmpty())
        r.push_back({QStringLiteral("CONTINGÊNCIA EPEC"), QStringLiteral("REGISTRO DO EPEC: ") + protocolo.trimmed()});
    return r;
}

} // namespace kalvo::danfe
