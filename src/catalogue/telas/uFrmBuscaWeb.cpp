/*
 * Runs a small dialog that builds a search address from a product name and a chosen platform and
 * passes it to the system's browser. The button goes through ButtonBuscarClick to BuscarNaWeb,
 * which can also be called directly with a text. One shared instance is kept in FrmBuscaWeb, made
 * by CriarFrmBuscaWeb and deleted by LiberarFrmBuscaWeb.
 */
#include "catalogue/telas/uFrmBuscaWeb.h"

#include "catalogue/telas/uPlataformasWeb.h"
#include "log/uLogOperacao.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uMolduraDeFormulario.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>

namespace kalvo {

TFrmBuscaWeb* FrmBuscaWeb = nullptr;


TFrmBuscaWeb::TFrmBuscaWeb(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FrmBuscaWeb"));
    setWindowTitle(QStringLiteral("Buscar na web"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Buscar na web"),
        QStringLiteral("Compara o produto nas lojas e buscadores da internet: abre a pesquisa no navegador."), 560,
        330, true);
    QWidget* corpo = m.Corpo;
    RotuloDeFormulario(corpo, QStringLiteral("Pesquisar"), 24, 84, 300, 12, 22);
    RotuloDeFormulario(corpo, QStringLiteral("Produto"), 24, 114, 300, 10, 20);
    edtbusca = EditDeFormulario(corpo, QStringLiteral("edtbusca"), 24, 136, 512, 13, 30);
    RotuloDeFormulario(corpo, QStringLiteral("Plataforma"), 24, 178, 300, 10, 20);
    cmbSite = new QComboBox(corpo);
    cmbSite->setObjectName(QStringLiteral("cmbSite"));
    cmbSite->setFont(FonteDoTema(13));
    cmbSite->setGeometry(24, 200, 330, 32);
    // The combo box is filled from this list in the same order, so its index can be used directly
    // in FPlataformas.
    FPlataformas = PlataformasWeb();
    for (const TPlataformaWeb& p : FPlataformas)
        cmbSite->addItem(p.Nome);
    cmbSite->setCurrentIndex(0);
    ButtonBuscar = CriarBotao(corpo, QStringLiteral("Buscar Produto"), QStringLiteral("Abre a pesquisa no navegador"),
                              ebPrimario, [this] { ButtonBuscarClick(); });
    ButtonBuscar->setObjectName(QStringLiteral("ButtonBuscar"));
    // Ends at 370 + 166 = 536, the right edge of edtbusca (24 + 512), and shares the vertical
    // centre of the combo box, 216.
    ButtonBuscar->setGeometry(370, 198, 166, 36);
    btnFechar = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha a janela"), fnSair,
                                 [this] { close(); });
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    abrirEndereco = [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    AplicarTema(this);
}

// The check keeps another instance from clearing the shared pointer, which would otherwise be left
// dangling if this one were deleted elsewhere.
TFrmBuscaWeb::~TFrmBuscaWeb()
{
    if (FrmBuscaWeb == this)
        FrmBuscaWeb = nullptr;
}

void TFrmBuscaWeb::ButtonBuscarClick() { BuscarNaWeb(edtbusca->text()); }

void TFrmBuscaWeb::BuscarNaWeb(const QString& aTexto)
{
    const auto& lista = FPlataformas;
    const int i = cmbSite->currentIndex();
    // Blank text, no selection or an index outside the list ends the call with the window still
    // open.
    if (aTexto.trimmed().isEmpty() || i < 0 || i >= int(lista.size()))
        return;
    const QByteArray endereco = EnderecoDaBusca(lista[size_t(i)], aTexto);
    bool aberto = false;
    try {
        // The address is already percent-encoded, so it is parsed as encoded bytes. An empty
        // abrirEndereco counts as not opened.
        aberto = abrirEndereco && abrirEndereco(QUrl::fromEncoded(endereco, QUrl::StrictMode));
    } catch (...) {
        // An exception from the handler is treated like a refusal, so it is logged below and does
        // not escape into Qt's event handling.
        aberto = false;
    }
    if (!aberto)
        LogAviso(QStringLiteral("Produtos"), QStringLiteral("busca na web nao abriu"), QString::fromUtf8(endereco));
    close(); // also when the browser did not open
}

void TFrmBuscaWeb::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Calling it again while the form exists does nothing. The form gets no parent, so no other widget
// deletes it and LiberarFrmBuscaWeb has to.
void CriarFrmBuscaWeb()
{
    if (!FrmBuscaWeb)
        FrmBuscaWeb = new TFrmBuscaWeb();
}

void LiberarFrmBuscaWeb()
{
    delete FrmBuscaWeb;
    FrmBuscaWeb = nullptr;
}

} // namespace kalvo
