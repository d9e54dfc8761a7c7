/*
 * Charges the pending card lines of a sale one by one, through the TEF or a POS service, and then
 * settles the TEF transactions together with the fiscal issue. CobrarCartoes is the entry: it
 * loads the lines, and CobrarLinha asks the operator for missing conditions and picks the route,
 * with CobrarNoPos for the POS. The first line not charged stops the run. When the TEF total
 * matches the card total, EmitirEConfirmar issues the NFC-e and confirms or undoes the
 * transactions. Outside actions go through callbacks in ch_, and usouTef_ remembers whether this
 * run tried a TEF payment.
 */
#include "checkout/uCobrancaCartoes.h"

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"

#include <algorithm>
#include <vector>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

QString Log2(Currency v)
{
    return v.ToStringPonto(2);
}

// Text that is not a whole number becomes 0, which CondicaoDaLinha treats as a setting the form
// does not have.
int Inteiro(const db::Valor& v)
{
    bool ok = false;
    const int n = v.comoTexto().trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool Sim(const db::Valor& v)
{
    return v.comoTexto().trimmed().toUpper() == QLatin1String("S");
}

} // namespace

// One instance for the whole process, created on the first call; returning a reference lets other
// code fill in its callbacks.
TLigacoesCobrancaTef& LigacoesCobrancaTef()
{
    static TLigacoesCobrancaTef l;
    return l;
}

TLigacoesCobrancaSuperTef& LigacoesCobrancaSuperTef()
{
    static TLigacoesCobrancaSuperTef l;
    return l;
}

// Several letters share a number: "O", "P" and "R" are all 4. A letter without a row, "A" among
// them, gives 0.
int TipoCartaoSuperTef(const QString& tipo)
{
    static const struct {
        const char* tipo;
        int cartao;
    } tabela[] = {{"C", 2}, {"E", 1}, {"I", 3}, {"O", 4}, {"P", 4}, {"R", 4}};
    const QString t = tipo.trimmed().toUpper();
    for (const auto& l : tabela)
        if (t == QLatin1String(l.tipo))
            return l.cartao;
    return 0;
}

// Swaps 2 and 3 between the numbering of OpcoesDeFinanciamento and the one the POS request uses: 2
// (Emissor) becomes 3 and 3 (Estabelecimento) becomes 2. Other values, 0 and 99 included, become
// 1.
int FinanciamentoSuperTef(int financiamento)
{
    return financiamento == 2 ? 3 : financiamento == 3 ? 2 : 1;
}

// An empty answer means the type has no TEF code; CobrarLinha then refuses the line before
// requesting a payment.
QString CodigoTefDoTipo(const QString& tipo)
{
    static const struct {
        const char* tipo;
        const char* codigo;
    } tabela[] = {{"C", "03"}, {"E", "04"}, {"I", "05"}, {"O", "06"}, {"P", "06"}, {"R", "06"}};
    const QString t = tipo.trimmed().toUpper();
    for (const auto& l : tabela)
        if (t == QLatin1String(l.tipo))
            return QString::fromLatin1(l.codigo);
    return {};
}

// Starts from the form's settings, lets the line's type override them, and flags what the operator
// still has to answer. A "C" line on a form with financing 0 and 6 instalments gets both
// questions, with 6 as the upper limit; an "E" line on a form with financing 1 gets none.
TCondicaoDaLinha CondicaoDaLinha(const QString& tipoDaLinha, int financiamentoDaForma, int parcelasDaForma)
{
    const QString tipo = tipoDaLinha.trimmed().toUpper();
    TCondicaoDaLinha c;
    c.Financiamento = financiamentoDaForma;
    c.Parcelas = parcelasDaForma;
    if (tipo == QLatin1String("E"))
        c.Financiamento = c.Parcelas = 1;
    else if (tipo == QLatin1String("R") || tipo == QLatin1String("O") || tipo == QLatin1String("P")) {
        c.Parcelas = 1;
        c.Financiamento = 0;
    }
    // Tests the form's own setting, not the value set above, so an "E" line on a form without
    // financing ends with 99 instead of 1.
    if (financiamentoDaForma <= 0) {
        if (tipo == QLatin1String("E") || tipo == QLatin1String("I"))
            c.Financiamento = 99;
        else
            c.PerguntaFinanciamento = true;
    }
    // With one instalment or fewer on the form there is nothing to choose, so the question is not
    // raised.
    if (parcelasDaForma > 1 && (tipo == QLatin1String("C") || tipo == QLatin1String("A")))
        c.PodePerguntarParcelas = true;
    // The TEF takes at least one instalment; a form without any charges in one.
    c.Parcelas = std::max(1, c.Parcelas);
    return c;
}

QStringList OpcoesDeFinanciamento()
{
    const char* const nomes[] = {"A VISTA", "Parcelado Emissor", "Parcelado Estabelecimento"};
    QStringList r;
    // The leading space matters: Escolher recognises the financing list by a first entry starting
    // with " 1 - ". The number shown is also the value EscolherTipoFinanciamento returns.
    for (int i = 0; i < 3; ++i)
        r << QStringLiteral(" %1 - %2").arg(i + 1).arg(QString::fromLatin1(nomes[i]));
    return r;
}

QStringList OpcoesDeParcelas(int parcelas)
{
    QStringList r;
    // The marker %1 appears twice and one arg call fills both: 2 gives "2 - (2x) Parcelas". A
    // count of zero or less gives an empty list, which Escolher answers as no choice.
    for (int n = 1; n <= parcelas; ++n)
        r << QStringLiteral("%1 - (%1x) %2")
                 .arg(n)
                 .arg(n == 1 ? QStringLiteral("Parcela") : QStringLiteral("Parcelas"));
    return r;
}

// One pending payment line joined with its form's card settings, as CobrarCartoes read them.
struct TCobrancaCartoes::TLinha {
    int Codigo = 0;
    QString Tipo;
    Currency Valor;
    bool UsaTef = false, UsaSuperTef = false;
    int Financiamento = 0, Parcelas = 0;
};

TCobrancaCartoes::TCobrancaCartoes(TFechaVenda& fechamento, TChamadasDaCobranca chamadas)
    : fv_(fechamento), ch_(std::move(chamadas))
{
}

void TCobrancaCartoes::Aviso(const QString& titulo, const QString& texto) const
{
    if (ch_.MostrarAviso)
        ch_.MostrarAviso(titulo, texto);
}

// Without an error callback the text goes out as a warning; with neither callback set it is
// dropped.
void TCobrancaCartoes::Erro(const QString& titulo, const QString& texto) const
{
    if (ch_.MostrarErro)
        ch_.MostrarErro(titulo, texto);
    else
        Aviso(titulo, texto);
}

namespace {

// Returns the zero-based row, or -1 when there is no menu, no option, or an answer outside the
// list.
int Escolher(const TLigacoesCobrancaTef& tef, const QString& titulo, const QStringList& opcoes)
{
    if (!tef.Menu || opcoes.isEmpty())
        return -1;
    const int i = tef.Menu(titulo, opcoes, opcoes.first().startsWith(QLatin1String(" 1 - ")));
    return i >= 0 && i < opcoes.size() ? i : -1;
}

} // namespace

int TCobrancaCartoes::EscolherTipoFinanciamento()
{
    // Adding 1 turns the row into the option's number and -1 into 0, which CobrarLinha takes as
    // cancelled: the third row gives 3.
    return Escolher(ch_.Tef, QStringLiteral("Selecione o Tipo de Financiamento"), OpcoesDeFinanciamento()) + 1;
}

int TCobrancaCartoes::EscolherParcelasTEF(int parcelas)
{
    return Escolher(ch_.Tef, QStringLiteral("Selecione Quantidade de Parcelas"), OpcoesDeParcelas(parcelas)) + 1;
}

// Asks the database instead of the loaded sale, because the issue may have closed it since fv_ was
// read. A value other than "F" counts as open.
bool TCobrancaCartoes::VendaAberta() const
{
    return db::LerValor(Dados->Transacao(), QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :V"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("V"), fv_.Venda().Codigo); })
               .comoTexto()
               .trimmed()
           != QLatin1String("F");
}

// Both questions come before the TEF or the POS is contacted, so a cancellation leaves no
// transaction behind for this line.
TCobrancaCartoes::TFimDaLinha TCobrancaCartoes::CobrarLinha(const TLinha& l)
{
    const qint64 venda = fv_.Venda().Codigo;
    TCondicaoDaLinha c = CondicaoDaLinha(l.Tipo, l.Financiamento, l.Parcelas);
    const auto cancelada = [&] {
        LogAviso(kArea, QStringLiteral("cobranca cancelada pelo operador"),
                 QStringLiteral("venda %1 | linha %2").arg(venda).arg(l.Codigo));
        return TFimDaLinha::Cancelada;
    };
    if (c.PerguntaFinanciamento && (c.Financiamento = EscolherTipoFinanciamento()) == 0)
        return cancelada();
    if (c.PodePerguntarParcelas)
        if ((c.Parcelas = c.Financiamento == 1 ? 1 : EscolherParcelasTEF(l.Parcelas)) == 0)
            return cancelada();
    // The query admits lines with at least one of the two flags and the caller skips those with
    // both, so a line without the TEF flag belongs to the POS.
    if (!l.UsaTef)
        return CobrarNoPos(l, c);

    // Read anew for each line, since an earlier line of the same run may already have added to the
    // amount done.
    const Currency totalVenda = fv_.TotalParaTEF(), totalPago = fv_.TotalFeitoNoTEF();
    if (ch_.Tef.DefinirTotais)
        ch_.Tef.DefinirTotais(totalVenda, totalPago);
    const bool iniciado = ch_.Tef.Iniciado && ch_.Tef.Iniciado();
    // A TEF already started is not started again. The InicializarTef callback, when set, replaces
    // the data module's own start.
    if (!iniciado && !(ch_.InicializarTef ? ch_.InicializarTef() : Dados->InicializaTef())) {
        Erro(T("Falha"), T("Falha crítica ao inicializar o TEF. A operação será cancelada."));
        return TFimDaLinha::Falhou;
    }
    const QString codigo = CodigoTefDoTipo(l.Tipo);
    const auto falhou = [&] {
        Aviso(T("Atenção"), T("A transação TEF falhou. A finalização da venda foi interrompida."));
        return TFimDaLinha::Falhou;
    };
    if (codigo.isEmpty()) {
        Aviso(T("Atenção"), T("Tipo de pagamento TEF não reconhecido: ") + l.Tipo.trimmed());
        return falhou();
    }
    // Set before the call: if the payment raises halfway, the handler in CobrarCartoes must know
    // there may be something to undo.
    usouTef_ = true;
    if (!ch_.Tef.AdicionarPagamento
        || !ch_.Tef.AdicionarPagamento(codigo, c.Financiamento, c.Parcelas, l.Valor, totalVenda, totalPago, l.Codigo))
        return falhou();
    return TFimDaLinha::Cobrada;
}

// Builds the request from the line, the settled conditions and the sale, sends it, and treats
// status 4 as approved. Approval alone is not enough for Cobrada: the payment's data must also be
// saved on the line.
TCobrancaCartoes::TFimDaLinha TCobrancaCartoes::CobrarNoPos(const TLinha& l, const TCondicaoDaLinha& c)
{
    const qint64 venda = fv_.Venda().Codigo;
    const TLigacoesCobrancaSuperTef& st = ch_.SuperTef;
    const QString empresa = st.CarregarCliente ? st.CarregarCliente() : QString();
    if (empresa.isEmpty() || !st.ExecutarTransacao) {
        Aviso(T("Atenção"), st.MotivoFalhaConfig
                                ? st.MotivoFalhaConfig()
                                : T("Cartão no POS (SuperTEF) ainda não está disponível neste caixa."));
        return TFimDaLinha::Falhou;
    }
    TPedidoCartaoPos p;
    {
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("select coalesce(TELA, ''), FK_MESA from VENDAS_MASTER where CODIGO = :V"));
        q.param(QStringLiteral("V"), venda);
        q.executar();
        const QString cliente =
            fv_.Venda().Cliente.trimmed().isEmpty() ? fv_.Venda().Nome.trimmed() : fv_.Venda().Cliente.trimmed();
        // The table number follows the name in brackets, as in "Consumidor - [12]"; the brackets
        // stay, empty, when the sale has no row.
        p.ClienteVenda =
            cliente + QStringLiteral(" - [") + (q.eof() ? QString() : q.campo(1).comoTexto().trimmed()) + u']';
        p.Descricao =
            QStringLiteral("VENDA GERADA NO KALVO-") + (q.eof() ? QString() : q.campo(0).comoTexto().trimmed());
    }
    p.Valor = l.Valor;
    p.TipoCartao = TipoCartaoSuperTef(l.Tipo);
    // The 99 that CondicaoDaLinha gives "E" and "I" lines on a form without financing goes out as
    // 1 here.
    p.TipoParcelamento = FinanciamentoSuperTef(c.Financiamento);
    p.Parcelas = c.Parcelas;
    p.OrderId = QStringLiteral("Venda Cod. [%1]").arg(venda);
    p.TetoSegundos = 180;
    int id = -1;
    const int status = st.ExecutarTransacao(p, id);
    if (status == 4) {
        bool salvo = false;
        // Approved at the service: a failing save is the same as a refused one, and the
        // operator gets the id to settle by hand rather than an unexpected error.
        try {
            // A missing save callback counts as not saved, so the operator still gets the
            // payment's id.
            salvo = st.SalvarDadosTEF && st.SalvarDadosTEF(id, venda, l.Codigo);
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("SuperTEF aprovado e nao gravado"),
                    QStringLiteral("venda %1 | linha %2 | pagamento %3 | %4")
                        .arg(venda)
                        .arg(l.Codigo)
                        .arg(id)
                        .arg(DetalheDaExcecao(e)));
        }
        if (salvo)
            return TFimDaLinha::Cobrada;
        Erro(T("Falha"), T("ATENÇÃO: O pagamento foi APROVADO, mas ocorreu um erro ao salvar os dados na venda "
                           "local. Anote o ID do pagamento: ")
                             + QString::number(id));
        // Failing despite the approval stops the run, so the NFC-e is not issued over a payment
        // whose data were not stored.
        return TFimDaLinha::Falhou;
    }
    if (status == 999 && ch_.MostrarInfo)
        ch_.MostrarInfo(T("Nada encontrado"), T("Erro: O pagamento não foi encontrado após a criação."));
    LogAviso(
        kArea, QStringLiteral("SuperTEF nao aprovou"),
        QStringLiteral("venda %1 | linha %2 | %3 | status %4").arg(venda).arg(l.Codigo).arg(Log2(l.Valor)).arg(status));
    // Status 999 has its own message above. For the others the text can say that earlier cards
    // remain approved, because nothing on this path undoes them.
    if (status != 999)
        Aviso(T("Cartão não aprovado"),
              T("O pagamento de R$ %1 no POS não foi aprovado.").arg(l.Valor.ToString(2, true))
                  + QStringLiteral("\r\n\r\n")
                  + T("Os cartões já aprovados nesta venda continuam aprovados. Conclua de novo para cobrar o que "
                      "falta, ou troque a forma desse valor."));
    return TFimDaLinha::Falhou;
}

// The transactions stand when the issue closed the sale, whatever it raised afterwards; a sale
// left open gets them undone, and the lines they gave back are charged by the next conclusion.
bool TCobrancaCartoes::EmitirEConfirmar()
{
    const qint64 venda = fv_.Venda().Codigo;
    // The try covers the issue alone. An exception from the confirmation after it goes up to
    // CobrarCartoes, which looks at the sale's state before undoing.
    try {
        if (ch_.EmitirNFCe)
            ch_.EmitirNFCe();
    } catch (const std::exception& e) {
        if (!VendaAberta()) {
            LogAviso(kArea, QStringLiteral("TEF confirmado com a venda fechada"),
                     QStringLiteral("venda %1 | %2").arg(venda).arg(MensagemDaExcecao(e)));
            if (ch_.Tef.FinalizarVenda)
                ch_.Tef.FinalizarVenda();
            return true;
        }
        LogAviso(kArea, QStringLiteral("TEF desfeito: a NFC-e nao foi emitida"),
                 QStringLiteral("venda %1 | %2").arg(venda).arg(MensagemDaExcecao(e)));
        if (ch_.Tef.CancelarVenda)
            ch_.Tef.CancelarVenda();
        // With no card line pending after the undoing there is nothing to charge again, so the
        // result is true and the conclusion goes on. Otherwise the operator is told and false
        // holds it back.
        if (fv_.LinhasParaTEF() == 0)
            return true;
        Aviso(T("Atenção"), T("A NFC-e não foi emitida e as transações TEF desta venda foram desfeitas. Conclua de "
                              "novo para cobrar os cartões."));
        return false;
    }
    if (ch_.Tef.FinalizarVenda)
        ch_.Tef.FinalizarVenda();
    return true;
}

// True means no card line is pending and, where the issue was due, EmitirEConfirmar let the
// conclusion go on. Exceptions do not leave the charging: they are logged, shown and answered with
// false.
bool TCobrancaCartoes::CobrarCartoes()
{
    const qint64 venda = fv_.Venda().Codigo;
    usouTef_ = false;
    try {
        // The lines are copied out and the query's scope closed before charging starts, so no
        // cursor stays open while callbacks work on the same sale.
        std::vector<TLinha> linhas;
        {
            // Lines already marked FEZ_TEF are left out, and null counts as not done, so
            // concluding again charges just what is still missing.
            db::Consulta q(
                Dados->Transacao(),
                QStringLiteral("select v.CODIGO, v.TIPO, v.VALOR, f.USA_TEF, f.USA_SUPERTEF, f.TIPO_FINANCIAMENTOTEF, "
                               "f.PARCELAS from VENDAS_FPG v join FORMA_PAGAMENTO f on f.CODIGO = v.ID_FORMA "
                               "where v.VENDAS_MASTER = :V and v.TIPO in ('C', 'E', 'I', 'R', 'O', 'P', 'A') and "
                               "v.VALOR > 0 and coalesce(v.FEZ_TEF, 'N') = 'N' and "
                               "(f.USA_TEF = 'S' or f.USA_SUPERTEF = 'S') order by v.CODIGO"));
            q.param(QStringLiteral("V"), venda);
            for (q.executar(); !q.eof(); q.proximo()) {
                TLinha l;
                l.Codigo = int(q.campo(0).comoInteiro());
                l.Tipo = q.campo(1).comoTexto().trimmed();
                l.Valor = q.campo(2).comoMoeda();
                l.UsaTef = Sim(q.campo(3));
                l.UsaSuperTef = Sim(q.campo(4));
                l.Financiamento = Inteiro(q.campo(5));
                l.Parcelas = Inteiro(q.campo(6));
                linhas.push_back(l);
            }
        }
        bool falhou = false;
        for (const TLinha& l : linhas) {
            // A form marked for both card solutions is charged by neither: it stays pending.
            if (l.UsaTef && l.UsaSuperTef)
                continue;
            if (CobrarLinha(l) != TFimDaLinha::Cobrada) {
                falhou = true;
                break;
            }
        }
        // Counted again from the sale, not from the loop, so lines skipped for carrying both flags
        // are noticed. After a failed or cancelled line the pending notice is left out.
        const int restantes = fv_.LinhasParaTEF();
        if (restantes > 0 && !falhou) {
            LogAviso(kArea, QStringLiteral("cobranca de cartao pendente"),
                     QStringLiteral("venda %1 | linhas %2").arg(venda).arg(restantes));
            Aviso(T("Cartão pendente"),
                  T("Ainda há pagamento em cartão nesta venda sem transação aprovada.\r\n\r\nConclua de novo para "
                    "cobrar, ou troque a forma desse valor. Se a forma estiver marcada para os dois TEFs (PayGo e "
                    "SuperTEF), deixe só um no cadastro da forma de pagamento."));
        }
        const bool cobrou = restantes == 0 && !falhou;
        // The issue happens here only when the TEF took part and its total covers the card total:
        // with 150.00 on cards and 100.00 done, the result is returned without issuing. A run
        // without TEF also returns directly.
        if (cobrou && (usouTef_ || (ch_.TefEmPagamento && ch_.TefEmPagamento()))
            && MesmoValor(fv_.TotalFeitoNoTEF(), fv_.TotalParaTEF()))
            return EmitirEConfirmar();
        return cobrou;
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDaExcecao(e);
        QString totais;
        // Reading the totals may fail for the same cause as the original error; the inner try puts
        // question marks in the log and keeps that error from being lost.
        try {
            totais = QStringLiteral("cartao %1 | tef %2").arg(Log2(fv_.TotalParaTEF()), Log2(fv_.TotalFeitoNoTEF()));
        } catch (const std::exception&) {
            totais = QStringLiteral("cartao ? | tef ?");
        }
        LogErro(kArea, QStringLiteral("falha no TEF"), totais + QStringLiteral(" | ") + DetalheDaExcecao(e));
        Erro(T("Falha"), T("Ocorreu um erro inesperado no processo de pagamento: ") + mensagem);
        try {
            // Same rule as in EmitirEConfirmar: a closed sale keeps its transactions, an open one
            // has them undone. A failure while undoing is logged and the answer is still false.
            if (usouTef_ && VendaAberta() && ch_.Tef.CancelarVenda)
                ch_.Tef.CancelarVenda();
        } catch (const std::exception& x) {
            LogErro(kArea, QStringLiteral("TEF nao desfeito depois da falha"), DetalheDaExcecao(x));
        }
        return false;
    }
}

} // namespace kalvo
