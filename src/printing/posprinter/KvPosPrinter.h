#pragma once

#include "base/Currency.h"
#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QByteArray>
#include <QPoint>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDate;

namespace kalvo {

class TKvDevice;
class TKvPosBuffer;
class TKvPosCheques;
class TKvPosPrinterClass;
class TKvPosPrinterHook;
class TKvTagProcessor;
class TKvPosTradutorDeTags;

// The receipt printer. Callers give it texts in the tag language ("<n>" bold, "</ce>" centre,
// "</corte_total>", "<qrcode>"...); it converts them to the printer's code page, decodes the
// tags through the dialect of the configured model, puts the printer's initialisation in front
// when needed and sends the bytes to its device port. Texts typed by operators or customers go
// through EscaparTags first. Main thread only.
class TKvPosPrinter : public QObject {
    Q_OBJECT
public:
    // Each line of the printer log, and each transmission; Tratado true takes it over.
    using TEventoLinha = std::function<void(const QByteArray& ALinha, bool& Tratado)>;
    // Called while waiting for a cheque; CancelarEspera true ends the wait and ejects it.
    using TEventoAguardarCheque =
        std::function<void(TKvPosPrinterStatus AStatus, TKvPosOperacaoCheque Operacao, bool& CancelarEspera)>;

    explicit TKvPosPrinter(QObject* AOwner = nullptr);
    ~TKvPosPrinter() override;

    // Model and dialect
    TKvPosPrinterModelo Modelo() const;
    // Deactivates first when active.
    void SetModelo(TKvPosPrinterModelo AValue);
    // A dialect object of the caller's (not owned); null returns to plain text.
    TKvPosPrinterClass* ModeloExterno() const;
    void SetModeloExterno(TKvPosPrinterClass* AValue);
    TKvPosPrinterClass& PosPrinter() const;
    const QList<QByteArray>& TagsNaoSuportadas() const;

    // Port
    TKvDevice& Device() const;
    QString Porta() const;
    void SetPorta(const QString& AValue);
    // False for files, parallel ports and spooler queues.
    bool PodeLerDaPorta() const;

    // Settings
    TKvPosPaginaCodigo PaginaDeCodigo() const;
    void SetPaginaDeCodigo(TKvPosPaginaCodigo AValue);
    int ColunasFonteNormal() const;
    void SetColunasFonteNormal(int AValue);
    quint8 EspacoEntreLinhas() const;
    void SetEspacoEntreLinhas(quint8 AValue);
    TKvECFConfigBarras& ConfigBarras() const;
    TKvConfigQRCode& ConfigQRCode() const;
    TKvConfigLogo& ConfigLogo() const;
    TKvConfigGaveta& ConfigGaveta() const;
    TKvConfigModoPagina& ConfigModoPagina() const;
    int LinhasEntreCupons() const;
    void SetLinhasEntreCupons(int AValue);
    bool CortaPapel() const;
    void SetCortaPapel(bool AValue);
    TKvPosTipoCorte TipoCorte() const;
    void SetTipoCorte(TKvPosTipoCorte AValue);
    bool TraduzirTags() const;
    void SetTraduzirTags(bool AValue);
    bool IgnorarTags() const;
    void SetIgnorarTags(bool AValue);
    // Positive: the buffer prints itself once it holds more lines than this.
    int LinhasBuffer() const;
    void SetLinhasBuffer(int AValue);
    // Open the port for each transmission and close it afterwards.
    bool ControlePorta() const;
    void SetControlePorta(bool AValue);
    // Read the status before each print and refuse to print on trouble.
    bool VerificarImpressora() const;
    void SetVerificarImpressora(bool AValue);
    QString ArqLOG() const;
    void SetArqLOG(const QString& AValue);
    void SetOnGravarLog(TEventoLinha AValue);
    const TEventoLinha& OnEnviarStringDevice() const;
    void SetOnEnviarStringDevice(TEventoLinha AValue);

    // State
    bool Ativo() const;
    void SetAtivo(bool AValue);
    TKvTagProcessor& TagProcessor() const;
    TKvPosBuffer& Buffer() const;
    // The vendor-library hook a hook port ("DLL", "DLL:ELGIN") bound at Ativar; null otherwise.
    TKvPosPrinterHook* Hook() const;
    int Colunas() const;
    int ColunasFonteExpandida() const;
    int ColunasFonteCondensada() const;
    TKvPosFonte FonteStatus() const;
    TKvPosTipoAlinhamento Alinhamento() const;
    bool Inicializada() const;
    bool ModoPagina() const;

    void Ativar();
    void Desativar();

    // The print pipeline: the buffer's lines joined by line feeds, then AString; code page,
    // line ends, tags; sent Copias times. The buffer is emptied, also when printing fails.
    void Imprimir(const QString& AString = {}, bool PulaLinha = false, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);
    void ImprimirLinha(const QString& AString);
    // Prints a filled buffer first, then sends the bytes as they are.
    void ImprimirCmd(const QByteArray& AString);

    void Zerar();
    void Inicializar();
    void Reset();
    void PularLinhas(int NumLinhas = 0); // 0: LinhasEntreCupons
    // Cuts whatever CortaPapel says, then waits 500 ms.
    void CortarPapel(bool Parcial = false);
    void AbrirGaveta(int NumGaveta = 1); // then waits 500 ms
    void RetornarTags(QStringList& AStringList, bool IncluiAjuda = true) const;
    void ImprimirTags();

    // Status and information
    TKvPosPrinterStatus LerStatusImpressora(int Tentativas = 1);
    QString LerInfoImpressora();
    // Sends ACmd and reads the answer: BytesToRead bytes, or with WaitForTerminator up to the
    // byte of value BytesToRead. A time-out of 0 is the device's (on TCP at least 1500 ms).
    QByteArray TxRx(const QByteArray& ACmd, quint8 BytesToRead = 1, int ATimeOut = 0, bool WaitForTerminator = false);
    // -2 not read yet, -1 the port cannot be read, else what the printer reported.
    int TemGuilhotina();
    int TemCheque();
    int TemAutenticacao();
    int TemMICR();

    // Pictures and the logo kept in the printer. A negative key code or factor keeps the
    // configured one; other values stay in ConfigLogo.
    void ImprimirImagemStream(const QByteArray& ABMPStream);
    void ImprimirImagemArquivo(const QString& ArquivoBMP); // only a monochrome BMP prints
    void ImprimirImagemRasterStr(const QByteArray& ARasterStr, int AWidth, int AHeight);
    static bool ValidaLogoBmp(const QString& APathLogo);
    void ImprimirLogo(int AKC1 = -1, int AKC2 = -1, int AFatorX = -1, int AFatorY = -1);
    void GravarLogoStream(const QByteArray& ABMPStream, int AKC1 = -1, int AKC2 = -1);
    void GravarLogoArquivo(const QString& ArquivoBMP, int AKC1 = -1, int AKC2 = -1);
    void ApagarLogo(int AKC1 = -1, int AKC2 = -1);

    // Cheques, on printers with a cheque station. Positions are millimetres of the bank's form
    // (PosCheques); payee, city and remarks are data and print as written.
    TKvPosCheques& PosCheques() const;
    const TEventoAguardarCheque& OnAguardarCheque() const;
    void SetOnAguardarCheque(TEventoAguardarCheque AValue);
    // "Sem Impressora de Cheques" when the printer has no station; a cheque that never came or
    // a wait that was cancelled prints nothing. With LerCMC7 and a reader, the bank of the
    // cheque's magnetic line wins over CodBanco.
    void ImprimirCheque(int CodBanco, Currency AValor, const QDate& ADataEmissao, const QString& AFavorecido,
                        const QString& ACidade, const QString& AComplemento, bool LerCMC7, int SegundosEspera);
    // AString is tagged text of the caller's.
    void ImprimirTextoCheque(int X, int Y, const QString& AString, bool AguardaCheque, int SegundosEspera);
    // Reads the magnetic line into LeituraCheque.
    void LerCMC7(bool AguardaCheque, int SegundosEspera);
    void EjetarCheque(); // also ends a wait in progress
    QString LeituraCheque();
    // Waits until the cheque is in place: false when it cannot tell, when no cheque is expected
    // or when the wait was cancelled (then the cheque is ejected). A printer that stops
    // answering counts as cancelled.
    bool AguardarCheque(TKvPosOperacaoCheque Operacao);
    // Page mode over the cheque region (540 x 858 dots, bottom to top).
    QByteArray ComandoModoPaginaCheque();
    // A field at a millimetre position of a cheque of that size.
    QByteArray TextoNaPosicaoCheque(const QString& AString, QPoint APos, QPoint ADimensao);
    // Tagged text at a page-mode position in dots, converted and decoded, then a line feed.
    QByteArray ComandoPosicionaTexto(QPoint APoint, const QString& AString);

    // Page-mode layout, in units of the line spacing.
    int CalcularAlturaTexto(int ALinhas) const;
    int CalcularLinhasAltura(int AAltura) const;
    static int CalcularAlturaQRCodeAlfaNumM(const QByteArray& QRCodeData);
    // The tags that set up a page-mode region.
    QString ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                       TKvPosDirecao ADirecao = dirEsquerdaParaDireita) const;

    // The printer log (ArqLOG): Traduz spells out unprintable bytes, AdicionaTempo puts
    // "-- dd/MM hh:mm:ss:zzz - " in front. Never fails.
    void GravarLog(const QByteArray& AString, bool Traduz = false, bool AdicionaTempo = false) const;
    void GravarLog(const QString& AString, bool Traduz = false, bool AdicionaTempo = false) const;

private:
    friend class TKvPosTradutorDeTags;
    // The state the tags printed leave behind.
    void SetFonteStatus(TKvPosFonte AValue);
    void SetAlinhamento(TKvPosTipoAlinhamento AValue);
    void SetModoPagina(bool AValue);
    void SetInicializada(bool AValue);

    void EnviarStringDevice(QByteArray ABytes);
    void VincularHook();
    void LiberarHook();
    // What a USB port holds: refuses a known device that is no receipt printer, and takes the
    // dialect the USB ID table gives.
    void DetectarDispositivoUSB();
    void InstalarDialeto(TKvPosPrinterModelo AModelo);
    void EsvaziarBufferSeCheio();
    void LerCapacidades();
    struct Dados;
    // A capability answer, read from the printer while not read yet.
    int Capacidade(int Dados::*campo);
    // Activates for a status or information exchange and leaves things as they were.
    template <class F>
    auto ComPortaAberta(F&& f);
    void ConfigurarLogo(int AKC1, int AKC2, int AFatorX = -1, int AFatorY = -1);
    // Tags decoded through the dialect; the font state is put back when decoding fails.
    QByteArray Decodificar(QByteArray bytes);
    // A text in the code page with its tags decoded.
    QByteArray CodificarEDecodificar(const QString& AString);

    std::unique_ptr<Dados> d;
    std::unique_ptr<TKvPosCheques> fPosCheques;
    TEventoAguardarCheque fOnAguardarCheque;
    bool fCancelarEspera = false;
};

} // namespace kalvo
