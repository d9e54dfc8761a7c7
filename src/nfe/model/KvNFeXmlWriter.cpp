/*
 * Builds the XML tree of an NF-e or NFC-e from the model and can later redo its closing part
 * alone. GerarXml creates the access key, builds infNFe and lets AnexarFechamento add the QR code
 * group, the signature and, for a processed note, the protocol. GerarXmlDoFechamento keeps the
 * infNFe already built and repeats only that last step; FpRaiz, FpNoNFe and FpAlertasDoInfNFe
 * carry the state between the two. The version in the model decides, through VersaoMinima, which
 * elements are written, in what form and where. Checks of codes, periods and keys register alerts
 * and the writing goes on.
 */
#include "nfe/model/KvNFeXmlWriter.h"
#include "nfe/model/KvNFeXmlEscritaApoio.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

namespace {

using namespace escrita;

// Passing this limit does not shorten the list: GerarNFref writes every reference and registers an
// alert.
constexpr int cMaxNFref = 999;

// A date-time the model holds, or none for "not set".
bool Informada(const QDateTime& quando)
{
    // The question goes through TKvValor and not straight to the QDateTime, so "not set" means
    // here what TKvValor takes it to mean.
    return TKvValor(quando).DataHora().isValid();
}

} // namespace

TNFeXmlWriter::TNFeXmlWriter(TNFe& AOwner)
    : FNFe(AOwner)
{
    Opcoes(); // the defaults of the options are those of TNFeXmlWriterOptions
}

TNFeXmlWriter::~TNFeXmlWriter() = default;

std::unique_ptr<TKvXmlWriterOptions> TNFeXmlWriter::CriarOpcoes()
{
    return std::make_unique<TNFeXmlWriterOptions>();
}

bool TNFeXmlWriter::VersaoMinima(double versao) const
{
    // Versao is a double, and the margin absorbs rounding. A stored 3.0999999 still counts as
    // 3.10, since the test is against 3.0999, while 3.00 does not.
    return FNFe.infNFe.Versao >= versao - 0.0001;
}

QString TNFeXmlWriter::VersaoTexto() const
{
    // Two decimals in every case, so 4 is written as 4.00 and 3.1 as 3.10.
    return QString::number(FNFe.infNFe.Versao, 'f', 2);
}

QString TNFeXmlWriter::DataHoraUTC(const QDateTime& quando) const
{
    // A date that is not set gives an empty text, so the caller never gets a made-up moment.
    if (!Informada(quando))
        return {};
    return DataHoraComUTC(TimeZoneConf, QString::number(FNFe.Ide.cUF), quando);
}

QString TNFeXmlWriter::ObterNomeArquivo() const
{
    // The ID starts with NFe, which is dropped so that the file name begins with the key. The ID
    // must be in the model by then, for example from GerarChave.
    return RemoverPrefixoChaveAcesso(FNFe.infNFe.ID) + QStringLiteral("-nfe.xml");
}

// Changes the model as well as the writer: the ID, the check digit and the numeric code are taken
// from the finished key. The values in ide thus agree with the Id attribute of infNFe.
void TNFeXmlWriter::GerarChave()
{
    const TIde& ide = FNFe.Ide;
    // A CNPJ in Avulsa takes the place of the issuer's in the key. GerarInfNFe applies the same
    // test to decide whether the avulsa group is written, so the two must change together.
    const QString emitente = FNFe.Avulsa.CNPJ.trimmed().isEmpty() ? FNFe.Emit.CNPJCPF : FNFe.Avulsa.CNPJ;
    FpChaveNFe = MontarChaveAcessoDFe(ide.cUF, ide.dEmi, emitente, ide.serie, ide.nNF,
                                      TipoEmissaoParaCodigo(ide.tpEmis).toInt(), ide.cNF, ide.modelo);
    FNFe.infNFe.ID = QStringLiteral("NFe") + FpChaveNFe;
    FNFe.Ide.cDV = ExtrairDigitoChaveAcesso(FpChaveNFe);
    FNFe.Ide.cNF = ExtrairCodigoNumericoChaveAcesso(FpChaveNFe);
}

bool TNFeXmlWriter::GerarXml()
{
    IniciarDocumento(ModeloDF == TModeloDF::moNFCe ? TModelosDFe::mdfNFCe : TModelosDFe::mdfNFe,
                     FNFe.Ide.tpNFDebito);
    ListaDeAlertas().clear();

    // The number formats follow the layout. A 4.00 document gets tcDe4 and tcDe10, a 2.00 one
    // tcDe2 and tcDe10, and a 1.10 one tcDe2 and tcDe4.
    FpUsar_tcDe4 = VersaoMinima(3.10);
    FormatoValor4ou2 = FpUsar_tcDe4 ? TC::tcDe4 : TC::tcDe2;
    FormatoValor10ou4 = VersaoMinima(2.00) ? TC::tcDe10 : TC::tcDe4;

    // Must come before the tree is built, because GerarInfNFe writes the ID and GerarIde the check
    // digit and numeric code that this call stores.
    GerarChave();

    // The views of the last tree go with it: nothing of it is kept past this point.
    FpRaiz = FpNoNFe = nullptr;
    Document().Clear();
    TKvXmlNode* nfe = CriarElemento(QStringLiteral("NFe"), QString::fromLatin1(NAME_SPACE_NFE));
    // A protocol number is what makes a note processed. Only then does nfeProc wrap the NFe
    // element; otherwise raiz and nfe are the same node, and later code compares the two pointers
    // to tell the cases apart.
    const bool processada = !FNFe.procNFe.nProt.isEmpty();
    TKvXmlNode* raiz = nfe;
    if (processada) {
        raiz = CriarElemento(QStringLiteral("nfeProc"), QString::fromLatin1(NAME_SPACE_NFE));
        raiz->SetAttribute(QStringLiteral("versao"), VersaoTexto());
        raiz->AppendChild(nfe);
    }
    Document().SetRoot(raiz);

    nfe->AppendChild(GerarInfNFe());
    // Assigned only once infNFe is complete. If building it raises, both pointers stay null and
    // GerarXmlDoFechamento starts from scratch instead of reusing half a tree.
    FpRaiz = raiz;
    FpNoNFe = nfe;
    // Marks where the alerts of infNFe end, so that a later closing run can drop its own alerts
    // and keep these.
    FpAlertasDoInfNFe = ListaDeAlertas().size();
    AnexarFechamento();
    return true;
}

// Adds what follows infNFe, in document order: the supplement and the signature inside NFe, then
// the protocol beside NFe under nfeProc. It expects a tree that holds none of them yet, since it
// only appends.
void TNFeXmlWriter::AnexarFechamento()
{
    if (!FNFe.infNFeSupl.qrCode.isEmpty())
        Anexar(FpNoNFe, GerarInfNFeSupl());
    if (DeveGerarAssinatura()) {
        // The URI has to point at the Id attribute of infNFe. The prefix is removed and put back,
        // so it appears once whether or not the ID already carries it.
        FNFe.signature.URI = QStringLiteral("#NFe") + RemoverPrefixoChaveAcesso(FNFe.infNFe.ID);
        Anexar(FpNoNFe, GerarAssinatura(FNFe.signature));
    }
    // Two different nodes mean that nfeProc is the root, the only place where a protocol can go.
    if (FpRaiz != FpNoNFe)
        Anexar(FpRaiz, GerarProtNFe());
}

// Rebuilds only the closing part, for instance after a signature was filled in. While the tree is
// reused, changes made to the infNFe fields of the model since the last GerarXml do not reach the
// XML.
bool TNFeXmlWriter::GerarXmlDoFechamento()
{
    const bool processada = !FNFe.procNFe.nProt.isEmpty();
    // The old tree is reused only if it exists, is still the root of the document and has the
    // right shape. If a protocol arrives after a first run without one, processada is true while
    // both pointers are equal, so a full run has to create nfeProc. An alert list shorter than the
    // mark also forces a full run, as it can no longer be cut back to it.
    if (!FpNoNFe || Document().Root() != FpRaiz || processada != (FpRaiz != FpNoNFe)
        || ListaDeAlertas().size() < FpAlertasDoInfNFe)
        return GerarXml();
    // The NFe element keeps its first child, infNFe; the root of a processed note, its NFe.
    for (TKvXmlNode* pai : {FpNoNFe, FpRaiz}) {
        // Removal goes from the end and stops at one child, so the first is never touched. For an
        // unprocessed note both pointers are the same node, and the second pass finds nothing left
        // to remove.
        TKvXMLNodeList& filhos = pai->Childrens();
        while (filhos.Count() > 1)
            filhos.Remove(filhos.ItemAt(filhos.Count() - 1));
    }
    // Drops the alerts of the previous closing part, so repeated calls do not pile them up.
    ListaDeAlertas().resize(FpAlertasDoInfNFe);
    AnexarFechamento();
    return true;
}

// The order of the calls is the order of the elements in the output. The NF-e schema fixes that
// sequence, so a new group has to be inserted at its own place.
TKvXmlNode* TNFeXmlWriter::GerarInfNFe()
{
    TKvXmlNode* inf = CriarElemento(QStringLiteral("infNFe"));
    inf->SetAttribute(QStringLiteral("Id"), FNFe.infNFe.ID);
    inf->SetAttribute(QStringLiteral("versao"), VersaoTexto());
    Anexar(inf, GerarIde());
    Anexar(inf, GerarEmit());
    if (!FNFe.Avulsa.CNPJ.trimmed().isEmpty())
        Anexar(inf, GerarAvulsa());
    const TDest& dest = FNFe.Dest;
    // The recipient is skipped only for model 65, and then only when it has neither CNPJ/CPF nor
    // foreign id and its state is not EX. Any other model goes through GerarDest even with an
    // empty recipient.
    if (!dest.CNPJCPF.isEmpty() || !dest.idEstrangeiro.isEmpty() || dest.EnderDest.UF == QLatin1String("EX")
        || FNFe.Ide.modelo != 65)
        Anexar(inf, GerarDest());
    // The street alone decides whether the address exists: other fields filled without xLgr do not
    // bring the group out. The delivery address below follows the same rule.
    if (!FNFe.Retirada.xLgr.trimmed().isEmpty())
        Anexar(inf, GerarRetirada());
    if (!FNFe.Entrega.xLgr.trimmed().isEmpty())
        Anexar(inf, GerarEntrega());
    for (TKvXmlNode* aut : GerarAutXML())
        Anexar(inf, aut);
    for (TKvXmlNode* det : GerarDet())
        Anexar(inf, det);
    Anexar(inf, GerarTotal());
    Anexar(inf, GerarTransp());
    Anexar(inf, GerarCobr());
    // From 4.00 on, every model writes payments; in 3.x, model 55 does not. A 3.10 NFC-e therefore
    // gets pag elements and a 3.10 NF-e none.
    if (VersaoMinima(4.00) || (VersaoMinima(3.00) && FNFe.Ide.modelo != 55))
        for (TKvXmlNode* pag : GerarPag())
            Anexar(inf, pag);
    Anexar(inf, GerarInfIntermed());
    if (Opcoes().GerarPgtoVinc)
        Anexar(inf, Gerar_pgtoVinc(FNFe.pgtoVinc, QStringLiteral("gPgtoVinc"), QStringLiteral("gPgto")));
    Anexar(inf, GerarInfAdic());
    Anexar(inf, GerarExporta());
    Anexar(inf, GerarCompra());
    Anexar(inf, GerarCana());
    Anexar(inf, GerarInfRespTec());
    Anexar(inf, GerarAgropecuario());
    return inf;
}

// Writes the identification group. The version flags select between old and new forms of an
// element, and the position of each call is the position of its element, so lines cannot be moved
// freely.
TKvXmlNode* TNFeXmlWriter::GerarIde()
{
    TIde& ide = FNFe.Ide;
    TKvXmlNode* no = CriarElemento(QStringLiteral("ide"));
    const bool de300 = VersaoMinima(3.00);
    const bool de400 = VersaoMinima(4.00);

    Anexar(no, GerarCampo(TC::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF"));
    // The alert comes in addition to the field: an invalid state code is still handed to the tree
    // as it is.
    if (!ValidarCodigoUF(ide.cUF))
        RegistrarAlerta("B02", "cUF", "Código IBGE da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcInt, "B03", "cNF", 8, 8, 1, ide.cNF, "Código do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação"));
    // From 4.00 on, the payment indicator leaves this group; the reader finds it in each payment
    // instead.
    if (!de400)
        Anexar(no, GerarCampo(TC::tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaCodigo(ide.indPag),
                              "Indicador da forma de pagamento"));
    Anexar(no, GerarCampo(TC::tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal"));
    // From 3.00 on, date and time go out as one text with the UTC offset: 10 characters of date,
    // the T, 8 of time and 6 of offset make the 25. Older layouts write the bare date and put the
    // hour of departure in an element of its own.
    if (de300) {
        Anexar(no, GerarCampo(TC::tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraUTC(ide.dEmi), "Data de emissão", false));
        // In these layouts the departure moment belongs to model 55 only, and an unset one is left
        // out altogether.
        if (ide.modelo == 55 && Informada(ide.dSaiEnt))
            Anexar(no, GerarCampo(TC::tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraUTC(ide.dSaiEnt),
                                  "Data de saída ou entrada da mercadoria/produto", false));
    } else {
        Anexar(no, GerarCampo(TC::tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão"));
        Anexar(no, GerarCampo(TC::tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt,
                              "Data de saída ou entrada da mercadoria/produto"));
        // The hour depends on the date being set, not on its own value, so an hour never appears
        // without its day.
        if (Informada(ide.dSaiEnt))
            Anexar(no, GerarCampo(TC::tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                                  "Hora de saída ou entrada da mercadoria/produto"));
    }
    Anexar(no, GerarCampo(TC::tcDat, "B09", "dPrevEntrega", 10, 10, 0, ide.dPrevEntrega, "Data de previsão de entrega"));
    Anexar(no, GerarCampo(TC::tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaCodigo(ide.tpNF), "Tipo do Documento Fiscal"));
    if (de300)
        Anexar(no, GerarCampo(TC::tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaCodigo(ide.idDest),
                              "Destino da Operação"));
    Anexar(no, GerarCampo(TC::tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG"));
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        RegistrarAlerta("B12", "cMunFG", "Código do Município FG", cConteudoInvalido);
    // Zero means not informed. The check sits inside the test so that a missing code causes no
    // alert.
    if (ide.cMunFGIBS > 0) {
        const QString descricao = QStringLiteral("Código do Município de consumo, fato gerador do IBS / CBS");
        Anexar(no, GerarCampo(TC::tcInt, "B12a", "cMunFGIBS", 7, 7, 0, ide.cMunFGIBS, descricao));
        if (!ValidarCodigoMunicipio(ide.cMunFGIBS))
            RegistrarAlerta("B12a", "cMunFGIBS", descricao, cConteudoInvalido);
    }
    // The references stand here in layouts before 3.00 and after the contingency fields from 3.00
    // on. The two tests exclude each other, so GerarNFref runs once and its alert is not doubled.
    if (!de300)
        for (TKvXmlNode* ref : GerarNFref())
            Anexar(no, ref);
    Anexar(no, GerarCampo(TC::tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaCodigo(ide.tpImp),
                          "Formato de Impressão do Documento Auxiliar"));
    Anexar(no, GerarCampo(TC::tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaCodigo(ide.tpEmis), "Tipo de Emissão"));
    Anexar(no, GerarCampo(TC::tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador"));
    Anexar(no, GerarCampo(TC::tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaCodigo(ide.tpAmb),
                          "Identificação do Ambiente"));
    Anexar(no, GerarCampo(TC::tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeParaCodigo(ide.finNFe),
                          "Finalidade de emissão da NFe"));
    // The debit and credit types hang on the purpose of the note, so at most one of the two is
    // written and a normal note has neither.
    if (de400 && ide.finNFe == TFinalidadeNFe::fnDebito)
        Anexar(no, GerarCampo(TC::tcStr, "B25a", "tpNFDebito", 2, 2, 0, TpNFDebitoParaCodigo(ide.tpNFDebito),
                              "Tipo de Nota de Débito"));
    if (de400 && ide.finNFe == TFinalidadeNFe::fnCredito)
        Anexar(no, GerarCampo(TC::tcStr, "B25b", "tpNFCredito", 2, 2, 0, TpNFCreditoParaCodigo(ide.tpNFCredito),
                              "Tipo de Nota de Crédito"));
    if (de300) {
        Anexar(no, GerarCampo(TC::tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaCodigo(ide.indFinal),
                              "Indicador de Operação com Consumidor Final"));
        Anexar(no, GerarCampo(TC::tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaCodigo(ide.indPres),
                              "Indicador de Presença do Consumidor Final"));
    }
    if (de400) {
        Anexar(no, GerarCampo(TC::tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedParaCodigo(ide.indIntermed),
                              "Indicador de Intermediador/marketplace"));
        Anexar(no, GerarCampo(TC::tcNumStr, "B25c", "cIndOp", 6, 6, 0, ide.cIndOp,
                              "Código indicador do local da operação de fornecimento"));
    }
    Anexar(no, GerarCampo(TC::tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaCodigo(ide.procEmi),
                          "Processo de emissão do DF-e"));
    Anexar(no, GerarCampo(TC::tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão"));
    // Either the moment or the reason is enough to open the contingency fields, and both are then
    // handed to GerarCampo. Before 3.00 the moment has 19 characters, as it carries no offset.
    if (Informada(ide.dhCont) || !ide.xJust.isEmpty()) {
        const QString descricao = QStringLiteral("Data e Hora da entrada em contingência");
        if (de300)
            Anexar(no, GerarCampo(TC::tcStr, "B28", "dhCont", 25, 25, 1, DataHoraUTC(ide.dhCont), descricao, false));
        else
            Anexar(no, GerarCampo(TC::tcDatHor, "B28", "dhCont", 19, 19, 1, ide.dhCont, descricao));
        Anexar(no, GerarCampo(TC::tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                              "Justificativa da entrada em contingência"));
    }
    if (de300)
        for (TKvXmlNode* ref : GerarNFref())
            Anexar(no, ref);
    Anexar(no, Gerar_gCompraGov(ide.gCompraGov));
    Anexar(no, Gerar_gPagAntecipado(ide.gPagAntecipado));
    return no;
}

// Returns the nodes without attaching them, because GerarIde places them differently according to
// the version.
std::vector<TKvXmlNode*> TNFeXmlWriter::GerarNFref()
{
    const TNFrefCollection& lista = FNFe.Ide.NFref;
    std::vector<TKvXmlNode*> nos;
    nos.reserve(std::size_t(lista.Count()));
    for (int i = 0; i < lista.Count(); ++i) {
        const TNFrefCollectionItem& item = lista.Items(i);
        TKvXmlNode* no = CriarElemento(QStringLiteral("NFref"));
        // Which kinds of reference a row holds is told from its content. The tests do not exclude
        // one another, so each row is expected to hold a single kind; a number of 0 or an empty
        // text means that the kind is not used.
        if (!item.refNFe.isEmpty() || !item.refNFeSig.isEmpty())
            Anexar(no, GerarRefNFe(item));
        if (item.RefNF.nNF > 0)
            Anexar(no, GerarRefNF(item.RefNF));
        if (item.RefNFP.nNF > 0)
            Anexar(no, GerarRefNFP(item.RefNFP));
        if (!item.refCTe.isEmpty())
            Anexar(no, GerarRefCTe(item));
        if (!item.RefECF.nCOO.isEmpty())
            Anexar(no, GerarRefECF(item.RefECF));
        nos.push_back(no);
    }
    // The limit itself is accepted: 999 references pass without an alert, 1000 register one.
    if (lista.Count() > cMaxNFref)
        RegistrarAlerta("B12a", "NFref", "Quantidade de Documento Fiscal", cMaximoOcorrencias + QString::number(cMaxNFref));
    return nos;
}

TKvXmlNode* TNFeXmlWriter::GerarRefNFe(const TNFrefCollectionItem& item)
{
    const QString descricao = QStringLiteral("Chave de acesso das NF-e referenciadas");
    // refNFe takes precedence when both keys are filled; refNFeSig is written only in its absence.
    if (item.refNFe.isEmpty())
        return GerarCampo(TC::tcStr, "B13", "refNFeSig", 44, 44, 1, RemoverPrefixoChaveAcesso(item.refNFeSig), descricao);
    // The prefix is removed first, so that the text written and the text checked are the same 44
    // characters.
    const QString chave = RemoverPrefixoChaveAcesso(item.refNFe);
    TKvXmlNode* no = GerarCampo(TC::tcStr, "B13", "refNFe", 44, 44, 1, chave, descricao);
    if (!ValidarChaveAcessoDFe(chave))
        RegistrarAlerta("B13", "refNFe", descricao, cConteudoInvalido);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRefNF(const TRefNF& ref)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("refNF"));
    Anexar(no, GerarCampo(TC::tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    if (!ValidarCodigoUF(ref.cUF))
        RegistrarAlerta("B15", "cUF", "Código IBGE da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    if (!ValidarAnoMes(ref.AAMM))
        RegistrarAlerta("B16", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    Anexar(no, GerarCampoCNPJ("B17", ref.CNPJ, 1058, true));
    Anexar(no, GerarCampo(TC::tcInt, "B18", "mod", 2, 2, 1, ref.modelo, "Modelo do Documento Fiscal"));
    // Which models may be referenced depends on the layout, so the version of this note goes into
    // the check.
    if (!ValidarModeloNFReferenciada(ref.modelo, FNFe.infNFe.Versao))
        RegistrarAlerta("B18", "mod", "Modelo do Documento Fiscal", QStringLiteral("Modelo de documento inválido"));
    Anexar(no, GerarCampo(TC::tcInt, "B19", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRefNFP(const TRefNFP& ref)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("refNFP"));
    Anexar(no, GerarCampo(TC::tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, "Código IBGE da UF"));
    if (!ValidarCodigoUF(ref.cUF))
        RegistrarAlerta("B20b", "cUF", "Código IBGE da UF", cConteudoInvalido);
    Anexar(no, GerarCampo(TC::tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, "Ano e Mês"));
    if (!ValidarAnoMes(ref.AAMM))
        RegistrarAlerta("B20c", "AAMM", "Ano e Mês", QStringLiteral("Periodo inválido"));
    // A producer is identified by CNPJ or by CPF, so the field identifiers of both are passed
    // along with the one value.
    Anexar(no, GerarCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF));
    Anexar(no, GerarCampo(TC::tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual"));
    Anexar(no, GerarCampo(TC::tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, "Modelo do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B20g", "serie", 1, 3, 1, ref.serie, "Série do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, "Numero do Documento Fiscal"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRefCTe(const TNFrefCollectionItem& item)
{
    const QString descricao = QStringLiteral("Chave de acesso do CT-e referenciado");
    const QString chave = RemoverPrefixoChaveAcesso(item.refCTe);
    TKvXmlNode* no = GerarCampo(TC::tcStr, "B20i", "refCTe", 44, 44, 1, chave, descricao);
    if (!ValidarChaveAcessoDFe(chave))
        RegistrarAlerta("B20i", "refCTe", descricao, cConteudoInvalido);
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarRefECF(const TRefECF& ref)
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("refECF"));
    Anexar(no, GerarCampo(TC::tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaCodigo(ref.modelo), "Modelo do Documento Fiscal"));
    Anexar(no, GerarCampo(TC::tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF"));
    // The counter is held as text in the model but written as an integer field. That is why
    // GerarNFref tests it for being empty and not for zero.
    Anexar(no, GerarCampo(TC::tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO,
                          "Número do Contador de Ordem de Operação - COO"));
    return no;
}

TKvXmlNode* TNFeXmlWriter::GerarInfNFeSupl()
{
    TKvXmlNode* no = CriarElemento(QStringLiteral("infNFeSupl"));
    const QString& qr = FNFe.infNFeSupl.qrCode;
    const QString descricao = QStringLiteral("Texto com o QR-Code impresso no DANFE NFC-e.");
    // The version-2 code goes as plain text; older codes keep their own CDATA wrapping.
    if (qr.contains(QStringLiteral("?p=")))
        Anexar(no, GerarCampo(TC::tcStrOrig, "ZX02", "qrCode", 60, 1000, 1, qr, descricao, false));
    else
        Anexar(no, AdicionarCampoCDATA("ZX02", "qrCode", 60, 1000, 1, qr, descricao));
    // Before 4.00 this group holds the QR code alone.
    if (VersaoMinima(4.00))
        Anexar(no, GerarCampo(TC::tcStrOrig, "ZX03", "urlChave", 21, 100, 1, FNFe.infNFeSupl.urlChave,
                              "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false));
    return no;
}

bool TNFeXmlWriter::DeveGerarAssinatura() const
{
    const TSignature& s = FNFe.signature;
    const bool algum = !s.DigestValue.isEmpty() || !s.SignatureValue.isEmpty() || !s.X509Certificate.isEmpty();
    const bool todos = !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
    switch (const_cast<TNFeXmlWriter*>(this)->Opcoes().GerarTagAssinatura) {
    case TKvTagAssinatura::taSempre: return true;
    case TKvTagAssinatura::taNunca: return false;
    case TKvTagAssinatura::taSomenteSeAssinada: return todos;
    case TKvTagAssinatura::taSomenteParaNaoAssinada: return !algum;
    }
    // Reached only by an option value outside the four cases, which then writes no signature.
    return false;
}

TKvXmlNode* TNFeXmlWriter::GerarProtNFe()
{
    const TProcDFe& p = FNFe.procNFe;
    TKvXmlNode* prot = CriarElemento(QStringLiteral("protNFe"));
    prot->SetAttribute(QStringLiteral("versao"), VersaoTexto());
    TKvXmlNode* inf = prot->AddChild(QStringLiteral("infProt"));
    // From 3.10 on, the receipt time carries its UTC offset; before that it is written as stored,
    // without one. This limit differs from the 3.00 used for the dates in ide. An unset time gives
    // an empty text.
    const QString dhRecbto = VersaoMinima(3.10)
        ? DataHoraUTC(p.dhRecbto)
        : (Informada(p.dhRecbto) ? p.dhRecbto.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")) : QString());
    const std::pair<const char*, QString> campos[] = {
        {"tpAmb", TipoAmbienteParaCodigo(p.tpAmb)},
        {"verAplic", p.verAplic},
        {"chNFe", p.chDFe},
        {"dhRecbto", dhRecbto},
        {"nProt", p.nProt},
        {"digVal", p.digVal},
        {"cStat", QString::number(p.cStat)},
        {"xMotivo", p.xMotivo},
    };
    // The array order is the element order. The children are added directly, without GerarCampo,
    // so each of them appears even when its value is empty.
    for (const auto& [nome, valor] : campos)
        inf->AddChild(QString::fromLatin1(nome))->SetContent(valor);
    return prot;
}

} // namespace kalvo::nfe
