#pragma once

#include "fiscal/contingencia/uContingenciaDFe.h"

// The NF-e side of the contingency state: the NFE_MASTER row's columns and the NF-e
// authoriser's status service.
namespace kalvo {

namespace nfe {
class TKvNFe;
}

struct TEstadoContingenciaNFe {
    bool Lido = false;
    QDateTime DhContingencia;
    QDateTime EnvioSemResposta;
    int UltimaRecusa = 0;
};

struct TContingenciaNFe {
    static const TTabelaDFe& Tabela();

    static TStatusAutorizador ConsultarStatus(nfe::TKvNFe* engine, TKvTipoEmissao modo);
    // SVC-AN and SVC-RS are set; any other mode sets normal emission.
    static void DefinirFormaEmissao(nfe::TKvNFe* engine, TKvTipoEmissao modo);

    static TEstadoContingenciaNFe LerEstado(db::Transacao& tr, qint64 aCodigo);
    static bool GravarInicio(db::Transacao& tr, qint64 aCodigo, const QString& aMotivo, const QDateTime& aDhCont);
    static bool MarcarEnvioSemResposta(db::Transacao& tr, qint64 aCodigo);
    static bool MarcarRecusa(db::Transacao& tr, qint64 aCodigo, int aCStat);
    static bool LimparPendencias(db::Transacao& tr, qint64 aCodigo);
};

} // namespace kalvo
