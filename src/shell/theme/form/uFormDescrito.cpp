/*
 * Turns rows of field descriptions into bound widgets and places them on a grid (Montar) or by
 * pixels (MontarFixo). Both walk the rows in order and hand each place to Fazer, which creates the
 * widget, names it, binds it to its column and records it by name. The layout methods then add the
 * labels, and the lookups at the end read the tables filled on the way. Makers given to Preencher
 * and the public hooks must be in place before the rows are laid out, since they are consulted
 * only then.
 */
#include "shell/theme/form/uFormDescrito.h"

#include "shell/theme/fields/uTemaDB.h"

#include <QGridLayout>
#include <QLabel>

namespace kalvo {

namespace {

// A Marca or Nota shows its text itself, so it never asks for a label line, even when `rotulo` is
// set.
bool TemRotuloEmCima(const TCampoForm& c)
{
    switch (c.tipo) {
    case TTipoCampoForm::Texto:
    case TTipoCampoForm::Lista:
    case TTipoCampoForm::Data:
    case TTipoCampoForm::Memo:
    case TTipoCampoForm::Lugar:
        return c.rotulo != nullptr;
    default:
        return false;
    }
}

bool LinhaComRotulos(const TLinhaForm& linha)
{
    for (const TCampoForm& c : linha)
        if (TemRotuloEmCima(c))
            return true;
    return false;
}

QString Texto(const char* t)
{
    return t ? QString::fromUtf8(t) : QString();
}

} // namespace

TCampoForm CampoFixo(TTipoCampoForm tipo, const char* nome, const char* rotulo, const char* coluna, int x, int largura)
{
    TCampoForm c;
    c.tipo = tipo;
    c.rotulo = rotulo;
    c.coluna = coluna;
    c.largura = largura;
    c.nome = nome;
    c.x = x;
    return c;
}

TCampoForm LugarFixo(const char* nome, int x)
{
    TCampoForm c;
    c.tipo = TTipoCampoForm::Lugar;
    // Width 0 makes MontarFixo move the widget without resizing it, so the size its maker gave
    // stays.
    c.largura = 0;
    c.nome = nome;
    c.x = x;
    return c;
}

TFormDescrito::TFormDescrito(QWidget* dono, db::ConjuntoDados* dados) : FDono(dono), FDados(dados) {}

TFormDescrito::TFormDescrito(QWidget* dono, const QString& fonte) : FDono(dono), FFonte(fonte) {}

void TFormDescrito::Preencher(const QString& nome, std::function<QWidget*()> fazer, Qt::Alignment alinhamento)
{
    // A second call with the same name replaces the earlier maker.
    FPreenche.insert(nome, TPreenche{std::move(fazer), alinhamento});
}

// An explicit `nome` wins. Otherwise a Texto on column "NOME" becomes "edtNOME", while a field
// without a column, a Nota or a Lugar gets an empty name and the caller leaves it unnamed.
QString TFormDescrito::NomePadrao(const TCampoForm& c)
{
    if (c.nome)
        return QString::fromLatin1(c.nome);
    const char* prefixo = "";
    switch (c.tipo) {
    case TTipoCampoForm::Texto: prefixo = "edt"; break;
    case TTipoCampoForm::Lista: prefixo = "cb"; break;
    case TTipoCampoForm::Data: prefixo = "dt"; break;
    case TTipoCampoForm::Marca: prefixo = "chk"; break;
    case TTipoCampoForm::Memo: prefixo = "memo"; break;
    default: return QString();
    }
    return c.coluna ? QLatin1String(prefixo) + QLatin1String(c.coluna) : QString();
}

QLabel* TFormDescrito::Rotulo(QWidget* pai, const QString& texto, bool nota)
{
    if (FazerRotulo)
        return FazerRotulo(pai, texto, nota);
    return new QLabel(texto, pai);
}

QWidget* TFormDescrito::Fazer(const TCampoForm& c, QWidget* pai)
{
    QWidget* w = nullptr;
    switch (c.tipo) {
    case TTipoCampoForm::Texto: {
        auto* e = new TEditDB(pai);
        e->setReadOnly(c.soLeitura);
        w = e;
        break;
    }
    case TTipoCampoForm::Lista:
        w = new TCampoListaDB(pai);
        break;
    case TTipoCampoForm::Data:
        w = new TCampoDataDB(pai);
        break;
    case TTipoCampoForm::Marca: {
        auto* m = new TCheckBoxDB(pai);
        m->setText(Texto(c.rotulo));
        w = m;
        break;
    }
    case TTipoCampoForm::Memo: {
        auto* m = new TMemoDB(pai);
        m->setReadOnly(c.soLeitura);
        w = m;
        break;
    }
    case TTipoCampoForm::Nota:
        w = Rotulo(pai, Texto(c.rotulo), true);
        break;
    case TTipoCampoForm::Lugar: {
        const auto p = FPreenche.constFind(QString::fromLatin1(c.nome));
        // A place without a maker is simply not made; on a grid its columns are still counted, so
        // the rest of the row does not shift.
        if (p == FPreenche.cend() || !p->fazer)
            return nullptr;
        w = p->fazer();
        break;
    }
    case TTipoCampoForm::Vazio:
        return nullptr;
    }
    if (!w)
        return nullptr;
    if (c.tipo == TTipoCampoForm::Lugar) {
        // A place keeps the name its maker gave; one made without takes the row's.
        if (w->objectName().isEmpty())
            w->setObjectName(QString::fromLatin1(c.nome));
        // Registered under the row's name even when the maker chose another object name, so Campo
        // finds it by what the description says.
        FPorNome.insert(QString::fromLatin1(c.nome), w);
    } else if (const QString nome = NomePadrao(c); !nome.isEmpty()) {
        w->setObjectName(nome);
        FPorNome.insert(nome, w);
    }
    if (c.dica)
        w->setToolTip(Texto(c.dica));
    if (c.coluna && EhControleDB(w)) {
        // Column and source name are set in either mode; only a form built with a dataset is also
        // linked here. The other kind stays with its source name for later resolving.
        DefinirFonteDB(w, FFonte, QString::fromLatin1(c.coluna));
        if (FDados)
            LigarControleDB(w, FDados);
    }
    // After the binding, which sets the column's own length.
    if (auto* e = qobject_cast<TEditDB*>(w); e && c.maximo > 0)
        e->setMaxLength(c.maximo);
    // Places and notes stay out of Campos() and never reach Ajustar, so the form's field fonts and
    // sizes do not touch them.
    if (c.tipo != TTipoCampoForm::Lugar && c.tipo != TTipoCampoForm::Nota) {
        FCampos.push_back(w);
        if (Ajustar)
            Ajustar(w, c);
    }
    return w;
}

int TFormDescrito::Montar(QGridLayout* grade, const std::vector<TLinhaForm>& linhas, int inicio)
{
    int r = inicio;
    for (const TLinhaForm& linha : linhas) {
        const bool comRotulos = LinhaComRotulos(linha);
        // A labelled row starting at grid row 0 puts labels on 0 and fields on 1, and the next row
        // starts at 2. Without labels the fields take row 0 and the next starts at 1.
        const int rCampo = comRotulos ? r + 1 : r;
        int col = 0;
        for (const TCampoForm& c : linha) {
            const bool lugar = c.tipo == TTipoCampoForm::Lugar;
            // After a list of width 3 at column 0, `col` is 3; a Lugar of width 0 then goes into
            // column 2 and leaves `col` at 3. As the first place of a row it has nothing to sit
            // on, so it takes one column.
            const bool sobreOAnterior = lugar && c.largura == 0 && col > 0;
            const int largura = std::max(1, c.largura);
            if (c.tipo == TTipoCampoForm::Vazio) {
                col += largura;
                continue;
            }
            const int onde = sobreOAnterior ? col - 1 : col;
            if (QWidget* w = Fazer(c, FDono)) {
                const int rw = lugar && c.noTitulo ? r : rCampo;
                // A tall place does not push `r` down: the rows after it still advance as usual,
                // so they must leave the columns it covers free, for example with a Vazio.
                const int altura = lugar ? std::max(1, c.altura) : 1;
                Qt::Alignment alinhamento;
                if (lugar)
                    alinhamento = FPreenche.value(QString::fromLatin1(c.nome)).alinhamento;
                grade->addWidget(w, rw, onde, altura, largura, alinhamento);
                const QString chave = lugar ? QString::fromLatin1(c.nome) : w->objectName();
                if (!chave.isEmpty())
                    FCelulas.insert(chave, QRect(onde, rw, largura, altura));
                if (TemRotuloEmCima(c)) {
                    QLabel* rotulo = Rotulo(FDono, Texto(c.rotulo), false);
                    grade->addWidget(rotulo, r, onde, 1, largura);
                    if (!chave.isEmpty())
                        FRotulos.insert(chave, rotulo);
                }
                if (Posicionado)
                    Posicionado(w, c);
            }
            if (!sobreOAnterior)
                col += largura;
        }
        r = rCampo + 1;
    }
    return r;
}

void TFormDescrito::MontarFixo(QWidget* pai, const std::vector<TLinhaFixaForm>& linhas)
{
    for (const TLinhaFixaForm& linha : linhas) {
        // One labelled field lowers the whole row, so all its fields share a line: with `y` 10 and
        // the default drop of 18 they stand at 28.
        const int yCampo = LinhaComRotulos(linha.campos) ? linha.y + DescidaDoCampo : linha.y;
        for (const TCampoForm& c : linha.campos) {
            QLabel* rotulo = nullptr;
            if (TemRotuloEmCima(c)) {
                rotulo = Rotulo(pai, Texto(c.rotulo), false);
                rotulo->move(c.x, linha.y);
            }
            QWidget* w = Fazer(c, pai);
            if (!w)
                continue;
            if (rotulo && !w->objectName().isEmpty())
                FRotulos.insert(w->objectName(), rotulo);
            // The description's own height comes first, then 24 for a check box, then the form's
            // AlturaDoCampo. It matters only when a width is given.
            const int altura = c.alturaFixa > 0 ? c.alturaFixa : c.tipo == TTipoCampoForm::Marca ? 24 : AlturaDoCampo;
            if (c.largura > 0)
                w->setGeometry(c.x, yCampo, c.largura, altura);
            else
                w->move(c.x, yCampo);
            if (Posicionado)
                Posicionado(w, c);
        }
    }
}

QWidget* TFormDescrito::Campo(const QString& nome) const
{
    return FPorNome.value(nome, nullptr);
}

QLabel* TFormDescrito::RotuloDo(const QString& nome) const
{
    return FRotulos.value(nome, nullptr);
}

// Filled by Montar alone; after MontarFixo, or for an unknown name, the answer is a null QRect.
QRect TFormDescrito::Celula(const QString& nome) const
{
    return FCelulas.value(nome);
}

} // namespace kalvo
