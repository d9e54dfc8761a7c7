// Serial numbers of products: registering, deleting, releasing and returning them, and the
// operator texts of the database's serial rules.

#include "catalogue/uSerieProduto.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <functional>

namespace kalvo {

namespace {

const QString kSerie = QStringLiteral("Serie");

// The left join keeps a serial that no sale item holds, and its VENDA is then 0. The text ends in
// a blank because each reader appends its own where clause.
const QString kSelectInfo = QStringLiteral(
    "select s.CODIGO, s.ID_PRODUTO, s.NUMERO_SERIE, s.SITUACAO, s.DOC_SAIDA, coalesce(v.FKVENDA, 0) VENDA "
    "from PRODUTO_SERIAL s left join VENDAS_DETALHE v on v.CODIGO = s.FK_VENDA_ITEM ");

// Reads by position, so the order here must follow the select list of kSelectInfo. A found row
// never gives ssNaoCadastrada; that status therefore means that no row was read.
void LerInfo(const db::Consulta& q, TInfoSerie& aInfo)
{
    aInfo.Codigo = q.campo(0).comoInteiro();
    aInfo.Produto = q.campo(1).comoInteiro();
    aInfo.Numero = q.campo(2).comoTexto();
    aInfo.Situacao = TSerieProduto::SituacaoDaLetra(q.campo(3).comoTexto());
    aInfo.DocSaida = q.campo(4).comoTexto();
    aInfo.Venda = q.campo(5).comoInteiro();
}

// Runs the write in a transaction of its own when the caller holds none; inside the caller's
// it neither commits nor undoes.
void NaPropriaTransacao(const std::function<void()>& aGravar)
{
    db::Transacao& tr = Dados->Transacao();
    // The active state alone decides who owns the transaction. A write that fails inside the
    // caller's one just throws, and undoing it is left to the caller.
    if (tr.ativa()) {
        aGravar();
        return;
    }
    tr.iniciar();
    try {
        aGravar();
        tr.commit();
    } catch (...) {
        // Ended before the rethrow; a transaction left active would make the next call here take
        // it for a caller's and not commit.
        tr.rollback();
        throw;
    }
}

// Does not start or commit anything itself. The row count tells the return methods whether the
// conditions in their where clause still held.
qint64 Executar(const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    db::Consulta q(Dados->Transacao(), sql);
    ligar(q);
    q.executar();
    return q.linhasAfetadas();
}

// The engine's own text too: the data module may have replaced the message for the operator.
QString TextoDoErro(const std::exception& E)
{
    QString t = MensagemDe(E);
    if (const auto* b = dynamic_cast<const db::ErroBanco*>(&E))
        t += u'\n' + b->textoDoMotor();
    // Upper case, so the callers can search for constraint and exception names without caring how
    // the engine wrote them.
    return t.toUpper();
}

} // namespace

// A blank is not written when met but only remembered, and goes out as one space before the next
// visible character. Blanks at the end are never followed by one, so they vanish: "  ab \t 12 "
// gives "AB 12".
QString TSerieProduto::Normalizar(const QString& aTexto)
{
    QString r;
    r.reserve(aTexto.size());
    bool branco = false;
    for (QChar c : aTexto) {
        if (c.unicode() < 32 || c == u' ') {
            // Stays false while nothing has been written, which drops the leading blanks.
            branco = !r.isEmpty();
            continue;
        }
        if (branco)
            r += u' ';
        branco = false;
        r += c;
    }
    return r.toUpper();
}

QString TSerieProduto::Validar(const QString& aTexto)
{
    const QString n = Normalizar(aTexto);
    if (n.isEmpty())
        return QStringLiteral("Informe o número de série.");
    // The length is taken after normalising: 65 typed characters of which 8 are surplus blanks
    // count as 57 and pass.
    if (n.size() > kTamanhoMaximo)
        return QStringLiteral("O número de série tem %1 caracteres; o limite é %2.").arg(n.size()).arg(kTamanhoMaximo);
    return {};
}

QString TSerieProduto::TextoSituacao(TSituacaoSerie aSituacao)
{
    switch (aSituacao) {
    case ssDisponivel:
        return QStringLiteral("disponível");
    case ssVendida:
        return QStringLiteral("vendida");
    case ssGarantia:
        return QStringLiteral("em garantia ou avaria");
    default:
        return QStringLiteral("não cadastrada");
    }
}

TSituacaoSerie TSerieProduto::SituacaoDaLetra(const QString& aLetra)
{
    const QString l = aLetra.trimmed();
    if (l == QLatin1String("V"))
        return ssVendida;
    if (l == QLatin1String("G"))
        return ssGarantia;
    // An empty status counts as available, in step with the coalesce(SITUACAO, 'D') of the SQL
    // below.
    return ssDisponivel;
}

// A code of 0 or less is answered without a query. Otherwise only an "S", after trimming, turns
// serial control on.
bool TSerieProduto::ProdutoControlaSerie(qint64 aProduto)
{
    if (aProduto <= 0)
        return false;
    return db::LerValor(Dados->Transacao(), QStringLiteral("select SERIAL from PRODUTO where CODIGO = :P"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("P"), aProduto); })
               .comoTexto()
               .trimmed()
           == QLatin1String("S");
}

void TSerieProduto::Localizar(qint64 aProduto, const QString& aTexto, TInfoSerie& aInfo)
{
    aInfo = TInfoSerie();
    const QString n = Normalizar(aTexto);
    db::Consulta q(Dados->Transacao(), kSelectInfo + QStringLiteral("where s.ID_PRODUTO = :P and s.NUMERO_SERIE = :N"));
    q.param(QStringLiteral("P"), aProduto).param(QStringLiteral("N"), n);
    q.executar();
    if (!q.vazia())
        LerInfo(q, aInfo);
    // Set after the row is read, so that a search without a result still hands back the normalised
    // number and the product. Success must therefore be judged by Codigo or Situacao, not by
    // Numero.
    aInfo.Numero = n;
    aInfo.Produto = aProduto;
}

void TSerieProduto::LerPorCodigo(qint64 aCodigo, TInfoSerie& aInfo)
{
    aInfo = TInfoSerie();
    db::Consulta q(Dados->Transacao(), kSelectInfo + QStringLiteral("where s.CODIGO = :C"));
    q.param(QStringLiteral("C"), aCodigo);
    q.executar();
    if (!q.vazia())
        LerInfo(q, aInfo);
}

int TSerieProduto::ContarDisponiveis(qint64 aProduto)
{
    // A null status is counted as available too; without the coalesce such rows would drop out of
    // the count.
    return int(db::LerValor(Dados->Transacao(),
                            QStringLiteral("select count(*) from PRODUTO_SERIAL where ID_PRODUTO = :P "
                                           "and coalesce(SITUACAO, 'D') = 'D'"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("P"), aProduto); })
                   .comoInteiro());
}

QString TSerieProduto::NumeroDoItemVenda(qint64 aItem)
{
    if (aItem <= 0)
        return {};
    // Goes through the item's own ID_SERIAL and not the serial's FK_VENDA_ITEM, which a return for
    // resale sets to null. The number can thus still be shown for an item already returned.
    return db::LerValor(Dados->TransacaoLeitura(),
                        QStringLiteral("select s.NUMERO_SERIE from VENDAS_DETALHE v "
                                       "join PRODUTO_SERIAL s on s.CODIGO = v.ID_SERIAL where v.CODIGO = :I"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("I"), aItem); })
        .comoTexto()
        .left(kTamanhoMaximo);
}

// The serial recorded on the sale item, whatever that serial's present status is. Callers treat 0
// or less as an item without serial.
qint64 TSerieProduto::SerialDoItem(qint64 aItem)
{
    return db::LerValor(Dados->Transacao(), QStringLiteral("select ID_SERIAL from VENDAS_DETALHE where CODIGO = :I"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("I"), aItem); })
        .comoInteiro();
}

// Checks in three steps: the text itself, then a lookup that can name the present status, then the
// unique constraint at the insert. The lookup alone is not enough, because another terminal may
// insert between it and the write.
qint64 TSerieProduto::Cadastrar(qint64 aProduto, const QString& aTexto, qint64 aCompra)
{
    if (const QString erro = Validar(aTexto); !erro.isEmpty())
        throw Exception(erro);
    TInfoSerie info;
    Localizar(aProduto, aTexto, info);
    const QString n = info.Numero;
    if (info.Situacao != ssNaoCadastrada)
        throw Exception(
            QStringLiteral("A série %1 já está cadastrada neste produto (%2).").arg(n, TextoSituacao(info.Situacao)));
    qint64 codigo = 0;
    try {
        // The lambda captures by reference, so the generated code is still there for the log and
        // the return value once the transaction is done.
        NaPropriaTransacao([&] {
            codigo = Dados->ProximoCodigoGerador(QStringLiteral("PRODUTO_SERIAL"), QStringLiteral("CODIGO"),
                                                 QStringLiteral("GEN_PRODUTO_SERIAL"));
            Executar(
                QStringLiteral("insert into PRODUTO_SERIAL (CODIGO, ID_PRODUTO, NUMERO_SERIE, SITUACAO, DATA_ENTRADA, "
                               "FK_COMPRA, FK_USUARIO) values (:C, :P, :N, 'D', current_date, :COMPRA, :U)"),
                [&](db::Consulta& q) {
                    q.param(QStringLiteral("C"), codigo)
                        .param(QStringLiteral("P"), aProduto)
                        .param(QStringLiteral("N"), n);
                    // No purchase is stored as null and not as 0: the empty QVariant stands for
                    // any aCompra of 0 or less.
                    q.param(QStringLiteral("COMPRA"), aCompra > 0 ? QVariant(aCompra) : QVariant());
                    q.param(QStringLiteral("U"), Dados->idUsuario);
                });
        });
    } catch (const std::exception& e) {
        // Logged before the error is translated, so the log keeps the original message while the
        // operator gets the plain one.
        LogErro(kSerie, QStringLiteral("cadastro recusado"),
                QStringLiteral("produto %1 serie %2: %3").arg(aProduto).arg(n, MensagemDe(e)));
        // Another terminal registered the same number meanwhile.
        if (TextoDoErro(e).contains(QLatin1String("UQ_PRODUTO_SERIAL_NUMERO")))
            throw Exception(QStringLiteral("A série %1 já está cadastrada neste produto.").arg(n));
        // Any other failure goes on with its own type and text.
        throw;
    }
    LogInfo(kSerie, QStringLiteral("serie cadastrada"),
            QStringLiteral("produto %1 serie %2 codigo %3%4")
                .arg(aProduto)
                .arg(n)
                .arg(codigo)
                .arg(aCompra > 0 ? QStringLiteral(" compra %1").arg(aCompra) : QString()));
    return codigo;
}

// An unknown code returns quietly, so deleting twice is no error. A serial that is sold or under
// warranty is refused, and so is an available one that a sale item still refers to.
void TSerieProduto::Excluir(qint64 aCodigo)
{
    TInfoSerie info;
    LerPorCodigo(aCodigo, info);
    if (info.Situacao == ssNaoCadastrada)
        return;
    if (info.Situacao != ssDisponivel)
        throw Exception(QStringLiteral("A série %1 está %2 e não pode ser excluída.")
                            .arg(info.Numero, TextoSituacao(info.Situacao)));
    // The history of a sale keeps pointing at it, even after a return made it available again.
    const qint64 vendas =
        db::LerValor(Dados->Transacao(), QStringLiteral("select count(*) from VENDAS_DETALHE where ID_SERIAL = :C"),
                     [&](db::Consulta& q) { q.param(QStringLiteral("C"), aCodigo); })
            .comoInteiro();
    if (vendas > 0)
        throw Exception(QStringLiteral("A série %1 já passou por venda e fica no histórico: ela não pode ser excluída.")
                            .arg(info.Numero));
    NaPropriaTransacao([&] {
        // The status is tested again in the delete itself, as the row was read earlier, outside
        // this statement; one that is no longer available does not match.
        Executar(QStringLiteral("delete from PRODUTO_SERIAL where CODIGO = :C and coalesce(SITUACAO, 'D') = 'D'"),
                 [&](db::Consulta& q) { q.param(QStringLiteral("C"), aCodigo); });
    });
    LogInfo(kSerie, QStringLiteral("serie excluida"),
            QStringLiteral("produto %1 serie %2 codigo %3").arg(info.Produto).arg(info.Numero).arg(aCodigo));
}

void TSerieProduto::LiberarDaGarantia(qint64 aCodigo)
{
    TInfoSerie info;
    LerPorCodigo(aCodigo, info);
    // An unknown code is refused here as well, unlike in Excluir, since ssNaoCadastrada is not
    // ssGarantia.
    if (info.Situacao != ssGarantia)
        throw Exception(
            QStringLiteral("A série %1 está %2: só a que voltou como avaria ou garantia é liberada para venda.")
                .arg(info.Numero, TextoSituacao(info.Situacao)));
    NaPropriaTransacao([&] {
        // The item link, document and date are cleared along with the status. The link matters
        // most: DesfazerDevolucao accepts an available serial only when FK_VENDA_ITEM is null.
        Executar(QStringLiteral("update PRODUTO_SERIAL set SITUACAO = 'D', FK_VENDA_ITEM = null, DOC_SAIDA = null, "
                                "DATA_BAIXA = null where CODIGO = :C and SITUACAO = 'G'"),
                 [&](db::Consulta& q) { q.param(QStringLiteral("C"), aCodigo); });
    });
    LogInfo(kSerie, QStringLiteral("serie liberada da garantia"),
            QStringLiteral("produto %1 serie %2").arg(info.Produto).arg(info.Numero));
}

// Writes without NaPropriaTransacao, so the caller must hold the transaction and commit it
// together with the rest of the return. The update matches only while the serial is sold by this
// very item. Example: serial 7 is returned from item 10 and sold again on item 20; a second return
// of item 10 finds FK_VENDA_ITEM 20, changes nothing and only logs a warning.
void TSerieProduto::LiberarDoItem(qint64 aItem, bool aAvariada)
{
    const qint64 s = SerialDoItem(aItem);
    if (s <= 0)
        return;
    // Damaged keeps the link to the item, so the return can be undone.
    const QString sql =
        aAvariada ? QStringLiteral(
            "update PRODUTO_SERIAL set SITUACAO = 'G' where CODIGO = :C and FK_VENDA_ITEM = :I and SITUACAO = 'V'")
                  : QStringLiteral("update PRODUTO_SERIAL set SITUACAO = 'D', FK_VENDA_ITEM = null, DOC_SAIDA = null, "
                                   "DATA_BAIXA = null where CODIGO = :C and FK_VENDA_ITEM = :I and SITUACAO = 'V'");
    const qint64 n =
        Executar(sql, [&](db::Consulta& q) { q.param(QStringLiteral("C"), s).param(QStringLiteral("I"), aItem); });
    if (n > 0)
        LogInfo(kSerie, QStringLiteral("serie devolvida"),
                QStringLiteral("item %1 serie %2 %3")
                    .arg(aItem)
                    .arg(s)
                    .arg(aAvariada ? QStringLiteral("avariada/garantia") : QStringLiteral("revenda")));
    else
        LogAviso(kSerie, QStringLiteral("devolucao sem serie para voltar"),
                 QStringLiteral("item %1 serie %2: nao estava vendida por este item").arg(aItem).arg(s));
}

// Accepts exactly the two states LiberarDoItem leaves behind: available with no item link, or "G"
// still linked to this item. In all other cases it throws, so the caller's undo cannot go on with
// a serial that belongs elsewhere. Like the return, it runs in the caller's transaction.
void TSerieProduto::DesfazerDevolucao(qint64 aItem)
{
    const qint64 s = SerialDoItem(aItem);
    if (s <= 0)
        return;
    // A damaged serial kept its DATA_BAIXA and coalesce preserves it; one returned for resale had
    // it cleared and gets the current date. DOC_SAIDA is built again from the item's sale, so an
    // item of sale 345 gives "VENDA 345".
    const qint64 n = Executar(
        QStringLiteral("update PRODUTO_SERIAL set SITUACAO = 'V', FK_VENDA_ITEM = :I, "
                       "DATA_BAIXA = coalesce(DATA_BAIXA, current_date), "
                       "DOC_SAIDA = 'VENDA ' || coalesce((select FKVENDA from VENDAS_DETALHE where CODIGO = :I), 0) "
                       "where CODIGO = :C and ((coalesce(SITUACAO, 'D') = 'D' and FK_VENDA_ITEM is null) "
                       "or (SITUACAO = 'G' and FK_VENDA_ITEM = :I))"),
        [&](db::Consulta& q) { q.param(QStringLiteral("C"), s).param(QStringLiteral("I"), aItem); });
    if (n > 0) {
        LogInfo(kSerie, QStringLiteral("devolucao da serie desfeita"),
                QStringLiteral("item %1 serie %2").arg(aItem).arg(s));
        return;
    }
    // The update has already failed to match; this read serves only to explain why, in the log and
    // in the message.
    TInfoSerie info;
    LerPorCodigo(s, info);
    LogAviso(kSerie, QStringLiteral("estorno da devolucao barrado pela serie"),
             QStringLiteral("item %1 serie %2 %3 %4")
                 .arg(aItem)
                 .arg(info.Numero, TextoSituacao(info.Situacao), info.DocSaida));
    // Sold again and the sale known: the operator is told which sale to cancel first. Without a
    // sale number the general text below is used.
    if (info.Situacao == ssVendida && info.Venda > 0)
        throw Exception(
            QStringLiteral("A série %1 foi vendida de novo depois da devolução (venda %2). Cancele essa venda "
                           "antes de estornar a devolução.")
                .arg(info.Numero)
                .arg(info.Venda));
    throw Exception(QStringLiteral("A série %1 não está mais livre para voltar à venda de origem (%2).")
                        .arg(info.Numero, TextoSituacao(info.Situacao)));
}

// Recognises the serial rules by the names of the database exception and objects in the error
// text. Renaming one of them in the database without changing it here would make its errors pass
// as ordinary ones.
bool TSerieProduto::EhErroDeSerie(const std::exception& E)
{
    const QString t = TextoDoErro(E);
    return t.contains(QLatin1String("SERIE_INDISPONIVEL")) || t.contains(QLatin1String("VENDAS_DETALHE_INSERE_SERIAL"))
           || t.contains(QLatin1String("VENDAS_DETALHE_SERIAL_SITUACAO"));
}

// Call it only after EhErroDeSerie has said true: whatever is not SERIE_INDISPONIVEL gets the text
// about another till selling the same serial, even an unrelated error.
QString TSerieProduto::MensagemDoErro(const std::exception& E)
{
    if (TextoDoErro(E).contains(QLatin1String("SERIE_INDISPONIVEL")))
        return QStringLiteral("Esta série não está disponível: outra venda já a levou, ou ela não é deste produto. "
                              "Escolha outra série.");
    return QStringLiteral("Outro caixa está vendendo esta mesma série neste instante. Escolha outra série ou tente de "
                          "novo em alguns segundos.");
}

} // namespace kalvo
