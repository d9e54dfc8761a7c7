/*
 * Runs one query for the sale when constructed and shows its rows in a read-only grid. The query
 * lives in Impl and stays open as long as the dialog, so TemItens can answer before the window is
 * shown and Itens hands out the same open set the grid displays.
 */
#include "checkout/telas/uEstoque_FI_Insuficiente.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kalvo {

// Keeps the database type out of the header; the query is tied to the transaction of the given
// TDados.
struct TfrmEstoque_FI_Insuficiente::Impl {
    explicit Impl(TDados& d) : itens(d.Transacao()) {}
    db::ConsultaDados itens;
    QWidget* fundo = nullptr;
};

TfrmEstoque_FI_Insuficiente::TfrmEstoque_FI_Insuficiente(TDados& dados, qint64 venda, QWidget* pai)
    : QDialog(pai), d(std::make_unique<Impl>(dados))
{
    setObjectName(QStringLiteral("frmEstoque_FI_Insuficiente"));
    setWindowTitle(QStringLiteral("Produtos com Estoque Fiscal Insuficiente"));
    resize(720, 420);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Produtos com Estoque Fiscal Insuficiente"), this));
    l->addWidget(new QLabel(QStringLiteral("Os itens da venda sem saldo fiscal para o documento. Acerte o saldo fiscal ou "
                                           "emita pelo pedido, e transmita de novo."), this));
    grade = new TGradeBS(this);
    grade->setObjectName(QStringLiteral("grdItens"));
    grade->SetReadOnly(true);
    l->addWidget(grade, 1);
    auto* aviso = new QLabel(QStringLiteral("A NFC-e não sai com item sem saldo fiscal. Acerte o estoque fiscal destes "
                                            "produtos (ou emita pelo pedido) e transmita de novo. Esc fecha."), this);
    aviso->setWordWrap(true);
    l->addWidget(aviso);

    auto& q = d->itens;
    q.definirNome(QStringLiteral("qryItens"));
    // A null fiscal stock counts as zero: an item with quantity 3 and no stock recorded is listed,
    // while a stock of exactly 3 is not.
    q.definirSql(QStringLiteral(
        "select d.ITEM, p.CODIGO, p.DESCRICAO, d.QTD, p.QTD_FISCAL, d.PRECO, d.TOTAL from VENDAS_DETALHE d "
        "join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :VENDA and coalesce(p.QTD_FISCAL, 0) < d.QTD "
        "order by d.ITEM"));
    q.definirSomenteLeitura(true);
    // Set before abrir() so it runs on this opening, when the fields exist to receive titles. The
    // titles follow the order of the select, so a column moved there must move here too.
    q.depoisDeAbrir = [](db::ConjuntoDados& c) {
        static const char* const titulos[] = {"Item", "Código", "Descrição", "Qtd", "Qtd.Fiscal", "Preço", "Total"};
        for (int i = 0; i < c.quantidadeDeCampos() && i < 7; ++i)
            c.campo(i).definirTitulo(QString::fromUtf8(titulos[i]));
    };
    q.param(QStringLiteral("VENDA"), venda);
    q.abrir();
    grade->DefinirConjunto(&q);
    AplicarTema(this);
    d->fundo = EscurecerFundo();
}

// Lifts the darkening put up at the end of the constructor.
TfrmEstoque_FI_Insuficiente::~TfrmEstoque_FI_Insuficiente() { ClarearFundo(d->fundo); }

db::ConsultaDados& TfrmEstoque_FI_Insuficiente::Itens() const { return d->itens; }

bool TfrmEstoque_FI_Insuficiente::TemItens() const { return !d->itens.vazio(); }

} // namespace kalvo
