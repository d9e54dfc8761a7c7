#pragma once

#include "printing/posprinter/KvPosComandos.h"
#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace kalvo {

class TKvPosPrinter;

// Normal columns divided by these give the condensed and the expanded columns.
struct TKvPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

// A printer dialect: the command bytes of one printer model. This base class is the plain
// text model; the dialects of the printer makers derive from it and override what differs.
// Every operation returns its command as bytes; the printer component sends them.
class TKvPosPrinterClass {
public:
    explicit TKvPosPrinterClass(TKvPosPrinter& AOwner);
    virtual ~TKvPosPrinterClass();
    TKvPosPrinterClass(const TKvPosPrinterClass&) = delete;
    TKvPosPrinterClass& operator=(const TKvPosPrinterClass&) = delete;

    TKvPosPrinter& PosPrinter() const { return fpPosPrinter; }

    TKvPosComandos Cmd;
    TKvPosRazaoColunaFonte RazaoColunaFonte;
    QList<QByteArray> TagsNaoSuportadas; // tags this model cannot render
    QStringList Info;                    // "Nome=Valor" lines, filled by LerInfo
    QString ModeloStr = QStringLiteral("Texto");

    virtual void AntesDecodificar(QByteArray& ABinaryString);
    virtual void AdicionarBlocoResposta(const QByteArray& ConteudoBloco);
    virtual void DepoisDecodificar(QByteArray& ABinaryString);
    // True when the dialect translated the tag itself.
    virtual bool TraduzirTag(const QByteArray& ATag, QByteArray& TagTraduzida);
    virtual bool TraduzirTagBloco(const QByteArray& ATag, const QByteArray& ConteudoBloco, QByteArray& BlocoTraduzido);
    virtual QByteArray ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo);
    virtual QByteArray ComandoQrCode(const QByteArray& ACodigo);
    virtual QByteArray ComandoEspacoEntreLinhas(quint8 Espacos);
    virtual QByteArray ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo);
    virtual QByteArray ComandoGaveta(int NumGaveta = 1);
    virtual QByteArray ComandoInicializa();
    virtual QByteArray ComandoPuloLinhas(int NLinhas);
    virtual QByteArray ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar);
    virtual QByteArray ComandoConfiguraModoPagina();
    virtual QByteArray ComandoPosicionaModoPagina(QPoint APoint);
    virtual QByteArray ComandoCarregaCheque(bool LerCMC7, int SegundosEspera);
    virtual QByteArray ComandoEjetarCheque();
    // After every activation and when installed as an external model.
    virtual void Configurar();
    // Adds what the printer reports; never raises.
    virtual void LerStatus(TKvPosPrinterStatus& AStatus);
    virtual QString LerInfo();
    virtual QByteArray ComandoLerCMC7(int SegundosEspera);
    virtual QString LeituraCheque();
    virtual QByteArray ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight);
    virtual QByteArray ComandoLogo();
    virtual QByteArray ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight);
    virtual QByteArray ComandoApagarLogo();

    // Pictures from files and BMP streams, through the raster operations above. A missing
    // file raises "Arquivo: %s não encontrado".
    QByteArray ComandoImprimirImagemArquivo(const QString& ArquivoBMP);
    QByteArray ComandoGravarLogoArquivo(const QString& ArquivoBMP);
    QByteArray ComandoImprimirImagemStream(const QByteArray& ABMPStream);
    QByteArray ComandoGravarLogoStream(const QByteArray& ABMPStream);
    // Empty results for an empty name.
    static void ArquivoImagemToRasterStr(const QString& ArquivoImagem, int& AWidth, int& AHeight, QByteArray& ARasterStr);

    // Trimmed, without one leading ":" or "_"; an empty value is not stored.
    void AdicionarInfo(const QString& Nome, QString Valor);
    void AdicionarInfoFlag(const QString& Nome, bool Valor); // "1" or "0"

protected:
    // One request to the printer; a failed one gives nothing.
    QByteArray Pedir(const QByteArray& ACmd, quint8 BytesToRead, bool WaitForTerminator = false);
    // A status request: fewer than AMinimo bytes raise "Leitura Status, retorno inválido".
    QByteArray PedirStatus(const QByteArray& ACmd, quint8 BytesToRead, int AMinimo = 1);

private:
    TKvPosPrinter& fpPosPrinter;
};

} // namespace kalvo
