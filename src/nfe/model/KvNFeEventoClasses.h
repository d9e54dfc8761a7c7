/*
 * Holds event data as plain value types, from request to answer. A TInfEventoCollectionItem
 * carries one TInfEvento, its signature and the TRetInfEvento that answers it, while
 * TRetInfEventoCollectionItem carries an answer alone. TInfEvento owns a TDetEvento, and its
 * tpEvento is what tells which of the detail's fields matter, as the detail does not record its
 * own kind. Most members are public and unchecked; the condition of use and the issuing state go
 * through accessors because they have a substitute value. The descriptions and the type code are
 * computed from tpEvento when asked for.
 */
#pragma once

// The events of an NF-e in memory: one identification with its detail (the union of the fields
// of every event kind), the result SEFAZ gives for it, and the batch items that join the three.

#include "base/Currency.h"
#include "dfe/codes/EKvException.h"
#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvXmlBase.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeClassesIde.h" // the authorised-party item, shared with the note
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeTipos.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace kalvo::nfe {

// The inherited constructors add no data, so this type only lets a handler single out event
// errors; a handler for EKvException catches it as well.
class EventoException : public EKvException {
public:
    using EKvException::EKvException;
};

struct TDestinatario {
    QString UF;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString IE;
};

struct Tpgto {
    QString tpMeioPgto;
    QString CNPJReceb;
    QString CNPJBasePSP;
    QString idTransacao;
};

struct TitemPedidoCollectionItem {
    int numItem = 0;
    Currency qtdeItem;
};

// The enumerations start at their zero value, which cannot be told apart from a value set on
// purpose. An unset dPag is a null QDate and can be tested with isNull().
struct TdetPagCollectionItem {
    TIndicadorPagamento indPag{};
    TTipoPagamento tPag{};
    QString xPag;
    Currency vPag;
    QDate dPag;
    QString CNPJPag;
    QString UFPag;
    QString CNPJIF;
    TBandeiraCartao tBand{};
    QString cAut;
    QString CNPJReceb;
    QString UFReceb;
};

// One shape serves both taxes: TgCredPresCollectionItem holds a copy for IBS and another for CBS,
// each with its own rate and amount.
struct TgIBSgCBS_CredPres {
    double pCredPres = 0;
    double vCredPres = 0;
};

struct TgCredPresCollectionItem {
    int nItem = 0;
    double vBCCredPres = 0;
    TcCredPres cCredPres{};
    TgIBSgCBS_CredPres gIBSCredPres;
    TgIBSgCBS_CredPres gCBSCredPres;
};

struct TgControleEstoque {
    double qConsumo = 0;
    QString uConsumo;
};

// Unlike the ZFM variant below, this item also carries a referenced document.
struct TgConsumoCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    // Amounts in these item groups are double, whereas vNF, vICMS, vST and vPag are Currency. Sums
    // of double can differ in the last bits, so they should not be compared for exact equality.
    double vCBS = 0;
    TgControleEstoque gControleEstoque;
    TDFeReferenciado DFeReferenciado;
};

struct TgControleEstoqueZFM {
    double qtde = 0;
    QString unidade;
};

struct TgConsumoZFMCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueZFM gControleEstoque;
};

struct TgControleEstoquePerecimento {
    double qPerecimento = 0;
    QString uPerecimento;
};

struct TgPerecimentoCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoquePerecimento gControleEstoque;
};

// This stock group has its own vIBS and vCBS, which TgControleEstoquePerecimento lacks.
struct TgControleEstoquePerecimentoForn {
    double qPerecimento = 0;
    QString uPerecimento;
    double vIBS = 0;
    double vCBS = 0;
};

struct TgPerecimentoFornCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    // The tax amounts therefore exist at two levels, in the item and in this group. Nothing copies
    // one to the other, so each pair has to be filled in separately.
    TgControleEstoquePerecimentoForn gControleEstoque;
};

struct TgControleEstoqueItemNaoFornecido {
    double qNaoFornecida = 0;
    QString uNaoFornecida;
};

struct TgItemNaoFornecidoCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueItemNaoFornecido gControleEstoque;
};

struct TgControleEstoqueImobilizacao {
    double qImobilizado = 0;
    QString uImobilizado;
};

struct TgImobilizacaoCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueImobilizacao gControleEstoque;
};

struct TgControleEstoqueComb {
    double qComb = 0;
    QString uComb;
};

struct TgConsumoCombCollectionItem {
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueComb gControleEstoque;
};

struct TgCreditoCollectionItem {
    int nItem = 0;
    double vCredIBS = 0;
    double vCredCBS = 0;
};

// A record with a single text, so that these keys use the same TColecao as the other lists.
struct TRetchNFePendCollectionItem {
    QString ChavePend;
};

using TitemPedidoCollection = TColecao<TitemPedidoCollectionItem>;
using TdetPagCollection = TColecao<TdetPagCollectionItem>;
using TgCredPresCollection = TColecao<TgCredPresCollectionItem>;
using TgConsumoCollection = TColecao<TgConsumoCollectionItem>;
using TgConsumoZFMCollection = TColecao<TgConsumoZFMCollectionItem>;
using TgPerecimentoCollection = TColecao<TgPerecimentoCollectionItem>;
using TgPerecimentoFornCollection = TColecao<TgPerecimentoFornCollectionItem>;
using TgItemNaoFornecidoCollection = TColecao<TgItemNaoFornecidoCollectionItem>;
using TgImobilizacaoCollection = TColecao<TgImobilizacaoCollectionItem>;
using TgConsumoCombCollection = TColecao<TgConsumoCombCollectionItem>;
using TgCreditoCollection = TColecao<TgCreditoCollectionItem>;
using TRetchNFePendCollection = TColecao<TRetchNFePendCollectionItem>;

// The fixed condition of use of the correction letter.
QString CondicaoDeUsoCCe();

// Detail of one event; the lists and records are members, so they live and die with it.
class TDetEvento {
public:
    // Fields that do not belong to the event's kind simply keep their defaults; nothing here
    // clears them when tpEvento changes.
    QString versao;
    // Stored text that is independent of TInfEvento::DescEvento(): changing tpEvento does not
    // update it.
    QString descEvento;
    QString xCorrecao;
    // The reference is to the member itself: it shows later changes made by SetxCondUso and must
    // not outlive this object.
    const QString& xCondUso() const { return FxCondUso; }
    // An empty text stores the fixed condition of use instead.
    void SetxCondUso(const QString& valor);
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    TTipoAutor tpAutor{};
    QString verAplic;
    QString chNFeRef;
    QDateTime dhEmi;
    TTipoNFe tpNF{};
    QString IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    QString idPedidoCancelado;
    QDateTime dhEntrega;
    QString nDoc;
    QString xNome;
    // Zero is both the default and a valid coordinate, so the pair alone does not show whether a
    // position was given.
    double latGPS = 0;
    double longGPS = 0;
    QString hashComprovante;
    QDateTime dhHashComprovante;
    QString nProtEvento;
    TautXMLCollection autXML;
    TAutorizacao tpAutorizacao{};
    QDateTime dhTentativaEntrega;
    int nTentativa = 0;
    TtpMotivo tpMotivo{};
    QString xJustMotivo;
    QString hashTentativaEntrega;
    QDateTime dhHashTentativaEntrega;
    QString UF;
    TdetPagCollection detPag;
    QString tpEventoAut;
    TgCredPresCollection gCredPres;
    TgConsumoCollection gConsumo;
    TgConsumoZFMCollection gConsumoZFM;
    TgPerecimentoCollection gPerecimento;
    TgPerecimentoFornCollection gPerecimentoForn;
    TgItemNaoFornecidoCollection gItemNaoFornecido;
    TgImobilizacaoCollection gImobilizacao;
    TgConsumoCombCollection gConsumoComb;
    TgCreditoCollection gCredito;
    TIndAceitacao indAceitacao{};
    QDate dPrevEntrega;
    Tpgto pgto;

private:
    // Private so that writes pass through SetxCondUso, which replaces an empty text.
    QString FxCondUso;
};

// Short description written in descEvento; empty for types without one.
QString DescEventoNFe(TKvTipoEvento tipo);
// Printed description; "Não Definido" for types without one.
QString DescricaoTipoEventoNFe(TKvTipoEvento tipo);

// Identification and detail of one event. Copying it copies the whole detail, since detEvento is
// held by value.
class TInfEvento {
public:
    QString id;
    // The stored value, else the UF code in the first two characters of the key as stored.
    int cOrgao() const;
    // The value is stored without a range check, and 0 means "derive it from chNFe".
    void SetcOrgao(int valor) { FcOrgao = valor; }
    TKvTipoAmbiente tpAmb{};
    QString CNPJ;
    QString chNFe;
    QDateTime dhEvento;
    TKvTipoEvento tpEvento{};
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // Looked up again at each call, so it always matches the current tpEvento.
    QString DescEvento() const { return DescEventoNFe(tpEvento); }
    // Six-digit code of tpEvento, empty when it has none.
    QString TipoEvento() const;
    // Static, so a type can be described without an event at hand.
    static QString DescricaoTipoEvento(TKvTipoEvento tipo) { return DescricaoTipoEventoNFe(tipo); }

private:
    int FcOrgao = 0;
};

// The answer repeats the identification fields instead of pointing to the request, so it can be
// read on its own. Here cOrgao is a plain field: when it is 0, nothing derives it from the key.
class TRetInfEvento {
public:
    QString Id;
    TKvTipoAmbiente tpAmb{};
    QString verAplic;
    int cOrgao = 0;
    // Stays 0 until an answer is stored.
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    TKvTipoEvento tpEvento{};
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
    TRetchNFePendCollection chNFePend;
    // Raw bytes, while the XML of TInfEventoCollectionItem is a QString: moving text between the
    // two needs an explicit encoding.
    QByteArray XML;
    QString NomeArquivo;
};

// Request and answer sit side by side from the start, so RetInfEvento exists with default values
// even before there is a reply.
struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    QString XML;
};

// For lists of answers that have no request or signature beside them.
struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};

using TInfEventoCollection = TColecao<TInfEventoCollectionItem>;
using TRetInfEventoCollection = TColecao<TRetInfEventoCollectionItem>;

} // namespace kalvo::nfe
