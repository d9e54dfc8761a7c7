#include "printing/posprinter/KvPosPrinter.h"

#include "base/Cp1252.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvLogDispositivo.h"
#include "printing/device/KvWinUSBDevice.h"
#include "printing/posprinter/KvEscBematech.h"
#include "printing/posprinter/KvEscCustomPos.h"
#include "printing/posprinter/KvEscDaruma.h"
#include "printing/posprinter/KvEscDiebold.h"
#include "printing/posprinter/KvEscElgin.h"
#include "printing/posprinter/KvEscEpsonP2.h"
#include "printing/posprinter/KvEscGPrinter.h"
#include "printing/posprinter/KvEscPosHook.h"
#include "printing/posprinter/KvEscPosEpson.h"
#include "printing/posprinter/KvEscPosStar.h"
#include "printing/posprinter/KvEscZJiang.h"
#include "printing/posprinter/KvPaginaDeCodigo.h"
#include "printing/posprinter/KvPosBuffer.h"
#include "printing/posprinter/KvPosCheque.h"
#include "printing/posprinter/KvPosImagem.h"
#include "printing/posprinter/KvPosPrinterClass.h"
#include "printing/posprinter/KvPosTags.h"
#include "printing/posprinter/KvPosTradutorDeTags.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/posprinter/KvTextoLiteral.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <chrono>
#include <cmath>
#include <thread>

namespace kalvo {

namespace {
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
    std::unique_ptr<TKvPosPrinterClass> (*criar)(TKvPosPrinter&);
};

template <class T>
std::unique_ptr<TKvPosPrinterClass> Criar(TKvPosPrinter& p)
{
    return std::make_unique<T>(p);
}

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

const Dialeto* AcharDialeto(TKvPosPrinterModelo modelo)
{
    for (const auto& d : dialetos)
        if (d.modelo == modelo)
            return &d;
    return nullptr;
}

// The first trouble that refuses a print, when VerificarImpressora is on.
struct Recusa {
    TKvPosTipoStatus status;
    const char* texto;
};

const Recusa recusas[] = {
    {stTampaAberta, "com Tampa Aberta"}, {stSemPapel, "Sem Papel"}, {stOffLine, "Desligada"}, {stErro, "em Erro"},
};

// Side of a QR code by the length of its text (alphanumeric, level M): below the limit.
struct TamanhoQR {
    int limite;
    int modulos;
};

const TamanhoQR tamanhosQR[] = {
    {20, 21},  {38, 25},  {61, 29},  {90, 33},  {122, 37}, {154, 41}, {178, 45}, {221, 49},
    {262, 53}, {311, 57}, {366, 61}, {419, 65}, {483, 69}, {528, 73}, {600, 77},
};

QByteArray Linha80()
{
    return QByteArray(80, '-');
}

QByteArray SimNao(bool b)
{
    return b ? "SIM" : "NAO";
}

QString TagComValor(const QString& tag, int valor)
{
    return tag + QString::number(valor) + QStringLiteral("</") + tag.mid(1);
}

void Esperar(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The font state, saved before a text is decoded and put back when decoding fails: none of
// that text reached the printer.
struct EstadoDaFonte {
    TKvPosFonte fonte;
    TKvPosTipoAlinhamento alinhamento;
    bool modoPagina;
    bool inicializada;
};
} // namespace

struct TKvPosPrinter::Dados {
    explicit Dados(TKvPosPrinter& p) : device(std::make_unique<TKvDevice>()), tradutor(p) {}

    std::unique_ptr<TKvDevice> device;
    std::unique_ptr<TKvPosPrinterClass> dialetoProprio;
    TKvPosPrinterClass* dialeto = nullptr;
    TKvPosPrinterClass* externo = nullptr;
    TKvPosPrinterModelo modelo = ppTexto;
    TKvTagProcessor processador;
    TKvPosTradutorDeTags tradutor;
    TKvPosBuffer buffer;
    // after the device: freed first, it closes its library while the device still exists
    std::unique_ptr<TKvPosPrinterHook> hook;
    const TKvPosPrinterHookClass* classeDoHook = nullptr;

    TKvPosPaginaCodigo paginaDeCodigo = pc850;
    int colunasFonteNormal = 48;
    quint8 espacoEntreLinhas = 0;
    TKvECFConfigBarras configBarras;
    TKvConfigQRCode configQRCode;
    TKvConfigLogo configLogo;
    TKvConfigGaveta configGaveta;
    TKvConfigModoPagina configModoPagina;
    int linhasEntreCupons = 0;
    bool cortaPapel = true;
    TKvPosTipoCorte tipoCorte = ctTotal;
    int linhasBuffer = 0;
    bool controlePorta = false;
    bool verificarImpressora = false;
    QString arqLog;
    TEventoLinha onGravarLog;
    TEventoLinha onEnviarStringDevice;
    TEventoLinha onEnviarStringDevicePadrao; // restored when an external model is dropped

    bool ativo = false;
    TKvPosFonte fonteStatus{ftNormal};
    TKvPosTipoAlinhamento alinhamento = alEsquerda;
    bool inicializada = false;
    bool modoPagina = false;
    int temGuilhotina = -2;
    int temCheque = -2;
    int temAutenticacao = -2;
    int temMICR = -2;

    void EsquecerCapacidades() { temGuilhotina = temCheque = temAutenticacao = temMICR = -2; }
};

TKvPosPrinter::TKvPosPrinter(QObject* AOwner)
    : QObject(AOwner), d(std::make_unique<Dados>(*this)), fPosCheques(std::make_unique<TKvPosCheques>())
{
    d->device->setObjectName(QStringLiteral("KvDevice"));
    d->device->SetTimeOutMilissegundos(300);
    d->device->WinUSB().SetHardwareType(htPOSPrinter);
    d->dialetoProprio = TextoPuro(*this);
    d->dialeto = d->dialetoProprio.get();
    RegistrarTagsDoPosPrinter(d->processador);
    d->processador.OnTraduzirTag = [this](const QByteArray& t, QByteArray& r) { d->tradutor.AoTraduzirTag(t, r); };
    d->processador.OnTraduzirTagBloco = [this](const QByteArray& t, const QByteArray& c, QByteArray& r) {
        d->tradutor.AoTraduzirTagBloco(t, c, r);
    };
    d->processador.OnAdicionarBlocoResposta = [this](const QByteArray& c) { d->tradutor.AoAdicionarBlocoResposta(c); };
    d->buffer.OnChange = [this] { EsvaziarBufferSeCheio(); };
}

TKvPosPrinter::~TKvPosPrinter()
{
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
    if (AValue == d->modelo)
        return;
    if (d->ativo)
        Desativar();
    GravarLog(QStringLiteral("SetModelo(%1)").arg(NomeDoModelo(AValue)), false, true);
    if (AValue == ppExterno && !d->externo)
        throw EPosPrinterException(QStringLiteral("Nenhum Modelo Externo atribuído"));
    if (AValue != ppExterno && !AcharDialeto(AValue))
        throw EPosPrinterException(QStringLiteral("Modelo de impressora não disponível: %1").arg(NomeDoModelo(AValue)));
    InstalarDialeto(AValue);
}

void TKvPosPrinter::InstalarDialeto(TKvPosPrinterModelo AModelo)
{
    if (d->externo && d->dialeto == d->externo)
        d->onEnviarStringDevice = d->onEnviarStringDevicePadrao;
    d->dialeto = nullptr;
    d->dialetoProprio.reset();
    if (AModelo == ppExterno) {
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
        InstalarDialeto(ppTexto);
        d->externo = nullptr;
        return;
    }
    if (d->externo && d->dialeto == d->externo)
        d->onEnviarStringDevice = d->onEnviarStringDevicePadrao;
    d->externo = AValue;
    InstalarDialeto(ppExterno);
    AValue->Configurar();
}

TKvPosPrinterClass& TKvPosPrinter::PosPrinter() const
{
    return *d->dialeto;
}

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
    d->device->SetPorta(AValue);
}

bool TKvPosPrinter::PodeLerDaPorta() const
{
    const TKvDeviceType tipo = d->device->DeviceType();
    return tipo != dtFile && tipo != dtParallel && tipo != dtRawPrinter;
}

// Settings

TKvPosPaginaCodigo TKvPosPrinter::PaginaDeCodigo() const { return d->paginaDeCodigo; }
void TKvPosPrinter::SetPaginaDeCodigo(TKvPosPaginaCodigo AValue) { d->paginaDeCodigo = AValue; }
int TKvPosPrinter::ColunasFonteNormal() const { return d->colunasFonteNormal; }
void TKvPosPrinter::SetColunasFonteNormal(int AValue) { d->colunasFonteNormal = AValue; }
quint8 TKvPosPrinter::EspacoEntreLinhas() const { return d->espacoEntreLinhas; }
void TKvPosPrinter::SetEspacoEntreLinhas(quint8 AValue) { d->espacoEntreLinhas = AValue; }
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
bool TKvPosPrinter::TraduzirTags() const { return d->processador.TraduzirTags; }
void TKvPosPrinter::SetTraduzirTags(bool AValue) { d->processador.TraduzirTags = AValue; }
bool TKvPosPrinter::IgnorarTags() const { return d->processador.IgnorarTags; }
void TKvPosPrinter::SetIgnorarTags(bool AValue) { d->processador.IgnorarTags = AValue; }
int TKvPosPrinter::LinhasBuffer() const { return d->linhasBuffer; }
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
void TKvPosPrinter::SetFonteStatus(TKvPosFonte AValue) { d->fonteStatus = AValue; }
void TKvPosPrinter::SetAlinhamento(TKvPosTipoAlinhamento AValue) { d->alinhamento = AValue; }
void TKvPosPrinter::SetModoPagina(bool AValue) { d->modoPagina = AValue; }
void TKvPosPrinter::SetInicializada(bool AValue) { d->inicializada = AValue; }

int TKvPosPrinter::ColunasFonteCondensada() const
{
    const double razao = d->dialeto->RazaoColunaFonte.Condensada;
    return razao > 0 ? int(d->colunasFonteNormal / razao) : d->colunasFonteNormal;
}

int TKvPosPrinter::ColunasFonteExpandida() const
{
    const double razao = d->dialeto->RazaoColunaFonte.Expandida;
    return razao > 0 ? int(d->colunasFonteNormal / razao) : d->colunasFonteNormal;
}

int TKvPosPrinter::Colunas() const
{
    if (d->fonteStatus.Contem(ftCondensado))
        return ColunasFonteCondensada();
    if (d->fonteStatus.Contem(ftExpandido))
        return ColunasFonteExpandida();
    return d->colunasFonteNormal;
}

void TKvPosPrinter::Ativar()
{
    if (d->ativo)
        return;
    TKvDevice& dev = *d->device;
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz"));
    QStringList bloco{QString(), QString::fromLatin1(Linha80()), QStringLiteral("ATIVAR - ") + agora,
                      QStringLiteral("  - Modelo.: ") + d->dialeto->ModeloStr,
                      QStringLiteral("  - TimeOut: %1 milissegundos").arg(dev.TimeOutMilissegundos()),
                      QStringLiteral("  - Porta..: ") + dev.Porta(),
                      QStringLiteral("  - Tipo...: ") + NomeDoTipo(dev.DeviceType()).mid(2)};
    if (dev.IsSerialPort())
        bloco << QStringLiteral("  - Params.: ") + dev.ParamsString();
    bloco << QString::fromLatin1(Linha80()) << QString();
    GravarLog(bloco.join(QStringLiteral("\r\n")));
    if (dev.IsDLLPort())
        VincularHook();
    else
        LiberarHook();
    DetectarDispositivoUSB();
    dev.Ativar();
    d->ativo = true;
    d->dialeto->Configurar();
    d->inicializada = false;
    d->EsquecerCapacidades();
}

void TKvPosPrinter::DetectarDispositivoUSB()
{
    TKvDevice& dev = *d->device;
    TKvUSBHardwareType tipo = htPOSPrinter;
    int protocolo = 0;
    const QString porta = dev.Porta();
    dev.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    // only a known other kind refuses: "Diversos" may well be a printer behind a controller
    if (tipo == htLabelPrinter || tipo == htFiscal)
        throw EPosPrinterException(QStringLiteral("Porta: %1 não está conectada a uma Impressora").arg(porta));
    if (protocolo <= 0 || protocolo == int(d->modelo))
        return;
    if (protocolo >= int(ppExterno) || !AcharDialeto(TKvPosPrinterModelo(protocolo))) {
        GravarLog(QStringLiteral("Protocolo USB %1 sem dialeto: mantido o modelo %2")
                      .arg(protocolo)
                      .arg(NomeDoModelo(d->modelo)),
                  false, true);
        return;
    }
    SetModelo(TKvPosPrinterModelo(protocolo));
}

TKvPosPrinterHook* TKvPosPrinter::Hook() const
{
    return d->hook.get();
}

void TKvPosPrinter::VincularHook()
{
    const QString porta = d->device->Porta().toUpper();
    const qsizetype doisPontos = porta.indexOf(u':');
    QString marca = doisPontos < 0 ? QString() : porta.mid(doisPontos + 1).trimmed();
    const auto& classes = PosPrinterHooks();
    if (marca.isEmpty()) {
        for (const TKvPosPrinterHookClass* c : classes)
            if (c->CanInitilize()) {
                marca = c->Brand();
                break;
            }
        if (marca.isEmpty())
            throw EPosPrinterException(QStringLiteral("Nenhuma biblioteca de modo USB encontrada"));
    }
    if (d->hook && d->classeDoHook->Brand() == marca)
        return;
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
    SetModelo(TKvPosPrinterModelo(hook->PosPrinterModel()));
    // kept only once initialised: a kept hook makes the next Ativar skip all of this
    hook->Init();
    d->hook = std::move(hook);
    d->classeDoHook = classe;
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
    d->device->Desativar();
    d->ativo = false;
    d->inicializada = false;
    d->EsquecerCapacidades();
}

// Printing

void TKvPosPrinter::Imprimir(const QString& AString, bool PulaLinha, bool DecodificarTags, bool CodificarPagina, int Copias)
{
    const QByteArray pulo = d->dialeto->Cmd.PuloDeLinha;
    QString texto;
    {
        // the buffer belongs to this print, also when it is refused
        const auto esvaziar = qScopeGuard([this] { d->buffer.Clear(); });
        if (!d->ativo) {
            if (!d->controlePorta)
                throw EPosPrinterException(QStringLiteral("Não está Ativo"));
            Ativar();
        }
        if (d->verificarImpressora) {
            const TKvPosPrinterStatus status = LerStatusImpressora(1);
            for (const auto& r : recusas)
                if (status.Contem(r.status))
                    throw EPosPrinterException(QStringLiteral("Impressora ") + QString::fromUtf8(r.texto));
        }
        texto = d->buffer.Text(QString::fromLatin1(pulo));
    }
    texto += AString;

    GravarLog("Imprimir, Copias:" + QByteArray::number(Copias) + ", DecodificarTags:" + SimNao(DecodificarTags)
                  + ", TraduzirTags:" + SimNao(d->processador.TraduzirTags),
              false, true);
    GravarLog(ParaCp1252(texto), true, true);

    QByteArray bytes = CodificarPagina ? CodificarPaginaDeCodigo(texto, d->paginaDeCodigo) : TextoComoBytes(texto);
    // every line end (CR LF, CR or LF) becomes the dialect's
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    if (pulo != "\n")
        bytes.replace("\n", pulo);
    if (PulaLinha)
        bytes += pulo;

    if (DecodificarTags) {
        bytes = Decodificar(bytes);
    } else {
        bytes = RestaurarLiterais(bytes);
    }
    for (int i = 0; i < Copias; ++i)
        EnviarStringDevice(bytes);
}

QByteArray TKvPosPrinter::Decodificar(QByteArray bytes)
{
    d->dialeto->AntesDecodificar(bytes);
    const EstadoDaFonte antes{d->fonteStatus, d->alinhamento, d->modoPagina, d->inicializada};
    try {
        bytes = d->processador.DecodificarTagsFormatacao(bytes);
    } catch (...) {
        d->fonteStatus = antes.fonte;
        d->alinhamento = antes.alinhamento;
        d->modoPagina = antes.modoPagina;
        d->inicializada = antes.inicializada;
        throw;
    }
    d->dialeto->DepoisDecodificar(bytes);
    return bytes;
}

QByteArray TKvPosPrinter::CodificarEDecodificar(const QString& AString)
{
    return Decodificar(CodificarPaginaDeCodigo(AString, d->paginaDeCodigo));
}

void TKvPosPrinter::ImprimirLinha(const QString& AString)
{
    Imprimir(AString, true, true, true, 1);
}

void TKvPosPrinter::ImprimirCmd(const QByteArray& AString)
{
    if (!d->buffer.Vazio())
        Imprimir();
    EnviarStringDevice(AString);
}

void TKvPosPrinter::EsvaziarBufferSeCheio()
{
    if (d->linhasBuffer <= 0 || d->buffer.Count() <= d->linhasBuffer)
        return;
    GravarLog(QStringLiteral("Esvaziando Buffer: %1 linhas").arg(d->buffer.Count()), false, true);
    Imprimir();
}

void TKvPosPrinter::EnviarStringDevice(QByteArray ABytes)
{
    if (ABytes.isEmpty())
        return;
    TKvDevice& dev = *d->device;
    if (!dev.Ativo()) {
        GravarLog(QStringLiteral("Ativando a porta: ") + dev.Porta(), false, true);
        dev.Ativar();
    }
    const auto fechar = qScopeGuard([&] {
        if (!d->controlePorta)
            return;
        GravarLog(QStringLiteral("Desativando a porta: ") + dev.Porta(), false, true);
        dev.Desativar();
        if (!dev.IsSerialPort())
            d->inicializada = false;
    });
    // counts as initialised only once the bytes are out
    bool inicializou = d->inicializada;
    if (!d->inicializada) {
        const QByteArray inicializa = d->dialeto->ComandoInicializa();
        if (inicializa.isEmpty() || ABytes.contains(inicializa)) {
            inicializou = true;
        } else if (ABytes != d->dialeto->Cmd.Zera) {
            GravarLog("EnviarStringDevice - Inicializando: " + inicializa, true, true);
            ABytes.prepend(inicializa);
            inicializou = true;
        }
    }
    bool tratado = false;
    if (d->onEnviarStringDevice)
        d->onEnviarStringDevice(ABytes, tratado);
    if (tratado) {
        GravarLog("OnEnviarStringDevice(" + ABytes + ')', true, true);
    } else {
        GravarLog("EnviarStringDevice(" + ABytes + ')', true, true);
        dev.EnviaString(ABytes);
    }
    d->inicializada = inicializou;
}

// Direct commands

void TKvPosPrinter::Zerar()
{
    GravarLog(QStringLiteral("Zerar"), false, true);
    ImprimirCmd(d->dialeto->Cmd.Zera);
    d->inicializada = false;
    d->fonteStatus = d->fonteStatus.Intersecao({ftNormal});
    Inicializar();
}

void TKvPosPrinter::Inicializar()
{
    GravarLog(QStringLiteral("Inicializar"), false, true);
    ImprimirCmd(d->dialeto->ComandoInicializa());
    d->inicializada = true;
}

void TKvPosPrinter::Reset()
{
    GravarLog(QStringLiteral("Reset"), false, true);
    ImprimirCmd(d->dialeto->Cmd.Zera);
    d->inicializada = false;
    d->fonteStatus = d->fonteStatus.Intersecao({ftNormal, ftFonteB});
}

void TKvPosPrinter::PularLinhas(int NumLinhas)
{
    GravarLog(QStringLiteral("PularLinhas(%1)").arg(NumLinhas), false, true);
    ImprimirCmd(d->dialeto->ComandoPuloLinhas(NumLinhas == 0 ? d->linhasEntreCupons : NumLinhas));
}

void TKvPosPrinter::CortarPapel(bool Parcial)
{
    GravarLog(QStringLiteral("CortarPapel(%1)").arg(Parcial ? QStringLiteral("Parcial") : QStringLiteral("Total")), false, true);
    ImprimirCmd(Parcial ? d->dialeto->Cmd.CorteParcial : d->dialeto->Cmd.CorteTotal);
    Esperar(500);
}

void TKvPosPrinter::AbrirGaveta(int NumGaveta)
{
    GravarLog(QStringLiteral("AbrirGaveta"), false, true);
    ImprimirCmd(d->dialeto->ComandoGaveta(NumGaveta));
    Esperar(500);
}

void TKvPosPrinter::RetornarTags(QStringList& AStringList, bool IncluiAjuda) const
{
    d->processador.RetornarTags(AStringList, IncluiAjuda);
}

void TKvPosPrinter::ImprimirTags()
{
    GravarLog(QStringLiteral("ImprimirTags"), false, true);
    QStringList tags;
    RetornarTags(tags, true);
    d->buffer.Assign(QStringList{QStringLiteral("</zera><c><ignorar_tags>")} + tags
                     + QStringList{QStringLiteral("</ignorar_tags>"), QStringLiteral("</corte_total>")});
    Imprimir();
}

// Status and information

template <class F>
auto TKvPosPrinter::ComPortaAberta(F&& f)
{
    const bool eraAtivo = d->ativo;
    const auto restaurar = qScopeGuard([this, eraAtivo] {
        if (!eraAtivo)
            Desativar();
        if (d->controlePorta)
            d->device->Desativar();
    });
    Ativar();
    if (!d->device->Ativo())
        d->device->Ativar();
    return f();
}

TKvPosPrinterStatus TKvPosPrinter::LerStatusImpressora(int Tentativas)
{
    Tentativas = qMax(Tentativas, 1);
    GravarLog(QStringLiteral("LerStatusImpressora( %1 )").arg(Tentativas), false, true);
    if (!PodeLerDaPorta())
        return {stApenasEscrita};
    TKvPosPrinterStatus status = ComPortaAberta([&] {
        TKvPosPrinterStatus s;
        for (int i = 0; i < Tentativas; ++i) {
            s = {};
            d->dialeto->LerStatus(s);
            if (!s.Contem(stErro))
                break;
        }
        return s;
    });
    // an answer that could not be read says nothing about the drawer
    if (d->configGaveta.SinalInvertido && !status.Contem(stErroLeitura))
        status.Alternar(stGavetaAberta);
    if (!status.Vazio())
        GravarLog(QStringLiteral("   ") + NomesDoStatus(status), false, true);
    return status;
}

QString TKvPosPrinter::LerInfoImpressora()
{
    GravarLog(QStringLiteral("LerInfoImpressora"), false, true);
    if (!PodeLerDaPorta())
        throw EPosPrinterException(QStringLiteral("Leitura de Informações não disponível na porta: ")
                                   + NomeDoTipo(d->device->DeviceType()));
    const QString info = ComPortaAberta([this] { return d->dialeto->LerInfo(); });
    if (!info.isEmpty())
        GravarLog(QStringLiteral("   ") + info, true, true);
    return info;
}

QByteArray TKvPosPrinter::TxRx(const QByteArray& ACmd, quint8 BytesToRead, int ATimeOut, bool WaitForTerminator)
{
    TKvDevice& dev = *d->device;
    dev.Limpar();
    GravarLog("TX -> " + ACmd, true, true);
    int espera = ATimeOut;
    if (espera == 0) {
        espera = dev.TimeOutMilissegundos();
        if (dev.IsTCPPort())
            espera = qMax(espera, 1500);
    }
    const int tempoAnterior = dev.TimeOutMilissegundos();
    const int intervaloAnterior = dev.SendBytesInterval();
    const auto restaurar = qScopeGuard([&] {
        dev.SetTimeOutMilissegundos(tempoAnterior);
        dev.SetSendBytesInterval(intervaloAnterior);
    });
    dev.SetTimeOutMilissegundos(espera);
    dev.SetSendBytesInterval(0);
    if (!ACmd.isEmpty()) {
        dev.EnviaString(ACmd);
        Esperar(10);
    }
    const QByteArray resposta = WaitForTerminator ? dev.LeString(espera, 0, QByteArray(1, char(BytesToRead)))
                                                  : dev.LeString(espera, BytesToRead, {});
    GravarLog("RX <- " + resposta, true, true);
    return resposta;
}

void TKvPosPrinter::LerCapacidades()
{
    if (!PodeLerDaPorta()) {
        d->temGuilhotina = d->temCheque = d->temAutenticacao = d->temMICR = -1;
        return;
    }
    const QStringList linhas = LerInfoImpressora().split(u'\n');
    auto valor = [&](const QString& nome) {
        for (QString linha : linhas) {
            linha.remove(u'\r');
            if (linha.startsWith(nome + u'='))
                return linha.mid(nome.size() + 1).trimmed().toInt();
        }
        return 0;
    };
    d->temGuilhotina = valor(QStringLiteral("Guilhotina"));
    d->temCheque = valor(QStringLiteral("Cheque"));
    d->temAutenticacao = valor(QStringLiteral("Autenticacao"));
    d->temMICR = valor(QStringLiteral(" MICR"));
}

int TKvPosPrinter::Capacidade(int Dados::*campo)
{
    if (d.get()->*campo == -2)
        LerCapacidades();
    return d.get()->*campo;
}

int TKvPosPrinter::TemGuilhotina() { return Capacidade(&Dados::temGuilhotina); }
int TKvPosPrinter::TemCheque() { return Capacidade(&Dados::temCheque); }
int TKvPosPrinter::TemAutenticacao() { return Capacidade(&Dados::temAutenticacao); }
int TKvPosPrinter::TemMICR() { return Capacidade(&Dados::temMICR); }

// Pictures and the logo

void TKvPosPrinter::ImprimirImagemStream(const QByteArray& ABMPStream)
{
    GravarLog(QStringLiteral("ImprimirImagemStream( %1 bytes )").arg(ABMPStream.size()), false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemStream(ABMPStream));
}

void TKvPosPrinter::ImprimirImagemArquivo(const QString& ArquivoBMP)
{
    if (!ValidaLogoBmp(ArquivoBMP)) {
        GravarLog(QStringLiteral("ImprimirImagemArquivo( %1 ) é inválido").arg(ArquivoBMP), false, true);
        return;
    }
    GravarLog(QStringLiteral("ImprimirImagemArquivo( %1 )").arg(ArquivoBMP), false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemArquivo(ArquivoBMP));
}

void TKvPosPrinter::ImprimirImagemRasterStr(const QByteArray& ARasterStr, int AWidth, int AHeight)
{
    GravarLog(QStringLiteral("ImprimirImagemRasterStr( %1 bytes, %2, %3 )").arg(ARasterStr.size()).arg(AWidth).arg(AHeight),
              false, true);
    ImprimirCmd(d->dialeto->ComandoImprimirImagemRasterStr(ARasterStr, AWidth, AHeight));
}

bool TKvPosPrinter::ValidaLogoBmp(const QString& APathLogo)
{
    const QString nome = APathLogo.trimmed();
    if (nome.isEmpty())
        return false;
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) && EhBmpMonocromatico(f.read(30));
}

void TKvPosPrinter::ConfigurarLogo(int AKC1, int AKC2, int AFatorX, int AFatorY)
{
    const auto guardar = [](quint8& campo, int valor) {
        if (valor >= 0 && valor <= 255)
            campo = quint8(valor);
    };
    guardar(d->configLogo.KeyCode1, AKC1);
    guardar(d->configLogo.KeyCode2, AKC2);
    guardar(d->configLogo.FatorX, AFatorX);
    guardar(d->configLogo.FatorY, AFatorY);
}

void TKvPosPrinter::ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY)
{
    GravarLog(QStringLiteral("ImprimirLogo( %1, %2, %3, %4 )").arg(AKC1).arg(AKC2).arg(AFatorX).arg(AFatorY), false, true);
    ConfigurarLogo(AKC1, AKC2, AFatorX, AFatorY);
    ImprimirCmd(d->dialeto->ComandoLogo());
}

void TKvPosPrinter::GravarLogoStream(const QByteArray& ABMPStream, int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("GravarLogoStream( %1 bytes, %2, %3 )").arg(ABMPStream.size()).arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoGravarLogoStream(ABMPStream));
}

void TKvPosPrinter::GravarLogoArquivo(const QString& ArquivoBMP, int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("GravarLogoArquivo( %1, %2, %3 )").arg(ArquivoBMP).arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoGravarLogoArquivo(ArquivoBMP));
}

void TKvPosPrinter::ApagarLogo(int AKC1, int AKC2)
{
    GravarLog(QStringLiteral("ApagarLogo( %1, %2 )").arg(AKC1).arg(AKC2), false, true);
    ConfigurarLogo(AKC1, AKC2);
    ImprimirCmd(d->dialeto->ComandoApagarLogo());
}

// Page-mode layout

int TKvPosPrinter::CalcularAlturaTexto(int ALinhas) const
{
    const int s = d->espacoEntreLinhas == 0 ? 60 : d->espacoEntreLinhas;
    return ALinhas * (s + 2);
}

int TKvPosPrinter::CalcularLinhasAltura(int AAltura) const
{
    const int s = d->espacoEntreLinhas == 0 ? 60 : d->espacoEntreLinhas;
    return int(std::nearbyint(double(AAltura) / (s + 2))); // halves to even
}

int TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(const QByteArray& QRCodeData)
{
    for (const auto& t : tamanhosQR)
        if (QRCodeData.size() < t.limite)
            return (t.modulos + 10) * 8;
    throw EPosPrinterException(QStringLiteral("QRCode muito grande"));
}

QString TKvPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                                  TKvPosDirecao ADirecao) const
{
    return TagComValor(QStringLiteral("<mp_direcao>"), ADirecao) + TagComValor(QStringLiteral("<mp_esquerda>"), AEsquerda)
           + TagComValor(QStringLiteral("<mp_topo>"), ATopo) + TagComValor(QStringLiteral("<mp_altura>"), AAltura)
           + TagComValor(QStringLiteral("<mp_largura>"), ALargura)
           + TagComValor(QStringLiteral("<mp_espaco>"), d->espacoEntreLinhas) + QStringLiteral("</mp_configurar>");
}

// The log

void TKvPosPrinter::GravarLog(const QByteArray& AString, bool Traduz, bool AdicionaTempo) const
{
    if (!d->onGravarLog && d->arqLog.isEmpty())
        return;
    try {
        QByteArray linha = Traduz ? TraduzirBytes(AString) : AString;
        bool tratado = false;
        if (d->onGravarLog)
            d->onGravarLog(linha, tratado);
        if (tratado || d->arqLog.isEmpty())
            return;
        if (AdicionaTempo)
            linha.prepend("-- " + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss:zzz")).toLatin1() + " - ");
        AcrescentarLinhaDeLog(d->arqLog, linha);
    } catch (...) {
        // the log never fails its caller
    }
}

void TKvPosPrinter::GravarLog(const QString& AString, bool Traduz, bool AdicionaTempo) const
{
    if (d->onGravarLog || !d->arqLog.isEmpty())
        GravarLog(ParaCp1252(AString), Traduz, AdicionaTempo);
}

} // namespace kalvo
