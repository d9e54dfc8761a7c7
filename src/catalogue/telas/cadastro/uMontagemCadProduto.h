#pragma once

// The building of the product registry's form: its cards described as rows of fields, the
// sections and their sheets, the grids, the status line and the footer.

#include "catalogue/cadastro/uNavegacaoProduto.h"
#include "shell/theme/form/uFormDescrito.h"

#include <QStringList>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace kalvo {

class TBotaoBS;
class TEditDB;
class TFrmCadProduto;
enum class TCampoPreco;
namespace db {
class ConsultaDados;
}

class TMontagemCadProduto {
public:
    explicit TMontagemCadProduto(TFrmCadProduto& form);
    void Montar();

private:
    void MontarFundo();
    void MontarCabecalho();
    void MontarNavegacao(QHBoxLayout* meio);
    void MontarGeral(QHBoxLayout* meio);
    void MontarSecoes(QHBoxLayout* meio);
    void MontarComplementar();
    void MontarAdicionais();
    void MontarTributacao();
    void MontarReforma();
    void MontarEstoque();
    void MontarComercial();
    void MontarSetorial();
    void MontarRodape();

    // A builder on the product's row with this form's labels and list heights.
    TFormDescrito Descrito();
    TBotaoBS* BotaoMais(const QString& dica, std::function<void()> acao);
    void PrecoAoSair(TEditDB* e, TCampoPreco c);
    void PreencherTabelaIcms(TFormDescrito& d);
    QGridLayout* CartaoEm(QVBoxLayout* v, const QString& titulo);
    QVBoxLayout* Folha(TAbaProduto aba);
    QTableView* GradeDe(QVBoxLayout* v, db::ConsultaDados& dados, const QString& pesos, QStringList colunas);

    TFrmCadProduto& f;
    db::ConsultaDados& q;
    QVBoxLayout* raiz = nullptr;
    QWidget* fundo = nullptr;
    QVBoxLayout* corpo = nullptr;
    TEditDB* FCodBarraCaixa = nullptr;
};

} // namespace kalvo
