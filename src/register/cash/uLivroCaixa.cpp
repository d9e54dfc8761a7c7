/*
 * Writes single rows for the cash register into two books, the store's ledger and the shift's own
 * movements. Both writers append to a dataset, fill its columns, post and return the CODIGO it
 * then holds. Neither starts or commits a transaction, so the caller's atomic write must surround
 * them.
 */
#include "register/cash/uLivroCaixa.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "register/cash/uCaixaDaTela.h"

#include <QDate>
#include <QTime>

namespace kalvo {

// All three codes stay 0 when the company has no row.
TEmpresaDoCaixa LerEmpresaDoCaixa()
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select CODIGO, ID_CAIXA_GERAL, ID_PLANO_ABERTURA from EMPRESA where CODIGO = :E"));
    q.param(QStringLiteral("E"), Dados->idEmpresa);
    q.executar();
    TEmpresaDoCaixa e;
    if (q.vazia())
        return e;
    e.Codigo = int(q.campo(0).comoInteiro());
    e.CaixaGeral = int(q.campo(1).comoInteiro());
    e.PlanoAbertura = int(q.campo(2).comoInteiro());
    return e;
}

qint64 GravarNoLivroCaixa(const TLinhaDoLivroCaixa& linha)
{
    const TEmpresaDoCaixa e = LerEmpresaDoCaixa();
    auto& q = Dados->Conjuntos().qryCaixa;
    q.fechar();
    q.param(QStringLiteral("CONTA"), -1); // opened empty: only the new row is wanted
    q.abrir();
    q.acrescentar();
    try {
        auto def = [&q](const char* coluna, const QVariant& v) { q.campo(QString::fromLatin1(coluna)).definir(v); };
        def("EMISSAO", QDate::currentDate());
        def("DT_CADASTRO", QDate::currentDate());
        def("HORA_EMISSAO", QTime::currentTime());
        def("EMPRESA", e.Codigo);
        def("DOC", linha.Doc);
        def("HISTORICO", linha.Historico);
        q.campo(QStringLiteral("ENTRADA")).definirMoeda(linha.Entrada);
        q.campo(QStringLiteral("SAIDA")).definirMoeda(linha.Saida);
        def("ID_USUARIO", Dados->idUsuario);
        def("FKPLANO", linha.Plano);
        def("FKCONTA", linha.Conta > 0 ? linha.Conta : e.CaixaGeral);
        // "VA" keeps the row out of the shift summary's ledger part, which reads only 'OS' rows.
        def("TIPO_MOVIMENTO", QStringLiteral("VA"));
        def("FKVENDA", 0);
        def("TRANSFERENCIA", 0);
        // Zero is taken as a given form; only a negative Fpg falls back to the "D" form.
        def("FPG", linha.Fpg >= 0 ? linha.Fpg : Dados->buscafpg(QStringLiteral("D")));
        if (linha.Turno > 0)
            def("ID_SUBCAIXA", linha.Turno);
        q.gravar();
    } catch (...) {
        // qryCaixa belongs to the data module and outlives this call, so a failed insert must not
        // leave it in edit state for its next user. The error still goes on to the caller.
        if (q.editando())
            q.cancelar();
        throw;
    }
    return q.campo(QStringLiteral("CODIGO")).comoInteiro();
}

qint64 GravarMovimentoDoCaixa(const TMovimentoDoCaixa& m)
{
    const auto q = CriarMovimentosDoCaixa(Dados->Transacao());
    q->param(QStringLiteral("lote"), m.Lote).param(QStringLiteral("id"), m.Conta);
    q->abrir();
    q->acrescentar();
    auto def = [&q](const char* coluna, const QVariant& v) { q->campo(QString::fromLatin1(coluna)).definir(v); };
    def("ID_CONTA_CAIXA", m.Conta);
    def("ID_USUARIO", Dados->idUsuario);
    def("HISTORICO", m.Historico);
    def("DATA", QDate::currentDate());
    def("HORA", QTime::currentTime());
    q->campo(QStringLiteral("ENTRADA")).definirMoeda(m.Entrada);
    q->campo(QStringLiteral("SAIDA")).definirMoeda(m.Saida);
    // The summary finds supplies and withdrawals by this zero together with LOTE and ID_USUARIO; a
    // sale code here would take the row out of those parts.
    def("FKVENDA", 0);
    def("LOTE", m.Lote);
    q->gravar();
    return q->campo(QStringLiteral("CODIGO")).comoInteiro();
}

} // namespace kalvo
