#pragma once

#include "fiscal/rules/uRegrasContingenciaDFe.h"

#include <QDateTime>
#include <QString>
#include <functional>

// The contingency state a fiscal document keeps in its master row, for any kind through the
// description of where the kind keeps its columns, and the question whether an authoriser is
// in operation. Nothing here raises: reads say Lido, writes answer false, the status call
// reports in Erro; every failure is logged in the kind's area.
namespace kalvo {

class TKvDFe;
namespace db {
class Transacao;
class Consulta;
}

struct TTabelaDFe {
    TDocumentoFiscal Doc = TDocumentoFiscal::dfNFe;
    QString Tabela;
    QString ColNumero;
    QString ColEmpresa;
    QString ColSerie;
    QString ColMotivo;
    QString Modulo; // the log area
};

struct TEstadoContingenciaDFe {
    bool Lido = false;
    QDateTime DhContingencia; // null when NULL
    QString Motivo;
    QDateTime EnvioSemResposta;
    int UltimaRecusa = 0;
};

struct TStatusAutorizador {
    TKvTipoEmissao Forma = TKvTipoEmissao::teNormal;
    bool Respondeu = false;
    int CStat = 0;
    QString XMotivo;
    QString Erro;
};

// SEFAZ was not reached, told by the transport's code ("Erro Interno: <code>") or the web
// service's time-out, so that a TLS or certificate failure on this computer is never taken for
// a missing answer.
bool EhFalhaDeRedeDFe(const QString& erro);

bool AutorizadorEmOperacao(const TStatusAutorizador& s);
bool AutorizadorIndisponivel(const TStatusAutorizador& s);
QString DescreverStatusAutorizador(const TStatusAutorizador& s);

struct TContingenciaDFe {
    // Runs the engine's status service and gives back its cStat and xMotivo.
    using TChamadaStatus = std::function<void(TKvDFe& engine, int& cStat, QString& xMotivo)>;

    static TEstadoContingenciaDFe LerEstado(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo);
    // Each write commits only a transaction it started itself; inside the caller's transaction
    // it is one savepoint level, left for the caller to commit.
    static bool GravarInicio(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, const QString& aMotivo,
                             const QDateTime& aDhCont);
    static bool MarcarEnvioSemResposta(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo);
    static bool MarcarRecusa(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, int aCStat);
    static bool LimparPendencias(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo);
    // One UPDATE of the row ("SET ..." given by the caller, never from input), written as the
    // writes above; the action names the failure in the log.
    static bool GravarLinha(db::Transacao& tr, const TTabelaDFe& t, qint64 aCodigo, const QString& aSet,
                            const QString& aAcao, const std::function<void(db::Consulta&)>& aParametros);

    static TStatusAutorizador ConsultarStatus(TKvDFe* engine, TDocumentoFiscal doc, TKvTipoEmissao modo,
                                              const TChamadaStatus& chamada);
    static void DefinirFormaEmissao(TKvDFe* engine, TDocumentoFiscal doc, TKvTipoEmissao modo);
};

} // namespace kalvo
