/*
 * Turns stored fiscal settings into typed values for the NF-e engine, without touching a database
 * or keeping state. AplicarWebServicesDoParametro reads its columns through a callback and hands
 * the environment and the waits to the parsers here, while the other functions map an ordinal, a
 * document kind or a name to a result. Text that cannot be used yields a fallback, not an
 * exception.
 */
#include "fiscal/uRegrasConfiguraNFe.h"

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/crypto/KvDFeSSLTipos.h"

namespace kalvo {

TKvTipoAmbiente AmbienteDoParametro(const QString& aValor)
{
    // The text is parsed, not compared, so " 1 " and "01" also give homologation.
    bool ok = false;
    const int v = aValor.trimmed().toInt(&ok);
    return ok && v == 1 ? TKvTipoAmbiente::taHomologacao : TKvTipoAmbiente::taProducao;
}

std::optional<std::uint32_t> MilissegundosDoParametro(const QString& aValor)
{
    bool ok = false;
    const qlonglong v = aValor.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 0xFFFFFFFFLL)
        return std::nullopt;
    // "30" becomes 30000 and "999" becomes 999000, while "1000" stays 1000. The range test above
    // makes the cast exact.
    return std::uint32_t(v > 999 ? v : v * 1000);
}

void AplicarWebServicesDoParametro(TWebServicesConf& ws, const std::function<QString(const char* coluna)>& texto)
{
    ws.SetUF(texto("UF").trimmed());
    ws.Ambiente = AmbienteDoParametro(texto("AMBIENTE"));
    // Only an exact "S" turns a flag on.
    ws.Visualizar = texto("VISUALIZAR") == QLatin1String("S");
    ws.Salvar = texto("SALVARSOAP") == QLatin1String("S");
    ws.AjustaAguardaConsultaRet = texto("AJUSTARAUTO") == QLatin1String("S");
    if (const auto ms = MilissegundosDoParametro(texto("AGUARDAR")))
        ws.AguardarConsultaRet = *ms;
    // The first parse only tests the text, since a 0 from toInt may be a failure as well as a
    // number.
    if (bool ok = false; texto("TENTATIVAS").trimmed().toInt(&ok), ok)
        ws.SetTentativas(texto("TENTATIVAS").trimmed().toInt());
    if (const auto ms = MilissegundosDoParametro(texto("INTERVALO")))
        ws.SetIntervaloTentativas(*ms);
}

TSSLType TipoSSLDoParametro(int aOrdinal, bool& aRebaixado)
{
    aRebaixado = false;
    if (aOrdinal == int(TSSLType::LT_TLSv1_2) || aOrdinal == int(TSSLType::LT_TLSv1_3))
        return TSSLType(aOrdinal);
    aRebaixado = true;
    return TSSLType::LT_TLSv1_2;
}

TColunasPastas ColunasDasPastas(const QString& aTipo, const QString& aEvento)
{
    // The event kind is upper-cased but the document kind is not: "cce" is found, "nfe" gives
    // empty names.
    const QString evento = aEvento.toUpper();
    if (aTipo == QLatin1String("NFCe")) {
        // The NFC-e keeps its correction-letter files with the cancellations.
        const bool can = evento == QLatin1String("CANCELAMENTO") || evento == QLatin1String("CCE");
        return {QStringLiteral("PATHSALVAR"), QStringLiteral("PATHNFE"), QStringLiteral("PATHINUTI"),
                can ? QStringLiteral("PATHCAN") : QStringLiteral("PATHEVENTO"), QStringLiteral("PATHSCHEMAS")};
    }
    if (aTipo == QLatin1String("NFe")) {
        QString ev = QStringLiteral("PATHEVENTO_NFE");
        if (evento == QLatin1String("CANCELAMENTO"))
            ev = QStringLiteral("PATHCAN_NFE");
        else if (evento == QLatin1String("CCE"))
            ev = QStringLiteral("PATHCCE_NFE");
        return {QStringLiteral("PATHSALVARNFE"), QStringLiteral("PATHENVIADA_NFE"), QStringLiteral("PATHINUTI_NFE"),
                ev, QStringLiteral("PATHSCHEMAS")};
    }
    return {};
}

TColunasPastas SubpastasSemServidor(const QString& aTipo)
{
    // Unlike the columns above, a kind other than NFCe gets the NFE folders.
    if (aTipo == QLatin1String("NFCe"))
        return {QStringLiteral("NFCe/xml"), QStringLiteral("NFCe/enviadas"), QStringLiteral("NFCe/Inutilizacao"),
                QStringLiteral("NFCe/Evento"), QStringLiteral("Schemas/NFe")};
    return {QStringLiteral("NFE/Xml"), QStringLiteral("NFE/enviadas"), QStringLiteral("NFE/Inutilizacao"),
            QStringLiteral("NFE/Evento"), QStringLiteral("Schemas/NFe")};
}

int PaginaCodigoPeloNome(const QString& aValor)
{
    // The index is the result, so the order must stay that of the printer's enumeration: "PC860"
    // gives 4.
    static const char* const nomes[] = {"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"};
    for (int i = 0; i < int(std::size(nomes)); ++i)
        if (aValor.compare(QLatin1String(nomes[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace kalvo
