#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class QVariant;

// Item insertion on the sale screen: the checks before the write, the add into a line of the
// same product, the new line with its stock and kit rows in one unit of work, and the
// size/colour step of products sold by grade. Main thread only.
namespace kalvo {

class ITelaDeVenda;
class TPesquisaProduto;
class TVendaKalvo;

// The product row the entry line found and priced.
struct TProdutoDoItem {
    int Codigo = 0;
    QString Descricao, CodBarra, Unidade, PrefixoBalanca;
    Currency EMedio, PrCusto, PrVenda, VirtualPreco, PrecoAtacado;
    double QtdAtual = 0, QtdAtacado = 0;
    double Desconto = 0; // largest discount allowed, percent
    bool Servico = false, Grade = false, Serial = false;
    bool PrecoDaTabela = false; // VirtualPreco came from the customer's table
    QDate InicioPromocao, FimPromocao;
};
// The current row of the product query.
TProdutoDoItem ProdutoDaPesquisa(const TPesquisaProduto& pesquisa);

// What the lookup, the label reader and the grade and serial choosers left for the insertion.
struct TEstadoDoItem {
    Currency FTotalEtiquetaPreco;
    QString FEmbalagemAuxiliarAtual;
    bool FEmbalagemEANTribAtual = false;
    Currency FEmbalagemPrecoAtual;
    double FEmbalagemQuantidadeAtual = 0;
    int FGrade = 0;
    int FLoteProd = 0;
    QString vSerie = QStringLiteral("0");
    QString ehCaixaRapido;
};

struct TAtributosProdutoKalvo {
    bool Kit = false, Balanca = false, ControlaLote = false;
};

// The rules as data, without a database.
inline constexpr double kQuantidadeMaximaDoItem = 9999;
// A serial unit sells one at a time, within the quantity column's rounding.
bool QuantidadeDeSerieAceita(double qtd);
// The label total, else the share of the packaging price, else price x quantity; 2 decimals.
Currency ValorDoItem(const TEstadoDoItem& e, bool temPrefixoBalanca, Currency preco, double qtd);
// Percent below the base price; nothing when the base is not above 0 (the check is skipped).
bool DescontoSobre(Currency preco, Currency base, double& desconto);
bool EmPromocao(const QDate& inicio, const QDate& fim, const QDate& hoje);
// Where the price of a new line came from (VENDAS_DETALHE.ORIGEM_PRECO).
char OrigemDoPreco(const TEstadoDoItem& e, const TProdutoDoItem& p, Currency preco, int grade);
// A line is added into only for a plain unit of a plain product; tables merge by observation.
bool PodeSomarNoItem(const TEstadoDoItem& e, const QString& observacao, bool paginaMesas, bool kit,
                     Currency totalEtiqueta);

class TInsercaoDeItem {
public:
    TInsercaoDeItem(ITelaDeVenda& tela, TVendaKalvo& venda);
    ~TInsercaoDeItem();
    TInsercaoDeItem(const TInsercaoDeItem&) = delete;
    TInsercaoDeItem& operator=(const TInsercaoDeItem&) = delete;

    TEstadoDoItem& Estado();

    // produto null: the product query has no current row.
    void InsereItem(const TProdutoDoItem* produto, const QString& Descricao, const QString& Observacao, Currency Preco,
                    double Qtd, Currency Total);
    bool ConferirItem(const TProdutoDoItem& produto, double Qtd, Currency Preco);
    bool ConferirEstoqueDoKit(int produto);
    TAtributosProdutoKalvo AtributosDoProduto(int produto);
    bool ProdutoEhKit(int produto);
    bool SomarNoItem(qint64 aItem, int aProduto, double aQtd, Currency aValor, Currency aDesconto);
    void EscolherGradeELancar(const TProdutoDoItem& produto);
    void AplicarPrecoDaGrade(double q);

    // Tests: runs inside the unit of work of a new line or an add, after its rows.
    std::function<void()> depoisDasLinhasDoItem;

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    // The scan's steps, in the order InsereItem takes them.
    struct TFluxoDoItem;
    bool LerOQueAInsercaoPrecisa(TFluxoDoItem& f);
    bool ConferirAInsercao(TFluxoDoItem& f);
    void TomarAtributosECliente(TFluxoDoItem& f);
    bool SomarNaLinhaQueJaHa(TFluxoDoItem& f);
    void PrecificarALinhaNova(TFluxoDoItem& f);
    bool GravarALinhaNova(TFluxoDoItem& f);
    void InserirALinhaNova(TFluxoDoItem& f, QVariant codigoPedido);
    void MostrarALinhaNova(TFluxoDoItem& f);
    void ConferirAtacado(const TFluxoDoItem& f);
};

} // namespace kalvo
