// The receipt printer: its dialect, port and settings, activation and the printer log.
#include "printing/posprinter/KvPosPrinter.h"

#include "base/Cp1252.h"
#include "printing/device/KvLogDispositivo.h"
#include "printing/device/KvWinUSBDevice.h"
#include "printing/posprinter/KvEscBematech.h"
#include "printing/posprinter/KvEscCustomPos.h"
#include "printing/posprinter/KvEscDaruma.h"
#include "printing/posprinter/KvEscDiebold.h"
#include "printing/posprinter/KvEscElgin.h"
#include "printing/posprinter/KvEscEpsonP2.h"
#include "printing/posprinter/KvEscGPrinter.h"
#include "printing/posprinter/KvEscPosEpson.h"
#include "printing/posprinter/KvEscPosStar.h"
#include "printing/posprinter/KvEscZJiang.h"
#include "printing/posprinter/KvPosCheque.h"
#include "printing/posprinter/KvPosPrinterInterno.h"
#include "printing/posprinter/KvPosTags.h"

#include <QDateTime>

namespace kalvo {

namespace {
// Uses the base class itself as the dialect, so this model adds no commands of its own.
std::unique_ptr<TKvPosPrinterClass> TextoPuro(TKvPosPrinter& p)
{
    auto d = std::make_unique<TKvPosPrinterClass>(p);
    // a plain-text printer keeps the same columns in every font
    d->RazaoColunaFonte = {1.0, 1.0};
    return d;
}

// The dialect of each model; a model missing here cannot be chosen yet.
struct Dialeto {
    TKvPosPrinterModelo modelo;
    // Gives a new dialect bound to that printer; the caller owns it.
    std::unique_ptr<TKvPosPrinterClass> (*criar)(TKvPosPrinter&);
};

// Gives each dialect class a function of the one signature the table can hold.
template <class T>
std::unique_ptr<TKvPosPrinterClass> Criar(TKvPosPrinter& p)
{
    return std::make_unique<T>(p);
}

// A model without a row is refused by SetModelo and passed over by the USB detection. ppExterno
// has none because its dialect comes from SetModeloExterno.
const Dialeto dialetos[] = {
    {ppTexto, TextoPuro},
    {ppEscPosEpson, Criar<TKvEscPosEpson>},
    {ppEscBematech, Criar<TKvEscBematech>},
    {ppEscDaruma, Criar<TKvEscDaruma>},
    {ppEscVox, Criar<TKvEscElgin>},
    {ppEscDiebold, Criar<TKvEscDiebold>},
    {ppEscEpsonP2, Criar<TKvEscEpsonP2>},
    {ppCustomPos, Criar<TKvEscCustomPos>},
    {ppEscPosStar, Criar<TKvEscPosStar>},
    {ppEscZJiang, Criar<TKvEscZJiang>},
    {ppEscGPrinter, Criar<TKvEscGPrinter>},
};

// Null for a model without a row; InstalarDialeto does not test for it, so its callers must check
// first.
const Dialeto* AcharDialeto(TKvPosPrinterModelo modelo)
{
    for (const auto& d : dialetos)
        if (d.modelo == modelo)
            return &d;
    return nullptr;
}

QByteArray Linha80()
{
    return QByteArray(80, '-');
}
} // namespace

TKvPosPrinter::TKvPosPrinter(QObject* AOwner)
    : QObject(AOwner), d(std::make_unique<Dados>(*this)), fPosCheques(std::make_unique<TKvPosCheques>())
{
    d->device->setObjectName(QStringLiteral("KvDevice"));
    d->device->SetTimeOutMilissegundos(300);
    d->device->WinUSB().SetHardwareType(htPOSPrinter);
    // Installed at once, so the printer has a dialect to work with before a model is chosen.
    d->dialetoProprio = TextoPuro(*this);
    d->dialeto = d->dialetoProprio.get();
    RegistrarTagsDoPosPrinter(d->processador);
    // The tag processor only finds the tags; these handlers pass each one to the translator, which
    // supplies the bytes.
    d->processador.OnTraduzirTag = [this](const QByteArray& t, QByteArray& r) { d->tradutor.AoTraduzirTag(t, r); };
    d->processador.OnTraduzirTagBloco = [this](const QByteArray& t, const QByteArray& c, QByteArray& r) {
        d->tradutor.AoTraduzirTagBloco(t, c, r);
    };
    d->processador.OnAdicionarBlocoResposta = [this](const QByteArray& c) { d->tradutor.AoAdicionarBlocoResposta(c); };
    // Every change of the lines runs this check, so adding text can itself set off the emptying.
    d->buffer.OnChange = [this] { EsvaziarBufferSeCheio(); };
}

TKvPosPrinter::~TKvPosPrinter()
{
    // Detached first, so that no change of the buffer calls into a printer being destroyed.
    d->buffer.OnChange = nullptr;
    LiberarHook();
}

// Model and dialect

TKvPosPrinterModelo TKvPosPrinter::Modelo() const
{
    return d->modelo;
}

void TKvPosPrinter::SetModelo(TKvPosPrinterModelo AValue)
{
    // Choosing the current model again leaves an open port alone.
    if (AValue == d->modelo)
        return;
    // The port closes before the checks below, so a refused model leaves the printer inactive with
    // its old dialect.
    if (d->ativo)
        Desativar();
    GravarLog(QStringLiteral("SetModelo(%1)").arg(NomeDoModelo(AValue)), false, true);
    if (AValue == ppExterno && !d->externo)
        throw EPosPrinterException(QStringLiteral("Nenhum Modelo Externo atribuído"));
    if (AValue != ppExterno && !AcharDialeto(AValue))
        throw EPosPrinterException(QStringLiteral("Modelo de impressora não disponível: %1").arg(NomeDoModelo(AValue)));
    InstalarDialeto(AValue);
}

// Swaps the dialect and records the model, without checks; SetModelo does those.
void TKvPosPrinter::InstalarDialeto(TKvPosPrinterModelo AModelo)
{
    // An external dialect may have installed its own send handler, so leaving it brings back the
    // one kept for the other models.
    if (d->externo && d->dialeto == d->externo)
        d->onEnviarStringDevice = d->onEnviarStringDevicePadrao;
    // The plain pointer is cleared before its owner, so it does not point at a destroyed dialect.
    d->dialeto = nullptr;
    d->dialetoProprio.reset();
    if (AModelo == ppExterno) {
        // An external dialect is only borrowed: dialetoProprio stays empty, and the printer does
        // not delete it.
        d->dialeto = d->externo;
    } else {
        d->dialetoProprio = AcharDialeto(AModelo)->criar(*this);
        d->dialeto = d->dialetoProprio.get();
    }
    d->modelo = AModelo;
}

TKvPosPrinterClass* TKvPosPrinter::ModeloExterno() const
{
    return d->externo;
}

void TKvPosPrinter::SetModeloExterno(TKvPosPrinterClass* AValue)
{
    if (AValue == d->externo)
        return;
    GravarLog(QStringLiteral("SetModeloExterno()"), false, true);
    if (!AValue) {
        // Must run before externo is cleared, because InstalarDialeto compares against it to bring
        // back the send handler.
        InstalarDialeto(ppTexto);
        d->externo = nullptr;
        return;
    }
    // When one external dialect follows another, the handler is restored here, while externo still
    // names the old one; InstalarDialeto would compare with the new one and miss it.
    if (d->externo && d->dialeto == d->externo)
        d->onEnviarStringDevice = d->onEnviarStringDevicePadrao;
    d->externo = AValue;
    InstalarDialeto(ppExterno);
    // Comes after the installation, so that a send handler set in Configurar counts as the
    // external dialect's own and does not replace the kept one.
    AValue->Configurar();
}

// The reference lasts only until the next change of model, which destroys a dialect the printer
// owns.
TKvPosPrinterClass& TKvPosPrinter::PosPrinter() const
{
    return *d->dialeto;
}

// The list belongs to the current dialect, so it changes with the model and must not be held
// across a change.
const QList<QByteArray>& TKvPosPrinter::TagsNaoSuportadas() const
{
    return d->dialeto->TagsNaoSuportadas;
}

// Port

TKvDevice& TKvPosPrinter::Device() const
{
    return *d->device;
}

QString TKvPosPrinter::Porta() const
{
    return d->device->Porta();
}

void TKvPosPrinter::SetPorta(const QString& AValue)
{
    // The hook and the USB detection do not follow a new port here; Ativar sees to both.
    d->device->SetPorta(AValue);
}

bool TKvPosPrinter::PodeLerDaPorta() const
{
    const TKvDeviceType tipo = d->device->DeviceType();
    // A device type not named here counts as readable.
    return tipo != dtFile && tipo != dtParallel && tipo != dtRawPrinter;
}

// Settings

TKvPosPaginaCodigo TKvPosPrinter::PaginaDeCodigo() const { return d->paginaDeCodigo; }
void TKvPosPrinter::SetPaginaDeCodigo(TKvPosPaginaCodigo AValue) { d->paginaDeCodigo = AValue; }
int TKvPosPrinter::ColunasFonteNormal() const { return d->colunasFonteNormal; }
void TKvPosPrinter::SetColunasFonteNormal(int AValue) { d->colunasFonteNormal = AValue; }
quint8 TKvPosPrinter::EspacoEntreLinhas() const { return d->espacoEntreLinhas; }
void TKvPosPrinter::SetEspacoEntreLinhas(quint8 AValue) { d->espacoEntreLinhas = AValue; }
// The configuration getters hand out references to the stored objects, so a change made through
// them takes effect without a setter.
TKvECFConfigBarras& TKvPosPrinter::ConfigBarras() const { return d->configBarras; }
TKvConfigQRCode& TKvPosPrinter::ConfigQRCode() const { return d->configQRCode; }
TKvConfigLogo& TKvPosPrinter::ConfigLogo() const { return d->configLogo; }
TKvConfigGaveta& TKvPosPrinter::ConfigGaveta() const { return d->configGaveta; }
TKvConfigModoPagina& TKvPosPrinter::ConfigModoPagina() const { return d->configModoPagina; }
int TKvPosPrinter::LinhasEntreCupons() const { return d->linhasEntreCupons; }
void TKvPosPrinter::SetLinhasEntreCupons(int AValue) { d->linhasEntreCupons = AValue; }
bool TKvPosPrinter::CortaPapel() const { return d->cortaPapel; }
void TKvPosPrinter::SetCortaPapel(bool AValue) { d->cortaPapel = AValue; }
TKvPosTipoCorte TKvPosPrinter::TipoCorte() const { return d->tipoCorte; }
void TKvPosPrinter::SetTipoCorte(TKvPosTipoCorte AValue) { d->tipoCorte = AValue; }
// The tag switches are kept in the tag processor alone, so there is no second copy to fall out of
// step.
bool TKvPosPrinter::TraduzirTags() const { return d->processador.TraduzirTags; }
void TKvPosPrinter::SetTraduzirTags(bool AValue) { d->processador.TraduzirTags = AValue; }
bool TKvPosPrinter::IgnorarTags() const { return d->processador.IgnorarTags; }
void TKvPosPrinter::SetIgnorarTags(bool AValue) { d->processador.IgnorarTags = AValue; }
int TKvPosPrinter::LinhasBuffer() const { return d->linhasBuffer; }
// A new limit is only stored; the lines already waiting are not tested here but at a later change
// of the buffer.
void TKvPosPrinter::SetLinhasBuffer(int AValue) { d->linhasBuffer = AValue; }
bool TKvPosPrinter::ControlePorta() const { return d->controlePorta; }
void TKvPosPrinter::SetControlePorta(bool AValue) { d->controlePorta = AValue; }
bool TKvPosPrinter::VerificarImpressora() const { return d->verificarImpressora; }
void TKvPosPrinter::SetVerificarImpressora(bool AValue) { d->verificarImpressora = AValue; }
QString TKvPosPrinter::ArqLOG() const { return d->arqLog; }
void TKvPosPrinter::SetArqLOG(const QString& AValue) { d->arqLog = AValue; }
void TKvPosPrinter::SetOnGravarLog(TEventoLinha AValue) { d->onGravarLog = std::move(AValue); }
const TKvPosPrinter::TEventoLinha& TKvPosPrinter::OnEnviarStringDevice() const { return d->onEnviarStringDevice; }

void TKvPosPrinter::SetOnEnviarStringDevice(TEventoLinha AValue)
{
    // Copied here because the same value may be moved away below.
    d->onEnviarStringDevice = AValue;
    // what an external model installs is its own, not the one to come back to
    if (!d->externo || d->dialeto != d->externo)
        d->onEnviarStringDevicePadrao = std::move(AValue);
}

// State

bool TKvPosPrinter::Ativo() const { return d->ativo; }

void TKvPosPrinter::SetAtivo(bool AValue)
{
    if (AValue)
        Ativar();
    else
        Desativar();
}

TKvTagProcessor& TKvPosPrinter::TagProcessor() const { return d->processador; }
TKvPosBuffer& TKvPosPrinter::Buffer() const { return d->buffer; }
TKvPosFonte TKvPosPrinter::FonteStatus() const { return d->fonteStatus; }
TKvPosTipoAlinhamento TKvPosPrinter::Alinhamento() const { return d->alinhamento; }
bool TKvPosPrinter::Inicializada() const { return d->inicializada; }
bool TKvPosPrinter::ModoPagina() const { return d->modoPagina; }
// These setters record what the printer is taken to be doing; they send nothing to it.
void TKvPosPrinter::SetFonteStatus(TKvPosFonte AValue) { d->fonteStatus = AValue; }
void TKvPosPrinter::SetAlinhamento(TKvPosTipoAlinhamento AValue) { d->alinhamento = AValue; }
void TKvPosPrinter::SetModoPagina(bool AValue) { d->modoPagina = AValue; }
void TKvPosPrinter::SetInicializada(bool AValue) { d->inicializada = AValue; }

int TKvPosPrinter::ColunasFonteCondensada() const
{
    const double razao = d->dialeto->RazaoColunaFonte.Condensada;
    // A ratio of zero or less means none is known and gives the normal width. The result is
    // truncated: 40 columns at 0.75 give 53.
    return razao > 0 ? int(d->colunasFonteNormal / razao) : d->colunasFonteNormal;
}

int TKvPosPrinter::ColunasFonteExpandida() const
{
    const double razao = d->dialeto->RazaoColunaFonte.Expandida;
    // Here a ratio of 2 turns 48 columns into 24.
    return razao > 0 ? int(d->colunasFonteNormal / razao) : d->colunasFonteNormal;
}

int TKvPosPrinter::Colunas() const
{
    // Condensed is tested first, so it decides the width when both styles are on.
    if (d->fonteStatus.Contem(ftCondensado))
        return ColunasFonteCondensada();
    if (d->fonteStatus.Contem(ftExpandido))
        return ColunasFonteExpandida();
    return d->colunasFonteNormal;
}

// Opens the port in a fixed order: log, hook, USB detection, device, dialect. An exception before
// the device is open leaves the printer inactive.
void TKvPosPrinter::Ativar()
{
    if (d->ativo)
        return;
    TKvDevice& dev = *d->device;
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz"));
    // Written before anything is opened, so a failed activation still shows the settings it tried.
    // The model is the one in force before a hook or the USB detection changes it.
    QStringList bloco{QString(), QString::fromLatin1(Linha80()), QStringLiteral("ATIVAR - ") + agora,
                      QStringLiteral("  - Modelo.: ") + d->dialeto->ModeloStr,
                      QStringLiteral("  - TimeOut: %1 milissegundos").arg(dev.TimeOutMilissegundos()),
                      QStringLiteral("  - Porta..: ") + dev.Porta(),
                      QStringLiteral("  - Tipo...: ") + NomeDoTipo(dev.DeviceType()).mid(2)};
    if (dev.IsSerialPort())
        bloco << QStringLiteral("  - Params.: ") + dev.ParamsString();
    bloco << QString::fromLatin1(Linha80()) << QString();
    GravarLog(bloco.join(QStringLiteral("\r\n")));
    // The device opens through the hook, so the hook must be in place before dev.Ativar. The other
    // branch drops a hook left over from an earlier port.
    if (dev.IsDLLPort())
        VincularHook();
    else
        LiberarHook();
    // Runs while the printer still counts as inactive, so a change of model here does not call
    // Desativar.
    DetectarDispositivoUSB();
    dev.Ativar();
    d->ativo = true;
    d->dialeto->Configurar();
    // Another printer may be on the port since the last time, so nothing learned of the former one
    // is kept.
    d->inicializada = false;
    d->EsquecerCapacidades();
}

void TKvPosPrinter::DetectarDispositivoUSB()
{
    TKvDevice& dev = *d->device;
    // These starting values stand for nothing found: if the detection leaves them as they are, the
    // model stays.
    TKvUSBHardwareType tipo = htPOSPrinter;
    int protocolo = 0;
    const QString porta = dev.Porta();
    dev.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    // only a known other kind refuses: "Diversos" may well be a printer behind a controller
    if (tipo == htLabelPrinter || tipo == htFiscal)
        throw EPosPrinterException(QStringLiteral("Porta: %1 não está conectada a uma Impressora").arg(porta));
    // Protocol numbers are compared with the values of TKvPosPrinterModelo, so renumbering that
    // enumeration would break the detection.
    if (protocolo <= 0 || protocolo == int(d->modelo))
        return;
    // The range is tested before the cast. A protocol without a dialect is no error: it is logged,
    // and the chosen model stays.
    if (protocolo >= int(ppExterno) || !AcharDialeto(TKvPosPrinterModelo(protocolo))) {
        GravarLog(QStringLiteral("Protocolo USB %1 sem dialeto: mantido o modelo %2")
                      .arg(protocolo)
                      .arg(NomeDoModelo(d->modelo)),
                  false, true);
        return;
    }
    // The detected protocol prevails over the model chosen by the caller.
    SetModelo(TKvPosPrinterModelo(protocolo));
}

// Null while no hook is attached.
TKvPosPrinterHook* TKvPosPrinter::Hook() const
{
    return d->hook.get();
}

// Finds the library hook for the brand named in the port, lets it choose the model and routes the
// device through it.
void TKvPosPrinter::VincularHook()
{
    const QString porta = d->device->Porta().toUpper();
    const qsizetype doisPontos = porta.indexOf(u':');
    // The brand is what follows the first colon, in upper case and trimmed: "x: abc" gives "ABC".
    // A hook class whose Brand has lower-case letters would not match.
    QString marca = doisPontos < 0 ? QString() : porta.mid(doisPontos + 1).trimmed();
    const auto& classes = PosPrinterHooks();
    if (marca.isEmpty()) {
        // Without a brand in the port, the first class in the list that can start is taken, so the
        // order of registration decides.
        for (const TKvPosPrinterHookClass* c : classes)
            if (c->CanInitilize()) {
                marca = c->Brand();
                break;
            }
        if (marca.isEmpty())
            throw EPosPrinterException(QStringLiteral("Nenhuma biblioteca de modo USB encontrada"));
    }
    // The hook of the same brand is kept with its callbacks, so closing and opening again does not
    // initialise it anew.
    if (d->hook && d->classeDoHook->Brand() == marca)
        return;
    // The old hook goes before the search, so an unsupported brand leaves none attached.
    LiberarHook();
    const TKvPosPrinterHookClass* classe = nullptr;
    for (const TKvPosPrinterHookClass* c : classes)
        if (c->Brand() == marca) {
            classe = c;
            break;
        }
    if (!classe)
        throw EPosPrinterException(QStringLiteral("Marca %1, não tem suporte em modo USB").arg(marca));
    std::unique_ptr<TKvPosPrinterHook> hook = classe->Criar();
    // The hook knows which dialect its printer speaks, so it overrides the chosen model. If that
    // model is refused, the local pointer still destroys the hook.
    SetModelo(TKvPosPrinterModelo(hook->PosPrinterModel()));
    // kept only once initialised: a kept hook makes the next Ativar skip all of this
    hook->Init();
    d->hook = std::move(hook);
    // Kept for the comparison of brands at the next activation.
    d->classeDoHook = classe;
    // The callbacks hold this plain pointer, so they have to be removed before the hook is
    // destroyed, as LiberarHook does.
    TKvPosPrinterHook* h = d->hook.get();
    TKvDevice& dev = *d->device;
    dev.SetHookAtivar([h](const QString& APort, const QString&) { h->Open(APort); });
    dev.SetHookDesativar([h](const QString&) { h->Close(); });
    dev.SetHookEnviaString([h](const QByteArray& cmd) { h->WriteData(cmd); });
    dev.SetHookLeString(
        [h](int NumBytes, int ATimeOut, QByteArray& Retorno) { Retorno = h->ReadData(NumBytes, ATimeOut); });
}

void TKvPosPrinter::LiberarHook()
{
    TKvDevice& dev = *d->device;
    // Callbacks first, hook last: in the other order the device could call a destroyed object.
    // Without a hook this only empties them again.
    dev.SetHookAtivar({});
    dev.SetHookDesativar({});
    dev.SetHookEnviaString({});
    dev.SetHookLeString({});
    d->hook.reset();
    d->classeDoHook = nullptr;
}

void TKvPosPrinter::Desativar()
{
    if (!d->ativo)
        return;
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz"));
    GravarLog(QStringList{QString(), QString::fromLatin1(Linha80()), QStringLiteral("DESATIVAR - ") + agora,
                          QString::fromLatin1(Linha80()), QString()}
                  .join(QStringLiteral("\r\n")));
    // If closing raises, ativo stays true and a later call tries again.
    d->device->Desativar();
    d->ativo = false;
    // The next print must not rely on settings sent over the closed connection.
    d->inicializada = false;
    d->EsquecerCapacidades();
}

// The log

void TKvPosPrinter::GravarLog(const QByteArray& AString, bool Traduz, bool AdicionaTempo) const
{
    // With neither a handler nor a file the translation below is spared.
    if (!d->onGravarLog && d->arqLog.isEmpty())
        return;
    try {
        QByteArray linha = Traduz ? TraduzirBytes(AString) : AString;
        bool tratado = false;
        if (d->onGravarLog)
            d->onGravarLog(linha, tratado);
        // A handler that sets tratado keeps the line out of the file.
        if (tratado || d->arqLog.isEmpty())
            return;
        // Added after the handler has run, so only the file gets the time.
        if (AdicionaTempo)
            linha.prepend("-- " + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss:zzz")).toLatin1() + " - ");
        AcrescentarLinhaDeLog(d->arqLog, linha);
    } catch (...) {
        // the log never fails its caller
    }
}

void TKvPosPrinter::GravarLog(const QString& AString, bool Traduz, bool AdicionaTempo) const
{
    // The same test as in the other overload, made early to spare the conversion to code page
    // 1252.
    if (d->onGravarLog || !d->arqLog.isEmpty())
        GravarLog(ParaCp1252(AString), Traduz, AdicionaTempo);
}

} // namespace kalvo
