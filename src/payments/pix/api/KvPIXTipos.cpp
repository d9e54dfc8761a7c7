/*
 * Translates between enumeration values and the words the JSON uses, with one table per
 * enumeration and two templates that search any of them. A macro then generates the public pair of
 * functions for each table. The tables and templates are local to this file, so other code reaches
 * them through those functions only. A further enumeration with texts needs a table, a macro line
 * and two declarations in the header.
 */
#include "payments/pix/api/KvPIXTipos.h"

#include "dfe/codes/TabelaCodigos.h"
#include "payments/pix/api/KvPIXUtil.h"

namespace kalvo::pix {

namespace {

// Searches by value. None of the tables has a row for ordinal 0, so that value comes out as an
// empty text.
template <typename Tabela>
QString TextoDoValor(const Tabela& tabela, ValorDe<Tabela> valor)
{
    return BuscarCodigoPorValor(valor, tabela);
}

template <typename Tabela>
ValorDe<Tabela> ValorDoTexto(const Tabela& tabela, const QString& texto)
{
    bool ok = false;
    // The flag decides, not the returned value. " ativa " is trimmed and gives stcATIVA; a word
    // without a row gives ValorDe<Tabela>{}, which is ordinal 0. The caller cannot tell an unknown
    // word from an empty one.
    const auto valor = BuscarValorPorCodigo(ok, AparadoPIX(texto), tabela);
    return ok ? valor : ValorDe<Tabela>{};
}

// Rows of ordinals 1..n; ordinal 0 has no text.
KALVO_TABELA_CODIGOS(kStatusCobranca, TKvPIXStatusCobranca, {"ATIVA", stcATIVA}, {"CONCLUIDA", stcCONCLUIDA},
                     {"REMOVIDA_PELO_USUARIO_RECEBEDOR", stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
                     {"REMOVIDA_PELO_PSP", stcREMOVIDA_PELO_PSP});
KALVO_TABELA_CODIGOS(kStatusDevolucao, TKvPIXStatusDevolucao, {"EM_PROCESSAMENTO", stdEM_PROCESSAMENTO},
                     {"DEVOLVIDO", stdDEVOLVIDO}, {"NAO_REALIZADO", stdNAO_REALIZADO});
KALVO_TABELA_CODIGOS(kNaturezaDevolucao, TKvPIXNaturezaDevolucao, {"ORIGINAL", ndORIGINAL}, {"RETIRADA", ndRETIRADA});
KALVO_TABELA_CODIGOS(kModalidadeAgente, TKvPIXModalidadeAgente, {"AGTEC", maAGTEC}, {"AGTOT", maAGTOT},
                     {"AGPSS", maAGPSS});
// These words are lower case, unlike those of the other tables, and are written just so.
KALVO_TABELA_CODIGOS(kTipoCobranca, TKvPIXTipoCobranca, {"cob", tcoCob}, {"cobv", tcoCobV}, {"cobr", tcoCobR});
KALVO_TABELA_CODIGOS(kPeriodicidade, TKvPIXPeriodicidade, {"SEMANAL", perSEMANAL}, {"MENSAL", perMENSAL},
                     {"TRIMESTRAL", perTRIMESTRAL}, {"SEMESTRAL", perSEMESTRAL}, {"ANUAL", perANUAL});
KALVO_TABELA_CODIGOS(kStatusRecorrencia, TKvPIXStatusRecorrencia, {"CRIADA", strCRIADA}, {"APROVADA", strAPROVADA},
                     {"REJEITADA", strREJEITADA}, {"EXPIRADA", strEXPIRADA}, {"CANCELADA", strCANCELADA});
// The same word occurs in several tables with a different value in each: "CANCELADA" is 5 for a
// recurrence, 7 here, 6 for a charge registration and 4 for a charge attempt. A text has a meaning
// only together with its table, so the caller must pick the matching function.
KALVO_TABELA_CODIGOS(kStatusSolicitacaoRecorrencia, TKvPIXStatusSolicitacaoRecorrencia, {"CRIADA", ssrCRIADA},
                     {"ENVIADA", ssrENVIADA}, {"RECEBIDA", ssrRECEBIDA}, {"REJEITADA", ssrREJEITADA},
                     {"ACEITA", ssrACEITA}, {"EXPIRADA", ssrEXPIRADA}, {"CANCELADA", ssrCANCELADA});
KALVO_TABELA_CODIGOS(kStatusRegistroCobranca, TKvPIXStatusRegistroCobranca, {"CRIADA", srcCRIADA}, {"ATIVA", srcATIVA},
                     {"CONCLUIDA", srcCONCLUIDA}, {"EXPIRADA", srcEXPIRADA}, {"REJEITADA", srcREJEITADA},
                     {"CANCELADA", srcCANCELADA});
// The last three rows stand in another order than in the table above (cancelled 4, rejected 5,
// expired 6), because rows follow the ordinals of their own enumeration. Copying rows from one
// table to another would break that order.
KALVO_TABELA_CODIGOS(kStatusTentativaCobranca, TKvPIXStatusTentativaCobranca, {"SOLICITADA", steSOLICITADA},
                     {"AGENDADA", steAGENDADA}, {"PAGA", stePAGA}, {"CANCELADA", steCANCELADA},
                     {"REJEITADA", steREJEITADA}, {"EXPIRADA", steEXPIRADA});
KALVO_TABELA_CODIGOS(kTipoTentativaCobranca, TKvPIXTipoTentativaCobranca, {"AGND", ttcAGND}, {"NTAG", ttcNTAG},
                     {"RIFL", ttcRIFL});
KALVO_TABELA_CODIGOS(kRetentativa, TKvPIXRetentativa, {"NAO_PERMITE", rttNAO_PERMITE},
                     {"PERMITE_3R_7D", rttPERMITE_3R_7D});
KALVO_TABELA_CODIGOS(kCodRejeicao, TKvPIXCodRejeicao, {"AP13", crjAP13}, {"AP14", crjAP14});
KALVO_TABELA_CODIGOS(kCodCancelamento, TKvPIXCodCancelamento, {"ACCL", cclACCL}, {"CPCL", cclCPCL}, {"DCSD", cclDCSD},
                     {"ERSL", cclERSL}, {"FRUD", cclFRUD}, {"PCFD", cclPCFD}, {"SLCR", cclSLCR}, {"SLDB", cclSLDB});
KALVO_TABELA_CODIGOS(kSolicitante, TKvPIXSolicitante, {"PSP_PAGADOR", sttPSP_PAGADOR},
                     {"USUARIO_PAGADOR", sttUSUARIO_PAGADOR}, {"PSP_RECEBEDOR", sttPSP_RECEBEDOR},
                     {"USUARIO_RECEBEDOR", sttUSUARIO_RECEBEDOR});
// "AGUARDANDO_DEFINICAO" is a real answer with ordinal 5. It differs from jorNENHUM, which results
// when the text is empty or unknown.
KALVO_TABELA_CODIGOS(kJornada, TKvPIXJornada, {"JORNADA_1", jorJORNADA_1}, {"JORNADA_2", jorJORNADA_2},
                     {"JORNADA_3", jorJORNADA_3}, {"JORNADA_4", jorJORNADA_4},
                     {"AGUARDANDO_DEFINICAO", jorAGUARDANDO_DEFINICAO});
KALVO_TABELA_CODIGOS(kTipoConta, TKvPIXTipoConta, {"CORRENTE", ptcCORRENTE}, {"POUPANCA", ptcPOUPANCA},
                     {"PAGAMENTO", ptcPAGAMENTO});

} // namespace

// Nome is pasted into three names: StatusCobranca yields StatusCobrancaParaTexto and
// TextoParaStatusCobranca, and both search kStatusCobranca. A name without a table of that
// spelling does not compile. The functions have to stand outside the unnamed namespace, or the
// header's declarations would have no definition to link to.
#define KALVO_PIX_TEXTOS(Nome, Tipo)                                                                                   \
    QString Nome##ParaTexto(Tipo valor)                                                                                \
    {                                                                                                                  \
        return TextoDoValor(k##Nome, valor);                                                                           \
    }                                                                                                                  \
    Tipo TextoPara##Nome(const QString& texto)                                                                         \
    {                                                                                                                  \
        return ValorDoTexto(k##Nome, texto);                                                                           \
    }

// Each line expands to two complete function definitions, so no semicolon follows it.
KALVO_PIX_TEXTOS(StatusCobranca, TKvPIXStatusCobranca)
KALVO_PIX_TEXTOS(StatusDevolucao, TKvPIXStatusDevolucao)
KALVO_PIX_TEXTOS(NaturezaDevolucao, TKvPIXNaturezaDevolucao)
KALVO_PIX_TEXTOS(ModalidadeAgente, TKvPIXModalidadeAgente)
KALVO_PIX_TEXTOS(TipoCobranca, TKvPIXTipoCobranca)
KALVO_PIX_TEXTOS(Periodicidade, TKvPIXPeriodicidade)
KALVO_PIX_TEXTOS(StatusRecorrencia, TKvPIXStatusRecorrencia)
KALVO_PIX_TEXTOS(StatusSolicitacaoRecorrencia, TKvPIXStatusSolicitacaoRecorrencia)
KALVO_PIX_TEXTOS(StatusRegistroCobranca, TKvPIXStatusRegistroCobranca)
KALVO_PIX_TEXTOS(StatusTentativaCobranca, TKvPIXStatusTentativaCobranca)
KALVO_PIX_TEXTOS(TipoTentativaCobranca, TKvPIXTipoTentativaCobranca)
KALVO_PIX_TEXTOS(Retentativa, TKvPIXRetentativa)
KALVO_PIX_TEXTOS(CodRejeicao, TKvPIXCodRejeicao)
KALVO_PIX_TEXTOS(CodCancelamento, TKvPIXCodCancelamento)
KALVO_PIX_TEXTOS(Solicitante, TKvPIXSolicitante)
KALVO_PIX_TEXTOS(Jornada, TKvPIXJornada)
KALVO_PIX_TEXTOS(TipoConta, TKvPIXTipoConta)

} // namespace kalvo::pix
