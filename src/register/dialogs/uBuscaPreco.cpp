/*
 * Answers price queries from one edit field. A change of text is first brought to upper case and
 * then goes to ConsultarPreco along with the company code and the configured prefix; the result
 * fills the two labels, or empties them when nothing is found. Mostrar dims the window behind,
 * runs the dialog modally and returns nothing to its caller.
 */
#include "register/dialogs/uBuscaPreco.h"

#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "register/dialogs/uMolduraDoItem.h"
#include "sale/uConsultaDePreco.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uControleBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kalvo {

namespace {

// Gives an empty string when the dataset is closed, has no rows or lacks the column, so callers
// need no checks of their own.
QString TextoDe(const db::ConjuntoDados& c, const char* campo)
{
    const db::Campo* f = c.ativo() && !c.vazio() ? c.acharCampo(QLatin1String(campo)) : nullptr;
    return f ? f->comoTexto().trimmed() : QString();
}

} // namespace

TFrmBuscaPreco::TFrmBuscaPreco(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FrmBuscaPreco"));
    setWindowTitle(QString::fromUtf8("Busca Preço"));
    setFixedSize(764, 380);
    VestirDialogo(this, QString::fromUtf8("Busca Preço"),
                  QString::fromUtf8("Consulta o preço de um produto pelo código de barras ou pela descrição."));
    TRodapeBS* rodape = RodapeDoDialogo(this);
    auto* sair = BotaoDoRodape(rodape, "btnSair", QString::fromUtf8("ESC · Sair"), cbSecondary);
    connect(sair, &TControleBS::OnClick, this, &QDialog::reject);

    TPainelBS* cartao = CartaoDoDialogo(this);
    RotuloDoDialogo(cartao, QString::fromUtf8("Passe o Código de Barras, Descrição ou Referência"),
                    QRect(16, 12, 700, 22), 13, true);
    EdtProduto = new QLineEdit(cartao);
    EdtProduto->setObjectName(QStringLiteral("EdtProduto"));
    EdtProduto->setGeometry(16, 38, 700, 40);
    EdtProduto->setFont(FonteDoTema(18));
    lblCodigo = RotuloDoDialogo(cartao, {}, QRect(16, 96, 700, 30), 18, true);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    lblCodigo->setAlignment(Qt::AlignCenter);
    LblPreco = RotuloDoDialogo(cartao, {}, QRect(16, 130, 700, 56), 36, true);
    LblPreco->setObjectName(QStringLiteral("LblPreco"));
    LblPreco->setAlignment(Qt::AlignCenter);

    connect(EdtProduto, &QLineEdit::textChanged, this, [this] {
        // setText fires textChanged again, so the nested call does the lookup and this one
        // returns. Typing "e" after "CAF" gives "CAFe", which is replaced by "CAFE" and queried
        // once.
        if (EdtProduto->text() != EdtProduto->text().toUpper()) {
            const int cursor = EdtProduto->cursorPosition();
            EdtProduto->setText(EdtProduto->text().toUpper());
            // setText moves the cursor to the end; restoring it allows typing in the middle of the
            // text.
            EdtProduto->setCursorPosition(cursor);
            return;
        }
        Consultar();
    });
    AplicarTema(this);
    ArrumarDialogo(this, rodape);
}

void TFrmBuscaPreco::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    LimparResultado();
    EdtProduto->setFocus();
}

void TFrmBuscaPreco::LimparResultado()
{
    lblCodigo->clear();
    LblPreco->clear();
}

void TFrmBuscaPreco::Consultar()
{
    const QString prefixo = TextoDe(Dados->qryConfig(), "PREFIXO_BALANCA");
    const int empresa = int(Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro());
    const auto p = ConsultarPreco(Dados->Transacao(), empresa, EdtProduto->text(), prefixo);
    // Blanks the labels, so the price of an earlier match does not stay beside text that no longer
    // finds it.
    if (!p) {
        LimparResultado();
        return;
    }
    lblCodigo->setText(TextoDoCodigo(*p));
    LblPreco->setText(TextoDoPreco(*p));
}

void TFrmBuscaPreco::Mostrar(QWidget* pai)
{
    QWidget* fundo = EscurecerFundo();
    // Lifts the dimming on every way out of the function. Being declared before the dialog, it is
    // destroyed after it, so the dialog goes first.
    struct Fim {
        QWidget* f;
        ~Fim() { ClarearFundo(f); }
    } fim{fundo};
    TFrmBuscaPreco f(pai ? pai : JanelaPrincipal());
    f.exec();
}

} // namespace kalvo
