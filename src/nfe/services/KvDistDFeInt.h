#pragma once

// The DF-e distribution documents: the request (distDFeInt) and the answer (retDistDFeInt),
// whose documents come as Base64 of gzip.

#include "dfe/codes/KvDFeTipos.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kalvo::nfe {

// A distributed document is refused past this size once inflated: the answer is network input.
inline constexpr qsizetype kLimiteDocZip = 10 * 1024 * 1024;

// Inflates a gzip stream into ASaida; false when it is not gzip, is cut short or would pass
// ALimite bytes (AExcedeu then tells the last case apart).
bool DescompactarGZip(const QByteArray& AGzip, QByteArray& ASaida, qsizetype ALimite = kLimiteDocZip,
                      bool* AExcedeu = nullptr);

// Left-padded with zeros to the 15 digits the layout asks, after trimming.
QString FormatarNSU(const QString& ANSU);

struct TDistDFeInt {
    QString Versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    int cUFAutor = 0;
    QString CNPJCPF, ultNSU, NSU, chNFe;
    // One group by what is given: the key, else the NSU, else the last NSU.
    QString GerarXML() const;
};

enum class TTipoDocDFe : unsigned char { tdDesconhecido, tdResNFe, tdResEvento, tdProcNFe, tdProcEventoNFe };

// What the document's schema attribute ("resNFe_v1.01.xsd") names.
TTipoDocDFe TipoDocPeloSchema(const QString& ASchema);

struct TDocZipDFe {
    QString NSU, schema;
    TTipoDocDFe Tipo = TTipoDocDFe::tdDesconhecido;
    QString XML;     // inflated; empty when refused
    QString Recusa;  // why it was refused, empty otherwise
    QString NomeArq; // the full name it was given

    // Read from the document itself.
    QString chDFe, Id, tpEvento, xNome, CNPJCPF, IE;
    int nSeqEvento = 0;
    QDateTime dhEmi, dhEvento, dhRecbto;
};

class TRetDistDFeInt {
public:
    QString XmlRetorno;

    QString versao, verAplic, xMotivo, ultNSU, maxNSU;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    int cStat = 0;
    QDateTime dhResp;
    QList<TDocZipDFe> docZip;

    // False when the text is no XML. A document that does not inflate, passes the limit or is
    // no XML is kept with its refusal; the others are read whatever happened to it.
    bool LerXml();
};

} // namespace kalvo::nfe
