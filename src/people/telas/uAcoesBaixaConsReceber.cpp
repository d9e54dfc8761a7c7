/*
 * Carries out the receivables browser's settle, batch, reverse, reprint and aging actions. Ligar
 * ties the action slots to one shared object; each handler holds its button disabled, checks what
 * it needs, and then opens a form or calls the database routine. The input is mostly the current
 * row of the data module's list and receipt datasets, so these are checked before a field is read.
 * Exceptions from forms and routines go to Falhou, and boxes and forms are reached through the
 * functions in `caixas` and `telas`, which can be replaced.
 */
#include "people/telas/uAcoesBaixaConsReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "people/telas/uConsReceber.h"
#include "people/telas/uFrmBaixaReceber.h"
#include "people/telas/uFrmBaixaReceberLote.h"
#include "people/telas/uMolduraReceber.h"
#include "people/telas/uPosicaoReceber.h"
#include "people/uBaixaReceberLote.h"
#include "people/uEstornoReceber.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/uDialogo.h"

#include <QPointer>
#include <QTabWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

db::ConsultaDados& Lista()
{
    return Dados->Conjuntos().qryCR;
}
db::ConsultaDados& Recebimentos()
{
    return Dados->Conjuntos().qryCRRecebimento;
}

// All three conditions are needed before a field is read: the set is open, has rows and stands on
// one of them.
bool TemTitulo()
{
    const auto& q = Lista();
    return q.ativo() && !q.vazio() && q.linhaAtual() >= 0;
}

// Gives 0 when no receipt is current; callers take anything not above 0 as "no receipt".
qint64 ReciboAtual()
{
    const auto& r = Recebimentos();
    return r.ativo() && !r.vazio() && r.linhaAtual() >= 0 ? r.campo(QStringLiteral("CODIGO")).comoInteiro() : 0;
}

// A second click must not start the action again while its first run still shows a form.
class TBotaoOcupado {
public:
    // The earlier state is remembered, so a button that was already disabled stays so afterwards.
    explicit TBotaoOcupado(TBotaoBS* b) : FBotao(b), FAntes(b && b->isEnabled())
    {
        if (b)
            b->setEnabled(false);
    }
    ~TBotaoOcupado()
    {
        // The QPointer turns null if the button is destroyed while the action's form is open.
        if (FBotao)
            FBotao->setEnabled(FAntes);
    }
    // A copy would enable the button at its own end, while the action might still be running.
    TBotaoOcupado(const TBotaoOcupado&) = delete;
    TBotaoOcupado& operator=(const TBotaoOcupado&) = delete;

private:
    QPointer<TBotaoBS> FBotao;
    bool FAntes;
};

} // namespace

TAcoesBaixaConsReceber::TAcoesBaixaConsReceber()
{
    caixas.info = [](const QString& t, const QString& x) { MostrarInfo(t, x); };
    caixas.aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    caixas.sucesso = [](const QString& t, const QString& x) { MostrarSucesso(t, x); };
    caixas.confirmar = [](const QString& t, const QString& x) { return Confirmar(t, x); };
    caixas.erro = TCaixasReceber().erro;
    // The form's result is not used: btnBaixarClick rereads the list whether the operator settled
    // or cancelled.
    telas.baixa = [](TfrmBaixaReceber& f) { f.exec(); };
    telas.lote = [](TfrmBaixaReceberLote& f) { f.exec(); };
    telas.segundaVia = [](qint64 r) { TfrmBaixaReceber::SegundaVia(r); };
    telas.segundaViaLote = [](qint64 l, qint64 c) { TfrmBaixaReceberLote::SegundaVia(l, c); };
    telas.posicao = [](int e) { TPosicaoReceber::Emitir(e); };
}

// EAbort ends an action silently; other exceptions reach the error box. The test for an empty
// function matters because calling an empty std::function throws.
void TAcoesBaixaConsReceber::Falhou(std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (caixas.erro)
        caixas.erro(e);
}

void TAcoesBaixaConsReceber::btnBaixarClick(TfrmConsReceber& f)
{
    TBotaoOcupado ocupado(f.btnBaixar);
    if (!TemTitulo()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Não existem contas a serem baixadas"));
        return;
    }
    // Trimmed before the comparison, so "T" followed by padding blanks also counts as settled.
    if (Lista().campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() == QLatin1String("T")) {
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Conta já baixada!"));
        return;
    }
    // Taken before the form opens, so the title to settle no longer depends on where the list
    // stands.
    const qint64 titulo = Lista().campo(QStringLiteral("CODIGO")).comoInteiro();
    try {
        TfrmBaixaReceber tela(&f);
        tela.Abrir(titulo);
        telas.baixa(tela);
    } catch (std::exception& e) {
        Falhou(e);
    }
    // Runs after a failure too, so the list shows whatever was stored before the exception.
    f.Atualizar();
}

// The customer is checked before the list because the batch is built per customer, from the marks
// and not from the current row.
void TAcoesBaixaConsReceber::btnLoteClick(TfrmConsReceber& f)
{
    TBotaoOcupado ocupado(f.btnLote);
    const qint64 cliente = f.ClienteEscolhido();
    if (cliente <= 0) {
        caixas.aviso(QStringLiteral("Falta preencher"), QStringLiteral("Selecione o Cliente!"));
        f.cbCliente->setFocus();
        return;
    }
    if (!TemTitulo()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Não existem contas a serem baixadas"));
        return;
    }
    try {
        // Counted before the form exists, so a refusal leaves nothing behind on the screen.
        TBaixaReceberLote marcados(*Dados, cliente);
        marcados.Abrir();
        // Two or more titles go on to the form. Exactly one is sent to the individual settlement,
        // and none gets the advice to mark some.
        const size_t n = marcados.Titulos().size();
        if (n == 1) {
            caixas.aviso(QStringLiteral("Atenção"),
                         QStringLiteral("Não é possivel fazer baixa em lote para apenas um registro!\nFaça a baixa "
                                        "individual!"));
            return;
        }
        if (n == 0) {
            caixas.aviso(QStringLiteral("Nada marcado"),
                         QStringLiteral("Nenhum título em aberto deste cliente está marcado.\nMarque na lista os "
                                        "títulos que entram no lote."));
            return;
        }
        TfrmBaixaReceberLote tela(cliente, &f);
        tela.Abrir();
        telas.lote(tela);
    } catch (std::exception& e) {
        Falhou(e);
    }
    f.Atualizar();
}

// The order is: show the receipts page, read both codes, check for a refusal, ask, reverse. The
// codes are read after the drawer opens, so they belong to the rows the operator then sees.
void TAcoesBaixaConsReceber::btnEstornarClick(TfrmConsReceber& f)
{
    TBotaoOcupado ocupado(f.btnEstornar);
    if (!TemTitulo())
        return;
    // The operator sees which receipt goes.
    if (!f.pgGaveta->isVisible())
        f.GavetaClick();
    f.pgGaveta->setCurrentIndex(0);
    const qint64 titulo = Lista().campo(QStringLiteral("CODIGO")).comoInteiro();
    const qint64 recebimento = ReciboAtual();
    // A title settled by returns alone has nothing to reverse: recomputing it would open it
    // with nothing left to pay.
    if (recebimento <= 0) {
        caixas.aviso(QStringLiteral("Atenção"), QStringLiteral("Este título não tem recebimento a estornar."));
        return;
    }
    try {
        // Checked before the question, so the operator is not asked to confirm a reversal that
        // would be refused.
        if (const auto recusa = ConferirEstornoReceber(*Dados, recebimento)) {
            caixas.aviso(recusa->titulo, recusa->texto);
            return;
        }
        if (!caixas.confirmar(QStringLiteral("Confirmação"),
                              QStringLiteral("Tem certeza que deseja ESTORNAR parcela recebida?")))
            return;
        EstornarRecebimentoReceber(*Dados, titulo, recebimento);
    } catch (std::exception& e) {
        Falhou(e);
        // The success box must not follow a failure, so this path rereads the list and leaves.
        f.Atualizar();
        return;
    }
    caixas.sucesso(QStringLiteral("Pronto"), QStringLiteral("Estorno de título efetuado com sucesso!"));
    f.Atualizar();
}

// Picks the batch receipt when the receipt belongs to a batch, and the single one otherwise.
void TAcoesBaixaConsReceber::SegundaViaClick(TfrmConsReceber& f)
{
    TBotaoOcupado ocupado(f.btnRecibo);
    const qint64 recebimento = ReciboAtual();
    if (recebimento <= 0) {
        caixas.aviso(QStringLiteral("Segunda via"),
                     QStringLiteral("Este título ainda não teve nenhum recebimento: não há recibo para imprimir."));
        return;
    }
    // Stays 0 when the query below throws, which leads to the receipt's own second copy.
    qint64 lote = 0;
    try {
        lote = db::LerValor(Dados->Transacao(), QStringLiteral("select FKLOTE from CRRECEBIMENTO where CODIGO = :R"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("R"), recebimento); })
                   .comoInteiro();
    } catch (const std::exception& e) {
        // Still a receipt: its own second copy is the better guess.
        LogErro(kArea, QStringLiteral("segunda via: o lote do recebimento nao foi lido"), MensagemDaExcecao(e));
    }
    try {
        if (lote <= 0)
            telas.segundaVia(recebimento);
        else
            telas.segundaViaLote(lote, Lista().campo(QStringLiteral("FKCLIENTE")).comoInteiro());
    } catch (std::exception& e) {
        Falhou(e);
    }
}

// Needs no current title: the report covers the whole company.
void TAcoesBaixaConsReceber::PosicaoClick(TfrmConsReceber& f)
{
    TBotaoOcupado ocupado(f.btnPosicao);
    try {
        telas.posicao(Dados->idEmpresa);
    } catch (std::exception& e) {
        Falhou(e);
    }
}

// Each lambda holds a share of `a`, so the object lives as long as one of these slots does. They
// call through the pointer, so boxes or forms replaced in `a` after the binding still take effect.
void TAcoesBaixaConsReceber::Ligar(TAcoesConsReceber& acoes, std::shared_ptr<TAcoesBaixaConsReceber> a)
{
    acoes.baixar = [a](TfrmConsReceber& f) { a->btnBaixarClick(f); };
    acoes.lote = [a](TfrmConsReceber& f) { a->btnLoteClick(f); };
    acoes.estornar = [a](TfrmConsReceber& f) { a->btnEstornarClick(f); };
    acoes.recibo = [a](TfrmConsReceber& f) { a->SegundaViaClick(f); };
    acoes.posicao = [a](TfrmConsReceber& f) { a->PosicaoClick(f); };
}

} // namespace kalvo
