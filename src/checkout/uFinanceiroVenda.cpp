/*
 * Turns the paid lines of a sale into their financial records: receivables, cash-book rows,
 * customer tab rows and the voucher total. GerarFinanceiro reads the lines, asks RotaDaLinha for
 * each destination and calls the writer or opens the dialog for it; ConferirFinanceiro later reads
 * the lines again and throws if an expected row is missing. Writers that draw a code go through
 * ComCodigoNovo, which repeats the insert on a clash. A writer commits only when no transaction
 * level was open at its start, so it can work alone or inside a caller's unit.
 */
#include "checkout/uFinanceiroVenda.h"

#include "base/Excecoes.h"
#include "checkout/uFinanceiroCartao.h"
#include "checkout/uParcelasCR.h"
#include "checkout/uRegrasFinanceiro.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "register/credit/uDevolucaoController.h"

#include <QDate>
#include <QTime>
#include <QVariant>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
// Counts the attempts in total, not the repeats: the fifth failure is passed on to the caller.
constexpr int kTentativas = 5;

// Gives an invalid QVariant when the company dataset is closed or empty, so callers must accept a
// missing value.
QVariant DaEmpresa(TDados& d, const char* coluna)
{
    const auto& e = d.qryEmpresa();
    if (!e.ativo() || e.vazio())
        return {};
    return e.campo(QString::fromLatin1(coluna)).valor().comoVariant();
}

// Anything but S, a missing company included, means cards are not booked in the cash book.
bool LancaCartaoNoCaixa(TDados& d)
{
    return DaEmpresa(d, "LANCAR_CARTAO_CR").toString().trimmed().toUpper() == QLatin1String("S");
}

// A paid line with what its form says about its finance.
struct TLinhaDoFinanceiro {
    int Forma = 0;
    QString Tipo, Geracr, Descricao;
    Currency Valor, Troco;
    int Parcelas = 1, Intervalo = 0, Dias = 0, ContaDestino = 0;
    double Taxa = 0;
    qint64 Operadora = 0; // FORMA_PAGAMENTO.FK_PESSOA: the card operator
};

// Reads all the lines into memory before the caller acts on them, so no query stays open while
// dialogs run or rows are written. The left join keeps a paid line whose form was deleted; its
// form data then comes out blank or at the defaults set here.
std::vector<TLinhaDoFinanceiro> LinhasPagas(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, QStringLiteral(
        "select vfpg.ID_FORMA, vfpg.TIPO, fpg.GERACR, fpg.DESCRICAO, coalesce(vfpg.VALOR, 0), coalesce(vfpg.TROCO, 0), "
        "fpg.PARCELAS, fpg.INTERVALO, fpg.DIAS, coalesce(fpg.TAXA, 0), coalesce(fpg.FKCONTADESTINO, 0), fpg.FK_PESSOA "
        "from VENDAS_FPG vfpg left join FORMA_PAGAMENTO fpg on fpg.CODIGO = vfpg.ID_FORMA "
        "where vfpg.VENDAS_MASTER = :V and vfpg.VALOR > 0 order by vfpg.TIPO, vfpg.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TLinhaDoFinanceiro> r;
    for (; !q.eof(); q.proximo()) {
        TLinhaDoFinanceiro l;
        l.Forma = int(q.campo(0).comoInteiro());
        l.Tipo = q.campo(1).comoTexto().trimmed().toUpper();
        l.Geracr = q.campo(2).comoTexto().trimmed().toUpper();
        l.Descricao = q.campo(3).comoTexto().trimmed();
        l.Valor = q.campo(4).comoMoeda();
        l.Troco = q.campo(5).comoMoeda();
        // A null or a count below 1 both become 1, so a line has at least one instalment.
        l.Parcelas = q.campo(6).nulo() ? 1 : int(q.campo(6).comoInteiro());
        if (l.Parcelas < 1)
            l.Parcelas = 1;
        l.Intervalo = q.campo(7).nulo() ? 0 : int(q.campo(7).comoInteiro());
        l.Dias = q.campo(8).nulo() ? 0 : int(q.campo(8).comoInteiro());
        l.Taxa = q.campo(9).comoMoeda().ToDouble();
        l.ContaDestino = int(q.campo(10).comoInteiro());
        l.Operadora = q.campo(11).nulo() ? 0 : q.campo(11).comoInteiro();
        r.push_back(l);
    }
    return r;
}

struct TCabecalho {
    qint64 Cliente = 0;
    int Vendedor = 0;
    int Empresa = 0;
};

// A missing sale throws, so GerarFinanceiro stops before it writes anything for it.
TCabecalho CabecalhoDaVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta q(tr, QStringLiteral("select ID_CLIENTE, FK_VENDEDOR, FKEMPRESA from VENDAS_MASTER where CODIGO = :V"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    return {q.campo(0).comoInteiro(), int(q.campo(1).comoInteiro()), int(q.campo(2).comoInteiro())};
}

} // namespace

// Runs inserir in a level of its own and repeats it when the error shows a code taken by another
// terminal. Since inserir may run several times, it has to draw its codes inside itself and keep
// no results between runs.
void ComCodigoNovo(TDados& d, const QString& assunto, const std::function<void()>& inserir)
{
    auto& tr = d.Transacao();
    // Must be read before EmUmNivel opens its own level, as it decides below whether the commit
    // belongs here or to the caller.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            db::EmUmNivel(tr, inserir);
            break;
        } catch (const db::ErroBanco& e) {
            // Codes are the highest plus one: a terminal holding or committing the same code
            // first makes the next draw see it (or find it free again).
            const bool tomado = e.eh(db::TipoErroBanco::ViolacaoUnica) || e.eh(db::TipoErroBanco::RegistroTravado);
            // The error is passed on when it is not a code clash, when the attempts are used up,
            // or when the caller's transaction is no longer active. In that last case a repeat
            // would write these rows apart from the rest of the caller's unit.
            if (!tomado || tentativa >= kTentativas ||
                (naUnidadeDoChamador && !tr.ativa()))
                throw;
            LogAviso(kArea, QStringLiteral("codigo tomado por outro terminal: nova tentativa"),
                     QStringLiteral("%1 | tentativa %2 | %3").arg(assunto).arg(tentativa).arg(MensagemDaExcecao(e)));
        }
    }
    // Inside a caller's unit the rows wait for the caller's commit; committing here would make
    // half of that unit permanent.
    if (!naUnidadeDoChamador)
        d.ComitarConexao();
}

void LancarFichaCliente(TDados& d, qint64 venda, qint64 cliente, Currency valor)
{
    // Read once before the insert, so a repeated attempt uses the same company.
    const QVariant empresa = DaEmpresa(d, "CODIGO");
    ComCodigoNovo(d, QStringLiteral("ficha do cliente, venda %1").arg(venda), [&] {
        db::Consulta i(d.Transacao(), QStringLiteral(
            "insert into PESSOA_CONTA (CODIGO, DATA_EMISSAO, DATA_VENCIMENTO, DOCUMENTO, HISTORICO, ENTRADA, SAIDA, "
            "FKVENDA, FKPESSOA, FKEMPRESA, BLOQUEADO) values (:CODIGO, :HOJE, :HOJE, :DOC, :HISTORICO, 0, :SAIDA, "
            ":VENDA, :PESSOA, :EMPRESA, 'S')"));
        // Issue and due date share the :HOJE parameter, so the debt falls due on the day of the
        // sale.
        i.param(QStringLiteral("CODIGO"), d.Numerador(QStringLiteral("PESSOA_CONTA"), QStringLiteral("CODIGO")))
            .param(QStringLiteral("HOJE"), QDate::currentDate())
            .param(QStringLiteral("DOC"), QString::number(venda))
            .param(QStringLiteral("HISTORICO"), QStringLiteral("REF.A VENDA Nº%1").arg(venda))
            .paramMoeda(QStringLiteral("SAIDA"), valor)
            .param(QStringLiteral("VENDA"), venda)
            .param(QStringLiteral("PESSOA"), cliente)
            .param(QStringLiteral("EMPRESA"), empresa);
        i.executar();
    });
}

// Sums the voucher lines of the whole sale instead of receiving one line's value. A repeated call
// therefore sets the same total again and does not add to it, and a sale without vouchers gets 0,
// which clears an earlier figure.
Currency LancarTroca(TDados& d, qint64 venda, qint64 cliente)
{
    auto& tr = d.Transacao();
    // Same rule as in ComCodigoNovo: the level count is taken before the level opened here.
    const bool naUnidadeDoChamador = tr.nivel() > 0;
    Currency total;
    db::EmUmNivel(tr, [&] {
        const db::Valor v = db::LerValor(tr, QStringLiteral(
            "select coalesce(sum(vfpg.VALOR), 0) from VENDAS_FPG vfpg join FORMA_PAGAMENTO f on f.CODIGO = vfpg.ID_FORMA "
            "where vfpg.VENDAS_MASTER = :V and f.GERACR = 'T'"), [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); });
        total = v.comoMoeda();
        db::Consulta u(tr, QStringLiteral("update VENDAS_MASTER set TOTAL_TROCA = :T where CODIGO = :V"));
        u.paramMoeda(QStringLiteral("T"), total).param(QStringLiteral("V"), venda);
        u.executar();
    });
    if (!naUnidadeDoChamador)
        d.ComitarConexao();
    // Audit and log come after the update, so an update that fails leaves no event behind.
    if (total > Currency()) {
        ObterAuditoria().RegistrarTroca(venda, d.idUsuario, d.Lote, total, QStringLiteral("cliente %1").arg(cliente));
        LogInfo(kArea, QStringLiteral("Venda paga com troca/vale"),
                QStringLiteral("venda %1: R$%2").arg(venda).arg(total.ToString(2)));
    }
    return total;
}

void GravarDeposito(TDados& d, const TDepositoDaLinha& p, int conta)
{
    const QVariant empresa = DaEmpresa(d, "CODIGO");
    const QVariant plano = DaEmpresa(d, "ID_PLANO_VENDA");
    // A form without a description is booked as cash: sale 120 then reads "VENDA Nº120 -
    // DINHEIRO".
    const QString descricao = p.Descricao.trimmed().isEmpty() ? QStringLiteral("DINHEIRO") : p.Descricao.trimmed();
    ComCodigoNovo(d, QStringLiteral("deposito, venda %1").arg(p.Venda), [&] {
        db::Consulta i(d.Transacao(), QStringLiteral(
            "insert into CAIXA (CODIGO, EMISSAO, HORA_EMISSAO, EMPRESA, DOC, HISTORICO, ENTRADA, SAIDA, TIPO_MOVIMENTO, "
            "ID_USUARIO, FKPLANO, FKCONTA, FKVENDA, TRANSFERENCIA, FPG, DT_CADASTRO) values (:CODIGO, :HOJE, :HORA, "
            ":EMPRESA, :DOC, :HISTORICO, :ENTRADA, 0, 'DP', :USUARIO, :PLANO, :CONTA, :VENDA, 0, :FPG, :HOJE)"));
        i.param(QStringLiteral("CODIGO"), d.Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")))
            .param(QStringLiteral("HOJE"), QDate::currentDate())
            .param(QStringLiteral("HORA"), QTime::currentTime())
            .param(QStringLiteral("EMPRESA"), empresa)
            .param(QStringLiteral("DOC"), QString::number(p.Venda))
            .param(QStringLiteral("HISTORICO"), QStringLiteral("VENDA Nº%1 - %2").arg(p.Venda).arg(descricao))
            .paramMoeda(QStringLiteral("ENTRADA"), p.Valor)
            .param(QStringLiteral("USUARIO"), d.idUsuario)
            .param(QStringLiteral("PLANO"), plano)
            .param(QStringLiteral("CONTA"), conta)
            .param(QStringLiteral("VENDA"), p.Venda)
            .param(QStringLiteral("FPG"), p.Forma);
        i.executar();
    });
}

// Each writer or dialog settles its own line, so the rows of earlier lines are already written
// when a later dialog is cancelled. The caller must look at the result and reverse the finance if
// it is false.
bool GerarFinanceiro(TDados& d, qint64 venda, const TDialogosDoFinanceiro& dialogos)
{
    auto& tr = d.Transacao();
    const TCabecalho c = CabecalhoDaVenda(tr, venda);
    const bool cartaoNoCaixa = LancaCartaoNoCaixa(d);
    bool confirmou = true;
    // A dialog the operator cancels leaves vChamaImpressao false, as the screen reads it.
    const auto abrir = [&](const auto& dialogo, const auto& dados) {
        d.vChamaImpressao = false;
        d.vChamaImpressao = dialogo && dialogo(dados);
        confirmou = confirmou && d.vChamaImpressao;
    };
    // A cancelled dialog does not stop the loop; the remaining lines are still processed.
    for (const TLinhaDoFinanceiro& l : LinhasPagas(tr, venda)) {
        const TRotaFinanceira rota = RotaDaLinha(l.Geracr, l.Tipo, cartaoNoCaixa);
        switch (rota.Destino) {
        case TDestinoFinanceiro::Nada:
            break;
        case TDestinoFinanceiro::Troca:
            LancarTroca(d, venda, c.Cliente);
            break;
        case TDestinoFinanceiro::Cheque:
        case TDestinoFinanceiro::ContasReceber: {
            TParcelamentoCR p;
            p.Venda = venda;
            p.Forma = l.Forma;
            p.Letra = rota.Letra;
            p.Valor = l.Valor;
            p.Vendedor = c.Vendedor;
            p.Parcelas = l.Parcelas;
            p.Intervalo = l.Intervalo;
            // For these letters the debt belongs to the card operator, not to the buyer. When the
            // form names no operator the title falls back to the sale's customer.
            const bool doCartao = rota.Letra == u'C' || rota.Letra == u'E';
            p.Cliente = doCartao && l.Operadora > 0 ? l.Operadora : c.Cliente;
            abrir(dialogos.Parcelas, p);
            break;
        }
        case TDestinoFinanceiro::CartaoCredito:
        case TDestinoFinanceiro::CartaoDebito: {
            TCartaoNoCaixa k;
            k.Venda = venda;
            k.Forma = l.Forma;
            k.DescricaoForma = l.Descricao;
            k.Valor = l.Valor;
            k.Credito = rota.Destino == TDestinoFinanceiro::CartaoCredito;
            k.Parcelas = l.Parcelas;
            k.Intervalo = l.Intervalo;
            k.Dias = l.Dias;
            k.Taxa = l.Taxa;
            k.ContaDestino = l.ContaDestino;
            LancarCartaoNoCaixa(d, k);
            break;
        }
        case TDestinoFinanceiro::Deposito:
            // The change went back to the customer, so only the rest is deposited: a line of 50.00
            // with 8.00 change deposits 42.00.
            abrir(dialogos.Deposito, TDepositoDaLinha{venda, l.Forma, l.Valor - l.Troco, l.Descricao});
            break;
        case TDestinoFinanceiro::FichaCliente:
            LancarFichaCliente(d, venda, c.Cliente, l.Valor);
            break;
        }
    }
    // Needed because each dialog overwrites the flag: with the first cancelled and the second
    // confirmed it would otherwise end as true.
    d.vChamaImpressao = confirmou;
    return confirmou;
}

// Looks up rows only for forms with GERACR R or C. Other lines go into the list without a lookup,
// and FaltaNoFinanceiro judges them with the same card setting that GerarFinanceiro used for
// routing. An empty text means nothing is missing.
void ConferirFinanceiro(TDados& d, qint64 venda)
{
    auto& tr = d.Transacao();
    std::vector<TLinhaConferida> linhas;
    for (const TLinhaDoFinanceiro& l : LinhasPagas(tr, venda)) {
        TLinhaConferida c;
        c.Geracr = l.Geracr;
        c.Tipo = l.Tipo;
        c.Descricao = l.Descricao;
        if (l.Geracr == QLatin1String("R")) {
            // Matched by sale and form, so titles made for another form of the same sale do not
            // count for this line.
            c.TemContasReceber = !db::LerValor(tr, QStringLiteral(
                "select first 1 FK_VENDA from CRECEBER where FK_VENDA = :VD and FPG_VENDA = :FPG"), [&](db::Consulta& q) {
                    q.param(QStringLiteral("VD"), venda).param(QStringLiteral("FPG"), l.Forma);
                }).nulo();
        } else if (l.Geracr == QLatin1String("C")) {
            // Matched by sale alone, because LancarFichaCliente stores no form in PESSOA_CONTA.
            c.TemFicha = !db::LerValor(tr, QStringLiteral("select first 1 FKVENDA from PESSOA_CONTA where FKVENDA = :VD"),
                                       [&](db::Consulta& q) { q.param(QStringLiteral("VD"), venda); }).nulo();
        }
        linhas.push_back(c);
    }
    const QString falta = FaltaNoFinanceiro(linhas, LancaCartaoNoCaixa(d));
    if (!falta.isEmpty())
        throw Exception(falta);
}

// Takes the credit in a single call for all such lines: 30.00 and 20.00 become one use of 50.00.
Currency UsarCreditoCliente(TDados& d, qint64 venda)
{
    auto& tr = d.Transacao();
    const db::Valor v = db::LerValor(tr, QStringLiteral(
        "select coalesce(sum(vfpg.VALOR), 0) from VENDAS_FPG vfpg join FORMA_PAGAMENTO f on f.CODIGO = vfpg.ID_FORMA "
        "where vfpg.VENDAS_MASTER = :V and vfpg.VALOR > 0 and coalesce(f.USA_CREDITO_CLIENTE, 'N') = 'S'"),
        [&](db::Consulta& q) { q.param(QStringLiteral("V"), venda); });
    const Currency usado = v.comoMoeda();
    // Most of the work is skipped without credit lines: neither the header is read nor the ledger
    // touched.
    if (usado <= Currency())
        return {};
    const TCabecalho c = CabecalhoDaVenda(tr, venda);
    TDevolucaoController::UtilizarCreditoCliente(c.Cliente, venda, usado, c.Empresa);
    return usado;
}

} // namespace kalvo
