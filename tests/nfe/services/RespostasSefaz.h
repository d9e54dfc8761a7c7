/*
 * Turns a few fields into the XML text of the authority's answers. Protocolo and Evento render
 * fragments without a namespace of their own; the Ret functions insert those fragments into a root
 * element that declares kNs, which they then inherit. Nothing checks that the parts agree, so a
 * test can pair a batch status with a protocol that contradicts it. Values are not escaped and
 * must already be valid inside XML.
 */
#pragma once

// Answer documents of the authorisation, receipt and protocol queries, as São Paulo's
// homologation service writes them, for scripting the fake tax authority.

#include <QString>
#include <QStringList>

namespace kalvo::nfe::teste {

inline const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The defaults describe an authorised note. Changing cStat alone keeps the authorised text and the
// protocol number, so a refusal needs its own xMotivo.
struct Protocolo {
    QString chave;
    int cStat = 100;
    QString xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    QString nProt = QStringLiteral("135260000000001");
    QString digVal; // the note's, when the test wants it to agree
    QString dhRecbto = QStringLiteral("2026-12-15T10:31:02-03:00");
    // Writes the attributes with single quotes, equally valid XML, for readers that search the
    // text for a double quote.
    bool aspasSimples = false;

    QString Xml() const
    {
        // %1 fills both the Id and nProt, so the two agree. The status has an arg call to itself
        // because the call taking several values accepts only strings.
        QString x = QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%1\"><tpAmb>2</tpAmb>"
                                   "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>%2</chNFe><dhRecbto>%3</dhRecbto>"
                                   "<nProt>%1</nProt><digVal>%4</digVal><cStat>%5</cStat><xMotivo>%6</xMotivo>"
                                   "</infProt></protNFe>")
                        .arg(nProt, chave, dhRecbto, digVal)
                        .arg(cStat)
                        .arg(xMotivo);
        // Runs after the values are in, so a double quote inside one of them, such as in xMotivo,
        // is changed too.
        if (aspasSimples)
            x.replace(QLatin1Char('"'), QLatin1Char('\''));
        return x;
    }
};

// A synchronous answer: the batch status and, with a protocol, the note's.
inline QString RetEnviNFe(int cStatLote, const QString& prot = {},
                          const QString& xMotivo = QStringLiteral("Lote processado"))
{
    // The protocol is inserted whole as the last child; left empty, the answer carries only the
    // batch status.
    return QStringLiteral(
               "<retEnviNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
               "<cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF>"
               "<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto>%4</retEnviNFe>")
        .arg(kNs)
        .arg(cStatLote)
        .arg(xMotivo, prot);
}

// An asynchronous acknowledgement: 103 with the receipt number.
inline QString RetEnviNFeRecibo(const QString& nRec)
{
    // The status is fixed at 103 and there is no protocol: the result has to be asked for later
    // with nRec.
    return QStringLiteral(
               "<retEnviNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
               "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
               "<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><infRec><nRec>%2</nRec><tMed>1</tMed>"
               "</infRec></retEnviNFe>")
        .arg(kNs, nRec);
}

inline QString RetConsReciNFe(int cStat, const QString& nRec, const QStringList& prots = {},
                              const QString& xMotivo = QStringLiteral("Lote processado"))
{
    // The protocols follow one another in list order with no separator; an empty list gives an
    // answer with the batch status alone.
    return QStringLiteral("<retConsReciNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFE_PL009_V4</verAplic><nRec>%2</nRec><cStat>%3</cStat><xMotivo>%4</xMotivo>"
                          "<cUF>35</cUF><dhRecbto>2026-12-15T10:31:05-03:00</dhRecbto>%5</retConsReciNFe>")
        .arg(kNs, nRec)
        .arg(cStat)
        .arg(xMotivo, prots.join(QString()));
}

// A processed event of the key: the signed-looking event and SEFAZ's result.
struct Evento {
    QString chave;
    QString tpEvento = QStringLiteral("110111");
    int nSeq = 1;
    QString nProt = QStringLiteral("135260000000099");
    QString id; // empty: "ID" + type + key + sequence
    QString dhRegEvento = QStringLiteral("2026-12-15T11:00:00-03:00");

    QString Id() const
    {
        // The sequence is padded to two digits: type 110111 and sequence 1 give "ID110111", the 44
        // digits of the key and "01". Xml writes nSeqEvento unpadded.
        return id.isEmpty() ? QStringLiteral("ID%1%2%3").arg(tpEvento, chave).arg(nSeq, 2, 10, QLatin1Char('0')) : id;
    }
    QString Xml() const
    {
        // Key, type and sequence each appear in both the event and its result, so the halves
        // match. The description, the justification and status 135 stay those of a registered
        // cancellation even when tpEvento is changed.
        return QStringLiteral(
                   "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"%1\"><cOrgao>35</cOrgao>"
                   "<tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>%2</chNFe>"
                   "<dhEvento>2026-12-15T10:59:00-03:00</dhEvento><tpEvento>%3</tpEvento><nSeqEvento>%4</nSeqEvento>"
                   "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
                   "<nProt>135260000000001</nProt><xJust>VENDA CANCELADA PELO CLIENTE</xJust></detEvento>"
                   "</infEvento></evento><retEvento versao=\"1.00\"><infEvento Id=\"ID%5\"><tpAmb>2</tpAmb>"
                   "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                   "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%2</chNFe><tpEvento>%3</tpEvento>"
                   "<xEvento>Cancelamento registrado</xEvento><nSeqEvento>%4</nSeqEvento>"
                   "<dhRegEvento>%6</dhRegEvento><nProt>%5</nProt></infEvento></retEvento></procEventoNFe>")
            .arg(Id(), chave, tpEvento)
            .arg(nSeq)
            .arg(nProt, dhRegEvento);
    }
};

inline QString RetConsSitNFe(int cStat, const QString& xMotivo, const QString& chave, const QString& prot = {},
                             const QStringList& eventos = {})
{
    // The queried key is separate from the one inside prot, so a test can make them differ. The
    // protocol comes before the events; either may be empty.
    return QStringLiteral("<retConsSitNFe xmlns=\"%1\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF>"
                          "<dhRecbto>2026-12-16T09:00:00-03:00</dhRecbto><chNFe>%4</chNFe>%5%6</retConsSitNFe>")
        .arg(kNs)
        .arg(cStat)
        .arg(xMotivo, chave, prot, eventos.join(QString()));
}

} // namespace kalvo::nfe::teste
