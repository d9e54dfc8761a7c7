/*
 * Asks whether the authority's service is in operation and keeps what it answers.
 * DefinirServicoEAction and DefinirDadosMsg prepare the request, and TratarResposta reads the
 * answer through TRetConsStatServ and copies it to the service's fields. On the way the receipt
 * time may be corrected by an hour when the answer came from the SVRS host, which needs the
 * daylight saving rules kept here. The mean time can also become the first wait of the receipt
 * query, through the shared configuration.
 */
#include "nfe/services/KvNFeStatusServico.h"

#include "dfe/codes/EKvException.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeRetornoXml.h"
#include "nfe/services/KvNFe.h"

#include <QUrl>
#include <cstdlib>

namespace kalvo::nfe {

QString GerarConsStatServ(const QString& Versao, TKvTipoAmbiente tpAmb, int cUF)
{
    // The first arg call fills %1 to %3 together; the second fills the lowest marker left, %4,
    // with the state's code.
    return QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"%2\"><tpAmb>%3</tpAmb><cUF>%4</cUF>"
                          "<xServ>STATUS</xServ></consStatServ>")
        .arg(QString::fromLatin1(NAME_SPACE_NFE), Versao,
             tpAmb == TKvTipoAmbiente::taProducao ? QStringLiteral("1") : QStringLiteral("2"))
        .arg(cUF);
}

namespace {
QDateTime LerDataHora(const QString& texto)
{
    // An offset written in the text is kept in the value; a text that is no ISO date gives a null
    // one.
    QDateTime d = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
    return d.isValid() ? d : QDateTime();
}
} // namespace

bool TRetConsStatServ::LerXml(const QString& XmlRetorno)
{
    // Over the parsed document, as every answer: a text cut short or nested past the parser's
    // limit reads nothing, and a field given twice reads as its first.
    TKvXmlDocument doc;
    const TKvXmlNode* raiz = CarregarRetorno(doc, XmlRetorno);
    // On false every field keeps its initial value, cStat 0 among them.
    if (!raiz)
        return false;
    using namespace retorno;
    versao = Atributo(raiz, "versao");
    tpAmb = Ambiente(raiz, "tpAmb");
    verAplic = Texto(raiz, "verAplic");
    cStat = Inteiro(raiz, "cStat");
    xMotivo = Texto(raiz, "xMotivo");
    cUF = Inteiro(raiz, "cUF");
    dhRecbto = LerDataHora(Texto(raiz, "dhRecbto"));
    tMed = Inteiro(raiz, "tMed");
    dhRetorno = LerDataHora(Texto(raiz, "dhRetorno"));
    xObs = Texto(raiz, "xObs");
    return true;
}

namespace {
// The nth Sunday of a month: the first one is found day by day, then whole weeks are added.
// Domingo(2017, 10, 3) starts at 1 October, already a Sunday, and gives 15 October.
QDate Domingo(int ano, int mes, int ordem)
{
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (ordem - 1));
}
// Easter Sunday in the Gregorian calendar, in integer arithmetic only. For 2015, h is 13, l is 1
// and m is 0, so the sum is 128: month 128 / 31 = 4, day 128 % 31 + 1 = 5, that is 5 April.
QDate Pascoa(int ano)
{
    const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4, f = (b + 8) / 25,
              g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4,
              l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31, dia = ((h + l - 7 * m + 114) % 31) + 1;
    return QDate(ano, mes, dia);
}
} // namespace

bool HorarioDeVerao(const QDate& Data, const QString& UF)
{
    static const QStringList estados = {QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("GO"),
                                        QStringLiteral("MG"), QStringLiteral("ES"), QStringLiteral("RJ"),
                                        QStringLiteral("SP"), QStringLiteral("PR")};
    if (!Data.isValid() || !estados.contains(UF.toUpper()))
        return false;
    // A date from October on belongs to the period that ends in the next year.
    const int ano = Data.month() >= 10 ? Data.year() + 1 : Data.year();
    const int anterior = ano - 1;
    // The last period is the one from 2018 to 2019: 1 December 2018 gives ano 2019 and passes,
    // while 1 December 2019 gives 2020 and is refused.
    if (anterior > 2018 || ano >= 2020)
        return false;
    // The start is the third Sunday of October, except in 2018, when it is the first of November,
    // the 4th.
    const QDate inicio = anterior < 2018 ? Domingo(anterior, 10, 3) : Domingo(anterior, 11, 1);
    QDate fim = Domingo(ano, 2, 3);
    // Carnival Sunday falls 49 days before Easter, and the period does not end on it. In 2015 both
    // are 15 February, so the end moves to the 22nd.
    if (fim == Pascoa(ano).addDays(-49))
        fim = fim.addDays(7);
    // The end day itself is already outside the period.
    return Data >= inicio && Data < fim;
}

QDateTime CorrigirHoraSVRS(const QDateTime& dhRecbto, const QDateTime& Agora, const QString& UF)
{
    // Up to 50 minutes of difference counts as ordinary clock drift. With Agora at 10:00, a
    // receipt time of 10:40 stays as it is, while 11:00 outside daylight saving becomes 10:00.
    // secsTo compares instants, so times written with different offsets are measured correctly.
    if (!dhRecbto.isValid() || std::llabs(dhRecbto.secsTo(Agora)) <= 50 * 60 || HorarioDeVerao(dhRecbto.date(), UF))
        return dhRecbto;
    return dhRecbto.addSecs(-3600);
}

TNFeStatusServico::TNFeStatusServico(TKvNFe& AOwner) : TNFeWebService(AOwner)
{
    TNFeStatusServico::Clear();
}

void TNFeStatusServico::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    ArqEnv = QStringLiteral("ped-sta");
    ArqResp = QStringLiteral("sta");
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    dhRecbto = {};
    TMed = 0;
    dhRetorno = {};
    xObs.clear();
    // Environment and state start from the configuration and are replaced by the answer's own in
    // TratarResposta.
    tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction()
{
    if (FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("NFeStatusServico4"), QStringLiteral("/nfeStatusServicoNF"));
        return;
    }
    // All four conditions must hold: state code 29, NF-e model, version 3.10 and normal emission.
    // Any other combination below 4.00 uses the service whose name ends in 2.
    const bool bahia = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 &&
                       FPConfiguracoesNFe.Geral().ModeloDF() == TModeloDF::moNFe &&
                       FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve310 &&
                       FPConfiguracoesNFe.Geral().FormaEmissao == TKvTipoEmissao::teNormal;
    if (bahia) {
        Servico = GetPrefixoWsdl() + QStringLiteral("NfeStatusServico");
        SoapAction = Servico + QStringLiteral("/NfeStatusServicoNF");
    } else {
        Servico = GetPrefixoWsdl() + QStringLiteral("NfeStatusServico2");
        SoapAction = Servico;
    }
}

void TNFeStatusServico::DefinirDadosMsg()
{
    DadosMsg = GerarConsStatServ(VersaoServico, FPConfiguracoesNFe.WebServices().Ambiente,
                                 FPConfiguracoesNFe.WebServices().UFCodigo());
}

bool TNFeStatusServico::RespostaDoSVRS() const
{
    // The SVRS host of the endpoint table; a table without one corrects nothing.
    QString urlSVRS;
    try {
        urlSVRS = FPKvNFe.LerURLDeParams(FPKvNFe.GetNomeModeloDFe(), QStringLiteral("SVRS"),
                                         FPConfiguracoesNFe.WebServices().Ambiente, LayOutParaServico(FPLayout),
                                         VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF()));
    } catch (const EKvException&) {
        // A table without this entry must not make the status query fail; the time is just left
        // uncorrected.
        return false;
    }
    const QString host = QUrl(urlSVRS).host();
    // Only the hosts are compared, so path and port may differ. The empty test comes first because
    // two addresses without a host would otherwise count as equal.
    return !host.isEmpty() && QUrl(URL).host().compare(host, Qt::CaseInsensitive) == 0;
}

bool TNFeStatusServico::TratarResposta()
{
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("nfeStatusServicoNF2Result"),
                                                   QStringLiteral("NfeStatusServicoNFResult"),
                                                   QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    TRetConsStatServ ret;
    // The result is not needed: ret is new for each answer, so an unreadable text leaves cStat 0
    // and the method answers false.
    ret.LerXml(RetWS);
    versao = ret.versao;
    tpAmb = ret.tpAmb;
    verAplic = ret.verAplic;
    cStat = ret.cStat;
    xMotivo = ret.xMotivo;
    cUF = ret.cUF;
    // The state comes from the answer, not from the configuration, as it decides whether daylight
    // saving applied on that date.
    dhRecbto = RespostaDoSVRS() ? CorrigirHoraSVRS(ret.dhRecbto, Agora(), dfeConversao::CodigoUFParaSigla(ret.cUF)) : ret.dhRecbto;
    TMed = ret.tMed;
    dhRetorno = ret.dhRetorno;
    xObs = ret.xObs;
    Msg = xMotivo + QStringLiteral("\r\n") + xObs;
    // TMed is in seconds and the wait in milliseconds: 5 becomes 5000. TNFeRetRecepcao::Executar
    // waits this long before its first exchange.
    if (FPConfiguracoesNFe.WebServices().AjustaAguardaConsultaRet)
        FPConfiguracoesNFe.WebServices().AguardarConsultaRet = static_cast<std::uint32_t>(TMed) * 1000;
    // Only 107 counts as in operation; other codes give false, with the reason left in Msg.
    return cStat == 107;
}

QString TNFeStatusServico::MontarMsgRetorno()
{
    const auto data = [](const QDateTime& d) {
        // A null time prints as nothing, so the line keeps its label with an empty value.
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    };
    // The first arg call fills %1 to %9, and the separate one after it fills %10, which Qt reads
    // as one two-digit marker.
    return QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2\r\nVersão Aplicativo: %3 \r\nStatus Código: %4\r\n"
                             "Status Descrição: %5\r\nUF: %6\r\nRecebimento: %7\r\nTempo Médio: %8\r\n"
                             "Retorno: %9\r\nObservação: %10\r\n")
        .arg(versao, tpAmb == TKvTipoAmbiente::taProducao ? QStringLiteral("1") : QStringLiteral("2"), verAplic,
             QString::number(cStat), xMotivo, dfeConversao::CodigoUFParaSigla(cUF), data(dhRecbto), QString::number(TMed),
             data(dhRetorno))
        .arg(xObs);
}

QString TNFeStatusServico::MontarMsgErro()
{
    return QString::fromUtf8("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace kalvo::nfe
