/*
 * Asks for the bank account of one deposit line and writes the deposit through GravarDeposito.
 * AbrirDepositoDaLinha fills the public fields, runs the dialog modally and returns
 * vChamaImpressao from the shared TDados, which Concluir sets to true and Cancelar to false.
 * FPodeFechar guards the exits: until one of those two raises it, reject and closeEvent turn every
 * attempt away.
 */
#include "checkout/telas/uContaDeposito.h"

#include "base/Excecoes.h"
#include "checkout/uFinanceiroVenda.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvo {

TFrmContaDeposito::TFrmContaDeposito(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados)
{
    setObjectName(QStringLiteral("FrmContaDeposito"));
    setWindowTitle(QStringLiteral("Conta de Depósito"));
    setFixedSize(420, 200);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Conta de Destino:"), this));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    l->addWidget(cbConta);
    auto* b = new QHBoxLayout;
    btnConcluir = new QPushButton(QStringLiteral("F4 · Concluir"), this);
    btnConcluir->setObjectName(QStringLiteral("btnConcluir"));
    btnCancelar = new QPushButton(QStringLiteral("F5 · Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Without this, Enter could press a button; keyPressEvent sends it to the account list
    // instead.
    for (QPushButton* x : {btnConcluir, btnCancelar}) {
        x->setAutoDefault(false);
        b->addWidget(x);
    }
    connect(btnConcluir, &QPushButton::clicked, this, &TFrmContaDeposito::Concluir);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmContaDeposito::Cancelar);
    l->addLayout(b);

    db::Consulta q(dados.Transacao(), QStringLiteral("select CODIGO, DESCRICAO from CONTAS where TIPO = 'B' order by DESCRICAO"));
    q.executar();
    // The account code travels as the item's data, and Concluir reads it back from there.
    for (; !q.eof(); q.proximo())
        cbConta->addItem(q.campo(1).comoTexto().trimmed(), QVariant(q.campo(0).comoInteiro()));
    // Starts with no account chosen, so the operator has to pick one and Concluir can tell when
    // none was.
    cbConta->setCurrentIndex(-1);
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    erro = [](const QString& t, const QString& x) { MostrarErro(t, x); };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

// Undoes the darkening the constructor started, whichever way the dialog ended.
TFrmContaDeposito::~TFrmContaDeposito() { ClarearFundo(FFundo); }

void TFrmContaDeposito::Concluir()
{
    if (cbConta->currentIndex() < 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe a conta de destino!"));
        return;
    }
    // Written before closing: a refused write keeps the dialog, and the deposit, on screen.
    try {
        GravarDeposito(FDados, TDepositoDaLinha{idCodigo, idForma, vValor, vDescricao}, cbConta->currentData().toInt());
    } catch (const std::exception& x) {
        RegistrarExcecao(QStringLiteral("TFrmContaDeposito.Concluir"), x);
        erro(QStringLiteral("Erro"), MensagemDaExcecao(x));
        return;
    }
    FDados.vChamaImpressao = true;
    // Raised before closing, since a close is refused while it is false.
    FPodeFechar = true;
    accept();
}

void TFrmContaDeposito::Cancelar()
{
    FDados.vChamaImpressao = false;
    FPodeFechar = true;
    // Calls the base directly; FPodeFechar is already true here, so the override would let it
    // through as well.
    QDialog::reject();
}

void TFrmContaDeposito::reject()
{
    // Esc and the title bar leave the answer open: refused.
    if (FPodeFechar)
        QDialog::reject();
}

void TFrmContaDeposito::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4: Concluir(); return;
    case Qt::Key_F5: Cancelar(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: cbConta->setFocus(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void TFrmContaDeposito::closeEvent(QCloseEvent* e)
{
    if (FPodeFechar)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

bool AbrirDepositoDaLinha(TDados& dados, const TDepositoDaLinha& linha, QWidget* pai)
{
    // Cleared first, so a true left by an earlier line is not taken for this one's answer.
    dados.vChamaImpressao = false;
    TFrmContaDeposito f(dados, pai);
    f.idCodigo = linha.Venda;
    f.idForma = linha.Forma;
    f.vValor = linha.Valor;
    f.vDescricao = linha.Descricao;
    // Blocks until F4 or F5 is answered; the fields above must be set by then because Concluir
    // reads them.
    f.exec();
    return dados.vChamaImpressao;
}

} // namespace kalvo
