#pragma once

#include "platform/db/ConjuntoDados.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <vector>

class QHeaderView;

namespace kalvo::db {
class ModeloDados;
}

// The program's data grid over the dataset model, dressed by the grid painters: two drawing
// models, an empty-state text, an add-a-row corner button, two-level titles, Enter as Tab and
// a fixed row height. Its columns add check boxes, wrapped text and key-to-text maps.
namespace kalvo {

class TGradeBS;

// gmLista: money with "R$", aligned titles; gmCadastro: plain numbers for editing.
enum TModeloGrade { gmLista, gmCadastro };

// One column of the grid, bound by name to a field of the grid's dataset.
class TColunaBS : public QObject, private db::ObservadorDados {
    Q_OBJECT
public:
    TColunaBS(TGradeBS* grade, const QString& nomeDoCampo);
    ~TColunaBS() override;

    const QString& NomeDoCampo() const { return FNomeDoCampo; }
    // The field at the grid's dataset (nullptr when closed or absent).
    db::Campo* Field() const;

    bool Checkbox = false;
    QString ValorMarcado = QStringLiteral("S");
    QString ValorDesmarcado = QStringLiteral("N");
    // Item i of KeyList maps to item i of PickList (the shown text).
    QStringList KeyList;
    QStringList PickList;
    bool Quebra = false;
    QString ListaChave, ListaTexto;
    bool ListaViva = false;
    QString ListaCampos;
    int ListaLargura = 0;
    bool ReadOnly = false;
    // Empty: the field's own alignment (numbers right, the rest left).
    Qt::Alignment Alignment;
    Qt::Alignment TitleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Empty: the field's title; "Grupo|Título" makes a two-level title.
    QString TitleCaption;
    // Invalid: the theme's text colour.
    QColor TitleColor;

    db::ConjuntoDados* ListaFonte() const { return FListaFonte; }
    void SetListaFonte(db::ConjuntoDados* fonte);

    // The alignment in force.
    Qt::Alignment AlinhamentoEfetivo() const;
    QString Titulo() const;

    bool EhLookup() const;
    bool EhListaViva() const;
    bool TemMapa();
    QString TextoDe(const QString& chave) const;
    QString ChaveDe(const QString& texto) const;
    // The shown text of the field's value at a row.
    QString TextoNaLinha(int linha) const;
    // The field's value at a row (-1: the current one) counts as checked.
    bool Marcado(int linha = -1) const;
    void EncherDaLista();

signals:
    void OnEscolha();

private:
    void avisar(db::ConjuntoDados& conjunto, const db::AvisoDados& aviso) override;

    TGradeBS* FGrade;
    QString FNomeDoCampo;
    db::ConjuntoDados* FListaFonte = nullptr;
};

class TGradeBS : public QTableView {
    Q_OBJECT
public:
    explicit TGradeBS(QWidget* pai = nullptr);
    ~TGradeBS() override;

    // The dataset shown; the grid owns the model over it.
    void DefinirConjunto(db::ConjuntoDados* conjunto);
    db::ConjuntoDados* Conjunto() const;
    db::ModeloDados* ModeloDosDados() const { return FModelo; }

    TModeloGrade Modelo() const { return FModeloGrade; }
    void SetModelo(TModeloGrade valor);
    int AlturaLinha() const { return FAlturaLinha; }
    void SetAlturaLinha(int valor);
    bool BotaoIncluir() const { return FBotaoIncluir; }
    void SetBotaoIncluir(bool valor);
    QString TextoVazio() const { return FTextoVazio; }
    void SetTextoVazio(const QString& valor);
    bool LinhaEmNegrito() const { return FLinhaEmNegrito; }
    void SetLinhaEmNegrito(bool valor);
    bool EnterComoTab() const { return FEnterComoTab; }
    void SetEnterComoTab(bool valor) { FEnterComoTab = valor; }
    bool ReadOnly() const { return FSomenteLeitura; }
    void SetReadOnly(bool valor);
    // Rows may be edited in the grid (the platform's editing option).
    bool Edicao() const { return FEdicao; }
    void SetEdicao(bool valor);
    // The drawing of the sale screen's grids (AplicarVisualGradeEh).
    bool DesenhoEh() const { return FDesenhoEh; }
    void SetDesenhoEh(bool valor);

    TColunaBS* Coluna(int coluna) const;
    TColunaBS* ColunaDoCampo(const QString& nome) const;
    int QuantidadeDeColunas() const { return int(FColunas.size()); }

    // Editing allowed, not read-only, and a dataset that can be modified.
    bool PodeIncluir() const;
    // Appends a record, selects the first editable column and opens the editor.
    void Inserir();
    // Toggles the check box of a cell when everything allows it; true when it did.
    bool AlternarMarca(int linha, int coluna);
    // The text shown over an empty grid.
    QString TextoDoVazio() const;
    // Two-level titles: the title row's height, 0 when the titles have one level.
    int AlturaDosTitulos() const;
    // The corner cell's "+" is showing.
    bool MostraBotaoIncluir() const;

    using QTableView::edit;

    // Draws one data cell (the grid's delegate calls this).
    void DesenharCelula(QPainter& p, const QRect& r, const QModelIndex& indice, QStyle::State estado);

signals:
    void OnDesenharCelula(QPainter* p, const QRect& r, const QModelIndex& indice, QStyle::State estado);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;
    bool edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento) override;

private:
    friend class TColunaBS;
    class TBotaoCanto;
    void RefazerColunas();
    void DatasetAbriu();
    void SeguirLinhaAtual(int linha);
    // The header in use now (a grid may be given another one) is watched for hidden sections.
    void SeguirCabecalho();
    int ColunaMostrada(int preferida) const;
    void AjustarTitulos();
    void AjustarAlturaLinha();

    db::ModeloDados* FModelo = nullptr;
    std::vector<TColunaBS*> FColunas;
    TBotaoCanto* FCanto = nullptr;
    TModeloGrade FModeloGrade = gmLista;
    int FAlturaLinha = 0;
    bool FBotaoIncluir = true;
    QString FTextoVazio;
    bool FLinhaEmNegrito = true;
    bool FEnterComoTab = false;
    bool FSomenteLeitura = false;
    bool FEdicao = true;
    bool FDesenhoEh = false;
    bool FAjustandoTitulos = false;
    bool FSeguindo = false;
    // Cleared by the header's own end, which may come while the grid is being destroyed.
    QPointer<QHeaderView> FCabecalhoSeguido;
};

// Numeric and date titles aligned: right for money, else centred (list model, open dataset).
void AlinharTitulosNumericos(TGradeBS* grade);
// Theme fonts, lines and colours.
void AplicarVisualGrade(TGradeBS* grade);
// The same look with the sale screen's cell drawing.
void AplicarVisualGradeEh(TGradeBS* grade);

// Up or Down typed in a search box above a grid: the grid's dataset moves one row, never past
// its ends. True when the key was one of them (handled, also on a closed dataset).
bool MoverPelaSeta(db::ConjuntoDados& dados, int tecla);

} // namespace kalvo
