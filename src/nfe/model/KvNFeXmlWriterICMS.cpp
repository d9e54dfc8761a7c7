// The ICMS group of an item: one inner group chosen by the single-phase fuel CSTs, the issuer's
// regime (CST or CSOSN) and the layout version, with the blocks the groups share.

#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"


namespace kalvo::nfe {

namespace {

using namespace escrita;

using campos::TFormato;
using TCampoICMS = campos::TCampo<TICMS>;

const TCampoICMS& Campo(const char* tag)
{
    return campos::Campo(campos::ICMS(), tag);
}

bool Positivo(Currency v)
{
    return v > Currency();
}

bool AlgumPositivo(std::initializer_list<Currency> valores)
{
    for (Currency v : valores)
        if (Positivo(v))
            return true;
    return false;
}

bool ForcarPeloAmbiente(TForcarGeracaoTag opcao, TKvTipoAmbiente tpAmb)
{
    switch (opcao) {
    case TForcarGeracaoTag::fgtSempre: return true;
    case TForcarGeracaoTag::fgtSomenteProducao: return tpAmb == TKvTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao: return tpAmb == TKvTipoAmbiente::taHomologacao;
    default: return false;
    }
}

// The suffix of the inner group for a normal-regime or single-phase CST; none leaves "ICMS".
QString CSTIcmsParaGrupo(TCSTIcms cst, bool de400)
{
    switch (cst) {
    case TCSTIcms::cst00: return QStringLiteral("00");
    case TCSTIcms::cst02: return QStringLiteral("02");
    case TCSTIcms::cst10: return QStringLiteral("10");
    case TCSTIcms::cst15: return QStringLiteral("15");
    // cstPart20 carries ICMS20's content and goes under the name the reader knows for "20".
    case TCSTIcms::cst20:
    case TCSTIcms::cstPart20: return QStringLiteral("20");
    case TCSTIcms::cst30: return QStringLiteral("30");
    case TCSTIcms::cst40:
    case TCSTIcms::cst41:
    case TCSTIcms::cst50: return QStringLiteral("40");
    case TCSTIcms::cst51: return QStringLiteral("51");
    case TCSTIcms::cst53: return QStringLiteral("53");
    case TCSTIcms::cst60: return QStringLiteral("60");
    case TCSTIcms::cst61: return QStringLiteral("61");
    case TCSTIcms::cst70: return QStringLiteral("70");
    case TCSTIcms::cst80: return QStringLiteral("80");
    case TCSTIcms::cst81: return QStringLiteral("81");
    case TCSTIcms::cst90: return QStringLiteral("90");
    case TCSTIcms::cstPart10:
    case TCSTIcms::cstPart90: return QStringLiteral("Part");
    case TCSTIcms::cstRep41: return QStringLiteral("ST");
    case TCSTIcms::cstRep60: return de400 ? QStringLiteral("ST") : QStringLiteral("60");
    default: return {};
    }
}

// Writes the elements of one inner group in order.
class TGrupoICMS {
public:
    TGrupoICMS(TNFeXmlWriter& w, TKvXmlNode* grupo, const TICMS& icms)
        : w_(w), grupo_(grupo), icms_(icms)
    {
    }

    // A value element by its table row; id and description may be overridden.
    void Valor(const char* tag, bool obrigatorio, const char* id = nullptr, const char* descricao = nullptr)
    {
        const TCampoICMS& c = Campo(tag);
        TC tipo = TC::tcDe2;
        int min = c.min;
        int max = c.max;
        switch (c.formato) {
        case TFormato::Taxa:
            tipo = w_.FormatoValor4ou2;
            min = 1;
            max = w_.Usar_tcDe4() ? 7 : 5;
            break;
        case TFormato::Dec4: tipo = TC::tcDe4; break;
        default: break;
        }
        Escrever(tipo, c, min, max, obrigatorio, icms_.*c.valor, id, descricao);
    }
    // A rate with two decimals, size 1-5, whatever the version.
    void Valor2(const char* tag, bool obrigatorio)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(TC::tcDe2, c, 1, 5, obrigatorio, icms_.*c.valor, nullptr, nullptr);
    }
    void ValorNoFormato(const char* tag, TC tipo, int min, int max, bool obrigatorio, const char* id)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(tipo, c, min, max, obrigatorio, icms_.*c.valor, id, nullptr);
    }
    void Texto(const char* tag, bool obrigatorio, const QString& texto, const char* id = nullptr, int max = 0)
    {
        const TCampoICMS& c = Campo(tag);
        Escrever(TC::tcStr, c, c.min, max > 0 ? max : c.max, obrigatorio, texto, id, nullptr);
    }

private:
    void Escrever(TC tipo, const TCampoICMS& c, int min, int max, bool obrigatorio, const TKvValor& valor,
                  const char* id, const char* descricao)
    {
        TKvXmlNode* no = w_.GerarCampo(tipo, QUtf8StringView(id ? id : c.id), QLatin1StringView(c.tag), min, max,
                                       obrigatorio ? 1 : 0, valor, QUtf8StringView(descricao ? descricao : c.descricao));
        if (no)
            grupo_->AppendChild(no);
    }

    TNFeXmlWriter& w_;
    TKvXmlNode* grupo_;
    const TICMS& icms_;
};

} // namespace

TKvXmlNode* TNFeXmlWriter::GerarICMS(int i)
{
    const TICMS& icms = FNFe.Det.Items(i).Imposto.ICMS;
    const TIde& ide = FNFe.Ide;
    const bool de200 = VersaoMinima(2.00);
    const bool de300 = VersaoMinima(3.00);
    const bool de310 = VersaoMinima(3.10);
    const bool de400 = VersaoMinima(4.00);
    const TNFeXmlWriterOptions& op = Opcoes();
    const bool forcar938 = ForcarPeloAmbiente(op.ForcarGerarTagRejeicao938, ide.tpAmb);
    const bool forcar906 = ide.indFinal == TConsumidorFinal::cfConsumidorFinal
        && ForcarPeloAmbiente(op.ForcarGerarTagRejeicao906, ide.tpAmb);

    TKvXmlNode* icmsNo = Document().CreateElement(QStringLiteral("ICMS"));
    const TCSTIcms cst = icms.CST;
    const bool monofasico = cst == TCSTIcms::cst02 || cst == TCSTIcms::cst15 || cst == TCSTIcms::cst53
        || cst == TCSTIcms::cst61;
    const bool simples = !monofasico
        && (FNFe.Emit.CRT == TCRT::crtSimplesNacional || FNFe.Emit.CRT == TCRT::crtMEI);

    QString nome;
    if (simples) {
        QString grupo;
        CSOSNIcmsParaGrupo(icms.CSOSN, grupo);
        nome = QStringLiteral("ICMSSN") + grupo;
    } else {
        nome = QStringLiteral("ICMS") + CSTIcmsParaGrupo(cst, de400);
    }
    TGrupoICMS g(*this, icmsNo->AddChild(nome), icms);

    const QString codigoModBC = DeterminacaoBaseIcmsParaCodigo(icms.modBC);
    const QString codigoModBCST = DeterminacaoBaseIcmsSTParaCodigo(icms.modBCST);
    const QString codigoMotDes = MotivoDesoneracaoICMSParaCodigo(icms.motDesICMS);

    // Blocks the groups share.
    const auto fcp = [&](bool obrigatorio, const char* idBC, const char* idP, const char* idV) {
        if (de400 && AlgumPositivo({icms.vBCFCP, icms.pFCP, icms.vFCP})) {
            g.Valor("vBCFCP", obrigatorio, idBC);
            g.Valor("pFCP", obrigatorio, idP);
            g.Valor("vFCP", obrigatorio, idV);
        }
    };
    const auto st = [&](bool mva2Casas) {
        g.Texto("modBCST", true, codigoModBCST);
        if (mva2Casas)
            g.Valor2("pMVAST", false);
        else
            g.Valor("pMVAST", false);
        g.Valor("pRedBCST", false);
        g.Valor("vBCST", true);
        g.Valor("pICMSST", true);
        g.Valor("vICMSST", true);
    };
    const auto fcpST = [&](bool obrigatorio) {
        if (de400 && AlgumPositivo({icms.vBCFCPST, icms.pFCPST, icms.vFCPST})) {
            g.Valor("vBCFCPST", obrigatorio);
            g.Valor("pFCPST", obrigatorio);
            g.Valor("vFCPST", obrigatorio);
        }
    };
    const auto desoneracao = [&](bool versaoAtingida, const char* idV = nullptr, const char* idMot = nullptr,
                                 const char* idDeduz = nullptr) {
        if (versaoAtingida && Positivo(icms.vICMSDeson)) {
            g.Valor("vICMSDeson", true, idV);
            g.Texto("motDesICMS", true, codigoMotDes, idMot);
            if (de400)
                g.Texto("indDeduzDeson", false, IndicadorExParaCodigo(icms.indDeduzDeson), idDeduz);
        }
    };
    const auto desoneracaoST = [&] {
        if (de400 && Positivo(icms.vICMSSTDeson)) {
            g.Valor("vICMSSTDeson", true);
            g.Texto("motDesICMSST", true, MotivoDesoneracaoICMSParaCodigo(icms.motDesICMSST));
        }
    };
    const bool partilha = cst == TCSTIcms::cstPart10 || cst == TCSTIcms::cstPart90;
    const bool condicaoPartilha = !icms.UFST.isEmpty() || !icms.pBCOp.EhZero() || partilha;
    const auto partilhaFinal = [&] {
        if (condicaoPartilha) {
            g.Valor("pBCOp", true);
            g.Texto("UFST", true, icms.UFST);
        }
    };
    const auto stRetido = [&](const char* idPST) {
        if (AlgumPositivo({icms.vBCSTRet, icms.pST, icms.vICMSSubstituto, icms.vICMSSTRet}) || forcar938) {
            g.Valor("vBCSTRet", true);
            if (de400) {
                g.Valor("pST", true, idPST);
                g.Valor("vICMSSubstituto", forcar938);
            }
            g.Valor("vICMSSTRet", true);
        }
    };
    const auto fcpSTRetido = [&](const char* idBC) {
        if (AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet})) {
            g.Valor("vBCFCPSTRet", true, idBC);
            g.Valor("pFCPSTRet", true);
            g.Valor("vFCPSTRet", true);
        }
    };
    const auto efetivo = [&] {
        if (AlgumPositivo({icms.pRedBCEfet, icms.vBCEfet, icms.pICMSEfet, icms.vICMSEfet}) || forcar906) {
            g.Valor("pRedBCEfet", true);
            g.Valor("vBCEfet", true);
            g.Valor("pICMSEfet", true);
            g.Valor("vICMSEfet", true);
        }
    };

    // Every group starts with the origin and the code of its path.
    const QString origem = OrigemMercadoriaParaCodigo(icms.orig);
    if (simples) {
        const TCSOSNIcms csosn = icms.CSOSN;
        const bool origemOpcional = csosn == TCSOSNIcms::csosn102 || csosn == TCSOSNIcms::csosn103
            || csosn == TCSOSNIcms::csosn300 || csosn == TCSOSNIcms::csosn400 || csosn == TCSOSNIcms::csosn900;
        g.Texto("orig", !origemOpcional, origem);
        g.Texto("CSOSN", true, CSOSNIcmsParaCodigo(csosn));
        switch (csosn) {
        case TCSOSNIcms::csosn101:
            g.Valor("pCredSN", true);
            g.Valor("vCredICMSSN", true);
            break;
        case TCSOSNIcms::csosn201:
            st(false);
            fcpST(true);
            g.Valor("pCredSN", true);
            g.Valor("vCredICMSSN", true);
            break;
        case TCSOSNIcms::csosn202:
        case TCSOSNIcms::csosn203:
            st(false);
            fcpST(true);
            break;
        case TCSOSNIcms::csosn500:
            stRetido("N26.1");
            if (de400) {
                fcpSTRetido(nullptr);
                efetivo();
            }
            break;
        case TCSOSNIcms::csosn900:
            if (AlgumPositivo({icms.vBC, icms.vICMS})) {
                g.Texto("modBC", true, codigoModBC);
                g.Valor("vBC", true);
                g.Valor("pRedBC", false);
                g.Valor("pICMS", true);
                g.Valor("vICMS", true);
            }
            if (AlgumPositivo({icms.vBCST, icms.vICMSST}))
                st(false);
            fcpST(true);
            if (Positivo(icms.pCredSN)) {
                g.Valor("pCredSN", true);
                g.Valor("vCredICMSSN", true);
            }
            break;
        default: break; // 102, 103, 300, 400 and no CSOSN: nothing more
        }
        return icmsNo;
    }

    g.Texto("orig", true, origem);
    g.Texto("CST", true, CSTIcmsParaCodigo(cst));
    switch (cst) {
    case TCSTIcms::cst00:
        g.Texto("modBC", true, codigoModBC);
        g.Valor("vBC", true);
        g.Valor("pICMS", true);
        g.Valor("vICMS", true);
        if (de400 && AlgumPositivo({icms.pFCP, icms.vFCP})) {
            g.Valor("pFCP", true);
            g.Valor("vFCP", true);
        }
        break;
    case TCSTIcms::cst10:
    case TCSTIcms::cstPart10:
        g.Texto("modBC", true, codigoModBC);
        g.Valor("vBC", true);
        if (condicaoPartilha)
            g.Valor2("pRedBC", false);
        g.Valor("pICMS", true);
        g.Valor("vICMS", true);
        fcp(true, nullptr, nullptr, nullptr);
        st(false);
        fcpST(true);
        partilhaFinal();
        desoneracaoST();
        if (cst == TCSTIcms::cstPart10)
            desoneracao(de400);
        break;
    case TCSTIcms::cst20:
    case TCSTIcms::cstPart20:
        g.Texto("modBC", true, codigoModBC);
        g.Valor("pRedBC", true);
        g.Valor("vBC", true);
        g.Valor("pICMS", true);
        g.Valor("vICMS", true);
        fcp(true, nullptr, nullptr, nullptr);
        desoneracao(cst == TCSTIcms::cst20 ? de310 : de400);
        break;
    case TCSTIcms::cst30:
        st(false);
        fcpST(true);
        desoneracao(de310);
        break;
    case TCSTIcms::cst40:
    case TCSTIcms::cst41:
    case TCSTIcms::cst50:
        if (de310) {
            desoneracao(true, "N13a", "N13b", "N13c");
        } else {
            g.Valor("vICMS", false);
            if (Positivo(icms.vICMS))
                g.Texto("motDesICMS", false, codigoMotDes, nullptr, 1);
        }
        break;
    case TCSTIcms::cst51: {
        // São Paulo, Rio de Janeiro and Paraná require the deferral values.
        const bool obrigatorio = ide.cUF == 33 || ide.cUF == 35 || ide.cUF == 41;
        // Optional, the first modality (ordinal 0) counts as no value, like a zero amount.
        if (icms.modBC != TDeterminacaoBaseIcms::dbiNenhum
            && (obrigatorio || icms.modBC != TDeterminacaoBaseIcms::dbiMargemValorAgregado))
            g.Texto("modBC", obrigatorio, codigoModBC);
        g.Valor("pRedBC", obrigatorio);
        g.Texto("cBenefRBC", false, icms.cBenefRBC);
        g.Valor("vBC", obrigatorio);
        g.Valor("pICMS", obrigatorio);
        g.Valor("vICMSOp", obrigatorio);
        g.Valor("pDif", obrigatorio);
        g.Valor("vICMSDif", obrigatorio);
        g.Valor("vICMS", obrigatorio);
        fcp(true, nullptr, nullptr, nullptr);
        if (de400 && AlgumPositivo({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
            g.Valor("pFCPDif", true);
            g.Valor("vFCPDif", true);
            g.Valor("vFCPEfet", false);
        }
        break;
    }
    case TCSTIcms::cst60:
        if (!de200) {
            g.Valor("vBCST", true);
            g.Valor("vICMSST", true);
            break;
        }
        stRetido("N26.1");
        if (de400) {
            fcpSTRetido("N23a");
            efetivo();
        }
        break;
    case TCSTIcms::cst70:
        g.Texto("modBC", true, codigoModBC);
        g.Valor("pRedBC", true);
        g.Valor("vBC", true);
        g.Valor("pICMS", true);
        g.Valor("vICMS", true);
        fcp(true, "N23a", "N23b", "N23d");
        st(false);
        fcpST(true);
        desoneracao(de300);
        desoneracaoST();
        break;
    case TCSTIcms::cst90:
    case TCSTIcms::cstPart90: {
        const bool cst90 = cst == TCSTIcms::cst90;
        if (AlgumPositivo({icms.vBC, icms.vICMS})) {
            g.Texto("modBC", true, codigoModBC);
            g.Valor("vBC", true);
            g.Valor("pRedBC", false);
            g.Texto("cBenefRBC", false, icms.cBenefRBC);
            g.Valor("pICMS", true);
            if (cst90 && de400 && AlgumPositivo({icms.vICMSOp, icms.pDif, icms.vICMSDif})) {
                g.Valor("vICMSOp", true, "N16b");
                g.Valor("pDif", true, "N16c");
                g.Valor("vICMSDif", true, "N16d");
            }
            g.Valor("vICMS", true);
        }
        if (cst90)
            fcp(false, nullptr, nullptr, nullptr);
        if (de400 && AlgumPositivo({icms.pFCPDif, icms.vFCPDif, icms.vFCPEfet})) {
            g.Valor("pFCPDif", true);
            g.Valor("vFCPDif", true);
            g.Valor("vFCPEfet", false);
        }
        if (AlgumPositivo({icms.vBCST, icms.vICMSST, icms.pICMSST}))
            st(true);
        if (cst90)
            fcpST(false);
        // ICMSPart carries the relief after the partition, as cstPart10 writes it; the other
        // order is refused by the schema.
        if (cst90) {
            desoneracao(de310);
            partilhaFinal();
            desoneracaoST();
        } else {
            partilhaFinal();
            desoneracao(de310);
        }
        break;
    }
    case TCSTIcms::cstRep41:
    case TCSTIcms::cstRep60:
        g.Valor("vBCSTRet", true, nullptr, "BC do ICMS ST retido");
        if (de400) {
            g.Valor("pST", forcar938, "N26a");
            g.Valor("vICMSSubstituto", forcar938);
        }
        g.Valor("vICMSSTRet", true);
        if (AlgumPositivo({icms.vBCFCPSTRet, icms.pFCPSTRet, icms.vFCPSTRet})) {
            g.Valor("vBCFCPSTRet", false, nullptr, "Valor da Base de Cálculo do FCP");
            g.Valor("pFCPSTRet", false, nullptr, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            g.Valor("vFCPSTRet", false, "N27c", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        g.Valor("vBCSTDest", true);
        g.Valor("vICMSSTDest", true);
        efetivo();
        break;
    case TCSTIcms::cst02:
        g.Valor("qBCMono", true);
        g.Valor("adRemICMS", true);
        g.Valor("vICMSMono", true);
        break;
    case TCSTIcms::cst15:
        g.Valor("qBCMono", true);
        g.Valor("adRemICMS", true);
        g.Valor("vICMSMono", true);
        g.Valor("qBCMonoReten", true);
        g.Valor("adRemICMSReten", true);
        g.Valor("vICMSMonoReten", true);
        // The reduction and its motive go together, and only when there is a reduction:
        // the reader takes the motive only beside a reduction.
        if (Positivo(icms.pRedAdRem)) {
            g.Valor("pRedAdRem", true);
            g.Texto("motRedAdRem", true, MotRedAdRemParaCodigo(icms.motRedAdRem));
        }
        break;
    case TCSTIcms::cst53:
        g.Valor("qBCMono", true);
        g.Valor("adRemICMS", false);
        g.Valor("vICMSMonoOp", false);
        FormatoAliq4ou2 = icms.pDif == Currency::FromInt(100) ? TC::tcDe2 : TC::tcDe4;
        g.ValorNoFormato("pDif", FormatoAliq4ou2, 1, 7, false, "N15");
        g.Valor("vICMSMonoDif", false);
        g.Valor("vICMSMono", false, "N39");
        g.Valor("qBCMonoDif", false);
        g.Valor("adRemICMSDif", false);
        break;
    case TCSTIcms::cst61:
        g.Valor("qBCMonoRet", true);
        g.Valor("adRemICMSRet", true);
        g.Valor("vICMSMonoRet", true);
        break;
    default: break; // 80, 81 and the group named ICMS: nothing after orig and CST
    }
    return icmsNo;
}

} // namespace kalvo::nfe
