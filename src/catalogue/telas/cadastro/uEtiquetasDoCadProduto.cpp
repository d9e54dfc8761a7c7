/*
 * Runs the product registry's two label buttons. One queues the product through
 * TEtiquetasDoCadastro and then opens the form the user picks; the other fills a form's list from
 * the grade rows and skips the queue. Both set aMenu before making a form, own that form for the
 * length of the click and show it through the replaceable mostrar.
 */
#include "catalogue/telas/cadastro/uEtiquetasDoCadProduto.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uEtiquetasDoCadastro.h"
#include "catalogue/etiquetas/telas/uEtiquetasFast.h"
#include "catalogue/etiquetas/telas/uEtiquetasForts.h"
#include "catalogue/telas/cadastro/uInputValor.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"

#include <QApplication>

#include <memory>

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

} // namespace

TEtiquetasDoCadProduto::TEtiquetasDoCadProduto(TCadastroProduto& cadastro, QWidget* pai)
    : FCadastro(cadastro), FPai(pai)
{
    pedirValor = [this](const QString& t, const QString& r, QString& v) { return InputValor(t, r, v, FPai); };
    mostrar = [](TFormEtiquetas& f) { f.exec(); };
}

void TEtiquetasDoCadProduto::cxetiquetaClick()
{
    if (FEmCurso)
        return;
    FEmCurso = true;
    // Lowers the flag on every way out, an exception included; otherwise one failed run would
    // leave the button dead.
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{FEmCurso};
    TEtiquetasDoCadastro etiquetas(FCadastro);
    etiquetas.pedirValor = pedirValor;
    // Events run while the queue is being filled; a click on the same button handled here meets
    // FEmCurso and returns.
    etiquetas.processarEventos = [] { QApplication::processEvents(); };
    // Whatever the queue got, the label form opens.
    etiquetas.incluir_etiquetas();
    const bool padrao =
        FCadastro.caixas.confirmar(S("Confirmação"), S("Usar Etiqueta Padrão Sistema  ?"), S("Não"), S("Sim"));
    FCadastro.Dados().aMenu = QStringLiteral("MnEtiquetaFast");
    std::unique_ptr<TFormEtiquetas> form;
    if (padrao)
        form = std::make_unique<TfrmEtiquetasForts>(FPai);
    else
        form = std::make_unique<TfrmEtiquetasFast>(FPai);
    mostrar(*form);
}

void TEtiquetasDoCadProduto::cxButton2Click()
{
    TCaixasCadastroProduto& cx = FCadastro.caixas;
    FCadastro.Dados().aMenu = QStringLiteral("MnEtiquetaFast");
    if (!cx.confirmar(S("Confirmação"), S("Etiqueta de Grade ?"), S("Não"), S("Sim"))) {
        cx.aviso(S("Atenção"), S("A etiqueta Individual deve ser emitida Na Lista de produtos"));
        return;
    }
    // Made before the second question because EtiquetasDaGrade writes the rows into this form's
    // own cdsProduto.
    auto form = std::make_unique<TfrmEtiquetasForts>(FPai);
    const bool gondola = cx.confirmar(S("Confirmação"), S("Etiqueta de Gondola ?"), S("Não"), S("Sim"));
    EtiquetasDaGrade(FCadastro.qryProdutos(), FCadastro.qryGrade(), form->cdsProduto(), gondola);
    mostrar(*form);
}

} // namespace kalvo
