/*
 * Drives a serial port for its device: the settings live in fields, and Conectar turns the port
 * text into a device node, opens it, applies the fields and clears the buffers. Baud, data,
 * parity, stop and handshake setters store a value and call ConfigurarSerial, which does nothing
 * while the port is closed, so settings may be given before or after connecting. SetParamsString
 * reads the settings text mostly through these setters and ParametrosSerial writes it back.
 * Sending and receiving pass straight to fsSerial, except that EnviaString goes through the
 * piece-wise sending of the base class.
 */
#include "printing/device/KvDeviceSerial.h"

#include "platform/os/DispositivosUSB.h"
#include "platform/os/ErroDeCanal.h"
#include "platform/os/PortaSerial.h"
#include "platform/os/Prazo.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvMapaDePortas.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace kalvo {

namespace {
const char letrasDeParidade[] = {'N', 'O', 'E', 'M', 'S'}; // in TKvSerialParity order
const char* const textosDeStop[] = {"1", "1,5", "2"};       // in stop-code order
// Indexed by TKvHandShake, both to write the settings text and to read it; the order must follow
// that enum.
const char* const textosDeHandShake[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};

// The value after a key in the settings text: the "=" is optional and the value ends at the
// first blank. Empty when the key is absent.
QString ValorDaChave(const QString& s, const QString& chave)
{
    // For "BAUD = 19200 DATA=7" and key BAUD the rest is "= 19200 DATA=7"; dropping "=" and blanks
    // leaves "19200 DATA=7", and the cut at the first blank gives "19200".
    const qsizetype i = s.indexOf(chave);
    if (i < 0)
        return {};
    QString resto = s.mid(i + chave.size(), 200).trimmed();
    if (resto.startsWith(u'='))
        resto = resto.mid(1).trimmed();
    for (qsizetype j = 0; j < resto.size(); ++j)
        if (resto.at(j).isSpace())
            return resto.left(j).trimmed();
    return resto;
}

// Text that is not a whole number, which includes the empty text of an absent key, keeps the
// current value instead of turning into 0.
int NumeroOu(const QString& texto, int atual)
{
    bool ok = false;
    const int v = texto.toInt(&ok);
    return ok ? v : atual;
}

QString VerdadeiroOuFalso(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

TKvDeviceSerial::TKvDeviceSerial(TKvDevice& AOwner)
    : TKvDeviceClass(AOwner), fsSerial(std::make_unique<os::PortaSerial>())
{
}

TKvDeviceSerial::~TKvDeviceSerial() = default;

QString TKvDeviceSerial::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceSerial");
}

int TKvDeviceSerial::GetMaxSendBandwidth() const { return fsSerial->LimiteDeBanda(); }
int TKvDeviceSerial::GetTimeOutMilissegundos() const { return fsSerial->TempoLimiteEnvio(); }
void TKvDeviceSerial::SetMaxSendBandwidth(int valor) { fsSerial->DefinirLimiteDeBanda(valor); }
void TKvDeviceSerial::SetTimeOutMilissegundos(int ms) { fsSerial->DefinirTempoLimiteEnvio(ms); }

void TKvDeviceSerial::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    try {
        // Closes whatever an earlier Conectar left open, so connecting twice does not need a
        // Desconectar between.
        Desconectar(true);
        fsSerial->DefinirTempoLimiteEnvio(ATimeOutMilissegundos);
        const QString caminho = CaminhoDaPorta(APorta);
        if (caminho != APorta)
            GravaLog(QStringLiteral("  Dispositivo: %1").arg(caminho));
        // CaminhoDaPorta gives an empty path for names such as COM0. Throwing the channel error
        // here sends that case through the handler below, which closes the port and reports the
        // name the operator typed.
        if (!caminho.startsWith(u'/'))
            throw os::ErroDeCanal(ENOENT, APorta); // a name with no device behind it
        fsSerial->Abrir(os::CaminhoDoNo(caminho));
        // Has to come after Abrir: ConfigurarSerial returns at once on a closed port, and the
        // settings kept in the fields would not reach the device.
        ConfigurarSerial();
        Limpar();
    } catch (const os::ErroDeCanal& e) {
        const QString mensagem = e.naoEncontrado() ? QStringLiteral("Porta %1 não encontrada").arg(APorta) : e.mensagem();
        // The message is built before closing. What DoException raises here is not caught by the
        // next handler, since handlers of one try do not cover each other, so the text gets no
        // "Exception:" prefix.
        Desconectar(true);
        DoException(mensagem);
    } catch (const Exception& e) {
        DoException(QStringLiteral("Exception: %1").arg(e.mensagem()));
    }
}

// Conectar calls this before its first open and again after a failed one, so Fechar has to accept
// a port that is not open.
void TKvDeviceSerial::Desconectar(bool IgnorarErros)
{
    TKvDeviceClass::Desconectar(IgnorarErros);
    fsSerial->Fechar();
}

// Samples the line of the chosen handshake about every 10 ms until it is on or the time runs out.
// With hsNenhum or hsXON_XOFF there is no line to watch and an open port answers true at once. The
// line is read before the deadline is tested, so even a time-out of 0 gets one real reading.
bool TKvDeviceSerial::EmLinha(int ATimeOutMilissegundos)
{
    if (!fsSerial->Aberto())
        return false;
    const os::Prazo prazo(ATimeOutMilissegundos);
    for (;;) {
        bool resposta = true;
        if (fsHandShake == hsRTS_CTS)
            resposta = fsSerial->CTS();
        else if (fsHandShake == hsDTR_DSR)
            resposta = fsSerial->DSR();
        if (resposta || prazo.Vencido())
            return resposta;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TKvDeviceSerial::BytesParaLer()
{
    return fsSerial->BytesEsperando();
}

void TKvDeviceSerial::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceSerial.EnviaString"));
    // The base class cuts the data and calls this once for a piece; the value handed back is the
    // count EnviarBuffer reports, not the size of the piece.
    EnviarEmPedacos(AString, [this](const QByteArray& pedaco) { return fsSerial->EnviarBuffer(pedaco); });
}

void TKvDeviceSerial::EnviaByte(quint8 AByte)
{
    fsSerial->EnviarByte(AByte);
}

QByteArray TKvDeviceSerial::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    return fsSerial->Receber(NumBytes, Terminador, ATimeOutMilissegundos);
}

quint8 TKvDeviceSerial::LeByte(int ATimeOutMilissegundos)
{
    return fsSerial->ReceberByte(ATimeOutMilissegundos);
}

void TKvDeviceSerial::Limpar()
{
    fsSerial->Purgar();
}

void TKvDeviceSerial::ConfigurarSerial()
{
    if (!fsSerial->Aberto())
        return;
    GravaLog(QStringLiteral("  ConfigurarSerial"));
    // Sends the whole set of fields each time, so a single changed setting needs no call of its
    // own.
    fsSerial->Configurar(fsBaud, fsData, fsParity, fsStop, fsSoftFlow, fsHardFlow);
    if (fsHandShake == hsRTS_CTS) {
        GravaLog(QStringLiteral("  Serial.RTS"));
        fsSerial->DefinirRTS(true);
    } else if (fsHandShake == hsDTR_DSR) {
        // Configurar has no argument for DTR/DSR; raising the line here and reading DSR in EmLinha
        // is how this handshake takes effect.
        GravaLog(QStringLiteral("  Serial.DTR"));
        fsSerial->DefinirDTR(true);
    }
}

// Changes the fields without touching an open port. The same defaults stand in the header's
// initialisers and in the comparisons of ParametrosSerial; change them together, or the text will
// leave out a value that is no longer the default.
void TKvDeviceSerial::ValoresPadroes()
{
    fsHardFlow = false;
    fsSoftFlow = false;
    fsHandShake = hsNenhum;
    fsParity = 'N';
    fsData = 8;
    fsBaud = 9600;
    fsStop = 0;
}

// Looks the stored letter up in the table: 'E' sits at index 2, which is pEven.
TKvSerialParity TKvDeviceSerial::Parity() const
{
    for (int i = 0; i < int(sizeof letrasDeParidade); ++i)
        if (letrasDeParidade[i] == fsParity)
            return TKvSerialParity(i);
    return pNone;
}

TKvSerialStop TKvDeviceSerial::Stop() const
{
    return fsStop == 1 ? s1eMeio : fsStop == 2 ? s2 : s1;
}

// A number of the settings: logged, refused outside its range (the old value stays), applied.
void TKvDeviceSerial::AjustarNumero(int& campo, int valor, const char* nome, int minimo, int maximo, const char* usual)
{
    // An unchanged value ends here, with no log line and no reconfiguration of the port.
    if (valor == campo)
        return;
    GravaLog(QStringLiteral("%1(%2)").arg(QLatin1String(nome)).arg(valor));
    // Relies on DoException throwing: SetData(9) fails the range 5 to 8 and must not get as far as
    // the assignment.
    if (valor < minimo || valor > maximo)
        DoException(QStringLiteral("Valor deve estar na faixa de %1 a %2.\nNormalmente os equipamentos Seriais utilizam: %3")
                        .arg(minimo)
                        .arg(maximo)
                        .arg(QLatin1String(usual)));
    campo = valor;
    ConfigurarSerial();
}

void TKvDeviceSerial::SetBaud(int AValue)
{
    AjustarNumero(fsBaud, AValue, "SetBaud", 50, 4000000, "9600");
}

void TKvDeviceSerial::SetData(int AValue)
{
    AjustarNumero(fsData, AValue, "SetData", 5, 8, "7 ou 8");
}

void TKvDeviceSerial::SetParity(TKvSerialParity AValue)
{
    // The range test protects the table index below. Unlike the numeric settings, a value outside
    // the enum is ignored without an error.
    if (AValue == Parity() || AValue < pNone || AValue > pSpace)
        return;
    GravaLog(QStringLiteral("SetParity(%1)").arg(NomeDaParidade(AValue)));
    fsParity = letrasDeParidade[AValue];
    ConfigurarSerial();
}

void TKvDeviceSerial::SetStop(TKvSerialStop AValue)
{
    if (AValue == Stop() || AValue < s1 || AValue > s2)
        return;
    GravaLog(QStringLiteral("SetStop(%1)").arg(NomeDoStop(AValue)));
    // The enum ordinal is the stored code: s1eMeio is kept as 1, s2 as 2.
    fsStop = int(AValue);
    ConfigurarSerial();
}

// Sets both flow flags from the handshake, so at most one is on afterwards. There is no test for
// an equal value: repeating the call configures an open port again.
void TKvDeviceSerial::SetHandShake(TKvHandShake AValue)
{
    GravaLog(QStringLiteral("SetHandShake(%1)").arg(NomeDoHandShake(AValue)));
    fsHardFlow = AValue == hsRTS_CTS;
    fsSoftFlow = AValue == hsXON_XOFF;
    fsHandShake = AValue;
    ConfigurarSerial();
}

// The flow flags only move the handshake; the port takes it at its next configuration.
void TKvDeviceSerial::FixarFluxo(bool ligar, TKvHandShake fluxo, const char* nome)
{
    GravaLog(QStringLiteral("%1(%2)").arg(QLatin1String(nome), VerdadeiroOuFalso(ligar)));
    // Turning a flow off clears the handshake just when it is that flow, so SetSoftFlow(false)
    // leaves hsRTS_CTS in place.
    if (ligar)
        fsHandShake = fluxo;
    else if (fsHandShake == fluxo)
        fsHandShake = hsNenhum;
}

void TKvDeviceSerial::SetHardFlow(bool AValue)
{
    FixarFluxo(AValue, hsRTS_CTS, "SetHardFlow");
}

void TKvDeviceSerial::SetSoftFlow(bool AValue)
{
    FixarFluxo(AValue, hsXON_XOFF, "SetSoftFlow");
}

// With ApenasExcecoes, defaults are left out: 19200 baud with even parity gives "BAUD=19200
// PARITY=E". Without it the settings that carry a value are written too, but a bare flag still
// appears only when on, because its mere presence means on.
QString TKvDeviceSerial::ParametrosSerial(bool ApenasExcecoes) const
{
    const TKvDevice& dono = Owner();
    struct Palavra {
        const char* chave; // with "=" when it carries a value
        QString valor;
        bool diferente;    // differs from the default (for a bare flag: is on)
        bool bandeira;
    };
    // The keys must stay the ones SetParamsString looks for.
    const Palavra palavras[] = {
        {"BAUD=", QString::number(fsBaud), fsBaud != 9600, false},
        {"DATA=", QString::number(fsData), fsData != 8, false},
        {"PARITY=", QString(QLatin1Char(fsParity)), fsParity != 'N', false},
        {"STOP=", QLatin1String(textosDeStop[Stop()]), fsStop != 0, false},
        {"HANDSHAKE=", QLatin1String(textosDeHandShake[fsHandShake]), fsHandShake != hsNenhum, false},
        {"HARDFLOW", {}, fsHardFlow, true},
        {"SOFTFLOW", {}, fsSoftFlow, true},
        {"MAXBANDWIDTH=", QString::number(dono.MaxBandwidth()), dono.MaxBandwidth() > 0, false},
        {"SENDBYTESCOUNT=", QString::number(dono.SendBytesCount()), dono.SendBytesCount() > 0, false},
        {"SENDBYTESINTERVAL=", QString::number(dono.SendBytesInterval()), dono.SendBytesInterval() > 0, false},
    };
    QString texto;
    for (const auto& p : palavras)
        if (p.diferente || (!ApenasExcecoes && !p.bandeira))
            texto += u' ' + QLatin1String(p.chave) + p.valor;
    texto = texto.trimmed();
    GravaLog(QStringLiteral("  DeviceToString: %1").arg(texto));
    return texto;
}

void TKvDeviceSerial::SetParamsString(const QString& AValue)
{
    GravaLog(QStringLiteral("SetParamsString(%1)").arg(AValue));
    // Starting from the defaults makes an absent serial key mean its default, not the value of the
    // previous text.
    ValoresPadroes();
    const QString s = AValue.toUpper().trimmed();
    const auto valor = [&s](const char* chave) { return ValorDaChave(s, QLatin1String(chave)); };

    SetBaud(NumeroOu(valor("BAUD"), fsBaud));

    const QString paridade = valor("PARITY");
    // Just the first letter counts, so "PARITY=EVEN" stores 'E'. An unknown letter leaves the
    // default 'N'.
    if (!paridade.isEmpty() && QStringLiteral("EMNOS").contains(paridade.at(0)))
        fsParity = char(paridade.at(0).toLatin1());

    SetData(NumeroOu(valor("DATA"), fsData));

    const QString stop = valor("STOP");
    // The match is exact and the half uses a comma: "1,5" gives s1eMeio, while an unlisted text
    // leaves one stop bit.
    for (int i = 0; i < 3; ++i)
        if (stop == QLatin1String(textosDeStop[i]))
            SetStop(TKvSerialStop(i));

    // The presence of the word is enough. The second call, when SOFTFLOW is absent, does not undo
    // a handshake the first one set.
    SetHardFlow(s.contains(QLatin1String("HARDFLOW")));
    SetSoftFlow(s.contains(QLatin1String("SOFTFLOW")));

    // Read after the flags so that an explicit handshake wins: "HARDFLOW HANDSHAKE=DTR/DSR" ends
    // as hsDTR_DSR.
    const QString handShake = valor("HANDSHAKE");
    for (int i = hsXON_XOFF; i <= hsDTR_DSR; ++i)
        if (handShake == QLatin1String(textosDeHandShake[i]))
            SetHandShake(TKvHandShake(i));

    // These three belong to the owner and ValoresPadroes does not reset them; an absent key keeps
    // the owner's present value.
    TKvDevice& dono = Owner();
    dono.SetMaxBandwidth(NumeroOu(valor("MAXBANDWIDTH"), dono.MaxBandwidth()));
    dono.SetSendBytesCount(NumeroOu(valor("SENDBYTESCOUNT"), dono.SendBytesCount()));
    dono.SetSendBytesInterval(NumeroOu(valor("SENDBYTESINTERVAL"), dono.SendBytesInterval()));
}

void TKvDeviceSerial::AcharPortasSeriais(QStringList& AStringList, int UltimaPorta)
{
    GravaLog(QStringLiteral("AcharPortasSeriais(%1)").arg(UltimaPorta));
    static const QStringList familias{QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")};
    AStringList << os::ProcurarPortasSeriais(QStringLiteral("/dev"), familias, UltimaPorta);
}

} // namespace kalvo
