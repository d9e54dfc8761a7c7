// The token's session logged in, the logins this process holds, and the operator's texts of
// what the token answers.

#include "dfe/crypto/KvDFeToken.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeTokenInterno.h"

#include <QCoreApplication>
#include <QThread>

namespace kalvo {

using namespace pkcs11;

namespace {

// Reads the flags from the slot again, because the token's PIN warnings can change with each
// attempt. When the token cannot be read the caller keeps `antes`, the last flags it knew; zero
// flags would look like a token with nothing to warn about.
CK_FLAGS FlagsAgora(CK_FUNCTION_LIST* f, CK_SLOT_ID slot, CK_FLAGS antes)
{
    CK_TOKEN_INFO info{};
    return f->C_GetTokenInfo(slot, &info) == CKR_OK ? info.flags : antes;
}

// The results that speak of the PIN itself. After one of these Logar moves on to its next source
// of a PIN; after another failure it throws at once.
bool PinErrado(CK_RV rv) { return rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE; }

// Logar asks for a PIN only from the application's own thread. Without an application object the
// answer is false, so no question is put there either.
bool NaTelaPrincipal()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString TextoDasTentativas(CK_FLAGS flags)
{
    const QString t = TentativasDoToken(flags);
    return t.isEmpty() ? QStringLiteral("O token não informa quantas tentativas restam.") : t;
}

} // namespace

namespace pkcs11 {

// Guards Logins(). SoltarLogin takes it by itself and the mutex is not recursive, so calling that
// function with the lock held would deadlock.
std::mutex& TravaDosLogins()
{
    static std::mutex m;
    return m;
}
QHash<QString, Login>& Logins()
{
    static QHash<QString, Login> l;
    return l;
}

// PKCS#11 shares the login among all of a process's sessions on a token, so a session just opened
// may already be logged in. Public and security officer states count as not logged in, and so does
// a failed query.
bool SessaoLogada(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s)
{
    CK_SESSION_INFO info{};
    return f->C_GetSessionInfo(s, &info) == CKR_OK
        && (info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS);
}

CK_RV Entrar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, const QByteArray& pin)
{
    // An empty PIN goes as a null pointer with length 0, the PKCS#11 way of asking a token with
    // its own PIN entry to collect it.
    CK_UTF8CHAR_PTR p = pin.isEmpty() ? nullptr : reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.constData()));
    const CK_RV rv = f->C_Login(s, CKU_USER, p, CK_ULONG(pin.size()));
    // The login belongs to the whole process, so finding it already made serves the caller as well
    // as making it.
    return rv == CKR_USER_ALREADY_LOGGED_IN ? CKR_OK : rv;
}

// One key's use of its token's login ended: the last one logs out (when the login was ours).
void SoltarLogin(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE sessao, const QString& identidade)
{
    std::lock_guard<std::mutex> l(TravaDosLogins());
    auto it = Logins().find(identidade);
    if (it == Logins().end())
        return;
    // With two keys in use the first call leaves 1 and stops here; the second reaches 0 and goes
    // on to end the login.
    if (--it->usos > 0)
        return;
    // C_Logout ends the login for all the process's sessions on the token, hence the wait for the
    // last key, and a login made by someone else is left standing. The session passed must still
    // be open.
    if (it->nosso && sessao != CK_INVALID_HANDLE)
        f->C_Logout(sessao);
    Logins().erase(it);
}

// Logs the session in when the token needs it; `usado` receives the PIN that logged in.
void Logar(CK_FUNCTION_LIST* f, const Token& t, CK_SESSION_HANDLE s, const QByteArray& pinSalvo,
           const QString& certificado, bool& pinRecusado, PinLimpo& usado)
{
    // Returning here leaves `usado` empty, so an empty `usado` does not mean failure: no PIN was
    // needed.
    if (!(t.info.flags & CKF_LOGIN_REQUIRED) || SessaoLogada(f, s))
        return;
    // The flags in `t` date from when the token was listed; the PIN may have been locked since.
    CK_FLAGS flags = FlagsAgora(f, t.slot, t.info.flags);
    if (flags & CKF_USER_PIN_LOCKED)
        throw EKvDFeException(MensagemDoToken(CKR_PIN_LOCKED, flags, true));
    const QString token = QStringLiteral("token ") + Aspas(t.rotulo);
    // A PIN pad: the token asks the person itself.
    if (flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        // Nothing is put in `usado` here, since the PIN never passes through this process.
        const CK_RV rv = Entrar(f, s, {});
        if (rv != CKR_OK)
            throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
        return;
    }
    // Either warning holds back the automatic attempts, with the stored password and with the
    // remembered PIN alike; what is left is a PIN the operator types for this login.
    const bool poucas = flags & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY);
    QString motivo;
    if (!pinSalvo.isEmpty()) {
        // Asked before the token is touched, because a wrong PIN costs an attempt. The record goes
        // by `proprio`, so it still applies when the token is plugged in elsewhere.
        if (RecusadoAntes(t.proprio, pinSalvo)) {
            pinRecusado = true;
            motivo = QStringLiteral("A senha do certificado gravada na Central já foi recusada pelo ") + token
                   + QStringLiteral(": corrija-a na Central (cada PIN errado aproxima o bloqueio do token).");
        } else if (poucas) {
            motivo = QStringLiteral("O ") + token + QStringLiteral(" avisa que restam poucas tentativas de PIN: a senha "
                                                                   "gravada na Central não é tentada sozinha. ")
                   + TentativasDoToken(flags);
        } else {
            const CK_RV rv = Entrar(f, s, pinSalvo);
            if (rv == CKR_OK) {
                AnotarRecusa(t.proprio, pinSalvo, false);
                usado.b = pinSalvo;
                return;
            }
            // Failures that say nothing about the PIN, such as a token pulled out, leave before
            // AnotarRecusa; otherwise a good password would be recorded as refused.
            if (!PinErrado(rv))
                throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
            pinRecusado = true;
            AnotarRecusa(t.proprio, pinSalvo, true);
            // This refusal may have been the one that locked the PIN, and then neither the
            // remembered PIN nor the operator is tried.
            flags = FlagsAgora(f, t.slot, flags);
            if (flags & CKF_USER_PIN_LOCKED)
                throw EKvDFeException(MensagemDoToken(CKR_PIN_LOCKED, flags, true));
            motivo = MensagemDoToken(rv, flags, true)
                   + QStringLiteral(" A senha do certificado gravada na Central não é o PIN do ") + token
                   + QStringLiteral(" e não será tentada de novo: corrija-a na Central.");
        }
    }
    // The PIN typed before in this process, while the token does not warn.
    if (auto it = PinsDigitados().find(t.proprio); it != PinsDigitados().end() && !poucas) {
        PinLimpo pin(it->Valor());
        const CK_RV rv = Entrar(f, s, pin.b);
        if (rv == CKR_OK) {
            // QByteArray shares its buffer, so when `pin` is destroyed it finds the bytes still in
            // use and leaves the wiping to `usado`.
            usado.b = pin.b;
            return;
        }
        // Forgotten on any failure, wrong PIN or not, so the next login does not offer it again by
        // itself.
        PinsDigitados().erase(it);
        if (!PinErrado(rv))
            throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
        flags = FlagsAgora(f, t.slot, flags);
        motivo = MensagemDoToken(rv, flags, true);
    }
    // Still empty only when there was no stored password and no remembered PIN was tried.
    if (motivo.isEmpty())
        motivo = QStringLiteral("O ") + token + QStringLiteral(" pede o PIN do certificado, que a Central não tem.");
    const TLigacoesToken& ligacoes = LigacoesToken();
    // With nobody to ask, the login ends in an exception: the short request for a PIN when none
    // was stored and nothing warns against trying, `motivo` otherwise. `pinRecusado` is read here
    // without always having been set above, so the caller must initialise it.
    if (!ligacoes.PedirPin || !NaTelaPrincipal()) {
        if (pinSalvo.isEmpty() && !pinRecusado && !poucas)
            throw EKvDFeException(QStringLiteral("O ") + token
                                  + QStringLiteral(" pede o PIN do certificado: informe-o como senha do certificado."));
        throw EKvDFeException(motivo);
    }
    TPedidoDePin pedido{t.rotulo, certificado, motivo, TextoDasTentativas(flags)};
    PinLimpo digitado;
    // An empty answer is treated like a cancelled one; passed on, Entrar would turn it into the
    // null PIN meant for PIN pads.
    if (!ligacoes.PedirPin(pedido, digitado.b) || digitado.b.isEmpty())
        throw EKvDFeException(QStringLiteral("O PIN do ") + token + QStringLiteral(" não foi informado: a nota não foi "
                                                                                   "assinada. ")
                              + motivo);
    // A typed PIN gets a single attempt: a refusal throws, and only an accepted PIN is remembered
    // for later logins.
    const CK_RV rv = Entrar(f, s, digitado.b);
    if (rv != CKR_OK)
        throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
    PinsDigitados()[t.proprio].Definir(digitado.b);
    usado.b = digitado.b;
}

} // namespace pkcs11

TLigacoesToken& LigacoesToken()
{
    static TLigacoesToken l;
    return l;
}

QString TentativasDoToken(unsigned long flagsDoToken)
{
    // Tested first because a token may raise both flags, and the last attempt is the warning that
    // matters more.
    if (flagsDoToken & CKF_USER_PIN_FINAL_TRY)
        return QStringLiteral("Resta uma só tentativa antes de o token bloquear o PIN.");
    if (flagsDoToken & CKF_USER_PIN_COUNT_LOW)
        return QStringLiteral("O token avisa que restam poucas tentativas antes de bloquear o PIN.");
    return {};
}

// `flagsDoToken` should be read after the failed call, as the text on remaining attempts comes
// from it. `login` only chooses between the two general texts at the end.
QString MensagemDoToken(unsigned long resultado, unsigned long flagsDoToken, bool login)
{
    const QString bloqueado = QStringLiteral("O cartão não pode ser acessado porque o número máximo de tentativas de "
                                             "entrada de PIN foi atingido");
    switch (resultado) {
    case CKR_PIN_INCORRECT:
    case CKR_PIN_INVALID:
    case CKR_PIN_LEN_RANGE: {
        // A wrong PIN together with the locked flag means no attempts remain, so the operator is
        // sent to unlock it rather than to try again.
        if (flagsDoToken & CKF_USER_PIN_LOCKED)
            return bloqueado + QStringLiteral(": desbloqueie o PIN com o PUK no programa do fabricante do token.");
        QString r = QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
        return r + u' ' + TextoDasTentativas(flagsDoToken);
    }
    case CKR_PIN_LOCKED:
        return bloqueado + QStringLiteral(": desbloqueie o PIN com o PUK no programa do fabricante do token.");
    case CKR_PIN_EXPIRED:
        return QStringLiteral("O PIN do token expirou: troque-o no programa do fabricante do token.");
    case CKR_USER_NOT_LOGGED_IN:
        return QStringLiteral("O token recusou a assinatura sem o PIN: informe o PIN como senha do certificado.");
    default:
        break;
    }
    // Comes after the switch, so the PIN results keep their own texts and only the remaining codes
    // are tested for a removed token.
    if (Removido(resultado))
        return QStringLiteral("O token do certificado foi retirado deste computador: conecte-o de novo e repita a "
                              "operação.");
    return login ? QStringLiteral("Falha ao Definir PIN do Certificado. Erro: ") + Hexa8(resultado)
                 : QStringLiteral("Falha ao assinar com a chave do token. Erro: ") + Hexa8(resultado);
}

} // namespace kalvo
