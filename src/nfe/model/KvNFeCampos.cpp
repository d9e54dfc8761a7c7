/*
 * Holds the constant tables that tie the XML elements of an invoice's tax groups to members of the
 * tax records. Each row gives an element's name, id, format, size range and description, and says
 * where its value lives. Amounts, texts and integers are bound by member pointer; enumerations use
 * a pair of functions, one giving the member's code and one storing a code back, so the same row
 * can serve writing and reading. The functions at the end hand the tables out as read-only spans,
 * and the row order is the order in which a caller walks the elements.
 */
#include "nfe/model/KvNFeCampos.h"

#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe::campos {

namespace {

using F = TFormato;

// The overloaded conversions, under names a template argument can take.
TOrigemMercadoria OrigemDoCodigo(const QString& c) { return CodigoParaOrigemMercadoria(c); }
// Reading half of the CST row's pair; the writing half, CSTIcmsParaCodigo, goes to Codigo
// directly.
TCSTIcms CSTDoCodigo(const QString& c) { return CodigoParaCSTIcms(c); }
TCSOSNIcms CSOSNDoCodigo(const QString& c) { return CodigoParaCSOSNIcms(c); }
TindIncentivo IncentivoDoCodigo(const QString& c) { return CodigoParaIndIncentivo(c); }
TCSTPis CSTPisDoCodigo(const QString& c)
{
    return CodigoParaCSTPis(c);
}
TCSTCofins CSTCofinsDoCodigo(const QString& c)
{
    return CodigoParaCSTCofins(c);
}
// For PIS, COFINS and the ISSQN regime the writing direction has a wrapper as well, whereas the
// ICMS rows pass functions such as CSTIcmsParaCodigo unwrapped. Both halves of a pair must speak
// the same codes, or a value written out would come back as another one.
QString CSTPisCodigo(const TCSTPis& v)
{
    return CSTPisParaCodigo(v);
}
QString CSTCofinsCodigo(const TCSTCofins& v)
{
    return CSTCofinsParaCodigo(v);
}
QString RegTribCodigo(const TRegTribISSQN& v)
{
    return RegTribISSQNParaCodigo(v);
}
// No regime written means the code "0".
TRegTribISSQN RegTribDoCodigo(const QString& c)
{
    // The substitution happens on reading only; RegTribCodigo writes whatever code the member's
    // value has.
    return CodigoParaRegTribISSQN(c.isEmpty() ? QStringLiteral("0") : c);
}

// Only "0" and "1" mean something; anything else is no answer.
void LerDeduzDeson(TICMS& t, const QString& c)
{
    // Stores straight into the record, as the reading half of the indDeduzDeson row, whose writing
    // half is a lambda. Three outcomes are kept apart: "1" gives tieSim, "0" gives tieNao, and an
    // empty text or something like "2" gives tieNenhum, so that an absent element is not mistaken
    // for a no. The comparison is exact; a code with a space around it also ends as tieNenhum.
    t.indDeduzDeson = c == QLatin1String("1")   ? TIndicadorEx::tieSim
                      : c == QLatin1String("0") ? TIndicadorEx::tieNao
                                                : TIndicadorEx::tieNenhum;
}

// Tag names of the groups that can hold an item's ICMS. The tag does not settle the tax code,
// since several codes share a group in the NF-e layout: CST 41 and 50 go in ICMS40, and CSOSN 103,
// 300 and 400 go in ICMSSN102. The code itself therefore has to come from the CST or CSOSN element
// inside. All the groups fill the same TICMS record, which is why one table, kICMS, covers them.
const char* const kGruposICMS[] = {
    "ICMS00", "ICMS02", "ICMS10", "ICMS15", "ICMS20", "ICMS30", "ICMS40", "ICMS51", "ICMS53",
    "ICMS60", "ICMS61", "ICMS70", "ICMS80", "ICMS81", "ICMS90", "ICMSSN101", "ICMSSN102", "ICMSSN201",
    "ICMSSN202", "ICMSSN500", "ICMSSN900", "ICMSPart", "ICMSST",
};

// The usual id, format, size and description of each element; groups override some of them.
const TCampo<TICMS> kICMS[] = {
    {"orig", "N11", F::Texto, 1, 1, "Origem da mercadoria", nullptr, nullptr, Codigo<&TICMS::orig, OrigemMercadoriaParaCodigo, OrigemDoCodigo>()},
    {"CST", "N12", F::Texto, 2, 2, "Código da situação tributária ", nullptr, nullptr, Codigo<&TICMS::CST, CSTIcmsParaCodigo, CSTDoCodigo>()},
    {"CSOSN", "N12a", F::Texto, 3, 3, "Código de Situação da Operação – Simples Nacional", nullptr, nullptr, Codigo<&TICMS::CSOSN, CSOSNIcmsParaCodigo, CSOSNDoCodigo>()},
    {"modBC", "N13", F::Texto, 1, 1, "Modalidade de determinação da BC do ICMS", nullptr, nullptr, Codigo<&TICMS::modBC, DeterminacaoBaseIcmsParaCodigo, CodigoParaDeterminacaoBaseIcms>()},
    {"pRedBC", "N14", F::Taxa, 0, 0, "Percentual da Redução de BC", &TICMS::pRedBC},
    {"cBenefRBC", "N14a", F::Texto, 8, 10,
     "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.", nullptr, &TICMS::cBenefRBC},
    {"vBC", "N15", F::Dec2, 1, 15, "Valor da BC do ICMS", &TICMS::vBC},
    {"pICMS", "N16", F::Taxa, 0, 0, "Alíquota do imposto", &TICMS::pICMS},
    {"vICMSOp", "N16a", F::Dec2, 1, 15, "Valor do ICMS", &TICMS::vICMSOp},
    {"pDif", "N16b", F::Taxa, 0, 0, "Percentual do diferimento", &TICMS::pDif},
    {"vICMSDif", "N16c", F::Dec2, 1, 15, "Valor do ICMS", &TICMS::vICMSDif},
    {"vICMS", "N17", F::Dec2, 1, 15, "Valor do ICMS", &TICMS::vICMS},
    {"vBCFCP", "N17a", F::Dec2, 1, 15, "Valor da Base de Cálculo do FCP", &TICMS::vBCFCP},
    {"pFCP", "N17b", F::Taxa, 0, 0, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     &TICMS::pFCP},
    {"vFCP", "N17c", F::Dec2, 1, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     &TICMS::vFCP},
    {"pFCPDif", "N17d", F::Taxa, 0, 0,
     "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", &TICMS::pFCPDif},
    {"vFCPDif", "N17e", F::Dec2, 1, 15,
     "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido", &TICMS::vFCPDif},
    {"vFCPEfet", "N17f", F::Dec2, 1, 15,
     "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", &TICMS::vFCPEfet},
    {"modBCST", "N18", F::Texto, 1, 1, "Modalidade de determinação da BC do ICMS ST", nullptr, nullptr, Codigo<&TICMS::modBCST, DeterminacaoBaseIcmsSTParaCodigo, CodigoParaDeterminacaoBaseIcmsST>()},
    {"pMVAST", "N19", F::Taxa, 0, 0, "Percentual da margem de valor Adicionado do ICMS ST", &TICMS::pMVAST},
    {"pRedBCST", "N20", F::Taxa, 0, 0, "Percentual da Redução de BC do ICMS ST", &TICMS::pRedBCST},
    {"vBCST", "N21", F::Dec2, 1, 15, "Valor da BC do ICMS ST", &TICMS::vBCST},
    {"pICMSST", "N22", F::Taxa, 0, 0, "Alíquota do imposto do ICMS ST", &TICMS::pICMSST},
    {"vICMSST", "N23", F::Dec2, 1, 15, "Valor do ICMS Substituição Tributaria", &TICMS::vICMSST},
    {"vBCFCPST", "N23a", F::Dec2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária",
     &TICMS::vBCFCPST},
    {"pFCPST", "N23b", F::Taxa, 0, 0, "Percentual do FCP retido por Substituição Tributária",
     &TICMS::pFCPST},
    {"vFCPST", "N23d", F::Dec2, 1, 15, "Valor do FCP retido por Substituição Tributária", &TICMS::vFCPST},
    {"UFST", "N24", F::Texto, 2, 2, "UF para qual é devido o ICMS ST", nullptr, &TICMS::UFST},
    {"pBCOp", "N25", F::Taxa, 0, 0, "Percentual da BC operação própria", &TICMS::pBCOp},
    {"vBCSTRet", "N26", F::Dec2, 1, 15, "Valor da BC do ICMS ST Retido", &TICMS::vBCSTRet},
    {"pST", "N26.1", F::Taxa, 0, 0, "Alíquota suportada pelo Consumidor Final", &TICMS::pST},
    {"vICMSSubstituto", "N26b", F::Dec2, 1, 15, "Valor do ICMS Substituto", &TICMS::vICMSSubstituto},
    {"vICMSSTRet", "N27", F::Dec2, 1, 15, "Valor do ICMS Substituição Tributaria Retido",
     &TICMS::vICMSSTRet},
    {"vBCFCPSTRet", "N27a", F::Dec2, 1, 15, "Valor da Base de Cálculo do FCP por Substituição Tributária",
     &TICMS::vBCFCPSTRet},
    {"pFCPSTRet", "N27b", F::Taxa, 0, 0,
     "Percentual do FCP retido anteriormente por Substituição Tributária", &TICMS::pFCPSTRet},
    {"vFCPSTRet", "N27d", F::Dec2, 1, 15, "Valor do FCP retido por Substituição Tributária",
     &TICMS::vFCPSTRet},
    {"vICMSDeson", "N27a", F::Dec2, 1, 15, "Valor do ICMS Desoneração", &TICMS::vICMSDeson},
    {"motDesICMS", "N28", F::Texto, 1, 2, "Motivo da desoneração do ICMS", nullptr, nullptr, Codigo<&TICMS::motDesICMS, MotivoDesoneracaoICMSParaCodigo, CodigoParaMotivoDesoneracaoICMS>()},
    {"indDeduzDeson", "N28b", F::Texto, 1, 1, "", nullptr, nullptr, {[](const TICMS& t) { return IndicadorExParaCodigo(t.indDeduzDeson); }, LerDeduzDeson}},
    {"pCredSN", "N29", F::Taxa, 0, 0, "Alíquota aplicável de cálculo do crédito (Simples Nacional).",
     &TICMS::pCredSN},
    {"vCredICMSSN", "N30", F::Dec2, 1, 15,
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)",
     &TICMS::vCredICMSSN},
    {"vBCSTDest", "N31", F::Dec2, 1, 15, "BC do ICMS ST da UF de destino", &TICMS::vBCSTDest},
    {"vICMSSTDest", "N32", F::Dec2, 1, 15, "BC do ICMS ST da UF de destino", &TICMS::vICMSSTDest},
    {"vICMSSTDeson", "N33a", F::Dec2, 1, 15, "Valor do ICMS- ST desonerado", &TICMS::vICMSSTDeson},
    {"motDesICMSST", "N33b", F::Texto, 1, 2, "Motivo da desoneração do ICMS- ST", nullptr, nullptr, Codigo<&TICMS::motDesICMSST, MotivoDesoneracaoICMSParaCodigo, CodigoParaMotivoDesoneracaoICMS>()},
    {"pRedBCEfet", "N34", F::Taxa, 0, 0, "Percentual de redução da base de cálculo efetiva",
     &TICMS::pRedBCEfet},
    {"vBCEfet", "N35", F::Dec2, 1, 15, "Valor da base de cálculo efetiva", &TICMS::vBCEfet},
    {"pICMSEfet", "N36", F::Taxa, 0, 0, "Alíquota do ICMS efetiva", &TICMS::pICMSEfet},
    {"vICMSEfet", "N37", F::Dec2, 1, 15, "Valor do ICMS efetivo", &TICMS::vICMSEfet},
    // single-phase fuel
    {"qBCMono", "N15", F::Dec4, 1, 15, "Quantidade tributada", &TICMS::qBCMono},
    {"adRemICMS", "N15", F::Dec4, 1, 7, "Alíquota ad rem do imposto", &TICMS::adRemICMS},
    {"vICMSMono", "N17", F::Dec2, 1, 15, "Valor do ICMS próprio", &TICMS::vICMSMono},
    {"qBCMonoReten", "N15", F::Dec4, 1, 15, "Quantidade tributada sujeita a retenção", &TICMS::qBCMonoReten},
    {"adRemICMSReten", "N15", F::Dec4, 1, 7, "Alíquota ad rem do imposto com retenção ",
     &TICMS::adRemICMSReten},
    {"vICMSMonoReten", "N17", F::Dec2, 1, 15, "Valor do ICMS com retenção", &TICMS::vICMSMonoReten},
    {"pRedAdRem", "N15", F::Dec2, 1, 5, "Percentual de redução do valor da alíquota adrem do ICMS",
     &TICMS::pRedAdRem},
    {"motRedAdRem", "N33b", F::Texto, 1, 1, "Motivo da redução do adrem", nullptr, nullptr, Codigo<&TICMS::motRedAdRem, MotRedAdRemParaCodigo, CodigoParaMotRedAdRem>()},
    {"vICMSMonoOp", "N15", F::Dec2, 1, 15, "Valor do ICMS da operação", &TICMS::vICMSMonoOp},
    {"vICMSMonoDif", "N43", F::Dec2, 1, 15, "Valor do ICMS diferido", &TICMS::vICMSMonoDif},
    {"qBCMonoDif", "N15", F::Dec4, 1, 15, "Quantidade tributada diferida", &TICMS::qBCMonoDif},
    {"adRemICMSDif", "N15", F::Dec4, 1, 7, "Alíquota ad rem do imposto diferido", &TICMS::adRemICMSDif},
    {"qBCMonoRet", "N15", F::Dec4, 1, 15, "Quantidade tributada retida anteriormente", &TICMS::qBCMonoRet},
    {"adRemICMSRet", "N15", F::Dec4, 1, 7, "Alíquota ad rem do imposto retido anteriormente",
     &TICMS::adRemICMSRet},
    {"vICMSMonoRet", "N17", F::Dec2, 1, 15, "Valor do ICMS retido anteriormente", &TICMS::vICMSMonoRet},
};

// Rows follow the element order of the totals group, so a new total must go in at its place and
// not at the end. Names such as vBC and vICMS also occur in kICMS with other ids, which works
// because each record has its own table. The single-phase quantities are Dec2 here but Dec4 in the
// item rows, so a total carries fewer decimals than the items it sums. The 3.10 and 4.00 are NF-e
// layout versions; rows with 0 are tied to none.
const TCampo<TICMSTot> kICMSTot[] = {
    {"vBC", "W03", F::Dec2, 1, 15, "Valor da BC do ICMS", &TICMSTot::vBC, nullptr, {}, 0, 1},
    {"vICMS", "W04", F::Dec2, 1, 15, "Valor do ICMS", &TICMSTot::vICMS, nullptr, {}, 0, 1},
    {"vICMSDeson", "W04a", F::Dec2, 1, 15, "Valor do ICMS Desoneração", &TICMSTot::vICMSDeson, nullptr, {}, 3.10, 1},
    {"vFCPUFDest", "W04c", F::Dec2, 1, 15, "Valor do ICMS", &TICMSTot::vFCPUFDest, nullptr, {}, 3.10, 0},
    {"vICMSUFDest", "W04e", F::Dec2, 1, 15, "Valor do ICMS", &TICMSTot::vICMSUFDest, nullptr, {}, 3.10, 0},
    {"vICMSUFRemet", "W04g", F::Dec2, 1, 15, "Valor do ICMS", &TICMSTot::vICMSUFRemet, nullptr, {}, 3.10, 0},
    {"vFCP", "W04h", F::Dec2, 1, 15, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", &TICMSTot::vFCP, nullptr, {}, 4.00, 1},
    {"vBCST", "W05", F::Dec2, 1, 15, "Valor da BC do ICMS ST", &TICMSTot::vBCST, nullptr, {}, 0, 1},
    {"vST", "W06", F::Dec2, 1, 15, "Valor TOTAL Icms substituição Tributária", &TICMSTot::vST, nullptr, {}, 0, 1},
    {"vFCPST", "W06a", F::Dec2, 1, 15, "Valor do FCP retido por Substituição Tributária", &TICMSTot::vFCPST, nullptr, {}, 4.00, 1},
    {"vFCPSTRet", "W06b", F::Dec2, 1, 15, "Valor do FCP retido por Substituição Tributária", &TICMSTot::vFCPSTRet, nullptr, {}, 4.00, 1},
    {"qBCMono", "W06b1", F::Dec2, 1, 15, "Quantidade tributada", &TICMSTot::qBCMono, nullptr, {}, 4.00, 0},
    {"vICMSMono", "W06c", F::Dec2, 1, 15, "Valor do ICMS próprio", &TICMSTot::vICMSMono, nullptr, {}, 4.00, 0},
    {"qBCMonoReten", "W06c1", F::Dec2, 1, 15, "Quantidade tributada sujeita a retenção", &TICMSTot::qBCMonoReten, nullptr, {}, 4.00, 0},
    {"vICMSMonoReten", "W06d", F::Dec2, 1, 15, "Valor do ICMS com retenção", &TICMSTot::vICMSMonoReten, nullptr, {}, 4.00, 0},
    {"qBCMonoRet", "W06d1", F::Dec2, 1, 15, "Quantidade tributada retida anteriormente", &TICMSTot::qBCMonoRet, nullptr, {}, 4.00, 0},
    {"vICMSMonoRet", "W06e", F::Dec2, 1, 15, "Valor do ICMS retido anteriormente", &TICMSTot::vICMSMonoRet, nullptr, {}, 4.00, 0},
    {"vProd", "W07", F::Dec2, 1, 15, "Valor Total Bruto dos Produtos ou Serviços", &TICMSTot::vProd, nullptr, {}, 0, 1},
    {"vFrete", "W08", F::Dec2, 1, 15, "Valor Total do Frete", &TICMSTot::vFrete, nullptr, {}, 0, 1},
    {"vSeg", "W09", F::Dec2, 1, 15, "Valor Total do Seguro", &TICMSTot::vSeg, nullptr, {}, 0, 1},
    {"vDesc", "W10", F::Dec2, 1, 15, "Valor do desconto", &TICMSTot::vDesc, nullptr, {}, 0, 1},
    {"vII", "W11", F::Dec2, 1, 15, "Valor do Imposto de Importação", &TICMSTot::vII, nullptr, {}, 0, 1},
    {"vIPI", "W12", F::Dec2, 1, 15, "Valor do Imposto sobre Produtos Industrializados", &TICMSTot::vIPI, nullptr, {}, 0, 1},
    {"vIPIDevol", "W12a", F::Dec2, 1, 15, "Valor do IPI Devolvido", &TICMSTot::vIPIDevol, nullptr, {}, 4.00, 1},
    {"vPIS", "W13", F::Dec2, 1, 15, "Valor do PIS", &TICMSTot::vPIS, nullptr, {}, 0, 1},
    {"vCOFINS", "W14", F::Dec2, 1, 15, "Valor do COFINS", &TICMSTot::vCOFINS, nullptr, {}, 0, 1},
    {"vOutro", "W15", F::Dec2, 1, 15, "Outras Despesas Acessórias", &TICMSTot::vOutro, nullptr, {}, 0, 1},
    {"vNF", "W16", F::Dec2, 1, 15, "Valor Total do DF-e", &TICMSTot::vNF, nullptr, {}, 0, 1},
    {"vTotTrib", "W16a", F::Dec2, 1, 15, "Valor Aproximado Total de Tributos", &TICMSTot::vTotTrib, nullptr, {}, 0, 0},
};

// These rows stop at the member pointer, so the text member, the code pair, the version and the
// rest take the defaults of TCampo. The fields are positional: to give a row a version, the gaps
// before it must be filled with nullptr and {}, as the rows of kICMSTot do.
const TCampo<TretTrib> kRetTrib[] = {
    {"vRetPIS", "W24", F::Dec2, 1, 15, "Valor Retido do PIS", &TretTrib::vRetPIS},
    {"vRetCOFINS", "W25", F::Dec2, 1, 15, "Valor Retido do COFINS", &TretTrib::vRetCOFINS},
    {"vRetCSLL", "W26", F::Dec2, 1, 15, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO", &TretTrib::vRetCSLL},
    {"vBCIRRF", "W27", F::Dec2, 1, 15, "Base de Cálculo do IRRF", &TretTrib::vBCIRRF},
    {"vIRRF", "W28", F::Dec2, 1, 15, "Valor do Imposto de Renda Retido na Fonte", &TretTrib::vIRRF},
    {"vBCRetPrev", "W29", F::Dec2, 1, 15, "Base de Cálculo da Retenção da Previdência Social", &TretTrib::vBCRetPrev},
    {"vRetPrev", "W30", F::Dec2, 1, 15, "Valor da Retenção da Previdência Social", &TretTrib::vRetPrev},
};

// The element name is the string and not the member's name: "vBC" is stored in TII::vBc, so
// renaming the member leaves the XML as it was, while changing the string alters the document.
const TCampo<TII> kII[] = {
    {"vBC", "P02", F::Dec2, 1, 15, "Valor da BC do ICMS", &TII::vBc, nullptr, {}, 0, 1},
    {"vDespAdu", "P03", F::Dec2, 1, 15, "Valor das despesas aduaneiras", &TII::vDespAdu, nullptr, {}, 0, 1},
    {"vII", "P04", F::Dec2, 1, 15, "Valor do Imposto de Importação", &TII::vII, nullptr, {}, 0, 1},
    {"vIOF", "P04", F::Dec2, 1, 15, "Valor do Imposto sobre operações Financeiras", &TII::vIOF, nullptr, {}, 0, 1},
};

// The share of ICMS due to the buyer's state. The interstate rate pICMSInter is the one percentage
// here that is Dec2 with at most 5 characters, enough for the values the layout allows, the
// longest being "12.00"; the other percentages are F::Taxa with up to 7. vBCFCPUFDest is the one
// row tied to layout 4.00, so a document in an older layout has the group without it.
const TCampo<TICMSUFDest> kICMSUFDest[] = {
    {"vBCUFDest", "NA03", F::Dec2, 1, 15, "Valor da BC do ICMS na UF do destinatário", &TICMSUFDest::vBCUFDest,
     nullptr, {}, 0, 1},
    {"vBCFCPUFDest", "NA04", F::Dec2, 1, 15, "Valor da BC do ICMS na UF do destinatário",
     &TICMSUFDest::vBCFCPUFDest, nullptr, {}, 4.00, 1},
    {"pFCPUFDest", "NA05", F::Taxa, 1, 7, "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza",
     &TICMSUFDest::pFCPUFDest, nullptr, {}, 0, 1},
    {"pICMSUFDest", "NA07", F::Taxa, 1, 7, "Alíquota interna da UF do destinatário", &TICMSUFDest::pICMSUFDest,
     nullptr, {}, 0, 1},
    {"pICMSInter", "NA09", F::Dec2, 1, 5, "Alíquota interestadual das UF envolvidas", &TICMSUFDest::pICMSInter,
     nullptr, {}, 0, 1},
    {"pICMSInterPart", "NA11", F::Taxa, 1, 7, "Percentual provisório de partilha entre os Estados",
     &TICMSUFDest::pICMSInterPart, nullptr, {}, 0, 1},
    {"vFCPUFDest", "NA13", F::Dec2, 1, 15, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza",
     &TICMSUFDest::vFCPUFDest, nullptr, {}, 0, 1},
    {"vICMSUFDest", "NA15", F::Dec2, 1, 15, "Valor do ICMS de partilha para a UF do destinatário",
     &TICMSUFDest::vICMSUFDest, nullptr, {}, 0, 1},
    {"vICMSUFRemet", "NA17", F::Dec2, 1, 15, "Valor do ICMS de partilha para a UF do remetente",
     &TICMSUFDest::vICMSUFRemet, nullptr, {}, 0, 1},
};

// All four kinds of binding meet here: amounts in the first pointer, texts in the second, codes in
// the function pair, and integers such as cMunFG in the pointer after the version and the figure
// that follows it. An integer member put in one of the earlier places would not match the pointer
// type. The size of cListServ is that of the dotted form, as "14.01" has five characters; for an
// older layout the caller has to supply the shorter range itself. cMunFG must have exactly 7
// digits, while cMun may have 1 to 7.
const TCampo<TISSQN> kISSQN[] = {
    {"vBC", "U02", F::Dec2, 1, 15, "Valor da Base de Cálculo do ISSQN", &TISSQN::vBC, nullptr, {}, 0, 1},
    {"vAliq", "U03", F::Taxa, 1, 7, "Alíquota", &TISSQN::vAliq, nullptr, {}, 0, 1},
    {"vISSQN", "U04", F::Dec2, 1, 15, "Valor do Imposto sobre Serviço de Qualquer Natureza", &TISSQN::vISSQN, nullptr,
     {}, 0, 1},
    {"cMunFG", "U05", F::Inteiro, 7, 7, "Código do Município FG", nullptr, nullptr, {}, 0, 1, &TISSQN::cMunFG},
    // 3 to 4 characters before 3.10
    {"cListServ", "U06", F::Texto, 5, 5, "Lista Prestação de Serviços", nullptr, &TISSQN::cListServ, {}, 0, 1},
    {"cSitTrib", "U07", F::Texto, 1, 1, "Código de Tributação do ISSQN", nullptr, nullptr,
     Codigo<&TISSQN::cSitTrib, ISSQNcSitTribParaCodigo, CodigoParaISSQNcSitTrib>(), 2.00, 1},
    {"vDeducao", "U07", F::Dec2, 1, 15, "Valor da Dedução", &TISSQN::vDeducao, nullptr, {}, 3.10},
    {"vOutro", "U08", F::Dec2, 1, 15, "Valor Outras Deduções", &TISSQN::vOutro, nullptr, {}, 3.10},
    {"vDescIncond", "U09", F::Dec2, 1, 15, "Valor Desconto Incondicionado", &TISSQN::vDescIncond, nullptr, {}, 3.10},
    {"vDescCond", "U10", F::Dec2, 1, 15, "Valor Desconto Condicionado", &TISSQN::vDescCond, nullptr, {}, 3.10},
    {"vISSRet", "U12", F::Dec2, 1, 15, "Valor Retenção ISS", &TISSQN::vISSRet, nullptr, {}, 3.10},
    {"indISS", "U13", F::Texto, 1, 1, "Indicador da Exigibilidade do ISS", nullptr, nullptr,
     Codigo<&TISSQN::indISS, IndISSParaCodigo, CodigoParaIndISS>(), 3.10, 1},
    {"cServico", "U14", F::Texto, 1, 20, "Código do Serviço", nullptr, &TISSQN::cServico, {}, 3.10},
    {"cMun", "U15", F::Inteiro, 1, 7, "Código IBGE do município", nullptr, nullptr, {}, 3.10, 0, &TISSQN::cMun},
    {"cPais", "U16", F::Inteiro, 1, 4, "Código do País", nullptr, nullptr, {}, 3.10, 0, &TISSQN::cPais},
    {"nProcesso", "U17", F::Texto, 1, 30, "Número do Processo", nullptr, &TISSQN::nProcesso, {}, 3.10},
    {"indIncentivo", "U18", F::Texto, 1, 1, "Indicador de Incentivo Fiscal", nullptr, nullptr,
     Codigo<&TISSQN::indIncentivo, IndIncentivoParaCodigo, IncentivoDoCodigo>(), 3.10, 1},
};

// One table for the PIS forms by percentage and by quantity. A caller picks vBC with pPIS, or
// qBCProd with vAliqProd; vPIS comes after both pairs although its id is lower, so that either
// choice taken in row order ends with the tax amount, as the layout wants. The quantity and its
// rate in reais have four decimals, the amounts two.
const TCampo<TPIS> kPIS[] = {
    Linha("CST", "Q06", F::Texto, 2, 2, 1, Codigo<&TPIS::CST, CSTPisCodigo, CSTPisDoCodigo>(),
          "Código da situação tributária "),
    Linha("vBC", "Q07", F::Dec2, 1, 15, 1, &TPIS::vBC, "Valor da BC do ICMS"),
    Linha("pPIS", "Q08", F::Taxa, 0, 0, 1, &TPIS::pPIS, "Alíquota do PIS (em percentual)"),
    Linha("qBCProd", "Q10", F::Dec4, 1, 16, 1, &TPIS::qBCProd, "BC da CIDE"),
    Linha("vAliqProd", "Q11", F::Dec4, 1, 15, 1, &TPIS::vAliqProd, "Valor da alíquota (em reais)"),
    Linha("vPIS", "Q09", F::Dec2, 1, 15, 1, &TPIS::vPIS, "Valor do PIS"),
};

// Same shape as kPIS, with the tax amount again after both pairs, but with a CST type and wrappers
// of its own. The two taxes are laid out alike in the NF-e, so a change of format or size in one
// table usually calls for the same change in the other.
const TCampo<TCOFINS> kCOFINS[] = {
    Linha("CST", "S06", F::Texto, 2, 2, 1, Codigo<&TCOFINS::CST, CSTCofinsCodigo, CSTCofinsDoCodigo>(),
          "Código da situação tributária "),
    Linha("vBC", "S07", F::Dec2, 1, 15, 1, &TCOFINS::vBC, "Valor da BC do ICMS"),
    Linha("pCOFINS", "S08", F::Taxa, 0, 0, 1, &TCOFINS::pCOFINS, "Alíquota da COFINS (em percentual)"),
    Linha("qBCProd", "S09", F::Dec4, 1, 16, 1, &TCOFINS::qBCProd, "BC da CIDE"),
    Linha("vAliqProd", "S10", F::Dec4, 1, 15, 1, &TCOFINS::vAliqProd, "Valor da alíquota (em reais)"),
    Linha("vCOFINS", "S11", F::Dec2, 1, 15, 1, &TCOFINS::vCOFINS, "Valor do COFINS"),
};

// PIS by substitution has no CST row, as the layout gives this group none; which pair of base and
// rate applies must be told from the amounts. The members vBc and pPis differ in case from their
// elements. The last argument of Linha, used here only by indSomaPISST, is the layout version, and
// that flag says whether the amount counts in the invoice total.
const TCampo<TPISST> kPISST[] = {
    Linha("vBC", "R02", F::Dec2, 1, 15, 1, &TPISST::vBc, "Valor da BC do ICMS"),
    Linha("pPIS", "R03", F::Taxa, 0, 0, 1, &TPISST::pPis, "Alíquota do PIS (em percentual)"),
    Linha("qBCProd", "R04", F::Dec4, 1, 16, 1, &TPISST::qBCProd, "BC da CIDE"),
    Linha("vAliqProd", "R05", F::Dec4, 1, 15, 1, &TPISST::vAliqProd, "Valor da alíquota (em reais)"),
    Linha("vPIS", "R06", F::Dec2, 1, 15, 1, &TPISST::vPIS, "Valor do PIS"),
    Linha("indSomaPISST", "R07", F::Texto, 1, 1, 1,
          Codigo<&TPISST::indSomaPISST, IndSomaPISSTParaCodigo, CodigoParaIndSomaPISST>(),
          "Indica se o valor do PIS ST compõe o valor total da NF-e", 4.00),
};

// Counterpart of kPISST. Its flag has its own enumeration and conversion functions, so the row
// cannot simply be copied from the PIS table; the member, the pair of functions and the element
// name must change together.
const TCampo<TCOFINSST> kCOFINSST[] = {
    Linha("vBC", "T02", F::Dec2, 1, 15, 1, &TCOFINSST::vBC, "Valor da BC do ICMS"),
    Linha("pCOFINS", "T03", F::Taxa, 0, 0, 1, &TCOFINSST::pCOFINS, "Alíquota da COFINS (em percentual)"),
    Linha("qBCProd", "T04", F::Dec4, 1, 16, 1, &TCOFINSST::qBCProd, "BC da CIDE"),
    Linha("vAliqProd", "T05", F::Dec4, 1, 15, 1, &TCOFINSST::vAliqProd, "Valor da alíquota (em reais)"),
    Linha("vCOFINS", "T06", F::Dec2, 1, 15, 1, &TCOFINSST::vCOFINS, "Valor do COFINS"),
    Linha("indSomaCOFINSST", "T07", F::Texto, 1, 1, 1,
          Codigo<&TCOFINSST::indSomaCOFINSST, IndSomaCOFINSSTParaCodigo, CodigoParaIndSomaCOFINSST>(),
          "Indica se o valor da COFINS ST compõe o valor total da NF-e", 4.00),
};

// The elements that stand directly in the IPI group, before the taxed or untaxed part. CNPJProd
// allows exactly 14 characters, so it has to be given without punctuation, and cEnq exactly 3, so
// a shorter code needs its leading zeros: 1 must be "001". qSelo is a count and is formatted as an
// integer, unlike the quantities of the tax bases.
const TCampo<TIPI> kIPI[] = {
    Linha("clEnq", "O02", F::Texto, 1, 5, 0, &TIPI::clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas"),
    Linha("CNPJProd", "O03", F::Texto, 14, 14, 0, &TIPI::CNPJProd,
          "CNPJ do produtor da mercadoria, quando diferente do emitente"),
    Linha("cSelo", "O04", F::Texto, 1, 60, 0, &TIPI::cSelo, "Código do selo"),
    Linha("qSelo", "O05", F::Inteiro, 1, 12, 0, &TIPI::qSelo, "Quantidade de selo de controle"),
    Linha("cEnq", "O06", F::Texto, 3, 3, 1, &TIPI::cEnq, "Código de Enquadramento Legal do IPI"),
};

// The inner part of the IPI group, kept apart from kIPI although both tables read the same TIPI
// record, because these elements sit one level deeper in the XML. The quantity pair stands between
// vBC and pIPI; taking either vBC with pIPI or qUnid with vUnid in row order still gives a valid
// sequence ending in vIPI.
const TCampo<TIPI> kIPITrib[] = {
    Linha("CST", "O09", F::Texto, 2, 2, 1, Codigo<&TIPI::CST, CstIpiParaCodigo, CodigoParaCstIpi>(),
          "Código da situação tributária "),
    Linha("vBC", "O10", F::Dec2, 1, 15, 1, &TIPI::vBC, "Valor da BC do ICMS"),
    Linha("qUnid", "O11", F::Dec4, 1, 16, 1, &TIPI::qUnid,
          "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)"),
    Linha("vUnid", "O12", F::Dec4, 1, 15, 1, &TIPI::vUnid, "Valor por Unidade Tributável"),
    Linha("pIPI", "O13", F::Taxa, 0, 0, 1, &TIPI::pIPI, "Alíquota do IPI"),
    Linha("vIPI", "O14", F::Dec2, 1, 15, 1, &TIPI::vIPI, "Valor do Imposto sobre Produtos Industrializados"),
};

// Totals of the services in a mixed invoice. The rows from dCompet on belong to layout 3.10, while
// the five amounts before it have no version. dCompet is the only date in these tables and is
// fixed at 10 characters, the length of "2024-05-10". cRegTrib goes through the wrapped pair, so
// an empty code is read as "0".
const TCampo<TISSQNtot> kISSQNtot[] = {
    Linha("vServ", "W18", F::Dec2, 1, 15, 0, &TISSQNtot::vServ,
          "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço"),
    Linha("vBC", "W19", F::Dec2, 1, 15, 0, &TISSQNtot::vBC, "Valor da BC do ICMS"),
    Linha("vISS", "W20", F::Dec2, 1, 15, 0, &TISSQNtot::vISS, "Valor do Imposto sobre Serviço"),
    Linha("vPIS", "W21", F::Dec2, 1, 15, 0, &TISSQNtot::vPIS, "Valor do PIS"),
    Linha("vCOFINS", "W22", F::Dec2, 1, 15, 0, &TISSQNtot::vCOFINS, "Valor do COFINS"),
    Linha("dCompet", "W22a", F::Data, 10, 10, 1, &TISSQNtot::dCompet, "Data da Prestação do Serviço", 3.10),
    Linha("vDeducao", "W22b", F::Dec2, 1, 15, 0, &TISSQNtot::vDeducao, "Valor da Dedução", 3.10),
    Linha("vOutro", "W22c", F::Dec2, 1, 15, 0, &TISSQNtot::vOutro, "Valor Outras Deduções", 3.10),
    Linha("vDescIncond", "W22d", F::Dec2, 1, 15, 0, &TISSQNtot::vDescIncond, "Valor Desconto Incondicionado", 3.10),
    Linha("vDescCond", "W22e", F::Dec2, 1, 15, 0, &TISSQNtot::vDescCond, "Valor Desconto Condicionado", 3.10),
    Linha("vISSRet", "W22f", F::Dec2, 1, 15, 0, &TISSQNtot::vISSRet, "Valor Retenção ISS", 3.10),
    Linha("cRegTrib", "W22g", F::Texto, 1, 1, 0, Codigo<&TISSQNtot::cRegTrib, RegTribCodigo, RegTribDoCodigo>(),
          "Código do Regime Especial de Tributação", 3.10),
};

} // namespace

// The spans point at arrays with static storage, so they stay valid for the whole run and callers
// need not copy them. Their length comes from the array type, so adding a row needs no count
// changed here.
std::span<const char* const> GruposICMS() { return kGruposICMS; }
// The rows are const and shared by all groups, so a group that needs another id or size has to
// apply it to its own copy of the row.
std::span<const TCampo<TICMS>> ICMS() { return kICMS; }
std::span<const TCampo<TICMSTot>> ICMSTot() { return kICMSTot; }
std::span<const TCampo<TretTrib>> retTrib() { return kRetTrib; }
std::span<const TCampo<TII>> II() { return kII; }
std::span<const TCampo<TICMSUFDest>> ICMSUFDest() { return kICMSUFDest; }
std::span<const TCampo<TISSQN>> ISSQN() { return kISSQN; }

std::span<const TCampo<TPIS>> PIS()
{
    return kPIS;
}
std::span<const TCampo<TCOFINS>> COFINS()
{
    return kCOFINS;
}
std::span<const TCampo<TPISST>> PISST()
{
    return kPISST;
}
std::span<const TCampo<TCOFINSST>> COFINSST()
{
    return kCOFINSST;
}
std::span<const TCampo<TIPI>> IPI()
{
    return kIPI;
}
// Must be used with the same TIPI object as IPI(), since each table covers only part of that
// record.
std::span<const TCampo<TIPI>> IPITrib()
{
    return kIPITrib;
}
std::span<const TCampo<TISSQNtot>> ISSQNtot()
{
    return kISSQNtot;
}

} // namespace kalvo::nfe::campos
