#pragma once

#include <QHash>
#include <QtCore/qnamespace.h>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QWidget;

namespace kalvo {

namespace db {
class ConjuntoDados;
}

// What a row of a described form holds in one of its places.
enum class TTipoCampoForm {
    Texto, // a TEditDB
    Lista, // a TCampoListaDB
    Data,  // a TCampoDataDB
    Marca, // a TCheckBoxDB; its label is its own text
    Memo,  // a TMemoDB
    Nota,  // a grey line of text, no column
    Vazio, // a gap the row keeps
    Lugar, // a place the form's own code fills (a button, a photo), made in row order; it keeps
           // the object name its maker gives (the row's `nome` when it gives none), and is found
           // by the row's `nome`
};

// One place of a row: a field, its label, its width and the dataset column it edits. On a
// grid the width counts columns; on a form placed by pixels it is the field's width.
struct TCampoForm {
    TTipoCampoForm tipo = TTipoCampoForm::Texto;
    const char* rotulo = nullptr;
    const char* coluna = nullptr;
    int largura = 1;
    int maximo = 0;              // longest text the edit takes, 0 for the column's own
    const char* nome = nullptr;  // object name; empty: the kind's prefix and the column
    const char* dica = nullptr;  // tooltip
    bool soLeitura = false;
    int x = 0;                   // left edge, on a form placed by pixels
    int altura = 1;              // grid rows a Lugar spans
    bool noTitulo = false;       // a Lugar starting on the labels' row
    int alturaFixa = 0;          // on a form placed by pixels, a field taller than the form's own
};
// On a grid a Lugar of width 0 sits in the last column of the place before it (a "+" on the
// title row of a wide list) and takes no column of its own. A Lugar with a label has it above.

// A row, left to right. On a grid a row with labels takes two grid rows (labels over fields);
// a row of only check boxes, notes and places takes one.
using TLinhaForm = std::vector<TCampoForm>;

// A labelled field of a form placed by pixels: at `x` on its row, `largura` pixels wide.
TCampoForm CampoFixo(TTipoCampoForm tipo, const char* nome, const char* rotulo, const char* coluna, int x, int largura);
// A place of a form placed by pixels: its maker sizes it, the row moves it to `x` on its fields' line.
TCampoForm LugarFixo(const char* nome, int x);

// A row of a form placed by pixels: the labels at `y`, the fields under them.
struct TLinhaFixaForm {
    int y = 0;
    TLinhaForm campos;
};

// Makes a described form's widgets, binds each to its column and lays them out, in the rows'
// order (which is also the order of tabbing). Bound either to a dataset or, for screens that
// resolve their sources later, to a source's name.
class TFormDescrito {
public:
    TFormDescrito(QWidget* dono, db::ConjuntoDados* dados);
    TFormDescrito(QWidget* dono, const QString& fonte);

    // The form's own look of a label (a plain QLabel unless set).
    std::function<QLabel*(QWidget* pai, const QString& texto, bool nota)> FazerRotulo;
    // Called on every field made, after it is bound: the form's own fonts and sizes.
    std::function<void(QWidget* campo, const TCampoForm& descricao)> Ajustar;
    // Called on every widget once in its place, fields and places alike: what follows from the
    // place (a box drawn around the field, its label's width).
    std::function<void(QWidget* campo, const TCampoForm& descricao)> Posicionado;
    // Pixels from a fixed row's labels down to its fields, and the fields' height.
    int DescidaDoCampo = 18;
    int AlturaDoCampo = 28;

    // What fills the Lugar of this name, made when the builder reaches it.
    void Preencher(const QString& nome, std::function<QWidget*()> fazer, Qt::Alignment alinhamento = {});

    // Lays the rows into the grid from grid row `inicio`; answers the next free grid row.
    int Montar(QGridLayout* grade, const std::vector<TLinhaForm>& linhas, int inicio = 0);
    // Places the rows by pixels on `pai`.
    void MontarFixo(QWidget* pai, const std::vector<TLinhaFixaForm>& linhas);

    // A widget made here, by object name; nullptr when none has it (or, typed, when it is another kind).
    QWidget* Campo(const QString& nome) const;
    template <typename T>
    T* Campo(const QString& nome) const
    {
        return qobject_cast<T*>(Campo(nome));
    }
    // The label made over the field of this name; nullptr when it has none.
    QLabel* RotuloDo(const QString& nome) const;
    // The grid cell of a made widget (row, column, columns spanned), for what sits beside it.
    QRect Celula(const QString& nome) const;
    // Every field made, in the rows' order.
    const std::vector<QWidget*>& Campos() const { return FCampos; }

    // The object name a place gets when the row names none.
    static QString NomePadrao(const TCampoForm& c);

private:
    QWidget* Fazer(const TCampoForm& c, QWidget* pai);
    QLabel* Rotulo(QWidget* pai, const QString& texto, bool nota);

    QWidget* FDono;
    db::ConjuntoDados* FDados = nullptr;
    QString FFonte;
    struct TPreenche {
        std::function<QWidget*()> fazer;
        Qt::Alignment alinhamento;
    };
    QHash<QString, TPreenche> FPreenche;
    QHash<QString, QWidget*> FPorNome;
    QHash<QString, QRect> FCelulas;
    QHash<QString, QLabel*> FRotulos;
    std::vector<QWidget*> FCampos;
};

} // namespace kalvo
