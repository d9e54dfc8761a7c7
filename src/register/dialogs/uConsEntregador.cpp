/*
 * Offers a list of names and passes the chosen code and name back through the reference parameters
 * of Escolher.
 */
#include "register/dialogs/uConsEntregador.h"

#include "shell/theme/window/uJanelaTema.h"

namespace kalvo {

TFrmConsEntregador::TFrmConsEntregador(QWidget* pai)
    : TListaDeNomes(pai, "FrmConsEntregador", QStringLiteral("Lista de Entregadores"),
                    QStringLiteral("Escolha o entregador da venda."), QStringLiteral("ENTREGADOR"), QSize(378, 405))
{
}

void TFrmConsEntregador::AoEnter()
{
    // With no row to take, Enter does nothing and the dialog stays open.
    if (!TemLinha())
        return;
    idEntregador = CodigoAtual();
    vNome = NomeAtual();
    accept();
}

void TFrmConsEntregador::AoDuploClique()
{
    if (!TemLinha())
        return;
    idEntregador = CodigoAtual();
    accept();
}

void TFrmConsEntregador::Escolher(int& entregador, QString& nome)
{
    QWidget* fundo = EscurecerFundo();
    struct Fim {
        QWidget* f;
        ~Fim() { ClarearFundo(f); }
    } fim{fundo};
    TFrmConsEntregador f(JanelaPrincipal());
    // Preset with the caller's values, so leaving without a choice copies the same values back.
    f.idEntregador = entregador;
    f.vNome = nome;
    f.exec();
    entregador = f.idEntregador;
    nome = f.vNome;
}

} // namespace kalvo
