// Rules of the finance datasets: accounts, payables and receivables with their settlements,
// the customer's account, payment forms, the chart of accounts and the cash movements.

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uDadosRegrasAreas.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <utility>

namespace kalvo::regras {

namespace {

using db::ConjuntoDados;

// A master's settlements follow it: reopened whenever it opens.
void ReabrirComOMestre(db::ConsultaDados& mestre, db::ConsultaDados& detalhe)
{
    // The settlements are tied to the master's CODIGO.
    detalhe.definirMestre(&mestre, {QStringLiteral("CODIGO")});
    // This assignment takes the master's depoisDeAbrir, so a later assignment to it would end the
    // reopening. The detail is captured by reference and must live as long as the master can open.
    mestre.depoisDeAbrir = [&detalhe](ConjuntoDados&) {
        detalhe.fechar();
        detalhe.abrir();
    };
}

// A transfer enters together with its mirror on the other account (never one without the other).
void GravarComOEspelho(TDados& d, TConjuntosDados& c, const std::function<void()>& gravar, bool inclusao)
{
    auto& q = c.qryCaixa;
    try {
        // Both saves run inside this one level, so a failure in the mirror also interrupts the
        // movement that was just saved.
        db::EmUmNivel(d.Transacao(), [&] {
            gravar();
            // Only a newly inserted movement with TRANSFERENCIA equal to 1 gets a mirror. Editing
            // a transfer later saves that row alone and leaves its mirror as it was.
            if (!inclusao || q.campo(QStringLiteral("TRANSFERENCIA")).comoInteiro() != 1)
                return;
            auto& m = c.qryTransf;
            m.fechar();
            m.abrir();
            m.acrescentar();
            auto v = [&q](const char* coluna) { return q.campo(QString::fromLatin1(coluna)).valor(); };
            // The amounts change sides: a SAIDA of 100 on the first account becomes an ENTRADA of
            // 100 on the other.
            const Currency entrada = q.campo(QStringLiteral("SAIDA")).comoMoeda();
            const Currency saida = q.campo(QStringLiteral("ENTRADA")).comoMoeda();
            Definir(m, "CODIGO", d.Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")));
            Definir(m, "EMISSAO", QDate::currentDate());
            // Reads the code of the original movement, which is certain to be set only because
            // gravar() has already run. Movement 57 gives the document TRF.57.
            Definir(m, "DOC", QVariant(QStringLiteral("TRF.") + v("CODIGO").comoTexto()));
            // Zero stays as the plan when no company is open; otherwise the tests below replace
            // it.
            Definir(m, "FKPLANO", 0);
            // The accounts are crossed as well: the mirror belongs to FK_CONTA1 of the original,
            // and its own FK_CONTA1 points back to the original's FKCONTA.
            m.campo(QStringLiteral("FKCONTA")).definir(v("FK_CONTA1"));
            Definir(m, "HISTORICO", QVariant(T("TRANSFERENCIA P/ CAIXA Nº") + v("FKCONTA").comoTexto()));
            m.campo(QStringLiteral("ENTRADA")).definirMoeda(entrada);
            m.campo(QStringLiteral("SAIDA")).definirMoeda(saida);
            Definir(m, "SALDO", 0);
            m.campo(QStringLiteral("FK_CONTA1")).definir(v("FKCONTA"));
            Definir(m, "BLOQUEADO", T("S"));
            m.campo(QStringLiteral("FKVENDA")).definir(v("FKVENDA"));
            const auto& e = d.qryEmpresa();
            const bool temEmpresa = e.ativo() && !e.vazio();
            // The plan follows the mirror's side, not the original's. An original SAIDA of 100
            // makes entrada 100 here, so the mirror takes ID_PLANO_TRANSFERENCIA_C. If both
            // amounts were positive, the second test would prevail.
            if (temEmpresa && saida > Currency())
                m.campo(QStringLiteral("FKPLANO")).definir(e.campo(QStringLiteral("ID_PLANO_TRANSFERENCIA_D")).valor());
            if (temEmpresa && entrada > Currency())
                m.campo(QStringLiteral("FKPLANO")).definir(e.campo(QStringLiteral("ID_PLANO_TRANSFERENCIA_C")).valor());
            // The mirror carries the same mark, but it is saved through qryTransf. The wrapper is
            // set on qryCaixa, so this save does not ask for another mirror.
            Definir(m, "TRANSFERENCIA", 1);
            m.gravar();
        });
    } catch (...) {
        // Drops the half-filled mirror so that qryTransf is not left in edit, then passes the
        // error on so the caller learns that the save failed.
        if (c.qryTransf.editando())
            c.qryTransf.cancelar();
        throw;
    }
}

} // namespace

void Financeiro(TDados& d, TConjuntosDados& c)
{
    const auto commit = Comitar(d);

    c.qryContas.adicionarCalculado(QStringLiteral("VIRTUAL_SITUACAO"), db::TipoCampo::Texto, 20);
    // A SITUACAO other than A or F shows an empty text.
    c.qryContas.aoCalcularCampos = [](ConjuntoDados& q) {
        const QString s = q.campo(QStringLiteral("SITUACAO")).comoTexto();
        q.campo(QStringLiteral("VIRTUAL_SITUACAO"))
            .definir(QVariant(s == QLatin1String("A") ? QStringLiteral("ABERTO")
                              : s == QLatin1String("F") ? QStringLiteral("FECHADO") : QString()));
    };

    ReabrirComOMestre(c.qryCP, c.qryCPPagamento);
    c.qryCP.depoisDeGravar = commit;
    ReabrirComOMestre(c.qryCR, c.qryCRRecebimento);
    c.qryCR.depoisDeGravar = commit;

    c.qryFichaCliente.depoisDeGravar = commit;
    c.qryFichaCliente.depoisDeExcluir = commit;
    c.qryCC.antesDeGravar = NumerarAoIncluir(d, "PESSOA_CONTA");

    // Fills only nulls, on insertion and on editing alike. A null PARCELAS becomes 1, while a 0
    // typed by the user stays 0.
    c.qryFPG.antesDeGravar = [](ConjuntoDados& q) {
        const std::pair<const char*, int> nulos[] = {{"INTERVALO", 0}, {"PARCELAS", 1}, {"DIAS", 0}};
        for (const auto& [coluna, valor] : nulos)
            if (q.campo(QString::fromLatin1(coluna)).nulo())
                Definir(q, coluna, valor);
    };
    c.qryFPG.depoisDeGravar = commit;

    c.qryPlano.depoisDeGravar = commit;

    c.qryCaixa.aoNovoRegistro = [](ConjuntoDados& q) { Definir(q, "DT_CADASTRO", QDate::currentDate()); };
    c.qryCaixa.antesDeGravar = NumerarAoIncluir(d, "CAIXA");
    // The wrapper does not commit by itself; that is left to depoisDeGravar below.
    c.qryCaixa.envolverGravacao = [&d, &c](const std::function<void()>& gravar, bool inclusao) {
        GravarComOEspelho(d, c, gravar, inclusao);
    };
    c.qryCaixa.depoisDeGravar = commit;
}

} // namespace kalvo::regras
