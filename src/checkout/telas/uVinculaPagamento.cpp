/*
 * Runs a modal dialog that collects a card machine, a brand and an authorization number and hands
 * the result back as four strings. The constructor lists the active machines, and choosing one
 * makes EscolherMaquina reload the brands registered for it. Confirmar checks the three inputs,
 * copies the results into members and accepts; the member Capturar reads those members once exec
 * reports acceptance. The static Capturar builds the dialog over the global data module and
 * delegates to the member one. The background darkened in the constructor is cleared by the
 * destructor, so it follows the object's life, not its visibility.
 */
#include "checkout/telas/uVinculaPagamento.h"

#include "base/Excecoes.h"
#include "checkout/uBandeirasCartao.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalvo {

TfrmVinculaPagamento::TfrmVinculaPagamento(TDados& dados, QWidget* pai) : QDialog(pai), FDados(dados)
{
    setObjectName(QStringLiteral("frmVinculaPagamento"));
    setWindowTitle(QStringLiteral("Vincular Pagamento"));
    setFixedSize(440, 260);
    auto* l = new QVBoxLayout(this);
    lblDescricao = new QLabel(this);
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    l->addWidget(lblDescricao);
    auto* f = new QFormLayout;
    cbMaquina = new QComboBox(this);
    cbMaquina->setObjectName(QStringLiteral("cbMaquina"));
    cbBandeira = new QComboBox(this);
    cbBandeira->setObjectName(QStringLiteral("cbBandeira"));
    edtAutorizacao = new QLineEdit(this);
    edtAutorizacao->setObjectName(QStringLiteral("edtAutorizacao"));
    edtAutorizacao->setMaxLength(60);
    f->addRow(QString::fromUtf8("Máquina de cartão"), cbMaquina);
    f->addRow(QStringLiteral("Bandeira"), cbBandeira);
    f->addRow(QString::fromUtf8("Autorização"), edtAutorizacao);
    l->addLayout(f);
    auto* b = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    for (QPushButton* x : {btnOK, btnCancelar}) {
        x->setAutoDefault(false);
        b->addWidget(x);
    }
    l->addLayout(b);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVinculaPagamento::Confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbMaquina, &QComboBox::currentIndexChanged, this, [this] { EscolherMaquina(); });

    {
        // Adding the first item to an empty combo selects it and emits currentIndexChanged. The
        // blocker keeps that from querying brands for a machine nobody chose, and the index goes
        // back to -1 before signals resume.
        QSignalBlocker s(cbMaquina);
        db::Consulta q(dados.Transacao(), QStringLiteral("select CODIGO, NOME from CARTAO_MAQUINA where ATIVO = 'S' order by NOME"));
        q.executar();
        for (; !q.eof(); q.proximo())
            cbMaquina->addItem(q.campo(1).comoTexto().trimmed(), QVariant(q.campo(0).comoInteiro()));
        cbMaquina->setCurrentIndex(-1);
    }
    // Outside the blocker's scope on purpose: selecting the sole machine has to emit the signal,
    // so that EscolherMaquina fills its brands.
    if (cbMaquina->count() == 1)
        cbMaquina->setCurrentIndex(0);
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmVinculaPagamento::~TfrmVinculaPagamento() { ClarearFundo(FFundo); }

void TfrmVinculaPagamento::EscolherMaquina()
{
    // Cleared before the index test, so brands of the previous machine do not survive a change or
    // a deselection.
    cbBandeira->clear();
    if (cbMaquina->currentIndex() < 0)
        return;
    db::Consulta q(FDados.Transacao(), QStringLiteral(
        "select trim(COD_BANDEIRA) from CARTAO_MAQUINA_BANDEIRA where FK_MAQUINA = :M order by trim(COD_BANDEIRA)"));
    q.param(QStringLiteral("M"), cbMaquina->currentData());
    q.executar();
    for (; !q.eof(); q.proximo()) {
        const QString codigo = q.campo(0).comoTexto().trimmed();
        cbBandeira->addItem(NomeDaBandeira(codigo), codigo);
    }
    // A sole brand selects itself. With none or several the index is -1, which Confirmar refuses,
    // so a machine without registered brands cannot be confirmed.
    cbBandeira->setCurrentIndex(cbBandeira->count() == 1 ? 0 : -1);
}

// Checks the inputs in screen order and stops at the first gap; the dialog stays open because
// accept is not reached.
void TfrmVinculaPagamento::Confirmar()
{
    if (cbMaquina->currentIndex() < 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Selecione a maquina de cartao."));
        return;
    }
    if (cbBandeira->currentIndex() < 0) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Selecione a bandeira do cartao."));
        return;
    }
    const QString autorizacao = edtAutorizacao->text().trimmed();
    if (autorizacao.isEmpty()) {
        aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe o numero de autorizacao do comprovante."));
        edtAutorizacao->setFocus();
        return;
    }
    // A machine removed meanwhile leaves its acquirer and terminal empty.
    db::Consulta q(FDados.Transacao(), QStringLiteral("select CNPJ_ADQUIRENTE, ID_TERMINAL from CARTAO_MAQUINA where CODIGO = :M"));
    q.param(QStringLiteral("M"), cbMaquina->currentData());
    q.executar();
    FCnpj = q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
    FTerminal = q.vazia() ? QString() : q.campo(1).comoTexto().trimmed();
    // The name shown goes out, not the code kept as item data: "99" is returned as "Outros".
    FBandeira = cbBandeira->currentText();
    FAutorizacao = autorizacao;
    // Comes last because it ends exec, after which Capturar reads the four members.
    accept();
}

void TfrmVinculaPagamento::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Escape) {
        if (btnCancelar->isEnabled())
            reject();
        return;
    }
    // Enter moves to the next field as Tab does, except on a button, where the key is left to
    // QDialog.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmVinculaPagamento::Capturar(QString& ACnpj, QString& ACAut, QString& ABandNome, QString& AIdTerm)
{
    // Emptied before exec, so values the caller passed in do not survive a cancelled dialog.
    ACnpj.clear();
    ACAut.clear();
    ABandNome.clear();
    AIdTerm.clear();
    if (exec() != QDialog::Accepted)
        return false;
    ACnpj = FCnpj;
    ACAut = FAutorizacao;
    ABandNome = FBandeira;
    AIdTerm = FTerminal;
    return true;
}

bool TfrmVinculaPagamento::Capturar(const QString& ADescricao, QString& ACnpj, QString& ACAut, QString& ABandNome,
                                    QString& AIdTerm)
{
    ACnpj.clear();
    ACAut.clear();
    ABandNome.clear();
    AIdTerm.clear();
    if (!Dados)
        throw Exception(QStringLiteral("Módulo de dados não criado."));
    TfrmVinculaPagamento f(*Dados, JanelaPrincipal());
    f.lblDescricao->setText(ADescricao);
    return f.Capturar(ACnpj, ACAut, ABandNome, AIdTerm);
}

} // namespace kalvo
