/*
 * Offers the list of sellers and answers through the reference parameters of Escolher, with Tomar
 * copying the current row on confirming and on closing alike.
 */
#include "register/dialogs/uConsVendedor.h"

#include "platform/db/ConsultaDados.h"
#include "shell/theme/window/uJanelaTema.h"

namespace kalvo {

TFrmConsVendedor::TFrmConsVendedor(QWidget* pai)
    : TListaDeNomes(pai, "FrmConsVendedor", QStringLiteral("Lista de Vendedores"),
                    QStringLiteral("Escolha o vendedor da venda."), QStringLiteral("VENDEDORES"), QSize(378, 398))
{
}

void TFrmConsVendedor::DepoisDePesquisar()
{
    auto& q = Consulta();
    // Puts the cursor on the preset seller after a search, or on the first row when that code is
    // not in the result. This matters because AoFechar takes whatever row is current.
    if (!q.vazio() && !q.localizar(QStringLiteral("CODIGO"), idVendedor))
        q.primeiro();
}

void TFrmConsVendedor::Tomar()
{
    idVendedor = CodigoAtual();
    vNome = NomeAtual();
}

void TFrmConsVendedor::AoEnter()
{
    Tomar();
    accept();
}

void TFrmConsVendedor::AoDuploClique()
{
    AoEnter();
}

void TFrmConsVendedor::AoFechar()
{
    Tomar();
}

void TFrmConsVendedor::Escolher(int& vendedor, QString& nome)
{
    QWidget* fundo = EscurecerFundo();
    struct Fim {
        QWidget* f;
        ~Fim() { ClarearFundo(f); }
    } fim{fundo};
    TFrmConsVendedor f(JanelaPrincipal());
    f.idVendedor = vendedor;
    f.vNome = nome;
    f.exec();
    vendedor = f.idVendedor;
    nome = f.vNome;
}

} // namespace kalvo
