/*
 * Describes each element of the item-level IBS, CBS and IS groups as one constant row: tag, id,
 * format, size limits, description and the place in the struct where its value lives. An accessor
 * hands a table out as a span; Ler walks the span and stores each element into the struct, while
 * Campo picks one row by tag and aborts the program when the tag is absent. A tag therefore has to
 * match in the table and in the code that asks for it. The two month functions turn a competence
 * month into text and back for the rows that hold a date. The tables are const and keep no state
 * between calls.
 */
#include "nfe/model/KvNFeCamposReforma.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "nfe/model/KvDFeRTCClasses.h"

namespace kalvo::nfe::campos {

QString TextoDoMes(const QDate& mes)
{
    // The day is dropped: 2026-03-15 gives "2026-03". An invalid date gives an empty string
    // instead of an error.
    return mes.isValid() ? mes.toString(QStringLiteral("yyyy-MM")) : QString();
}

// Accepts only year and month, with blanks around them tolerated, and returns the first day of
// that month. Empty text throws too, so an invalid date written by TextoDoMes as empty does not
// come back through here.
QDate MesDoTexto(const QString& texto)
{
    // Adding "-01" makes a complete date that QDate can check: "2026-03" becomes 2026-03-01, while
    // "2026-13" and a full "2026-03-15" (which turns into "2026-03-15-01") both fail to parse.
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
    // The order is fixed: struct to text first, text to struct second, the one Ler calls as
    // deCodigo. T must have a QDate member named competApur. An exception from MesDoTexto passes
    // through Ler and leaves the group partly filled, since the rows before it are already stored.
    return {[](const T& t) { return TextoDoMes(t.competApur); },
            [](T& t, const QString& texto) { t.competApur = MesDoTexto(texto); }};
}

// The zone type keeps its default when the element is missing.
void LerTipoZonaFranca(TgALCZFMCBS& t, const QString& codigo)
{
    // The guard keeps an empty text away from CodigoParaTpALCZFMCBS, so whatever the struct held
    // before the read stays in place.
    if (!codigo.isEmpty())
        t.tpALCZFMCBS = CodigoParaTpALCZFMCBS(codigo);
}

// Shared by the rows of several tables. A row stores only the pointer, so a description has to be
// a string that lives as long as the program, as a literal does.
const char* const cSituacao = "Código da situação tributária ";
const char* const cClassificacao = "Código de Classificação Tributária do IBS e CBS";

// Item groups.

const TCampoRTC<TIBSCBS> kIBSCBS[] = {
    {"CST", "#1", F::Texto, 3, 3, 1, cSituacao, nullptr, nullptr,
     Codigo<&TIBSCBS::CST, CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS>()},
    {"cClassTrib", "#2", F::Texto, 6, 6, 1, cClassificacao, nullptr, &TIBSCBS::cClassTrib},
    {"indDoacao", "#3", F::Texto, 1, 1, 1, "Informar quando doação", nullptr, nullptr,
     Codigo<&TIBSCBS::indDoacao, IndicadorExParaCodigo, CodigoParaIndicadorEx>()},
};

// Initialisers are positional: after the description come decimal, texto, codigo and inteiro, so a
// double needs one pointer and the rest stay null. Five rows share the id "#4"; Campo compares
// tags and returns the first match, so ids may repeat but a tag must be unique within its table.
const TCampoRTC<TgIBSCBS> kgIBSCBS[] = {
    // the real-estate variant only
    {"vOperacIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vOperacIndiv},
    {"vTornaIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vTornaIndiv},
    {"vRedAjusteIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vRedAjusteIndiv},
    {"vRedSocialIndiv", "#4", F::Dec2, 1, 15, 1, "", &TgIBSCBS::vRedSocialIndiv},
    {"vBC", "#4", F::Dec2, 1, 15, 1, "Valor da Base de Calculo IBS/CBS", &TgIBSCBS::vBC},
    {"vIBS", "#26a", F::Dec2, 1, 15, 1, "Valor da IBS", &TgIBSCBS::vIBS},
};

// The rate uses Dec4 and the amount Dec2. The ids "#6" and "#23" also stand in the municipal
// table, so an id alone does not tell the two apart.
const TCampoRTC<TgIBSUFValores> kgIBSUF[] = {
    {"pIBSUF", "#6", F::Dec4, 1, 7, 1, "Alíquota do IBS de competência das UF", &TgIBSUFValores::pIBSUF},
    {"vIBSUF", "#23", F::Dec2, 1, 15, 1, "Valor do IBS de competência da UF", &TgIBSUFValores::vIBSUF},
};

// Parallel to the state table but not mergeable with it: a member pointer is tied to its struct,
// so each struct needs rows of its own.
const TCampoRTC<TgIBSMunValores> kgIBSMun[] = {
    {"pIBSMun", "#6", F::Dec4, 1, 7, 1, "Alíquota do IBS de competência do Município", &TgIBSMunValores::pIBSMun},
    {"vIBSMun", "#23", F::Dec2, 1, 15, 1, "Valor do IBS de competência do Município", &TgIBSMunValores::vIBSMun},
};

// The tag vCBS also occurs in other groups under other ids, for example "UB86" in kgTransfCred, so
// a lookup has to start from the table of the right group.
const TCampoRTC<TgCBSValores> kgCBS[] = {
    {"pCBS", "#44", F::Dec4, 1, 7, 1, "Alíquota da CBS", &TgCBSValores::pCBS},
    {"vCBS", "#61", F::Dec2, 1, 15, 1, "Valor da CBS", &TgCBSValores::vCBS},
};

// Both rows have ocorrencias 1, so a group that is written shows pDif and vDif even when they are
// 0. Leaving out the whole group is up to the caller.
const TCampoRTC<TgDif> kgDif[] = {
    {"pDif", "#10", F::Dec4, 1, 7, 1, "Percentual de diferimento", &TgDif::pDif},
    {"vDif", "#11", F::Dec2, 1, 15, 1, "Valor do Diferimento", &TgDif::vDif},
};

const TCampoRTC<TgDevTrib> kgDevTrib[] = {
    {"pDevTrib", "#12", F::Dec2, 1, 15, 0, "Percentual de devolução do IBS", &TgDevTrib::pDevTrib},
    {"vDevTrib", "#13", F::Dec2, 1, 15, 1, "Valor do tributo devolvido", &TgDevTrib::vDevTrib},
};

// No row is calculated from another. The effective rate is copied as the struct holds it, so code
// that changes pRedAliq has to update pAliqEfet itself.
const TCampoRTC<TgRed> kgRed[] = {
    {"pRedAliq", "#15", F::Dec4, 1, 7, 1, "Percentual da redução de alíquota", &TgRed::pRedAliq},
    {"pAliqEfet", "#16", F::Dec4, 1, 7, 1,
     "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo", &TgRed::pAliqEfet},
};

// The type's code pair is spelled out by hand because its reading side has to go through
// LerTipoZonaFranca; the element is written even so, having ocorrencias 1.
const TCampoRTC<TgALCZFMCBS> kgALCZFMCBS[] = {
    {"tpALCZFMCBS", "UB66b", F::Texto, 1, 1, 1, "Tipo de aplicação da alíquota zero da CBS", nullptr, nullptr,
     {[](const TgALCZFMCBS& t) { return TpALCZFMCBSParaCodigo(t.tpALCZFMCBS); }, LerTipoZonaFranca}},
    {"nProcSuframa", "UB66c", F::Texto, 8, 12, 0, "Número do processo na Suframa para o item comercializado",
     nullptr, &TgALCZFMCBS::nProcSuframa},
    {"pAliqEfetRegCBS", "UB66d", F::Dec4, 1, 7, 1, "Percentual efetivo sem a redução", &TgALCZFMCBS::pAliqEfetRegCBS},
    {"vTribRegCBS", "UB66e", F::Dec2, 1, 15, 1, "Valor efetivo sem a redução", &TgALCZFMCBS::vTribRegCBS},
};

// CSTReg passes through a conversion in both directions, while cClassTribReg is plain text and is
// stored as read. The rate and amount pairs follow in the order state, municipality, CBS.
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

// The six rows share one id, which leaves the tag as the only key.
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

// The fixed size of 7 fits the month text: "2026-03" has seven characters. The two nulls skip
// decimal and texto so that the month pair lands in codigo.
const TCampoRTC<TgAjusteCompet> kgAjusteCompet[] = {
    {"competApur", "UB112", F::Texto, 7, 7, 1, "", nullptr, nullptr, Mes<TgAjusteCompet>()},
    {"vIBS", "UB113", F::Dec2, 1, 15, 1, "Valor da IBS", &TgAjusteCompet::vIBS},
    {"vCBS", "UB114", F::Dec2, 1, 15, 1, "Valor da CBS", &TgAjusteCompet::vCBS},
};

// Holds just the base and the code of the presumed credit; its rates and amounts are in
// kgIBSCBSCredPres.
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

// Uses the same month helper as kgAjusteCompet, which works because both structs name the member
// competApur.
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

// CSTIS is plain text here, unlike CST and CSTReg, so no conversion checks it on reading. adRemIS
// and qTrib have ocorrencias 0, the other rows 1.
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

// nItem needs the empty braces to skip codigo, so that the last pointer reaches inteiro. With
// ocorrencias 0, an item number of 0 stands for no item given.
const TCampoRTC<TDFeReferenciado> kDFeReferenciado[] = {
    {"chaveAcesso", "VB02", F::Texto, 44, 44, 1, "Chave de acesso do DF-e referenciado", nullptr,
     &TDFeReferenciado::chaveAcesso},
    {"nItem", "VB03", F::Inteiro, 1, 3, 0, "Numero do item", nullptr, nullptr, {}, &TDFeReferenciado::nItem},
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed, and it stays
// valid for the whole run because the arrays are static. Returning a span matters: Ler and Campo
// deduce T from a std::span argument and would not accept the bare array.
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

} // namespace kalvo::nfe::campos
