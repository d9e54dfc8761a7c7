#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace kalvo {

// Outcome of queueing one message for the messaging program.
enum class TWhatsResultado { wrEnfileirada, wrEnfileiradaSemServidor, wrNumeroInvalido, wrErro };

// Where a document goes: the receipt printer, the customer's WhatsApp, or nowhere.
enum class TDestinoDocumento { ddImprimir, ddWhatsApp, ddCancelar };

// What the number field says of the digits typed (the dialog maps it onto its field state).
enum class TNivelFone { nfInfo, nfAviso, nfSucesso };
struct TEstadoFone {
    QString Texto;
    TNivelFone Nivel = TNivelFone::nfInfo;
    bool Libera = false;
};

// Stand-ins for tests: starting a program detached in a folder, opening an address in the
// browser, whether this computer works on its copy, and the name the messaging program holds.
struct TAmbienteWhatsApp {
    std::function<bool(const QString& programa, const QString& pasta)> IniciarPrograma;
    std::function<bool(const QUrl& endereco)> AbrirEndereco;
    std::function<bool()> NaCopia;
    QString NomeServidor = QStringLiteral("Falabox");
};
TAmbienteWhatsApp& AmbienteWhatsApp();

// The last queueing failure (class name, ": ", message); cleared by every Enviar.
const QString& UltimaFalhaWhatsApp();

// The WhatsApp side of the messaging program: numbers, its process and the queue. Class
// operations only; the dialogs are in the screen library (TDialogosWhatsApp).
class TWhatsApp {
public:
    TWhatsApp() = delete;

    static bool ServidorAtivo();
    static QString CaminhoServidor();
    // Starts the messaging program when it is installed; False when it is not.
    static bool IniciarServidor();

    // The chat address of a number ("55", area code and number, the contact suffix), or empty.
    static QString NormalizarFone(const QString& aFone);
    static bool FoneValido(const QString& aFone);

    static TWhatsResultado Enviar(const QString& aFone, const QString& aMensagem, const QString& aAnexo,
                                  const QString& aOrigem, const QString& aNomeCliente, const QString& aEmpresa);
    static QString DescreverResultado(TWhatsResultado aResultado);

    // What the number dialog opens on: the suggestion's digits without a leading "55".
    static QString SugestaoDoNumero(const QString& aSugestao);
    // The validator's verdict on the digits typed.
    static TEstadoFone EstadoDoFoneDigitado(const QString& aTexto);

    // WhatsApp's click-to-chat page for the number with the text filled in; empty for a bad number.
    static QString EnderecoClickToChat(const QString& aFone, const QString& aMensagem);
    static bool AbrirNoWhatsAppDoOperador(const QString& aFone, const QString& aMensagem);

    static QString AssinaturaMembro();
};

} // namespace kalvo
