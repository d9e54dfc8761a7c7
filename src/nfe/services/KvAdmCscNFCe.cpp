/*
 * Writes the request that queries or changes NFC-e security codes, reads the codes listed in the
 * answer, and masks them in text; GerarXML and LerXml work with the real values.
 */
#include "nfe/services/KvAdmCscNFCe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"

#include <QRegularExpression>

namespace kalvo::nfe {

using namespace retorno;

QString MascararCodigoCsc(const QString& AXml)
{
    // Groups 1 and 2 keep the tags, with or without a namespace prefix. The number of asterisks is
    // fixed, so the masked text does not show the code's length.
    static const QRegularExpression re(
        QStringLiteral("(<(?:[\\w.-]+:)?codigoCsc(?:\\s[^>]*)?>)[^<]*(</(?:[\\w.-]+:)?codigoCsc\\s*>)"));
    QString r = AXml;
    return r.replace(re, QStringLiteral("\\1********\\2"));
}

QString TAdmCscNFCe::GerarXML() const
{
    QString dados;
    // An idCsc of 7 goes out as 000007. The code is escaped because the XML is assembled as text.
    if (indOp == TIndOperacao::ioRevogaCSC)
        dados = QStringLiteral("<dadosCsc><idCsc>%1</idCsc><codigoCsc>%2</codigoCsc></dadosCsc>")
                    .arg(QString::number(idCsc).rightJustified(6, QLatin1Char('0')), codigoCsc.trimmed().toHtmlEscaped());
    return QStringLiteral("<admCscNFCe xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><indOp>%4</indOp>"
                          "<raizCNPJ>%5</raizCNPJ>%6</admCscNFCe>")
        .arg(QString::fromLatin1(NAME_SPACE_NFE), Versao, TipoAmbienteParaCodigo(tpAmb), IndOperacaoParaCodigo(indOp),
             ApenasDigitos(RaizCNPJ).left(8), dados);
}

bool TRetAdmCscNFCe::LerXml()
{
    // Cleared before parsing, so a failed read leaves no codes from an earlier answer; the other
    // fields keep their old values.
    dadosCsc.clear();
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    if (!raiz || !Filho(raiz, "cStat"))
        return false;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    bool ok = false;
    indOp = CodigoParaIndOperacao(ok, Texto(raiz, "indOp"));
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    for (const TKvXmlNode* no : raiz->Childrens().FindAllAnyNs(QStringLiteral("dadosCsc")))
        dadosCsc << TDadosCsc{Inteiro(no, "idCsc"), Texto(no, "codigoCsc")};
    return true;
}

} // namespace kalvo::nfe
