// The WhatsApp dialogs over the shell's own dialogs.

#include "admin/telas/uDialogosWhatsApp.h"

#include "dfe/codes/KvDFeUtil.h"
#include "shell/uDialogo.h"

#include <QFileInfo>

namespace kalvo {

// The dialog level is picked by position: e.Nivel 0 gives tdInfo, 1 tdAviso and 2 tdSucesso. The
// table must therefore keep the order and the size of the phone levels, and change with them.
void TDialogosWhatsApp::ValidarFoneDigitado(const QString& aTexto, TEstadoCampo& aEstado)
{
    const TEstadoFone e = TWhatsApp::EstadoDoFoneDigitado(aTexto);
    static constexpr TTipoDialogo kNivel[] = {tdInfo, tdAviso, tdSucesso};
    aEstado.Texto = e.Texto;
    aEstado.Nivel = kNivel[int(e.Nivel)];
    aEstado.Libera = e.Libera;
}

// An empty result means the dialog was cancelled or no digit was left, and PerguntarEEnviar treats
// both as giving up. The field takes 13 digits at most, and ApenasDigitos still filters the value
// on return.
QString TDialogosWhatsApp::PedirNumero(const QString& aTitulo, const QString& aSugestao, const QString& aContexto)
{
    QString valor = TWhatsApp::SugestaoDoNumero(aSugestao);
    TOpcoesPedirTexto o;
    o.destaque = aContexto;
    o.tamanhoMaximo = 13;
    o.soDigitos = true;
    o.validar = &TDialogosWhatsApp::ValidarFoneDigitado;
    o.botaoOk = QStringLiteral("Enviar");
    if (!PedirTexto(aTitulo, QStringLiteral("WhatsApp do cliente"), valor, o))
        return {};
    return ApenasDigitos(valor);
}

// False covers two cases: the operator gave no number, which ends silently, or the queue refused
// the message, which shows the reason first. Callers need no warning of their own.
bool TDialogosWhatsApp::PerguntarEEnviar(const QString& aTitulo, const QString& aSugestaoFone, const QString& aMensagem,
                                         const QString& aAnexo, const QString& aOrigem, const QString& aNomeCliente,
                                         const QString& aEmpresa)
{
    const QString fone = PedirNumero(aTitulo, aSugestaoFone, aNomeCliente.trimmed());
    if (fone.isEmpty())
        return false;
    // Queueing goes on without the program: the row waits for it.
    GarantirServidor();
    // Being queued without the program running also counts as success, which is why the result of
    // GarantirServidor is not looked at above.
    const TWhatsResultado r = TWhatsApp::Enviar(fone, aMensagem, aAnexo, aOrigem, aNomeCliente, aEmpresa);
    if (r == TWhatsResultado::wrEnfileirada || r == TWhatsResultado::wrEnfileiradaSemServidor)
        return true;
    MostrarAviso(aTitulo, TWhatsApp::DescreverResultado(r));
    return false;
}

// Only answers 0 and 1 lead to a document going out; whatever else Escolher returns falls through
// to ddCancelar. The numbers follow the order of the captions, so both must change together.
TDestinoDocumento TDialogosWhatsApp::PerguntarDestino(const QString& aTitulo, const QString& aPergunta)
{
    TOpcoesEscolher o;
    o.padrao = 0;
    o.nota = QStringLiteral("Imprimir sai na impressora do caixa, como de costume; o Falabox manda o documento em PDF "
                            "para o WhatsApp do cliente.");
    const int escolha = Escolher(aTitulo, aPergunta,
                                 {QStringLiteral("Imprimir"), QStringLiteral("Enviar pelo Falabox"), QStringLiteral("Cancelar")}, o);
    if (escolha == 0)
        return TDestinoDocumento::ddImprimir;
    if (escolha == 1)
        return TDestinoDocumento::ddWhatsApp;
    return TDestinoDocumento::ddCancelar;
}

// IniciarServidor is tried only when the program is not already active, and the warning appears
// only when both fail.
bool TDialogosWhatsApp::GarantirServidor()
{
    if (TWhatsApp::ServidorAtivo())
        return true;
    if (TWhatsApp::IniciarServidor())
        return true;
    MostrarAviso(QStringLiteral("WhatsApp"), QStringLiteral("O Falabox não foi encontrado nesta instalação.\n\n"
                                                            "Esperado em:\n%1\n\n"
                                                            "As mensagens ficam na fila até ele ser instalado.")
                                                 .arg(TWhatsApp::CaminhoServidor()));
    return false;
}

} // namespace kalvo
