/*
 * Turns each note between its document model and its XML text, and signs, checks, saves, prints
 * and mails it. A note's model is written by Escrever or filled by LerXML, and both pass the text
 * through SetXMLOriginal, which keeps it, decides whether it counts as signed and takes the
 * signature's currency away. Assinar relies on that order: write, sign, copy the signature into
 * the model, write the closing again, and only then declare the signature current. The list owns
 * its notes and runs the same operations over them, and its loaders cut a text into documents and
 * add one note for each. Settings, the certificate layer, the printer and the mailer are reached
 * through the component that the list refers to.
 */
#include "nfe/services/KvNFeNotasFiscais.h"

#include "dfe/codes/KvDFeUtil.h"
#include "dfe/config/KvDFeFusoHorario.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeQRCode.h"
#include "nfe/services/KvNFeValidarRegrasdeNegocio.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

namespace kalvo::nfe {

namespace {

// SetXMLOriginal strips whatever declaration a text brings and puts this one in front, so a stored
// text does not end up with two.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// A view of the text: a note's text is copied once, into its place.
QStringView SemDeclaracao(QStringView xml)
{
    // The byte order mark goes first: trimming does not count it as white space, and with it in
    // front the test for the declaration would fail.
    if (xml.startsWith(QChar(0xFEFF)))
        xml = xml.mid(1);
    xml = xml.trimmed();
    if (xml.startsWith(u"<?xml")) {
        // A declaration that is never closed is left in place, since there is no telling where the
        // document starts.
        const qsizetype fim = xml.indexOf(u"?>");
        if (fim >= 0)
            xml = xml.mid(fim + 2).trimmed();
    }
    // The result points into the caller's text and is valid only while that text lives unchanged.
    return xml;
}

// The text of the first element of that name, "" when absent. The expressions are compiled once
// per thread: each note signed would compile them again.
QString Conteudo(const QString& xml, const QString& tag)
{
    // Being per thread, the cache needs no lock. The tag goes into the pattern unescaped, so it
    // must be a plain element name.
    thread_local QHash<QString, QRegularExpression> expressoes;
    auto re = expressoes.constFind(tag);
    // Accepts a namespace prefix and attributes, and captures text up to the next "<", so an
    // element holding child elements does not match. For DigestValue, "<ds:DigestValue> abc
    // </ds:DigestValue>" gives "abc".
    if (re == expressoes.constEnd())
        re = expressoes.insert(
            tag, QRegularExpression(QStringLiteral("<(?:\\w+:)?%1(?:\\s[^>]*)?>([^<]*)</(?:\\w+:)?%1>").arg(tag)));
    const QRegularExpressionMatch m = re->match(xml);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

// ---- NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais& ALista)
    : FLista(ALista),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeXmlWriter>(*FNFe)),
      FNFeR(std::make_unique<TNFeXmlReader>(FNFe.get()))
{
    // The writer and the reader were built on the model itself, so what one reads the other
    // writes. This needs FNFe declared before them in the class, as members are initialised in
    // declaration order.
    TKvNFe& kv = FLista.KvNFe();
    TConfiguracoesNFe& c = kv.Configuracoes();
    TNFe& n = *FNFe;
    n.Ide.tpNF = TTipoNFe::tnSaida;
    n.Ide.indPag = TIndicadorPagamento::ipVista;
    n.Ide.verProc = QStringLiteral("KvNFe");
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    n.Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    n.Dest.EnderDest.cPais = 1058;
    n.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    // These are copied once, when the note is created; a later change of configuration does not
    // reach the model from here, while Escrever hands the writer the current values each time.
    n.Ide.modelo = c.Geral().ModeloDFCodigo();
    n.infNFe.Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    n.Ide.tpAmb = c.WebServices().Ambiente;
    n.Ide.tpEmis = c.Geral().FormaEmissao;
    if (kv.DANFE())
        n.Ide.tpImp = kv.DANFE()->TipoDANFE();
}

// Defined here because the header only forward-declares the model, writer and reader, and
// unique_ptr needs the complete types to delete them.
NotaFiscal::~NotaFiscal() = default;

// Searched on each call rather than stored, so it stays right after an Insert; -1 while the note
// is not in the list, as during its own construction.
int NotaFiscal::Indice() const
{
    return FLista.IndiceDe(*this);
}

void NotaFiscal::SetXMLOriginal(const QString& AXML)
{
    // Any new text ends the currency, even one set from within Assinar, which is why Assinar
    // raises the flag again as its last step.
    FAssinaturaEmDia = false;
    const QStringView corpo = SemDeclaracao(AXML);
    QString xml;
    xml.reserve(kDeclaracao.size() + corpo.size());
    xml += kDeclaracao;
    xml += corpo;
    // Looks for the signature by its opening tag or, when prefixed, by ":Signature" as in
    // "<ds:Signature". It has to be worked out before the move below, because corpo may point into
    // FXMLOriginal.
    const bool assinado = corpo.contains(u"<Signature") || corpo.contains(u":Signature");
    FXMLOriginal = std::move(xml); // AXML may be this very text: corpo is not read after this
    FXMLAssinado = assinado ? FXMLOriginal : QString();
}

// Replaces both texts: when the writer's output holds no signature, the signed text becomes empty.
QString NotaFiscal::GerarXML()
{
    return Escrever(false);
}

// Hands the current configuration to the writer before each writing, so a setting changed between
// two writings takes effect on the second.
QString NotaFiscal::Escrever(bool soFechamento)
{
    TConfiguracoesNFe& c = FLista.KvNFe().Configuracoes();
    // Remembered because the writing may change the ID, and the file name kept in NomeArq is built
    // from it.
    const QString idAntes = FNFe->infNFe.ID;
    TNFeXmlWriterOptions& o = FNFeW->Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
    o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios;
    o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938;
    o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
    // The group is written only when the note has linked payments and the schema in use defines
    // it; either one alone is not enough.
    o.GerarPgtoVinc = FNFe->pgtoVinc.pgto.Count() > 0 && FLista.KvNFe().SchemaDaNFeDefine(QStringLiteral("gPgtoVinc"));
    FNFeW->TimeZoneConf.Assign(c.WebServices().TimeZoneConf);
    FNFeW->VersaoDF = c.Geral().VersaoDF();
    FNFeW->ModeloDF = c.Geral().ModeloDF();
    FNFeW->tpAmb = c.WebServices().Ambiente;
    FNFeW->tpEmis = c.Geral().FormaEmissao;
    FNFeW->IdCSRT = c.RespTec().IdCSRT;
    FNFeW->CSRT = c.RespTec().CSRT;

    // Writing only the closing leaves infNFe untouched, which the signature covers. It follows a
    // full writing by the same writer, as Assinar does.
    if (soFechamento)
        FNFeW->GerarXmlDoFechamento();
    else
        FNFeW->GerarXml();
    SetXMLOriginal(FNFeW->Document().Xml());

    // A name already given follows the new key but keeps its folder: "/notas/antigo.xml" becomes
    // "/notas/<digits of the ID>-nfe.xml". An empty name stays empty.
    if (!NomeArq.isEmpty() && FNFe->infNFe.ID != idAntes)
        NomeArq = CalcularNomeArquivoCompleto({}, QFileInfo(NomeArq).path());
    // Replaced at each writing; Validar later puts these alerts into its error text.
    Alertas = FNFeW->ListaDeAlertas().join(QLatin1Char('\n'));
    return FXMLOriginal;
}

// Model 65 always carries one, model 55 only with the simplified type 2 print. Assinar asks twice,
// for the CSC check before signing and for the QR code after it.
bool NotaFiscal::TemQRCode() const
{
    return FNFe->Ide.modelo == 65
           || (FNFe->Ide.modelo == 55 && FNFe->Ide.tpImp == TKvTipoImpressao::tiSimplificadoTipo2);
}

void NotaFiscal::Assinar()
{
    TKvNFe& kv = FLista.KvNFe();
    TConfiguracoesNFe& c = kv.Configuracoes();
    // SEFAZ refuses a QR code hashed with a made-up code: stop before anything is signed.
    if (TemQRCode() && kv.LeiauteQRCode(*FNFe) < 3 && !CSCConfigurado(c.Geral().IdCSC(), c.Geral().CSC()))
        kv.GerarException(QString::fromUtf8(MsgCSCNaoConfigurado));

    TDFeSSL& ssl = kv.SSLRef();
    // With AntesDeAssinar set, the certificate is not compared with the issuer's CNPJ here.
    if (!ssl.AntesDeAssinar)
        ssl.ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);

    // The signature of an earlier signing must leave the model first, or it would be written into
    // the text about to be signed.
    FNFe->signature.Clear();
    GerarXML();
    const QString assinado = ssl.Assinar(FXMLOriginal, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    SetXMLOriginal(assinado);
    // Sets the signed text from the signer's result without depending on the search for a
    // signature tag in SetXMLOriginal.
    FXMLAssinado = FXMLOriginal;

    // The model needs these values before the next step, because the second writing takes the
    // signature from the model and not from the signed text.
    TSignature& s = FNFe->signature;
    thread_local const QRegularExpression referencia(QStringLiteral("<(?:\\w+:)?Reference\\s+URI=\"([^\"]*)\""));
    const QRegularExpressionMatch uri = referencia.match(assinado);
    // The value is kept as it stands in the attribute, so URI="#NFe123" gives "#NFe123", with the
    // "#".
    s.URI = uri.hasMatch() ? uri.captured(1) : QString();
    s.DigestValue = Conteudo(assinado, QStringLiteral("DigestValue"));
    s.SignatureValue = Conteudo(assinado, QStringLiteral("SignatureValue"));
    s.X509Certificate = Conteudo(assinado, QStringLiteral("X509Certificate"));

    if (TemQRCode()) {
        FNFe->infNFeSupl.qrCode = kv.GetURLQRCode(*FNFe);
        if (FNFe->infNFe.Versao >= 4) {
            bool ok = false;
            FNFe->infNFeSupl.urlChave =
                kv.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, NumeroParaVersaoDF(ok, FNFe->infNFe.Versao));
        }
        // Only the QR code group and the signature are new: infNFe stays as it was signed.
        Escrever(true);
    }

    if (c.Arquivos().Salvar && !c.Arquivos().SalvarApenasNFeProcessadas) {
        // The computed name is used for this save only; NomeArq stays empty, so a later signing
        // computes it again.
        const QString nome = NomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : NomeArq;
        kv.Gravar(nome, FXMLAssinado);
    }
    // Raised last because each SetXMLOriginal above lowers it. If any step throws, the note stays
    // out of date and AssinarAsQueMudaram will take it again.
    FAssinaturaEmDia = true;
}

// Only an empty signed text triggers signing. A text already held is returned as it is, even when
// AssinaturaEmDia is false; callers wanting a current one go through AssinarAsQueMudaram or
// Assinar.
QString NotaFiscal::XMLAssinado()
{
    if (FXMLAssinado.isEmpty())
        Assinar();
    return FXMLAssinado;
}

QString NotaFiscal::GrupoNFe(const QString& xml) const
{
    // The character after the name keeps longer names that begin with NFe from matching.
    thread_local const QRegularExpression abre(QStringLiteral("<NFe[\\s>]"));
    const QRegularExpressionMatch m = abre.match(xml);
    if (!m.hasMatch())
        return {};
    const qsizetype ini = m.capturedStart();
    const QString fecha = QStringLiteral("</NFe>");
    const qsizetype fim = xml.indexOf(fecha, ini);
    if (fim < 0)
        return {};
    QString grupo = xml.mid(ini, fim + fecha.size() - ini);
    const qsizetype fimAbertura = grupo.indexOf(QLatin1Char('>'));
    // Inside an nfeProc the namespace may stand only on the wrapper and is lost when the group is
    // cut out, so it is put back. Position 4 is just after "<NFe": "<NFe><infNFe" becomes "<NFe
    // xmlns=\"...\"><infNFe".
    if (!grupo.left(fimAbertura).contains(QStringLiteral("xmlns=")))
        grupo.insert(4, QStringLiteral(" xmlns=\"%1\"").arg(QString::fromLatin1(NAME_SPACE_NFE)));
    return grupo;
}

void NotaFiscal::Validar()
{
    TKvNFe& kv = FLista.KvNFe();
    // The signed text is preferred because it is the one that gets sent; an unsigned note is
    // checked on its plain text.
    const QString texto = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    bool ok = false;
    const TVersaoDF versao = NumeroParaVersaoDF(ok, FNFe->infNFe.Versao);
    const TModeloDF modelo = FNFe->Ide.modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
    // The layout depends on version, model and issuing state together, and it selects the schema
    // file.
    const TLayOut layout =
        TKvNFe::EhAutorizacao(versao, modelo, FNFe->Ide.cUF) ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
    const QString schema = kv.GerarNomeArqSchema(layout, FNFe->infNFe.Versao);
    const QString grupo = GrupoNFe(texto);
    QString erro;
    // The comma expression sets the message and yields false, so a text without an NFe group fails
    // without reaching the schema validator.
    const bool valido = grupo.isEmpty() ? (erro = QStringLiteral("NFe não encontrada no XML"), false)
                                        : kv.SSLRef().Validar(grupo, schema, erro);
    if (valido)
        return;
    // The short text holds the note number and the writer's alerts; the schema message goes only
    // into the complete one. ExibirErroSchema chooses which of the two is thrown, and both remain
    // on the note.
    ErroValidacao = QString::fromUtf8("Falha na validação dos dados da nota: ") + QString::number(FNFe->Ide.nNF)
                    + QStringLiteral("\r\n") + Alertas;
    ErroValidacaoCompleto = ErroValidacao + QStringLiteral("\r\n") + erro;
    throw EKvNFeException(kv.Configuracoes().Geral().ExibirErroSchema ? ErroValidacaoCompleto : ErroValidacao);
}

// Failure is reported by the result and not by an exception, so the list can check the remaining
// notes. The message goes into ErroValidacao, the same field Validar uses.
bool NotaFiscal::VerificarAssinatura()
{
    const QString texto = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    const QString grupo = GrupoNFe(texto);
    QString erro;
    const bool ok = grupo.isEmpty()
                        ? (erro = QStringLiteral("NFe não encontrada no XML"), false)
                        : FLista.KvNFe().SSLRef().VerificarAssinatura(grupo, erro, QStringLiteral("infNFe"));
    if (!ok)
        ErroValidacao = QString::fromUtf8("Falha na validação da assinatura da nota: ") + QString::number(FNFe->Ide.nNF)
                        + QStringLiteral("\r\n") + erro;
    return ok;
}

// Validates the model, not the XML text, against the present time in the configured zone for the
// note's state. The error text is replaced at each run, also when the rules pass.
bool NotaFiscal::ValidarRegrasdeNegocios()
{
    TConfiguracoesNFe& c = FLista.KvNFe().Configuracoes();
    TNFeValidarRegras regras(*FNFe);
    regras.Ambiente = c.WebServices().Ambiente;
    regras.tpEmis = c.Geral().FormaEmissaoCodigo();
    regras.CodigoUF = c.WebServices().UFCodigo();
    const bool ok = regras.Validar(AgoraNoFuso(c.WebServices().TimeZoneConf, QString::number(FNFe->Ide.cUF)));
    ErroRegrasdeNegocios = regras.Erros;
    return ok;
}

bool NotaFiscal::LerXML(const QString& AXML)
{
    // The texts are replaced before the reader runs, so an exception while reading leaves the note
    // with the new text. The reader fills the same model that the writer uses.
    SetXMLOriginal(AXML);
    FNFeR->Arquivo = FXMLOriginal;
    FNFeR->LerXml();
    return true;
}

// Saves the text already held; changes made to the model after it was written are not included
// until GerarXML or Assinar runs.
bool NotaFiscal::GravarXML(const QString& NomeArquivo, const QString& PathArquivo)
{
    if (FXMLOriginal.isEmpty())
        GerarXML();
    // Kept even if the save fails, and used by the next Assinar as its file name.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return FLista.KvNFe().Gravar(NomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarStream(QIODevice& AStream)
{
    if (FXMLOriginal.isEmpty())
        GerarXML();
    AStream.seek(0);
    // Without this, a file longer than the new text would keep its old tail. Other devices, such
    // as the buffer used by EnviarEmail, are only rewound.
    if (auto* f = qobject_cast<QFile*>(&AStream))
        f->resize(0);
    AStream.write(FXMLOriginal.toLatin1());
    return true;
}

QString NotaFiscal::CalcularNomeArquivoCompleto(QString NomeArquivo, QString PathArquivo)
{
    if (NomeArquivo.isEmpty()) {
        const QString id = NumID();
        // Only the default name needs the ID, so a note without one can still be saved under a
        // name given by the caller.
        if (id.isEmpty())
            throw EKvNFeException(QString::fromUtf8("ID Inválido. Impossível Salvar XML"));
        NomeArquivo = id + QStringLiteral("-nfe.xml");
    }
    // A name with a folder wins over PathArquivo, which is then ignored.
    if (NomeArquivo.contains(QLatin1Char('/')))
        return NomeArquivo;
    if (PathArquivo.isEmpty()) {
        TArquivosConfNFe& a = FLista.KvNFe().Configuracoes().Arquivos();
        // The folder may depend on the date: EmissaoPathNFe takes the note's issue date, otherwise
        // today's is used, so the same note can go to another folder on another day.
        const QDateTime data = a.EmissaoPathNFe ? FNFe->Ide.dEmi : QDateTime::currentDateTime();
        PathArquivo = a.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo);
    }
    if (!PathArquivo.endsWith(QLatin1Char('/')))
        PathArquivo += QLatin1Char('/');
    return PathArquivo + NomeArquivo;
}

void NotaFiscal::Imprimir()
{
    TKvNFe& kv = FLista.KvNFe();
    if (!kv.DANFE())
        throw EKvNFeException(QStringLiteral("Componente DA") + kv.GetNomeModeloDFe()
                              + QString::fromUtf8(" não associado."));
    kv.DANFE()->ImprimirDANFE(FNFe.get());
}

void NotaFiscal::ImprimirPDF()
{
    TKvNFe& kv = FLista.KvNFe();
    if (!kv.DANFE())
        throw EKvNFeException(QStringLiteral("Componente DA") + kv.GetNomeModeloDFe()
                              + QString::fromUtf8(" não associado."));
    // Set before printing, so that the printer knows the position of this single note.
    kv.DANFE()->SetIndexImpressaoIndividual(Indice());
    kv.DANFE()->ImprimirDANFEPDF(FNFe.get());
}

bool NotaFiscal::ImprimirPDF(QIODevice& AStream)
{
    TKvNFe& kv = FLista.KvNFe();
    if (!kv.DANFE())
        throw EKvNFeException(QStringLiteral("Componente DA") + kv.GetNomeModeloDFe()
                              + QString::fromUtf8(" não associado."));
    AStream.seek(0);
    if (auto* f = qobject_cast<QFile*>(&AStream))
        f->resize(0);
    kv.DANFE()->ImprimirDANFEPDF(&AStream, FNFe.get());
    return true;
}

// Checks for the mailer before doing any work, then attaches the XML from memory and the PDF by
// its path.
void NotaFiscal::EnviarEmail(const QString& sPara, const QString& sAssunto, const QStringList& sMensagem, bool EnviaPDF,
                             const QStringList& sCC, const QStringList& Anexos, const QStringList& sReplyTo,
                             bool ManterPDFSalvo, const QStringList& sBCC)
{
    TKvNFe& kv = FLista.KvNFe();
    if (!kv.MAIL)
        throw EKvNFeException(QString::fromUtf8("Componente KvMail não associado"));
    QStringList anexos = Anexos;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    GravarStream(xml);
    QString pdf;
    // Without a printer the message still goes out, just without the PDF.
    if (EnviaPDF && kv.DANFE()) {
        kv.DANFE()->ImprimirDANFEPDF(FNFe.get());
        pdf = kv.DANFE()->ArquivoPDF();
        if (!pdf.isEmpty())
            anexos << pdf;
    }
    kv.EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, &xml.data(), NumID() + QStringLiteral("-nfe.xml"), sReplyTo,
                   sBCC);
    // Only the PDF printed here is removed, and only after the mail call returns; the caller's own
    // attachments are not touched.
    if (!ManterPDFSalvo && !pdf.isEmpty())
        QFile::remove(pdf);
}

bool NotaFiscal::Confirmada() const
{
    // The status comes from the processing result held in the model, so it reflects what was last
    // read or stored there. The same holds for the other status methods.
    return TKvNFe::CstatConfirmada(FNFe->procNFe.cStat);
}

bool NotaFiscal::Processada() const
{
    return TKvNFe::CstatProcessado(FNFe->procNFe.cStat);
}

bool NotaFiscal::Cancelada() const
{
    return TKvNFe::CstatCancelada(FNFe->procNFe.cStat);
}

int NotaFiscal::cStat() const
{
    return FNFe->procNFe.cStat;
}

QString NotaFiscal::Msg() const
{
    return FNFe->procNFe.xMotivo;
}

// Drops the letters of the ID, so "NFe" followed by the key gives the key alone. An empty ID gives
// an empty text, which CalcularNomeArquivoCompleto refuses.
QString NotaFiscal::NumID() const
{
    return ApenasDigitos(FNFe->infNFe.ID);
}

// ---- TNotasFiscais

TNotasFiscais::TNotasFiscais(TKvNFe& AOwner) : FKvNFe(AOwner) {}

TNotasFiscais::~TNotasFiscais() = default;

// The reference stays valid as the list grows, because the vector holds pointers and the note
// itself does not move; Clear ends it.
NotaFiscal& TNotasFiscais::Add()
{
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(int Index)
{
    // An index out of range goes to the nearest end: in a list of 2, -3 inserts at 0 and 99 at 2.
    const auto pos = FItens.begin() + std::clamp<std::ptrdiff_t>(Index, 0, std::ptrdiff_t(FItens.size()));
    return **FItens.insert(pos, std::make_unique<NotaFiscal>(*this));
}

// Compares addresses, not keys, so two notes with the same content keep their own positions.
int TNotasFiscais::IndiceDe(const NotaFiscal& nota) const
{
    for (std::size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].get() == &nota)
            return int(i);
    return -1;
}

void TNotasFiscais::GerarNFe()
{
    for (auto& n : FItens)
        n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    for (auto& n : FItens)
        n->Assinar();
}

// The non-const NFe() lowers the flag even when the caller only reads, so such a note is signed
// again; read through a const note to avoid it.
void TNotasFiscais::AssinarAsQueMudaram()
{
    for (auto& n : FItens)
        if (!n->AssinaturaEmDia())
            n->Assinar();
}

void TNotasFiscais::Validar()
{
    for (auto& n : FItens)
        n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(QString& Erros)
{
    Erros.clear();
    // An empty list counts as failure here, whereas ValidarRegrasdeNegocios passes it.
    if (FItens.empty()) {
        Erros = QStringLiteral("Nenhuma ") + FKvNFe.GetNomeModeloDFe() + QStringLiteral(" carregada");
        return false;
    }
    bool ok = true;
    // Goes on after a failure, so Erros gathers the messages of all the failing notes.
    for (auto& n : FItens)
        if (!n->VerificarAssinatura()) {
            ok = false;
            Erros += n->ErroValidacao + QStringLiteral("\r\n");
        }
    return ok;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(QString& Erros)
{
    Erros.clear();
    bool ok = true;
    for (auto& n : FItens)
        if (!n->ValidarRegrasdeNegocios()) {
            ok = false;
            AcrescentarErrosRegras(Erros, n->ErroRegrasdeNegocios);
        }
    return ok;
}

void TNotasFiscais::ExigirDANFE() const
{
    if (!FKvNFe.DANFE())
        throw EKvNFeException(QString::fromUtf8("Componente DANFE não associado."));
}

void TNotasFiscais::Imprimir()
{
    ExigirDANFE();
    FKvNFe.DANFE()->ImprimirDANFE(nullptr);
}

void TNotasFiscais::ImprimirCancelado()
{
    ExigirDANFE();
    FKvNFe.DANFE()->ImprimirDANFECancelado(nullptr);
}

void TNotasFiscais::ImprimirResumido()
{
    ExigirDANFE();
    FKvNFe.DANFE()->ImprimirDANFEResumido(nullptr);
}

void TNotasFiscais::ImprimirPDF()
{
    ExigirDANFE();
    FKvNFe.DANFE()->ImprimirDANFEPDF(nullptr);
}

void TNotasFiscais::ImprimirPDF(QIODevice& AStream)
{
    ExigirDANFE();
    FKvNFe.DANFE()->ImprimirDANFEPDF(&AStream, nullptr);
}

bool TNotasFiscais::LoadFromString(const QString& AXMLString, bool AGerarNFe)
{
    QString texto = SemDeclaracao(AXMLString).toString();
    const QString fimNFe = QStringLiteral("</NFe>");
    // Each turn cuts one document out and drops the text up to its end, so the text shrinks until
    // no "</NFe>" is left.
    while (texto.contains(fimNFe)) {
        QString abre, fecha;
        // The wrapper is chosen again at each turn, so that the protocol around a note is loaded
        // with it. In "<nfeProc>..</nfeProc><NFe>..</NFe>" the first turn takes the nfeProc and
        // the second the bare NFe.
        if (texto.contains(QStringLiteral("</nfeProc>"))) {
            abre = QStringLiteral("<nfeProc");
            fecha = QStringLiteral("</nfeProc>");
        } else if (texto.contains(QStringLiteral("</procNFe>"))) {
            abre = QStringLiteral("<procNFe");
            fecha = QStringLiteral("</procNFe>");
        } else {
            abre = QStringLiteral("<NFe");
            fecha = fimNFe;
        }
        const qsizetype ini = texto.indexOf(abre);
        const qsizetype fim = texto.indexOf(fecha, std::max<qsizetype>(ini, 0));
        // A closing tag without its opening would leave the text unchanged and the loop endless;
        // the notes already added stay.
        if (ini < 0 || fim < 0)
            break;
        const QString documento = texto.mid(ini, fim + fecha.size() - ini);
        texto = texto.mid(fim + fecha.size()).trimmed();
        // Added before it is read, so if LerXML throws, the note remains in the list.
        NotaFiscal& n = Add();
        n.LerXML(documento);
        if (AGerarNFe)
            n.GerarXML();
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe)
{
    QFile f(CaminhoArquivo);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        throw EKvNFeException(QString::fromUtf8("Arquivo: %1 não encontrado.").arg(CaminhoArquivo));
    const QString texto = QString::fromUtf8(f.readAll());
    // Marks where the new notes begin: with 2 in the list and 3 in the file, positions 2 to 4 get
    // the path and the earlier ones keep theirs.
    const int antes = Count();
    const bool ok = LoadFromString(texto, AGerarNFe);
    for (int i = antes; i < Count(); ++i)
        Items(i).NomeArq = CaminhoArquivo;
    return ok;
}

bool TNotasFiscais::LoadFromStream(QIODevice& AStream, bool AGerarNFe)
{
    // Reads from the start wherever the caller left the position, so the device must be seekable.
    AStream.seek(0);
    return LoadFromString(QString::fromUtf8(AStream.readAll()), AGerarNFe);
}

bool TNotasFiscais::GravarXML(const QString& APathNomeArquivo)
{
    const QFileInfo info(APathNomeArquivo);
    const QString nome = APathNomeArquivo.isEmpty() ? QString() : info.fileName();
    // For a bare "a.xml" path() would give ".", the current folder; an empty folder lets each note
    // use the one from the settings. "/x/a.xml" gives "a.xml" in "/x", and "/x/" gives the default
    // names in "/x".
    const QString pasta =
        APathNomeArquivo.isEmpty() || !APathNomeArquivo.contains(QLatin1Char('/')) ? QString() : info.path();
    // Stops at the first failed save; the files written before it remain.
    for (auto& n : FItens)
        if (!n->GravarXML(nome, pasta))
            return false;
    return true;
}

} // namespace kalvo::nfe
