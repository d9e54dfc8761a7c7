/*
 * Defines the conversions between the fiscal enumerations and their codes, nearly all generated by
 * macros from the tables in KvDFeTabelas.h. Each macro line names the function stem, the
 * enumeration, its table and the type name shown in error messages. The functions written by hand
 * after them read another column of a table or need a rule of their own.
 */
#include "dfe/codes/KvDFeConversao.h"

#include "dfe/codes/EKvException.h"
#include "dfe/codes/KvDFeTabelas.h"

namespace kalvo {

using namespace tabelas;

// For TipoAmbiente this yields TipoAmbienteParaCodigo, TentarCodigoParaTipoAmbiente and
// CodigoParaTipoAmbiente. Types whose header declares only some of the three use the single macros
// instead, and the two lists must agree.
#define KALVO_CONVERSOES(Nome, Tipo, tabela, nomeTipo)                                           \
    KALVO_PARA_CODIGO(Nome, Tipo, tabela)                                                        \
    KALVO_TENTAR_CODIGO_PARA(Nome, Tipo, tabela)                                                 \
    KALVO_CODIGO_PARA(Nome, Tipo, tabela, nomeTipo)

KALVO_CONVERSOES(TipoAmbiente, TKvTipoAmbiente, kTipoAmbiente, "TKvTipoAmbiente")
KALVO_CONVERSOES(TipoEmissao, TKvTipoEmissao, kTipoEmissao, "TKvTipoEmissao")
KALVO_CONVERSOES(TipoImpressao, TKvTipoImpressao, kTipoImpressao, "TKvTipoImpressao")
KALVO_CONVERSOES(ProcessoEmissao, TKvProcessoEmissao, kProcessoEmissao, "TKvProcessoEmissao")
KALVO_CONVERSOES(Modal, TModal, kModal, "TModal")
KALVO_CONVERSOES(Indicador, TIndicador, kIndicador, "TIndicador")
KALVO_CONVERSOES(IndicadorEx, TIndicadorEx, kIndicadorEx, "TIndicadorEx")
KALVO_TENTAR_CODIGO_PARA(SituacaoDFe, TSituacaoDFe, kSituacaoDFe)
KALVO_CODIGO_PARA(SituacaoDFe, TSituacaoDFe, kSituacaoDFe, "TSituacaoDFe")
KALVO_CONVERSOES(TipoNFe, TTipoNFe, kTipoNFe, "TTipoNFe")
KALVO_CONVERSOES(OrigemMercadoria, TOrigemMercadoria, kOrigemMercadoria, "TOrigemMercadoria")
KALVO_CONVERSOES(CSOSNIcms, TCSOSNIcms, kCSOSNIcms, "TCSOSNIcms")
KALVO_CONVERSOES(CSTPis, TCSTPis, kCSTPis, "TCSTPIS")
KALVO_CONVERSOES(CSTCofins, TCSTCofins, kCSTCofins, "TCSTCofins")
KALVO_CONVERSOES(TipoRodado, TTipoRodado, kTipoRodado, "TTipoRodado")
KALVO_CONVERSOES(TipoCarroceria, TTipoCarroceria, kTipoCarroceria, "TTipoCarroceria")
KALVO_CONVERSOES(TpIntegra, TtpIntegra, kTpIntegra, "TtpIntegra")
KALVO_CONVERSOES(UnidTransp, TUnidTransp, kUnidTransp, "TUnidTransp")
KALVO_CONVERSOES(UnidCarga, TUnidCarga, kUnidCarga, "TUnidCarga")
KALVO_CONVERSOES(TpProp, TtpProp, kTpProp, "TtpProp")
KALVO_CONVERSOES(UnidMed, TUnidMed, kUnidMed, "TUnidMed")
KALVO_CONVERSOES(TipoNavegacao, TTipoNavegacao, kTipoNavegacao, "TTipoNavegacao")
KALVO_CONVERSOES(IndIEDest, TindIEDest, kIndIEDest, "TindIEDest")
KALVO_CONVERSOES(RegTribISSQN, TRegTribISSQN, kRegTribISSQN, "TRegTribISSQN")
KALVO_CONVERSOES(IndIncentivo, TindIncentivo, kIndIncentivo, "TindIncentivo")
KALVO_PARA_CODIGO(TpNFDebito, TtpNFDebito, kTpNFDebito)
KALVO_CODIGO_PARA(TpNFDebito, TtpNFDebito, kTpNFDebito, "TtpNFDebito")
KALVO_CONVERSOES(TpEnteGov, TtpEnteGov, kTpEnteGov, "TtpEnteGov")
KALVO_CONVERSOES(TpOperGov, TtpOperGov, kTpOperGov, "TtpOperGov")
KALVO_CONVERSOES(CSTIBSCBS, TCSTIBSCBS, kCSTIBSCBS, "TCSTIBSCBS")
KALVO_CONVERSOES(CCredPres, TcCredPres, kCCredPres, "TcCredPres")
KALVO_CONVERSOES(IndAceitacao, TIndAceitacao, kIndAceitacao, "TIndAceitacao")
KALVO_PARA_CODIGO(TpCredPresIBSZFM, TTpCredPresIBSZFM, kTpCredPresIBSZFM)
KALVO_CODIGO_PARA(TpCredPresIBSZFM, TTpCredPresIBSZFM, kTpCredPresIBSZFM, "TTpCredPresIBSZFM")
KALVO_PARA_CODIGO(TpPagAnt, TtpPagAnt, kTpPagAnt)
KALVO_CODIGO_PARA(TpPagAnt, TtpPagAnt, kTpPagAnt, "TtpPagAnt")
KALVO_CONVERSOES(TpALCZFMCBS, TtpALCZFMCBS, kTpALCZFMCBS, "TtpALCZFMCBS")
KALVO_TENTAR_CODIGO_PARA(CSTIcms, TCSTIcms, kCSTIcms)
KALVO_CODIGO_PARA(CSTIcms, TCSTIcms, kCSTIcms, "TCSTIcms")

QString CSTIcmsParaCodigo(TCSTIcms valor)
{
    // Reads the document column, not the internal code that the generated pair searches. The way
    // back is therefore not exact: cstPart10 gives "10", but only "10part" reads back as
    // cstPart10.
    return TextoNaPosicao(kCSTIcms, valor, &LinhaCSTIcms::documento);
}

QString CSTIcmsParaDescricao(TCSTIcms valor)
{
    return TextoNaPosicao(kCSTIcms, valor, &LinhaCSTIcms::descricao);
}

void CSOSNIcmsParaGrupo(TCSOSNIcms valor, QString& grupo)
{
    // The enumeration value is used as the row index, so the table must keep the order of the
    // members. A value outside the table, or a row with no text, leaves grupo untouched, so the
    // caller should give it a starting value.
    const auto i = static_cast<std::size_t>(valor);
    if (i < kCSOSNIcms.size() && kCSOSNIcms[i].texto)
        grupo = QString::fromLatin1(kCSOSNIcms[i].texto);
}

QString ModalParaDescricao(TModal valor)
{
    return TextoNaPosicao(kModal, valor, &LinhaCodigoTexto<TModal>::texto);
}

QString UnidMedParaDescricao(TUnidMed valor)
{
    return TextoNaPosicao(kUnidMed, valor, &LinhaCodigoTexto<TUnidMed>::texto);
}

QString TipoEventoParaCodigo(TKvTipoEvento valor)
{
    return CodigoNaPosicao(kTiposEvento, valor);
}

QString TipoEventoParaNome(TKvTipoEvento valor)
{
    return TextoNaPosicao(kTiposEvento, valor, &LinhaCodigoTexto<TKvTipoEvento>::texto);
}

TSchemaDFe TextoParaSchemaDFe(const QString& texto)
{
    // Without an underscore the whole text is taken. The prefix test below is case-sensitive even
    // though the lookup is not: "SCHprocNFe" would become "schSCHprocNFe" and be refused.
    QString nome = texto.section(QLatin1Char('_'), 0, 0);
    if (!nome.startsWith(QLatin1String("sch")))
        nome.prepend(QLatin1String("sch"));
    bool ok = false;
    const TSchemaDFe valor = BuscarValorPorCodigo(ok, nome, kSchemasDFe);
    // The value means something only when ok is true. The message shows the name after the prefix
    // was added, which can differ from the text received.
    if (!ok)
        throw EKvException(QStringLiteral("\"%1\" não é um valor TSchemaDFe válido.").arg(nome));
    return valor;
}

} // namespace kalvo
