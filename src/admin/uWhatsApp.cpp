// Numbers, the messaging program's process and the queue of WhatsApp messages.

#include "admin/uWhatsApp.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "data/services/uMensagemZap.h"
#include "dfe/codes/KvDFeUtil.h"
#include "platform/os/ObjetoNomeado.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kalvo {

namespace {

// One text for the whole process: Enviar clears it and fills it on failure, DescreverResultado and
// UltimaFalhaWhatsApp read it. A result must be described before the next Enviar, which would wipe
// the reason.
QString& Falha()
{
    static QString texto;
    return texto;
}

// An environment whose NaCopia was left empty counts as not working on the copy; calling an empty
// std::function would throw.
bool NaCopia() { return AmbienteWhatsApp().NaCopia && AmbienteWhatsApp().NaCopia(); }

// NOME and EMPRESA of the queue row.
constexpr int kLarguraNome = 50;

} // namespace

// Built on first use with the real operations and handed out by reference, so a function or name
// replaced here is what the next call uses. NomeServidor is left out of the list and keeps its
// default.
TAmbienteWhatsApp& AmbienteWhatsApp()
{
    static TAmbienteWhatsApp ambiente{
        [](const QString& programa, const QString& pasta) { return QProcess::startDetached(programa, {}, pasta); },
        [](const QUrl& endereco) { return QDesktopServices::openUrl(endereco); },
        [] { return TModoLocal::NaCopia(); },
    };
    return ambiente;
}

const QString& UltimaFalhaWhatsApp() { return Falha(); }

bool TWhatsApp::ServidorAtivo() { return ObjetoNomeadoExiste(AmbienteWhatsApp().NomeServidor); }

QString TWhatsApp::CaminhoServidor() { return QDir(PastaDoPrograma()).filePath(QStringLiteral("Falabox/Falabox")); }

// The answer rests on the file alone: False when it is not there, True once the start was asked
// for, whatever the start itself answered. The program's own folder becomes its working folder.
bool TWhatsApp::IniciarServidor()
{
    const QString caminho = CaminhoServidor();
    if (!QFileInfo::exists(caminho))
        return false;
    if (AmbienteWhatsApp().IniciarPrograma)
        AmbienteWhatsApp().IniciarPrograma(caminho, QFileInfo(caminho).absolutePath());
    return true;
}

QString TWhatsApp::NormalizarFone(const QString& aFone)
{
    QString d = ApenasDigitos(aFone);
    // Ten or eleven digits are area code and number, so the country code goes in front: "(48)
    // 99999-8888" gives 11 digits, then 13 with "55". The length decides and not a leading "55",
    // since 55 is an area code too and such a number still needs the prefix.
    if (d.size() == 10 || d.size() == 11)
        d.prepend(QStringLiteral("55"));
    // Any other length, or 12 or 13 digits with another country code, ends in the empty text that
    // FoneValido, Enviar and EnderecoClickToChat take as a bad number.
    if ((d.size() == 12 || d.size() == 13) && d.startsWith(QStringLiteral("55")))
        return d + QString::fromLatin1(kSufixoWhatsApp);
    return {};
}

bool TWhatsApp::FoneValido(const QString& aFone) { return !NormalizarFone(aFone).isEmpty(); }

TWhatsResultado TWhatsApp::Enviar(const QString& aFone, const QString& aMensagem, const QString& aAnexo,
                                  const QString& aOrigem, const QString& aNomeCliente, const QString& aEmpresa)
{
    Falha().clear();
    const QString endereco = NormalizarFone(aFone);
    if (endereco.isEmpty())
        return TWhatsResultado::wrNumeroInvalido;
    const QString sufixo = QString::fromLatin1(kSufixoWhatsApp);
    // The queue gets the number without country code and suffix: of 13 digits plus suffix, the
    // first 2 are skipped and 11 remain, as "48999998888".
    const QString numero = endereco.mid(2, endereco.size() - 2 - sufixo.size());
    try {
        if (!Dados)
            throw Exception(QStringLiteral("o módulo de dados não está aberto"));
        // The names are cut to their columns: a long legal name must not fail the insert.
        Dados->InsereMensagemZap(aAnexo, numero, aMensagem, QString(), aNomeCliente.left(kLarguraNome),
                                 aEmpresa.left(kLarguraNome), aOrigem);
    } catch (const Exception& e) {
        Falha() = NomeDaClasse(e) + QStringLiteral(": ") + MensagemDaExcecao(e);
        return TWhatsResultado::wrErro;
    }
    // The row is already stored here, so a closed server changes the result and its text, not the
    // queueing.
    if (NaCopia() || !ServidorAtivo())
        return TWhatsResultado::wrEnfileiradaSemServidor;
    return TWhatsResultado::wrEnfileirada;
}

QString TWhatsApp::DescreverResultado(TWhatsResultado aResultado)
{
    switch (aResultado) {
    case TWhatsResultado::wrEnfileirada:
        return QStringLiteral("Mensagem na fila do Falabox - deve sair em instantes.");
    case TWhatsResultado::wrEnfileiradaSemServidor:
        // Asked again, because the result value does not tell which of the two reasons held in
        // Enviar.
        if (NaCopia())
            return QStringLiteral("Mensagem gravada na fila: ela sai quando o servidor voltar.");
        return QStringLiteral("Mensagem gravada na fila, mas o Falabox não está aberto.\n"
                              "Ela será enviada assim que ele for iniciado.");
    case TWhatsResultado::wrNumeroInvalido:
        return QStringLiteral("Número inválido. Informe DDD + número (ex.: 48999998888).");
    case TWhatsResultado::wrErro:
        break;
    }
    QString t = QStringLiteral("Não foi possível gravar a mensagem na fila.");
    if (!Falha().isEmpty())
        t += QStringLiteral("\n\nMotivo: ") + Falha();
    return t;
}

QString TWhatsApp::SugestaoDoNumero(const QString& aSugestao)
{
    const QString d = ApenasDigitos(aSugestao);
    return d.startsWith(QStringLiteral("55")) ? d.mid(2) : d;
}

TEstadoFone TWhatsApp::EstadoDoFoneDigitado(const QString& aTexto)
{
    const QString d = ApenasDigitos(aTexto);
    if (d.isEmpty())
        return {QStringLiteral("Informe o DDD e o número, somente números."), TNivelFone::nfInfo, false};
    if (!FoneValido(d))
        return {QStringLiteral("Número incompleto - ex.: 48999998888"), TNivelFone::nfAviso, false};
    // From here on the number is good and Libera is True whatever the server's state, since the
    // queue takes the message anyway. Only text and level differ.
    if (NaCopia())
        return {QStringLiteral("Sem o servidor - entra na fila e sai quando ele voltar."), TNivelFone::nfAviso, true};
    if (ServidorAtivo())
        return {QStringLiteral("Falabox conectado - a mensagem sai em instantes."), TNivelFone::nfSucesso, true};
    return {QStringLiteral("Falabox fechado - entra na fila e sai quando abrir."), TNivelFone::nfAviso, true};
}

QString TWhatsApp::EnderecoClickToChat(const QString& aFone, const QString& aMensagem)
{
    const QString endereco = NormalizarFone(aFone);
    if (endereco.isEmpty())
        return {};
    // The suffix goes but the "55" stays, unlike in the number that Enviar stores.
    const QString digitos = endereco.left(endereco.size() - int(qstrlen(kSufixoWhatsApp)));
    return QStringLiteral("https://api.whatsapp.com/send?phone=") + digitos + QStringLiteral("&text=")
        + QString::fromLatin1(QUrl::toPercentEncoding(aMensagem));
}

bool TWhatsApp::AbrirNoWhatsAppDoOperador(const QString& aFone, const QString& aMensagem)
{
    const QString endereco = EnderecoClickToChat(aFone, aMensagem);
    if (endereco.isEmpty())
        return false;
    // The text is percent-encoded by now, so it is read as encoded; taking it as plain text could
    // change the escapes. The True below means that the address could be built, not that a browser
    // opened.
    if (AmbienteWhatsApp().AbrirEndereco)
        AmbienteWhatsApp().AbrirEndereco(QUrl::fromEncoded(endereco.toLatin1(), QUrl::StrictMode));
    return true;
}

QString TWhatsApp::AssinaturaMembro() { return QStringLiteral("FX-5A1C-7E29-B04D"); }

} // namespace kalvo
