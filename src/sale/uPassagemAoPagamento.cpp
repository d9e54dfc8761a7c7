/*
 * Takes the open sale from the finish button through the payment screen to the next sale.
 * btnFinalizaClick checks the sale, stamps its dates and commits it; NoCaixa or NaPrevenda then
 * runs the modal screen, depending on whether the terminal is a cash register. Both open the sale
 * on that screen, zero the leftover payment lines and only then prepare and run it. Both also
 * change the shared Dados->tela meanwhile and leave it to a local guard's destructor to put it
 * back. The next sale starts here only when the screen reports the sale as concluded.
 */
#include "sale/uPassagemAoPagamento.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uTelaDeVenda.h"
#include "sale/uVendaKalvo.h"

#include <QDate>
#include <QTime>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QString kTelaPagamento = QStringLiteral("FPG");

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// A closed or empty dataset counts as a default amount, so a log line can be written even with no
// current row.
QString Total(db::ConsultaDados& v)
{
    const bool comLinha = v.ativo() && !v.vazio();
    return (comLinha ? v.campo(QStringLiteral("TOTAL")).comoMoeda() : Currency()).ToStringPonto(2);
}

} // namespace

TLigacoesPassagem& LigacoesPassagem()
{
    // Built on the first call, so whoever binds the maker at start-up does not depend on the order
    // in which static objects are initialised.
    static TLigacoesPassagem ligacoes;
    return ligacoes;
}

std::unique_ptr<IFechaVenda> ITelaDoFechamento::CriarFechaVenda()
{
    const auto& criar = LigacoesPassagem().CriarFechaVenda;
    return criar ? criar() : nullptr;
}

QString TextoDaVendaComNota(int numero, const QString& serie, const QString& situacao, bool terminalCaixa)
{
    // The last two values go in by one call to arg, so a '%' inside the series is not taken for a
    // placeholder.
    QString t = S("Esta venda já tem a NFC-e nº %1, série %2, %3, e o pagamento não pode ser refeito.")
                    .arg(numero)
                    .arg(serie, TDados::DescricaoSituacaoNFCe(situacao));
    if (terminalCaixa)
        t += QStringLiteral("\r\n\r\n") + S("Para tirá-la do caixa e seguir vendendo, use F12 · Espera.");
    return t;
}

TPassagemAoPagamento::TPassagemAoPagamento(ITelaDeVenda& tela, ITelaDoFechamento& fechamento, TVendaKalvo& venda)
    : FTela(tela), FFechamento(fechamento), FVenda(venda)
{
}

// On null the operator has already been told, so callers just return.
std::unique_ptr<IFechaVenda> TPassagemAoPagamento::CriarTelaDePagamento()
{
    std::unique_ptr<IFechaVenda> fp = FFechamento.CriarFechaVenda();
    if (!fp) {
        LogAviso(kArea, QStringLiteral("fechamento sem tela de pagamento"),
                 QStringLiteral("nenhuma tela de pagamento ligada a este programa"));
        FTela.MostrarAviso(QStringLiteral("Tela de pagamento"),
                           S("A tela de pagamento não está disponível neste programa. A venda continua aberta."));
    }
    return fp;
}

// The refusals return before the sale is edited, except the delivery one, which saves the new
// dates first and then raises.
void TPassagemAoPagamento::btnFinalizaClick()
{
    if (FTela.AcaoParadaSemServidor() || !FFechamento.BotaoFinalizarVisivel())
        return;
    LogPasso(kArea, QStringLiteral("operador pediu o fechamento da venda"));
    const qint64 venda = FVenda.VendaCarregada();
    if (venda <= 0) {
        FTela.MostrarAviso(QStringLiteral("Falta preencher"), QStringLiteral("Digite os itens!"));
        FTela.Refocar();
        return;
    }
    int numero = 0;
    QString serie, situacao;
    if (Dados->NFCeQueTravaVenda(venda, numero, serie, situacao)) {
        LogAviso(kArea, QStringLiteral("fechamento barrado: a venda ja tem NFC-e"),
                 QStringLiteral("venda %1 | NFC-e %2 serie %3 situacao %4").arg(venda).arg(numero).arg(serie, situacao));
        FTela.MostrarAviso(QStringLiteral("Venda com nota fiscal"),
                           TextoDaVendaComNota(numero, serie, situacao, Dados->TerminalCaixa));
        return;
    }
    Dados->ReabrirConfiguracaoDoCaixa();
    auto& cfg = Dados->qryConfig();
    // CLIENTE_PADRAO must be known before going on: the delivery check below compares the sale's
    // client with it.
    if (!cfg.ativo() || cfg.vazio() || cfg.campo(QStringLiteral("CLIENTE_PADRAO")).nulo()) {
        FTela.MostrarAviso(QStringLiteral("Falta preencher"),
                           S("Vá à em configurações e informe o código do cliente Consumidor Final!"));
        return;
    }
    const qint64 clientePadrao = cfg.campo(QStringLiteral("CLIENTE_PADRAO")).comoInteiro();

    auto& v = FVenda.qryVenda();
    v.editar();
    const QDate hoje = QDate::currentDate();
    v.campo(QStringLiteral("DATA_EMISSAO")).definir(hoje);
    v.campo(QStringLiteral("DATA_SAIDA")).definir(hoje);
    v.campo(QStringLiteral("HORA")).definir(QTime::currentTime());
    // A delivery sale still on the default client has no one to deliver to. The record is saved
    // before the exception, so the dataset is not left in edit mode.
    if (Dados->FTIpoKalvo == kModoDelivery && v.campo(QStringLiteral("ID_CLIENTE")).comoInteiro() == clientePadrao) {
        // Only the dates change: they are kept before the refusal.
        v.gravar();
        Dados->ComitarConexao();
        if (FTela.PainelHabilitado())
            FFechamento.FocarTelefoneDelivery();
        throw Exception(QStringLiteral("Informe o Cliente!"));
    }
    // A name already on the sale is kept; one made only of blanks counts as missing.
    if (v.campo(QStringLiteral("NOME")).comoTexto().trimmed().isEmpty())
        v.campo(QStringLiteral("NOME")).definir(v.campo(QStringLiteral("VIRTUAL_CLIENTE")).valor());
    v.gravar();
    // The payment screen receives just the sale's number and opens its own datasets on it, so the
    // edits above are written and committed first.
    Dados->ComitarConexao();

    if (Dados->TerminalCaixa)
        NoCaixa(venda);
    else
        NaPrevenda(venda);
}

// `sql` must have a :codigo parameter. The commit comes at once, so the zeroed lines stay zeroed
// even if the operator then leaves the payment screen.
void TPassagemAoPagamento::ZerarLinhasSemTef(qint64 venda, const QString& sql)
{
    // Lines of an earlier attempt keep their form but not their value, unless TEF charged them.
    db::Consulta z(Dados->Transacao(), sql);
    z.param(QStringLiteral("codigo"), venda);
    z.executar();
    Dados->ComitarConexao();
}

// Cash register path. The guard's destructor does the work that follows the payment, so leaving by
// a return or by an exception after this point ends the same way.
void TPassagemAoPagamento::NoCaixa(qint64 venda)
{
    auto& itens = FVenda.qryItem();
    if (!itens.ativo() || itens.vazio()) {
        FTela.MostrarAviso(QStringLiteral("Falta preencher"), QStringLiteral("Digite os itens!"));
        FTela.Refocar();
        return;
    }
    FFechamento.RedefinirFotoDoProduto();
    std::unique_ptr<IFechaVenda> fp = CriarTelaDePagamento();
    if (!fp)
        return;
    Dados->tela = kTelaPagamento;
    Dados->vEnviarSefa = QStringLiteral("N");
    // Declared after fp and before Clarear: on the way out the dimming is lifted first, then this
    // runs while its reference to fp is still valid.
    struct Depois {
        TPassagemAoPagamento& p;
        std::unique_ptr<IFechaVenda>& fp;
        bool executou = false;
        ~Depois()
        {
            // Also when the payment screen ends by an exception.
            try {
                // Stays false when opening the sale, zeroing the lines or preparing the screen
                // raises. The operator was then never shown the screen, so neither the next sale
                // nor the abandoned entry applies, but the clean-up below still runs.
                if (executou) {
                    p.FFechamento.LimparTelefoneDelivery();
                    if (fp->vFinalizou())
                        p.IniciarProximaVenda();
                    else
                        LogAviso(kArea, QStringLiteral("fechamento abandonado"),
                                 QStringLiteral("o operador saiu da tela de pagamento sem concluir a venda"));
                }
            } catch (const std::exception& e) {
                // Logged and not passed on: an exception that leaves a destructor ends the
                // program.
                LogErro(kArea, QStringLiteral("iniciar a proxima venda"), MensagemDaExcecao(e));
            }
            // vFinalizou was read above because the screen ends here. IniciarProximaVenda has
            // therefore run with the payment screen still alive and Dados->tela not yet restored.
            fp.reset();
            Dados->tela = kModoKalvo;
            p.FFechamento.FocarGradeDaAba();
            p.FTela.Refocar();
        }
    } depois{*this, fp};
    fp->AbrirVenda(venda);
    ZerarLinhasSemTef(venda,
                      QStringLiteral("update vendas_fpg set valor=0 where vendas_master=:codigo and FEZ_TEF='N'"));
    // The second argument allows editing only while checanfce is false for this sale; the pre-sale
    // path passes true outright.
    fp->PrepararTela(true, !Dados->checanfce(venda));
    depois.executou = true;
    FFechamento.Escurecer(true);
    // Lifts the dimming also when Executar ends by an exception.
    struct Clarear {
        ITelaDoFechamento& f;
        ~Clarear() { f.Escurecer(false); }
    } clarear{FFechamento};
    fp->Executar();
}

// Pre-sale path. The items are refreshed before the empty check, which NoCaixa does not do.
void TPassagemAoPagamento::NaPrevenda(qint64 venda)
{
    auto& itens = FVenda.qryItem();
    if (itens.ativo())
        itens.atualizar();
    if (!itens.ativo() || itens.vazio()) {
        FTela.MostrarAviso(QStringLiteral("Falta preencher"), QStringLiteral("Digite os itens!"));
        FTela.Refocar();
        return;
    }
    std::unique_ptr<IFechaVenda> fp = CriarTelaDePagamento();
    if (!fp)
        return;
    Dados->tela = kTelaPagamento;
    Dados->vEnviarSefa = QStringLiteral("N");
    // Cleans up only. The conclusion is handled after Executar in the body, so an exception from
    // FecharPrevenda reaches the caller once this guard has run.
    struct Depois {
        TPassagemAoPagamento& p;
        std::unique_ptr<IFechaVenda>& fp;
        ~Depois()
        {
            fp.reset();
            Dados->tela = kModoKalvo;
            // Caught here for the same reason as in NoCaixa's guard, and so that the focus still
            // returns to the sale screen.
            try {
                Dados->ComitarConexao();
            } catch (const std::exception& e) {
                LogErro(kArea, QStringLiteral("fechar a pre-venda"), MensagemDaExcecao(e));
            }
            p.FFechamento.FocarGradeDaAba();
            p.FTela.Refocar();
        }
    } depois{*this, fp};
    fp->AbrirVenda(venda);
    ZerarLinhasSemTef(venda,
                      QStringLiteral("update vendas_fpg set valor=0  where vendas_master=:codigo and FEZ_TEF='N'"));
    fp->PrepararTela(false, true);
    fp->Executar();
    if (fp->vFinalizou()) {
        FecharPrevenda();
        IniciarProximaVenda();
    }
}

// The dates are stamped again because the payment screen may stay open past midnight: opened at
// 23:58 and concluded at 00:03, the pre-sale takes the new day.
void TPassagemAoPagamento::FecharPrevenda()
{
    auto& v = FVenda.qryVenda();
    LogInfo(kArea, QStringLiteral("pre-venda gravada"),
            QStringLiteral("total %1 | situacao G (nao passou pelo caixa)").arg(Total(v)));
    // The dataset may already be in edit mode at this point, so edit is asked for only when
    // needed.
    if (!v.editando())
        v.editar();
    const QDate hoje = QDate::currentDate();
    v.campo(QStringLiteral("SITUACAO")).definir(QStringLiteral("G"));
    v.campo(QStringLiteral("DATA_EMISSAO")).definir(hoje);
    v.campo(QStringLiteral("DATA_SAIDA")).definir(hoje);
    v.campo(QStringLiteral("FK_CAIXA")).definir(Dados->idCaixa);
    v.campo(QStringLiteral("LOTE")).definir(Dados->Lote);
    v.gravar();
    Dados->ComitarConexao();
}

// A pending edit is discarded before the datasets close. A failure of inserevenda is shown and not
// raised, so IniciarProximaVenda still gets to reset the entry line and the picture.
void TPassagemAoPagamento::NovaVenda()
{
    auto& v = FVenda.qryVenda();
    if (v.editando())
        v.cancelar();
    FVenda.qryItem().fechar();
    v.fechar();
    try {
        FVenda.inserevenda();
    } catch (const std::exception& e) {
        FTela.MostrarErro(QStringLiteral("Falha"), QStringLiteral("Erro ao iniciar nova venda: ") + MensagemDaExcecao(e));
    }
}

void TPassagemAoPagamento::IniciarProximaVenda()
{
    // The total is logged before NovaVenda closes the dataset, after which Total would have no row
    // to read. The table is likewise freed while the concluded sale is still loaded.
    LogInfo(kArea, QStringLiteral("venda concluida no caixa"),
            QStringLiteral("total %1 | a proxima venda comeca aqui").arg(Total(FVenda.qryVenda())));
    Dados->vEnviarSefa = QStringLiteral("N");
    FFechamento.LimparClienteDelivery();
    if (FTela.PaginaAtiva() == TPaginaVenda::Mesas)
        FFechamento.LiberarMesaAtual();
    // Any other open sale of this register is left alone: it may be the one that stayed open
    // on the server during an outage, which the operator is asked about.
    NovaVenda();
    FFechamento.FecharPesquisaDeProduto();
    FTela.DefinirCampo(TCampoEntrada::Produto, {});
    FFechamento.RedefinirFotoDoProduto();
}

} // namespace kalvo
