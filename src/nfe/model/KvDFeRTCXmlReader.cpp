/*
 * Provides the basic lookups and typed conversions with which the tax-reform groups are read from
 * XML. Each typed reader finds a child through No and passes it to the inherited ObterConteudo
 * with the wanted type. Absent nodes travel through as null, so callers need not test for them
 * first.
 */
#include "nfe/model/KvDFeRTCXmlReader.h"
#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

#include "base/Excecoes.h"
#include "dfe/xml/KvXmlBase.h"

#include <cmath>

namespace kalvo::nfe {

TDFeRTCXmlReader::TNo TDFeRTCXmlReader::No(TNo pai, const char* nome)
{
    // A null parent gives null, so lookups can be chained through optional groups.
    return pai ? pai->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

std::vector<TKvXmlNode*> TDFeRTCXmlReader::Nos(TNo pai, const char* nome)
{
    return pai ? pai->Childrens().FindAllAnyNs(QString::fromLatin1(nome)) : std::vector<TKvXmlNode*>{};
}

QString TDFeRTCXmlReader::Texto(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcStr).toString();
}

int TDFeRTCXmlReader::Inteiro(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcInt).toInt();
}

double TDFeRTCXmlReader::Decimal(TNo pai, const char* nome) const
{
    // "nan" and "inf" are no amounts: unreadable, so 0.
    const double v = ObterConteudo(No(pai, nome), TC::tcDe10).toDouble();
    return std::isfinite(v) ? v : 0;
}

Currency TDFeRTCXmlReader::Valor(TNo pai, const char* nome) const
{
    // The conversion error knows nothing of the XML, so it is thrown again with the element's name
    // added.
    try {
        return Currency::FromDouble(Decimal(pai, nome));
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Valor inválido em <%1>: %2").arg(QLatin1String(nome), e.mensagem()));
    }
}

QDate TDFeRTCXmlReader::Data(TNo pai, const char* nome) const
{
    // The converted value is taken as a date-time, and its time part is dropped.
    return ObterConteudo(No(pai, nome), TC::tcDat).toDateTime().date();
}

QDateTime TDFeRTCXmlReader::DataHora(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcDatHor).toDateTime();
}

QTime TDFeRTCXmlReader::Hora(TNo pai, const char* nome) const
{
    return ObterConteudo(No(pai, nome), TC::tcHor).toTime();
}

QString TDFeRTCXmlReader::Atributo(TNo no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

int TDFeRTCXmlReader::InteiroEstrito(const QString& texto)
{
    bool ok = false;
    // Surrounding blanks are allowed. " 12 " gives 12, while "12a", an empty text and 2147483648,
    // which exceeds an int, all throw.
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(texto));
    return v;
}

// The document reader's own reform rows.
template bool TDFeRTCXmlReader::LerLinhas(TNo, std::span<const campos::TCampoRTC<TTotal>>, TTotal&) const;

} // namespace kalvo::nfe
