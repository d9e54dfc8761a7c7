/*
 * Lets the user pick one active customer or supplier and returns its code. Consultar builds the
 * dialog on the data module's transaction and runs it modally; Escolher stores the current row's
 * code and accepts, while reject zeroes it, so the code counts only after an accepted run.
 */
#include "people/consulta/tela/uConsCliForNFe.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/window/uJanelaTema.h"

namespace kalvo {

// Company 0 is passed because this lookup's definition has no company filter, so the value never
// reaches the statement.
TfrmConsCliForNFe::TfrmConsCliForNFe(db::Transacao& transacao, QWidget* pai)
    : TJanelaBuscaPessoas(DefinicaoConsCliForNFe(), transacao, 0, QStringLiteral("Clientes e fornecedores"),
                          QStringLiteral("Digite para procurar; F7 troca a coluna da busca, F5 escolhe."),
                          QSize(860, 560), pai)
{
    setObjectName(QStringLiteral("frmConsCliForNFe"));
    LogPasso(QStringLiteral("NFe"), QStringLiteral("consulta de cliente/fornecedor"), QStringLiteral("abrindo"));
}

void TfrmConsCliForNFe::Escolher()
{
    const qint64 codigo = CodigoAtual();
    if (codigo <= 0) {
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Nenhum Cliente/Fornecedor Selecionado."));
        return;
    }
    iCodigo = codigo;
    LogInfo(QStringLiteral("NFe"), QStringLiteral("cliente/fornecedor escolhido"),
            QStringLiteral("codigo %1").arg(codigo));
    accept();
}

void TfrmConsCliForNFe::EnterNaBusca()
{
    // With the list closed or empty the focus stays in the box, ready for more typing.
    const auto& q = Busca().Consulta();
    if (q.ativo() && !q.vazio())
        DBGrid1->setFocus();
}

void TfrmConsCliForNFe::EnterNaGrade()
{
    Escolher();
}

void TfrmConsCliForNFe::reject()
{
    iCodigo = 0;
    QDialog::reject();
}

qint64 TfrmConsCliForNFe::Consultar(QWidget* pai)
{
    if (!Dados)
        return 0;
    TfrmConsCliForNFe f(Dados->Transacao(), pai ? pai : JanelaPrincipal());
    return f.exec() == QDialog::Accepted ? f.iCodigo : 0;
}

} // namespace kalvo
