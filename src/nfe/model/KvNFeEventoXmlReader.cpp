#include "nfe/model/KvNFeEventoXmlReader.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeConversao.h"
#include "nfe/model/KvNFeTipoEvento.h"

#include <QVariant>
#include <cmath>

namespace kalvo::nfe {

namespace {

using TC = TKvTipoCampo;
using enum TKvTipoEvento;

const TKvXmlNode* Filho(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAnyNs(QString::fromLatin1(nome)) : nullptr;
}

TKvXmlNodeArray Filhos(const TKvXmlNode* no, const char* nome)
{
    return no ? no->Childrens().FindAll(QString::fromLatin1(nome)) : TKvXmlNodeArray{};
}

QString Texto(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcStr).toString();
}

int Inteiro(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcInt).toInt();
}

// "nan" and "inf" are no amounts: they read as 0.
double Decimal(const TKvXmlNode* no, const char* nome, TC tipo = TC::tcDe2)
{
    const double v = ObterConteudoTag(Filho(no, nome), tipo).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

Currency Valor(const TKvXmlNode* no, const char* nome, TC tipo = TC::tcDe2)
{
    const QString t = Texto(no, nome);
    return t.isEmpty() ? Currency() : Currency::FromDouble(Decimal(no, nome, tipo));
}

// Every element of that name becomes one entry, numbered by position, not by its nItem.
template <class Colecao, class Ler>
void LerItens(const TKvXmlNode* d, const char* nome, Colecao& colecao, Ler ler)
{
    int n = 0;
    for (const TKvXmlNode* g : Filhos(d, nome)) {
        auto& e = colecao.New();
        e.nItem = ++n;
        ler(g, e);
    }
}

QDateTime Momento(const TKvXmlNode* no, const char* nome)
{
    return ObterConteudoTag(Filho(no, nome), TC::tcDatHor).toDateTime();
}

QString Atributo(const TKvXmlNode* no, const char* nome)
{
    return no ? ObterConteudoAtributo(no->Attributes().Items(QString::fromLatin1(nome))) : QString();
}

TKvTipoEvento TipoDoCodigo(const QString& codigo)
{
    bool ok = false;
    const TKvTipoEvento t = CodigoParaTipoEventoNFe(ok, codigo);
    return ok ? t : teNaoMapeado;
}

// Throws for an empty code or one outside the table.
TKvTipoAmbiente Ambiente(const QString& codigo)
{
    return CodigoParaTipoAmbiente(codigo);
}

} // namespace

bool TRetEventoNFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TKvXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TKvXmlNode* raiz = doc.Root();
        if (!raiz)
            return false;
        const QString nome = raiz->LocalName();
        if (nome == QLatin1String("procEventoNFe") || nome == QLatin1String("envEvento")) {
            versao = Atributo(raiz, "versao");
            const TKvXmlNode* evento = Filho(raiz, "evento");
            if (!evento)
                return false;
            LerEvento(Filho(evento, "infEvento"));
            LerLote(raiz);
        } else if (nome == QLatin1String("NFeDFe")) {
            const TKvXmlNode* interno = Filho(Filho(raiz, "procEventoNFe"), "procEventoNFe");
            if (!interno)
                return false;
            LerEvento(Filho(Filho(interno, "evento"), "infEvento"));
            LerLote(raiz);
        } else if (nome == QLatin1String("retEnvEvento")) {
            LerLote(raiz);
        } else if (nome == QLatin1String("evento")) {
            LerEvento(Filho(raiz, "infEvento"));
        }
        for (const TKvXmlNode* f : raiz->Childrens())
            if (f->Name() == QLatin1String("Signature"))
                LerAssinaturaXml(f, signature);
        return true;
    } catch (...) {
        return false;
    }
}

void TRetEventoNFe::LerEvento(const TKvXmlNode* e)
{
    if (!e)
        return;
    InfEvento.id = Atributo(e, "Id");
    InfEvento.SetcOrgao(Inteiro(e, "cOrgao"));
    InfEvento.tpAmb = Ambiente(Texto(e, "tpAmb"));
    InfEvento.CNPJ = ObterCNPJCPFNo(e);
    InfEvento.chNFe = Texto(e, "chNFe");
    InfEvento.dhEvento = Momento(e, "dhEvento");
    InfEvento.tpEvento = TipoDoCodigo(Texto(e, "tpEvento"));
    InfEvento.nSeqEvento = Inteiro(e, "nSeqEvento");
    InfEvento.versaoEvento = Texto(e, "verEvento");
    LerDetalhe(Filho(e, "detEvento"));
}

void TRetEventoNFe::LerDetalhe(const TKvXmlNode* d)
{
    if (!d)
        return;
    TDetEvento& det = InfEvento.detEvento;
    det.descEvento = Texto(d, "descEvento");
    det.xCorrecao = Texto(d, "xCorrecao");
    det.SetxCondUso(Texto(d, "xCondUso"));
    det.nProt = Texto(d, "nProt");
    det.xJust = Texto(d, "xJust");
    det.cOrgaoAutor = Inteiro(d, "cOrgaoAutor");
    bool ok = false;
    if (const QString t = Texto(d, "tpAutor"); !t.isEmpty())
        det.tpAutor = CodigoParaTipoAutor(ok, t);
    det.verAplic = Texto(d, "verAplic");
    det.dhEmi = Momento(d, "dhEmi");
    if (const QString t = Texto(d, "tpNF"); !t.isEmpty())
        det.tpNF = CodigoParaTipoNFe(t);
    det.IE = Texto(d, "IE");
    det.dhEntrega = Momento(d, "dhEntrega");
    det.nDoc = Texto(d, "nDoc");
    det.xNome = Texto(d, "xNome");
    det.latGPS = Decimal(d, "latGPS", TC::tcDe6);
    det.longGPS = Decimal(d, "longGPS", TC::tcDe6);
    det.hashComprovante = Texto(d, "hashComprovante");
    det.dhHashComprovante = Momento(d, "dhHashComprovante");
    det.nProtEvento = Texto(d, "nProtEvento");
    det.idPedidoCancelado = Texto(d, "idPedidoCancelado");
    if (const QString t = Texto(d, "tpAutorizacao"); !t.isEmpty())
        det.tpAutorizacao = CodigoParaAutorizacao(ok, t);
    det.dhTentativaEntrega = Momento(d, "dhTentativaEntrega");
    det.nTentativa = Inteiro(d, "nTentativa");
    det.tpMotivo = CodigoParaTpMotivo(ok, Texto(d, "tpMotivo")); // outside the table: the first reason
    det.xJustMotivo = Texto(d, "xJustMotivo");
    det.hashTentativaEntrega = Texto(d, "hashTentativaEntrega");
    det.dhHashTentativaEntrega = Momento(d, "dhHashTentativaEntrega");
    if (const TKvXmlNode* dest = Filho(d, "dest")) {
        det.dest.UF = Texto(dest, "UF");
        det.dest.CNPJCPF = ObterCNPJCPFNo(dest);
        det.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
        det.dest.IE = Texto(dest, "IE");
        det.vNF = Valor(dest, "vNF");
        det.vICMS = Valor(dest, "vICMS");
        det.vST = Valor(dest, "vST");
    }
    if (const TKvXmlNode* aut = Filho(d, "autXML"))
        det.autXML.New().CNPJCPF = ObterCNPJCPFNo(aut);
    for (const TKvXmlNode* p : Filhos(d, "itemPedido")) {
        TitemPedidoCollectionItem& e = det.itemPedido.New();
        e.numItem = Atributo(p, "numItem").toInt();
        e.qtdeItem = Valor(p, "qtdeItem", TC::tcDe4);
    }
    for (const TKvXmlNode* p : Filhos(d, "detPag")) {
        TdetPagCollectionItem& pag = det.detPag.New();
        pag.indPag = CodigoParaIndicadorPagamento(Texto(p, "indPag"));
        if (const QString t = Texto(p, "tPag"); !t.isEmpty())
            pag.tPag = CodigoParaTipoPagamento(ok, t);
        pag.xPag = Texto(p, "xPag");
        pag.vPag = Valor(p, "vPag");
        pag.dPag = ObterConteudoTag(Filho(p, "dPag"), TC::tcDat).toDate();
        pag.CNPJPag = Texto(p, "CNPJPag");
        pag.UFPag = Texto(p, "UFPag");
        pag.CNPJIF = Texto(p, "CNPJIF");
        if (const QString t = Texto(p, "tBand"); !t.isEmpty())
            pag.tBand = CodigoParaBandeiraCartao(ok, t);
        pag.cAut = Texto(p, "cAut");
        pag.CNPJReceb = Texto(p, "CNPJReceb");
        pag.UFReceb = Texto(p, "UFReceb");
    }
    // vIBS and vCBS of an item, and the quantity and unit of its gControleEstoque when present.
    auto valores = [](const TKvXmlNode* g, auto& e) {
        e.vIBS = Decimal(g, "vIBS");
        e.vCBS = Decimal(g, "vCBS");
    };
    auto estoque = [](const TKvXmlNode* g, const char* q, const char* u, double& qtde, QString& unidade) {
        if (const TKvXmlNode* c = Filho(g, "gControleEstoque")) {
            qtde = Decimal(c, q, TC::tcDe4);
            unidade = Texto(c, u);
        }
    };
    switch (InfEvento.tpEvento) {
    case teCancSubst:
        det.chNFeRef = Texto(d, "chNFeRef");
        break;
    case teCancGenerico:
        det.tpEventoAut = Texto(d, "tpEventoAut");
        break;
    case teImporALCZFM:
        LerItens(d, "gConsumo", det.gConsumoZFM, [&](const TKvXmlNode* g, TgConsumoZFMCollectionItem& e) {
            valores(g, e);
            estoque(g, "qtde", "unidade", e.gControleEstoque.qtde, e.gControleEstoque.unidade);
        });
        break;
    case teDestItemConsPessoal:
        LerItens(d, "gConsumo", det.gConsumo, [&](const TKvXmlNode* g, TgConsumoCollectionItem& e) {
            valores(g, e);
            estoque(g, "qConsumo", "uConsumo", e.gControleEstoque.qConsumo, e.gControleEstoque.uConsumo);
            if (const TKvXmlNode* r = Filho(g, "DFeReferenciado")) {
                e.DFeReferenciado.nItem = Inteiro(r, "nItem");
                e.DFeReferenciado.chaveAcesso = Texto(r, "chaveAcesso");
            }
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratFornec:
        LerItens(d, "gPerecimento", det.gPerecimentoForn, [&](const TKvXmlNode* g, TgPerecimentoFornCollectionItem& e) {
            valores(g, e);
            auto& c = e.gControleEstoque;
            estoque(g, "qPerecimento", "uPerecimento", c.qPerecimento, c.uPerecimento);
            if (const TKvXmlNode* n = Filho(g, "gControleEstoque")) {
                c.vIBS = Decimal(n, "vIBS");
                c.vCBS = Decimal(n, "vCBS");
            }
        });
        break;
    case tePerecPerdaRouboFurtoTranspContratAqu:
        LerItens(d, "gPerecimento", det.gPerecimento, [&](const TKvXmlNode* g, TgPerecimentoCollectionItem& e) {
            valores(g, e);
            estoque(g, "qPerecimento", "uPerecimento", e.gControleEstoque.qPerecimento,
                    e.gControleEstoque.uPerecimento);
        });
        break;
    case teFornecNaoRealizPagAntec:
        LerItens(d, "gItemNaoFornecido", det.gItemNaoFornecido,
                 [&](const TKvXmlNode* g, TgItemNaoFornecidoCollectionItem& e) {
                     valores(g, e);
                     estoque(g, "qNaoFornecida", "uNaoFornecida", e.gControleEstoque.qNaoFornecida,
                             e.gControleEstoque.uNaoFornecida);
                 });
        break;
    case teImobilizacaoItem:
        LerItens(d, "gImobilizacao", det.gImobilizacao, [&](const TKvXmlNode* g, TgImobilizacaoCollectionItem& e) {
            valores(g, e);
            estoque(g, "qImobilizado", "uImobilizado", e.gControleEstoque.qImobilizado,
                    e.gControleEstoque.uImobilizado);
        });
        break;
    case teSolicApropCredCombustivel:
        LerItens(d, "gConsumoComb", det.gConsumoComb, [&](const TKvXmlNode* g, TgConsumoCombCollectionItem& e) {
            valores(g, e);
            estoque(g, "qComb", "uComb", e.gControleEstoque.qComb, e.gControleEstoque.uComb);
        });
        break;
    case teSolicApropCredPres:
        LerItens(d, "gCredPresOper", det.gCredPres, [](const TKvXmlNode* g, TgCredPresCollectionItem& e) {
            e.vBCCredPres = Decimal(g, "vBCCredPres");
            e.cCredPres = CodigoParaCCredPres(Texto(g, "cCredPres"));
            const TKvXmlNode* ibs = Filho(g, "gIBSCredPres");
            const TKvXmlNode* cbs = Filho(g, "gCBSCredPres");
            e.gIBSCredPres = {Decimal(ibs, "pCredPres"), Decimal(ibs, "vCredPres")};
            e.gCBSCredPres = {Decimal(cbs, "pCredPres"), Decimal(cbs, "vCredPres")};
        });
        break;
    case teSolicApropCredBensServicos:
        LerItens(d, "gCredito", det.gCredito, [](const TKvXmlNode* g, TgCreditoCollectionItem& e) {
            e.vCredIBS = Decimal(g, "vCredIBS");
            e.vCredCBS = Decimal(g, "vCredCBS");
        });
        break;
    case teAceiteDebitoApuracaoNotaCredito:
    case teManifPedTransfCredIBSSucessao:
    case teManifPedTransfCredCBSSucessao:
        det.indAceitacao = CodigoParaIndAceitacao(Texto(d, "indAceitacao"));
        break;
    case teAtualizacaoDataPrevisaoEntrega:
        det.dPrevEntrega = ObterConteudoTag(Filho(d, "dPrevEntrega"), TC::tcDat).toDate();
        break;
    default:
        break;
    }
}

void TRetEventoNFe::LerLote(const TKvXmlNode* b)
{
    versao = Atributo(b, "versao");
    idLote = ObterConteudoTag(Filho(b, "idLote"), TC::tcInt64).toLongLong();
    if (const QString t = Texto(b, "tpAmb"); !t.isEmpty())
        tpAmb = Ambiente(t);
    verAplic = Texto(b, "verAplic");
    cOrgao = Inteiro(b, "cOrgao");
    cStat = Inteiro(b, "cStat");
    xMotivo = Texto(b, "xMotivo");
    for (const TKvXmlNode* r : Filhos(b, "retEvento"))
        if (const TKvXmlNode* i = Filho(r, "infEvento"))
            LerResultado(i);
}

void TRetEventoNFe::LerResultado(const TKvXmlNode* i)
{
    TRetInfEvento& r = retEvento.New().RetInfEvento;
    r.XML = i->OuterXml().toUtf8();
    r.Id = Atributo(i, "Id");
    // A result without its ambient reads the rest; the ambient stays unset.
    if (const QString t = Texto(i, "tpAmb"); !t.isEmpty())
        r.tpAmb = Ambiente(t);
    r.verAplic = Texto(i, "verAplic");
    r.cOrgao = Inteiro(i, "cOrgao");
    r.cStat = Inteiro(i, "cStat");
    r.xMotivo = Texto(i, "xMotivo");
    r.chNFe = Texto(i, "chNFe");
    r.tpEvento = TipoDoCodigo(Texto(i, "tpEvento"));
    r.xEvento = Texto(i, "xEvento");
    r.nSeqEvento = Inteiro(i, "nSeqEvento");
    r.CNPJDest = Texto(i, "CNPJDest");
    if (r.CNPJDest.isEmpty())
        r.CNPJDest = Texto(i, "CPFDest");
    r.emailDest = Texto(i, "emailDest");
    r.cOrgaoAutor = Inteiro(i, "cOrgaoAutor");
    r.dhRegEvento = Momento(i, "dhRegEvento");
    r.nProt = Texto(i, "nProt");
    // The pending key sits in a chNFePend nested in each chNFePend child.
    for (const TKvXmlNode* p : Filhos(i, "chNFePend"))
        r.chNFePend.New().ChavePend = Texto(p, "chNFePend");
}

} // namespace kalvo::nfe
