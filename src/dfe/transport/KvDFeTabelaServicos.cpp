/*
 * Looks up the URL, service name and SOAP action of a web service in an INI table held in memory.
 * The section is named after model, state and environment, and a section without the URL can pass
 * the search on to another through its "Usar" key. Versions go in as the highest wanted and come
 * out as the one found, so callers must expect their Versao argument to change.
 */
#include "dfe/transport/KvDFe.h"

#include "base/IniFile.h"
#include "dfe/codes/KvDFeException.h"

namespace kalvo {

namespace {

QString EntreAspas(const QString& texto)
{
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

} // namespace

void TKvDFe::CarregarTabelaServicos(bool SoSeAindaNaoCarregada)
{
    // Passing false copies the parameters into the table again even if it is already loaded.
    if (SoSeAindaNaoCarregada && FPIniParamsCarregado)
        return;
    TWebServicesConf& ws = Configuracoes().WebServices();
    if (ws.Params.isEmpty())
        ws.LerParams();
    FPIniParams->SetStrings(ws.Params);
    FPIniParamsCarregado = true;
}

void TKvDFe::LerServicoChaveDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao,
                                     QString& URL)
{
    URL.clear();
    CarregarTabelaServicos(true);
    // Versao is both input and output, so the requested value is kept for the comparisons below. A
    // missing section leaves Versao untouched and URL empty.
    const double pedida = Versao;
    if (!FPIniParams->SectionExists(NomeSessao))
        return;
    const QString base = NomeServico.toUpper() + QLatin1Char('_');
    QString chave = base + QString::number(pedida, 'f', 2);
    // An exact key with an empty value counts as absent, and the search for a lower version
    // starts.
    double melhor = FPIniParams->ReadString(NomeSessao, chave).isEmpty() ? 0 : pedida;
    if (melhor == 0) {
        chave.clear();
        for (const QString& k : FPIniParams->ReadSection(NomeSessao)) {
            const QString maiuscula = k.toUpper();
            if (!maiuscula.startsWith(base))
                continue;
            const double v = TextoParaVersao(maiuscula.mid(base.size()));
            // With 4.00 requested and keys ending in _2.00 and _3.10, 3.10 wins. A suffix that is
            // not a number reads as 0 and never passes the test.
            if (v > melhor && v <= pedida) {
                melhor = v;
                chave = k;
            }
        }
    }
    Versao = melhor;
    // With no versioned key the plain service name is tried, and Versao has become 0 to show it.
    URL = melhor > 0 ? FPIniParams->ReadString(NomeSessao, chave) : FPIniParams->ReadString(NomeSessao, NomeServico);
}

void TKvDFe::LerDeParams(const QString& NomeSessao, const QString& NomeServico, double& Versao, QString& Servico)
{
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TKvDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                const QString& NomeServico, double& Versao, QString& URL, QString& Servico,
                                QString& SoapAction)
{
    if (ModeloDFe.isEmpty())
        throw EKvDFeException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (UF.isEmpty())
        throw EKvDFeException(QStringLiteral("UF não pode ser vazia"));
    CarregarTabelaServicos(true);
    const QString arquivo = EntreAspas(Configuracoes().WebServices().ResourceName);
    QString sessao = ModeloDFe + QLatin1Char('_') + UF + QLatin1Char('_')
                   + (TipoAmbiente == TKvTipoAmbiente::taProducao ? QLatin1Char('P') : QLatin1Char('H'));

    // A working copy, since each lookup overwrites its version and the caller's value is needed
    // again for every section tried.
    double trabalho = Versao;
    auto lerSessao = [&] {
        LerServicoChaveDeParams(sessao, NomeServico, trabalho, URL);
        // The "WSDL" and "SoapAction" keys hold the names of further sections. Each of these
        // lookups starts from the version found for the URL, on its own copy, so a lower match
        // there does not change the version reported for the URL.
        double v = trabalho;
        LerServicoChaveDeParams(FPIniParams->ReadString(sessao, QStringLiteral("WSDL")), NomeServico, v, Servico);
        v = trabalho;
        LerServicoChaveDeParams(FPIniParams->ReadString(sessao, QStringLiteral("SoapAction")), NomeServico, v,
                                SoapAction);
    };
    lerSessao();
    QStringList visitadas;
    while (URL.isEmpty()) {
        // A text search over the visited names, as the table's authors rely on.
        if (visitadas.join(QLatin1Char(';')).contains(sessao))
            throw EKvDFeException(QStringLiteral("Redirecionamento circular detectado: Sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(" no arquivo ") + arquivo);
        visitadas << sessao;
        if (!FPIniParams->SectionExists(sessao))
            throw EKvDFeException(QStringLiteral("Sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(", não encontrada no arquivo ") + arquivo);
        const QString usar = FPIniParams->ReadString(sessao, QStringLiteral("Usar"));
        if (usar.isEmpty())
            throw EKvDFeException(QStringLiteral("URL para o serviço ") + EntreAspas(NomeServico)
                                  + QStringLiteral(" não encontrada na sessão ") + EntreAspas(sessao)
                                  + QStringLiteral(" no arquivo ") + arquivo);
        sessao = usar;
        // The failed lookup may have left 0 here, so the next section starts from the requested
        // version again.
        trabalho = Versao;
        lerSessao();
    }

    const QString schema = NomeSchemaDoServico(NomeServico);
    if (!schema.isEmpty()) {
        // The schema is sought from the requested version, not from the one found in the table:
        // asked for 4.00, with the URL under 3.10 and a 4.00 schema present, the caller gets 4.00
        // back.
        double v = Versao;
        LocalizarArquivoSchema(schema, v);
        if (v > 0)
            trabalho = v;
    }
    // Zero means the URL came from a key without version; the caller's value then stays.
    if (trabalho > 0)
        Versao = trabalho;
}

void TKvDFe::LerServicoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                const QString& NomeServico, double& Versao, QString& URL)
{
    QString servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TKvDFe::LerVersaoDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                                 const QString& NomeServico, double VersaoBase)
{
    QString url;
    // VersaoBase is a by-value parameter, so the lookup can overwrite it and it serves as the
    // result.
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

QString TKvDFe::LerURLDeParams(const QString& ModeloDFe, const QString& UF, TKvTipoAmbiente TipoAmbiente,
                               const QString& NomeServico, double VersaoBase)
{
    QString url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

} // namespace kalvo
