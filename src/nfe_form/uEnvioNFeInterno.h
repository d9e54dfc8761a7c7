#pragma once

// The send's state and helpers, shared by the units of "F3 · Transmitir".

#include "nfe_form/uEnvioNFe.h"

#include <QStringList>

namespace kalvo {

namespace db {
class Consulta;
class ConsultaDados;
} // namespace db

// One UPDATE of the note's row ("SET" part and its parameters; :C is the note), in a transaction
// of its own unless one is open, when it is a level of it left for its owner to commit.
void GravarNaNotaNFe(TDados& dados, qint64 codigo, const QString& set,
                     const std::function<void(db::Consulta&)>& params);

struct TEnvioNFe::Impl {
    TEditorNFe& editor;
    TDados& dados;
    nfe::TKvNFe& kv;
    TDialogosEnvioNFe g;

    db::ConsultaDados& venda() const;
    // A column of the note's row as text; empty when NULL or when there is no row.
    QString campo(const char* c) const;
    qint64 codigo() const { return campo("CODIGO").toLongLong(); }
    QString numero() const { return campo("NUMERO"); }

    // Unbound dialogs say nothing; an unbound question answers its first button.
    void aviso(const QString& t, const QString& x, const QString& r = {}) const;
    void sucesso(const QString& t, const QString& x, const QString& r = {}) const;
    void info(const QString& t, const QString& x, const QString& r = {}) const;
    void erro(const QString& t, const QString& x, const QStringList& detalhes = {}) const;
    bool confirmar(const QString& t, const QString& x, const QString& nao, const QString& sim) const;
    void fechar() const;

    // One UPDATE of the note's row in a transaction of its own, then the form's dataset again.
    void gravar(const QString& set, const std::function<void(db::Consulta&)>& params);
    // The same for the write that makes the note the sale's document: false (the operator told why)
    // when another document of the sale refuses it under the sale's lock.
    bool gravarSobTravaDaVenda(const QString& set, const std::function<void(db::Consulta&)>& params);
    void reabrir();
    // The final state of an answer: key, XML, protocol, FLAG "N", the situation and, unless
    // kept, both hours.
    void gravarFinal(const QString& chave, const QString& xml, const QString& protocolo, const QString& situacao,
                     bool horas, const QDateTime& agora);
    // One document that may be authorised per sale: the sale's other notes sent without an
    // answer are settled at SEFAZ first; false, the operator told why, when this one may not go.
    bool documentoUnicoDaVenda(const std::function<QDateTime()>& agora);
    // The first loaded note's key and its signed XML (the generated one before signing).
    QString chaveDaNota() const;
    QString xmlDaNota() const;
};

} // namespace kalvo
