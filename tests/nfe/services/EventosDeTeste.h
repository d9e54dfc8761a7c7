#pragma once

// Event answers as SEFAZ writes them and events of the loaded notes, for the event service
// and the component's event operations.

#include "AmbienteEnvio.h"

#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFeEnvEvento.h"

namespace kalvo::nfe::teste {

// One result of a batch answer; without a protocol it is a refusal.
struct ResultadoEvento {
    QString chave;
    QString tpEvento = QStringLiteral("110111");
    int nSeq = 1;
    int cStat = 135;
    QString nProt = QStringLiteral("135260000000777");
    QString xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");

    QString Xml() const
    {
        const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
        return QStringLiteral("<retEvento versao=\"1.00\"><infEvento%1><tpAmb>2</tpAmb>"
                              "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>%2</cStat>"
                              "<xMotivo>%3</xMotivo><chNFe>%4</chNFe><tpEvento>%5</tpEvento><nSeqEvento>%6</nSeqEvento>"
                              "%7</infEvento></retEvento>")
            .arg(registrado ? QStringLiteral(" Id=\"ID%1\"").arg(nProt) : QString())
            .arg(cStat)
            .arg(xMotivo, chave, tpEvento)
            .arg(nSeq)
            .arg(registrado ? QStringLiteral("<dhRegEvento>2026-12-15T11:00:00-03:00</dhRegEvento><nProt>%1</nProt>")
                                  .arg(nProt)
                            : QString());
    }
};

inline QString RetEnvEvento(int cStat, const QList<ResultadoEvento>& resultados = {},
                            const QString& xMotivo = QStringLiteral("Lote de evento processado"))
{
    QString r;
    for (const ResultadoEvento& e : resultados)
        r += e.Xml();
    return QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb>"
                          "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>%2</cStat>"
                          "<xMotivo>%3</xMotivo>%4</retEnvEvento>")
        .arg(kNs)
        .arg(cStat)
        .arg(xMotivo, r);
}

inline QByteArray SoapDoEvento(const QString& documento)
{
    return kalvo::teste::SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), documento);
}

struct AmbienteEvento : AmbienteEnvio {
    explicit AmbienteEvento(TModeloDF modelo = TModeloDF::moNFCe) : AmbienteEnvio(modelo)
    {
        kv.WebServices().EnvEvento().Agora = [this] { return relogio; };
    }

    // An event of the kind on the key, as a caller fills it (author and protocol left to the
    // component).
    TInfEvento& NovoEvento(TKvTipoEvento tipo, const QString& chave, int nSeq = 1)
    {
        TInfEvento& ev = kv.EventoNFe().Evento.New().InfEvento;
        ev.tpEvento = tipo;
        ev.chNFe = chave;
        ev.nSeqEvento = nSeq;
        ev.dhEvento = QDateTime(QDate(2026, 12, 15), QTime(10, 59, 0));
        ev.detEvento.nProt = QStringLiteral("135260000000001");
        ev.detEvento.xJust = QStringLiteral("VENDA CANCELADA PELO CLIENTE");
        ev.detEvento.cOrgaoAutor = 35;
        ev.detEvento.verAplic = QStringLiteral("Kalvo 1.0");
        // what an EPEC carries of the note
        ev.detEvento.dhEmi = QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0));
        ev.detEvento.tpNF = TTipoNFe::tnSaida;
        ev.detEvento.IE = QStringLiteral("123456789012");
        ev.detEvento.dest = {QStringLiteral("SP"), QStringLiteral("12345678909"), {}, {}};
        ev.detEvento.vNF = Currency::FromString(QStringLiteral("100,00"));
        ev.detEvento.vICMS = Currency::FromString(QStringLiteral("18,00"));
        return ev;
    }

    // Every path the requests went to, in order.
    QStringList Caminhos()
    {
        QStringList r;
        for (const auto& p : sefaz.Servidor().Pedidos())
            r << QString::fromLatin1(p.caminho);
        return r;
    }
};

} // namespace kalvo::nfe::teste
