/*
 * Drives sending, querying, schema lookup and QR code text for NF-e and NFC-e notes from one
 * object, which is also handed to the list of notes and to the web services. Enviar signs,
 * validates and transmits the loaded notes in that order and then prints; Consultar feeds one key
 * at a time to a shared query service. The service lookups take version, state, environment and
 * model from the configuration and leave the search itself to the base class. The printer is
 * linked but not owned, so both the setter and the destructor tell it when the link ends.
 */
#include "nfe/services/KvNFe.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeRegistroEventos.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeTipoEvento.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeQRCode.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeWebServices.h"

#include <QFile>

namespace kalvo::nfe {

TKvNFe::TKvNFe()
{
    // A static link may drop the model's own registration.
    RegistrarCodigoParaTipoEventoDFe(&CodigoParaTipoEventoNFe, QStringLiteral("NFe"));
    // The list receives *this while the members created below are still null, so its constructor
    // must not reach for the web services or the event batch.
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<TEventoNFe>();
    FInutNFe = std::make_unique<TinutDFe>(QStringLiteral("xmlns=\"%1\"").arg(QString::fromLatin1(NAME_SPACE_NFE)),
                                          QStringLiteral("nNFIni"), QStringLiteral("nNFFin"), QStringLiteral("NFe"));
    // Created last, when the notes, both batches and the voiding data it may ask for through *this
    // already exist.
    FWebServices = std::make_unique<TWebServices>(*this);
}

TKvNFe::~TKvNFe()
{
    // Explicit resets destroy the members in declaration order, with the web services last; left
    // to the compiler, the order would be the reverse.
    FNotasFiscais.reset();
    FCartaCorrecao.reset();
    FEventoNFe.reset();
    FInutNFe.reset();
    FWebServices.reset();
    // The pointer is emptied before the printer is told, so a call back into DANFE() finds no
    // link. The notes are already gone by now: the printer must not ask for QuantidadeNotas or
    // NotaFiscal from its Notification, as both dereference the list.
    if (TKvDFeDANFeReport* d = std::exchange(FDANFE, nullptr))
        d->Notification(this);
}

// The object passes itself as owner, which is how the file settings can later ask it for
// GetNomeModeloDFe. Virtual dispatch does not reach this override while the base constructor runs,
// so the configuration has to be created after that.
std::unique_ptr<TConfiguracoes> TKvNFe::CriarConfiguracoes()
{
    return std::make_unique<TConfiguracoesNFe>(this);
}

// The accessor in the header is not const, so const methods come through here; the result is const
// again, which keeps them from changing settings.
const TConfiguracoesNFe& TKvNFe::ConfiguracoesConst() const
{
    return const_cast<TKvNFe*>(this)->Configuracoes();
}

void TKvNFe::SetDANFE(TKvDFeDANFeReport* valor)
{
    if (valor == FDANFE)
        return;
    // FDANFE already holds the new value when the old printer is released. The old one is released
    // only if it still points here, so a printer that has moved to another component keeps its new
    // link.
    TKvDFeDANFeReport* antigo = std::exchange(FDANFE, valor);
    if (antigo && antigo->KvNFe() == this)
        antigo->SetKvNFe(nullptr);
    // Should the printer answer by calling SetDANFE with itself, the equality test at the top ends
    // the exchange instead of looping.
    if (valor)
        valor->SetKvNFe(this);
}

void TKvNFe::SetStatus(TStatusKvNFe valor)
{
    if (valor == FStatus)
        return;
    // Stored before the handler runs, so a handler that reads Status() sees the new value, and one
    // that sets the same value again does not recurse.
    FStatus = valor;
    if (OnStatusChange)
        OnStatusChange();
}

void TKvNFe::EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem,
                         const QStringList& sCC, const QStringList& Anexos, const QByteArray* StreamNFe,
                         const QString& NomeArq, const QStringList& sReplyTo, const QStringList& sBCC)
{
    SetStatus(TStatusKvNFe::stNFeEmail);
    try {
        TKvDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
    } catch (...) {
        SetStatus(TStatusKvNFe::stIdle);
        throw;
    }
    SetStatus(TStatusKvNFe::stIdle);
}

bool TKvNFe::Enviar(const QString& ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    TWebServices& ws = WebServices();
    // Both services are cleared ahead of the checks, so a refused send does not leave the answers
    // of an earlier one in place.
    ws.Enviar().Clear();
    ws.Retorno().Clear();
    TNotasFiscais& notas = NotasFiscais();
    // A handled error (the log said so) ends the send without raising.
    if (notas.Count() <= 0) {
        GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
        return false;
    }
    if (notas.Count() > 50) {
        GerarException(QString::fromUtf8("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                                         "Quantidade atual: %1")
                           .arg(notas.Count()));
        return false;
    }
    // A note the caller signed and stored goes as it was signed.
    notas.AssinarAsQueMudaram();
    // Validation has to follow signing, because the NF-e schema requires the signature element in
    // the note.
    notas.Validar();
    const bool resultado = ws.Envia(ALote, Sincrono, Zipado);
    // Printing goes by each note's own confirmation and not by the batch result: in a batch of
    // three with one rejected, the other two are still printed. Without a linked printer the
    // request to print is passed over.
    if (Imprimir && DANFE())
        for (int i = 0; i < notas.Count(); ++i)
            if (notas.Items(i).Confirmada())
                notas.Items(i).Imprimir();
    return resultado;
}

bool TKvNFe::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(QString::number(ALote), Imprimir, Sincrono, Zipado);
}

bool TKvNFe::Consultar(const QString& AChave, bool AExtrairEventos)
{
    TNotasFiscais& notas = NotasFiscais();
    TNFeConsulta& consulta = WebServices().Consulta();
    if (notas.Count() <= 0 && AChave.isEmpty()) {
        GerarException(QString::fromUtf8("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
        return true;
    }
    // A key given by the caller wins over loaded notes, which are discarded even though the query
    // does not need them.
    if (!AChave.isEmpty()) {
        notas.Clear();
        consulta.SetNFeChave(AChave);
        consulta.ExtrairEventos = AExtrairEventos;
        consulta.Executar();
        return true;
    }
    // One request per note, all through the same query object, so its inputs are set again on each
    // turn.
    for (int i = 0; i < notas.Count(); ++i) {
        consulta.SetNFeChave(notas.Items(i).NumID());
        consulta.ExtrairEventos = AExtrairEventos;
        consulta.Executar();
    }
    return true;
}

QString TKvNFe::GetNomeModeloDFe() const
{
    return ModeloDFParaPrefixo(ConfiguracoesConst().Geral().ModeloDF());
}

QString TKvNFe::GetNameSpaceURI() const
{
    return QString::fromLatin1(NAME_SPACE_NFE);
}

bool TKvNFe::CstatConfirmada(int AValue)
{
    return AValue == 100 || AValue == 120 || AValue == 150;
}

bool TKvNFe::CstatProcessado(int AValue)
{
    return CstatConfirmada(AValue);
}

bool TKvNFe::CstatCancelada(int AValue)
{
    return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

// Relies on TVersaoDF being declared in ascending order. For state 13 in version 3.10, moNFCe
// gives false while the other models give true; a later version gives true for both.
bool TKvNFe::EhAutorizacao(TVersaoDF AVersao, TModeloDF AModelo, int AUFCodigo)
{
    if (AVersao < TVersaoDF::ve310)
        return false;
    return !(AVersao == TVersaoDF::ve310 && AModelo == TModeloDF::moNFCe && AUFCodigo == 13);
}

// Tells the schema from marker text without parsing. The markers leave out the closing bracket so
// that a tag with attributes also matches. The first hit decides, and text with none of the four
// markers counts as a note.
TSchemaNFe TKvNFe::IdentificaSchema(const QString& AXML)
{
    if (AXML.contains(QStringLiteral("<infNFe")))
        return TSchemaNFe::schNfe;
    if (AXML.contains(QStringLiteral("<infCanc")))
        return TSchemaNFe::schcancNFe;
    if (AXML.contains(QStringLiteral("<infInut")))
        return TSchemaNFe::schInutNFe;
    if (!AXML.contains(QStringLiteral("<infEvento")))
        return TSchemaNFe::schNfe;
    const qsizetype ini = AXML.indexOf(QStringLiteral("<tpEvento>"));
    const qsizetype fim = AXML.indexOf(QStringLiteral("</tpEvento>"));
    // The opening tag is 10 characters long. With it at position 200 and a six-digit type, the
    // closing tag is at 216 and mid(210, 6) returns the type. A missing or misplaced tag gives an
    // empty type, which falls through to schEnvCCe below.
    const QString tipo = ini < 0 || fim < ini ? QString() : AXML.mid(ini + 10, fim - ini - 10);
    if (tipo == QLatin1String("110111"))
        return TSchemaNFe::schEnvEventoCancNFe;
    if (tipo == QLatin1String("210200") || tipo == QLatin1String("210210") || tipo == QLatin1String("210220")
        || tipo == QLatin1String("210240"))
        return TSchemaNFe::schEnvConfRecebto;
    if (tipo == QLatin1String("110140"))
        return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
}

void TKvNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, QString& URL, QString& Servico,
                                QString& SoapAction)
{
    TConfiguracoesNFe& c = Configuracoes();
    QString uf;
    // Only the two SVC contingency types leave the state's own section; the remaining emission
    // types, whatever they are, use the configured state.
    switch (c.Geral().FormaEmissao) {
    case TKvTipoEmissao::teSVCAN:
        uf = QStringLiteral("SVC-AN");
        break;
    case TKvTipoEmissao::teSVCRS:
        uf = QStringLiteral("SVC-RS");
        break;
    default:
        uf = c.WebServices().UF();
        break;
    }
    Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    // The outputs are emptied first, so values from an earlier lookup cannot be taken for the
    // result of this one.
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TKvDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente, LayOutParaServico(LayOutServico),
                               Versao, URL, Servico, SoapAction);
}

QString TKvNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    TConfiguracoesNFe& c = Configuracoes();
    const double v =
        TKvDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                                  LayOutParaServico(LayOutServico), VersaoDFParaNumero(c.Geral().VersaoDF()));
    return QString::number(v, 'f', 2);
}

QString TKvNFe::NomeSchemaDoServico(const QString& NomeServico) const
{
    if (NomeServico.isEmpty())
        return {};
    bool ok = false;
    const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
    if (!ok)
        return {};
    const TSchemaNFe schema = LayOutParaSchemaNFe(layout);
    return schema == TSchemaNFe::schErro ? QString() : SchemaNFeParaTexto(schema);
}

QString TKvNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico)
{
    const QString nome = NomeSchemaDoServico(LayOutParaServico(ALayOut));
    if (nome.isEmpty())
        return {};
    double versao = VersaoServico;
    return LocalizarArquivoSchema(nome, versao);
}

// Only composes the path and does not check that the file exists. Folder "Schemas" and version 1
// give "Schemas/", the event's schema name and "_v1.00.xsd". For schEnvEPEC the model name goes in
// before "_v", so that file depends on the configured model. Version 0 means unknown and gives an
// empty path.
QString TKvNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico)
{
    if (VersaoServico == 0)
        return {};
    QString pasta = Configuracoes().Arquivos().PathSchemas();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    QString nome = pasta + SchemaEventoParaTexto(ASchemaEventoNFe);
    if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC)
        nome += GetNomeModeloDFe();
    return nome + QStringLiteral("_v") + QString::number(VersaoServico, 'f', 2) + QStringLiteral(".xsd");
}

bool TKvNFe::SchemaDaNFeDefine(const QString& elemento)
{
    double versao = VersaoDFParaNumero(Configuracoes().Geral().VersaoDF());
    QString arquivo;
    try {
        arquivo = LocalizarArquivoSchema(QStringLiteral("leiauteNFe"), versao);
    } catch (const std::exception&) {
        return false; // no schema folder: nothing the layout may lack is written
    }
    if (arquivo.isEmpty())
        return false;
    // The text of the last schema is kept and read again only when the path changes, for instance
    // after a change of version. A file that cannot be opened is remembered as empty text, so no
    // element is found in it.
    if (arquivo != FSchemaDaNFeLido) {
        QFile f(arquivo);
        FSchemaDaNFeTexto = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        FSchemaDaNFeLido = arquivo;
    }
    // The quotes are part of the search, so asking for "vNF" does not match a longer name that
    // starts with it.
    return FSchemaDaNFeTexto.contains("name=\"" + elemento.toUtf8() + '"');
}

QString TKvNFe::GetURLConsultaNFCe(int CUF, TKvTipoAmbiente TipoAmbiente, TVersaoDF Versao)
{
    TConfiguracoesNFe& c = Configuracoes();
    const TVersaoQrCode qr = AjustarVersaoQRCode(c.Geral().VersaoQRCode, Versao);
    const bool nfce = c.Geral().ModeloDF() == TModeloDF::moNFCe;
    return LerURLDeParams(nfce ? QStringLiteral("NFCe") : QStringLiteral("NFe"), dfeConversao::CodigoUFParaSigla(CUF),
                          TipoAmbiente, nfce ? QStringLiteral("URL-ConsultaNFCe") : QStringLiteral("URL-ConsultaNFe"),
                          VersaoQrCodeParaNumero(qr));
}

// The note's own version, not the configured one, is used to adjust the configured QR version.
// Model 55 does not consult the configuration at all.
int TKvNFe::LeiauteQRCode(const TNFe& FNFe) const
{
    if (FNFe.Ide.modelo == 55)
        return 3;
    bool ok = false;
    const TVersaoDF versao = NumeroParaVersaoDF(ok, FNFe.infNFe.Versao);
    switch (AjustarVersaoQRCode(ConfiguracoesConst().Geral().VersaoQRCode, versao)) {
    case TVersaoQrCode::veqr200:
        return 2;
    case TVersaoQrCode::veqr300:
        return 3;
    default:
        return 1;
    }
}

QString TKvNFe::GetURLQRCode(const TNFe& FNFe)
{
    TConfiguracoesNFe& c = Configuracoes();
    const int leiaute = LeiauteQRCode(FNFe);
    // Layout 3 carries no CSC, so the check applies to the lower layouts only.
    if (leiaute < 3 && !CSCConfigurado(c.Geral().IdCSC(), c.Geral().CSC()))
        GerarException(QString::fromUtf8(MsgCSCNaoConfigurado));
    const QString base = LerURLDeParams(FNFe.Ide.modelo == 55 ? QStringLiteral("NFe") : QStringLiteral("NFCe"),
                                        dfeConversao::CodigoUFParaSigla(FNFe.Ide.cUF), FNFe.Ide.tpAmb,
                                        QStringLiteral("URL-QRCode"), leiaute);
    TDadosQRCode d;
    // The ID attribute has letters before the key; only the digits go into the QR code.
    d.Chave = ApenasDigitos(FNFe.infNFe.ID);
    d.cUF = FNFe.Ide.cUF;
    d.tpAmb = TipoAmbienteParaCodigo(FNFe.Ide.tpAmb);
    // A foreign identification takes precedence over CNPJ or CPF; blanks alone count as none.
    d.cDest = FNFe.Dest.idEstrangeiro.trimmed().isEmpty() ? ApenasLetrasEDigitos(FNFe.Dest.CNPJCPF, true).trimmed()
                                                          : FNFe.Dest.idEstrangeiro.trimmed();
    d.dhEmi = DataHoraComUTC(c.WebServices().TimeZoneConf, QString::number(FNFe.Ide.cUF), FNFe.Ide.dEmi);
    d.Dia = FNFe.Ide.dEmi.date().day();
    d.vNF = FNFe.Total.ICMSTot.vNF;
    d.vICMS = FNFe.Total.ICMSTot.vICMS;
    d.DigestValue = FNFe.signature.DigestValue;
    // The configuration keeps the identifier padded with zeros; as a number "000001" becomes 1.
    d.IdCSC = c.Geral().IdCSC().toInt();
    d.CSC = c.Geral().CSC();
    if (leiaute == 1)
        return QRCodeLeiaute1(base, d);
    if (leiaute == 2)
        return QRCodeLeiaute2(base, d);
    QString tpDest;
    if (!FNFe.Dest.idEstrangeiro.trimmed().isEmpty())
        tpDest = QStringLiteral("3");
    // The length tells the kind of document: 11 characters give "2", 14 give "1". With neither
    // length and no foreign identification the type stays empty.
    const qsizetype doc = ApenasLetrasEDigitos(FNFe.Dest.CNPJCPF, true).size();
    if (doc == 11)
        tpDest = QStringLiteral("2");
    if (doc == 14)
        tpDest = QStringLiteral("1");
    QString texto = TextoQRCodeLeiaute3(d, tpDest);
    // An offline note gets one more field, computed over the text as it stands before the
    // separator is added. Any change to the text must therefore come earlier.
    if (d.Offline())
        texto += QLatin1Char('|')
                 + QString::fromLatin1(
                     SSLRef().CalcHash(texto.toLatin1(), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true));
    return BaseComP(base) + texto;
}

// For callers that hold the values but no TNFe. It looks up the NFCe address whatever model is
// configured, and the CSC is required for every version.
QString TKvNFe::GetURLQRCode(int CUF, TKvTipoAmbiente TipoAmbiente, const QString& AChaveNFe,
                             const QString& Destinatario, const QDateTime& DataHoraEmissao, Currency ValorTotalNF,
                             Currency ValorTotalICMS, const QString& DigestValue, TVersaoDF Versao)
{
    TConfiguracoesNFe& c = Configuracoes();
    const TVersaoQrCode qr = AjustarVersaoQRCode(c.Geral().VersaoQRCode, Versao);
    if (!CSCConfigurado(c.Geral().IdCSC(), c.Geral().CSC()))
        GerarException(QString::fromUtf8(MsgCSCNaoConfigurado));
    const QString base = LerURLDeParams(QStringLiteral("NFCe"), dfeConversao::CodigoUFParaSigla(CUF), TipoAmbiente,
                                        QStringLiteral("URL-QRCode"), VersaoQrCodeParaNumero(qr));
    TDadosQRCode d;
    d.Chave = ApenasDigitos(AChaveNFe);
    d.cUF = CUF;
    d.tpAmb = TipoAmbienteParaCodigo(TipoAmbiente);
    d.cDest = Destinatario.trimmed();
    d.dhEmi = DataHoraComUTC(c.WebServices().TimeZoneConf, QString::number(CUF), DataHoraEmissao);
    d.Dia = DataHoraEmissao.date().day();
    d.vNF = ValorTotalNF;
    d.vICMS = ValorTotalICMS;
    d.DigestValue = DigestValue;
    d.IdCSC = c.Geral().IdCSC().toInt();
    d.CSC = c.Geral().CSC();
    if (qr < TVersaoQrCode::veqr200)
        return QRCodeLeiaute1(base, d);
    return QRCodeLeiaute2(base, d, VersaoQrCodeParaTexto(qr).at(0));
}

// The nfe:: qualifier selects the free function; without it the name would find this method and
// call itself without end.
QString TKvNFe::GerarChaveContingencia(const TNFe& FNFe) const
{
    return nfe::GerarChaveContingencia(FNFe);
}

QString TKvNFe::QuebraDeLinha() const
{
    return ConfiguracoesConst().WebServices().QuebradeLinha;
}

int TKvNFe::QuantidadeNotas() const
{
    return FNotasFiscais->Count();
}

// The index runs from 0 to QuantidadeNotas() - 1. The reference belongs to the list and should not
// be kept across a Consultar by key, which clears it.
const TNFe& TKvNFe::NotaFiscal(int indice) const
{
    return FNotasFiscais->Items(indice).NFe();
}

bool TKvNFe::EmissaoPathNFe() const
{
    return ConfiguracoesConst().Arquivos().EmissaoPathNFe;
}

bool TKvNFe::AdicionarLiteral() const
{
    return ConfiguracoesConst().Arquivos().AdicionarLiteral;
}

QString TKvNFe::GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, const QString& IE,
                        const QDateTime& Data, const QString& ModeloDescr)
{
    return Configuracoes().Arquivos().GetPath(APath, ALiteral, CNPJ, IE, Data, ModeloDescr);
}

} // namespace kalvo::nfe
