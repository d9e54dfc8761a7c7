/*
 * Builds the request that cancels a sale and reads a cancellation document back into the fields.
 * The request carries just the key of the cancelled sale, the CNPJ, signAC and the cash register
 * number, while reading also takes in the number, emission, issuer, consumer and total. Both ways
 * end by keeping the XML bytes, which AsXMLString returns in place of a new generation.
 */
#include "sat/cfe/dfeCFeCanc.h"

#include "base/Cp1252.h"
#include "dfe/xml/dfeGerador.h"
#include "dfe/xml/dfeLeitor.h"

namespace kalvo::cfe {

namespace {

using T = TKvTipoCampo;

// Strips any prefix from a key: CFe3524 gives 3524.
QString SoDigitos(const QString& t)
{
    QString r;
    for (QChar c : t)
        if (c.isDigit())
            r += c;
    return r;
}

} // namespace

// Assigning a fresh object resets the kept XML and any field later added to the class.
void TCFeCanc::Clear()
{
    *this = TCFeCanc();
}

QByteArray TCFeCanc::GerarXML()
{
    TGerador g;
    g.IgnorarTagNivel = QStringLiteral("|CFeCanc|infCFe chCanc|");
    g.wGrupo(QStringLiteral("CFeCanc"));
    g.wGrupo(QStringLiteral("infCFe chCanc=\"") + infCFe.chCanc.trimmed() + QLatin1Char('"'));
    g.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    g.wCampoCNPJCPF(QStringLiteral("B11"), QStringLiteral("B11"), ide.CNPJ, true);
    g.wCampo(T::tcStr, QStringLiteral("B12"), QStringLiteral("signAC"), 1, 344, 1, ide.signAC,
             QStringLiteral("Assinatura do aplicativo"));
    g.wCampo(T::tcInt, QStringLiteral("B14"), QStringLiteral("numeroCaixa"), 3, 3, 1, ide.numeroCaixa,
             QStringLiteral("Número do caixa"));
    g.wGrupo(QStringLiteral("/ide"));
    // The layout keeps these groups, empty, in the application's data.
    for (const char* grupo : {"emit", "dest", "total", "infAdic"}) {
        g.wGrupo(QString::fromLatin1(grupo));
        g.wGrupo(QLatin1Char('/') + QString::fromLatin1(grupo));
    }
    g.wGrupo(QStringLiteral("/infCFe"));
    g.wGrupo(QStringLiteral("/CFeCanc"));
    // Replaces the kept copy, so fields changed afterwards show in AsXMLString only after another
    // call.
    xmlOriginal_ = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + g.ArquivoFormatoXML.toUtf8();
    return xmlOriginal_;
}

QByteArray TCFeCanc::AsXMLString()
{
    return xmlOriginal_.isEmpty() ? GerarXML() : xmlOriginal_;
}

void TCFeCanc::SetXMLString(const QByteArray& AValue)
{
    // Cleared first, so a tag absent from the new text leaves its default and not the previous
    // document's value. A text refused below leaves the document empty.
    Clear();
    TLeitor l;
    l.Arquivo = DecodificarXmlCFe(AValue);
    ConferirFimDoCFe(l.Arquivo, QStringLiteral("CFeCanc"));
    if (!l.rExtrai(1, QStringLiteral("infCFe")).isEmpty()) {
        // Cut down to the opening tag, so the attributes are looked up there and not in the
        // elements nested inside.
        l.Grupo = l.Grupo.left(l.Grupo.indexOf(QLatin1Char('>')) + 1);
        infCFe.ID = SoDigitos(l.rAtributo(QStringLiteral("Id")));
        // Kept with its prefix, unlike ID, because GerarXML writes it back as it stands.
        infCFe.chCanc = l.rAtributo(QStringLiteral("chCanc"));
        const QString versao = l.rAtributo(QStringLiteral("versao")).trimmed();
        // The point becomes a comma for the conversion, 0.07 turning into 0,07; a text that does
        // not convert leaves the default.
        if (auto v = Currency::TryFromString(QString(versao).replace(QLatin1Char('.'), QLatin1Char(','))))
            infCFe.versao = *v;
    }
    // Each rExtrai narrows the reader to one group before its fields are read, since ide and emit
    // both have a CNPJ.
    if (!l.rExtrai(1, QStringLiteral("ide")).isEmpty()) {
        ide.cUF = l.rCampo(T::tcInt, QStringLiteral("cUF")).toInt();
        ide.modelo = l.rCampo(T::tcInt, QStringLiteral("mod")).toInt();
        ide.nserieSAT = l.rCampo(T::tcInt, QStringLiteral("nserieSAT")).toInt();
        ide.nCFe = l.rCampo(T::tcInt, QStringLiteral("nCFe")).toInt();
        // If the day cannot be read, the time set next is still held on its own by ide.
        ide.SetdEmi(l.rCampo(T::tcDatCFe, QStringLiteral("dEmi")).toDate());
        ide.SethEmi(l.rCampo(T::tcHorCFe, QStringLiteral("hEmi")).toTime());
        ide.cDV = l.rCampo(T::tcInt, QStringLiteral("cDV")).toInt();
        ide.CNPJ = l.rCampo(T::tcStr, QStringLiteral("CNPJ")).toString();
        ide.signAC = l.rCampo(T::tcStr, QStringLiteral("signAC")).toString();
        ide.assinaturaQRCODE = l.rCampo(T::tcStr, QStringLiteral("assinaturaQRCODE")).toString();
        ide.numeroCaixa = l.rCampo(T::tcInt, QStringLiteral("numeroCaixa")).toInt();
    }
    if (!l.rExtrai(1, QStringLiteral("emit")).isEmpty())
        Emit.CNPJ = l.rCampoCNPJCPF();
    if (!l.rExtrai(1, QStringLiteral("dest")).isEmpty())
        Dest.CNPJCPF = l.rCampoCNPJCPF();
    if (!l.rExtrai(1, QStringLiteral("total")).isEmpty())
        Total.vCFe = Currency::FromDouble(l.rCampo(T::tcDe2, QStringLiteral("vCFe")).toDouble());
    // The given bytes are kept because GerarXML would write emit, dest and total empty, losing
    // what was read from them.
    xmlOriginal_ = AValue;
}

} // namespace kalvo::cfe
