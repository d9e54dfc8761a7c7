/*
 * Runs the window for entering or changing one receivable title, with two openers that show it
 * modally. A caller prepares it with Novo or Alterar, which load the title into FCad, fill the
 * lists, set which fields are open and end in Mostrar. Saving goes the other way: Coletar copies
 * the fields into FCad's title, ConferirTitulo checks it and FCad stores it. The charge list and
 * the stored letters are matched by position in one shared table.
 */
#include "people/telas/uFrmCadReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/uCadReceber.h"
#include "people/uOpcoesReceber.h"
#include "platform/db/Consulta.h"
#include "register/audit/ui/uSupervisor.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace kalvo {

namespace {

// The list's items and the column's letters, in the list's order.
struct TipoDeCobranca {
    const char* item;
    const char* tipo;
};
// A position here is also the item's position in cbTipo, so the order must stay the same for both
// directions to agree. For example, CARTÃO is item 3 and gives "R", and "R" leads back to item 3.
// The first entry stands for no kind chosen.
const TipoDeCobranca kTipos[] = {{"", ""}, {"CARTEIRA", "T"}, {"CHEQUE", "C"}, {"CARTÃO", "R"}, {"BOLETO", "B"}};

// Limits the length and turns typed text into capitals. setText moves the cursor to the end, so
// its position is saved and restored: typing x between A and B gives AxB with the cursor at 2, and
// it is still at 2 once the text is AXB. setText does not emit textEdited, so the handler does not
// call itself.
QLineEdit* Maiusculas(QLineEdit* e, int tamanho)
{
    e->setMaxLength(tamanho);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });
    return e;
}

} // namespace

// A position outside the table, such as -1, gives an empty string instead of reading past the
// array.
QString TipoDoItem(int item)
{
    return item >= 0 && item < int(std::size(kTipos)) ? QString::fromLatin1(kTipos[item].tipo) : QString();
}

// Needs an exact match, capitals included. A letter the table lacks falls back to item 0, the
// empty one.
int ItemDoTipo(const QString& tipo)
{
    for (int i = 0; i < int(std::size(kTipos)); ++i)
        if (tipo == QLatin1String(kTipos[i].tipo))
            return i;
    return 0;
}

TfrmCadReceber::TfrmCadReceber(QWidget* pai) : QDialog(pai), FCad(std::make_unique<TCadReceber>(*Dados))
{
    setObjectName(QStringLiteral("frmCadReceber"));
    const TMolduraReceber m = MontarMolduraReceber(
        this, QStringLiteral("Lançamento de Contas a Receber"),
        QStringLiteral("Os dados do título a receber: cliente, vencimento, valor e plano de contas."), 600, 500);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;
    RotuloReceber(corpo, QStringLiteral("Código"), 24, 84, 110);
    edtCodigo = EditReceber(corpo, QStringLiteral("edtCodigo"), 24, 106, 110);
    edtCodigo->setReadOnly(true);
    edtCodigo->setFocusPolicy(Qt::NoFocus);
    RotuloReceber(corpo, QStringLiteral("Emissão"), 150, 84, 150);
    edtEmissao = new TCampoData(corpo);
    edtEmissao->setObjectName(QStringLiteral("edtEmissao"));
    edtEmissao->setGeometry(146, 102, 158, 38);
    RotuloReceber(corpo, QStringLiteral("Documento"), 320, 84, 256);
    edtDocumento = Maiusculas(EditReceber(corpo, QStringLiteral("edtDocumento"), 320, 106, 256), 15);

    RotuloReceber(corpo, QStringLiteral("Histórico"), 24, 150, 552);
    edtHistorico = Maiusculas(EditReceber(corpo, QStringLiteral("edtHistorico"), 24, 172, 552), 50);
    RotuloReceber(corpo, QStringLiteral("Cliente"), 24, 216, 552);
    cbCliente = ListaReceber(corpo, QStringLiteral("cbCliente"), 24, 238, 552);

    RotuloReceber(corpo, QStringLiteral("Valor"), 24, 284, 150);
    edtValor = EditMoeda(corpo, QStringLiteral("edtValor"), 24, 306, 150);
    RotuloReceber(corpo, QStringLiteral("Vencimento"), 194, 284, 150);
    edtVencimento = new TCampoData(corpo);
    edtVencimento->setObjectName(QStringLiteral("edtVencimento"));
    edtVencimento->setGeometry(190, 302, 158, 38);
    RotuloReceber(corpo, QStringLiteral("Tipo"), 368, 284, 208);
    cbTipo = ListaReceber(corpo, QStringLiteral("cbTipo"), 368, 306, 208);
    // The items are added in table order, which is what lets Mostrar and Coletar work with bare
    // positions.
    for (const TipoDeCobranca& t : kTipos)
        cbTipo->AdicionarItem(QString::fromUtf8(t.item), QString::fromLatin1(t.tipo));

    RotuloReceber(corpo, QStringLiteral("Empresa"), 24, 350, 400);
    edtEmpresa = EditReceber(corpo, QStringLiteral("edtEmpresa"), 24, 372, 400);
    edtEmpresa->setReadOnly(true);
    edtEmpresa->setFocusPolicy(Qt::NoFocus);
    RotuloReceber(corpo, QStringLiteral("Repetir por"), 444, 350, 132);
    edtRepetir = new QSpinBox(corpo);
    edtRepetir->setObjectName(QStringLiteral("edtRepetir"));
    // The spin box clamps to this range, so Coletar cannot read a repeat below 1 or above 1000. A
    // title with repetir 0, for example, would show 1 and be collected as 1.
    edtRepetir->setRange(1, 1000);
    edtRepetir->setValue(1);
    edtRepetir->setFont(FonteDoTema(14));
    edtRepetir->setGeometry(444, 372, 132, 30);

    btnSalvar = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Salvar"), QStringLiteral("Grava o título"), fnGravar,
                                 [this] { Gravar(); });
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Sai sem gravar"), fnSair,
                               [this] { reject(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // The filter sees keys before the list does, which lets eventFilter turn Enter into a move to
    // the next field.
    cbCliente->installEventFilter(this);

    // The flag is raised before the supervisor window opens and read again after it closes.
    // Permission needs both a true result and a flag that is still up, so code that lowers
    // vAutorizar in between refuses the change.
    autorizar = [](const QString& motivo) {
        Dados->vAutorizar = true;
        return TFrmSupervisor::Autorizar(motivo) && Dados->vAutorizar;
    };
    AplicarTema(this);
    FFundo = EscurecerFundo();
}

TfrmCadReceber::~TfrmCadReceber()
{
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
    ClarearFundo(FFundo);
}

// Fills the customer list and the company name. It must run before Mostrar, which selects the
// title's customer in that list. A company that is not found leaves the box blank.
void TfrmCadReceber::Carregar()
{
    EncherLista(cbCliente, ClientesDoTitulo(Dados->Transacao()));
    db::Consulta q(Dados->Transacao(), QStringLiteral("select FANTASIA from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    edtEmpresa->setText(q.vazia() ? QString() : q.campo(0).comoTexto().trimmed());
}

// Starts an empty title and opens the fields that Alterar may have locked, so the window can serve
// a new title after a change.
void TfrmCadReceber::Novo()
{
    FCad->Novo();
    Carregar();
    edtRepetir->setReadOnly(false);
    edtValor->setReadOnly(false);
    cbCliente->setEnabled(true);
    Mostrar();
}

void TfrmCadReceber::Alterar(qint64 codigo)
{
    // This runs first because it can throw, on a refusal or a missing authorisation. The exception
    // goes to the caller before any field has been filled.
    FCad->Alterar(codigo, autorizar);
    Carregar();
    // A change makes no repeats; a title of a sale or an NF-e keeps its value and customer.
    edtRepetir->setReadOnly(true);
    edtValor->setReadOnly(FCad->ValorEClienteFixos());
    cbCliente->setEnabled(!FCad->ValorEClienteFixos());
    Mostrar();
}

void TfrmCadReceber::Mostrar()
{
    const TTituloDigitado& t = FCad->Titulo();
    // A title without a code yet shows a blank box, not a zero.
    edtCodigo->setText(t.codigo > 0 ? QString::number(t.codigo) : QString());
    // An invalid date means none was given, so the field is cleared; Coletar turns an empty field
    // back into an invalid QDate.
    if (t.data.isValid())
        edtEmissao->SetData(t.data);
    else
        edtEmissao->Limpar();
    edtDocumento->setText(t.doc.trimmed());
    edtHistorico->setText(t.historico.trimmed());
    edtValor->setText(TextoMoeda(t.valor));
    EscolherCodigo(cbCliente, t.cliente);
    if (t.vencimento.isValid())
        edtVencimento->SetData(t.vencimento);
    else
        edtVencimento->Limpar();
    cbTipo->SetItemIndex(ItemDoTipo(t.tipo));
    edtRepetir->setValue(t.repetir);
}

// Writes straight into FCad's title through a reference. The code and the company are not read,
// since both boxes are for display. Locked fields are read too and return the value Mostrar put
// there.
void TfrmCadReceber::Coletar()
{
    TTituloDigitado& t = FCad->Titulo();
    t.data = edtEmissao->Vazio() ? QDate() : edtEmissao->Data();
    t.doc = edtDocumento->text().trimmed();
    t.historico = edtHistorico->text().trimmed();
    t.valor = LerMoeda(edtValor);
    t.cliente = CodigoDaLista(cbCliente);
    t.vencimento = edtVencimento->Vazio() ? QDate() : edtVencimento->Data();
    t.tipo = TipoDoItem(cbTipo->ItemIndex());
    t.repetir = edtRepetir->value();
}

void TfrmCadReceber::Gravar()
{
    // F5 leaves the focus where it was, so it is moved before reading: the field being edited then
    // finishes its handling of lost focus ahead of Coletar.
    edtDocumento->setFocus();
    Coletar();
    if (const auto recusa = ConferirTitulo(FCad->Titulo())) {
        if (caixas.aviso)
            caixas.aviso(recusa->titulo, recusa->texto);
        // The field each warning names.
        const std::pair<const char*, QWidget*> focos[] = {
            {"Digite o Cliente!", cbCliente}, {"Digite o Documento!", edtDocumento},
            {"Digite a data de vencimento!", edtVencimento}, {"Digite o Valor!", edtValor}};
        // The field is found by comparing the whole warning text, so these strings must stay equal
        // to those of ConferirTitulo. If one differs, the warning still appears but the focus
        // stays on the document field.
        for (const auto& [texto, campo] : focos)
            if (recusa->texto == QString::fromUtf8(texto)) {
                // The date field has its own SetFocus, which a plain QWidget pointer cannot reach,
                // so it is called through the typed member.
                if (campo == edtVencimento)
                    edtVencimento->SetFocus();
                else
                    campo->setFocus();
            }
        return;
    }
    try {
        FGravado = FCad->Gravar();
    } catch (std::exception& e) {
        // EAbort ends the save without a message. In both cases the window stays open, so the
        // operator can correct the title and try again.
        if (caixas.erro && !dynamic_cast<const EAbort*>(&e))
            caixas.erro(e);
        return;
    }
    accept();
}

bool TfrmCadReceber::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

bool TfrmCadReceber::eventFilter(QObject* alvo, QEvent* e)
{
    // Enter moves on only while the list is closed. With the list open the key passes through, so
    // the list can handle it. Returning true keeps the key from being handled a second time.
    if (alvo == cbCliente && e->type() == QEvent::KeyPress && !cbCliente->Aberto()) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmCadReceber::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F5:
        Gravar();
        return;
    case Qt::Key_Escape:
        // Without a confirmation box installed, Esc leaves at once; otherwise a negative answer
        // keeps the window open.
        if (!caixas.confirmar
            || caixas.confirmar(QStringLiteral("Confirmação"),
                                QStringLiteral("Tem Certeza de que deseja sair do cadastro de contas a receber?")))
            reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here because QDialog's own answer to Enter is to press the default button.
        focusNextChild();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool NovoTituloReceber(QWidget* pai)
{
    TfrmCadReceber f(pai ? pai : JanelaPrincipal());
    f.Novo();
    return f.exec() == QDialog::Accepted;
}

// Loads the title before exec, so a refusal means the window is not shown. False covers a refusal,
// a missing authorisation and a cancelled edit alike.
bool AlterarTituloReceber(qint64 codigo, QWidget* pai)
{
    TfrmCadReceber f(pai ? pai : JanelaPrincipal());
    try {
        f.Alterar(codigo);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        if (f.caixas.aviso)
            f.caixas.aviso(QStringLiteral("Atenção"), MensagemDaExcecao(e));
        return false;
    }
    return f.exec() == QDialog::Accepted;
}

} // namespace kalvo
