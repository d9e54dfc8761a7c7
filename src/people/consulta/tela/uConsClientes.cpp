/*
 * Lets the user pick one active customer of the current company and returns its code and two
 * names. Escolher copies the three values from the current row and accepts; Consultar reads them
 * from the dialog only after an accepted run.
 */
#include "people/consulta/tela/uConsClientes.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>

namespace kalvo {

TfrmConsCliente::TfrmConsCliente(db::Transacao& transacao, int empresa, QWidget* pai)
    : TJanelaBuscaPessoas(DefinicaoConsCliente(), transacao, empresa, QStringLiteral("Consulta de Clientes"),
                          QStringLiteral("Digite para procurar; F7 troca a coluna da busca, F5 ou Enter escolhe."),
                          QSize(980, 600), pai)
{
    setObjectName(QStringLiteral("frmConsCliente"));
}

void TfrmConsCliente::Escolher()
{
    const qint64 codigo = CodigoAtual();
    // Enter in the search box also comes here, so without a current row the window just stays open
    // and says nothing.
    if (codigo <= 0)
        return;
    const auto& q = Busca().Consulta();
    iCodCliente = int(codigo);
    sRazao = q.campo(QStringLiteral("RAZAO")).comoTexto();
    sFantasia = q.campo(QStringLiteral("FANTASIA")).comoTexto();
    LogInfo(QStringLiteral("Clientes"), QStringLiteral("cliente escolhido"), QStringLiteral("codigo %1").arg(codigo));
    accept();
}

void TfrmConsCliente::EnterNaBusca()
{
    Escolher();
}

void TfrmConsCliente::EnterNaGrade()
{
    Escolher();
}

void TfrmConsCliente::reject()
{
    iCodCliente = 0;
    sRazao.clear();
    sFantasia.clear();
    QDialog::reject();
}

void TfrmConsCliente::Consultar(QWidget* pai, int& codigo, QString& razao, QString& fantasia)
{
    // Cleared before the early returns, so a cancelled lookup or an absent data module cannot
    // leave the caller's old values in place.
    codigo = 0;
    razao.clear();
    fantasia.clear();
    if (!Dados)
        return;
    TfrmConsCliente f(Dados->Transacao(), Dados->idEmpresa, pai ? pai : JanelaPrincipal());
    if (f.exec() != QDialog::Accepted)
        return;
    codigo = f.iCodCliente;
    razao = f.sRazao;
    fantasia = f.sFantasia;
}

} // namespace kalvo
