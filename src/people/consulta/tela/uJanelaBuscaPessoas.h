#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTabBar;

// What the two customer lookups share: the tab strip of search columns, the search box, the
// grid whose titles also choose the column, the counter and the keys F5, F6, F7 and Esc.
namespace kalvo {

namespace db {
class Transacao;
}
class TBuscaDePessoas;
class TBotaoBS;
class TGradeBS;
struct TDefinicaoBusca;

// The boxes the lookups show, replaceable by tests; the shell's by default.
struct TCaixasBuscaPessoas {
    std::function<void(const QString& titulo, const QString& texto)> aviso;
    TCaixasBuscaPessoas();
};

class TJanelaBuscaPessoas : public QDialog {
    Q_OBJECT
public:
    ~TJanelaBuscaPessoas() override;

    QTabBar* abas;
    QLineEdit* edtLoc;
    TBotaoBS* btnProcurar;
    TGradeBS* DBGrid1;
    QLabel* lblContador;
    TBotaoBS* btnEscolher;
    TBotaoBS* btnSair;
    TCaixasBuscaPessoas caixas;

    TBuscaDePessoas& Busca() const;
    // By the tab strip, a grid title, F7 and at creation.
    void EscolherColuna(const QString& campo);
    void Pesquisar();
    // The current row's code; 0 without one.
    qint64 CodigoAtual() const;

protected:
    TJanelaBuscaPessoas(const TDefinicaoBusca& definicao, db::Transacao& transacao, int empresa, const QString& titulo,
                        const QString& subtitulo, const QSize& area, QWidget* pai);

    virtual void Escolher() = 0;
    // Enter in the search box and in the grid.
    virtual void EnterNaBusca() = 0;
    virtual void EnterNaGrade() = 0;

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    bool FSincronizando = false;

private:
    void PintarTitulos();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
