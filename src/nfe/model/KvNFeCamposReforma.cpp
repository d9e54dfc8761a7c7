#include "nfe/model/KvNFeCamposReforma.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeClassesTotal.h"

namespace kalvo::nfe::campos {

QString TextoDoMes(const QDate& mes)
{
    return mes.isValid() ? mes.toString(QStringLiteral("yyyy-MM")) : QString();
}

QDate MesDoTexto(const QString& texto)
{
    const QDate d = QDate::fromString(texto.trimmed() + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw Exception(QStringLiteral("\"%1\" não é uma data válida.").arg(texto.trimmed()));
    return d;
}

namespace {

using F = TFormato;

// A competence month of group T, both ways.
template <class T>
constexpr TCodigo<T> Mes()
{
    return {[](const T& t) { return TextoDoMes(t.competApur); },
            [](T& t, const QString& texto) { t.competApur = MesDoTexto(texto); }};
}

// The zone type keeps its default when the element is missing.
void LerTipoZonaFranca(TgALCZFMCBS& t, const QString& codigo)
{
    if (!codigo.isEmpty())
        t.tpALCZFMCBS = CodigoParaTpALCZFMCBS(codigo);
}

const char* const cSituacao = "Código da situação tributária ";
const char* const cClassificacao = "Código de Classificação Tributária do IBS e CBS";

// ---- item groups

const TCampoRTC<TIBSCBS> kIBSCBS[] = {
    {"CST", "#1", F::Texto, 3, 3, 1, cSituacao, nullptr, nullptr,
     Codigo<&TIBSCBS::CST, CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS>()},
    {"cClassTrib", "#2", F::Texto, 6, 6, 1, cClassificacao, nullptr, &TIBSCBS::cClassTrib},
    {"indDoacao", "#3", F::Texto, 1, 1, 1, "Informar quando doação", nullptr, nullptr,
     Codigo<&TIBSCBS::indDoacao, IndicadorExParaCodigo, CodigoParaIndicadorEx>()},
};

const TCampoRTC<TgIBSCBS> kgIBSCBS[] = {
    // the real-estate variant only
    {"vOperacIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vOperacIndiv},
    {"vTornaIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vTornaIndiv},
    {"vRedAjusteIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vRedAjusteIndiv},
    {"vRedSocialIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vRedSocialIndiv},
    {"vBC", "#4", F::Dec2, 1, 15, 1, "Valor da Base de Calculo IBS/CBS", &TgIBSCBS::vBC},
    {"vIBS", "#26a", F::Dec2, 1, 15, 1, "Valor da IBS", &TgIBSCBS::vIBS},
};

const TCampoRTC<TgIBSUFValores> kgIBSUF[] = {
    {"pIBSUF", "#6", F::Dec4, 1, 7, 1, "Alíquota do IBS de competência das UF", &TgIBSUFValores::pIBSUF},
    {"vIBSUF", "#23", F::Dec2, 1, 15, 1, "Valor do IBS de competência da UF", &TgIBSUFValores::vIBSUF},
};

const TCampoRTC<TgIBSMunValores> kgIBSMun[] = {
    {"pIBSMun", "#6", F::Dec4, 1, 7, 1, "Alíquota do IBS de competência do Município", &TgIBSMunValores::pIBSMun},
    {"vIBSMun", "#23", F::Dec2, 1, 15, 1, "Valor do IBS de competência do Município", &TgIBSMunValores::vIBSMun},
};

const TCampoRTC<TgCBSValores> kgCBS[] = {
    {"pCBS", "#44", F::Dec4, 1, 7, 1, "Alíquota da CBS", &TgCBSValores::pCBS},
    {"vCBS", "#61", F::Dec2, 1, 15, 1, "Valor da CBS", &TgCBSValores::vCBS},
};

const TCampoRTC<TgDif> kgDif[] = {
    {"pDif", "#10", F::Dec4, 1, 7, 1, "Percentual de diferimento", &TgDif::pDif},
    {"vDif", "#11", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgDif::vDif},
};

const TCampoRTC<TgDevTrib> kgDevTrib[] = {
    {"pDevTrib", "#12", F::Dec2, 1, 15, 0, "Percentual de devolução do IBS", &TgDevTrib::pDevTrib},
    {"vDevTrib", "#13", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgDevTrib::vDevTrib},
};

const TCampoRTC<TgRed> kgRed[] = {
    {"pRedAliq", "#15", F::Dec4, 1, 7, 1, "Percentual da redução de alíquota", &TgRed::pRedAliq},
    {"pAliqEfet", "#16", F::Dec4, 1, 7, 1,
     "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo", &TgRed::pAliqEfet},
};

const TCampoRTC<TgALCZFMCBS> kgALCZFMCBS[] = {
    {"tpALCZFMCBS", "UB66b", F::Texto, 1, 1, 1, "Tipo de aplicação da alíquota zero da CBS", nullptr, nullptr,
     {[](const TgALCZFMCBS& t) { return TpALCZFMCBSParaCodigo(t.tpALCZFMCBS); }, LerTipoZonaFranca}},
    {"nProcSuframa", "UB66c", F::Texto, 8, 12, 0, "Número do processo na Suframa para o item comercializado",
     nullptr, &TgALCZFMCBS::nProcSuframa},
    {"pAliqEfetRegCBS", "UB66d", F::Dec4, 1, 7, 1, "Percentual efetivo sem a redução", &TgALCZFMCBS::pAliqEfetRegCBS},
    {"vTribRegCBS", "UB66e", F::Dec2, 1, 15, 1, "Valor efetivo sem a redução", &TgALCZFMCBS::vTribRegCBS},
};

const TCampoRTC<TgTribRegular> kgTribRegular[] = {
    {"CSTReg", "#56", F::Texto, 3, 3, 1, cSituacao, nullptr, nullptr,
     Codigo<&TgTribRegular::CSTReg, CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS>()},
    {"cClassTribReg", "#57", F::Texto, 6, 6, 1, cClassificacao, nullptr, &TgTribRegular::cClassTribReg},
    {"pAliqEfetRegIBSUF", "#58", F::Dec4, 1, 7, 1, "Valor da alíquota", &TgTribRegular::pAliqEfetRegIBSUF},
    {"vTribRegIBSUF", "#59", F::Dec2, 1, 15, 1, "Valor do Tributo", &TgTribRegular::vTribRegIBSUF},
    {"pAliqEfetRegIBSMun", "#60", F::Dec4, 1, 7, 1, "Valor da alíquota", &TgTribRegular::pAliqEfetRegIBSMun},
    {"vTribRegIBSMun", "#61", F::Dec2, 1, 15, 1, "Valor do Tributo", &TgTribRegular::vTribRegIBSMun},
    {"pAliqEfetRegCBS", "#62", F::Dec4, 1, 7, 1, "Valor da alíquota", &TgTribRegular::pAliqEfetRegCBS},
    {"vTribRegCBS", "#63", F::Dec2, 1, 15, 1, "Valor do Tributo", &TgTribRegular::vTribRegCBS},
};

const TCampoRTC<TgTribCompraGov> kgTribCompraGov[] = {
    {"pAliqIBSUF", "#1", F::Dec4, 1, 7, 1, "Aliquota do IBS UF", &TgTribCompraGov::pAliqIBSUF},
    {"vTribIBSUF", "#1", F::Dec2, 1, 15, 1, "Valor da Tributação do IBS UF", &TgTribCompraGov::vTribIBSUF},
    {"pAliqIBSMun", "#1", F::Dec4, 1, 7, 1, "Aliquota do IBS Municipal", &TgTribCompraGov::pAliqIBSMun},
    {"vTribIBSMun", "#1", F::Dec2, 1, 15, 1, "Valor da Tributação do IBS Municipal", &TgTribCompraGov::vTribIBSMun},
    {"pAliqCBS", "#1", F::Dec4, 1, 7, 1, "Aliquota do CBS", &TgTribCompraGov::pAliqCBS},
    {"vTribCBS", "#1", F::Dec2, 1, 15, 1, "Valor da Tributação do CBS", &TgTribCompraGov::vTribCBS},
};

// The item's group and the total's alike.
const TCampoRTC<TgEstornoCred> kgEstornoCred[] = {
    {"vIBSEstCred", "#1", F::Dec2, 1, 15, 1, "Valor do IBS a ser estornado", &TgEstornoCred::vIBSEstCred},
    {"vCBSEstCred", "#1", F::Dec2, 1, 15, 1, "Valor do CBS a ser estornado", &TgEstornoCred::vCBSEstCred},
};

const TCampoRTC<TgTransfCred> kgTransfCred[] = {
    {"vIBS", "UB85", F::Dec2, 1, 15, 1, "Valor da IBS", &TgTransfCred::vIBS},
    {"vCBS", "UB86", F::Dec2, 1, 15, 1, "Valor da CBS", &TgTransfCred::vCBS},
};

const TCampoRTC<TgAjusteCompet> kgAjusteCompet[] = {
    {"competApur", "UB112", F::Texto, 7, 7, 1, "", nullptr, nullptr, Mes<TgAjusteCompet>()},
    {"vIBS", "UB113", F::Dec2, 1, 15, 1, "Valor da IBS", &TgAjusteCompet::vIBS},
    {"vCBS", "UB114", F::Dec2, 1, 15, 1, "Valor da CBS", &TgAjusteCompet::vCBS},
};

const TCampoRTC<TgCredPresOper> kgCredPresOper[] = {
    {"vBCCredPres", "#1", F::Dec2, 1, 15, 1, "Valor da Base de Cálculo do Crédito Presumido da Operação ",
     &TgCredPresOper::vBCCredPres},
    {"cCredPres", "#1", F::Texto, 2, 2, 1, "", nullptr, nullptr,
     Codigo<&TgCredPresOper::cCredPres, CCredPresParaCodigo, CodigoParaCCredPres>()},
};

// The IBS's and the CBS's alike.
const TCampoRTC<TgIBSCBSCredPres> kgIBSCBSCredPres[] = {
    {"pCredPres", "UB57", F::Dec4, 1, 7, 1, "Percentual do Crédito Presumido", &TgIBSCBSCredPres::pCredPres},
    {"vCredPres", "UB58", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido", &TgIBSCBSCredPres::vCredPres},
    {"vCredPresCondSus", "UB59", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido em condição suspensiva.",
     &TgIBSCBSCredPres::vCredPresCondSus},
};

const TCampoRTC<TCredPresIBSZFM> kgCredPresIBSZFM[] = {
    {"competApur", "UB132", F::Texto, 7, 7, 1, "", nullptr, nullptr, Mes<TCredPresIBSZFM>()},
    {"tpCredPresIBSZFM", "UB133", F::Texto, 1, 15, 1,
     "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM",
     nullptr, nullptr,
     Codigo<&TCredPresIBSZFM::tpCredPresIBSZFM, TpCredPresIBSZFMParaCodigo, CodigoParaTpCredPresIBSZFM>()},
    {"vCredPresIBSZFM", "UB134", F::Dec2, 1, 15, 1,
     "Valor do crédito presumido calculado sobre o saldo devedor apurado",
     &TCredPresIBSZFM::vCredPresIBSZFM},
};

const TCampoRTC<TgIS> kIS[] = {
    {"CSTIS", "UB03", F::Texto, 3, 3, 1, cSituacao, nullptr, &TgIS::CSTIS},
    {"cClassTribIS", "UB04", F::Texto, 6, 6, 1, cClassificacao, nullptr, &TgIS::cClassTribIS},
    {"vBCIS", "UB06", F::Dec2, 1, 15, 1, "Valor da Base de Cálculo do Imposto Seletivo", &TgIS::vBCIS},
    {"pIS", "UB07", F::Dec2, 1, 5, 1, "Alíquota do Imposto Seletivo (percentual)", &TgIS::pIS},
    {"adRemIS", "UB08", F::Dec4, 1, 5, 0, "Alíquota do Imposto Seletivo (por valor)", &TgIS::adRemIS},
    {"uTrib", "UB09", F::Texto, 1, 6, 1, "Unidade Tributável", nullptr, &TgIS::uTrib},
    {"qTrib", "UB10", F::Dec4, 1, 15, 0, "Quantidade Tributável", &TgIS::qTrib},
    {"vIS", "UB11", F::Dec2, 1, 15, 1, "Valor do Imposto Seletivo", &TgIS::vIS},
};

const TCampoRTC<TDFeReferenciado> kDFeReferenciado[] = {
    {"chaveAcesso", "VB02", F::Texto, 44, 44, 1, "Chave de acesso do DF-e referenciado", nullptr,
     &TDFeReferenciado::chaveAcesso},
    {"nItem", "VB03", F::Inteiro, 1, 3, 0, "Numero do item", nullptr, nullptr, {}, &TDFeReferenciado::nItem},
};

// ---- single-phase fuels: the sub-group decides the class of the repeated names

const TCampoRTC<TgIBSCBSMono> kgIBSCBSMono[] = {
    {"vTotIBSMonoItem", "UB104", F::Dec2, 1, 15, 1, "Total de IBS Monofásico.", &TgIBSCBSMono::vTotIBSMonoItem},
    {"vTotCBSMonoItem", "UB105", F::Dec2, 1, 15, 1, "Total da CBS Monofásica", &TgIBSCBSMono::vTotCBSMonoItem},
};

const TCampoRTC<TgMonoPadraoIBSQtde> kgMonoPadraoIBSQtde[] = {
    {"qBCMono", "UB85", F::Dec4, 1, 15, 0, "Quantidade tributada", &TgMonoPadraoIBSQtde::qBCMono},
    {"adRemIBS", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad rem do IBS", &TgMonoPadraoIBSQtde::adRemIBS},
    {"vIBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMonoPadraoIBSQtde::vIBSMono},
};

const TCampoRTC<TgMonoRetenIBSQtde> kgMonoRetenIBSQtde[] = {
    {"qBCMonoReten", "UB91", F::Dec4, 1, 15, 0, "Quantidade tributada sujeita a retenção",
     &TgMonoRetenIBSQtde::qBCMonoReten},
    {"adRemIBSReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad rem do imposto sujeito a retenção",
     &TgMonoRetenIBSQtde::adRemIBSReten},
    {"vIBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção",
     &TgMonoRetenIBSQtde::vIBSMonoReten},
};

const TCampoRTC<TgMonoRetIBS> kgMonoRetIBS[] = {
    {"vIBSMonoRet", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico retido anteriormente",
     &TgMonoRetIBS::vIBSMonoRet},
};

const TCampoRTC<TgpBioDiferencaIBS> kgpBioDiferencaIBS[] = {
    {"qBCBioComb", "UB93", F::Dec4, 1, 15, 1, "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir",
     &TgpBioDiferencaIBS::qBCBioComb},
    {"vIBSDiferenca", "UB93", F::Dec2, 1, 15, 1,
     "Valor do IBS correspondente a diferença em relação ao pBioObrigatorio",
     &TgpBioDiferencaIBS::vIBSDiferenca},
};

const TCampoRTC<TgMonoPadraoIBSAliq> kgMonoPadraoIBSAliq[] = {
    {"vBCMono", "UB85", F::Dec2, 1, 15, 0, "Valor tributado na monofasia", &TgMonoPadraoIBSAliq::vBCMono},
    {"pAliqMonoUF", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad valorem do IBS Estadual", &TgMonoPadraoIBSAliq::pAliqMonoUF},
    {"vIBSMonoUF", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico Estadual", &TgMonoPadraoIBSAliq::vIBSMonoUF},
    {"pAliqMonoMun", "UB88", F::Dec4, 1, 15, 1, "Alíquota ad valorem do IBS Municipal",
     &TgMonoPadraoIBSAliq::pAliqMonoMun},
    {"vIBSMonoMun", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico do Municipal",
     &TgMonoPadraoIBSAliq::vIBSMonoMun},
    {"vIBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMonoPadraoIBSAliq::vIBSMono},
};

const TCampoRTC<TgMonoRetenIBSAliq> kgMonoRetenIBSAliq[] = {
    {"vBCMonoReten", "UB91", F::Dec2, 1, 15, 0, "Valor tributado sujeito à retenção na monofasia",
     &TgMonoRetenIBSAliq::vBCMonoReten},
    {"pAliqMonoReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad valorem do IBS sujeito à retenção",
     &TgMonoRetenIBSAliq::pAliqMonoReten},
    {"vIBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção",
     &TgMonoRetenIBSAliq::vIBSMonoReten},
};

const TCampoRTC<TgMonoPadraoCBSQtde> kgMonoPadraoCBSQtde[] = {
    {"qBCMono", "UB85", F::Dec4, 1, 15, 0, "Quantidade tributada", &TgMonoPadraoCBSQtde::qBCMono},
    {"adRemCBS", "UB86", F::Dec4, 1, 7, 1, "Alíqutoa ad rem da CBS", &TgMonoPadraoCBSQtde::adRemCBS},
    {"vCBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMonoPadraoCBSQtde::vCBSMono},
};

const TCampoRTC<TgMonoRetenCBSQtde> kgMonoRetenCBSQtde[] = {
    {"qBCMonoReten", "UB91", F::Dec4, 1, 15, 0, "Quantidade tributada sujeita a retenção",
     &TgMonoRetenCBSQtde::qBCMonoReten},
    {"adRemCBSReten", "UB92", F::Dec4, 1, 7, 1, "Alíquota ad rem da CBS sujeita à retenção",
     &TgMonoRetenCBSQtde::adRemCBSReten},
    {"vCBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMonoRetenCBSQtde::vCBSMonoReten},
};

const TCampoRTC<TgMonoRetCBS> kgMonoRetCBS[] = {
    {"vCBSMonoRet", "UB93", F::Dec2, 1, 15, 1, "Valor da CBS monofásica retida anteriormente",
     &TgMonoRetCBS::vCBSMonoRet},
};

const TCampoRTC<TgpBioDiferencaCBS> kgpBioDiferencaCBS[] = {
    {"qBCBioComb", "UB93", F::Dec4, 1, 15, 1, "Quantidade de Biocombustível (EAC) a recolher ou a ressarcir",
     &TgpBioDiferencaCBS::qBCBioComb},
    {"vCBSDiferenca", "UB93", F::Dec2, 1, 15, 1,
     "Valor da CBS correspondente a diferença em relação ao pBioObrigatorio",
     &TgpBioDiferencaCBS::vCBSDiferenca},
};

const TCampoRTC<TgMonoPadraoCBSAliq> kgMonoPadraoCBSAliq[] = {
    {"vBCMono", "UB85", F::Dec2, 1, 15, 0, "Valor tributado na monofasia", &TgMonoPadraoCBSAliq::vBCMono},
    {"pAliqMonoCBS", "UB86", F::Dec4, 1, 7, 1, "Alíquota ad valorem da CBS", &TgMonoPadraoCBSAliq::pAliqMonoCBS},
    {"vCBSMono", "UB88", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMonoPadraoCBSAliq::vCBSMono},
};

const TCampoRTC<TgMonoRetenCBSAliq> kgMonoRetenCBSAliq[] = {
    {"vBCMonoReten", "UB91", F::Dec2, 1, 15, 0, "Valor tributado sujeito à retenção na monofasia",
     &TgMonoRetenCBSAliq::vBCMonoReten},
    {"pAliqMonoReten", "UB92", F::Dec4, 1, 7, 1, "", &TgMonoRetenCBSAliq::pAliqMonoReten},
    {"vCBSMonoReten", "UB93", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMonoRetenCBSAliq::vCBSMonoReten},
};

// ---- identification and linked payments

// The government purchase of the NF-e and that of the other models: the same elements.
template <class G>
const TCampoRTC<G> kgCompraGov[] = {
    {"tpEnteGov", "B32", F::Texto, 1, 1, 1, "Tipo de Ente governamental", nullptr, nullptr,
     Codigo<&G::tpEnteGov, TpEnteGovParaCodigo, CodigoParaTpEnteGov>()},
    {"pRedutor", "B33", F::Dec4, 1, 7, 1, "Percentual de redução de aliquota em compra governamental", &G::pRedutor},
    {"tpOperGov", "B34", F::Texto, 1, 1, 1, "Tipo de Operação com o ente governamental", nullptr, nullptr,
     Codigo<&G::tpOperGov, TpOperGovParaCodigo, CodigoParaTpOperGov>()},
};

const TCampoRTC<TpgtoCollectionItem> kpgto[] = {
    {"tpMeioPgto", "#44", F::Texto, 2, 2, 1, "Meio de pagamento utilizado", nullptr, &TpgtoCollectionItem::tpMeioPgto},
    {"CNPJReceb", "#44", F::Texto, 14, 14, 1, "CNPJ do recebedor do pagamento", nullptr,
     &TpgtoCollectionItem::CNPJReceb},
    {"CNPJBasePSP", "#44", F::Texto, 8, 8, 1, "CNPJ base da instituição financeira", nullptr,
     &TpgtoCollectionItem::CNPJBasePSP},
};

const TCampoRTC<TgPagAntecipadoProd> kgPagAntecipadoProd[] = {
    {"chDFePagAnt", "#171", F::Texto, 44, 44, 1, "Chave de acesso do DF-e de antecipação de pagamento", nullptr,
     &TgPagAntecipadoProd::chDFePagAnt},
    {"nItemPagAnt", "#172", F::Inteiro, 1, 3, 0,
     "Nùmero do item do DF-e de antecipação para refência direta a um item", nullptr, nullptr, {},
     &TgPagAntecipadoProd::nItemPagAnt},
};

const TCampoRTC<TgIBSCBSSemProcJud> kgIBSCBSSemProcJud[] = {
    {"vBC", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vBC},
    {"vIBSUF", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vIBSUF},
    {"vIBSMun", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vIBSMun},
    {"vCBS", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBSSemProcJud::vCBS},
};

// ---- totals

const TCampoRTC<TTotal> kTotalRTC[] = {
    {"vNFTot", "W60", F::Dec2, 1, 15, 0, "Valor Total da NF considerando os impostos por fora IBS, CBS e IS",
     &TTotal::vNFTot},
};

const TCampoRTC<TISTot> kISTot[] = {
    {"vIS", "W35", F::Dec2, 1, 15, 1, "Valor Total do Imposto Seletivo", &TISTot::vIS},
};

const TCampoRTC<TIBSCBSTot> kIBSCBSTot[] = {
    {"vBCIBSCBS", "#1", F::Dec2, 1, 15, 1, "Total da Base de cálculo do IBS/CBS", &TIBSCBSTot::vBCIBSCBS},
};

const TCampoRTC<TgIBS> kgIBSTot[] = {
    {"vIBS", "#15", F::Dec2, 1, 15, 1, "Total do IBS (IBS UF + IBS Mun)", &TgIBS::vIBS},
    {"vCredPres", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido", &TgIBS::vCredPres},
    {"vCredPresCondSus", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido em condição suspensiva.",
     &TgIBS::vCredPresCondSus},
};

const TCampoRTC<TgIBSUFTot> kgIBSUFTot[] = {
    {"vDif", "#4", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgIBSUFTot::vDif},
    {"vDevTrib", "#5", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgIBSUFTot::vDevTrib},
    {"vIBSUF", "#7", F::Dec2, 1, 15, 1, "Valor do IBS de competência da UF", &TgIBSUFTot::vIBSUF},
};

const TCampoRTC<TgIBSMunTot> kgIBSMunTot[] = {
    {"vDif", "#9", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgIBSMunTot::vDif},
    {"vDevTrib", "#10", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgIBSMunTot::vDevTrib},
    {"vIBSMun", "#12", F::Dec2, 1, 15, 1, "Valor do IBS de competência do Município", &TgIBSMunTot::vIBSMun},
};

const TCampoRTC<TgCBS> kgCBSTot[] = {
    {"vDif", "#17", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgCBS::vDif},
    {"vDevTrib", "#18", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgCBS::vDevTrib},
    {"vCBS", "#21", F::Dec2, 1, 15, 1, "Valor da CBS", &TgCBS::vCBS},
    {"vCredPres", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido", &TgCBS::vCredPres},
    {"vCredPresCondSus", "#15", F::Dec2, 1, 15, 1, "Valor do Crédito Presumido em condição suspensiva.",
     &TgCBS::vCredPresCondSus},
};

const TCampoRTC<TgMono> kgMonoTot[] = {
    {"vIBSMono", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico", &TgMono::vIBSMono},
    {"vCBSMono", "W59", F::Dec2, 1, 15, 1, "Valor da CBS monofásica", &TgMono::vCBSMono},
    {"vIBSMonoReten", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico sujeito a retenção", &TgMono::vIBSMonoReten},
    {"vCBSMonoReten", "W59", F::Dec2, 1, 15, 1, "Valor total da CBS monofásica sujeita a retenção",
     &TgMono::vCBSMonoReten},
    {"vIBSMonoRet", "W58", F::Dec2, 1, 15, 1, "Valor do IBS monofásico retido anteriormente", &TgMono::vIBSMonoRet},
    {"vCBSMonoRet", "W59", F::Dec2, 1, 15, 1, "Valor da CBS monofásica retida anteriormente", &TgMono::vCBSMonoRet},
};

} // namespace

std::span<const TCampoRTC<TIBSCBS>> IBSCBS() { return kIBSCBS; }
std::span<const TCampoRTC<TgIBSCBS>> gIBSCBS() { return kgIBSCBS; }
std::span<const TCampoRTC<TgIBSUFValores>> gIBSUF() { return kgIBSUF; }
std::span<const TCampoRTC<TgIBSMunValores>> gIBSMun() { return kgIBSMun; }
std::span<const TCampoRTC<TgCBSValores>> gCBS() { return kgCBS; }
std::span<const TCampoRTC<TgDif>> gDif() { return kgDif; }
std::span<const TCampoRTC<TgDevTrib>> gDevTrib() { return kgDevTrib; }
std::span<const TCampoRTC<TgRed>> gRed() { return kgRed; }
std::span<const TCampoRTC<TgALCZFMCBS>> gALCZFMCBS() { return kgALCZFMCBS; }
std::span<const TCampoRTC<TgTribRegular>> gTribRegular() { return kgTribRegular; }
std::span<const TCampoRTC<TgTribCompraGov>> gTribCompraGov() { return kgTribCompraGov; }
std::span<const TCampoRTC<TgEstornoCred>> gEstornoCred() { return kgEstornoCred; }
std::span<const TCampoRTC<TgTransfCred>> gTransfCred() { return kgTransfCred; }
std::span<const TCampoRTC<TgAjusteCompet>> gAjusteCompet() { return kgAjusteCompet; }
std::span<const TCampoRTC<TgCredPresOper>> gCredPresOper() { return kgCredPresOper; }
std::span<const TCampoRTC<TgIBSCBSCredPres>> gIBSCBSCredPres() { return kgIBSCBSCredPres; }
std::span<const TCampoRTC<TCredPresIBSZFM>> gCredPresIBSZFM() { return kgCredPresIBSZFM; }
std::span<const TCampoRTC<TgIS>> IS() { return kIS; }
std::span<const TCampoRTC<TDFeReferenciado>> DFeReferenciado() { return kDFeReferenciado; }
std::span<const TCampoRTC<TgIBSCBSMono>> gIBSCBSMono() { return kgIBSCBSMono; }
std::span<const TCampoRTC<TgMonoPadraoIBSQtde>> gMonoPadraoIBSQtde() { return kgMonoPadraoIBSQtde; }
std::span<const TCampoRTC<TgMonoRetenIBSQtde>> gMonoRetenIBSQtde() { return kgMonoRetenIBSQtde; }
std::span<const TCampoRTC<TgMonoRetIBS>> gMonoRetIBS() { return kgMonoRetIBS; }
std::span<const TCampoRTC<TgpBioDiferencaIBS>> gpBioDiferencaIBS() { return kgpBioDiferencaIBS; }
std::span<const TCampoRTC<TgMonoPadraoIBSAliq>> gMonoPadraoIBSAliq() { return kgMonoPadraoIBSAliq; }
std::span<const TCampoRTC<TgMonoRetenIBSAliq>> gMonoRetenIBSAliq() { return kgMonoRetenIBSAliq; }
std::span<const TCampoRTC<TgMonoPadraoCBSQtde>> gMonoPadraoCBSQtde() { return kgMonoPadraoCBSQtde; }
std::span<const TCampoRTC<TgMonoRetenCBSQtde>> gMonoRetenCBSQtde() { return kgMonoRetenCBSQtde; }
std::span<const TCampoRTC<TgMonoRetCBS>> gMonoRetCBS() { return kgMonoRetCBS; }
std::span<const TCampoRTC<TgpBioDiferencaCBS>> gpBioDiferencaCBS() { return kgpBioDiferencaCBS; }
std::span<const TCampoRTC<TgMonoPadraoCBSAliq>> gMonoPadraoCBSAliq() { return kgMonoPadraoCBSAliq; }
std::span<const TCampoRTC<TgMonoRetenCBSAliq>> gMonoRetenCBSAliq() { return kgMonoRetenCBSAliq; }
std::span<const TCampoRTC<TgCompraGov>> gCompraGov() { return kgCompraGov<TgCompraGov>; }
std::span<const TCampoRTC<TgCompraGovReduzido>> gCompraGovReduzido() { return kgCompraGov<TgCompraGovReduzido>; }
std::span<const TCampoRTC<TpgtoCollectionItem>> pgto() { return kpgto; }
std::span<const TCampoRTC<TgPagAntecipadoProd>> gPagAntecipadoProd() { return kgPagAntecipadoProd; }
std::span<const TCampoRTC<TgIBSCBSSemProcJud>> gIBSCBSSemProcJud() { return kgIBSCBSSemProcJud; }
std::span<const TCampoRTC<TTotal>> TotalRTC() { return kTotalRTC; }
std::span<const TCampoRTC<TISTot>> ISTot() { return kISTot; }
std::span<const TCampoRTC<TIBSCBSTot>> IBSCBSTot() { return kIBSCBSTot; }
std::span<const TCampoRTC<TgIBS>> gIBSTot() { return kgIBSTot; }
std::span<const TCampoRTC<TgIBSUFTot>> gIBSUFTot() { return kgIBSUFTot; }
std::span<const TCampoRTC<TgIBSMunTot>> gIBSMunTot() { return kgIBSMunTot; }
std::span<const TCampoRTC<TgCBS>> gCBSTot() { return kgCBSTot; }
std::span<const TCampoRTC<TgMono>> gMonoTot() { return kgMonoTot; }

} // namespace kalvo::nfe::campos
