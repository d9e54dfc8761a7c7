#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QString>
#include <functional>

// What the pending numbers of the NFC-e and of the NF-e share: the registration's checks and
// transaction, the pending row as the resolvers read it, the pass over the rows with its state
// changes committed one by one, and the questions to SEFAZ an old number needs.
namespace kalvo {

namespace db {
class Transacao;
}
namespace nfe {
class TKvNFe;
class TInfEvento;
}

// Where a model keeps its pending numbers; the names come from here, never from input.
struct TTabelaPendenteDFe {
    QString Area;     // of the operation log
    QString Tabela;   // NFCE_NUMERO_PENDENTE, NFE_NUMERO_PENDENTE
    QString ColNota;  // the note that now carries the contingency
    QString ColVenda; // empty when the model keeps no sale
};

struct TPendenteDFe {
    qint64 Codigo = 0;
    int Empresa = 0;
    QString Serie;
    int Numero = 0;
    QString Chave;
    QString Xml;
    qint64 Venda = 0;
    qint64 Nota = 0;
    QDateTime Registro;
    int Tentativas = 0;
    QDateTime Ultima; // null when never tried
};

// What one pass makes of a row: the state it moves to ("P" stays), the text, whether the
// attempt counts, and the old number recorded as a note when SEFAZ settled it.
struct TDesfechoPendente {
    QString Situacao = QStringLiteral("P");
    QString Motivo;
    bool Conta = true;
    QString SituacaoDaNota; // empty: no note recorded
    QString ChaveDaNota, Protocolo, TextoDaNota, XmlCancelamento;
    bool Final() const { return Situacao != QLatin1String("P"); }
};

// Where a model records an old number settled at SEFAZ as a note of its own; every name and
// the constant columns come from here, never from input.
struct TNotaAntigaDFe {
    QString Tabela;       // NFCE_MASTER, NFE_MASTER
    QString Modelo;       // "65", "55"
    QString ColTexto;     // the column of the note's text
    int TamanhoTexto = 0; // 0: whole
    QString ColunasFixas; // the model's constant columns and their values
    QString ValoresFixos;
    std::function<qint64(db::Transacao&)> NovoCodigo;
};

// An answer of SEFAZ to one question about an old number: its status (0 without one), the
// text (SEFAZ's motive, or the failure), the protocol and, for an event, its processed XML.
struct TRespostaPendente {
    int CStat = 0;
    QString Texto;
    QString Protocolo;
    QString Xml;
};

struct TNumeroPendenteDFe {
    // The checks and the transaction of a registration: a note, both numbers positive and
    // different, a 44-character key. `gravar` writes the row and renumbers the note, raising on
    // failure, in one level of tr; only a transaction started here is committed here. Never
    // raises; false writes nothing.
    static bool Registrar(db::Transacao& tr, const TTabelaPendenteDFe& t, qint64 aNota, int aNumeroAntigo,
                          const QString& aChaveAntiga, int aNumeroNovo,
                          const std::function<void(const QString& chave)>& gravar);
    static int Contar(db::Transacao& tr, const TTabelaPendenteDFe& t, const QString& aSituacao);

    // One pass over the pending rows: each row `Pronta` accepts is decided, its note recorded
    // and its state changed in one level, committed (a transaction of its own); then `Depois`
    // runs in a level of its own with whether the state changed. A row's failure is logged and
    // the next one taken. Returns how many rows became "I" or "C".
    struct TPasso {
        std::function<bool(const TPendenteDFe&, const QDateTime& agora)> Pronta;
        std::function<TDesfechoPendente(const TPendenteDFe&, const QDateTime& agora)> Decidir;
        std::function<void(db::Transacao&, const TPendenteDFe&, const TDesfechoPendente&)> GravarNota;
        std::function<void(db::Transacao&, const TPendenteDFe&, const TDesfechoPendente&, bool mudou)> Depois;
        bool SemEspera = false; // the rows are taken however recently they were registered
    };
    static int Resolver(db::Transacao& tr, const TTabelaPendenteDFe& t, const TPasso& passo,
                        const std::function<QDateTime()>& agora);

    // The note of the old number, unless one of the company, model, series and number exists.
    static void GravarNotaAntiga(db::Transacao& tr, const TNotaAntigaDFe& n, const TPendenteDFe& p,
                                 const TDesfechoPendente& d);

    // The issuer's document as the events and the voiding take it: digits and capital letters.
    static QString SoLetrasEDigitos(const QString& s);
    // "P" while the attempts, this one counted, stay below the limit; else a person must act.
    static QString PendenteOuGente(const TPendenteDFe& p);
    // An event SEFAZ registered (also one it had registered before).
    static bool EventoRegistrado(int cStat);

    // The old key's protocol query (the engine's notes are cleared).
    static TRespostaPendente ConsultarChave(nfe::TKvNFe& kv, const QString& chave);
    // Voids the single old number in the model.
    static TRespostaPendente Inutilizar(nfe::TKvNFe& kv, const TPendenteDFe& p, const QString& cnpj,
                                        const QString& justificativa, int ano, int modelo);
    // Sends one event of the kind on the old key as batch 1, sequence 1, after `completar` adds
    // what the kind needs: the status of the first returned event, else the batch's.
    static TRespostaPendente EnviarEvento(nfe::TKvNFe& kv, const TPendenteDFe& p, TKvTipoEvento aTipoEvento,
                                          const QString& cnpj, const QDateTime& agora, const QString& protocolo,
                                          const QString& justificativa,
                                          const std::function<void(nfe::TInfEvento&)>& completar = {});
};

} // namespace kalvo
