// The payment cards and the value field: selection, posting, taking back, banknotes.

#include "checkout/tela/uFechaVendaTela.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "checkout/tela/uRegrasDaTelaDePagamento.h"
#include "checkout/uFechaVenda.h"
#include "log/uLogOperacao.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/uNoHandler.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace kalvo {

namespace {

// Shows the sale's payment lines as a grid of cards and posts the typed amounts to them. A click,
// a letter, Enter or a banknote ends in GravarValorDaForma, which writes the line and has
// AtualizarRecebido read all lines back into the cards, the totals and the value field. FCorrente
// is the selected card's index in FCartoes, and FValorVestido is the amount the screen itself put
// in the field, which tells it apart from a typed one. While FPainelGrade is disabled, cards and
// banknotes post nothing.
const QString kArea = QStringLiteral("Fechamento");

} // namespace

// Rebuilds the grid from nothing. The old cards go before FLogica is tested, so a screen without
// its logic shows an empty grid and not a stale one.
void TfrmFechaVenda::MontarCartoes()
{
    for (auto* c : FCartoes)
        delete c;
    FCartoes.clear();
    if (!FLogica)
        return;
    try {
        // Commas on both sides keep numbers from matching inside others: forms 3 and 12 give
        // ",3,12,", where a search for ",1," finds nothing.
        FSemCedulas = QStringLiteral(",");
        for (int forma : FLogica->FormasSemCedulas())
            FSemCedulas += QString::number(forma) + u',';
    } catch (const std::exception& e) {
        // Drops a list that was only half built. The flag only hides banknotes, so failing to read
        // it does not stop the grid.
        FSemCedulas = QStringLiteral(",");
        LogAviso(kArea, QStringLiteral("nao li a flag das cedulas"), MensagemDaExcecao(e));
    }
    const auto linhas = FLogica->Linhas();
    QStringList atalhos;
    for (const auto& l : linhas)
        atalhos << l.Atalho;
    // Keys come back in the order of the lines; value() below gives an empty key, not a crash, if
    // the list is shorter.
    const QStringList teclas = TeclasDosAtalhos(atalhos);
    for (size_t i = 0; i < linhas.size(); ++i) {
        const auto& l = linhas[i];
        auto* c = new TCartaoFormaPgto(FPainelGrade);
        c->setObjectName(QStringLiteral("cartaoFpg%1").arg(l.IdForma));
        c->IdForma = l.IdForma;
        c->Tipo = l.Tipo.trimmed();
        // A form with a blank name still gets a readable card: number 7 shows "FORMA 7".
        const QString caption = l.Forma.trimmed().isEmpty() ? QStringLiteral("FORMA %1").arg(l.IdForma) : l.Forma.trimmed();
        c->SetCaption(caption);
        c->setToolTip(caption);
        c->SetTecla(teclas.value(int(i)));
        c->SetGlifo(GlifoDoTipo(c->Tipo));
        // Captured by value as the card's place in FCartoes. It stays right because the cards are
        // replaced only all together, and their connections die with them.
        const int indice = int(i);
        connect(c, &TCartaoFormaPgto::OnClick, this, [this, indice] { NoHandler(this, [&] { EscolherCartao(indice); }); });
        connect(c, &TCartaoFormaPgto::OnDesfazer, this,
                [this, indice] { NoHandler(this, [&] { DesfazerLancamento(indice); }); });
        c->show();
        FCartoes.push_back(c);
    }
    LogInfo(kArea, QStringLiteral("grade de formas montada"),
            QStringLiteral("%1 formas | teclas %2").arg(FCartoes.size()).arg(teclas.join(QString())));
    // Starts on the first card, then moves to the first of type "D" if there is one: types C, D, D
    // select index 1. An empty grid gives -1, which the posting code tests for.
    FCorrente = FCartoes.empty() ? -1 : 0;
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->Tipo == QLatin1String("D")) {
            FCorrente = int(i);
            break;
        }
    ArrumarCartoes();
    AtualizarRecebido();
}

void TfrmFechaVenda::ArrumarCartoes()
{
    // The namespace is needed: inside this method the plain name finds the member and hides the
    // free function that computes the rectangles.
    const auto r = kalvo::ArrumarCartoes(int(FCartoes.size()), FPainelGrade->width(), FPainelGrade->height(),
                                          style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    for (size_t i = 0; i < FCartoes.size(); ++i) {
        FCartoes[i]->setGeometry(r[i]);
        FCartoes[i]->SetCorrente(int(i) == FCorrente);
    }
    AtualizarCedulas();
}

// Callers may pass an index off either end, as the arrow keys do; a negative answer from
// IndiceSelecionado leaves the selection alone. The banknotes are redone because they depend on
// the selected card.
void TfrmFechaVenda::SelecionarCartao(int indice)
{
    const int i = IndiceSelecionado(indice, int(FCartoes.size()));
    if (i < 0)
        return;
    FCorrente = i;
    for (size_t k = 0; k < FCartoes.size(); ++k)
        FCartoes[k]->SetCorrente(int(k) == i);
    AtualizarCedulas();
}

// Hidden cards do not answer to their letter. No match gives -1, which EscolherCartao ignores.
int TfrmFechaVenda::CartaoDaTecla(QChar letra) const
{
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->isVisible() && FCartoes[i]->Tecla() == QString(letra.toUpper()))
            return int(i);
    return -1;
}

// Choosing a card also posts: the amount in the field goes to it at once.
void TfrmFechaVenda::EscolherCartao(int indice)
{
    if (!FPainelGrade->isEnabled() || indice < 0)
        return;
    SelecionarCartao(indice);
    LancarValorDigitado();
}

// Never negative: a total of 50 with 60 received gives zero, and the 10 over is change. It reads
// FRecebido, so it is only as fresh as the last AtualizarRecebido.
Currency TfrmFechaVenda::Falta() const
{
    if (!FLogica)
        return {};
    const Currency f = FLogica->Venda().Total - FLogica->FRecebido;
    return f > Currency() ? f : Currency();
}

// Every check comes before the write, so a refused amount leaves the sale as it was.
void TfrmFechaVenda::LancarValorDigitado()
{
    if (FCorrente < 0 || !FPainelGrade->isEnabled() || !FLogica)
        return;
    auto* c = FCartoes[FCorrente];
    const Currency v = FCampoValor->ValorDigitado();
    const qint64 venda = FLogica->Venda().Codigo;
    if (v <= Currency())
        return;
    // An untouched field must not overwrite a payment. If a card holds 40 of 100 and the screen
    // has put the missing 60 in the field, choosing that card again would turn its 40 into 60. On
    // a card still at zero, the same 60 is posted as it stands.
    if (MesmoValor(v, FValorVestido) && ((Falta() == Currency() && FLogica->FRecebido > Currency()) || c->Valor() > Currency())) {
        LogInfo(kArea, QStringLiteral("nada a lancar: o campo mostra o que a tela pos"),
                QStringLiteral("venda %1 | forma %2 %3").arg(venda).arg(c->IdForma).arg(c->Caption()));
        FocarValor();
        return;
    }
    QString nsu;
    // Posting the same amount again is let through; only a different one is refused once the form
    // has an approved transaction.
    if (v != c->Valor() && FLogica->NSUDaForma(c->IdForma, nsu)) {
        LogAviso(kArea, QStringLiteral("valor de cartao aprovado no TEF nao muda"),
                 QStringLiteral("venda %1 | forma %2 %3 | NSU %4").arg(venda).arg(c->IdForma).arg(c->Caption(), nsu));
        MostrarAviso(QStringLiteral("Cartão já aprovado"),
                     QStringLiteral("Este cartão já foi aprovado no TEF, e o valor dele não pode mais mudar.\r\n\r\n"
                                    "Para cobrar outro valor, tire este pagamento (X ou Esc) e estorne a transação no TEF."));
        FocarValor();
        return;
    }
    // The card's own amount goes in too, because the new value replaces it and does not add to it:
    // with 30 missing and 20 already on the card, 50 covers the sale exactly.
    if (const auto cabe = ExcessoRecusado(c->Tipo, v, Falta(), c->Valor())) {
        LogAviso(kArea, QStringLiteral("lancamento acima do saldo barrado"),
                 QStringLiteral("venda %1 | forma %2 %3 | pedido %4 | cabe %5")
                     .arg(venda).arg(c->IdForma).arg(c->Caption(), FormatarNumero(v), FormatarNumero(*cabe)));
        MostrarAviso(QStringLiteral("Valor acima do que falta"),
                     QStringLiteral("Em %1 o valor nao pode passar de R$ %2, que e o que falta receber. Acima disso so em "
                                    "dinheiro, que tem troco.")
                         .arg(c->Caption(), FormatarNumero(*cabe)));
        // Only offers the amount that fits; nothing is posted until the operator chooses again.
        FCampoValor->PorValor(*cabe, true);
        return;
    }
    LogInfo(kArea, QStringLiteral("forma de pagamento lancada"),
            QStringLiteral("venda %1 | forma %2 %3 | %4").arg(venda).arg(c->IdForma).arg(c->Caption(), FormatarNumero(v)));
    GravarValorDaForma(c->IdForma, v);
    FocarValor();
}

// The value replaces what the line held, and zero takes the payment back. It returns right after
// the write, so the loop does not go on over lines that may have changed. With no line for the
// form nothing is written and the screen is not refreshed.
void TfrmFechaVenda::GravarValorDaForma(int idForma, Currency valor)
{
    for (const auto& l : FLogica->Linhas())
        if (l.IdForma == idForma) {
            FLogica->GravarValorDaLinha(l.Codigo, valor);
            AtualizarRecebido();
            return;
        }
    LogAviso(kArea, QStringLiteral("forma sem linha na venda"),
             QStringLiteral("venda %1 | forma %2").arg(FLogica->Venda().Codigo).arg(idForma));
}

void TfrmFechaVenda::DesfazerLancamento(int indice)
{
    if (!FPainelGrade->isEnabled() || indice < 0 || indice >= int(FCartoes.size()))
        return;
    auto* c = FCartoes[indice];
    if (c->Valor() <= Currency())
        return;
    QString nsu;
    const bool aprovado = FLogica->NSUDaForma(c->IdForma, nsu);
    // Taking the payment off the sale does not refund the customer, so an approved card needs an
    // explicit yes.
    if (aprovado) {
        const bool tirar = Perguntar(
            QStringLiteral("Cartão já aprovado"),
            QStringLiteral("O pagamento de R$ %1 em %2 já foi APROVADO no TEF (NSU %3).\r\n\r\nTirar este pagamento da venda "
                           "NÃO devolve o dinheiro ao cliente: o estorno é feito no TEF. Tirar mesmo assim?")
                .arg(FormatarNumero(c->Valor()), c->Caption(), nsu),
            QStringLiteral("Tirar"), QStringLiteral("Manter"), true);
        if (!tirar)
            return;
        LogAviso(kArea, QStringLiteral("cartao aprovado no TEF tirado da venda"),
                 QStringLiteral("venda %1 | forma %2 %3 | valor %4 | NSU %5")
                     .arg(FLogica->Venda().Codigo)
                     .arg(c->IdForma)
                     .arg(c->Caption(), c->Valor().ToStringPonto(2), nsu));
    }
    // Logged before the write, since AtualizarRecebido then sets the card's value to zero and the
    // amount would be lost to the log.
    LogInfo(kArea, QStringLiteral("lancamento desfeito"),
            QStringLiteral("venda %1 | forma %2 %3 | valor %4")
                .arg(FLogica->Venda().Codigo).arg(c->IdForma).arg(c->Caption(), FormatarNumero(c->Valor())));
    GravarValorDaForma(c->IdForma, Currency());
    // Uses the answer read before the write, and comes after it: if the write throws, the form
    // keeps its TEF mark along with its value.
    if (aprovado)
        FLogica->DesmarcarTefDaForma(c->IdForma);
    SelecionarCartao(indice);
    FocarValor();
}

// Adds up the received amount from the lines each time and keeps no running sum, so it can be
// called after any change to them.
void TfrmFechaVenda::AtualizarRecebido()
{
    if (!FLogica)
        return;
    // Cleared first, so a card whose form no longer has a line shows zero and not its old amount.
    for (auto* c : FCartoes)
        c->SetValor(Currency());
    Currency recebido;
    for (const auto& l : FLogica->Linhas()) {
        for (auto* c : FCartoes)
            if (c->IdForma == l.IdForma)
                c->SetValor(l.Valor);
        recebido += l.Valor;
    }
    // Must be set before the calls to Falta() below and in AtualizarCedulas, which would otherwise
    // use the previous sum.
    FLogica->FRecebido = recebido;
    const Currency total = FLogica->Venda().Total;
    FProgressoFPG = ProgressoDoRecebido(recebido, total);
    FLbRecebido->setText(FormatarNumero(recebido));
    FCartaoTotal->update();
    MostrarTotais();
    // With a total of 80 and 100 received, the change is 20 and Falta() is zero; at most one of
    // the two is above zero.
    const Currency troco = recebido > total ? recebido - total : Currency();
    const auto vestido = VestidoDoCampo(Falta(), recebido, troco);
    FCampoValor->Vestir(vestido.Rotulo, vestido.Cor, vestido.Cheio, vestido.SoLeitura);
    FCampoValor->PorValor(vestido.Valor, vestido.Selecionar);
    // Kept in step with the field, because LancarValorDigitado and the Enter key compare against
    // it to see whether the operator typed something.
    FValorVestido = vestido.Valor;
    AtualizarCedulas();
}

void TfrmFechaVenda::AtualizarCedulas()
{
    // Suggestions follow what is missing. Once the sale is covered they go by the whole total, so
    // the cash amount can still be swapped for a larger note.
    Currency base = Falta();
    if (base == Currency() && FLogica && FLogica->FRecebido > Currency())
        base = FLogica->Venda().Total;
    const bool dinheiro = FCorrente >= 0 && FCorrente < int(FCartoes.size()) && FCartoes[FCorrente]->Tipo == QLatin1String("D");
    // The order of the tests matters: only when dinheiro is true is FCorrente known to be a valid
    // index for the last one.
    const bool mostra = FComPagamento && dinheiro && base > Currency() && FPainelGrade->isEnabled() &&
                        !FSemCedulas.contains(QStringLiteral(",%1,").arg(FCartoes[FCorrente]->IdForma));
    FValoresCedulas = mostra ? CedulasSugeridas(base) : std::vector<Currency>{};
    // Each button starts where the one before ended plus 6: a first one 70 wide puts the second at
    // 134. The width is measured after the caption is set, because the text decides it. Buttons
    // without a value are hidden.
    int esquerda = 58;
    for (size_t i = 0; i < FCedulas.size(); ++i) {
        const bool tem = i < FValoresCedulas.size();
        if (tem) {
            FCedulas[i]->SetCaption(TextoDaCedula(FValoresCedulas[i]));
            FCedulas[i]->MedirLargura();
            FCedulas[i]->move(esquerda, 0);
            esquerda += FCedulas[i]->width() + 6;
        }
        FCedulas[i]->setVisible(tem);
    }
    FBarraCedulas->setVisible(mostra);
}

void TfrmFechaVenda::CedulaClick(int indice)
{
    if (indice >= int(FValoresCedulas.size()) || !FPainelGrade->isEnabled())
        return;
    // The note goes to the first cash card, whichever card is selected.
    int dinheiro = -1;
    for (size_t i = 0; i < FCartoes.size(); ++i)
        if (FCartoes[i]->Tipo == QLatin1String("D")) {
            dinheiro = int(i);
            break;
        }
    if (dinheiro < 0)
        return;
    // Copied before the selection changes, because SelecionarCartao refills FValoresCedulas.
    const Currency v = FValoresCedulas[indice];
    SelecionarCartao(dinheiro);
    FCampoValor->PorValor(v, false);
    // Skips the checks of LancarValorDigitado: cash may pass the total, and a note equal to the
    // amount already in the field must still post.
    GravarValorDaForma(FCartoes[dinheiro]->IdForma, v);
    FocarValor();
}

void TfrmFechaVenda::Concluir()
{
    if (!FLogica || NoDesfecho() || !FLogica->ConcluirHabilitado())
        return;
    FLogica->btnConcluirClick();
    // Reads the lines again, in case the conclusion changed them.
    AtualizarRecebido();
}

// True means the key was used up and must not reach the field. Enter on the numeric keypad passes
// the first test, since Qt marks it with a modifier not listed there.
bool TfrmFechaVenda::TeclaDoCampoValor(QKeyEvent* k)
{
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    switch (k->key()) {
    case Qt::Key_Left: SelecionarCartao(FCorrente - 1); return true;
    case Qt::Key_Right: SelecionarCartao(FCorrente + 1); return true;
    // Up and down move by two cards, left and right by one.
    case Qt::Key_Up: SelecionarCartao(FCorrente - 2); return true;
    case Qt::Key_Down: SelecionarCartao(FCorrente + 2); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter concludes only when the sale is covered and the field still shows what the screen
        // put there. Typing 60 over a dressed 50 posts the 60 instead, so a correction does not
        // close the sale.
        if (Falta() == Currency() && FLogica && FLogica->FRecebido > Currency()) {
            if (FBtConcluir->isEnabled() && !NoDesfecho() && MesmoValor(FCampoValor->ValorDigitado(), FValorVestido)) {
                Concluir();
                return true;
            }
            LogInfo(kArea, QStringLiteral("valor digitado com a venda ja coberta"),
                    QStringLiteral("venda %1 | vestido %2 | digitado %3")
                        .arg(FLogica->Venda().Codigo)
                        .arg(FormatarNumero(FValorVestido), FormatarNumero(FCampoValor->ValorDigitado())));
        }
        LancarValorDigitado();
        return true;
    default:
        // A letter is used up even when no card has it, which keeps it out of the value field. On
        // the outcome page letters are passed on.
        if (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z && !NoDesfecho()) {
            EscolherCartao(CartaoDaTecla(QChar('A' + (k->key() - Qt::Key_A))));
            return true;
        }
    }
    return false;
}

} // namespace kalvo
