#include "register/dialogs/uAlteraPrecoItem.h"

#include "base/TextoBR.h"
#include "sale/uRegrasDoItem.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kalvo {

TfrmAlteraPrecoItem::TfrmAlteraPrecoItem(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmAlteraPrecoItem"));
    setWindowTitle(QString::fromUtf8("Alterar Preço do Item"));
    setFixedSize(372, 328);
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QString::fromUtf8("Alterar Preço do Item"), this);
    auto* sub = new QLabel(QString::fromUtf8("O novo preço do item nesta venda; o preço de tabela aparece para comparar."), this);
    sub->setWordWrap(true);
    lblProduto = new QLabel(this);
    lblProduto->setAlignment(Qt::AlignCenter);
    lblProduto->setWordWrap(true);
    lblPrecoTabela = new QLabel(QString::fromUtf8("Preço de Tabela: R$ 0,00"), this);
    lblPrecoTabela->setAlignment(Qt::AlignCenter);
    auto* rot = new QLabel(QString::fromUtf8("Novo Preço R$"), this);
    edtPreco = new QLineEdit(this);
    edtPreco->setObjectName(QStringLiteral("edtPreco"));
    edtPreco->setAlignment(Qt::AlignCenter);
    edtPreco->installEventFilter(this);
    btnConcluir = new QPushButton(QString::fromUtf8("F10 · Concluir"), this);
    btnFechar = new QPushButton(QString::fromUtf8("ESC · Sair"), this);
    btnConcluir->setAutoDefault(false);
    btnFechar->setAutoDefault(false);
    for (QWidget* w : {static_cast<QWidget*>(titulo), static_cast<QWidget*>(sub), static_cast<QWidget*>(lblProduto),
                       static_cast<QWidget*>(lblPrecoTabela), static_cast<QWidget*>(rot), static_cast<QWidget*>(edtPreco),
                       static_cast<QWidget*>(btnConcluir), static_cast<QWidget*>(btnFechar)})
        l->addWidget(w);
    connect(btnConcluir, &QPushButton::clicked, this, &TfrmAlteraPrecoItem::Concluir);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmAlteraPrecoItem::Sair);
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmAlteraPrecoItem::~TfrmAlteraPrecoItem()
{
    ClarearFundo(FFundo);
}

void TfrmAlteraPrecoItem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    fecha = false;
    novo_preco = {};
    const QString texto = FormatarNumero(preco_padrao, 2);
    edtPreco->setText(texto);
    lblPrecoTabela->setText(QString::fromUtf8("Preço de Tabela: R$ ") + texto);
    edtPreco->setFocus();
    edtPreco->selectAll();
}

void TfrmAlteraPrecoItem::Concluir()
{
    const auto v = LerNovoPreco(edtPreco->text());
    if (!v) {
        novo_preco = {};
        if (aviso)
            aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe um preco valido."));
        edtPreco->setFocus();
        edtPreco->selectAll();
        return;
    }
    novo_preco = *v;
    fecha = true;
    accept();
}

void TfrmAlteraPrecoItem::Sair()
{
    novo_preco = {};
    fecha = true;
    reject();
}

void TfrmAlteraPrecoItem::closeEvent(QCloseEvent* e)
{
    if (!fecha)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void TfrmAlteraPrecoItem::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        btnFechar->click();
        return;
    case Qt::Key_F10:
        btnConcluir->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return; // QDialog would accept without the checks
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmAlteraPrecoItem::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtPreco && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            btnConcluir->click();
            return true;
        }
    }
    if (o == edtPreco && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edtPreco, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}

Currency PedirNovoPrecoDoItem(const QString& descricao, Currency precoPadrao)
{
    TfrmAlteraPrecoItem f(JanelaPrincipal());
    f.lblProduto->setText(descricao);
    f.preco_padrao = precoPadrao;
    f.exec();
    return f.novo_preco;
}

} // namespace kalvo
