// Receivable, bank-slip and help services of the data module.

#include "data/services/uServicosFinanceiros.h"

#include "base/Currency.h"
#include "data/services/uConjuntosDados.h"
#include "data/module/uDados.h"
#include "data/services/uServicosDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "log/uLogOperacao.h"

#include <QDate>
#include <cmath>

namespace kalvo {

namespace {

// Zero, negative and large counts also fall back to 2, so a caller cannot cut to whole units
// through Truncar.
int CasasDoCorte(int casas) { return casas == 1 || casas == 3 || casas == 4 ? casas : 2; }

} // namespace

// Due on the 10th with a grace of 5, the 15th still gives 0 and the 16th gives 6, not 1.
int DiasAtraso(const QDate& vencimento, const QDate& hoje, int carencia)
{
    if (!vencimento.isValid() || !hoje.isValid())
        return 0;
    // The grace only decides whether interest applies; then every day since the due date counts.
    if (hoje > vencimento.addDays(carencia))
        return int(vencimento.daysTo(hoje));
    return 0;
}

Currency Truncar(Currency valor, int casas) { return valor.Arredondado(CasasDoCorte(casas), arTruncar); }

double Truncar(double valor, int casas)
{
    casas = CasasDoCorte(casas);
    if (!std::isfinite(valor))
        return 0;
    const double p = std::pow(10.0, casas);
    // Through 15 significant digits of text, so 1.15 x 100 is 115 and not 114.99999...
    bool ok = false;
    const double escalado = QString::number(valor * p, 'g', 15).toDouble(&ok);
    // A finite value can still overflow to infinity when multiplied by p, so the scaled number is
    // tested again.
    if (!ok || !std::isfinite(escalado))
        return 0;
    // trunc goes towards zero on both sides: at two decimals 1.159 gives 1.15 and -1.159 gives
    // -1.15.
    return std::trunc(escalado) / p;
}

int TDados::DiasAtraso(const QDate& DataVencimento, const QDate& DataAtual, int Carencia)
{
    return kalvo::DiasAtraso(DataVencimento, DataAtual, Carencia);
}

// Works on the current row of qryCR, so the caller must be placed on the receivable. The result is
// the days overdue times the company's JUROS_DIA; the receivable's own value takes no part.
double TDados::CalculaJuros()
{
    auto& cr = Conjuntos().qryCR;
    auto& e = qryEmpresa();
    if (!cr.ativo() || cr.vazio() || !e.ativo() || e.vazio())
        return 0;
    const int dias = DiasAtraso(cr.campo(QStringLiteral("DTVENCIMENTO")).comoData(), QDate::currentDate(),
                                int(e.campo(QStringLiteral("CARENCIA_JUROS")).comoInteiro()));
    return dias * e.campo(QStringLiteral("JUROS_DIA")).comoReal();
}

Currency TDados::Truncar(Currency Valor, int casas) { return kalvo::Truncar(Valor, casas); }
double TDados::Truncar(double Valor, int casas) { return kalvo::Truncar(Valor, casas); }

// Gives "date value date value" on one line, with single spaces between. The query sets no order,
// so the instalments come as the database returns them, and a sale without any gives an empty
// text.
QString TDados::GetParcelas(qint64 Codigo)
{
    db::Consulta q(Transacao(), QStringLiteral("select DTVENCIMENTO, VALOR from CRECEBER where FK_VENDA = :VENDA"));
    q.param(QStringLiteral("VENDA"), Codigo);
    q.executar();
    QString texto;
    for (; !q.eof(); q.proximo())
        texto += u' ' + q.campo(0).comoData().toString(QStringLiteral("dd/MM/yyyy")) + u' '
            + q.campo(1).comoMoeda().ToString(2, false);
    return texto.trimmed();
}

void TDados::LimpaCaixa(qint64 Codigo)
{
    db::Consulta d(Transacao(), QStringLiteral("delete from CAIXA where FKRECEBER = :TITULO"));
    d.param(QStringLiteral("TITULO"), Codigo);
    d.executar();
    ComitarConexao();
}

// Takes the highest slip number plus one, else the company's configured start, else 1: a highest
// of 1041 gives 1042, and with no slips a NUMERO_BOLETO of 500 gives 500. Nothing is stored here,
// so the caller must write the number in the same transaction, as UpdateTipoBoleto does.
int TDados::RetornoNumeroBoleto()
{
    // The company's row is held until the caller's transaction ends, so another terminal draws
    // only after this number was stored (NBOLETO has no unique key to catch a repeat).
    db::Consulta e(Transacao(), QStringLiteral(
        "select first 1 CODIGO from EMPRESA order by case when CODIGO = :E then 0 else 1 end, CODIGO"));
    // The current company sorts first; when it has no row, the one with the lowest CODIGO takes
    // its place.
    e.param(QStringLiteral("E"), idEmpresa);
    e.executar();
    const qint64 empresa = e.vazia() ? idEmpresa : e.campo(0).comoInteiro();
    if (!e.vazia()) {
        db::Consulta t(Transacao(), QStringLiteral("select CODIGO from EMPRESA where CODIGO = :E with lock"));
        t.param(QStringLiteral("E"), empresa);
        t.executar();
    }
    // Read only once the lock is held: two terminals reading before it could see the same maximum.
    // The maximum spans the slips of all companies.
    db::Consulta m(Transacao(), QStringLiteral("select max(NBOLETO) from CRECEBER where TIPO = 'B'"));
    m.executar();
    const qint64 maior = m.campo(0).comoInteiro();
    if (maior > 0)
        return int(maior + 1);
    // The company's own billing row: each company starts its numbers where its row says.
    db::Consulta c(Transacao(), QStringLiteral("select NUMERO_BOLETO from CBR_CONFIG where ID_EMPRESA = :E"));
    c.param(QStringLiteral("E"), empresa);
    c.executar();
    const qint64 primeiro = c.vazia() ? 0 : c.campo(0).comoInteiro();
    return primeiro > 0 ? int(primeiro) : 1;
}

// A receivable without a number gets one and keeps its registration fields. One with status B gets
// a new number, and its registration fields are reset for sending again. In other states, or when
// the receivable does not exist, nothing changes.
void TDados::UpdateTipoBoleto(qint64 Codigo)
{
    auto& tr = Transacao();
    db::Consulta l(tr, QStringLiteral("select NBOLETO, REGISTRO_STATUS from CRECEBER where CODIGO = :C"));
    l.param(QStringLiteral("C"), Codigo);
    l.executar();
    if (l.vazia())
        return;
    const bool semNumero = l.campo(0).nulo();
    const bool baixado = l.campo(1).comoTexto().trimmed() == QLatin1String("B");
    if (!semNumero && !baixado)
        return; // still registered (or pending) at the bank: keeps its number
    // Noted before the first attempt: if the failure ended a transaction the caller had open, a
    // retry would store the number without the caller's earlier changes, so the error goes up
    // instead.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            // Drawing and storing share one unit, so the company lock is still held when the
            // number reaches CRECEBER.
            db::EmUmNivel(tr, [&] {
                const int numero = RetornoNumeroBoleto();
                // A missing number decides first: with status B and no number, the short update
                // runs.
                db::Consulta u(tr, semNumero
                                       ? QStringLiteral("update CRECEBER set TIPO = 'B', NBOLETO = :N where CODIGO = :C")
                                       : QStringLiteral("update CRECEBER set TIPO = 'B', NBOLETO = :N, REGISTRO_STATUS = null, "
                                                        "REMESSA = 'N', REMESSA_REENVIAR = 'S', ID_CBR_REMESSA_UUID = null "
                                                        "where CODIGO = :C"));
                u.param(QStringLiteral("N"), numero);
                u.param(QStringLiteral("C"), Codigo);
                u.executar();
            });
            break;
        } catch (const db::ErroBanco& e) {
            // The company's row changed under the wait: draw again once the other terminal is done.
            if (!e.eh(db::TipoErroBanco::RegistroTravado) || tentativa >= 5 || (naUnidadeDoChamador && !tr.ativa()))
                throw;
            LogAviso(QStringLiteral("Financeiro"), QStringLiteral("numero de boleto disputado: nova tentativa"),
                     QStringLiteral("titulo %1 | tentativa %2").arg(Codigo).arg(tentativa));
        }
    }
    ComitarConexao();
    if (!semNumero)
        LogInfo(QStringLiteral("Financeiro"), QStringLiteral("boleto baixado no banco ganhou numero novo"),
                QStringLiteral("titulo %1").arg(Codigo));
}

QString TDados::PegaNomePessoa(qint64 id)
{
    db::Consulta q(Transacao(), QStringLiteral("select RAZAO from PESSOA where CODIGO = :ID"));
    q.param(QStringLiteral("ID"), id);
    q.executar();
    return q.vazia() ? QString() : q.campo(0).comoTexto();
}

// An empty text passes too, so a caller that needs a digit must test for emptiness itself.
bool TDados::EhNumero(const QString& S) { return kalvo::EhSoNumero(S); }

QString TDados::GptGestor(const QString& Pergunta)
{
    // Firebird's containing ignores case and looks for the whole question inside REFERENCIA:
    // "caixa" finds "Abrir o CAIXA", while a question longer than the reference finds nothing. The
    // lowest CODIGO wins among several matches.
    db::Consulta q(Transacao(), QStringLiteral(
        "select first 1 RESPOSTA from GESTOR_GPT where REFERENCIA containing :PERGUNTA order by CODIGO"));
    q.param(QStringLiteral("PERGUNTA"), Pergunta);
    q.executar();
    if (q.vazia())
        return QStringLiteral("Ainda Não Tenho a resposta, mais estou trabalhando nisso.");
    return q.campo(0).comoTexto();
}

} // namespace kalvo
