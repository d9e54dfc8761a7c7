/*
 * Lists the cash accounts that can be opened, explains why none can, and opens one for the
 * session's operator. AbrirCaixaDoOperador checks the choice and the change fund, draws a batch
 * number, and then updates the account and writes its movement in one GravarAtomico call. The list
 * may be out of date by the time of the click, so the update itself decides whether the account is
 * still free. The session fields in Dados change only after that write has succeeded. Dados must
 * exist before the queries or the opening run.
 */
#include "register/cash/uAberturaDoCaixa.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "register/cash/uLivroCaixa.h"

#include <algorithm>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// The account went to another terminal between the list and the click.
struct ContaTomada : Exception {
    ContaTomada() : Exception(QStringLiteral("conta tomada")) {}
};

// Shared by both ways of losing the account: the update that matches no row and the row locked by
// another write. The validation refusals fill in only two fields; this one also sets the third.
TRecusaDeAbertura RecusaDeContaTomada()
{
    LogAviso(kArea, QStringLiteral("abertura de caixa recusada"),
             QStringLiteral("o caixa foi aberto em outro terminal entre a lista e o clique"));
    return {QStringLiteral("Falta preencher"),
            QStringLiteral("Este caixa NAO esta mais disponivel (acabou de ser aberto em outro terminal).\r\n"
                           "Escolha outro caixa."),
            true};
}

} // namespace

// A null SITUACAO counts as closed, just like F. The update in AbrirCaixaDoOperador repeats this
// test, so the two must change together.
std::vector<TContaLivre> ContasLivres()
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("SELECT CODIGO, DESCRICAO FROM CONTAS WHERE (TIPO='S') AND ((SITUACAO IS NULL) OR "
                                  "(SITUACAO='F')) AND (ATIVO='S') ORDER BY DESCRICAO"));
    q.executar();
    std::vector<TContaLivre> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i)
        r.push_back({int(q.linha(i)[0].comoInteiro()), q.linha(i)[1].comoTexto()});
    return r;
}

std::vector<TContaEmUso> ContasEmUso()
{
    // The left join keeps an open account whose user is not found; an inner join would drop it and
    // the message would wrongly say that no account exists.
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select c.DESCRICAO, u.LOGIN from CONTAS c left join USUARIOS u on u.CODIGO = "
                                  "c.ID_USUARIO where c.TIPO = 'S' and c.SITUACAO = 'A' and c.ATIVO = 'S' order by "
                                  "c.DESCRICAO"));
    q.executar();
    std::vector<TContaEmUso> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i)
        r.push_back({q.linha(i)[0].comoTexto().trimmed(), q.linha(i)[1].comoTexto().trimmed()});
    return r;
}

// Expects that no account is free and does not check it. An empty list means there is nothing to
// open; otherwise the accounts are named, as in "CAIXA 1 (aberto por LOGIN), CAIXA 2", the second
// one having no known user.
QString MotivoSemContaLivre(const std::vector<TContaEmUso>& emUso)
{
    const QString inicio = QStringLiteral("Nenhum caixa disponivel para abertura!\r\n");
    if (emUso.empty())
        return inicio + QStringLiteral("Não há conta do tipo Subcaixa ativa e fechada: cadastre ou ative uma no cadastro "
                                       "de contas.");
    QStringList abertos;
    for (const TContaEmUso& c : emUso)
        abertos << (c.Usuario.isEmpty() ? c.Descricao : c.Descricao + QStringLiteral(" (aberto por ") + c.Usuario + u')');
    return inicio + QStringLiteral("Todos os caixas estão em uso: ") + abertos.join(QStringLiteral(", ")) +
           QStringLiteral(".\r\nCada caixa é de um operador por vez: feche-o (F2) com quem o abriu, ou cadastre outra "
                          "conta do tipo Subcaixa.");
}

// Returns a position in the list, not an account code, and -1 for an empty list. Codes 5, 2, 9
// give 1; codes 5, 9 give 0, the first by description.
int IndiceDaContaPreferida(const std::vector<TContaLivre>& contas)
{
    if (contas.empty())
        return -1;
    const auto dois = std::find_if(contas.begin(), contas.end(), [](const TContaLivre& c) { return c.Codigo == 2; });
    return dois == contas.end() ? 0 : int(dois - contas.begin());
}

// Blank text is a valid fund of zero, while unreadable or negative text gives nullopt. Test the
// optional itself, since zero is a good answer.
std::optional<Currency> LerFundoDeTroco(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return Currency();
    const auto v = TentarLerValorBR(t);
    if (!v || *v < Currency())
        return std::nullopt;
    return v;
}

// Returns nullopt when the account was opened and a refusal when the operator can choose or type
// again; other failures leave as an exception.
std::optional<TRecusaDeAbertura> AbrirCaixaDoOperador(int conta, const QString& fundo,
                                                      const std::vector<TContaLivre>& lista)
{
    const auto escolhida =
        std::find_if(lista.begin(), lista.end(), [conta](const TContaLivre& c) { return c.Codigo == conta; });
    // Checks against the list the caller passed in, without reading the database again; the update
    // below catches an account taken since.
    if (conta <= 0 || escolhida == lista.end())
        return TRecusaDeAbertura{QStringLiteral("Falta preencher"), QStringLiteral("Selecione um caixa valido!")};
    const auto valor = LerFundoDeTroco(fundo);
    if (!valor)
        return TRecusaDeAbertura{QStringLiteral("Falta preencher"),
                                 QStringLiteral("Informe o fundo de troco com um valor válido.")};
    try {
        const TEmpresaDoCaixa empresa = LerEmpresaDoCaixa();
        // The account plan is required only with a fund above zero, because only then is a book
        // entry written. This exception passes through the outer handler, so it is logged and gets
        // the general prefix.
        if (*valor > Currency() && empresa.PlanoAbertura == 0)
            throw Exception(QStringLiteral("Informe o plano de contas da abertura de caixa em Configurações > Central "
                                           "de Configurações > Financeiro > Planos de contas e caixa."));
        // Drawn outside the write: a number of a failed attempt is never used again.
        const int lote = int(db::LerValor(Dados->Transacao(),
                                          QStringLiteral("SELECT GEN_ID(GEN_LOTE_CAIXA, 1) FROM RDB$DATABASE"))
                                 .comoInteiro());
        Dados->ComitarConexao();
        try {
            // An exception leaving this block abandons the opening as a whole, so the account is
            // not left open without its movement.
            Dados->GravarAtomico(QStringLiteral("abertura do caixa %1 lote %2").arg(conta).arg(lote), [&] {
                // When two terminals try the same account, the free test in the WHERE clause lets
                // only one change it; the later one matches no row.
                db::Consulta u(Dados->Transacao(),
                               QStringLiteral("UPDATE CONTAS SET DATA_ABERTURA=CURRENT_DATE, SITUACAO='A', LOTE=:LOTE, "
                                              "ID_USUARIO=:ID WHERE CODIGO=:COD AND ((SITUACAO IS NULL) OR "
                                              "(SITUACAO='F'))"));
                u.param(QStringLiteral("LOTE"), lote)
                    .param(QStringLiteral("ID"), Dados->idUsuario)
                    .param(QStringLiteral("COD"), conta);
                u.executar();
                if (u.linhasAfetadas() == 0)
                    throw ContaTomada{};
                // The movement is written even for a zero fund, the book entry only for a positive
                // one. Batch 57 with 100.00 gives both, the entry keyed ABRE.57. Note that the
                // amount comes before the zero here and after it in the book entry.
                GravarMovimentoDoCaixa({conta, lote, QStringLiteral("ABERTURA DE CAIXA "), *valor, Currency()});
                if (*valor > Currency())
                    GravarNoLivroCaixa({QStringLiteral("ABRE.%1").arg(lote),
                                        QStringLiteral("ABERTURA DE CAIXA -") + escolhida->Descricao, Currency(),
                                        *valor, empresa.PlanoAbertura});
            });
        } catch (const ContaTomada&) {
            // Caught inside the outer try, so a lost race becomes a refusal and is not logged as a
            // failed opening.
            return RecusaDeContaTomada();
        } catch (const db::ErroBanco& e) {
            // The other terminal's update holds or changed the row inside its own write.
            if (e.eh(db::TipoErroBanco::RegistroTravado))
                return RecusaDeContaTomada();
            // Any other database error goes on to the outer handler.
            throw;
        }
        // Assigned after the write has returned, so a failed opening leaves the session's previous
        // batch and account in place.
        Dados->Lote = lote;
        Dados->idCaixa = conta;
        // The log writes the fund with a point: 100,00 becomes 100.00.
        LogInfo(kArea, QStringLiteral("caixa aberto"),
                QStringLiteral("caixa %1 | lote %2 | fundo de troco %3 | usuario %4")
                    .arg(conta)
                    .arg(lote)
                    .arg(FormatFloatBR(QStringLiteral("0.00"), *valor).replace(u',', u'.'))
                    .arg(Dados->idUsuario));
        return std::nullopt;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("falha ao abrir o caixa"),
                QStringLiteral("caixa %1 | %2").arg(conta).arg(MensagemDaExcecao(e)));
        // Callers get a plain Exception with the cause in its text, whatever type was caught, so
        // they cannot tell causes apart by type.
        throw Exception(QStringLiteral("Erro ao abrir caixa!\r") + MensagemDaExcecao(e));
    }
}

} // namespace kalvo
