#pragma once

// The e-mail form's logic, without widgets: its own NF-e component holding the note, the
// portrait DANFE that draws its PDF and the mail component that sends both; the checks before
// a send, the caption of each stage and the text of a failure.

#include "data/services/uCreditoDocumentos.h"
#include "platform/mail/KvMail.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kalvo {

namespace nfe {
class TKvNFe;
}
class TKvNFeDANFeRL;
struct TEmailDaNota;

enum TCampoEmail { ceNenhum, ceEmail, ceAssunto, ceMensagem };
struct TFaltaNoEmail {
    TCampoEmail Campo = ceNenhum;
    QString Texto;
};
// The first field blank once trimmed, in the order address, subject, message.
TFaltaNoEmail ConferirEmail(const QString& email, const QString& assunto, const QString& mensagem);

// The form's caption at a stage of the mail component; nothing where it stays.
std::optional<QString> LegendaDoEstagio(TMailStatus estagio);

// The hint for the failure, an empty line and the technical detail; the failure alone when no
// hint fits.
QString TextoDaFalhaDeEnvio(const QString& erro);

class TEnvioEmailNFe : public IDonoDeRelatorios {
public:
    TEnvioEmailNFe();
    ~TEnvioEmailNFe() override;
    TEnvioEmailNFe(const TEnvioEmailNFe&) = delete;
    TEnvioEmailNFe& operator=(const TEnvioEmailNFe&) = delete;

    nfe::TKvNFe& KvNFe1() const;
    TKvNFeDANFeRL& KvNFeDANFeRL1() const;
    TKvMail& KvMail1() const;

    QString vNome;
    QString vTipo;
    bool eNotaFiscal = false;
    // Called once the company's settings are on the mail component, before it sends.
    std::function<void(TKvMail& mail)> AoConfigurarMail;

    // The note of the e-mail into the component, and its XML file written where the component
    // keeps it. Raises when the stored XML gives no note.
    void Preparar(const TEmailDaNota& email);
    // What the form does when shown: the credit line on the DANFE, the company's parameters read
    // again, and the DANFE chosen by the kind of document.
    void Mostrar();
    // The files of the note that go: its XML and its DANFE PDF, by file name.
    QStringList AnexosDaNota() const;
    // The note's XML and DANFE PDF to the address, with the extra files; raises the
    // configuration's or the send's failure.
    void Enviar(const QString& email, const QString& assunto, const QString& mensagem,
                const QStringList& anexosExtras = {});

    std::vector<TKvDFeReport*> RelatoriosDeDocumento() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
