/*
 * Settles the marked titles of one customer with a single payment. Abrir reads the titles and
 * starts the batch row, the typed-field methods keep its percentages and amounts in step, and
 * Gravar reads the marks again, spreads the payment and writes the batch, one receipt per part,
 * the titles and the cash lines in one unit. FLote is the state shared between these steps, so
 * Abrir has to run before the form edits or saves anything. The interest, discount and spreading
 * sums come from the batch rules; the code here supplies their input and stores their output.
 */
#include "people/uBaixaReceberLote.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "people/uBaixaReceber.h"
#include "people/uTituloReceber.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <algorithm>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");

// Zero and negative ids become a null of integer type, so an unset reference is stored as null and
// not as 0.
QVariant NuloSeZero(qint64 v) { return v > 0 ? QVariant(v) : QVariant(QMetaType::fromType<qint64>()); }

} // namespace

TBaixaReceberLote::TBaixaReceberLote(TDados& dados, qint64 cliente) : FDados(dados), FCliente(cliente) {}

// Serves both Abrir and Gravar, so the form and the save choose titles by the same condition. It
// filters by customer and not by company: marked titles of several companies can fall into one
// batch, and each keeps its own FKEMPRESA for its cash line.
std::vector<TTituloDoLote> TBaixaReceberLote::LerMarcados() const
{
    // A stable order, so the same marks always spread the same way.
    db::Consulta q(FDados.Transacao(), QStringLiteral(
        "select CODIGO, FKCLIENTE, FKEMPRESA, DTVENCIMENTO, VL_RESTANTE, DOC from CRECEBER "
        "where FKCLIENTE = :C and FLAG = 'S' and SITUACAO <> 'T' order by DTVENCIMENTO, CODIGO"));
    q.param(QStringLiteral("C"), FCliente);
    q.executar();
    std::vector<TTituloDoLote> r;
    // The values are given by position, so the order of the selected columns and of the fields in
    // TTituloDoLote must change together.
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoInteiro(), int(q.campo(2).comoInteiro()),
                     q.campo(3).comoData(), q.campo(4).comoMoeda(), q.campo(5).comoTexto().trimmed()});
    return r;
}

// Opening again discards everything typed so far: FLote is reset and then filled with the balance
// and default interest that AbrirLote works out from the titles, today's date, the grace days and
// the daily rate.
void TBaixaReceberLote::Abrir()
{
    FTitulos = LerMarcados();
    const TEmpresaDaBaixa e = LerEmpresaDaBaixa(FDados);
    // Kept beyond this call because JurosSomenteLeitura decides from it whether the interest
    // fields can be edited.
    FJurosDia = e.jurosDia;
    const TAberturaLote a = AbrirLote(FTitulos, QDate::currentDate(), e.carencia, e.jurosDia);
    FLote = {};
    FLote.data = QDate::currentDate();
    FLote.saldo = a.saldo;
    FLote.jurosValor = a.jurosValor;
    FLote.jurosPerc = a.jurosPerc;
}

// Interest and discount percentages both apply to the batch's balance without interest, so
// changing one does not move the other.
void TBaixaReceberLote::JurosPercDigitado() { FLote.jurosValor = ValorDoPercentual(FLote.jurosPerc, FLote.saldo); }
void TBaixaReceberLote::JurosValorDigitado()
{
    // Rounding comes first so the percentage is derived from the amount in cents that the batch
    // row stores.
    FLote.jurosValor = FLote.jurosValor.Arredondado(2);
    // The percentage is held at 0 when the sum would give a negative one; the amount itself stays
    // as typed.
    FLote.jurosPerc = std::max(0.0, PercentualDoValor(FLote.jurosValor, FLote.saldo));
}
void TBaixaReceberLote::DescontoPercDigitado()
{
    FLote.descontoValor = ValorDoPercentual(FLote.descontoPerc, FLote.saldo);
}
void TBaixaReceberLote::DescontoValorDigitado()
{
    FLote.descontoValor = FLote.descontoValor.Arredondado(2);
    FLote.descontoPerc = PercentualDoValor(FLote.descontoValor, FLote.saldo);
}

// Gravar runs this same check, so a batch the form did not check is still refused.
std::optional<TRecusa> TBaixaReceberLote::Conferir() const { return ConferirLote(FLote); }

// The steps depend on each other: the batch row comes first because each receipt stores its code,
// all receipts come before the titles are updated, and the cash lines come after that because they
// need the receipt codes. A refusal by the check raises its plain text before the unit starts.
qint64 TBaixaReceberLote::Gravar()
{
    if (const auto recusa = Conferir())
        throw Exception(recusa->texto);
    qint64 lote = 0;
    // Declared outside the unit because the totals logged at the end are summed from it.
    std::vector<TParteDoLote> partes;
    try {
        FDados.GravarAtomico(QStringLiteral("baixa em lote do cliente %1").arg(FCliente), [&] {
            auto& tr = FDados.Transacao();
            // Read again inside the unit instead of using FTitulos, so the payment is spread over
            // the marks and balances as they stand at the moment of saving.
            const auto titulos = LerMarcados();
            QStringList docs;
            for (const auto& t : titulos)
                docs << t.doc;
            InserirComCodigoNovo(FDados, QStringLiteral("lote do cliente %1").arg(FCliente), [&] {
                // Drawn inside the lambda so that each run of the insert takes its own number; the
                // receipts below do the same with theirs.
                lote = FDados.Numerador(QStringLiteral("CRRECEBIMENTO_LOTE"), QStringLiteral("CODIGO"));
                db::Consulta i(tr, QStringLiteral(
                    "insert into CRRECEBIMENTO_LOTE (CODIGO, DATA, FK_PLANO, FK_CONTA, FK_FPG, SALDO, JUROS_PERC, "
                    "JUROS_VALOR, TOTAL_C_JUROS, DESCONTO_PERC, DESCONTO_VALOR, TOTAL_FINAL, TOTAL_RECEBIDO, FK_EMPRESA, "
                    "FK_USUARIO, DOCS) values (:CODIGO, :DATA, :PLANO, :CONTA, :FPG, :SALDO, :PJ, :J, :TCJ, :PD, :D, :TF, "
                    ":TR, :EMPRESA, :USUARIO, :DOCS)"));
                // DOCS lists the document numbers of the titles separated by ", " and is cut at
                // 1000 characters, so a long batch may show an incomplete list. The two
                // percentages are rounded to two places, while the amounts are stored as they
                // stand in FLote and not recalculated from them.
                i.param(QStringLiteral("CODIGO"), lote)
                    .param(QStringLiteral("DATA"), FLote.data)
                    .param(QStringLiteral("PLANO"), FLote.fkPlano)
                    .param(QStringLiteral("CONTA"), FLote.fkConta)
                    .param(QStringLiteral("FPG"), FLote.fkFpg)
                    .paramMoeda(QStringLiteral("SALDO"), FLote.saldo)
                    .paramMoeda(QStringLiteral("PJ"), Currency::FromDouble(FLote.jurosPerc).Arredondado(2))
                    .paramMoeda(QStringLiteral("J"), FLote.jurosValor)
                    .paramMoeda(QStringLiteral("TCJ"), FLote.TotalComJuros())
                    .paramMoeda(QStringLiteral("PD"), Currency::FromDouble(FLote.descontoPerc).Arredondado(2))
                    .paramMoeda(QStringLiteral("D"), FLote.descontoValor)
                    .paramMoeda(QStringLiteral("TF"), FLote.TotalFinal())
                    .paramMoeda(QStringLiteral("TR"), FLote.totalRecebido)
                    .param(QStringLiteral("EMPRESA"), NuloSeZero(FDados.idEmpresa))
                    .param(QStringLiteral("USUARIO"), NuloSeZero(FDados.idUsuario))
                    .param(QStringLiteral("DOCS"), docs.join(QStringLiteral(", ")).left(1000));
                i.executar();
            });
            // Logged before the spread, so the amounts that went into it are on record even if a
            // later step fails.
            LogPasso(kArea, QStringLiteral("baixa em lote"),
                     QStringLiteral("lote %1 cliente %2 | saldo %3 juros %4 desconto %5 recebido %6 | principal coberto %7")
                         .arg(lote).arg(FCliente).arg(FLote.saldo.ToStringPonto(2), FLote.jurosValor.ToStringPonto(2),
                                                       FLote.descontoValor.ToStringPonto(2),
                                                       FLote.totalRecebido.ToStringPonto(2),
                                                       FLote.PrincipalCoberto().ToStringPonto(2)));
            partes = DistribuirLote(titulos, FLote);
            // Pairs each receipt code with a pointer into partes. The pointers hold only while
            // partes is neither resized nor reassigned, so nothing may be added to it before the
            // cash loop has ended.
            std::vector<std::pair<qint64, const TParteDoLote*>> recibos;
            for (const auto& p : partes) {
                // The result is used without comparing it to end(), so every part must name a
                // title of this list; DistribuirLote receives that same list.
                const auto t = std::find_if(titulos.begin(), titulos.end(), [&](const auto& x) { return x.codigo == p.titulo; });
                qint64 codigo = 0;
                InserirComCodigoNovo(FDados, QStringLiteral("recebimento do titulo %1").arg(p.titulo), [&] {
                    codigo = FDados.Numerador(QStringLiteral("CRRECEBIMENTO"), QStringLiteral("CODIGO"));
                    db::Consulta i(tr, QStringLiteral(
                        "insert into CRRECEBIMENTO (CODIGO, FKCLIENTE, FKLOTE, FKRECEBER, DATA, FKPLANO, FKCONTA, "
                        "FK_FORMA_PGTO, FKUSUARIO, FKKEMPRESA, VALOR_PARCELA, JUROS, PERC_JUROS, DESCONTO, PERC_DESCONTO, "
                        "VALOR_RECEBIDO, ID_SUBCAIXA) values (:CODIGO, :CLIENTE, :LOTE, :TITULO, :DATA, :PLANO, :CONTA, "
                        ":FPG, :USUARIO, :EMPRESA, :PARCELA, :J, :PJ, :D, :PD, :R, :SUB)"));
                    // Receipt amounts come from the part, while date, plan, account and payment
                    // form are those of the batch. FKLOTE ties the receipts of one payment
                    // together.
                    i.param(QStringLiteral("CODIGO"), codigo)
                        .param(QStringLiteral("CLIENTE"), NuloSeZero(t->cliente))
                        .param(QStringLiteral("LOTE"), lote)
                        .param(QStringLiteral("TITULO"), p.titulo)
                        .param(QStringLiteral("DATA"), FLote.data)
                        .param(QStringLiteral("PLANO"), FLote.fkPlano)
                        .param(QStringLiteral("CONTA"), FLote.fkConta)
                        .param(QStringLiteral("FPG"), FLote.fkFpg)
                        .param(QStringLiteral("USUARIO"), NuloSeZero(FDados.idUsuario))
                        .param(QStringLiteral("EMPRESA"), NuloSeZero(FDados.idEmpresa))
                        .paramMoeda(QStringLiteral("PARCELA"), p.parcela)
                        .paramMoeda(QStringLiteral("J"), p.juros)
                        .paramMoeda(QStringLiteral("PJ"), Currency::FromDouble(p.percJuros).Arredondado(2))
                        .paramMoeda(QStringLiteral("D"), p.desconto)
                        // In per cent, as a single settlement stores it.
                        .paramMoeda(QStringLiteral("PD"), Currency::FromDouble(FLote.descontoPerc).Arredondado(2))
                        .paramMoeda(QStringLiteral("R"), p.recebido)
                        .param(QStringLiteral("SUB"), FDados.vLancamentoCaixa ? NuloSeZero(FDados.vidLote)
                                                                              : QVariant(QMetaType::fromType<qint64>()));
                    i.executar();
                });
                // Taken after the insert has finished, so the stored code is the one of its last
                // run.
                recibos.emplace_back(codigo, &p);
            }
            // A separate pass, so every receipt of the batch already exists when the first title
            // is updated.
            for (const auto& p : partes)
                AtualizarTitulo(FDados, p.titulo, FLote.data);
            const QString nome = FDados.PegaNomePessoa(FCliente);
            // The rate and the fee's plan are the same for the whole batch, so they are read once
            // before the loop.
            const double taxa = TaxaDaForma(FDados, FLote.fkFpg);
            const int planoTaxa = LerEmpresaDaBaixa(FDados).planoTaxaCartao;
            for (const auto& [codigo, p] : recibos) {
                const auto t = std::find_if(titulos.begin(), titulos.end(), [&](const auto& x) { return x.codigo == p->titulo; });
                // The bound value is the receipt's code, so cash lines of the titles' other
                // receipts are not removed.
                db::Consulta d(tr, QStringLiteral("delete from CAIXA where FKRECEBER = :R"));
                d.param(QStringLiteral("R"), codigo);
                d.executar();
                TLinhaDeCaixa l;
                l.recebimento = codigo;
                l.titulo = p->titulo;
                l.emissao = FLote.data;
                l.historico = nome;
                l.entrada = p->recebido;
                l.fkPlano = FLote.fkPlano;
                l.fkConta = FLote.fkConta;
                l.fpg = FLote.fkFpg;
                // The entry belongs to the company of its title, which can differ from one receipt
                // to the next; the fee line below uses the logged company.
                l.empresa = t->empresa;
                l.tipoMovimento = QStringLiteral("RE");
                LancarNoCaixa(FDados, l);
                // The fee is worked out for each receipt and not on the batch total, so its
                // rounding also happens receipt by receipt.
                const Currency fee = TaxaDoCartao(p->recebido, taxa);
                if (fee > Currency()) {
                    l.historico = QStringLiteral("TX CARTÃO-") + nome;
                    // The struct still holds the entry just posted; without clearing it the fee
                    // line would bring the received amount in again.
                    l.entrada = {};
                    l.saida = fee;
                    l.fkPlano = planoTaxa;
                    l.empresa = FDados.idEmpresa;
                    l.tipoMovimento = QStringLiteral("TC");
                    l.ecartao = QStringLiteral("C");
                    LancarNoCaixa(FDados, l);
                }
            }
            // Clears every mark of the customer, including those on titles already settled, which
            // LerMarcados leaves out. It is part of the unit, so after a failure the marks remain
            // and the batch can be tried again.
            db::Consulta f(tr, QStringLiteral("update CRECEBER set FLAG = 'N' where FKCLIENTE = :C"));
            f.param(QStringLiteral("C"), FCliente);
            f.executar();
        });
    } catch (const EAbort&) {
        // Passed on untouched, without log or heading; the handler comes before the general one so
        // that it is not wrapped there.
        throw;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("baixa em lote nao gravada"),
                QStringLiteral("cliente %1: %2").arg(FCliente).arg(MensagemDaExcecao(e)));
        throw Exception(TextoErroAoBaixar(e));
    }
    // Sums what the spread really applied, so the log can set the principal covered against the
    // batch's balance: a payment of part of the debt shows the smaller figure first.
    Currency aplicado, juros, desconto;
    for (const auto& p : partes) {
        aplicado += p.parcela;
        juros += p.juros;
        desconto += p.desconto;
    }
    LogInfo(kArea, QStringLiteral("baixa em lote aplicada"),
            QStringLiteral("lote %1 | principal aplicado %2 de %3 | juros %4 desconto %5")
                .arg(QString::number(lote), aplicado.ToStringPonto(2), FLote.saldo.ToStringPonto(2),
                     juros.ToStringPonto(2), desconto.ToStringPonto(2)));
    return lote;
}

} // namespace kalvo
