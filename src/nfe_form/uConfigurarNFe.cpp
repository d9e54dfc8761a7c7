/*
 * Loads the company's NF-e parameters from the database into the engine, and into the DANFE report
 * when one is given. The parameter row is reopened first, and without one the function returns
 * false before touching either. The engine's settings follow in groups: general and SSL choices,
 * certificate, web services, file folders, report, technical contact and root certificates. Blank
 * or malformed columns fall back to a default or leave the engine's value, so a half-filled row
 * still configures.
 */
#include "nfe_form/uConfigurarNFe.h"

#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "data/services/uCreditoDocumentos.h"
#include "fiscal/uCertificadoLocal.h"
#include "fiscal/uRegrasConfiguraNFe.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvDFeDANFeReport.h"
#include "base/IniFile.h"
#include "base/Programa.h"

#include <QFileInfo>
#include <algorithm>

namespace kalvo {

namespace {

// A closed or empty dataset, a missing column and a null all read as an empty string, so callers
// need no checks of their own.
QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QString::fromLatin1(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

// Text that is not a whole number gives `padrao`: " 2 " reads as 2, while "" and "2a" give the
// default.
int Inteiro(const db::ConjuntoDados& q, const char* coluna, int padrao)
{
    bool ok = false;
    const int v = Texto(q, coluna).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// The roots the fiscal transport trusts, as the fiscal data module reads them: Instalacao.ini
// [Fiscal] ArquivoCA, empty for the system's.
QString RaizesFiscaisDaInstalacao()
{
    const QString arquivo = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    return TIniFile(arquivo).ReadString(QStringLiteral("Fiscal"), QStringLiteral("ArquivoCA")).trimmed();
}

} // namespace

// `danfe` may be null and `aviso` unbound. Reopening qryConfig moves that shared dataset to the
// current company's row.
bool ConfigurarNFe(TDados& dados, nfe::TKvNFe& kv, TKvDFeDANFeReport* danfe,
                   const std::function<void(const QString& titulo, const QString& texto)>& aviso)
{
    auto& empresa = dados.qryEmpresa();
    auto& qc = dados.qryConfig();
    qc.fechar();
    // The open company's CODIGO comes first; dados.idEmpresa serves while the company dataset is
    // closed or empty.
    qc.param(QStringLiteral("ID"), empresa.ativo() && !empresa.vazio()
                                       ? empresa.campo(QStringLiteral("CODIGO")).valor().comoVariant()
                                       : QVariant(dados.idEmpresa));
    qc.abrir();
    if (qc.vazio()) {
        if (aviso)
            aviso(QStringLiteral("Atenção"), QStringLiteral("Configure os parametros para emissão do NF-e!"));
        return false;
    }

    auto& cfg = kv.Configuracoes();
    auto& geral = cfg.Geral();
    geral.ExibirErroSchema = Texto(qc, "VISUALIZAERROSCHEMA") == QLatin1String("S");
    if (const QString f = Texto(qc, "FORMATOALERTA").trimmed(); !f.isEmpty())
        geral.SetFormatoAlerta(f);
    // Set to normal on each call, so a contingency mode left on a reused engine does not survive a
    // new configuration.
    geral.FormaEmissao = TKvTipoEmissao::teNormal;
    geral.SetModeloDF(nfe::TModeloDF::moNFe);
    // Clamped before the cast so that a stored number outside the range cannot become an invalid
    // enum value: 7 becomes 3, -1 becomes 0, and a blank column gives 3.
    geral.SetVersaoDF(nfe::TVersaoDF(std::clamp(Inteiro(qc, "VERSAONFE", 3), 0, 3)));
    geral.CamposFatObrigatorios = Texto(qc, "AMBIENTE").trimmed() == QLatin1String("1");
    // Despite its name, TIPO_EMISSAO selects the SSL library here and has no part in the emission
    // type set above. This and the next three choices take 0 when blank and stop at their enum's
    // last listed value.
    geral.SetSSLLib(TSSLLib(std::clamp(Inteiro(qc, "TIPO_EMISSAO", 0), 0, int(TSSLLib::libCustom))));
    geral.SetSSLCryptLib(TSSLCryptLib(std::clamp(Inteiro(qc, "CRYPTLIB", 0), 0, int(TSSLCryptLib::cryCNGCrypt))));
    geral.SetSSLHttpLib(TSSLHttpLib(std::clamp(Inteiro(qc, "HTTPLIB", 0), 0, int(TSSLHttpLib::httpIndy))));
    geral.SetSSLXmlSignLib(TSSLXmlSignLib(std::clamp(Inteiro(qc, "XMLSIGN", 0), 0, int(TSSLXmlSignLib::xsLibXml2))));
    bool rebaixado = false;
    cfg.WebServices().SetSSLType(TipoSSLDoParametro(Inteiro(qc, "SSL_TIPO", int(TSSLType::LT_TLSv1_2)), rebaixado));
    geral.Salvar = false;

    // The certificate, and the warning of a file on the server while on the copy.
    AplicarCertificadoNoKv(kv, LerConfigCertificado(&qc, Texto(empresa, "CNPJ")));
    const bool naCopia = dados.Ganchos().ModoLocal && dados.Ganchos().ModoLocal->NaCopia();
    // Read back after the certificate is applied, since the path comes from that step. A network
    // path is only logged: configuration goes on, and signing is where the missing file would be
    // felt.
    const QString pfx = cfg.Certificados().ArquivoPFX();
    if (naCopia && !pfx.isEmpty() && TModoLocal::PastaNaRede(pfx))
        LogAviso(QStringLiteral("Fiscal"), QStringLiteral("certificado na rede sem o servidor"),
                 QStringLiteral("o arquivo ") + pfx
                     + QStringLiteral(" esta numa pasta do servidor: sem ele a NF-e nao assina. Instale o certificado "
                                      "neste computador, ou ponha o arquivo numa pasta local."));

    auto& ws = cfg.WebServices();
    AplicarWebServicesDoParametro(ws, [&qc](const char* coluna) { return Texto(qc, coluna); });
    // Cleared after the web service parameters are applied, so no proxy setting remains in the
    // engine, whether from them or from an earlier configuration.
    ws.SetProxyHost({});
    ws.SetProxyPort({});
    ws.SetProxyUser({});
    ws.SetProxyPass({});

    auto& arq = cfg.Arquivos();
    arq.Salvar = false;
    arq.SetSepararPorMes(true);
    arq.SepararPorCNPJ = true;
    arq.SepararPorModelo = false;
    arq.AdicionarLiteral = Texto(qc, "LITERAL") == QLatin1String("S");
    arq.SalvarEvento = true;
    arq.EmissaoPathNFe = true;
    // An empty column keeps the engine's default folder rather than the root.
    const auto pasta = [&](const char* coluna, const char* subpasta) {
        QString p = Texto(qc, coluna).trimmed();
        // Redirected to a local folder only on the copy, and only when a path is set; a blank one
        // stays blank there too.
        if (!p.isEmpty() && naCopia)
            p = TModoLocal::PastaLocalSemServidor(p, QString::fromLatin1(subpasta));
        return p;
    };
    arq.SetPathSalvar(pasta("PATHSALVARNFE", "NFE/Xml"));
    arq.SetPathSchemas(pasta("PATHSCHEMAS_NFE", "Schemas/NFe"));
    arq.PathNFe = pasta("PATHENVIADA_NFE", "NFE/enviadas");
    arq.PathInu = pasta("PATHINUTI_NFE", "NFE/Inutilizacao");
    arq.PathEvento = pasta("PATHEVENTO_NFE", "NFE/Evento");

    if (danfe) {
        AplicarCreditoNoRelatorio(danfe);
        danfe->ImprimeNomeFantasia = true;
        danfe->Logo = LogomarcaDosDocumentos(QStringLiteral("NFe"));
        // The authorised note's DANFE goes where the other NF-e printouts put their PDFs.
        danfe->SetPathPDF(TModoLocal::PastaDePDFSemServidor(Texto(qc, "PATHPDF_NFE").trimmed()));
    }

    // Only "S" loads the technical contact's data. Otherwise, or with no row, the engine keeps the
    // values it already had.
    if (Texto(empresa, "RESPONSAVEL_TECNICO") == QLatin1String("S")) {
        auto& rt = dados.qryRespTecnico();
        rt.fechar();
        rt.abrir();
        if (!rt.vazio()) {
            bool ok = false;
            // IDCSRT is text turned into a number: "01" becomes 1, and a blank or non-numeric
            // value becomes 0.
            const int id = Texto(rt, "IDCSRT").trimmed().toInt(&ok);
            cfg.RespTec().IdCSRT = ok ? id : 0;
            cfg.RespTec().CSRT = Texto(rt, "CSRT");
        }
    }
    // An empty setting is not passed on, leaving the engine's own choice of roots in place.
    if (const QString raizes = RaizesFiscaisDaInstalacao(); !raizes.isEmpty())
        kv.SSLRef().SetArquivoCA(raizes);
    return true;
}

} // namespace kalvo
