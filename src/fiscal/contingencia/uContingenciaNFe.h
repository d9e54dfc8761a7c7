#pragma once

#include "fiscal/contingencia/uContingenciaDFe.h"

// The NF-e side of the contingency: the NFE_MASTER row's columns with the EPEC registration,
// the NF-e authoriser's status service, the EPEC sent to the national environment, the DANFE
// of a contingency note and the comparison of a rebuilt XML with the stored one.
namespace kalvo {

class TKvDFeDANFeReport;
namespace nfe {
class TKvNFe;
}

struct TEstadoContingenciaNFe {
    bool Lido = false;
    QDateTime DhContingencia;
    QDateTime EnvioSemResposta;
    int UltimaRecusa = 0;
    QString EpecProtocolo;
    QDateTime EpecRegistro; // null when absent
};

enum class TDesfechoEPEC {
    deRegistrado,   // registered, with a protocol
    deJaRegistrado, // already registered, or registered without a protocol coming back
    deRecusado,
    deSemResposta,
};

struct TResultadoEPEC {
    TDesfechoEPEC Desfecho = TDesfechoEPEC::deSemResposta;
    int CStat = 0;
    QString XMotivo;
    QString Protocolo;
    QDateTime Registro;
    QString XMLEvento; // the event with its answer
    // Keys whose EPEC was registered but whose note has not reached SEFAZ, one per line.
    QString Pendentes;
    QString Erro;
};

struct TContingenciaNFe {
    static const TTabelaDFe& Tabela();

    static TStatusAutorizador ConsultarStatus(nfe::TKvNFe* engine, TKvTipoEmissao modo);
    // SVC-AN and SVC-RS are set; any other mode sets normal emission.
    static void DefinirFormaEmissao(nfe::TKvNFe* engine, TKvTipoEmissao modo);

    // The EPEC of the first note loaded in the engine; never raises. The clock stamps the
    // event (the machine's when unset).
    static TResultadoEPEC EnviarEPEC(nfe::TKvNFe* engine, const std::function<QDateTime()>& agora = {});

    static TEstadoContingenciaNFe LerEstado(db::Transacao& tr, qint64 aCodigo);
    static bool GravarInicio(db::Transacao& tr, qint64 aCodigo, const QString& aMotivo, const QDateTime& aDhCont);
    static bool MarcarEnvioSemResposta(db::Transacao& tr, qint64 aCodigo);
    static bool MarcarRecusa(db::Transacao& tr, qint64 aCodigo, int aCStat);
    static bool LimparPendencias(db::Transacao& tr, qint64 aCodigo);
    // The registration of an EPEC; like the writes above, it commits only a transaction it
    // started.
    static bool GravarEPEC(db::Transacao& tr, qint64 aCodigo, const TResultadoEPEC& aResultado);

    // Copies and protocol text of the DANFE of a contingency note: an untransmitted EPEC note
    // ("7") shows its EPEC registration. Nothing without a DANFE.
    static void PrepararDANFEContingencia(TKvDFeDANFeReport* aDANFE, const QString& aChave, const QString& aSituacao,
                                          int aVias, int aCopiasConfiguradas, const TEstadoContingenciaNFe& aEstado);

    // What changed between the stored XML of a contingency note and the one rebuilt for its
    // retransmission, one line per difference; empty when the fiscal data agree.
    static QString CompararXML(const QString& aXmlGuardado, const QString& aXmlRefeito);
};

} // namespace kalvo
