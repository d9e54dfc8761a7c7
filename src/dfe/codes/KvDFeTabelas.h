/*
 * Pairs enumeration values with the texts that stand for them, in compile-time arrays with one row
 * per value. Plain tables hold a code and a value, some add a text column, and the ICMS table
 * separates the code read from the one written. The event and schema tables are generated from the
 * macro lists in KvDFeTipos.h and so follow their enumerations by themselves; the others are typed
 * by hand and need a new row in the right place whenever a member is added. The assertions at the
 * end stop the build when row order and ordinals part.
 */
#pragma once

// The code tables of the shared fiscal vocabulary, read by both conversion families.
// Tables whose rows follow the declaration order are checked for it at build time.

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/codes/TabelaCodigos.h"

namespace kalvo::tabelas {

// The code is not the ordinal: "1" is taProducao, whose ordinal is 0. Converting by a cast instead
// of through the table would shift every value by one.
inline KALVO_TABELA_CODIGOS(kTipoAmbiente, TKvTipoAmbiente, {"1", taProducao}, {"2", taHomologacao});

// Codes run one ahead of the ordinals, from teNormal (0, "1") to teOffLine (8, "9").
inline KALVO_TABELA_CODIGOS(kTipoEmissao, TKvTipoEmissao,
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN}, {"4", teDPEC}, {"5", teFSDA},
    {"6", teSVCAN}, {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine});

// Here code and ordinal agree, "0" to "6", unlike in the emission table above.
inline KALVO_TABELA_CODIGOS(kTipoImpressao, TKvTipoImpressao,
    {"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem}, {"3", tiSimplificado},
    {"4", tiNFCe}, {"5", tiMsgEletronica}, {"6", tiSimplificadoTipo2});

inline KALVO_TABELA_CODIGOS(kProcessoEmissao, TKvProcessoEmissao,
    {"0", peAplicativoContribuinte}, {"1", peAvulsaFisco}, {"2", peAvulsaContribuinte},
    {"3", peContribuinteAplicativoFisco}, {"4", peProvedorAssinaturaAutorizacao});

// Codes are two characters with the leading zero, so "1" is not the text of mdRodoviario; "01" is.
// The third column is the name in words.
inline KALVO_TABELA(kModal, LinhaCodigoTexto<TModal>, TModal,
    {"01", mdRodoviario, "RODOVIÁRIO"}, {"02", mdAereo, "AÉREO"},
    {"03", mdAquaviario, "AQUAVIÁRIO"}, {"04", mdFerroviario, "FERROVIÁRIO"},
    {"05", mdDutoviario, "DUTOVIÁRIO"}, {"06", mdMultimodal, "MULTIMODAL"});

// Yes comes before no because TIndicador declares tiSim first, so the ordinals are the reverse of
// the codes: "1" is ordinal 0 and "0" is ordinal 1.
inline KALVO_TABELA_CODIGOS(kIndicador, TIndicador, {"1", tiSim}, {"0", tiNao});

// The three-state form: the empty code stands for tieNenhum, which keeps "not given" apart from an
// explicit "0".
inline KALVO_TABELA_CODIGOS(kIndicadorEx, TIndicadorEx, {"", tieNenhum}, {"1", tieSim}, {"0", tieNao});

inline KALVO_TABELA_CODIGOS(kSituacaoDFe, TSituacaoDFe,
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado});

inline KALVO_TABELA_CODIGOS(kTipoNFe, TTipoNFe, {"0", tnEntrada}, {"1", tnSaida});

// The empty code sits last because oeVazio is declared last; this leaves codes "0" to "9" equal to
// their ordinals.
inline KALVO_TABELA_CODIGOS(kOrigemMercadoria, TOrigemMercadoria,
    {"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta}, {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40}, {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar}, {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70}, {"9", oeReservadoParaUsoFuturo}, {"", oeVazio});

// The text column is the CSOSN whose Simples Nacional group carries the value.
inline KALVO_TABELA(kCSOSNIcms, LinhaCodigoTexto<TCSOSNIcms>, TCSOSNIcms,
    {"", csosnVazio, nullptr}, {"101", csosn101, "101"}, {"102", csosn102, "102"},
    {"103", csosn103, "102"}, {"201", csosn201, "201"}, {"202", csosn202, "202"},
    {"203", csosn203, "202"}, {"300", csosn300, "102"}, {"400", csosn400, "102"},
    {"500", csosn500, "500"}, {"900", csosn900, "900"});

// The codes have gaps (09 to 49, 56 to 60, 67 to 70, 75 to 98), so a code cannot be computed from
// the ordinal: "49" is in row 9 and "99" in row 32. There is no row for an empty code.
inline KALVO_TABELA_CODIGOS(kCSTPis, TCSTPis,
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
    {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
    {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
    {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
    {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
    {"75", pis75}, {"98", pis98}, {"99", pis99});

// Same codes in the same order as the PIS table, but with a type of their own; a code added to one
// does not appear in the other.
inline KALVO_TABELA_CODIGOS(kCSTCofins, TCSTCofins,
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
    {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
    {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
    {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
    {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
    {"75", cof75}, {"98", cof98}, {"99", cof99});

// "00" is a real code for "not applicable", not an empty one; the body types below do the same.
inline KALVO_TABELA_CODIGOS(kTipoRodado, TTipoRodado,
    {"00", trNaoAplicavel}, {"01", trTruck}, {"02", trToco}, {"03", trCavaloMecanico},
    {"04", trVAN}, {"05", trUtilitario}, {"06", trOutros});

inline KALVO_TABELA_CODIGOS(kTipoCarroceria, TTipoCarroceria,
    {"00", tcNaoAplicavel}, {"01", tcAberta}, {"02", tcFechada}, {"03", tcGraneleira},
    {"04", tcPortaContainer}, {"05", tcSider});

// An empty code means that nothing was informed, so it reads as tiNaoInformado and not as one of
// the two answers.
inline KALVO_TABELA_CODIGOS(kTpIntegra, TtpIntegra,
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado});

// Codes start at "1", so utRodoTracao with ordinal 0 is "1" and utOutros with ordinal 6 is "7".
inline KALVO_TABELA_CODIGOS(kUnidTransp, TUnidTransp,
    {"1", utRodoTracao}, {"2", utRodoReboque}, {"3", utNavio}, {"4", utBalsa},
    {"5", utAeronave}, {"6", utVagao}, {"7", utOutros});

inline KALVO_TABELA_CODIGOS(kUnidCarga, TUnidCarga,
    {"1", ucContainer}, {"2", ucULD}, {"3", ucPallet}, {"4", ucOutros});

// Numbered from "0", unlike the two transport tables above, which start at "1".
inline KALVO_TABELA_CODIGOS(kTpProp, TtpProp, {"0", tpTACAgregado}, {"1", tpTACIndependente}, {"2", tpOutros});

// The text column is the unit's symbol.
inline KALVO_TABELA(kUnidMed, LinhaCodigoTexto<TUnidMed>, TUnidMed,
    {"00", uM3, "M3"}, {"01", uKG, "KG"}, {"02", uTON, "TON"}, {"03", uUNIDADE, "UND"},
    {"04", uLITROS, "LT"}, {"05", uMMBTU, "MMBTU"});

inline KALVO_TABELA_CODIGOS(kTipoNavegacao, TTipoNavegacao, {"0", tnInterior}, {"1", tnCabotagem});

// The codes jump from "2" to "9", so inNaoContribuinte is ordinal 2 but code "9".
inline KALVO_TABELA_CODIGOS(kIndIEDest, TindIEDest,
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte});

// "0" closes the table because RTISSNenhum is the last member; "1" to "6" are ordinals 0 to 5.
inline KALVO_TABELA_CODIGOS(kRegTribISSQN, TRegTribISSQN,
    {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa}, {"3", RTISSSociedadeProfissionais},
    {"4", RTISSCooperativa}, {"5", RTISSMEI}, {"6", RTISSMEEPP}, {"0", RTISSNenhum});

// No is "2" here, while kIndicador writes it as "0"; the two tables cannot stand in for each
// other.
inline KALVO_TABELA_CODIGOS(kIndIncentivo, TindIncentivo, {"1", iiSim}, {"2", iiNao});

// With the empty code in row 0, the number in each remaining code equals its ordinal: "08" is row
// 8.
inline KALVO_TABELA_CODIGOS(kTpNFDebito, TtpNFDebito,
    {"", tdNenhum}, {"01", tdTransferenciaCreditoCooperativa}, {"02", tdAnulacao},
    {"03", tdDebitosNaoProcessadas}, {"04", tdMultaJuros}, {"05", tdTransferenciaCreditoSucessao},
    {"06", tdPagamentoAntecipado}, {"07", tdPerdaEmEstoque}, {"08", tdDesenquadramentodoSN});

inline KALVO_TABELA_CODIGOS(kTpEnteGov, TtpEnteGov,
    {"", tcgNenhum}, {"1", tcgUniao}, {"2", tcgEstados}, {"3", tcgDistritoFederal},
    {"4", tcgMunicipios}, {"5", tcgConsorcioPublico}, {"6", tcgComiteGestorIBS});

inline KALVO_TABELA_CODIGOS(kTpOperGov, TtpOperGov,
    {"", togNenhum}, {"1", togFornecimento}, {"2", togRecebimentoPag},
    {"3", togFornecimentoPagRealizado}, {"4", togRecebimentoPagFornecPosterior});

// Three-digit codes with wide gaps: "830" is row 18. "000" is a real code and differs from the
// empty one of cstNenhum.
inline KALVO_TABELA_CODIGOS(kCSTIBSCBS, TCSTIBSCBS,
    {"", cstNenhum}, {"000", cst000}, {"010", cst010}, {"011", cst011}, {"200", cst200},
    {"220", cst220}, {"221", cst221}, {"222", cst222}, {"400", cst400}, {"410", cst410},
    {"510", cst510}, {"515", cst515}, {"550", cst550}, {"620", cst620}, {"800", cst800},
    {"810", cst810}, {"811", cst811}, {"820", cst820}, {"830", cst830});

// The empty row comes first, so "01" to "13" fall on ordinals 1 to 13.
inline KALVO_TABELA_CODIGOS(kCCredPres, TcCredPres,
    {"", cpNenhum}, {"01", cp01}, {"02", cp02}, {"03", cp03}, {"04", cp04}, {"05", cp05},
    {"06", cp06}, {"07", cp07}, {"08", cp08}, {"09", cp09}, {"10", cp10}, {"11", cp11},
    {"12", cp12}, {"13", cp13});

inline KALVO_TABELA_CODIGOS(kIndAceitacao, TIndAceitacao, {"0", iaNaoAceite}, {"1", iaAceite});

// An empty code and "0" are different answers, tcpNenhum and tcpSemCredito. The extra first row
// puts the ordinals one ahead of the codes: "4" is ordinal 5.
inline KALVO_TABELA_CODIGOS(kTpCredPresIBSZFM, TTpCredPresIBSZFM,
    {"", tcpNenhum}, {"0", tcpSemCredito}, {"1", tcpBensConsumoFinal}, {"2", tcpBensCapital},
    {"3", tcpBensIntermediarios}, {"4", tcpBensInformaticaOutros});

inline KALVO_TABELA_CODIGOS(kTpPagAnt, TtpPagAnt,
    {"", tpaNenhum}, {"1", tpaPagServicoNaoContinuado}, {"2", tpaPagServicoContinuado},
    {"3", tpaFornecimentoComPagRealizadoAnteriormente});

// No row has an empty code, so neither value can stand for "not given".
inline KALVO_TABELA_CODIGOS(kTpALCZFMCBS, TtpALCZFMCBS, {"1", tpALCZFMCBSnOpInd}, {"2", tpALCZFMCBSOpInd});

// ICMS CST: `codigo` is the internal code read back, `documento` the CST written.
struct LinhaCSTIcms {
    // Unique in the table, so it identifies the value: "10" is cst10 and "10part" is cstPart10.
    const char* codigo;
    TCSTIcms valor;
    // Can repeat, so it does not lead back to a single value: "90" is written for cst90,
    // cstICMSOutraUF and cstPart90.
    const char* documento;
    // Text for people. Its leading number need not equal `documento`: the "SN" row begins with
    // "90".
    const char* descricao;
};

// Rows follow TCSTIcms, which is not in numeric order: "02" comes after "60rep", and "01" after
// "61". Put a new row where its member is declared, not where its number would sort.
inline KALVO_TABELA(kCSTIcms, LinhaCSTIcms, TCSTIcms,
    {"", cstVazio, "", "VAZIO"},
    {"00", cst00, "00", "00 - TRIBUTAÇÃO NORMAL DO ICMS"},
    {"10", cst10, "10", "10 - TRIBUTAÇÃO COM COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA"},
    {"20", cst20, "20", "20 - TRIBUTAÇÃO COM REDUÇÃO DE BC DO ICMS"},
    {"30", cst30, "30", "30 - TRIBUTAÇÃO ISENTA E COM COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA"},
    {"40", cst40, "40", "40 - ICMS ISENÇÃO"},
    {"41", cst41, "41", "41 - ICMS NÃO TRIBUTADO"},
    {"45", cst45, "45", "45 - ICMS ISENTO, NÃO TRIBUTADO OU DIFERIDO"},
    {"50", cst50, "50", "50 - ICMS SUSPENSÃO"},
    {"51", cst51, "51", "51 - ICMS DIFERIDO"},
    {"60", cst60, "60", "60 - ICMS COBRADO POR SUBSTITUIÇÃO TRIBUTÁRIA"},
    {"70", cst70, "70", "70 - TRIBUTAÇÃO COM REDUÇÃO DE BC E COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA"},
    {"80", cst80, "80", "80 - RESPONSABILIDADE DO RECOLHIMENTO DO ICMS ATRIBUÍDO AO TOMADOR OU 3° POR ST"},
    {"81", cst81, "81", "81 - ICMS DEVIDO À OUTRA UF"},
    {"90", cst90, "90", "90 - ICMS OUTROS"},
    {"91", cstICMSOutraUF, "90", "90 - ICMS DEVIDO A UF DE ORIGEM DA PRESTACAO, QUANDO DIFERENTE DA UF DO EMITENTE"},
    {"SN", cstICMSSN, "SN", "90 - SIMPLES NACIONAL"},
    {"10part", cstPart10, "10", "10 - TRIBUTADA E COM COBRANÇA DO ICMS POR SUBSTITUIÇÃO TRIBUTÁRIA - PARTILHA"},
    {"90part", cstPart90, "90", "90 - OUTROS - PARTILHA"},
    {"41rep", cstRep41, "41", "41 - NÃO TRIBUTADO - REPASSE"},
    {"60rep", cstRep60, "60", "60 - COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA - REPASSE"},
    {"02", cst02, "02", "02 - Tributação monofásica própria sobre combustíveis"},
    {"15", cst15, "15", "15 - Tributação monofásica própria e com responsabilidade pela retenção sobre combustíveis"},
    {"53", cst53, "53", "53 - Tributação monofásica sobre combustíveis com recolhimento diferido"},
    {"61", cst61, "61", "61 - Tributação monofásica sobre combustíveis cobrada anteriormente"},
    {"01", cst01, "01", "01"}, {"12", cst12, "12", "12"}, {"13", cst13, "13", "13"},
    {"14", cst14, "14", "14"}, {"21", cst21, "21", "21"}, {"72", cst72, "72", "72"},
    {"73", cst73, "73", "73"}, {"74", cst74, "74", "74"},
    {"20part", cstPart20, "20", "20"},
    {"IP", cstICMSPrevisto, "IP", "IP - Valor do ICMS a incidir no momento do fornecimento futuro."});

// Event types: `codigo` is the six-digit code, `texto` the short name.
inline constexpr auto kTiposEvento = [] {
    using enum TKvTipoEvento;
// Turns a list entry into a row, swapping the two arguments. Adding 2 to the literal steps over
// its "te": "teCCe" gives "CCe".
#define KALVO_LINHA(nome, codigo) LinhaCodigoTexto<TKvTipoEvento>{codigo, nome, #nome + 2},
    auto tabela = std::to_array({KALVO_TIPOS_EVENTO(KALVO_LINHA)});
#undef KALVO_LINHA
    // Short names that differ from the member name, such as "CancelamentoPorSubstituicao" where
    // the macro gives "CancSubst". The codes stay empty because the loop below copies only the
    // text.
    const LinhaCodigoTexto<TKvTipoEvento> outrosNomes[] = {
        {"", teautorizadoRedespIntermed, "AutorizadoRedespIntermed"},
        {"", teautorizadoServMultimodal, "AutorizadoServMultimodal"},
        {"", teCancSubst, "CancelamentoPorSubstituicao"},
        {"", teVinculoPgto, "VinculoPagamento"},
    };
    // The ordinal serves as the row index. This holds because the enumeration and the table expand
    // the same list in the same order.
    for (const auto& outro : outrosNomes)
        tabela[static_cast<std::size_t>(outro.valor)].texto = outro.texto;
    return tabela;
}();

inline constexpr auto kSchemasDFe = [] {
    using enum TSchemaDFe;
// The whole member name is the text, "sch" included: schresNFe gives "schresNFe". Renaming a
// member therefore changes the text that is matched.
#define KALVO_LINHA(nome) LinhaCodigo<TSchemaDFe>{#nome, nome},
    return std::to_array({KALVO_SCHEMAS_DFE(KALVO_LINHA)});
#undef KALVO_LINHA
}();

// Every table above is listed here; a new one has to be added by hand to be checked.
static_assert(NaOrdemDosValores(kTipoAmbiente) && NaOrdemDosValores(kTipoEmissao)
              && NaOrdemDosValores(kTipoImpressao) && NaOrdemDosValores(kProcessoEmissao)
              && NaOrdemDosValores(kModal) && NaOrdemDosValores(kIndicador)
              && NaOrdemDosValores(kIndicadorEx) && NaOrdemDosValores(kSituacaoDFe)
              && NaOrdemDosValores(kTipoNFe) && NaOrdemDosValores(kOrigemMercadoria)
              && NaOrdemDosValores(kCSOSNIcms) && NaOrdemDosValores(kCSTPis)
              && NaOrdemDosValores(kCSTCofins) && NaOrdemDosValores(kTipoRodado)
              && NaOrdemDosValores(kTipoCarroceria) && NaOrdemDosValores(kTpIntegra)
              && NaOrdemDosValores(kUnidTransp) && NaOrdemDosValores(kUnidCarga)
              && NaOrdemDosValores(kTpProp) && NaOrdemDosValores(kUnidMed)
              && NaOrdemDosValores(kTipoNavegacao) && NaOrdemDosValores(kIndIEDest)
              && NaOrdemDosValores(kRegTribISSQN) && NaOrdemDosValores(kIndIncentivo)
              && NaOrdemDosValores(kTpNFDebito) && NaOrdemDosValores(kTpEnteGov)
              && NaOrdemDosValores(kTpOperGov) && NaOrdemDosValores(kCSTIBSCBS)
              && NaOrdemDosValores(kCCredPres) && NaOrdemDosValores(kIndAceitacao)
              && NaOrdemDosValores(kTpCredPresIBSZFM) && NaOrdemDosValores(kTpPagAnt)
              && NaOrdemDosValores(kTpALCZFMCBS) && NaOrdemDosValores(kCSTIcms)
              && NaOrdemDosValores(kTiposEvento) && NaOrdemDosValores(kSchemasDFe));
// Fixes the row counts of three tables. Adding an event to KALVO_TIPOS_EVENTO changes 96, and the
// number here has to follow.
static_assert(kCSTIcms.size() == 35 && kTiposEvento.size() == 96 && kCSTPis.size() == 33);

} // namespace kalvo::tabelas
