/*
 * Shows a dataset as a Qt table model, with one column per visible field, and writes cell edits
 * back to it. The model keeps its own row count, column map and current row, filled by recomecar
 * and then moved along by avisar as notices arrive. Cell contents are not copied: data reads them
 * from the dataset each time.
 */
#include "platform/db/ModeloDados.h"

#include "base/Excecoes.h"

namespace kalvo::db {

ModeloDados::ModeloDados(ConjuntoDados* conjunto, QObject* pai) : QAbstractTableModel(pai)
{
    definirConjunto(conjunto);
}

ModeloDados::~ModeloDados()
{
    if (conjunto_)
        conjunto_->deixarDeObservar(this);
}

void ModeloDados::definirConjunto(ConjuntoDados* conjunto)
{
    if (conjunto_)
        conjunto_->deixarDeObservar(this);
    conjunto_ = conjunto;
    if (conjunto_)
        conjunto_->observar(this);
    recomecar();
}

void ModeloDados::recomecar()
{
    beginResetModel();
    // colunas_ maps a view column to a field index: with fields 0, 1 and 2 and field 1 hidden it
    // holds 0 and 2, so column 1 shows field 2. Visibility is read only here. It stays empty
    // without an open dataset, which lets other methods use conjunto_ once they have a column.
    colunas_.clear();
    linhas_ = 0;
    atual_ = -1;
    if (conjunto_ && conjunto_->ativo()) {
        for (int i = 0; i < conjunto_->quantidadeDeCampos(); ++i)
            if (conjunto_->campo(i).visivel())
                colunas_.push_back(i);
        linhas_ = conjunto_->quantidade();
        atual_ = conjunto_->linhaAtual();
    }
    endResetModel();
}

Campo* ModeloDados::campoDaColuna(int coluna) const
{
    if (!conjunto_ || coluna < 0 || size_t(coluna) >= colunas_.size())
        return nullptr;
    return &conjunto_->campo(colunas_[size_t(coluna)]);
}

int ModeloDados::colunaDoCampo(const QString& nome) const
{
    for (size_t c = 0; c < colunas_.size(); ++c)
        if (conjunto_->campo(colunas_[c]).nome().compare(nome, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// The kept count is given, not the dataset's, because Qt needs it to change only between the begin
// and end calls. The table is flat, so a valid parent has no children.
int ModeloDados::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : linhas_; }
int ModeloDados::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(colunas_.size()); }

QVariant ModeloDados::data(const QModelIndex& indice, int papel) const
{
    const Campo* c = campoDaColuna(indice.column());
    // Checked against the dataset's live count, since the value is read from there and linhas_ may
    // lag until the notice is handled.
    if (!c || indice.row() < 0 || indice.row() >= conjunto_->quantidade())
        return {};
    switch (papel) {
    case Qt::DisplayRole: return conjunto_->textoExibidoEm(indice.row(), c->indice());
    case Qt::EditRole: return conjunto_->valorEm(indice.row(), c->indice()).comoVariant();
    case Qt::TextAlignmentRole: {
        const bool numero = c->tipo() == TipoCampo::Inteiro || c->tipo() == TipoCampo::Decimal || c->tipo() == TipoCampo::Real;
        return int((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case PapelLinhaAtual: return indice.row() == conjunto_->linhaAtual();
    case PapelNomeDoCampo: return c->nome();
    default: return {};
    }
}

QVariant ModeloDados::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole)
        if (const Campo* c = campoDaColuna(secao))
            return c->titulo();
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

Qt::ItemFlags ModeloDados::flags(const QModelIndex& indice) const
{
    const Campo* c = campoDaColuna(indice.column());
    if (!c)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (conjunto_->podeModificar() && !c->somenteLeitura() && !c->calculado())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModeloDados::setData(const QModelIndex& indice, const QVariant& valor, int papel)
{
    Campo* c = campoDaColuna(indice.column());
    if (papel != Qt::EditRole || !c || !(flags(indice) & Qt::ItemIsEditable))
        return false;
    try {
        // The dataset edits only its current row, so it must move to the cell's row before
        // entering edit and taking the value. A refusal at any of these steps reaches the view
        // through falhou.
        if (conjunto_->linhaAtual() != indice.row())
            conjunto_->irPara(indice.row());
        conjunto_->editar();
        c->definir(valor);
        return true;
    } catch (const kalvo::Exception& e) {
        emit falhou(e.mensagem());
        return false;
    }
}

void ModeloDados::linhaMudou(int linha)
{
    // Callers may pass -1 for no row, or a row that has just been removed; both are dropped here.
    if (linha >= 0 && linha < linhas_ && !colunas_.empty())
        emit dataChanged(index(linha, 0), index(linha, int(colunas_.size()) - 1));
}

void ModeloDados::avisar(ConjuntoDados&, const AvisoDados& aviso)
{
    using T = AvisoDados::Tipo;
    switch (aviso.tipo) {
    case T::Destruido:
        conjunto_ = nullptr;
        // With conjunto_ already null, the reset leaves an empty model and does not touch the
        // dying dataset.
        recomecar();
        return;
    case T::Aberto:
    case T::Fechado:
    case T::Recarregado:
        recomecar();
        return;
    case T::LinhaIncluida:
        // The count must change between the begin and end calls, or views and selections lose
        // track of their rows.
        beginInsertRows({}, aviso.linha, aviso.linha);
        ++linhas_;
        endInsertRows();
        break;
    case T::LinhaExcluida:
        if (aviso.linha < 0 || aviso.linha >= linhas_)
            return;
        beginRemoveRows({}, aviso.linha, aviso.linha);
        --linhas_;
        endRemoveRows();
        break;
    case T::LinhaAlterada:
    case T::CampoAlterado:
        linhaMudou(aviso.linha);
        break;
    default:
        break;
    }
    // Both the old and the new current row are repainted, as PapelLinhaAtual changes for each. If
    // the last of three rows is current and gets deleted, the current goes from 2 to 1: row 2 is
    // out of range and ignored, row 1 is repainted. A reset returns earlier and does not emit
    // linhaAtualMudou.
    const int agora = conjunto_ ? conjunto_->linhaAtual() : -1;
    if (agora != atual_) {
        const int antes = atual_;
        atual_ = agora;
        linhaMudou(antes);
        linhaMudou(agora);
        emit linhaAtualMudou(agora);
    }
}

} // namespace kalvo::db
