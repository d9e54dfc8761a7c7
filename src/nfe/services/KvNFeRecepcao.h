#pragma once

// The authorisation service: the loaded notes, signed, sent as one batch (enviNFe). An
// asynchronous answer gives a receipt number for the receipt query; a synchronous one carries
// the note's protocol, attached to the note at once with its processed document.

#include "nfe/services/KvNFeWebServiceLote.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

namespace kalvo::nfe {

class TRetConsSitNFe;

// The zipped data message: the bytes in gzip (deflate, no file name, time 0, system 255),
// written in Base64.
QByteArray CompactarGZipBase64(const QByteArray& ADados);

// The largest data message sent, in characters.
inline constexpr qsizetype TamanhoMaximoDadosMsg = 512000;

// A protocol that denies the use of the number: the note keeps it, without an nfeProc.
bool UsoDenegado(int AcStat);

struct TInfRec {
    QString nRec;
    QDateTime dhRecbto;
    int tMed = 0;
};

// The answer to an asynchronous batch (retEnviNFe).
class TretEnvDFe {
public:
    QString XmlRetorno;
    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    TInfRec infRec;
    // False only for an empty text or one that is no XML.
    bool LerXml();
};

class TNFeRecepcao : public TNFeWebServiceLote {
public:
    TNFeRecepcao(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRecepcao() override;
    // Lote, Sincrono and Zipado stay as they were.
    void Clear() override;

    QString Lote() const { return FLote.trimmed(); }
    void SetLote(const QString& AValue) { FLote = AValue; }
    bool Sincrono = false;
    bool Zipado = false;

    const QString& Recibo() const { return FRecibo; }
    QString versao;
    TKvTipoAmbiente TpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString xMotivo;
    QDateTime dhRecbto;
    int TMed = 0;
    QString Protocolo;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeRecepcao"); }
    // The batch limits: one NFC-e (always synchronous), at most 50 NF-e.
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString PrefixoNomeArquivo() override;

private:
    bool LeituraAssincrona() const;

    QString FLote;
    QString FRecibo;
    std::unique_ptr<TRetConsSitNFe> FRetornoSincrono;
    std::unique_ptr<TretEnvDFe> FRetornoAssincrono;
};

} // namespace kalvo::nfe
