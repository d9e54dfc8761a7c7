/*
 * Builds the envEvento XML for a batch of NF-e events, reads event XML back into the Evento list
 * and gives the file name for an event type. GerarXml works from the outside in: GerarInfEvento
 * derives the Id and writes the author, then GerarDetEvento sends the detail to GerarDetalheComum
 * or GerarDetalheReforma by event type. Elements are appended in the order of the calls, so moving
 * a call moves the element in the XML. Problems in the data are gathered as alerts while the
 * building goes on, so after GerarXml the alert list has to be checked as well as the result.
 * Reading goes through TRetEventoNFe, and each call appends one entry.
 */
#include "nfe/model/KvNFeEventoXmlWriter.h"

#include "base/Excecoes.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvValidador.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"
#include "nfe/model/KvNFeXmlWriter.h"

#include <QFile>

namespace kalvo::nfe {

namespace {

using TC = TKvTipoCampo;
using escrita::Anexar;
using enum TKvTipoEvento;

QString Id(const char* id)
{
    return QString::fromLatin1(id);
}

// Strips punctuation but keeps letters, in upper case, so a CNPJ with letters survives:
// "12.abc.345/01de-35" becomes "12ABC34501DE35", 14 characters. The callers choose between CNPJ
// and CPF by that length.
QString LetrasEDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (c.isLetterOrNumber())
            r += c.toUpper();
    return r;
}

// These four events come from the recipient, so the author is not the issuer in the key.
// GerarAutor uses this to keep its series rule away from them.
bool Manifestacao(TKvTipoEvento t)
{
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento
        || t == teManifDestOperNaoRealizada;
}

// Codes 112110 to 212120: the tax-reform events after the generic cancellation.
bool Reforma(TKvTipoEvento t)
{
    // Three choices hang on this list: the ID of descEvento, the accent option in GerarInfEvento
    // and the use of GerarDetalheReforma. A kind that is neither here nor in IdDescEvento gets no
    // detEvento at all.
    switch (t) {
    case tePagIntegLibCredPresAdq:
    case teImporALCZFM:
    case tePerecPerdaRouboFurtoTranspContratFornec:
    case teFornecNaoRealizPagAntec:
    case teSolicApropCredPres:
    case teDestItemConsPessoal:
    case tePerecPerdaRouboFurtoTranspContratAqu:
    case teAceiteDebitoApuracaoNotaCredito:
    case teImobilizacaoItem:
    case teSolicApropCredCombustivel:
    case teSolicApropCredBensServicos:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao:
    case teAtualizacaoDataPrevisaoEntrega:
        return true;
    default:
        return false;
    }
}

// The ID of descEvento of each kind that has a detail; none for the kinds without one.
const char* IdDescEvento(TKvTipoEvento t)
{
    // The result also decides whether there is a detail: on null, GerarDetEvento builds nothing. A
    // new kind therefore needs a case here or in Reforma, besides its fields in the method that
    // writes its detail.
    switch (t) {
    case teCCe:
    case teCancelamento:
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
    case teEPECNFe:
    case tePedProrrog1:
    case tePedProrrog2:
    case teCanPedProrrog1:
    case teCanPedProrrog2:
    case teCancSubst:
    case teComprEntregaNFe:
    case teCancComprEntregaNFe:
    case teAtorInteressadoNFe:
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe:
    case teCancGenerico:
        return "HP19";
    case teConcFinanceira:
    case teCancConcFinanceira:
    case teVinculoPgto:
        return "P19";
    default:
        return Reforma(t) ? "P19" : nullptr;
    }
}


bool Informado(const QDateTime& quando)
{
    // A valid date up to the end of 1900 also counts as not given: 1900-12-31 fails, 1901-01-01
    // passes.
    return quando.isValid() && quando.date().year() > 1900;
}

const QString& kMaximo = escrita::cMaximoOcorrencias;

} // namespace

TEventoNFe::TEventoNFe() = default;
TEventoNFe::~TEventoNFe() = default;

std::unique_ptr<TKvXmlWriterOptions> TEventoNFe::CriarOpcoes()
{
    return std::make_unique<TKvXmlWriterOptions>();
}

// Gives an empty text for a moment that was not given. The state picks the zone and may come as a
// number, as GerarInfEvento passes cOrgao, or as the UF text that GerarInsucessoEntrega passes.
QString TEventoNFe::Carimbo(const QDateTime& quando, const QString& ufOuCodigo) const
{
    if (!Informado(quando))
        return {};
    return DataHoraComUTC(TimeZoneConf, ufOuCodigo, quando);
}

void TEventoNFe::AlertaOcorrencias(const QString& tag, int quantidade, int maximo)
{
    // The limit itself is still allowed: with a maximum of 20, 20 entries pass and 21 raise the
    // alert. Nothing is cut, since the callers have already written the elements.
    if (quantidade > maximo)
        RegistrarAlerta(QStringLiteral("#1"), tag, {}, kMaximo + QString::number(maximo));
}

bool TEventoNFe::GerarXml()
{
    // Alerts and document of an earlier call go first, so generating twice neither repeats alerts
    // nor mixes two batches.
    ListaDeAlertas().clear();
    Document().Clear();
    const QString ns = QString::fromLatin1(NAME_SPACE_NFE);
    TKvXmlNode* raiz = CriarElemento(QStringLiteral("envEvento"), ns);
    raiz->SetAttribute(QStringLiteral("versao"), Versao);
    Document().SetRoot(raiz);
    Anexar(raiz, AdicionarCampo(TC::tcInt64, Id("#1"), QStringLiteral("idLote"), 1, 15, 1, idLote,
                                QStringLiteral("Numero do Lote")));
    for (int i = 0; i < Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = Evento.Items(i);
        TKvXmlNode* evento = CriarElemento(QStringLiteral("evento"), ns);
        evento->SetAttribute(QStringLiteral("versao"), Versao);
        // Changes the entry as well: GerarInfEvento stores the derived Id in item.InfEvento.id,
        // which is why it takes a non-const reference.
        evento->AppendChild(GerarInfEvento(item));
        // The URI marks a filled signature. Without it the event is written with no Signature
        // element.
        if (!item.signature.URI.isEmpty())
            Anexar(evento, GerarAssinatura(item.signature));
        raiz->AppendChild(evento);
    }
    // Checked once after the loop, so a batch that is too large gives one alert and not one per
    // extra event.
    AlertaOcorrencias(QStringLiteral("evento"), Evento.Count(), 20);
    QString xml = Document().Xml();
    // XmlEnvio is kept on a single line. The sweep covers the whole text, so a raw line break
    // inside a field value is removed too.
    xml.remove(QLatin1Char('\r'));
    xml.remove(QLatin1Char('\n'));
    XmlEnvio = xml;
    // Alerts do not change the result, so true says only that the text was built.
    return true;
}

TKvXmlNode* TEventoNFe::GerarInfEvento(TInfEventoCollectionItem& item)
{
    TInfEvento& ev = item.InfEvento;
    // The sequence takes at least two digits in the Id: 1 becomes "01", 12 stays "12". The
    // nSeqEvento element further down is written from the plain number.
    QString seq = QString::number(ev.nSeqEvento);
    if (seq.size() < 2)
        seq.prepend(QLatin1Char('0'));
    // The parts add up to 54 characters: "ID" has 2, the event code 6, the key 44 and the sequence
    // 2. A shorter result means that a part is incomplete, most likely the key, and raises the
    // alert below. The prefix is taken off the key first, as it would shift the count.
    ev.id = QStringLiteral("ID") + ev.TipoEvento() + RemoverPrefixoChaveAcesso(ev.chNFe) + seq;
    if (ev.id.size() < 54)
        RegistrarAlerta(Id("HP07"), QStringLiteral("ID"), {}, QStringLiteral("ID de Evento inválido"));

    TKvXmlNode* inf = CriarElemento(QStringLiteral("infEvento"));
    inf->SetAttribute(QStringLiteral("Id"), ev.id);
    Anexar(inf, AdicionarCampo(TC::tcInt, Id("HP08"), QStringLiteral("cOrgao"), 1, 2, 1, ev.cOrgao()));
    Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP09"), QStringLiteral("tpAmb"), 1, 1, 1,
                               TipoAmbienteParaCodigo(ev.tpAmb), QStringLiteral("Identificação do Ambiente")));
    GerarAutor(inf, ev);
    Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP12"), QStringLiteral("chNFe"), 44, 44, 1,
                               RemoverPrefixoChaveAcesso(ev.chNFe),
                               QStringLiteral("Chave do DFe")));
    // The check comes after the element is written, so an invalid key stays in the XML and the
    // alert is what reports it.
    if (!ValidarChaveAcessoDFe(RemoverPrefixoChaveAcesso(ev.chNFe)))
        RegistrarAlerta(Id("HP12"), QStringLiteral("chNFe"), {}, QStringLiteral("Chave de NF-e inválida"));
    // The zone follows the state code in cOrgao, the same value written above.
    Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP13"), QStringLiteral("dhEvento"), 1, 50, 1,
                               Carimbo(ev.dhEvento, QString::number(ev.cOrgao()))));
    Anexar(inf, AdicionarCampo(TC::tcInt, Id("HP14"), QStringLiteral("tpEvento"), 6, 6, 1, ev.TipoEvento()));
    Anexar(inf, AdicionarCampo(TC::tcInt, Id("HP15"), QStringLiteral("nSeqEvento"), 1, 2, 1, ev.nSeqEvento));
    Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP16"), QStringLiteral("verEvento"), 1, 4, 1, Versao));
    // Accented descriptions of these kinds are the layout's own: accent removal stays off from here on.
    if (ev.tpEvento == teAtorInteressadoNFe || ev.tpEvento == teCancConcFinanceira || Reforma(ev.tpEvento))
        Opcoes().RetirarAcentos = false;
    // Has to follow the accent option, because descEvento is written inside. The result is null
    // for a kind without a detail.
    Anexar(inf, GerarDetEvento(ev));
    return inf;
}

void TEventoNFe::GerarAutor(TKvXmlNode* inf, const TInfEvento& ev)
{
    // The author given by the caller wins. Without one, the CNPJ or CPF is taken from the access
    // key, so events of the issuer can leave ev.CNPJ empty.
    QString autor = LetrasEDigitos(ev.CNPJ);
    if (autor.isEmpty())
        autor = ExtrairCNPJCPFChaveAcesso(RemoverPrefixoChaveAcesso(ev.chNFe));
    // The series comes from the key too, so the rule below also applies to an author that the
    // caller filled in with 14 characters.
    const int serie = ExtrairSerieChaveAcesso(RemoverPrefixoChaveAcesso(ev.chNFe));
    // Series 910 to 969 belong to issuers with a CPF, written by the key as 14 characters.
    if (autor.size() == 14 && serie >= 910 && serie <= 969 && !Manifestacao(ev.tpEvento))
        autor = autor.mid(3);
    // Length alone decides: 14 characters go out as CNPJ, anything else as CPF. For example,
    // "00012345678909" in series 920 was cut to "12345678909" above, has 11 characters and takes
    // the CPF branch.
    if (autor.size() == 14) {
        Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP10"), QStringLiteral("CNPJ"), 14, 14, 1, autor,
                                   QStringLiteral("CNPJ(MF)")));
        // The validators return an error text, so empty means valid. The element is already
        // written by then and stays in either case.
        if (!TKvValidador::ValidarCNPJ(autor).isEmpty())
            RegistrarAlerta(Id("HP10"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                            QStringLiteral("Conteúdo inválido"));
    } else {
        Anexar(inf, AdicionarCampo(TC::tcStr, Id("HP11"), QStringLiteral("CPF"), 11, 11, 1, autor,
                                   QStringLiteral("CPF")));
        if (!TKvValidador::ValidarCPF(autor).isEmpty())
            RegistrarAlerta(Id("HP11"), QStringLiteral("CPF"), QStringLiteral("CPF"),
                            QStringLiteral("Conteúdo inválido"));
    }
}

// Writes the opening fields that several details share. The IDs are parameters because the same
// elements have other IDs in other events. tpAutor is a parameter because some events send a fixed
// "1" and others the code of d.tpAutor.
void TEventoNFe::GerarBlocoAutor(TKvXmlNode* det, const TDetEvento& d, const char* idOrgao, const char* idTipo,
                                 const char* idVersao, const QString& tpAutor)
{
    Anexar(det, AdicionarCampo(TC::tcInt, Id(idOrgao), QStringLiteral("cOrgaoAutor"), 1, 2, 1, d.cOrgaoAutor));
    // A null idTipo leaves tpAutor out; the two failed-delivery events use this and pass an empty
    // tpAutor.
    if (idTipo)
        Anexar(det, AdicionarCampo(TC::tcStr, Id(idTipo), QStringLiteral("tpAutor"), 1, 1, 1, tpAutor));
    Anexar(det, AdicionarCampo(TC::tcStr, Id(idVersao), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic));
}

TKvXmlNode* TEventoNFe::GerarDetEvento(const TInfEvento& ev)
{
    // A null ID means a kind without a detail, and the caller gets null instead of an empty
    // detEvento.
    const char* idDesc = IdDescEvento(ev.tpEvento);
    if (!idDesc)
        return nullptr;
    TKvXmlNode* det = CriarElemento(QStringLiteral("detEvento"));
    det->SetAttribute(QStringLiteral("versao"), Versao);
    Anexar(det, AdicionarCampo(TC::tcStr, Id(idDesc), QStringLiteral("descEvento"), 4, 60, 1, ev.DescEvento()));
    // teCancGenerico is not part of Reforma, so it has to be named here. Otherwise it would reach
    // the default of GerarDetalheComum and carry nothing after descEvento.
    if (ev.tpEvento == teCancGenerico || Reforma(ev.tpEvento))
        GerarDetalheReforma(det, ev);
    else
        GerarDetalheComum(det, ev);
    return det;
}

void TEventoNFe::GerarDetalheComum(TKvXmlNode* det, const TInfEvento& ev)
{
    const TDetEvento& d = ev.detEvento;
    // GerarDetEvento has already written descEvento; each case adds what follows it. Confirmation
    // and awareness by the recipient have no case on purpose of their layout: they reach the
    // default and end with descEvento.
    switch (ev.tpEvento) {
    case teCCe:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20"), QStringLiteral("xCorrecao"), 15, 1000, 1, d.xCorrecao));
        // The standard condition text stands in when the caller gave none, so the element is not
        // left empty.
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20a"), QStringLiteral("xCondUso"), 1, 5000, 1,
                                   d.xCondUso().isEmpty() ? CondicaoDeUsoCCe() : d.xCondUso()));
        break;
    case teCancelamento:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20"), QStringLiteral("nProt"), 15, 17, 1, d.nProt));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP21"), QStringLiteral("xJust"), 15, 255, 1, d.xJust));
        break;
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20"), QStringLiteral("xJust"), 15, 255,
                                   ev.tpEvento == teManifDestOperNaoRealizada ? 1 : 0, d.xJust));
        break;
    case teEPECNFe:
        GerarEPEC(det, ev);
        break;
    case teCancSubst:
        // The author type is fixed at "1" here, whatever d.tpAutor holds.
        GerarBlocoAutor(det, d, "HP20", "HP21", "HP22", QStringLiteral("1"));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("nProt"), 15, 17, 1, d.nProt));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP24"), QStringLiteral("xJust"), 15, 255, 1, d.xJust));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP25"), QStringLiteral("chNFeRef"), 44, 44, 1, d.chNFeRef,
                                   QStringLiteral("Chave do DFe")));
        if (!ValidarChaveAcessoDFe(RemoverPrefixoChaveAcesso(d.chNFeRef)))
            RegistrarAlerta(Id("HP31"), QStringLiteral("chNFeRef"), {},
                            QStringLiteral("Chave de NF-e Refenciada inválida"));
        break;
    case tePedProrrog1:
    case tePedProrrog2:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20"), QStringLiteral("nProt"), 15, 17, 1, d.nProt));
        // numItem goes out as an attribute, which is where LerItensDoPedido looks for it when
        // reading back.
        for (int i = 0; i < d.itemPedido.Count(); ++i) {
            const TitemPedidoCollectionItem& e = d.itemPedido.Items(i);
            TKvXmlNode* no = CriarElemento(QStringLiteral("itemPedido"));
            no->SetAttribute(QStringLiteral("numItem"), QString::number(e.numItem));
            Anexar(no, AdicionarCampo(TC::tcDe2, Id("HP22"), QStringLiteral("qtdeItem"), 1, 15, 1, e.qtdeItem));
            det->AppendChild(no);
        }
        // One alert for the whole list: 990 items pass, 991 raise it, and all of them are in the
        // XML by then.
        AlertaOcorrencias(QStringLiteral("itemPedido"), d.itemPedido.Count(), 990);
        break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        // The length of 54 is that of an event Id as GerarInfEvento builds it, "ID" included.
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP20"), QStringLiteral("idPedidoCancelado"), 54, 54, 1,
                                   d.idPedidoCancelado));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP21"), QStringLiteral("nProt"), 15, 17, 1, d.nProt));
        break;
    case teComprEntregaNFe:
        GerarComprovanteEntrega(det, d);
        break;
    case teCancComprEntregaNFe:
        GerarBlocoAutor(det, d, "HP20", "HP21", "HP22", QStringLiteral("1"));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("nProtEvento"), 15, 17, 1, d.nProtEvento));
        break;
    case teAtorInteressadoNFe:
        GerarAtorInteressado(det, d);
        break;
    case teInsucessoEntregaNFe:
        GerarInsucessoEntrega(det, d);
        break;
    case teCancInsucessoEntregaNFe:
        // The null leaves tpAutor out, so the empty last argument is not used.
        GerarBlocoAutor(det, d, "P20", nullptr, "P21", {});
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("nProtEvento"), 15, 17, 1, d.nProtEvento));
        break;
    case teVinculoPgto:
        GerarVinculoPagamento(det, d);
        break;
    case teConcFinanceira:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P20"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic));
        for (int i = 0; i < d.detPag.Count(); ++i)
            det->AppendChild(GerarDetPag(d.detPag.Items(i)));
        // Up to 100 payments pass without an alert; those beyond are written all the same.
        AlertaOcorrencias(QStringLiteral("detPag"), d.detPag.Count(), 100);
        break;
    case teCancConcFinanceira:
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P22"), QStringLiteral("verAplic"), 1, 20, 1, d.verAplic));
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P23"), QStringLiteral("nProtEvento"), 15, 17, 1, d.nProtEvento));
        break;
    // Kinds whose detail is descEvento alone end here and add nothing.
    default:
        break;
    }
}

// Returns one identifying element, which the caller attaches to dest. The order of the tests sets
// the priority: foreign identification, then CNPJ, then CPF.
TKvXmlNode* TEventoNFe::GerarIdentificacaoDest(const TDestinatario& dest)
{
    // Either sign of a foreigner is enough. With UF "EX" the element is chosen even when
    // idEstrangeiro is empty, and a filled idEstrangeiro wins over a filled CNPJCPF.
    if (!dest.idEstrangeiro.isEmpty() || dest.UF == QLatin1String("EX"))
        return AdicionarCampo(TC::tcStr, Id("HP30"), QStringLiteral("idEstrangeiro"), 5, 20, 1, dest.idEstrangeiro);
    const QString doc = LetrasEDigitos(dest.CNPJCPF);
    if (doc.size() == 14) {
        if (!TKvValidador::ValidarCNPJ(doc).isEmpty())
            RegistrarAlerta(Id("HP28"), QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"),
                            QStringLiteral("Conteúdo inválido"));
        return AdicionarCampo(TC::tcStr, Id("HP28"), QStringLiteral("CNPJ"), 14, 14, 1, doc,
                              QStringLiteral("CNPJ(MF)"));
    }
    // Reached by every length other than 14, so a document of a wrong length is checked and
    // written as a CPF.
    if (!TKvValidador::ValidarCPF(doc).isEmpty())
        RegistrarAlerta(Id("HP29"), QStringLiteral("CPF"), QStringLiteral("CPF"), QStringLiteral("Conteúdo inválido"));
    return AdicionarCampo(TC::tcStr, Id("HP29"), QStringLiteral("CPF"), 11, 11, 1, doc, QStringLiteral("CPF"));
}

void TEventoNFe::GerarEPEC(TKvXmlNode* det, const TInfEvento& ev)
{
    const TDetEvento& d = ev.detEvento;
    GerarBlocoAutor(det, d, "HP20", "HP21", "HP22", QStringLiteral("1"));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("dhEmi"), 1, 50, 1,
                               Carimbo(d.dhEmi, QString::number(d.cOrgaoAutor))));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP24"), QStringLiteral("tpNF"), 1, 1, 1, TipoNFeParaCodigo(d.tpNF)));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP25"), QStringLiteral("IE"), 2, 14, 1, d.IE));
    // The model sits at positions 21 and 22 of the key, after the state (2), year and month (4)
    // and the issuer's document (14): 2 + 4 + 14 = 20, the zero-based start. "55" is the NF-e. The
    // prefix has to be off, or the positions would shift.
    const bool nfe = RemoverPrefixoChaveAcesso(ev.chNFe).mid(20, 2) == QLatin1String("55");
    // The amounts have two possible parents: inside dest with vST for model 55, directly under
    // detEvento without vST for the others. The lambda keeps the order and IDs of the fields the
    // same in both.
    auto valores = [&](TKvXmlNode* pai, bool comST) {
        Anexar(pai, AdicionarCampo(TC::tcDe2, Id("HP32"), QStringLiteral("vNF"), 1, 15, 1, d.vNF,
                                   QStringLiteral("Valor Total do DF-e")));
        Anexar(pai, AdicionarCampo(TC::tcDe2, Id("HP33"), QStringLiteral("vICMS"), 1, 15, 1, d.vICMS,
                                   QStringLiteral("Valor do ICMS")));
        if (comST)
            Anexar(pai, AdicionarCampo(TC::tcDe2, Id("HP34"), QStringLiteral("vST"), 1, 15, 1, d.vST,
                                       QStringLiteral("Valor TOTAL Icms substituição Tributária")));
    };
    // Model 55 always writes dest, even with empty members, because the amounts are placed inside
    // it.
    if (nfe) {
        TKvXmlNode* dest = CriarElemento(QStringLiteral("dest"));
        Anexar(dest, AdicionarCampo(TC::tcStr, Id("HP27"), QStringLiteral("UF"), 2, 2, 1, d.dest.UF));
        Anexar(dest, GerarIdentificacaoDest(d.dest));
        Anexar(dest, AdicionarCampo(TC::tcStr, Id("HP31"), QStringLiteral("IE"), 2, 14, 0, d.dest.IE));
        valores(dest, true);
        det->AppendChild(dest);
        // Leaves here so that the amounts are not written a second time under detEvento.
        return;
    }
    // For other models dest is optional. It needs the UF and one identification; a UF alone, or a
    // document without UF, leaves the whole group out.
    if (!d.dest.UF.isEmpty() && (!d.dest.CNPJCPF.isEmpty() || !d.dest.idEstrangeiro.isEmpty())) {
        TKvXmlNode* dest = CriarElemento(QStringLiteral("dest"));
        Anexar(dest, AdicionarCampo(TC::tcStr, Id("HP27"), QStringLiteral("UF"), 2, 2, 1, d.dest.UF));
        Anexar(dest, GerarIdentificacaoDest(d.dest));
        det->AppendChild(dest);
    }
    valores(det, false);
}

void TEventoNFe::GerarComprovanteEntrega(TKvXmlNode* det, const TDetEvento& d)
{
    // Both moments of this event take the zone of the author's state, given as its number.
    const QString uf = QString::number(d.cOrgaoAutor);
    GerarBlocoAutor(det, d, "HP20", "HP21", "HP22", QStringLiteral("1"));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("dhEntrega"), 25, 25, 1,
                               Carimbo(d.dhEntrega, uf), QStringLiteral("Data de emissão")));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP24"), QStringLiteral("nDoc"), 2, 20, 1, d.nDoc));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP25"), QStringLiteral("xNome"), 2, 60, 1, d.xNome));
    Anexar(det, AdicionarCampo(TC::tcDe6, Id("HP26"), QStringLiteral("latGPS"), 1, 10, 0, d.latGPS));
    Anexar(det, AdicionarCampo(TC::tcDe6, Id("HP27"), QStringLiteral("longGPS"), 1, 11, 0, d.longGPS));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP28"), QStringLiteral("hashComprovante"), 28, 28, 1,
                               d.hashComprovante));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP29"), QStringLiteral("dhHashComprovante"), 25, 25, 1,
                               Carimbo(d.dhHashComprovante, uf), QStringLiteral("Data de emissão")));
}

void TEventoNFe::GerarAtorInteressado(TKvXmlNode* det, const TDetEvento& d)
{
    // The author type comes from the data here, unlike the details that send a fixed "1".
    GerarBlocoAutor(det, d, "HP20", "HP21", "HP22", TipoAutorParaCodigo(d.tpAutor));
    for (int i = 0; i < d.autXML.Count(); ++i) {
        TKvXmlNode* aut = CriarElemento(QStringLiteral("autXML"));
        Anexar(aut, GerarCampoCNPJCPF(Id("HP24"), Id("HP25"), d.autXML.Items(i).CNPJCPF, true, true));
        det->AppendChild(aut);
    }
    // The loop writes every entry, but a second one already raises the alert.
    AlertaOcorrencias(QStringLiteral("autXML"), d.autXML.Count(), 1);
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP27"), QStringLiteral("tpAutorizacao"), 1, 1, 0,
                               AutorizacaoParaCodigo(d.tpAutorizacao)));
    // The text is fixed and goes out only with the permission; d.xCondUso is not consulted for
    // this event.
    if (d.tpAutorizacao == TAutorizacao::taPermite)
        Anexar(det, AdicionarCampo(TC::tcStr, Id("HP28"), QStringLiteral("xCondUso"), 1, 255, 1,
                                   QStringLiteral("O emitente ou destinatário da NF-e, declara que permite o "
                                                  "transportador declarado no campo CNPJ/CPF deste evento a "
                                                  "autorizar os transportadores subcontratados ou redespachados "
                                                  "a terem acesso ao download da NF-e")));
}

void TEventoNFe::GerarInsucessoEntrega(TKvXmlNode* det, const TDetEvento& d)
{
    // Both moments take the zone of the state of the failed delivery, not of the author.
    GerarBlocoAutor(det, d, "P20", nullptr, "P21", {});
    Anexar(det, AdicionarCampo(TC::tcStr, Id("P30"), QStringLiteral("dhTentativaEntrega"), 1, 50, 1,
                               Carimbo(d.dhTentativaEntrega, d.UF)));
    Anexar(det, AdicionarCampo(TC::tcInt, Id("P31"), QStringLiteral("nTentativa"), 3, 3, 0, d.nTentativa));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("P32"), QStringLiteral("tpMotivo"), 1, 1, 1,
                               TpMotivoParaCodigo(d.tpMotivo)));
    // The free text belongs to the reason "other" alone. With any other reason a filled
    // xJustMotivo stays out of the XML.
    if (d.tpMotivo == TtpMotivo::tmOutro)
        Anexar(det, AdicionarCampo(TC::tcStr, Id("P33"), QStringLiteral("xJustMotivo"), 25, 250, 0, d.xJustMotivo));
    Anexar(det, AdicionarCampo(TC::tcDe6, Id("P34"), QStringLiteral("latGPS"), 1, 10, 0, d.latGPS));
    Anexar(det, AdicionarCampo(TC::tcDe6, Id("P35"), QStringLiteral("longGPS"), 1, 11, 0, d.longGPS));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("P36"), QStringLiteral("hashTentativaEntrega"), 28, 28, 1,
                               d.hashTentativaEntrega));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("P37"), QStringLiteral("dhHashTentativaEntrega"), 25, 25, 0,
                               Carimbo(d.dhHashTentativaEntrega, d.UF)));
}

// The element gPgto is written even when d.pgto is empty. The transaction number is an attribute
// of it, the other data are child elements.
void TEventoNFe::GerarVinculoPagamento(TKvXmlNode* det, const TDetEvento& d)
{
    GerarBlocoAutor(det, d, "HP20", "HP21", "P22", TipoAutorParaCodigo(d.tpAutor));
    Anexar(det, AdicionarCampo(TC::tcStr, Id("HP23"), QStringLiteral("nProt"), 15, 17, 1, d.nProt));
    TKvXmlNode* g = CriarElemento(QStringLiteral("gPgto"));
    g->SetAttribute(QStringLiteral("idTransacao"), d.pgto.idTransacao);
    Anexar(g, AdicionarCampo(TC::tcStr, Id("#44"), QStringLiteral("tpMeioPgto"), 2, 2, 1, d.pgto.tpMeioPgto,
                             QStringLiteral("Meio de pagamento utilizado")));
    Anexar(g, AdicionarCampo(TC::tcStr, Id("#44"), QStringLiteral("CNPJReceb"), 14, 14, 1,
                             LetrasEDigitos(d.pgto.CNPJReceb), QStringLiteral("CNPJ do beneficiário do pagamento")));
    // Only the base of the CNPJ, its first 8 characters without punctuation: "12.abc.345" gives
    // "12ABC345".
    Anexar(g, AdicionarCampo(TC::tcStr, Id("#44"), QStringLiteral("CNPJBasePSP"), 8, 8, 1,
                             LetrasEDigitos(d.pgto.CNPJBasePSP), QStringLiteral("CNPJ base da instituição financeira")));
    det->AppendChild(g);
}

TKvXmlNode* TEventoNFe::GerarDetPag(const TdetPagCollectionItem& p)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("detPag"));
    Anexar(no, AdicionarCampo(TC::tcStr, Id("P22"), QStringLiteral("indPag"), 1, 1, 0,
                              IndicadorPagamentoParaCodigo(p.indPag), QStringLiteral("Indicador da forma de pagamento")));
    Anexar(no, AdicionarCampo(TC::tcStr, Id("P23"), QStringLiteral("tPag"), 2, 2, 1, TipoPagamentoParaCodigo(p.tPag),
                              QStringLiteral("Forma de Pagamento")));
    Anexar(no, AdicionarCampo(TC::tcStr, Id("P24"), QStringLiteral("xPag"), 2, 60, 0, p.xPag,
                              QStringLiteral("Descrição da forma de Pagamento")));
    Anexar(no, AdicionarCampo(TC::tcDe2, Id("P25"), QStringLiteral("vPag"), 1, 15, 1, p.vPag,
                              QStringLiteral("Valor do Pagamento")));
    Anexar(no, AdicionarCampo(TC::tcDat, Id("P26"), QStringLiteral("dPag"), 10, 10, 1, p.dPag,
                              QStringLiteral("Data de pagamento do Documento de Arrecadação")));
    // Either member opens the block, and both are then passed on. CNPJIF, tBand and cAut depend on
    // it as well: filled without CNPJPag and UFPag, they do not reach the XML.
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P28"), QStringLiteral("CNPJPag"), 14, 14, 1, p.CNPJPag,
                                  QStringLiteral("CNPJ Transacional do Pagamento")));
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P29"), QStringLiteral("UFPag"), 2, 2, 1, p.UFPag,
                                  QStringLiteral("UF do CNPJ do estabelecimento onde o pagamento foi "
                                                 "processado/transacionado/recebido")));
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P30"), QStringLiteral("CNPJIF"), 14, 14, 0, p.CNPJIF,
                                  QStringLiteral("CNPJ da instituição financeira, de pagamento, adquirente ou "
                                                 "subadquirente.")));
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P31"), QStringLiteral("tBand"), 2, 2, 0,
                                  BandeiraCartaoParaCodigo(p.tBand), QStringLiteral("Bandeira da Operadora de Cartão")));
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P32"), QStringLiteral("cAut"), 1, 128, 0, p.cAut,
                                  QStringLiteral("Número da Autorização")));
    }
    // Independent of the block above: a payment may carry the receiver's data, the payer's, both
    // or neither.
    if (!p.CNPJReceb.isEmpty() || !p.UFReceb.isEmpty()) {
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P28"), QStringLiteral("CNPJReceb"), 14, 14, 1, p.CNPJReceb,
                                  QStringLiteral("CNPJ do beneficiário do pagamento")));
        Anexar(no, AdicionarCampo(TC::tcStr, Id("P29"), QStringLiteral("UFReceb"), 2, 2, 1, p.UFReceb,
                                  QStringLiteral("UF do CNPJ do estabelecimento beneficiário do pagamento.")));
    }
    return no;
}

bool TEventoNFe::LerXMLFromString(const QString& AXML)
{
    // A new reader for each call, because LerXml appends results and clears nothing; a reused one
    // would carry over data of the previous document.
    TRetEventoNFe leitor;
    leitor.XmlRetorno = AXML;
    const bool ok = leitor.LerXml();
    // The entry is added even when the reading failed, with the source text and whatever was read.
    // A caller that gets false finds this entry at the end of Evento.
    TInfEventoCollectionItem& item = Evento.New();
    item.XML = AXML;
    // The reader fills only the lists of the event's own kind, so the whole record is copied.
    item.InfEvento = leitor.InfEvento;
    item.InfEvento.SetcOrgao(leitor.InfEvento.cOrgao());
    item.InfEvento.detEvento.SetxCondUso(leitor.InfEvento.detEvento.xCondUso());
    item.signature = leitor.signature;
    // An entry has room for one result, so the first is copied and the others go away with the
    // reader. Without a result, RetInfEvento keeps its defaults.
    if (leitor.retEvento.Count() > 0) {
        const TRetInfEvento& r = leitor.retEvento.Items(0).RetInfEvento;
        TRetInfEvento& destino = item.RetInfEvento;
        destino.Id = r.Id;
        destino.tpAmb = r.tpAmb;
        destino.verAplic = r.verAplic;
        destino.cOrgao = r.cOrgao;
        destino.cStat = r.cStat;
        destino.xMotivo = r.xMotivo;
        destino.chNFe = r.chNFe;
        destino.tpEvento = r.tpEvento;
        destino.xEvento = r.xEvento;
        destino.nSeqEvento = r.nSeqEvento;
        destino.cOrgaoAutor = r.cOrgaoAutor;
        destino.CNPJDest = r.CNPJDest;
        destino.emailDest = r.emailDest;
        destino.dhRegEvento = r.dhRegEvento;
        destino.nProt = r.nProt;
        destino.XML = r.XML;
    }
    return ok;
}

// Failures come in two forms: a file that cannot be opened throws, while content that cannot be
// read gives false from LerXMLFromString.
bool TEventoNFe::LerXML(const QString& CaminhoArquivo)
{
    QFile arquivo(CaminhoArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(CaminhoArquivo));
    // The bytes are decoded as UTF-8, whatever encoding the XML declaration names.
    return LerXMLFromString(QString::fromUtf8(arquivo.readAll()));
}

QString TEventoNFe::ObterNomeArquivo(TKvTipoEvento tipo) const
{
    // Names start with either the batch number or the key of the first event, depending on the
    // kind: batch 15 gives "15-cce.xml" for teCCe.
    const QString lote = QString::number(idLote);
    // With no event in the list the key is empty, and a name built on it is the suffix alone, such
    // as "-ped-epec.xml".
    const QString chave = Evento.Count() > 0 ? Evento.Items(0).InfEvento.chNFe : QString();
    switch (tipo) {
    case teCCe:
        return lote + QStringLiteral("-cce.xml");
    // Both cancellations share one suffix, so within the same batch number they give the same
    // name.
    case teCancelamento:
    case teCancSubst:
        return lote + QStringLiteral("-can-eve.xml");
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
        return lote + QStringLiteral("-man-des.xml");
    case teEPECNFe:
        return chave + QStringLiteral("-ped-epec.xml");
    case tePedProrrog1:
    case tePedProrrog2:
        return chave + QStringLiteral("-ped-prorr.xml");
    case teCanPedProrrog1:
    case teCanPedProrrog2:
        return chave + QStringLiteral("-can-prorr.xml");
    case teComprEntregaNFe:
        return chave + QStringLiteral("-comp-entr.xml");
    case teCancComprEntregaNFe:
        return chave + QStringLiteral("-can-entr.xml");
    case teAtorInteressadoNFe:
        return chave + QStringLiteral("-ator-inter.xml");
    default:
        // Kinds without a case, such as teConcFinanceira or the tax-reform events, throw instead
        // of returning an empty name, so callers have to expect the exception.
        throw EventoException(QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

} // namespace kalvo::nfe
