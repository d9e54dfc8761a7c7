// The regime of the Gravar: each save moves the difference between the note's items and what
// the note already wrote off, and rewrites that record, balances and records in one unit of
// work (a level of the caller's when one is open, which then commits).

#include "nfe_form/uEditorNFeInterno.h"

#include "base/Excecoes.h"
#include "catalogue/uDMEstoque.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"

namespace kalvo {

namespace {
// Brings stock into line with the note at each save. It loads what the note has already written
// off, sums the current items under the same product and grade key, and moves what differs; lots
// go through the same steps against a record of their own. Both records are then replaced with the
// current totals, which become the base of the next save. Balances and records must change
// together, or the next difference would start from a wrong base.
const QString kNFe = QStringLiteral("NFe");
const QString kBaixar = QStringLiteral("baixar o estoque da nota (Gravar)");
} // namespace

void TEditorNFe::CarregarBaixado()
{
    FSnapshotEstoque.clear();
    // Several recorded rows may share a product and grade, so they are summed under one key.
    for (const TItemEstornoNFe& i : DMEstoque->BaixadoDaNFe(Int(d->qryVenda, "CODIGO")))
        FSnapshotEstoque[ChaveProdutoGrade(i.Produto, i.Grade)] += i.Qtd;
}

void TEditorNFe::Atualiza_Estoque()
{
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    // With GERA_FI_ES at S, each item has already moved its stock when it was written, and moving
    // it here too would count it twice. Notes linked to a sale through FKVENDA are also left
    // alone.
    if (!AtualizarEstoque || d->config("GERA_FI_ES").trimmed() == QLatin1String("S") || Int(v, "FKVENDA") > 0)
        return;
    const qint64 nota = Int(v, "CODIGO");
    const QString numero = d->venda("NUMERO");
    // Reloaded just before comparing, so the base is the stored record and not a snapshot from an
    // earlier moment.
    CarregarBaixado();
    const QChar mov = DirecaoDaNota(d->venda("MOVIMENTO"));
    const QString geraEsNota = d->venda("GERA_ES");
    if (d->dialogos.MostrarEspera)
        d->dialogos.MostrarEspera(QStringLiteral("Atualizando saldos do estoque..."));
    // The destructor hides the wait window on every way out, including the rethrow below.
    struct Esconder {
        const TDialogosEditorNFe& g;
        ~Esconder()
        {
            if (g.EsconderEspera)
                g.EsconderEspera();
        }
    } esconder{d->dialogos};

    // the current items, cursor kept
    TBaixadoPorChave atual;
    TBaixadoPorLote lotes;
    // If the item query is closed, both maps stay empty, which reads as a note without items: all
    // it had written off is given back.
    if (i.ativo()) {
        const auto col = [&](const char* c) { return i.campo(QLatin1String(c)).indice(); };
        const int cProduto = col("ID_PRODUTO"), cGrade = col("FK_GRADE"), cLote = col("FK_LOTE"), cQtd = col("QTD"),
                  cEVenda = col("EVENDA");
        for (int l = 0; l < i.quantidade(); ++l) {
            // Skipped for products and lots alike, so an item whose stock belongs to the origin
            // never enters this note's record.
            if (ItemNFeComEstoqueDaOrigem(i.valorEm(l, cEVenda).comoTexto(), geraEsNota))
                continue;
            const qint64 produto = i.valorEm(l, cProduto).comoInteiro();
            const double qtd = i.valorEm(l, cQtd).comoReal();
            // Rows of the same product and grade add up: quantities 2 and 3 give one entry of 5,
            // and if 4 were recorded, only 1 is left to move.
            atual[ChaveProdutoGrade(produto, i.valorEm(l, cGrade).comoInteiro())] += qtd;
            const qint64 lote = i.valorEm(l, cLote).comoInteiro();
            // An item without a lot counts in the product balance only. The product is overwritten
            // on each row, so a lot is taken to belong to a single product.
            if (lote > 0) {
                lotes[lote].Produto = produto;
                lotes[lote].Qtd += qtd;
            }
        }
    }

    auto& tr = d->dados.Transacao();
    // Read before EmUmNivel opens its own level; it only changes the log text, not who commits.
    const bool dono = tr.nivel() == 0;
    LogPasso(kNFe, kBaixar,
             QStringLiteral("nota ") + numero
                 + (dono ? QString() : QStringLiteral(" | dentro de transacao ja aberta: quem a abriu commita")));
    int produtos = 0, movidosLotes = 0;
    try {
        db::EmUmNivel(tr, [&] {
            for (const TMovimentoDoGravar& m : MovimentosDoGravar(FSnapshotEstoque, atual, mov)) {
                const QString direcao(m.Direcao);
                DMEstoque->AtualizaEstoque(m.Produto, m.Quantidade, 0, direcao, QStringLiteral("R"), true);
                DMEstoque->AtualizaGrade(m.Produto, m.Grade, m.Quantidade, direcao, Currency(), true);
                DMEstoque->AtualizaComposicao(m.Produto, m.Quantidade, 0, direcao, QStringLiteral("R"), true);
                ++produtos;
            }
            TItensEstornoNFe registro;
            for (const auto& [chave, qtd] : atual) {
                // Splits the key back at the bar, "10|2" into product 10 and grade 2, so it
                // depends on the format ChaveProdutoGrade builds.
                const int barra = chave.indexOf(u'|');
                registro.push_back(
                    {chave.left(barra).toLongLong(), chave.mid(barra + 1).toLongLong(), qtd, {}, {}, nota, 0});
            }
            // Stores the full current quantities, not the differences just moved, and does so even
            // when nothing moved.
            DMEstoque->GravarBaixadoNFe(nota, registro);

            TBaixadoPorLote registrados;
            // The recorded lots have to be read before GravarLotesBaixadosNFe replaces them at the
            // end of this block.
            for (const TItemEstornoNFe& l : DMEstoque->LotesBaixadosDaNFe(nota)) {
                registrados[l.Lote].Produto = l.Produto;
                registrados[l.Lote].Qtd += l.Qtd;
            }
            for (const TMovimentoDoGravar& m : MovimentosDosLotes(registrados, lotes, mov)) {
                DMEstoque->AtualizaLote(m.Produto, m.Lote, m.Quantidade, QString(m.Direcao), true);
                LogInfo(kNFe, QStringLiteral("saldo do lote"),
                        QString::asprintf("nota %s | lote %lld produto %lld | %.4f -> %.4f", qPrintable(numero),
                                          static_cast<long long>(m.Lote), static_cast<long long>(m.Produto),
                                          m.Registrado, m.Atual));
                ++movidosLotes;
            }
            TItensEstornoNFe registroLotes;
            for (const auto& [lote, l] : lotes)
                registroLotes.push_back({l.Produto, 0, l.Qtd, {}, {}, nota, lote});
            DMEstoque->GravarLotesBaixadosNFe(nota, registroLotes);
        });
    } catch (const std::exception& erro) {
        // Logged and passed on, so the caller learns that the stock was not updated.
        LogErro(kNFe, kBaixar, QStringLiteral("nota ") + numero + QStringLiteral(": ") + MensagemDaExcecao(erro));
        throw;
    }
    LogInfo(
        kNFe, QStringLiteral("estoque da nota"),
        QStringLiteral("nota %1: %2 produto(s) movido(s), %3 no registro do que o Gravar baixou, %4 lote(s) movido(s)")
            .arg(numero)
            .arg(produtos)
            .arg(atual.size())
            .arg(movidosLotes));
    // The snapshot still holds the record from before this save, so it is loaded again to match
    // the new one.
    CarregarBaixado();
}

} // namespace kalvo
