#pragma once

#include "admin/uWhatsApp.h"

#include <QString>

namespace kalvo {

struct TEstadoCampo;

// The operator's side of the WhatsApp queue: the number dialog, print-or-send, and making
// sure the messaging program runs. The rules are TWhatsApp's.
class TDialogosWhatsApp {
public:
    TDialogosWhatsApp() = delete;

    // The number field's validator: fills the line under the field on every change.
    static void ValidarFoneDigitado(const QString& aTexto, TEstadoCampo& aEstado);
    // The digits typed, or empty when cancelled.
    static QString PedirNumero(const QString& aTitulo, const QString& aSugestao, const QString& aContexto);
    // Asks the number, starts the messaging program when needed and queues; True when queued.
    static bool PerguntarEEnviar(const QString& aTitulo, const QString& aSugestaoFone, const QString& aMensagem,
                                 const QString& aAnexo, const QString& aOrigem, const QString& aNomeCliente,
                                 const QString& aEmpresa);
    static TDestinoDocumento PerguntarDestino(const QString& aTitulo, const QString& aPergunta);
    // The messaging program runs or was started; warns when it is not installed.
    static bool GarantirServidor();
};

} // namespace kalvo
