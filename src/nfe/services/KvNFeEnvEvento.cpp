/*
 * Sends a batch of events as one message in which each event is signed on its own, then matches
 * the answer back to the events. The steps depend on each other: DefinirURL chooses address and
 * layout from the first event and sets VersaoServico, DefinirDadosMsg puts that version into the
 * message, and TratarResposta reads the signed text back out of DadosMsg to build the processed
 * documents. FEvento is the caller's batch, held by reference: it supplies the events and receives
 * their ids and results. The message itself is generated from a local copy.
 */
#include "nfe/services/KvNFeEnvEvento.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/dfeConversao.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/model/KvNFeException.h"
#include "nfe/model/KvNFeLayOut.h"
#include "nfe/model/KvNFeVersao.h"
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/services/KvNFe.h"

#include <QList>

namespace kalvo::nfe {

namespace {

using enum TKvTipoEvento;

struct LinhaSchema {
    TKvTipoEvento tipo;
    TSchemaNFe schema;
};

// SchemaDoEvento scans this table. A kind without a row gets schErro, and DefinirDadosMsg then
// refuses it. A new row settles only the schema: the destination comes from DoAutorizador and
// Reforma, and a kind in neither goes to AN unless DefinirURL names it.
constexpr LinhaSchema kSchemas[] = {
    {teCCe, TSchemaNFe::schEnvCCe},
    {teCancelamento, TSchemaNFe::schcancNFe},
    {teManifDestConfirmacao, TSchemaNFe::schManifDestConfirmacao},
    {teManifDestCiencia, TSchemaNFe::schManifDestCiencia},
    {teManifDestDesconhecimento, TSchemaNFe::schManifDestDesconhecimento},
    {teManifDestOperNaoRealizada, TSchemaNFe::schManifDestOperNaoRealizada},
    {teEPECNFe, TSchemaNFe::schEnvEPEC},
    {tePedProrrog1, TSchemaNFe::schPedProrrog1},
    {tePedProrrog2, TSchemaNFe::schPedProrrog2},
    {teCanPedProrrog1, TSchemaNFe::schCanPedProrrog1},
    {teCanPedProrrog2, TSchemaNFe::schCanPedProrrog2},
    {teCancSubst, TSchemaNFe::schCancSubst},
    {teComprEntregaNFe, TSchemaNFe::schCompEntrega},
    {teCancComprEntregaNFe, TSchemaNFe::schCancCompEntrega},
    {teAtorInteressadoNFe, TSchemaNFe::schAtorInteressadoNFe},
    {teInsucessoEntregaNFe, TSchemaNFe::schInsucessoEntregaNFe},
    {teCancInsucessoEntregaNFe, TSchemaNFe::schCancInsucessoEntregaNFe},
    {teConcFinanceira, TSchemaNFe::schConcFinanceira},
    {teCancConcFinanceira, TSchemaNFe::schCancConcFinanceira},
    {teCancGenerico, TSchemaNFe::schCancGenerico},
    {tePagIntegLibCredPresAdq, TSchemaNFe::schPagIntegLibCredPresAdq},
    {teImporALCZFM, TSchemaNFe::schImporALCZFM},
    {tePerecPerdaRouboFurtoTranspContratFornec, TSchemaNFe::schPerecPerdaRouboFurtoTranspContratFornec},
    {teFornecNaoRealizPagAntec, TSchemaNFe::schFornecNaoRealizPagAntec},
    {teSolicApropCredPres, TSchemaNFe::schSolicApropCredPres},
    {teDestItemConsPessoal, TSchemaNFe::schDestItemConsPessoal},
    {tePerecPerdaRouboFurtoTranspContratAqu, TSchemaNFe::schPerecPerdaRouboFurtoTranspContratAqu},
    {teAceiteDebitoApuracaoNotaCredito, TSchemaNFe::schAceiteDebitoApuracaoNotaCredito},
    {teImobilizacaoItem, TSchemaNFe::schImobilizacaoItem},
    {teSolicApropCredCombustivel, TSchemaNFe::schSolicApropCredCombustivel},
    {teSolicApropCredBensServicos, TSchemaNFe::schSolicApropCredBensServicos},
    {teManifPedTransfCredIBSSucessao, TSchemaNFe::schManifPedTransfCredIBSSucessao},
    {teManifPedTransfCredCBSSucessao, TSchemaNFe::schManifPedTransfCredCBSSucessao},
    {teAtualizacaoDataPrevisaoEntrega, TSchemaNFe::schAtualizacaoDataPrevisaoEntrega},
    {teVinculoPgto, TSchemaNFe::schevVincPgto},
};

// Kinds that stay with the authoriser of the key; every other goes to the national one.
bool DoAutorizador(TKvTipoEvento t)
{
    // teEPECNFe is not in this list, so DefinirURL has to test its special case before it asks
    // this function.
    return t == teCCe || t == teCancelamento || t == tePedProrrog1 || t == tePedProrrog2 || t == teCanPedProrrog1
        || t == teCanPedProrrog2 || t == teCancSubst;
}

// The generic cancellation and the tax-reform kinds, in the order of the type list.
bool Reforma(TKvTipoEvento t)
{
    for (TKvTipoEvento r : {teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
                            tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec,
                            teSolicApropCredPres, teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu,
                            teAceiteDebitoApuracaoNotaCredito, teImobilizacaoItem, teSolicApropCredCombustivel,
                            teSolicApropCredBensServicos, teManifPedTransfCredIBSSucessao,
                            teManifPedTransfCredCBSSucessao, teAtualizacaoDataPrevisaoEntrega})
        if (t == r)
            return true;
    return false;
}

// Each element of that name, whole, in document order.
QStringList Elementos(const QString& xml, const QString& nome)
{
    // Plain text search, not a parse, so the pieces keep the exact characters of the source. An
    // element ends at the first closing tag after its opening, so the name must not nest inside
    // itself.
    QStringList r;
    const QString abre = QLatin1Char('<') + nome;
    const QString fecha = QStringLiteral("</") + nome + QLatin1Char('>');
    qsizetype pos = 0;
    for (;;) {
        qsizetype ini = xml.indexOf(abre, pos);
        while (ini >= 0) {
            const qsizetype depois = ini + abre.size();
            // The character after the name tells a full match from a longer name: for "evento",
            // "<evento versao" is taken and "<eventoX" is passed over. At the end of the text the
            // null character fails both tests.
            const QChar c = depois < xml.size() ? xml.at(depois) : QChar();
            if (c == QLatin1Char(' ') || c == QLatin1Char('>'))
                break;
            ini = xml.indexOf(abre, ini + 1);
        }
        if (ini < 0)
            break;
        const qsizetype fim = xml.indexOf(fecha, ini);
        // An element without its closing tag ends the search; those found before it are still
        // returned.
        if (fim < 0)
            break;
        r << xml.mid(ini, fim + fecha.size() - ini);
        pos = fim + fecha.size();
    }
    return r;
}

// The text between the first '>' and the last "</": from <a x="1"><b>2</b></a> it gives <b>2</b>.
// Without a closing tag fim is -1, below ini, and the result is empty.
QString Conteudo(const QString& elemento)
{
    const qsizetype ini = elemento.indexOf(QLatin1Char('>'));
    const qsizetype fim = elemento.lastIndexOf(QLatin1String("</"));
    return ini < 0 || fim < ini ? QString() : elemento.mid(ini + 1, fim - ini - 1);
}

// A missing schema file is a failed check like any other, with the file's text as reason.
bool ValidarComSchema(TDFeSSL& ssl, const QString& xml, const QString& arquivo, QString& erro)
{
    // Turning the exception into false plus a text lets both checks in DefinirDadosMsg raise their
    // failures in one form.
    try {
        return ssl.Validar(xml, arquivo, erro);
    } catch (const std::exception& e) {
        erro = MensagemDaExcecao(e);
        return false;
    }
}

bool Registrado(int cStat)
{
    // These three statuses let TratarResposta build and save a processed document. With another
    // status the event just receives its status and reason.
    return cStat == 135 || cStat == 136 || cStat == 155;
}

} // namespace

TSchemaNFe SchemaDoEvento(TKvTipoEvento tipo)
{
    for (const LinhaSchema& l : kSchemas)
        if (l.tipo == tipo)
            return l.schema;
    return TSchemaNFe::schErro;
}

TNFeEnvEvento::TNFeEnvEvento(TKvNFe& AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento)
{
    // Virtual dispatch does not reach below the class under construction; the qualified name makes
    // plain that this version runs.
    TNFeEnvEvento::Clear();
}

// Defined here because the header only forward-declares TRetEventoNFe, and unique_ptr needs the
// complete type to delete it.
TNFeEnvEvento::~TNFeEnvEvento() = default;

// idLote is left alone, so a number set by the caller survives this call.
void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusKvNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    ArqEnv = QStringLiteral("ped-eve");
    ArqResp = QStringLiteral("eve");
    cStat = 0;
    xMotivo.clear();
    FCNPJ.clear();
    TpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    // The old answer object is destroyed here, so a reference obtained earlier from
    // EventoRetorno() must not be used after Clear.
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// The first event decides environment, state, model and kind for the whole batch, so events with
// different destinations do not belong in one batch. An empty batch goes on with an empty key and
// teCCe.
void TNFeEnvEvento::DefinirURL()
{
    FPLayout = TLayOut::LayNFeEvento;
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe.Geral().VersaoDF());
    QString chave;
    TKvTipoEvento tipo = teCCe;
    if (FEvento.Evento.Count() > 0) {
        const TInfEvento& ev = FEvento.Evento.Items(0).InfEvento;
        FCNPJ = ev.CNPJ;
        TpAmb = ev.tpAmb;
        FIE = ev.detEvento.IE;
        chave = RemoverPrefixoChaveAcesso(ev.chNFe);
        tipo = ev.tpEvento;
    }
    const QString modelo = ModeloDFParaPrefixo(ModeloPelaChave(chave));
    const TModeloDF configurado = FPConfiguracoesNFe.Geral().ModeloDF();
    QString uf;
    // The contingency choice lasts only for the kinds in DoAutorizador and for the EPEC case
    // below; the other branch overwrites uf.
    switch (FPConfiguracoesNFe.Geral().FormaEmissao) {
    case TKvTipoEmissao::teSVCAN:
        uf = QStringLiteral("SVC-AN");
        break;
    case TKvTipoEmissao::teSVCRS:
        uf = QStringLiteral("SVC-RS");
        break;
    default:
        uf = dfeConversao::CodigoUFParaSigla(ExtrairCodigoUFChaveAcesso(chave));
        break;
    }
    // Must come before the DoAutorizador test, which would send teEPECNFe to AN. Only the layout
    // changes here; uf keeps the value chosen above.
    if (tipo == teEPECNFe && FPConfiguracoesNFe.WebServices().UFCodigo() == 35 && configurado == TModeloDF::moNFCe) {
        FPLayout = TLayOut::LayNFCeEPEC;
    } else if (!DoAutorizador(tipo)) {
        // AN is the starting point for the remaining kinds, and the two inner branches then
        // replace both layout and destination for the kinds served elsewhere.
        FPLayout = TLayOut::LayNFeEventoAN;
        uf = QStringLiteral("AN");
        if (tipo == teInsucessoEntregaNFe || tipo == teCancInsucessoEntregaNFe || Reforma(tipo)) {
            FPLayout = TLayOut::LayNFeEvento;
            uf = QStringLiteral("SVRS");
        } else if (tipo == teConcFinanceira || tipo == teCancConcFinanceira) {
            FPLayout = TLayOut::LayNFeEvento;
            // The configured model decides, not the one in the key. For a model other than moNFe
            // the state is read from the key again, which also sets aside a contingency choice
            // made above.
            uf = configurado == TModeloDF::moNFe ? QStringLiteral("SVRS")
                                                 : dfeConversao::CodigoUFParaSigla(ExtrairCodigoUFChaveAcesso(chave));
        }
    }
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    static_cast<TKvDFe&>(FPKvNFe).LerServicoDeParams(modelo, uf, TpAmb, LayOutParaServico(FPLayout), versao, URL,
                                                     Servico, SoapAction);
    // Two decimals with a point whatever the locale, so 1 becomes "1.00". This text goes into the
    // batch, the wrapper of each detail and the processed document.
    VersaoServico = QString::number(versao, 'f', 2);
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    if (FPConfiguracoesNFe.Geral().VersaoDF() == TVersaoDF::ve400) {
        ServicoEActionPadrao(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("/nfeRecepcaoEvento"));
        return;
    }
    // Below 4.00 the defaults only fill what the lookup left empty. Servico comes first because
    // SoapAction falls back on it.
    if (Servico.isEmpty())
        Servico = GetPrefixoWsdl() + QStringLiteral("RecepcaoEvento");
    if (SoapAction.isEmpty())
        SoapAction = Servico;
}

// Generates the batch, cuts it into head and events, signs the events one at a time and joins the
// pieces again as text. The whole message is validated first, then each detail by its kind. A
// failure raises EKvNFeException with the reason also in Msg.
void TNFeEnvEvento::DefinirDadosMsg()
{
    TEventoNFe lote;
    lote.idLote = idLote;
    lote.Versao = VersaoServico;
    TKvXmlWriterOptions opcoes;
    CopiarOpcoesXml(opcoes, lote.TimeZoneConf);
    lote.SetOpcoes(opcoes);
    QList<TSchemaNFe> schemas;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        const TInfEvento& origem = FEvento.Evento.Items(i).InfEvento;
        // Working on a copy keeps the forced environment and the generated ids out of the caller's
        // batch until the checks have passed.
        TInfEvento& copia = lote.Evento.New().InfEvento;
        copia = origem;
        copia.tpAmb = TpAmb;
        copia.SetcOrgao(origem.cOrgao());
        // schemas runs parallel to the events; the detail check below pairs the two by index.
        schemas << SchemaDoEvento(origem.tpEvento);
    }
    lote.GerarXml();
    const QString texto = lote.XmlEnvio;
    const qsizetype primeiro = texto.indexOf(QLatin1String("<evento "));
    // The head is what stands before the first event. In a batch without events the closing tag is
    // cut off, because it is added once more when the pieces are joined.
    QString cabeca = primeiro < 0 ? texto : texto.left(primeiro);
    if (primeiro < 0)
        cabeca = cabeca.left(cabeca.lastIndexOf(QLatin1String("</envEvento>")));
    QString declaracao;
    // The declaration is set aside so that it can be put back at the very start of the joined
    // text.
    if (cabeca.startsWith(QLatin1String("<?xml"))) {
        const qsizetype fim = cabeca.indexOf(QLatin1String("?>"));
        declaracao = cabeca.left(fim + 2);
        cabeca = cabeca.mid(fim + 2);
    }

    QString assinados;
    const QStringList eventos = Elementos(texto, QStringLiteral("evento"));
    for (const QString& evento : eventos) {
        // The signed event comes back in DadosMsg, which serves as working space here and receives
        // the complete message only after the loop.
        AssinarDadosMsg(evento, QStringLiteral("evento"), QStringLiteral("infEvento"), {}, {}, {},
                        QStringLiteral("Falha ao assinar o Envio de Evento "));
        QString assinado = DadosMsg;
        // An XML declaration may stand only at the start of a document, so one in front of a
        // signed event is removed. It is kept for the message if the batch had none.
        if (assinado.startsWith(QLatin1String("<?xml"))) {
            const qsizetype fim = assinado.indexOf(QLatin1String("?>"));
            if (declaracao.isEmpty())
                declaracao = assinado.left(fim + 2);
            assinado = assinado.mid(fim + 2);
        }
        assinados += assinado;
    }
    // Joined as text and not generated again, since a change inside a signed part would break its
    // signature.
    DadosMsg = declaracao + cabeca + assinados + QStringLiteral("</envEvento>");

    Msg.clear();
    const double versao = VersaoServico.toDouble();
    QString erro;
    // Only the first kind is looked at here; later ones are caught in the loop below. With teCCe
    // followed by a kind without a schema, this check can pass and the loop stops at index 1.
    const bool semSchema = schemas.isEmpty() || schemas.front() == TSchemaNFe::schErro;
    // The validation stands first in the condition, so it also runs when the schema is missing,
    // and its text is preferred as the reason.
    if (!ValidarComSchema(FPKvNFe.SSLRef(), DadosMsg, FPKvNFe.GerarNomeArqSchema(FPLayout, versao), erro) || semSchema) {
        Msg = erro;
        if (Msg.isEmpty())
            Msg = QString::fromUtf8("Schema do Evento não foi definido");
        throw EKvNFeException(QString::fromUtf8("Falha na validação da Mensagem do Evento: ") + Msg);
    }

    // Every detail against its own kind's schema: a mixed batch is checked kind by kind.
    for (int i = 0; i < eventos.size() && i < schemas.size(); ++i) {
        const QStringList detalhe = Elementos(eventos[i], QStringLiteral("detEvento"));
        // The detail's content gets a fresh root with version and namespace, so that it can be
        // validated as a document of its own. An event without detEvento gives an empty root, left
        // to the schema to judge.
        const QString doc = QStringLiteral("<detEvento versao=\"%1\" xmlns=\"%2\">")
                                .arg(VersaoServico, QString::fromLatin1(NAME_SPACE_NFE))
                            + (detalhe.isEmpty() ? QString() : Conteudo(detalhe.front()))
                            + QStringLiteral("</detEvento>");
        erro.clear();
        const QString arquivo = schemas[i] == TSchemaNFe::schErro
                                    ? QString()
                                    : FPKvNFe.GerarNomeArqSchemaEvento(schemas[i], versao);
        if (arquivo.isEmpty() || !ValidarComSchema(FPKvNFe.SSLRef(), doc, arquivo, erro)) {
            Msg = erro.isEmpty() ? QString::fromUtf8("Schema do Evento não foi definido") : erro;
            throw EKvNFeException(QString::fromUtf8("Falha na validação dos dados do Evento: ") + Msg);
        }
    }

    // TratarResposta uses these ids to find each signed event in DadosMsg and to name its file.
    // They are copied last, so a refused batch leaves the caller's ids as they were.
    for (int i = 0; i < FEvento.Evento.Count() && i < lote.Evento.Count(); ++i)
        FEvento.Evento.Items(i).InfEvento.id = lote.Evento.Items(i).InfEvento.id;
}

// The return value speaks for the batch alone: with status 128 it is true even if single events
// were refused. The outcome of an event is in its own RetInfEvento.
bool TNFeEnvEvento::TratarResposta()
{
    FEvento.idLote = idLote;
    RetWS = ConteudoDoPrimeiroElemento(RetornoWS, {QStringLiteral("nfeRecepcaoEventoResult"),
                                                   QStringLiteral("nfeRecepcaoEventoNFResult"),
                                                   QStringLiteral("nfeResultMsg")});
    ConferirRetornoWS();
    TRetEventoNFe& ret = *FEventoRetorno;
    ret.XmlRetorno = RetWS;
    ret.LerXml();
    // Copied before the status test, so that the caller finds the reason in Msg when the batch is
    // refused.
    cStat = ret.cStat;
    xMotivo = ret.xMotivo;
    Msg = xMotivo;
    TpAmb = ret.tpAmb;
    if (cStat != 128)
        return false;

    const QStringList enviados = Elementos(DadosMsg, QStringLiteral("evento"));
    const QStringList resultados = Elementos(RetWS, QStringLiteral("retEvento"));
    const QString ns = QString::fromLatin1(NAME_SPACE_NFE);
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    // The folder kind is that of the first event for the whole batch, while CNPJ and IE are taken
    // from each event.
    const TKvTipoEvento tipoDoLote =
        FEvento.Evento.Count() > 0 ? FEvento.Evento.Items(0).InfEvento.tpEvento : teCCe;

    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = FEvento.Evento.Items(i);
        const TInfEvento& ev = item.InfEvento;
        const QString chave = RemoverPrefixoChaveAcesso(ev.chNFe);
        // Two events of one key each find their own result: kind and sequence tell them apart.
        int achado = -1;
        for (int j = 0; j < ret.retEvento.Count() && achado < 0; ++j) {
            const TRetInfEvento& r = ret.retEvento.Items(j).RetInfEvento;
            if (r.chNFe == chave && r.tpEvento == ev.tpEvento && r.nSeqEvento == ev.nSeqEvento)
                achado = j;
        }
        // An event the answer does not mention keeps the RetInfEvento it had, and the loop goes on
        // with the next one.
        if (achado < 0)
            continue;
        // The outcome is kept twice: in the answer object, read through EventoRetorno(), and in
        // the caller's batch item, which gets the fields copied below.
        TRetInfEvento& resultado = ret.retEvento.Items(achado).RetInfEvento;
        TRetInfEvento& destino = item.RetInfEvento;
        destino.tpAmb = resultado.tpAmb;
        destino.nProt = resultado.nProt;
        destino.dhRegEvento = resultado.dhRegEvento;
        destino.cStat = resultado.cStat;
        destino.xMotivo = resultado.xMotivo;
        if (!Registrado(resultado.cStat))
            continue;

        const QString versaoProc = FPKvNFe.LerVersaoDeParams(TLayOut::LayNFeEvento);
        QString assinado;
        // The id links the event to its signed text. Conteudo drops the outer evento tag, which is
        // written again below, and leaves the signed content unchanged.
        for (const QString& e : enviados)
            if (e.contains(QStringLiteral("Id=\"%1\"").arg(ev.id)))
                assinado = Conteudo(e);
        // achado counts parsed results but indexes raw ones, so LerXml and Elementos must both
        // follow document order. A missing piece gives an empty string, not an access out of
        // range.
        const QString infRet =
            achado < resultados.size() ? Elementos(resultados[achado], QStringLiteral("infEvento")).value(0) : QString();
        const QString proc = QStringLiteral("<procEventoNFe versao=\"%1\" xmlns=\"%2\"><evento versao=\"%3\">")
                                 .arg(versaoProc, ns, VersaoServico)
                             + assinado
                             + QStringLiteral("</evento><retEvento versao=\"%1\">").arg(versaoProc) + infRet
                             + QStringLiteral("</retEvento></procEventoNFe>");
        if (arquivos.SalvarEvento) {
            // Our own id names the file: nothing of the answer makes a path.
            const QString nome = ev.id.mid(2);
            const QString pasta = arquivos.GetPathEvento(tipoDoLote, ev.CNPJ, ev.detEvento.IE);
            const QString arquivo = nome + QStringLiteral("-procEventoNFe.xml");
            FPKvNFe.Gravar(arquivo, proc, pasta);
            // The stored path needs exactly one slash between folder and file, whether or not the
            // folder name ends in one.
            QString caminho = pasta;
            if (!caminho.endsWith(QLatin1Char('/')))
                caminho += QLatin1Char('/');
            resultado.NomeArquivo = caminho + arquivo;
            destino.NomeArquivo = resultado.NomeArquivo;
        }
        // The document in memory gets a declaration in front, while Gravar receives proc without
        // one. It is kept in both results even when SalvarEvento is off.
        const QByteArray xml = (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + proc).toUtf8();
        resultado.XML = xml;
        destino.XML = xml;
    }
    return true;
}

QString TNFeEnvEvento::MontarMsgRetorno()
{
    const TRetEventoNFe& r = *FEventoRetorno;
    // The one call with several arguments replaces the markers in a single pass, so a "%1" inside
    // the authority's reason is not taken for a marker.
    QString msg = QString::fromUtf8("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\n"
                                    "Status Código: %4 \r\nStatus Descrição: %5 \r\n")
                      .arg(r.versao, TipoAmbienteParaCodigo(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo);
    if (r.retEvento.Count() > 0) {
        // Only the first result's date is shown, whatever the size of the batch; an invalid date
        // leaves the value blank.
        const QDateTime d = r.retEvento.Items(0).RetInfEvento.dhRegEvento;
        msg += QStringLiteral("Recebimento: %1 \r\n")
                   .arg(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString());
    }
    return msg;
}

QString TNFeEnvEvento::PrefixoNomeArquivo()
{
    return QString::number(idLote);
}

} // namespace kalvo::nfe
