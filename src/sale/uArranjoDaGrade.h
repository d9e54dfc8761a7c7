#pragma once

#include "base/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the variant chooser shows for a product's variants: which columns stay, the title and
// subtitle, the column weights, the stock text and colour, the dialog's height and the entry
// preview. No widgets: the dialog measures its texts and hands the widths in.
namespace kalvo {

struct TVariacaoDaGrade {
    qint64 Codigo = 0;
    qint64 Produto = 0;
    QString Descricao, Tamanho, Cor;
    std::optional<double> Qtd; // NULL stock
    Currency Preco;
    QString ProdutoNome;
};

struct TArranjoDaGrade {
    int n = 0; // rows
    int k = 0; // rows at zero stock or below
    QString CodigoProduto;
    bool MostraDescricao = false;
    bool TemTamanho = false;
    bool TemCor = false;
    bool TemEstoque = false;
    bool SemIdentificacao = false; // rows, but no description, size or colour on any
    QString Titulo;
    QString Subtitulo;
    QString Pesos; // "CAMPO=peso;..." for the spread of the free width
    QStringList Colunas; // the fields that keep their column, in the list's order
    int LarguraTamanho = 0;
    int LarguraEstoque = 0;
};

inline constexpr int kAlturaMaximaDaGrade = 690;
inline constexpr int kAlturaLinhaDaGrade = 34;

QString TextoEstoque(double qtd);
// The badge colour of a stock, as 0xRRGGBB.
quint32 CorEstoque(double qtd);

// `largura` measures a cell text, `larguraTitulo` a header, both in pixels.
TArranjoDaGrade ArranjarGrade(const std::vector<TVariacaoDaGrade>& linhas,
                              const std::function<int(const QString&)>& largura,
                              const std::function<int(const QString&)>& larguraTitulo);

// The client height for n rows under a title row, capped at 690 and at the work area less 40.
int AlturaDaGrade(int alturaDoTitulo, int n, int alturaDaAreaDeTrabalho);

struct TPreviaDaGrade {
    QString Preco;
    QString Total;
};
// The sale screen's entry preview for a variant: its price, and the typed quantity (1 when not
// a number) times that price.
TPreviaDaGrade PreviaDaGrade(const QString& quantidadeDigitada, Currency preco);

} // namespace kalvo
