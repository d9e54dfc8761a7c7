#include "checkout/telas/uMenuImportarKalvo.h"

#include "base/Excecoes.h"
#include "checkout/telas/uImportar.h"
#include "log/uLogOperacao.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvo {

TfrmImportarKalvo::TfrmImportarKalvo(TVendaKalvo& venda, QWidget* pai) : QDialog(pai), FVenda(venda)
{
    setWindowTitle(QStringLiteral("Importar para a venda"));
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Importar para a venda"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    l->addWidget(titulo);
    l->addWidget(new QLabel(QStringLiteral("Escolha de onde vem o que vai entrar nesta venda."), this));
    const struct {
        const char* texto;
        int pagina;
    } botoes[] = {{"F2 · Pedido de venda", 0}, {"F3 · Orçamento", 1}, {"F5 · Pré-venda", 4}};
    for (const auto& b : botoes) {
        auto* p = new QPushButton(QString::fromUtf8(b.texto), this);
        const int pagina = b.pagina;
        connect(p, &QPushButton::clicked, this, [this, pagina] { AbrirImportacao(pagina); });
        l->addWidget(p);
    }
    auto* fechar = new QPushButton(QStringLiteral("ESC · Fechar"), this);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    l->addWidget(fechar);
}

void TfrmImportarKalvo::AbrirImportacao(int pagina)
{
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("abrindo a lista de importacao"), QStringLiteral("pagina %1").arg(pagina));
    std::unique_ptr<TfrmImportar> f;
    try {
        f = std::make_unique<TfrmImportar>(FVenda, parentWidget());
        f->DefinirPagina(pagina);
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Kalvo"), QStringLiteral("abrir a lista de importacao"), MensagemDaExcecao(e));
        throw;
    }
    if (mostrar)
        mostrar(*f);
    else
        f->exec();
    f.reset();
    accept();
}

void TfrmImportarKalvo::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        return AbrirImportacao(0);
    case Qt::Key_F3:
        return AbrirImportacao(1);
    case Qt::Key_F5:
        return AbrirImportacao(4);
    case Qt::Key_Escape:
        return reject();
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace kalvo
