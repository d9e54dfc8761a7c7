#include "fiscal/contingencia/uContingenciaNFe.h"

#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeWebServices.h"

namespace kalvo {

const TTabelaDFe& TContingenciaNFe::Tabela()
{
    // MOTIVO_CONTIGENCIA is how the NF-e table spells its column.
    static const TTabelaDFe t{TDocumentoFiscal::dfNFe,  QStringLiteral("NFE_MASTER"),
                              QStringLiteral("NUMERO"), QStringLiteral("FKEMPRESA"),
                              QStringLiteral("SERIE"),  QStringLiteral("MOTIVO_CONTIGENCIA"),
                              QStringLiteral("NFe")};
    return t;
}

TStatusAutorizador TContingenciaNFe::ConsultarStatus(nfe::TKvNFe* engine, TKvTipoEmissao modo)
{
    return TContingenciaDFe::ConsultarStatus(engine, TDocumentoFiscal::dfNFe, modo,
                                             [engine](TKvDFe&, int& cStat, QString& xMotivo) {
                                                 auto& s = engine->WebServices().StatusServico();
                                                 s.Clear();
                                                 // The answer is taken also when the service raised.
                                                 try {
                                                     s.Executar();
                                                 } catch (...) {
                                                     cStat = s.cStat;
                                                     xMotivo = s.xMotivo;
                                                     throw;
                                                 }
                                                 cStat = s.cStat;
                                                 xMotivo = s.xMotivo;
                                             });
}

void TContingenciaNFe::DefinirFormaEmissao(nfe::TKvNFe* engine, TKvTipoEmissao modo)
{
    TContingenciaDFe::DefinirFormaEmissao(engine, TDocumentoFiscal::dfNFe, modo);
}

TEstadoContingenciaNFe TContingenciaNFe::LerEstado(db::Transacao& tr, qint64 aCodigo)
{
    const TEstadoContingenciaDFe d = TContingenciaDFe::LerEstado(tr, Tabela(), aCodigo);
    TEstadoContingenciaNFe e;
    e.Lido = d.Lido;
    e.DhContingencia = d.DhContingencia;
    e.EnvioSemResposta = d.EnvioSemResposta;
    e.UltimaRecusa = d.UltimaRecusa;
    return e;
}

bool TContingenciaNFe::GravarInicio(db::Transacao& tr, qint64 aCodigo, const QString& aMotivo, const QDateTime& aDhCont)
{
    return TContingenciaDFe::GravarInicio(tr, Tabela(), aCodigo, aMotivo, aDhCont);
}

bool TContingenciaNFe::MarcarEnvioSemResposta(db::Transacao& tr, qint64 aCodigo)
{
    return TContingenciaDFe::MarcarEnvioSemResposta(tr, Tabela(), aCodigo);
}

bool TContingenciaNFe::MarcarRecusa(db::Transacao& tr, qint64 aCodigo, int aCStat)
{
    return TContingenciaDFe::MarcarRecusa(tr, Tabela(), aCodigo, aCStat);
}

bool TContingenciaNFe::LimparPendencias(db::Transacao& tr, qint64 aCodigo)
{
    return TContingenciaDFe::LimparPendencias(tr, Tabela(), aCodigo);
}

} // namespace kalvo
