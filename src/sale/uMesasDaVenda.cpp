/*
 * Opens, links, frees, counts and transfers restaurant tables, and supplies the texts shown for
 * them. The database functions work in the transaction they are given and do not commit, so the
 * caller decides when a group of changes takes effect. MESAS holds the table's state, name and
 * linked sale, while the items stay in VENDAS_DETALHE under their sale. Competing terminals are
 * kept apart by row locks and by a conditional update. A transfer moves the items first, then
 * re-totals, links the sale and changes the state of both tables.
 */
#include "sale/uMesasDaVenda.h"

#include "base/Excecoes.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "sale/uVendaKalvo.h"

namespace kalvo {

namespace {

QVariant NomeOuNulo(const QString& nome)
{
    // A blank name is stored as null, the same value that LiberarMesa leaves.
    const QString n = NomeDaMesa(nome);
    return n.isEmpty() ? QVariant() : QVariant(n);
}

bool MesaExiste(db::Transacao& tr, int mesa)
{
    return !db::LerValor(tr, QStringLiteral("select 1 from MESAS where CODIGO = :M"), [&](db::Consulta& c) {
                c.param(QStringLiteral("M"), mesa);
            }).nulo();
}

} // namespace

QString NomeDaMesa(const QString& digitado)
{
    // The second trim removes a space that the cut may leave at the end.
    return digitado.trimmed().left(kTamanhoNomeDaMesa).trimmed();
}

TAberturaDaMesa OcuparMesa(db::Transacao& tr, int mesa, const QString& nome)
{
    try {
        // The test for a free table is part of the update itself, so two terminals cannot both
        // read "free" and then both open it. A null SITUACAO counts as free.
        db::Consulta u(tr, QStringLiteral("update MESAS set SITUACAO = 'O', NOME = :NOME, INICIO = current_timestamp "
                                          "where CODIGO = :M and coalesce(SITUACAO, 'L') = 'L'"));
        u.param(QStringLiteral("NOME"), NomeOuNulo(nome)).param(QStringLiteral("M"), mesa);
        u.executar();
        if (u.linhasAfetadas() > 0)
            return TAberturaDaMesa::Aberta;
    } catch (const db::ErroBanco& e) {
        // The other terminal's update holds the row: it opened the table first.
        if (!e.eh(db::TipoErroBanco::RegistroTravado))
            throw;
        return TAberturaDaMesa::Ocupada;
    }
    // No row changed means either a table that is not free or a number that does not exist; this
    // lookup tells them apart.
    return MesaExiste(tr, mesa) ? TAberturaDaMesa::Ocupada : TAberturaDaMesa::NaoExiste;
}

void LigarVendaNaMesa(db::Transacao& tr, int mesa, qint64 venda)
{
    db::Consulta u(tr, QStringLiteral("update MESAS set FK_VENDA = :V where CODIGO = :M"));
    u.param(QStringLiteral("V"), venda).param(QStringLiteral("M"), mesa);
    u.executar();
}

void LiberarMesa(db::Transacao& tr, int mesa, bool zerarVenda)
{
    // With zerarVenda false the table is freed but FK_VENDA keeps pointing at its last sale; code
    // that reads it must also look at SITUACAO.
    db::Consulta u(
        tr, zerarVenda ? QStringLiteral("update MESAS set SITUACAO = 'L', NOME = null, FK_VENDA = 0 where CODIGO = :M")
                       : QStringLiteral("update MESAS set SITUACAO = 'L', NOME = null where CODIGO = :M"));
    u.param(QStringLiteral("M"), mesa);
    u.executar();
}

bool TotalDaMesaDesatualizado(db::Transacao& tr, qint64 venda)
{
    // Compares the stored subtotal with the sum of the sale's lines. A sale without lines sums to
    // 0, and a sale that does not exist is reported as up to date.
    db::Consulta s(tr, QStringLiteral("select coalesce(m.SUBTOTAL, 0), (select coalesce(sum(d.VALOR_ITEM), 0) "
                                      "from VENDAS_DETALHE d where d.FKVENDA = m.CODIGO) from VENDAS_MASTER m "
                                      "where m.CODIGO = :VENDA"));
    s.param(QStringLiteral("VENDA"), venda);
    s.executar();
    if (s.eof())
        return false;
    const Currency dif = (s.campo(0).comoMoeda() - s.campo(1).comoMoeda()).Abs();
    // Half a cent is the limit: 10,00 against 9,996 still counts as equal, while 10,00 against
    // 9,995 is out of date.
    return dif >= Currency::FromString(QStringLiteral("0,005"));
}

bool ReservarMesa(db::Transacao& tr, int mesa)
{
    try {
        // The lock lasts until the transaction ends, so the reservation holds only while the
        // caller keeps it open. False means either that the table does not exist or that another
        // transaction has it.
        db::Consulta s(tr, QStringLiteral("select CODIGO from MESAS where CODIGO = :M with lock"));
        s.param(QStringLiteral("M"), mesa);
        s.executar();
        return !s.eof();
    } catch (const db::ErroBanco& e) {
        if (!e.eh(db::TipoErroBanco::RegistroTravado))
            throw;
        return false;
    }
}

TContagemDasMesas ContarMesas(db::Transacao& tr)
{
    db::Consulta s(tr, QStringLiteral("select coalesce(sum(case when SITUACAO = 'O' then 1 else 0 end), 0), count(*) "
                                      "from MESAS"));
    s.executar();
    if (s.eof())
        return {};
    const int ocupadas = int(s.campo(0).comoInteiro());
    // Free tables are the total less the occupied ones, so a null or unknown SITUACAO counts as
    // free, as the header text also treats it.
    return {int(s.campo(1).comoInteiro()) - ocupadas, ocupadas};
}

QString TextoDaContagem(const TContagemDasMesas& c)
{
    return QStringLiteral("%1 livres · %2 ocupadas").arg(c.livres).arg(c.ocupadas);
}

TCabecalhoDaMesa CabecalhoDaMesa(bool temMesa, const QString& situacao, const QString& nome)
{
    if (!temMesa)
        return {false, {}, QStringLiteral("Nenhuma mesa cadastrada neste sistema.")};
    if (situacao.trimmed() != u"O")
        return {true, QStringLiteral("LIVRE"), QStringLiteral("Duplo clique na mesa para abrir  ·  Ctrl+N abre pelo número")};
    const QString quem = nome.trimmed();
    return {true, QStringLiteral("OCUPADA"),
            (quem.isEmpty() ? QStringLiteral("Lançando nesta mesa") : quem) +
                QStringLiteral("  ·  F7 fecha a conta  ·  Ctrl+B transfere")};
}

QString TextoMesaInexistente(int mesa)
{
    return QStringLiteral("Não existe mesa com o número %1.").arg(mesa);
}

QString TextoMesaJaOcupada(int mesa)
{
    return QStringLiteral("A mesa %1 já está ocupada. Clique nela na lista para continuar o pedido.").arg(mesa);
}

TVendaDaMesa UltimaVendaDaMesa(db::Transacao& tr, int mesa)
{
    // The highest CODIGO is taken whatever its situation, so a closed or cancelled sale can come
    // back; the caller has to test Aberta().
    db::Consulta s(tr, QStringLiteral("select first 1 CODIGO, coalesce(SITUACAO, '') from VENDAS_MASTER "
                                      "where FK_MESA = :M order by CODIGO desc"));
    s.param(QStringLiteral("M"), mesa);
    s.executar();
    if (s.eof())
        return {};
    return {s.campo(0).comoInteiro(), s.campo(1).comoTexto().trimmed()};
}

QString ConferirTransferencia(const QString& origem, const QString& destino, const std::function<bool(int)>& existe)
{
    const QString o = origem.trimmed(), d = destino.trimmed();
    if (o.isEmpty())
        return QStringLiteral("Informe a Mesa/Comanda de Origem!");
    if (d.isEmpty())
        return QStringLiteral("Informe a Mesa/Comanda de Destino!");
    // Equal texts are refused before any lookup. The numbers are compared again further down,
    // after both tables are known to exist.
    if (o == d)
        return QStringLiteral("Origem é igual ao Desinto!");
    bool ok = false;
    const int no = o.toInt(&ok);
    // A text that is not a number stops here, so existe is called only with a number that was
    // really read.
    if (!ok || !existe(no))
        return QStringLiteral("Mesa de Origem não Cadastrada!");
    const int nd = d.toInt(&ok);
    if (!ok || !existe(nd))
        return QStringLiteral("Mesa de Destino não Cadastrada!");
    // "07" and "7" are the same table.
    if (no == nd)
        return QStringLiteral("Origem é igual ao Desinto!");
    return {};
}

QString NomeMantidoNaTransferencia(const QString& nomeOrigem, const QString& situacaoDestino,
                                   const QString& nomeDestino)
{
    const QString destino = nomeDestino.trimmed();
    // An occupied destination keeps its name if it has one; in every other case the origin's name
    // moves along. A name left on a free destination is therefore replaced.
    return NomeDaMesa(situacaoDestino.trimmed() == u"O" && !destino.isEmpty() ? destino : nomeOrigem);
}

void GravarTransferencia(db::Transacao& tr, int origem, int destino, qint64 vendaDestino)
{
    // Both rows are locked by one select before anything is decided, so the names and states read
    // here cannot change until the transaction ends.
    db::Consulta m(tr, QStringLiteral("select CODIGO, coalesce(SITUACAO, 'L'), coalesce(NOME, '') from MESAS "
                                      "where CODIGO in (:O, :D) with lock"));
    m.param(QStringLiteral("O"), origem).param(QStringLiteral("D"), destino);
    m.executar();
    QString nomeOrigem, situacaoDestino, nomeDestino;
    bool temOrigem = false, temDestino = false;
    for (; !m.eof(); m.proximo()) {
        if (m.campo(0).comoInteiro() == origem) {
            temOrigem = true;
            nomeOrigem = m.campo(2).comoTexto();
        } else {
            // Any row that is not the origin is the destination. If both numbers are the same,
            // only the origin is found and the transfer is refused below.
            temDestino = true;
            situacaoDestino = m.campo(1).comoTexto();
            nomeDestino = m.campo(2).comoTexto();
        }
    }
    if (!temOrigem)
        throw Exception(QStringLiteral("Mesa de Origem não Cadastrada!"));
    if (!temDestino)
        throw Exception(QStringLiteral("Mesa de Destino não Cadastrada!"));

    const TVendaDaMesa venda = UltimaVendaDaMesa(tr, origem);
    // Without an open sale at the origin there are no items to move; only the name and the
    // occupied state pass to the destination.
    if (venda.Aberta()) {
        // The receiving sale must exist beforehand and differ from the origin's, since the
        // origin's sale is cancelled below and would take the items with it. This is the last
        // refusal, and nothing has been written yet.
        if (vendaDestino <= 0 || vendaDestino == venda.Codigo)
            throw Exception(QStringLiteral("A mesa %1 não tem venda aberta para receber os itens.").arg(destino));
        db::Consulta mover(
            tr, QStringLiteral("update VENDAS_DETALHE set FKVENDA = :D, FK_MESA = :MESA where FKVENDA = :G"));
        mover.param(QStringLiteral("D"), vendaDestino)
            .param(QStringLiteral("MESA"), destino)
            .param(QStringLiteral("G"), venda.Codigo);
        mover.executar();
        // The emptied sale is kept as cancelled rather than deleted, and only if it is still in
        // situation X.
        db::Consulta cancelar(
            tr, QStringLiteral("update VENDAS_MASTER set SITUACAO = 'C' where CODIGO = :G and SITUACAO = 'X'"));
        cancelar.param(QStringLiteral("G"), venda.Codigo);
        cancelar.executar();
        // The destination's own surcharge is read back so that the new totals keep it; the
        // origin's surcharge is not added. The totals must come after the move, because they are
        // summed from the lines now in the sale.
        const Currency acrescimo =
            db::LerValor(tr, QStringLiteral("select coalesce(ACRESCIMO, 0) from VENDAS_MASTER where CODIGO = :V"),
                         [&](db::Consulta& c) { c.param(QStringLiteral("V"), vendaDestino); })
                .comoMoeda();
        GravarTotaisDaVenda(tr, vendaDestino, TotaisDasLinhas(tr, vendaDestino, acrescimo));
        LigarVendaNaMesa(tr, destino, vendaDestino);
    }
    LiberarMesa(tr, origem, false);
    // INICIO is not touched, so a destination that was already occupied keeps its opening time.
    db::Consulta ocupar(tr, QStringLiteral("update MESAS set SITUACAO = 'O', NOME = :NOME where CODIGO = :D"));
    ocupar
        .param(QStringLiteral("NOME"), NomeOuNulo(NomeMantidoNaTransferencia(nomeOrigem, situacaoDestino, nomeDestino)))
        .param(QStringLiteral("D"), destino);
    ocupar.executar();
}

} // namespace kalvo
