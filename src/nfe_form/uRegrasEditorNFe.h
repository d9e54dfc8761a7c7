#pragma once

#include "base/Currency.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// The NF-e editor's rules as data: what each state of a note lets the operator change, the key
// line, the save's refusals, the closing offers, the spreading's share, the regime of the Gravar
// as differences, and the invoice's parcels and titles.
namespace kalvo {

// What a state enables on screen. Open ("1") enables everything; DUPLICIDADE ("4") only the
// number and series, which is how such a note gets a new one.
struct TEdicaoDaSituacao {
    bool Aberta = false;              // header, client fields, quick entry, parcel count, document tabs
    bool NumeroESerie = false;        // the number and series boxes
    bool GradesSomenteLeitura = true; // item and instalment grids
    bool Travado = true;              // the document tabs' controls are locked
};
TEdicaoDaSituacao EdicaoDaSituacao(const QString& situacao);

// The key line under the title.
struct TLinhaDaChave {
    QString Texto;
    const char* Cor = "#6C757D";
    bool Negrito = false;
};
TLinhaDaChave LinhaDaChave(const QString& situacao, bool precisaGravar, const QDateTime& gravadaEm,
                           const QString& chave, const QString& protocolo);

// A product typed in the quick entry pane and not yet entered.
bool LinhaDeLancamentoPendente(bool painelHabilitado, const QString& textoDoProduto);

// Why F2 does not save: the log's message and detail, and the operator's title and text.
struct TRecusaDaGravacao {
    QString Mensagem, Detalhe, Titulo, Texto;
    bool Emitida = false;         // refused before anything is shown
    bool FocarLancamento = false; // the pane's product box takes the focus
};
struct TNotaNaGravacao {
    QString Situacao, Numero, Finalidade, Referencia, TextoDoLancamento;
    bool LancamentoPendente = false;
    bool TemItens = false;
};
std::optional<TRecusaDaGravacao> RecusaDaGravacao(const TNotaNaGravacao& nota);

// What closing the editor offers on an open note.
enum TOfertaDeFechamento { ofNenhuma, ofExcluirRecusada, ofExcluirVazia };
struct TNotaNoFechamento {
    bool CabecalhoAberto = false, ItensAbertos = false, Inserindo = false, TemItens = false, Recusada = false;
    QString Situacao;
};
TOfertaDeFechamento OfertaDeFechamento(const TNotaNoFechamento& nota);

// An item's share of a header value: cents(item total x value / sum), 0 when the sum is not above 0.
Currency ParcelaProporcional(Currency totalDoItem, Currency valor, Currency somaDosTotais);

// The regime of the Gravar: what the note wrote off per product and size/colour ("1523|0") and
// per lot, against what its items hold now.
QString ChaveProdutoGrade(qint64 produto, qint64 grade);
// "S" or "E": the first letter of the movement; blank or anything else is an exit.
QChar DirecaoDaNota(const QString& movimento);
struct TMovimentoDoGravar {
    qint64 Produto = 0, Grade = 0, Lote = 0;
    double Quantidade = 0; // always positive
    QChar Direcao;
    double Registrado = 0, Atual = 0;
};
using TBaixadoPorChave = std::map<QString, double>;
struct TLoteBaixado {
    qint64 Produto = 0;
    double Qtd = 0;
};
using TBaixadoPorLote = std::map<qint64, TLoteBaixado>;
// Known keys first (a key gone moves its whole quantity back), then new ones.
std::vector<TMovimentoDoGravar> MovimentosDoGravar(const TBaixadoPorChave& registrado, const TBaixadoPorChave& atual,
                                                   QChar direcao);
std::vector<TMovimentoDoGravar> MovimentosDosLotes(const TBaixadoPorLote& registrado, const TBaixadoPorLote& atual,
                                                   QChar direcao);

// The parcel count box: an integer of at least 1; otherwise the operator's text.
std::optional<int> ContagemDeParcelas(const QString& texto);
QString TextoDaContagemInvalida();

// The invoice divided: every 30 days from today, "001", "002", ...; each the total over the
// count with halves to even, the last taking the residual.
struct TParcelaNFe {
    QString Numero;
    QDate Vencimento;
    Currency Valor;
};
std::vector<TParcelaNFe> DividirFatura(Currency total, int parcelas, const QDate& hoje);

// One receivable title as written, and the lines of its check (empty when it passes).
struct TTituloNFe {
    std::optional<qint64> Cliente;
    std::optional<QString> Documento;
    QDate Vencimento;
    std::optional<Currency> Valor;
};
QStringList ErrosDoTitulo(const TTituloNFe& titulo, const QDate& hoje);

} // namespace kalvo
