/*
 * Checks the conversions between the enums of the fiscal documents and the codes written in their
 * XML. Strict readers raise on an unknown code, the Tentar forms return false and keep the
 * caller's value, and writers give an empty text for a value outside the table. Single rows go
 * through Confere, whole tables through a round trip, and refusals through MensagemDaRecusa, which
 * turns the exception into a text to compare. The ICMS CST gets a test of its own because its
 * written code and the code it is read by can differ.
 */
#include "dfe/codes/ConferenciaDeCodigos.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeTabelas.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

using teste::MensagemDaRecusa;

// Both directions of one row of a strict table.
template <typename E>
void Confere(QString (*paraCodigo)(E), E (*codigoPara)(const QString&), E valor, const char* codigo)
{
    // E is deduced from both function pointers and from the value, so a row that mixes two types
    // does not compile. The trace names the code, since a failure would otherwise point only at
    // these shared lines.
    SCOPED_TRACE(codigo);
    EXPECT_EQ(paraCodigo(valor), QString::fromLatin1(codigo));
    EXPECT_EQ(codigoPara(QString::fromLatin1(codigo)), valor);
}

// A sample of rows per table, chosen where mistakes are likely: first and last codes, empty codes
// and codes with a leading zero.
TEST(ConversaoDFe, LinhasDasTabelasNosDoisSentidos)
{
    Confere(TipoAmbienteParaCodigo, CodigoParaTipoAmbiente, TKvTipoAmbiente::taProducao, "1");
    Confere(TipoAmbienteParaCodigo, CodigoParaTipoAmbiente, TKvTipoAmbiente::taHomologacao, "2");
    Confere(TipoEmissaoParaCodigo, CodigoParaTipoEmissao, TKvTipoEmissao::teOffLine, "9");
    Confere(TipoImpressaoParaCodigo, CodigoParaTipoImpressao, TKvTipoImpressao::tiSemGeracao, "0");
    Confere(TipoImpressaoParaCodigo, CodigoParaTipoImpressao, TKvTipoImpressao::tiNFCe, "4");
    Confere(ProcessoEmissaoParaCodigo, CodigoParaProcessoEmissao,
            TKvProcessoEmissao::peProvedorAssinaturaAutorizacao, "4");
    // The leading zero is part of the code; "6" is a different text.
    Confere(ModalParaCodigo, CodigoParaModal, TModal::mdMultimodal, "06");
    Confere(IndicadorParaCodigo, CodigoParaIndicador, TIndicador::tiSim, "1");
    Confere(IndicadorParaCodigo, CodigoParaIndicador, TIndicador::tiNao, "0");
    // This indicator has a third state: the empty code means nothing was given, which is not the
    // same as the "0" of tieNao.
    Confere(IndicadorExParaCodigo, CodigoParaIndicadorEx, TIndicadorEx::tieNenhum, "");
    Confere(IndicadorExParaCodigo, CodigoParaIndicadorEx, TIndicadorEx::tieNao, "0");
    Confere(TipoNFeParaCodigo, CodigoParaTipoNFe, TTipoNFe::tnSaida, "1");
    Confere(OrigemMercadoriaParaCodigo, CodigoParaOrigemMercadoria,
            TOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70, "8");
    Confere(OrigemMercadoriaParaCodigo, CodigoParaOrigemMercadoria, TOrigemMercadoria::oeVazio, "");
    Confere(CSOSNIcmsParaCodigo, CodigoParaCSOSNIcms, TCSOSNIcms::csosnVazio, "");
    Confere(CSOSNIcmsParaCodigo, CodigoParaCSOSNIcms, TCSOSNIcms::csosn900, "900");
    Confere(CSTPisParaCodigo, CodigoParaCSTPis, TCSTPis::pis49, "49");
    Confere(CSTPisParaCodigo, CodigoParaCSTPis, TCSTPis::pis99, "99");
    Confere(CSTCofinsParaCodigo, CodigoParaCSTCofins, TCSTCofins::cof75, "75");
    Confere(TipoRodadoParaCodigo, CodigoParaTipoRodado, TTipoRodado::trNaoAplicavel, "00");
    Confere(TipoCarroceriaParaCodigo, CodigoParaTipoCarroceria, TTipoCarroceria::tcSider, "05");
    Confere(TpIntegraParaCodigo, CodigoParaTpIntegra, TtpIntegra::tiNaoInformado, "");
    Confere(TpIntegraParaCodigo, CodigoParaTpIntegra, TtpIntegra::tiPagNaoIntegrado, "2");
    Confere(UnidTranspParaCodigo, CodigoParaUnidTransp, TUnidTransp::utOutros, "7");
    Confere(UnidCargaParaCodigo, CodigoParaUnidCarga, TUnidCarga::ucULD, "2");
    // Here "0" stands for a real kind of owner, so it must not be taken as a missing value.
    Confere(TpPropParaCodigo, CodigoParaTpProp, TtpProp::tpTACAgregado, "0");
    Confere(UnidMedParaCodigo, CodigoParaUnidMed, TUnidMed::uM3, "00");
    Confere(TipoNavegacaoParaCodigo, CodigoParaTipoNavegacao, TTipoNavegacao::tnCabotagem, "1");
    Confere(IndIEDestParaCodigo, CodigoParaIndIEDest, TindIEDest::inNaoContribuinte, "9");
    // The absent value is not uniform across tables: this one writes "0" for RTISSNenhum, while
    // tdNenhum and togNenhum below write an empty text.
    Confere(RegTribISSQNParaCodigo, CodigoParaRegTribISSQN, TRegTribISSQN::RTISSNenhum, "0");
    Confere(RegTribISSQNParaCodigo, CodigoParaRegTribISSQN, TRegTribISSQN::RTISSMicroempresaMunicipal, "1");
    // "No" is "2" in this table, unlike the "0" of TIndicador.
    Confere(IndIncentivoParaCodigo, CodigoParaIndIncentivo, TindIncentivo::iiNao, "2");
    Confere(TpNFDebitoParaCodigo, CodigoParaTpNFDebito, TtpNFDebito::tdNenhum, "");
    Confere(TpNFDebitoParaCodigo, CodigoParaTpNFDebito, TtpNFDebito::tdDesenquadramentodoSN, "08");
    Confere(TpEnteGovParaCodigo, CodigoParaTpEnteGov, TtpEnteGov::tcgComiteGestorIBS, "6");
    Confere(TpOperGovParaCodigo, CodigoParaTpOperGov, TtpOperGov::togNenhum, "");
    Confere(TpOperGovParaCodigo, CodigoParaTpOperGov, TtpOperGov::togRecebimentoPagFornecPosterior, "4");
    Confere(CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS, TCSTIBSCBS::cst000, "000");
    Confere(CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS, TCSTIBSCBS::cst830, "830");
    Confere(CCredPresParaCodigo, CodigoParaCCredPres, TcCredPres::cp13, "13");
    Confere(IndAceitacaoParaCodigo, CodigoParaIndAceitacao, TIndAceitacao::iaAceite, "1");
    // Empty and "0" are separate values here, so the two rows must not be merged.
    Confere(TpCredPresIBSZFMParaCodigo, CodigoParaTpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum, "");
    Confere(TpCredPresIBSZFMParaCodigo, CodigoParaTpCredPresIBSZFM, TTpCredPresIBSZFM::tcpSemCredito, "0");
    Confere(TpPagAntParaCodigo, CodigoParaTpPagAnt,
            TtpPagAnt::tpaFornecimentoComPagRealizadoAnteriormente, "3");
    Confere(TpALCZFMCBSParaCodigo, CodigoParaTpALCZFMCBS, TtpALCZFMCBS::tpALCZFMCBSOpInd, "2");
    // Only the reading direction is checked for this type, so Confere does not apply.
    EXPECT_EQ(CodigoParaSituacaoDFe(QStringLiteral("4")), TSituacaoDFe::snEncerrado);
}

// Every value of a table comes back from its own code: no two rows share a code.
TEST(ConversaoDFe, CadaValorVoltaDoSeuCodigo)
{
    // Walks the table itself, so a row added later is covered without touching the test. If two
    // rows shared a code, reading it could give back only one of their values and the check of the
    // other row would fail.
    auto idaEVolta = [](const auto& tabela, auto paraCodigo, auto codigoPara) {
        for (const auto& linha : tabela) {
            SCOPED_TRACE(linha.codigo);
            EXPECT_EQ(codigoPara(paraCodigo(linha.valor)), linha.valor);
        }
    };
    idaEVolta(tabelas::kTipoEmissao, TipoEmissaoParaCodigo, CodigoParaTipoEmissao);
    idaEVolta(tabelas::kTipoImpressao, TipoImpressaoParaCodigo, CodigoParaTipoImpressao);
    idaEVolta(tabelas::kOrigemMercadoria, OrigemMercadoriaParaCodigo, CodigoParaOrigemMercadoria);
    idaEVolta(tabelas::kCSOSNIcms, CSOSNIcmsParaCodigo, CodigoParaCSOSNIcms);
    idaEVolta(tabelas::kCSTPis, CSTPisParaCodigo, CodigoParaCSTPis);
    idaEVolta(tabelas::kCSTCofins, CSTCofinsParaCodigo, CodigoParaCSTCofins);
    idaEVolta(tabelas::kRegTribISSQN, RegTribISSQNParaCodigo, CodigoParaRegTribISSQN);
    idaEVolta(tabelas::kTpNFDebito, TpNFDebitoParaCodigo, CodigoParaTpNFDebito);
    idaEVolta(tabelas::kCSTIBSCBS, CSTIBSCBSParaCodigo, CodigoParaCSTIBSCBS);
    idaEVolta(tabelas::kCCredPres, CCredPresParaCodigo, CodigoParaCCredPres);
    idaEVolta(tabelas::kTpCredPresIBSZFM, TpCredPresIBSZFMParaCodigo, CodigoParaTpCredPresIBSZFM);
    // The ICMS CST reads back through its internal code, which differs from the one written.
    for (const auto& linha : tabelas::kCSTIcms) {
        SCOPED_TRACE(linha.codigo);
        // Reads the table's code directly. A round trip through CSTIcmsParaCodigo would fail:
        // cstICMSOutraUF is written "90", and "90" reads back as cst90.
        EXPECT_EQ(CodigoParaCSTIcms(QString::fromLatin1(linha.codigo)), linha.valor);
    }
}

TEST(ConversaoDFe, CodigoDesconhecidoLevantaComONomeDoTipo)
{
    struct Caso {
        QString mensagem;
        const char* esperada;
    };
    // The conversions run while this array is built; the loop only compares texts. The rows show
    // that input is neither trimmed nor padded: " 1" keeps its blank in the message, "1" is not
    // "01", and "0102" is not "102". The "%1" row checks that text shaped like a QString::arg
    // placeholder comes out untouched. The type name in the message is fixed text and may differ
    // from the C++ name, as TCSTPIS does from TCSTPis.
    const Caso casos[] = {
        {MensagemDaRecusa([] { CodigoParaTipoAmbiente(QStringLiteral(" 1")); }),
         "Valor string inválido para TKvTipoAmbiente:  1"},
        {MensagemDaRecusa([] { CodigoParaTipoAmbiente(QString()); }), "Valor string inválido para TKvTipoAmbiente: "},
        {MensagemDaRecusa([] { CodigoParaCSTPis(QStringLiteral("48")); }), "Valor string inválido para TCSTPIS: 48"},
        {MensagemDaRecusa([] { CodigoParaCSTCofins(QStringLiteral("1")); }), "Valor string inválido para TCSTCofins: 1"},
        {MensagemDaRecusa([] { CodigoParaCSOSNIcms(QStringLiteral("0102")); }),
         "Valor string inválido para TCSOSNIcms: 0102"},
        {MensagemDaRecusa([] { CodigoParaCSTIcms(QStringLiteral("10PART")); }),
         "Valor string inválido para TCSTIcms: 10PART"},  // case counts
        {MensagemDaRecusa([] { CodigoParaIndAceitacao(QString()); }), "Valor string inválido para TIndAceitacao: "},
        {MensagemDaRecusa([] { CodigoParaTpPagAnt(QStringLiteral("4")); }), "Valor string inválido para TtpPagAnt: 4"},
        {MensagemDaRecusa([] { CodigoParaSituacaoDFe(QStringLiteral("0")); }), "Valor string inválido para TSituacaoDFe: 0"},
        {MensagemDaRecusa([] { CodigoParaTpEnteGov(QStringLiteral("%1")); }), "Valor string inválido para TtpEnteGov: %1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperada);
        EXPECT_EQ(c.mensagem, QString::fromUtf8(c.esperada));
    }
}

TEST(ConversaoDFe, TentarNaoMexeNoValorQuandoFalha)
{
    // Starts from a real value rather than an empty one, so an overwrite on failure would show.
    TCSTIcms cst = TCSTIcms::cst60;
    EXPECT_FALSE(TentarCodigoParaCSTIcms(QStringLiteral("99"), cst));
    EXPECT_EQ(cst, TCSTIcms::cst60);
    // The same variable now changes, to the value that shares the written code "60" but has its
    // own internal code.
    EXPECT_TRUE(TentarCodigoParaCSTIcms(QStringLiteral("60rep"), cst));
    EXPECT_EQ(cst, TCSTIcms::cstRep60);

    TOrigemMercadoria origem = TOrigemMercadoria::oeNacional;
    EXPECT_FALSE(TentarCodigoParaOrigemMercadoria(QStringLiteral("A"), origem));
    EXPECT_EQ(origem, TOrigemMercadoria::oeNacional);
}

// Several values share one code in the document, so the written text alone cannot tell them apart.
// The internal code can: cst90 and cstICMSOutraUF are both written "90" but are read from "90" and
// "91". The part and rep suffixes do the same for the shared and withheld variants. Code that
// reads a document's CST must therefore choose the variant by other means.
TEST(ConversaoDFe, CSTIcmsEscreveOCodigoDoDocumentoELeOInterno)
{
    struct Caso {
        TCSTIcms valor;
        const char* escrito;
        const char* lido;
    };
    const Caso casos[] = {
        {TCSTIcms::cstVazio, "", ""},
        {TCSTIcms::cst90, "90", "90"},
        {TCSTIcms::cstICMSOutraUF, "90", "91"},
        {TCSTIcms::cstPart10, "10", "10part"},
        {TCSTIcms::cstPart90, "90", "90part"},
        {TCSTIcms::cstRep41, "41", "41rep"},
        {TCSTIcms::cstRep60, "60", "60rep"},
        {TCSTIcms::cstPart20, "20", "20part"},
        {TCSTIcms::cstICMSSN, "SN", "SN"},
        {TCSTIcms::cst74, "74", "74"},
        {TCSTIcms::cstICMSPrevisto, "IP", "IP"},
    };
    for (const Caso& c : casos) {
        // Traced by the internal code, because the written one repeats between rows.
        SCOPED_TRACE(c.lido);
        EXPECT_EQ(CSTIcmsParaCodigo(c.valor), QString::fromLatin1(c.escrito));
        EXPECT_EQ(CodigoParaCSTIcms(QString::fromLatin1(c.lido)), c.valor);
    }
    EXPECT_EQ(CSTIcmsParaDescricao(TCSTIcms::cst80),
              QString::fromUtf8("80 - RESPONSABILIDADE DO RECOLHIMENTO DO ICMS ATRIBUÍDO AO TOMADOR OU 3° POR ST"));
    // Without a description of its own, a value falls back to the written code: "13" here, and
    // "20" for cstPart20 rather than its internal "20part".
    EXPECT_EQ(CSTIcmsParaDescricao(TCSTIcms::cst13), QStringLiteral("13"));
    EXPECT_EQ(CSTIcmsParaDescricao(TCSTIcms::cstPart20), QStringLiteral("20"));
}

// Maps each CSOSN to the code that names its group in the document. 103, 300 and 400 share the
// group of 102, and 203 that of 202, so the group is not simply the code.
TEST(ConversaoDFe, GrupoDoCSOSN)
{
    struct Caso {
        TCSOSNIcms valor;
        const char* grupo;
    };
    const Caso casos[] = {
        {TCSOSNIcms::csosn101, "101"}, {TCSOSNIcms::csosn102, "102"}, {TCSOSNIcms::csosn103, "102"},
        {TCSOSNIcms::csosn300, "102"}, {TCSOSNIcms::csosn400, "102"}, {TCSOSNIcms::csosn201, "201"},
        {TCSOSNIcms::csosn202, "202"}, {TCSOSNIcms::csosn203, "202"}, {TCSOSNIcms::csosn500, "500"},
        {TCSOSNIcms::csosn900, "900"},
        {TCSOSNIcms::csosnVazio, "anterior"}, // left as it was
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.grupo);
        // Reset for each row: grupo is changed in place, and the empty CSOSN is expected to leave
        // it alone.
        QString grupo = QStringLiteral("anterior");
        CSOSNIcmsParaGrupo(c.valor, grupo);
        EXPECT_EQ(grupo, QString::fromLatin1(c.grupo));
    }
}

TEST(ConversaoDFe, DescricoesDoModalEDaUnidade)
{
    EXPECT_EQ(ModalParaDescricao(TModal::mdAquaviario), QString::fromUtf8("AQUAVIÁRIO"));
    EXPECT_EQ(ModalParaDescricao(TModal::mdMultimodal), QStringLiteral("MULTIMODAL"));
    // The unit description is a short label such as "UND", not the numeric code that
    // UnidMedParaCodigo writes.
    EXPECT_EQ(UnidMedParaDescricao(TUnidMed::uUNIDADE), QStringLiteral("UND"));
    EXPECT_EQ(UnidMedParaDescricao(TUnidMed::uLITROS), QStringLiteral("LT"));
}

// The casts make values that no row holds. Writing them gives an empty text and raises nothing,
// whereas reading an unknown code raises.
TEST(ConversaoDFe, ValorForaDaTabelaEscreveVazio)
{
    EXPECT_EQ(TipoAmbienteParaCodigo(static_cast<TKvTipoAmbiente>(7)), QString());
    EXPECT_EQ(CSTIcmsParaCodigo(static_cast<TCSTIcms>(200)), QString());
    EXPECT_EQ(TipoEventoParaNome(static_cast<TKvTipoEvento>(250)), QString());
    QString grupo = QStringLiteral("101");
    // The group routine has no empty answer; an unknown value leaves the previous group in place,
    // as csosnVazio does.
    CSOSNIcmsParaGrupo(static_cast<TCSOSNIcms>(99), grupo);
    EXPECT_EQ(grupo, QStringLiteral("101"));
}

TEST(ConversaoDFe, CodigosENomesDosEventos)
{
    struct Caso {
        TKvTipoEvento valor;
        const char* codigo;
        const char* nome;
    };
    // An event code is not unique: teEncerramento and teCancSubst both write "110112", so a code
    // alone does not identify the event, while the names differ. The unmapped value still has a
    // code of its own, "-99999", instead of an empty text.
    const Caso casos[] = {
        {TKvTipoEvento::teNaoMapeado, "-99999", "NaoMapeado"},
        {TKvTipoEvento::teCCe, "110110", "CCe"},
        {TKvTipoEvento::teEncerramento, "110112", "Encerramento"},
        {TKvTipoEvento::teCancSubst, "110112", "CancelamentoPorSubstituicao"},
        {TKvTipoEvento::teautorizadoRedespIntermed, "440140", "AutorizadoRedespIntermed"},
        {TKvTipoEvento::teautorizadoServMultimodal, "440160", "AutorizadoServMultimodal"},
        {TKvTipoEvento::teCTeAutorizado, "000000", "CTeAutorizado"},
        {TKvTipoEvento::teConcFinanceira, "110750", "ConcFinanceira"},
        {TKvTipoEvento::teVinculoPgto, "110300", "VinculoPagamento"},
        {TKvTipoEvento::teCancVinculoPgto, "110301", "CancVinculoPgto"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TipoEventoParaCodigo(c.valor), QString::fromLatin1(c.codigo));
        EXPECT_EQ(TipoEventoParaNome(c.valor), QString::fromLatin1(c.nome));
    }
}

// A schema is found by its name after two adjustments: the version from the underscore on is
// dropped, and "sch" is put in front when absent. So "procNFe_v4.00" becomes "procNFe" and then
// "schprocNFe", which is also accepted as given.
TEST(ConversaoDFe, SchemaDFePorTexto)
{
    struct Caso {
        const char* texto;
        TSchemaDFe schema;
    };
    const Caso casos[] = {
        {"procNFe_v4.00", TSchemaDFe::schprocNFe},
        {"schprocNFe", TSchemaDFe::schprocNFe},
        {"resEvento_v1.01", TSchemaDFe::schresEvento},
        {"PROCEVENTONFE_v1.00", TSchemaDFe::schprocEventoNFe}, // names match without regard to case
        {"procCTeSimp", TSchemaDFe::schprocCTeSimp},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaSchemaDFe(QString::fromLatin1(c.texto)), c.schema);
    }
    // The message quotes the name after the prefix was added, so "xyz" appears as "schxyz" and an
    // empty text as "sch".
    EXPECT_EQ(MensagemDaRecusa([] { TextoParaSchemaDFe(QStringLiteral("xyz")); }),
              QString::fromUtf8("\"schxyz\" não é um valor TSchemaDFe válido."));
    EXPECT_EQ(MensagemDaRecusa([] { TextoParaSchemaDFe(QString()); }),
              QString::fromUtf8("\"sch\" não é um valor TSchemaDFe válido."));
}

} // namespace
} // namespace kalvo
