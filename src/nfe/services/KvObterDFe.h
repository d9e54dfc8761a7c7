#pragma once

// The NFC-e key listing and XML download documents: the request, under a root named after its
// layout, and the answer with the keys, or the notes and events of one key.

#include "dfe/codes/KvDFeTipos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo::nfe {

enum class TKvObterTipo : unsigned char { aotNenhum, aotListaChaves, aotDownloadXml };

struct TObterDFe {
    QString Raiz; // "nfceListagemChaves" or "nfceDownloadXML"
    QString Versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    TKvObterTipo Tipo = TKvObterTipo::aotNenhum;
    // Already written with their offset; empty ones and an empty key stay out.
    QString dhInicial, dhFinal, chNFCe;
    QString GerarXML() const;
};

struct TDocObtido {
    QString XML;
    QString Chave;  // a note's key as written in it
    QString Id;     // an event's Id as written in it
    QString tpEvento, CNPJCPF;
    QDateTime Data; // emission or event time
    QString NomeArq;
};

class TRetObterDFe {
public:
    QString XmlRetorno;

    QString versao, verAplic, xMotivo;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    int cStat = 0;
    QDateTime dhReq, dhEmisUltNFCe;
    QStringList Chaves;
    QList<TDocObtido> NFe, Eventos;

    // False for a text that is no XML or has no cStat.
    bool LerXml();
};

} // namespace kalvo::nfe
