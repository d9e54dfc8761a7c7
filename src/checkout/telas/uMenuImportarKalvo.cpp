/*
 * Modal menu that chooses where an import into the open sale comes from. The three source buttons
 * and the keys F2, F3 and F5 all end in AbrirImportacao with a page number, which builds the
 * import window on the same sale, runs it and then accepts the menu. While the menu lives it keeps
 * Dados->vForm pointing at itself on activation, and the destructor takes that pointer back. The
 * background set up at the end of the constructor is undone in the destructor through FFundo.
 */
#include "checkout/telas/uMenuImportarKalvo.h"

#include "base/Excecoes.h"
#include "checkout/telas/uImportar.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>

namespace kalvo {

TfrmImportarKalvo::TfrmImportarKalvo(TVendaKalvo& venda, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FVenda(venda)
{
    setObjectName(QStringLiteral("frmImportarKalvo"));
    const QString titulo = QStringLiteral("Importar para a venda");
    setWindowTitle(titulo);
    setFixedSize(460, 350);
    setFont(FonteDoTema(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    Cabecalho = CriarCabecalho(this, titulo, QStringLiteral("Escolha de onde vem o que vai entrar nesta venda."));
    Cabecalho->setObjectName(QStringLiteral("pnCabecalho"));

    // The page numbers are those DefinirPagina takes, so they jump from 1 to 4; keyPressEvent
    // repeats them and must change with this table.
    const struct {
        TBotaoBS** campo;
        const char* nome;
        const char* texto;
        int pagina;
    } botoes[] = {{&btnPedido, "btnPedido", "F2 · Pedido de venda", 0},
                  {&btnOrcamento, "btnOrcamento", "F3 · Orçamento", 1},
                  {&btnPreVenda, "btnPreVenda", "F5 · Pré-venda", 4}};
    int topo = Cabecalho->height() + 20;
    for (const auto& b : botoes) {
        auto* bt = new TBotaoBS(this);
        bt->setObjectName(QString::fromLatin1(b.nome));
        bt->SetCor(cbPrimary);
        bt->SetTom(tmContorno);
        bt->SetCaption(QString::fromUtf8(b.texto));
        bt->setGeometry(24, topo, width() - 48, 54);
        // Copied because the click handler outlives the constructor, and the table does not.
        const int pagina = b.pagina;
        connect(bt, &TBotaoBS::OnClick, this, [this, pagina] { AbrirImportacao(pagina); });
        *b.campo = bt;
        // 54 of button height plus a gap of 8.
        topo += 62;
    }
    auto* rodape = new TRodapeBS(this);
    rodape->setObjectName(QStringLiteral("pnRodape"));
    btnFechar = new TBotaoBS(rodape);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->SetFuncao(fnSair);
    btnFechar->SetCor(cbSecondary);
    btnFechar->resize(btnFechar->width(), 46);
    btnFechar->SetLarguraAutomatica(true);
    btnFechar->SetCaption(QStringLiteral("ESC · Fechar"));
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);
    AplicarTema(this);
    rodape->Arrumar();
    FFundo = EscurecerFundo();
}

TfrmImportarKalvo::~TfrmImportarKalvo()
{
    // Cleared only while it still points here, so a window registered later is kept and no
    // dangling pointer stays behind.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

bool TfrmImportarKalvo::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

void TfrmImportarKalvo::AbrirImportacao(int pagina)
{
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("abrindo a lista de importacao"), QStringLiteral("pagina %1").arg(pagina));
    std::unique_ptr<TfrmImportar> f;
    try {
        // The parent is the menu's own parent, not the menu. A failure here or in DefinirPagina is
        // logged and rethrown, so accept() is not reached and the menu stays open.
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
    // The import window is destroyed before the menu closes; the menu accepts whatever the import
    // window's result was.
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
