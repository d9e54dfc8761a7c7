/*
 * Writes a minimal XSD for a request whose root name is given, and offers a temporary folder
 * holding one for each of the two requests. Both schemas have the same content model and differ
 * only in the root element.
 */
#pragma once

// No schema ships for the NFC-e listing and download requests: tests write small ones of
// their own into a schema folder of the test.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::nfe::teste {

inline void EscreverSchemaObterDFe(const QTemporaryDir& pasta, const QString& raiz)
{
    // The root names the file as well as the element: nfceDownloadXML gives
    // nfceDownloadXML_v1.00.xsd. The file is flushed and closed when f goes out of scope, so it is
    // complete once the function returns.
    QFile f(pasta.filePath(raiz + QStringLiteral("_v1.00.xsd")));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The sequence fixes the order of the fields; only the dates and the key may be missing.
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                "targetNamespace=\"http://www.portalfiscal.inf.br/nfe\" elementFormDefault=\"qualified\">"
                "<xs:element name=\"%1\"><xs:complexType><xs:sequence>"
                "<xs:element name=\"tpAmb\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                "<xs:pattern value=\"[12]\"/></xs:restriction></xs:simpleType></xs:element>"
                "<xs:element name=\"tpConsulta\" type=\"xs:string\"/>"
                "<xs:element name=\"dhInicial\" type=\"xs:string\" minOccurs=\"0\"/>"
                "<xs:element name=\"dhFinal\" type=\"xs:string\" minOccurs=\"0\"/>"
                "<xs:element name=\"chNFCe\" minOccurs=\"0\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                "<xs:pattern value=\"[0-9]{44}\"/></xs:restriction></xs:simpleType></xs:element>"
                "</xs:sequence><xs:attribute name=\"versao\" type=\"xs:string\" use=\"required\"/>"
                "</xs:complexType></xs:element></xs:schema>")
                .arg(raiz)
                .toUtf8());
}

// A folder with both schemas.
struct PastaSchemasObterDFe {
    // Deletes the folder when destroyed, so the object must outlive every use of its path.
    QTemporaryDir dir;
    PastaSchemasObterDFe()
    {
        EscreverSchemaObterDFe(dir, QStringLiteral("nfceListagemChaves"));
        EscreverSchemaObterDFe(dir, QStringLiteral("nfceDownloadXML"));
    }
    QString Caminho() const { return dir.path(); }
};

} // namespace kalvo::nfe::teste
