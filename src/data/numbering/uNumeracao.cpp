// Keys of new rows: the column's maximum plus one, a generator kept above the table, the
// copy's own key blocks, and the blocks reserved on the server for a consultation copy.

#include "data/module/uDados.h"
#include "data/module/uNomesSql.h"
#include "data/localmode/uPoliticaLocal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

namespace kalvo {

namespace {
// Hands out the key for a new row by one of several routes: a key service, the block of keys set
// aside for the local copy, a database generator, or the column's maximum plus one. Numerador
// chooses among the service, the block and the maximum. The invoice methods try their generator
// first and turn to Numerador when it throws, while CodigoContasMovimento has only the block and
// the generator. A key is returned before its row exists, so inserting the row is left to the
// caller.
const QString kBanco = QStringLiteral("Banco");
} // namespace

// `where` is a column name, not a condition. With "N" the maximum covers the whole table; with "S"
// it covers the rows whose `where` column equals `Valor`, so the result is unique only within that
// group. The service, the copy's block and the reserve are considered for "N" alone.
qint64 TDados::Numerador(const QString& Tabela, const QString& Campo, const QString& filtra, const QString& where,
                         const QString& Valor)
{
    const QString modo = filtra.trimmed().toUpper();
    if (modo != QStringLiteral("N") && modo != QStringLiteral("S"))
        throw Exception(QStringLiteral("Numerador: filtro \"%1\" inválido (use N ou S).").arg(filtra));
    // Names go into the text: pattern first, before any statement.
    const QString tabela = NomeSqlConferido(Tabela.trimmed(), QStringLiteral("tabela"));
    const QString campo = NomeSqlConferido(Campo.trimmed(), QStringLiteral("coluna"));
    const QString filtro = modo == QStringLiteral("S") ? NomeSqlConferido(where.trimmed(), QStringLiteral("coluna")) : QString();
    const bool inteira = modo == QStringLiteral("N");
    const bool reservada = inteira && IndiceDaReserva(tabela, campo) >= 0;

    // The service comes before the copy's block, so a reserved column never reaches the block
    // while a service is registered.
    if (reservada && ServicoDeChavesRegistrado())
        return ProximaChaveDoServico(tabela);
    // NomeSqlConferido has already put `campo` in upper case, so the plain comparison is enough. A
    // table outside the policy, or one whose Faixa is 0, goes on to the maximum below.
    if (inteira && g_.ModoLocal->NaCopia() && campo == QStringLiteral("CODIGO")) {
        const int i = IndiceDaTabelaLocal(tabela);
        if (i >= 0 && PoliticaLocal()[size_t(i)].Faixa > 0)
            return CodigoNaFaixaDaCopia(i);
    }
    db::Transacao& tr = Transacao();
    if (reservada)
        return MaiorComReserva(Conexao(), &tr, tabela, campo) + 1;

    const QString t = TabelaCitada(tr, tabela);
    const QString c = ColunaCitada(tr, tabela, campo);
    QString sql = QStringLiteral("select max(%1) from %2").arg(c, t);
    if (!inteira)
        sql += QStringLiteral(" where %1 = :VALOR").arg(ColunaCitada(tr, tabela, filtro));
    const db::Valor maior = db::LerValor(tr, sql, [&](db::Consulta& q) {
        if (!inteira)
            q.param(QStringLiteral("VALOR"), Valor);
    });
    // max() over no rows is null, so the first key is 1; a highest key of 41 gives 42. Nothing is
    // reserved here: until the new row is inserted, another call returns the same key.
    return maior.nulo() ? 1 : maior.comoInteiro() + 1;
}

// The result lies above InicioDoBloco and at most at FimDoBloco, or the call throws. `posicao` is
// an index into PoliticaLocal(), and both callers check that the entry has a Faixa above 0.
qint64 TDados::CodigoNaFaixaDaCopia(int posicao)
{
    const auto& politica = PoliticaLocal();
    if (posicao < 0 || size_t(posicao) >= politica.size())
        throw Exception(QStringLiteral("CodigoNaFaixaDaCopia: posição %1 fora da política da cópia.").arg(posicao));
    const TTabelaLocal& e = politica[size_t(posicao)];
    const qint64 inicio = InicioDoBloco(e.Faixa);
    const qint64 fim = FimDoBloco(e.Faixa);
    qint64 chave = 0;
    if (!e.Gerador.isEmpty()) {
        chave = ProximoCodigoGerador(e.Nome, QStringLiteral("CODIGO"), e.Gerador);
    } else {
        db::Transacao& tr = Transacao();
        const QString t = TabelaCitada(tr, e.Nome);
        const QString c = ColunaCitada(tr, e.Nome, QStringLiteral("CODIGO"));
        // The limits keep keys from outside the block out of the maximum; one higher key from
        // elsewhere would otherwise push the copy out of its own range.
        const db::Valor maior =
            db::LerValor(tr, QStringLiteral("select max(%1) from %2 where %1 between :INICIO and :FIM").arg(c, t),
                         [&](db::Consulta& q) { q.param(QStringLiteral("INICIO"), inicio).param(QStringLiteral("FIM"), fim); });
        // For a block from 1000 to 2000, no rows give 1001 and a highest key of 1500 gives 1501.
        // The start itself is not issued.
        chave = maior.nulo() ? inicio + 1 : maior.comoInteiro() + 1;
    }
    // Covers both routes: the generator may stand outside the block, and a full block gives the
    // end plus one, such as 2001 for an end of 2000.
    if (!(inicio < chave && chave <= fim))
        throw Exception(QStringLiteral("O código novo de %1 (%2) saiu da faixa da cópia deste caixa. Chame o suporte.")
                            .arg(e.Nome)
                            .arg(chave));
    return chave;
}

// Draws one value and, in the same round trip, looks for the highest key at or above it. If there
// is one, the generator is moved past it. Generator steps are not undone by a rollback, so
// abandoned keys leave gaps.
qint64 TDados::ProximoCodigoGerador(const QString& aTabela, const QString& aCampo, const QString& aGerador)
{
    // Every name passes the pattern before the catalogue is asked.
    NomeSqlConferido(aTabela.trimmed(), QStringLiteral("tabela"));
    NomeSqlConferido(aCampo.trimmed(), QStringLiteral("coluna"));
    NomeSqlConferido(aGerador.trimmed(), QStringLiteral("gerador"));
    db::Transacao& tr = Transacao();
    const QString t = TabelaCitada(tr, aTabela.trimmed());
    const QString c = ColunaCitada(tr, aTabela.trimmed(), aCampo.trimmed());
    const QString g = GeradorCitado(tr, aGerador.trimmed());
    // Raw text: :NOVO and :MAIOR belong to the block, not to the program.
    db::Consulta q(tr,
                   QStringLiteral("EXECUTE BLOCK RETURNS (NOVO BIGINT, MAIOR BIGINT) AS BEGIN NOVO = GEN_ID(%1, 1); "
                                  "SELECT MAX(%2) FROM %3 WHERE %2 >= :NOVO INTO :MAIOR; SUSPEND; END")
                       .arg(g, c, t),
                   db::Consulta::Modo::Bruto);
    q.executar();
    const qint64 novo = q.campo(QStringLiteral("NOVO")).comoInteiro();
    const qint64 maior = q.campo(QStringLiteral("MAIOR")).comoInteiro(); // null: none at or above
    if (maior < novo)
        return novo;
    // With 50 drawn and 80 as the highest key, the step is 31 and the generator lands on 81. If
    // another session draws in between, the result is only higher, still above the maximum.
    db::Consulta salto(tr, QStringLiteral("SELECT GEN_ID(%1, CAST(:PASSO AS BIGINT)) AS NOVO FROM RDB$DATABASE").arg(g));
    salto.param(QStringLiteral("PASSO"), maior - novo + 1);
    salto.executar();
    const qint64 r = salto.campo(0).comoInteiro();
    LogAviso(kBanco, QStringLiteral("gerador ressincronizado"),
             QStringLiteral("%1 estava atras de MAX(%2.%3) = %4; proximo codigo %5")
                 .arg(aGerador.trimmed().toUpper(), aTabela.trimmed().toUpper(), aCampo.trimmed().toUpper())
                 .arg(maior)
                 .arg(r));
    return r;
}

qint64 TDados::CodigoNFCe(const QString& aTabela)
{
    const QString gerador = aTabela.trimmed().compare(QStringLiteral("NFCE_MASTER"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("GEN_NFCE_MASTER")
        : QStringLiteral("GEN_NFCE_DETALHE");
    // A failure of the generator route, a missing generator included, is logged and the key comes
    // from Numerador, which may still use the service or the copy's block before the maximum.
    try {
        return ProximoCodigoGerador(aTabela, QStringLiteral("CODIGO"), gerador);
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("gerador da NFC-e indisponivel, numerando por MAX+1"),
                gerador + QStringLiteral(": ") + MensagemDe(e));
    }
    return Numerador(aTabela, QStringLiteral("CODIGO"), QStringLiteral("N"));
}

qint64 TDados::CodigoNFe(const QString& aTabela)
{
    static const QStringList tabelas{QStringLiteral("NFE_MASTER"), QStringLiteral("NFE_DETALHE"),
                                     QStringLiteral("NFE_FATURA"), QStringLiteral("NFE_REFERENCIA"),
                                     QStringLiteral("NFE_CARTA")};
    const QString t = aTabela.trimmed().toUpper();
    // The generator's name is built from the table's, NFE_FATURA giving GEN_NFE_FATURA, so the
    // list is the gate. It stands outside the try so that an unlisted table throws instead of
    // falling back to Numerador.
    if (!tabelas.contains(t))
        throw Exception(QStringLiteral("CodigoNFe: a tabela %1 nao e numerada por gerador.").arg(aTabela));
    const QString gerador = QStringLiteral("GEN_") + t;
    try {
        return ProximoCodigoGerador(t, QStringLiteral("CODIGO"), gerador);
    } catch (const std::exception& e) {
        LogErro(kBanco, QStringLiteral("gerador da NF-e indisponivel, numerando por MAX+1"),
                gerador + QStringLiteral(": ") + MensagemDe(e));
    }
    return Numerador(t, QStringLiteral("CODIGO"), QStringLiteral("N"));
}

// Unlike the invoice methods, this one has no fallback to the maximum: a generator failure reaches
// the caller.
qint64 TDados::CodigoContasMovimento()
{
    if (g_.ModoLocal->NaCopia()) {
        const int i = IndiceDaTabelaLocal(QStringLiteral("CONTAS_MOVIMENTO"));
        if (i >= 0 && PoliticaLocal()[size_t(i)].Faixa > 0)
            return CodigoNaFaixaDaCopia(i);
    }
    return ProximoCodigoGerador(QStringLiteral("CONTAS_MOVIMENTO"), QStringLiteral("CODIGO"),
                                QStringLiteral("GEN_CONTAS_MOVIMENTO_ID"));
}

} // namespace kalvo
