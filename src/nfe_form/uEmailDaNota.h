#pragma once

// The e-mail of an authorised note: what the e-mail form is opened with, from the note open in
// the editor and the company. The form itself is reached through a hook bound at start-up.

#include <QString>
#include <functional>
#include <optional>

namespace kalvo {

class TEditorNFe;

struct TEmailDaNota {
    QString vNome; // the sender's display name: the company's trade name
    QString vTipo = QStringLiteral("NFE");
    bool eNotaFiscal = true;
    QString Chave;
    QString XML; // the note as stored
    QString Email, Assunto, Mensagem;
};

struct TLigacoesEmailNFe {
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
    // The e-mail form, modally, released afterwards.
    std::function<void(const TEmailDaNota& email)> AbrirEmail;
};
TLigacoesEmailNFe& LigacoesEmailNFe();

// Nothing when the company's e-mail is blank: it has to be filled, though the SMTP account
// is what sends.
std::optional<TEmailDaNota> PrepararEmailDaNota(const QString& emailEmpresa, const QString& fantasia,
                                                const QString& chave, const QString& xml, const QString& numero,
                                                const QString& emailCliente, const QString& nomeCliente);

// Warns "E-mail não cadastrado" without the company's e-mail; else opens the form on the note.
void EnviarEmailDaNota(const TEditorNFe& editor);

} // namespace kalvo
