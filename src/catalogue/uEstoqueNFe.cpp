// What an NF-e moved (per product and size/colour, and per lot), and giving it back when the note
// is deleted, refused or cancelled, in either stock regime of the NF-e.

#include "catalogue/uDMEstoque.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <cmath>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");
const QString kEstornoLog = QStringLiteral("estorno do estoque da NF-e");
// Quantities closer to zero than this count as no movement. In doubles, 0.1 + 0.2 - 0.3 leaves
// about 0.00000000000000006, and such a remainder must not become a stock row.
constexpr double kQuaseZero = 0.000001;

// A closed or empty set, or a missing column, reads as empty text, which RegimeEstoqueNFe takes as
// "not S". Missing settings therefore end in reNenhum, not in an error.
QString TextoDoConjunto(db::ConsultaDados& q, const char* coluna)
{
    if (!q.ativo() || q.vazio())
        return {};
    const db::Campo* c = q.acharCampo(QString::fromLatin1(coluna));
    return c ? c->comoTexto().trimmed() : QString();
}

// Read again on each call from the sets the data module holds. ItensNFeParaEstorno shapes its list
// by this answer and EstornarItensNFe picks the path by it, so the switches must stay the same
// between the two calls.
TRegimeEstoqueNFe RegimeEmVigor()
{
    return RegimeEstoqueNFe(TextoDoConjunto(Dados->qryConfig(), "GERA_FI_ES"),
                            TextoDoConjunto(Dados->qryEmpresa(), "BAIXAR_ESTOQUE_NFE"));
}

QString TextoDoBancoDesatualizado()
{
    return QStringLiteral(
        "Este banco ainda não foi atualizado para a versão do sistema, e o estoque da NF-e não pode ser "
        "movimentado.\nFeche e abra o Tarvela para atualizar o banco. Se a mensagem continuar, veja "
        "Configurações > Comandos > Estado do Banco e chame o suporte.");
}

// True once the table is there; otherwise logs and raises the operator's text.
void ExigirTabela(bool& aAchada, const char* aTabela, const char* aMensagem, const char* aMigracao)
{
    // Only success is remembered. While the table is missing the flag stays false, so each call
    // looks again and raises again.
    if (aAchada)
        return;
    const qint64 n =
        db::LerValor(Dados->Transacao(),
                     QStringLiteral("select count(*) from RDB$RELATIONS where trim(RDB$RELATION_NAME) = :T"),
                     [&](db::Consulta& q) { q.param(QStringLiteral("T"), QString::fromLatin1(aTabela)); })
            .comoInteiro();
    if (n == 0) {
        // The log receives the technical cause, with the table and the migration; the exception
        // carries only the text for the operator.
        LogErro(kNFe, QString::fromLatin1(aMensagem),
                QStringLiteral("tabela %1 nao existe: migracao %2 pendente ou com erro")
                    .arg(QLatin1String(aTabela), QLatin1String(aMigracao)));
        throw Exception(TextoDoBancoDesatualizado());
    }
    aAchada = true;
}

QString Codigo(const TItensEstornoNFe& aItens)
{
    // Needs a non-empty list, since front() on an empty vector is undefined; EstornarItensNFe
    // turns empty lists away first. The first item speaks for all, so a list must belong to a
    // single note.
    return QString::number(aItens.front().Nota);
}

} // namespace

TRegimeEstoqueNFe RegimeEstoqueNFe(const QString& aGeraFiES, const QString& aBaixarEstoqueNFe)
{
    // GERA_FI_ES is tested first, so it wins when both switches are "S" and the same note is not
    // moved in two ways. Only a capital "S" counts, apart from blanks around it.
    if (aGeraFiES.trimmed() == QLatin1String("S"))
        return reGeraFiES;
    if (aBaixarEstoqueNFe.trimmed() == QLatin1String("S"))
        return reGravar;
    return reNenhum;
}

bool ItemNFeComEstoqueDaOrigem(const QString& aEVenda, const QString& aGeraES)
{
    // Both conditions are needed: "S" with "N" gives true, while "S" with "S" gives false, and so
    // does an empty text on either side.
    return aEVenda.trimmed() == QLatin1String("S") && aGeraES.trimmed() == QLatin1String("N");
}

void TDMEstoque::ExigirTabelaEstoqueBaixado()
{
    ExigirTabela(FTemEstoqueBaixado, "NFE_ESTOQUE_BAIXADO", "registro do estoque da NF-e ausente", "20261002_02");
}

void TDMEstoque::ExigirTabelaLoteBaixado()
{
    ExigirTabela(FTemLoteBaixado, "NFE_LOTE_BAIXADO", "registro do lote da NF-e ausente", "20261014_10");
}

TItensEstornoNFe TDMEstoque::BaixadoDaNFe(qint64 aNota)
{
    // Comes before the query so that a database lacking the table gives the operator's text and
    // not an SQL error.
    ExigirTabelaEstoqueBaixado();
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select ID_PRODUTO, FK_GRADE, QTD from NFE_ESTOQUE_BAIXADO where FKNFE = :N"));
    q.param(QStringLiteral("N"), aNota);
    q.executar();
    // Fields are filled by position, so a change in the order of TItemEstornoNFe must be followed
    // here. The closing 0 is the lot, and it marks the row as a product row for EstornarDoGravar.
    TItensEstornoNFe r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), {}, {}, aNota, 0});
    return r;
}

TItensEstornoNFe TDMEstoque::LotesBaixadosDaNFe(qint64 aNota)
{
    ExigirTabelaLoteBaixado();
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select FK_LOTE, ID_PRODUTO, QTD from NFE_LOTE_BAIXADO where FKNFE = :N"));
    q.param(QStringLiteral("N"), aNota);
    q.executar();
    // FK_LOTE is column 0 but goes to the last field, and the size/colour stays 0. A lot above
    // zero is what later sends the row to the lot balance instead of the product balance.
    TItensEstornoNFe r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(1).comoInteiro(), 0, q.campo(2).comoReal(), {}, {}, aNota, q.campo(0).comoInteiro()});
    return r;
}

void TDMEstoque::GravarBaixadoNFe(qint64 aNota, const TItensEstornoNFe& aBaixado)
{
    // Nothing commits here: the caller's unit of work holds the record and the movements together.
    ExigirTabelaEstoqueBaixado();
    // The record is replaced whole. Deleting first means that saving the same list twice leaves
    // one copy, and that an empty list simply clears the note.
    db::Consulta apagar(Dados->Transacao(), QStringLiteral("delete from NFE_ESTOQUE_BAIXADO where FKNFE = :N"));
    apagar.param(QStringLiteral("N"), aNota);
    apagar.executar();
    db::Consulta inserir(
        Dados->Transacao(),
        QStringLiteral("insert into NFE_ESTOQUE_BAIXADO (FKNFE, ID_PRODUTO, FK_GRADE, QTD) values (:N, :P, :G, :Q)"));
    for (const TItemEstornoNFe& i : aBaixado) {
        if (std::fabs(i.Qtd) < kQuaseZero)
            continue;
        inserir.param(QStringLiteral("N"), aNota)
            .param(QStringLiteral("P"), i.Produto)
            .param(QStringLiteral("G"), i.Grade);
        inserir.param(QStringLiteral("Q"), QVariant(i.Qtd));
        inserir.executar();
    }
}

void TDMEstoque::GravarLotesBaixadosNFe(qint64 aNota, const TItensEstornoNFe& aBaixado)
{
    ExigirTabelaLoteBaixado();
    db::Consulta apagar(Dados->Transacao(), QStringLiteral("delete from NFE_LOTE_BAIXADO where FKNFE = :N"));
    apagar.param(QStringLiteral("N"), aNota);
    apagar.executar();
    db::Consulta inserir(
        Dados->Transacao(),
        QStringLiteral("insert into NFE_LOTE_BAIXADO (FKNFE, FK_LOTE, ID_PRODUTO, QTD) values (:N, :L, :P, :Q)"));
    for (const TItemEstornoNFe& i : aBaixado) {
        // A row without a lot must not be stored: read back with lot 0, it would pass for a
        // product row and move the product balance as well.
        if (i.Lote < 1 || std::fabs(i.Qtd) < kQuaseZero)
            continue;
        inserir.param(QStringLiteral("N"), aNota)
            .param(QStringLiteral("L"), i.Lote)
            .param(QStringLiteral("P"), i.Produto);
        inserir.param(QStringLiteral("Q"), QVariant(i.Qtd));
        inserir.executar();
    }
}

TItensEstornoNFe TDMEstoque::ItensNFeParaEstorno(qint64 aNota)
{
    // The record tells what really moved, whatever the items say now. Three units in a lot can
    // appear twice, as a product row of 3 and a lot row of 3, one for each balance, so the list
    // must not be summed.
    if (RegimeEmVigor() == reGravar) {
        TItensEstornoNFe r = BaixadoDaNFe(aNota);
        const TItensEstornoNFe lotes = LotesBaixadosDaNFe(aNota);
        r.insert(r.end(), lotes.begin(), lotes.end());
        return r;
    }
    // This path also serves reNenhum, where EstornarItensNFe then moves nothing. It reads the
    // items themselves: once they are deleted the list comes back empty and there is nothing to
    // give back.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select d.ID_PRODUTO, d.FK_GRADE, d.QTD, d.EVENDA, d.FK_LOTE, m.GERA_ES GERA_ES_NOTA "
                                  "from NFE_DETALHE d join NFE_MASTER m on m.CODIGO = d.FKNFE where d.FKNFE = :N"));
    q.param(QStringLiteral("N"), aNota);
    q.executar();
    TItensEstornoNFe r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), q.campo(2).comoReal(), q.campo(3).comoTexto(),
                     q.campo(5).comoTexto(), aNota, q.campo(4).comoInteiro()});
    return r;
}

void TDMEstoque::EstornarItensNFe(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota, qint64 aFkVenda)
{
    // A note of a sale never moved stock itself: the sale did.
    if (aFkVenda > 0 || aItens.empty())
        return;
    switch (RegimeEmVigor()) {
    case reGeraFiES:
        EstornarGeraFiES(aItens, aMovimentoDaNota);
        break;
    case reGravar:
        EstornarDoGravar(aItens, aMovimentoDaNota);
        break;
    case reNenhum:
        break;
    }
}

void TDMEstoque::EstornarGeraFiES(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota)
{
    const QString codigo = Codigo(aItens);
    // Stricter than EstornarDoGravar: the whole text must be "S" or "E" after trimming and
    // upper-casing. "SAIDA" is refused here, though its first letter would do there.
    const QString mov = aMovimentoDaNota.trimmed().toUpper();
    if (mov != QLatin1String("S") && mov != QLatin1String("E")) {
        LogInfo(kNFe, kEstornoLog,
                QStringLiteral("codigo da nota %1: MOVIMENTO \"%2\" -- o BeforePost nao moveu estoque, nada volta")
                    .arg(codigo, aMovimentoDaNota));
        return;
    }
    // An exit note gives back by adding, an entry note by subtracting. Its own unit of work when
    // the caller holds none: a retry after a failure never gives stock back twice.
    const double sinal = mov == QLatin1String("S") ? 1.0 : -1.0;
    int devolvidos = 0;
    try {
        db::EmUmNivel(Dados->Transacao(), [&] {
            for (const TItemEstornoNFe& i : aItens) {
                if (i.EVenda.trimmed() == QLatin1String("S"))
                    continue;
                // For an exit of 4, sinal is 1 and both calls receive 4; for an entry of 4 both
                // receive -4. Product and lot share the sign and the unit of work, so they move
                // together or not at all.
                Dados->AtualizaEstoque(sinal * i.Qtd, i.Produto);
                MoverLoteComoEstoque(i.Produto, i.Lote, sinal * i.Qtd);
                ++devolvidos;
            }
        });
    } catch (const std::exception& e) {
        LogErro(kNFe, kEstornoLog, QStringLiteral("codigo da nota %1 (GERA_FI_ES): %2").arg(codigo, MensagemDe(e)));
        throw;
    }
    LogInfo(
        kNFe, kEstornoLog,
        QStringLiteral("codigo da nota %1 (GERA_FI_ES, movimento %2): %3 de %4 item(ns) devolvido(s); o resto veio de "
                       "outro documento (EVENDA = S) e nunca baixou")
            .arg(codigo, mov)
            .arg(devolvidos)
            .arg(aItens.size()));
}

void TDMEstoque::EstornarDoGravar(const TItensEstornoNFe& aItens, const QString& aMovimentoDaNota)
{
    const qint64 nota = aItens.front().Nota;
    const QString codigo = Codigo(aItens);
    // What gives back is the opposite of the note's movement; an unknown one counts as an exit.
    const QString mov = aMovimentoDaNota.trimmed().toUpper().left(1);
    // Only the first letter counts: "Entrada" becomes "E" and is given back with "S", while
    // "SAIDA" or a blank text is given back with "E".
    const QString volta = mov == QLatin1String("E") ? QStringLiteral("S") : QStringLiteral("E");
    // Must be read before EmUmNivel starts, while it still tells whether the caller had a
    // transaction open. It serves the log only.
    const bool naDeQuemChamou = Dados->Conexao().emTransacao();
    int produtos = 0;
    try {
        db::EmUmNivel(Dados->Transacao(), [&] {
            for (const TItemEstornoNFe& i : aItens) {
                if (std::fabs(i.Qtd) < kQuaseZero)
                    continue;
                // The lot record moves the lot balance, the product record the product balance.
                if (i.Lote > 0) {
                    // The final true keeps each movement uncommitted: a commit at this point would
                    // fix part of the reversal before the rest had run.
                    AtualizaLote(i.Produto, i.Lote, i.Qtd, volta, true);
                    continue;
                }
                AtualizaEstoque(i.Produto, i.Qtd, 0, volta, QStringLiteral("R"), true);
                AtualizaGrade(i.Produto, i.Grade, i.Qtd, volta, Currency(), true);
                AtualizaComposicao(i.Produto, i.Qtd, 0, volta, QStringLiteral("R"), true);
                // Lot rows left the loop earlier, so the log counts product rows only.
                ++produtos;
            }
            // Clearing both records in the same unit as the movements prevents a second reversal:
            // ItensNFeParaEstorno then finds no rows. If a movement fails, the records survive
            // with the balances they describe.
            GravarBaixadoNFe(nota, {});
            GravarLotesBaixadosNFe(nota, {});
        });
    } catch (const std::exception& e) {
        // Lists the whole input, near-zero rows included, because after a failure none of it has
        // been given back.
        QString lista;
        for (const TItemEstornoNFe& i : aItens)
            lista += QStringLiteral(" | produto %1 grade %2 lote %3 qtd %4")
                         .arg(i.Produto)
                         .arg(i.Grade)
                         .arg(i.Lote)
                         .arg(i.Qtd, 0, 'f', 4);
        LogErro(kNFe, kEstornoLog,
                QStringLiteral("codigo da nota %1: %2 | NAO devolvido").arg(codigo, MensagemDe(e)) + lista);
        throw;
    }
    LogInfo(
        kNFe, kEstornoLog,
        QStringLiteral("codigo da nota %1: devolvido o que o Gravar baixou (%2 produto(s))").arg(codigo).arg(produtos)
            + (naDeQuemChamou ? QStringLiteral(" | na transacao de quem chamou") : QString()));
}

} // namespace kalvo
