/*
 * Offers two printouts over the receivables browser, each behind a small panel that is built on
 * first use and found again by its object name. CarneDoConsReceber and PedidoDoConsReceber both
 * read the shared qryCR list, refuse with a message box when the current title does not qualify,
 * then rebind the panel's two callbacks and show it. The panel knows nothing of titles or sales:
 * its output buttons run whatever function is bound at that moment. The checks behind the refusals
 * take the list or a transaction as an argument, so they need no panel.
 */
#include "people/telas/uImpressoesConsReceber.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "people/telas/uCarneReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/uRegrasConsReceber.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uDialogo.h"

#include <QCheckBox>
#include <QLabel>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
constexpr int kLarguraPainel = 380;

// The order matters: an inactive or empty list is ruled out before its row number is looked at,
// and a negative row counts as no title.
bool TemTituloAtual(const db::ConjuntoDados& lista)
{
    return lista.ativo() && !lista.vazio() && lista.linhaAtual() >= 0;
}

// A panel made earlier on this form is reused, so titulo and comEndereco count only on the first
// call for a given nome. The form is the Qt parent and deletes the panel with itself.
TPainelImpressaoReceber* Painel(TfrmConsReceber& f, const QString& nome, const QString& titulo, bool comEndereco)
{
    if (auto* p = f.findChild<TPainelImpressaoReceber*>(nome))
        return p;
    return new TPainelImpressaoReceber(&f, nome, titulo, comEndereco);
}

} // namespace

TPainelImpressaoReceber::TPainelImpressaoReceber(QWidget* pai, const QString& nome, const QString& titulo,
                                                 bool comEndereco)
    : QFrame(pai)
{
    setObjectName(nome);
    // The frame rule is tied to the object name, since a bare QFrame rule would also match the
    // QLabel children, which derive from QFrame.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #adb5bd; border-radius: 8px; }"
                                 "QLabel { background: transparent; border: none; }")
                      .arg(nome));
    lblTitulo = new QLabel(titulo, this);
    lblTitulo->setFont(FonteDoTema(13, true));
    lblTitulo->setGeometry(16, 10, kLarguraPainel - 32, 26);
    // y is the next free line. Without the address box the buttons start at 46 and the panel is
    // 100 high; with it they start at 78 and the height is 132.
    int y = 46;
    if (comEndereco) {
        chkEndereco = new QCheckBox(QString::fromUtf8("Imprime Endereço do Cliente"), this);
        chkEndereco->setObjectName(QStringLiteral("chkEndereco"));
        chkEndereco->setGeometry(16, y, kLarguraPainel - 32, 24);
        y += 32;
    }
    // A plain holder: the panel would line its own buttons up.
    auto* botoes = new QWidget(this);
    botoes->setGeometry(8, y, kLarguraPainel - 16, 46);
    btnVisualizar =
        CriarBotaoFuncao(botoes, QStringLiteral("Visualizar"), QStringLiteral("Folha A4"), fnImprimir, [this] {
            // Calling an empty std::function throws, so an unbound button does nothing instead.
            if (AoVisualizar)
                AoVisualizar();
        });
    btnBobina =
        CriarBotaoFuncao(botoes, QStringLiteral("Bobina"), QStringLiteral("Impressora de cupom"), fnImprimir, [this] {
            if (AoBobina)
                AoBobina();
        });
    btnSair =
        CriarBotaoFuncao(botoes, QStringLiteral("Sair"), QStringLiteral("Fecha o painel"), fnSair, [this] { hide(); });
    // The holder is 364 wide; less the two margins and two gaps of 8 that leaves 332, or 110 for
    // each button. They stand at x 8, 126 and 244, and the last ends at 354.
    const int largura = (kLarguraPainel - 16 - 2 * 8 - 16) / 3;
    int x = 8;
    for (TBotaoBS* b : {btnVisualizar, btnBobina, btnSair}) {
        b->setGeometry(x, 4, largura, 38);
        x += largura + 8;
    }
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnBobina->setObjectName(QStringLiteral("btnBobina"));
    btnSair->setObjectName(QStringLiteral("btnSair"));
    resize(kLarguraPainel, y + 54);
    // Qt shows a parent's children along with it unless they were hidden explicitly, so this keeps
    // the panel out of sight until Mostrar.
    hide();
}

void TPainelImpressaoReceber::Mostrar()
{
    // Centred again at each showing, because the parent may have been resized since the last one.
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
    show();
    raise();
    btnVisualizar->setFocus();
}

bool TPainelImpressaoReceber::ComEndereco() const
{
    // A panel built without the address box answers false.
    return chkEndereco && chkEndereco->isChecked();
}

QString RecusaDoCarne(const db::ConjuntoDados& lista)
{
    if (!TemTituloAtual(lista))
        return QString::fromUtf8("Selecione o título do qual você quer o carnê.");
    // Anything but "A" once trimmed is refused, an empty status included.
    if (lista.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() != QLatin1String("A"))
        return QString::fromUtf8("Este título já tem recebimento lançado: o carnê só sai de título inteiramente em "
                                 "aberto. Estorne o recebimento antes, na aba Parcelas recebidas.");
    return {};
}

QString TextoCarneSemMarcados()
{
    return QString::fromUtf8(
        "Nenhum título deste filtro está marcado. Marque na lista os títulos que entram no carnê.");
}

qint64 VendaDoTitulo(const db::ConjuntoDados& lista)
{
    if (!TemTituloAtual(lista))
        return 0;
    // A negative key is raised to 0, so 0 is the single answer for "no sale", whether the title or
    // its link is missing.
    return std::max<qint64>(0, lista.campo(QStringLiteral("FK_VENDA")).comoInteiro());
}

bool VendaDoTituloExiste(db::Transacao& tr, qint64 venda)
{
    // A key of 0 or less is answered without a query. Otherwise the sale's own key is selected,
    // and a null value means there is no such row.
    return venda > 0
           && !db::LerValor(tr, QStringLiteral("select CODIGO from VENDAS_MASTER where CODIGO = :V"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); })
                   .nulo();
}

QString TextoSemPedidoDeVenda()
{
    return QString::fromUtf8("Este título não nasceu de uma venda: foi lançado à mão ou veio de uma O.S., de uma "
                             "NF-e ou de uma devolução. Não há pedido de venda para imprimir.");
}

QString TextoVendaNaoExisteMais(qint64 venda)
{
    return QString::fromUtf8("A venda %1, de onde este título nasceu, não existe mais.").arg(venda);
}

void CarneDoConsReceber(TfrmConsReceber& f)
{
    auto& lista = Dados->Conjuntos().qryCR;
    // The refusal is judged on the row current before filtering. Filtrar comes after it and may
    // leave the list empty, in which case nothing is shown.
    if (const QString recusa = RecusaDoCarne(lista); !recusa.isEmpty()) {
        MostrarAviso(QString::fromUtf8("Carnê"), recusa);
        return;
    }
    f.Filtrar();
    if (lista.vazio())
        return;
    TPainelImpressaoReceber* p = Painel(f, QStringLiteral("pnlCarne"), QString::fromUtf8("Impressão | Carnê"), false);
    // The form is held by reference, which works because the panel holding these callbacks is its
    // child. The filter, status and index are read when a button is pressed, not when the panel
    // opens.
    auto imprimir = [&f](TModeloCarne modelo) {
        // The marked titles of the list as it is filtered now, in its order.
        db::ConsultaDados titulos(Dados->Transacao());
        AbrirTitulosMarcadosDoCarne(titulos, f.FiltroAtual());
        // An empty booklet would print as if it were one.
        if (titulos.vazio()) {
            MostrarAviso(QString::fromUtf8("Carnê"), TextoCarneSemMarcados());
            return;
        }
        VisualizarCarne(modelo, titulos, ParametroDoCarne(f.Situacao(), f.idx));
    };
    // The panel is reused, so these assignments replace the callbacks of the previous opening.
    p->AoVisualizar = [imprimir] { imprimir(TModeloCarne::A4); };
    p->AoBobina = [imprimir] { imprimir(TModeloCarne::Bobina); };
    p->Mostrar();
}

void PedidoDoConsReceber(TfrmConsReceber& f, TImpressoesDoPedido impressoes)
{
    auto& lista = Dados->Conjuntos().qryCR;
    const qint64 venda = VendaDoTitulo(lista);
    if (venda <= 0) {
        MostrarAviso(QStringLiteral("Sem pedido de venda"), TextoSemPedidoDeVenda());
        return;
    }
    // Title and sale are fixed here and copied into the callbacks, so moving to another row while
    // the panel is open does not change what is printed. Only the address box is read at the
    // press.
    const qint64 titulo = lista.campo(QStringLiteral("CODIGO")).comoInteiro();
    const QString detalhe = QStringLiteral("titulo=%1 venda=%2").arg(titulo).arg(venda);
    TPainelImpressaoReceber* p =
        Painel(f, QStringLiteral("pnlPedido"), QStringLiteral("Impressão | Pedido de Venda"), true);
    p->AoVisualizar = [p, venda, detalhe, a4 = impressoes.A4] {
        LogPasso(kArea, QStringLiteral("pedido do titulo (A4)"), detalhe);
        if (a4)
            a4(venda, p->ComEndereco());
    };
    p->AoBobina = [p, venda, detalhe, bobina = impressoes.Bobina] {
        // The title may still carry the key of a sale that is gone, so the row is looked up at the
        // press, before anything is logged or sent to the roll printer.
        if (!VendaDoTituloExiste(Dados->Transacao(), venda)) {
            MostrarAviso(QStringLiteral("Sem pedido de venda"), TextoVendaNaoExisteMais(venda));
            return;
        }
        LogPasso(kArea, QStringLiteral("pedido do titulo (bobina)"), detalhe);
        if (!bobina)
            return;
        // The text returned is the error, so an empty one is the success case, and only that
        // reaches the log line below.
        if (const QString erro = bobina(venda, p->ComEndereco()); !erro.isEmpty()) {
            MostrarErro(QStringLiteral("Falha"), erro);
            return;
        }
        LogInfo(kArea, QStringLiteral("pedido do titulo (bobina)"),
                QStringLiteral("venda=%1 enviado para a impressora").arg(venda));
    };
    p->Mostrar();
}

} // namespace kalvo
