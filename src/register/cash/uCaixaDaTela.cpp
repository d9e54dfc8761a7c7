/*
 * Drives the cash register from the sale screen: it reads the operator's open account, sets the
 * button, status, header and entry fields to match, and passes clicks on to opening, closing,
 * supply or withdrawal. The button's tag carries the state between calls: whatever set it last
 * decides whether the next click opens or closes. FCaixa holds the last account read and feeds the
 * day check, while Dados receives the account code and name that the closing puts into its ledger
 * rows. ConferirCaixaAoMostrar rebuilds this state when the screen appears.
 */
#include "register/cash/uCaixaDaTela.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

#include <QDate>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");

// Gives an empty text when the company dataset is closed or has no row, so an option compared with
// "S" then counts as off.
QString Empresa(const char* coluna)
{
    auto& e = Dados->qryEmpresa();
    return e.ativo() && !e.vazio() ? e.campo(QString::fromLatin1(coluna)).comoTexto().trimmed() : QString();
}

} // namespace

TCaixaDaTela::TCaixaDaTela(ITelaDoCaixa& tela) : FTela(tela) {}

bool TCaixaDaTela::CaixaDoUsuarioAberto()
{
    // The kalvo:: prefix is needed to reach the free function, which the member of the same name
    // hides.
    FCaixa = kalvo::CaixaDoUsuarioAberto(Dados->idUsuario);
    return FCaixa.has_value();
}

bool TCaixaDaTela::CaixaDeOutroDia() const
{
    return FCaixa && kalvo::CaixaDeOutroDia(FCaixa->Abertura, QDate::currentDate());
}

void TCaixaDaTela::btnCaixaClick()
{
    if (FTela.AcaoParadaSemServidor())
        return;
    if (FTela.TagDoBotaoCaixa() == 2) {
        FTela.FecharCaixa();
        return;
    }
    if (FTela.RecusarAberturaSoParaFechar())
        return;
    AbrirCaixa();
    FTela.VendaExiste();
}

void TCaixaDaTela::AbrirCaixa()
{
    LogPasso(kArea, QStringLiteral("abrindo o caixa"));
    // The destructor refreshes CaixaAberto and FCaixa on every way out, after PorEmAberto has run,
    // and also when the form was cancelled or threw.
    struct Conferir {
        TCaixaDaTela& c;
        ~Conferir() { c.CaixaAberto = c.CaixaDoUsuarioAberto(); }
    } conferir{*this};
    Dados->tela = QStringLiteral("KALVO");
    if (FTela.MostrarAberturaDoCaixa())
        PorEmAberto();
}

void TCaixaDaTela::PorEmAberto()
{
    FTela.HabilitarCampos(true);
    FTela.FocarEntrada();
    // Tag 2 makes the next click close the register. The caption is padded from 17 to 30
    // characters.
    FTela.DefinirBotaoCaixa(QStringLiteral("F2 | Fechar Caixa").leftJustified(30), 2);
    FTela.DefinirStatusDoCaixa(QStringLiteral("CAIXA ABERTO"));
    MostraCaixa();
    if (Empresa("BLOQUEIO_INATIVIDADE") == QStringLiteral("S"))
        FTela.IniciarInatividade();
}

void TCaixaDaTela::btnSangriaClick() { Lancamento(true); }

void TCaixaDaTela::BtnSuprimentoClick() { Lancamento(false); }

void TCaixaDaTela::Lancamento(bool sangria)
{
    if (FTela.AcaoParadaSemServidor())
        return;
    if (sangria)
        Dados->ComitarConexao(); // the balance is read fresh
    int autorizadoPor = 0;
    if (!LiberarLancamentoDaTela(sangria, Empresa("EXCLUI_KALVO"),
                                 [this](const QString& motivo) { return FTela.Autorizar(motivo); }, &autorizadoPor))
        return;
    FTela.MostrarSuprimentoSangria(sangria ? QStringLiteral("1") : QStringLiteral("2"), autorizadoPor);
}

void TCaixaDaTela::MostraCaixa()
{
    // Read afresh instead of taken from FCaixa: after an opening, PorEmAberto gets here before
    // AbrirCaixa's guard has refreshed that field.
    const auto caixa = kalvo::CaixaDoUsuarioAberto(Dados->idUsuario);
    const qint64 venda = FTela.VendaEmFrente();
    const TCabecalhoDoCaixa c = CabecalhoDoCaixa(caixa, Dados->vUsuario, Dados->TerminalCaixa, venda > 0);
    if (caixa) {
        FTela.DefinirTitulo(c.Titulo);
        FTela.DefinirTextoDeStatus(0, c.Conta);
        FTela.DefinirTextoDeStatus(1, c.Usuario);
        FTela.MostrarNumeroDaVenda(venda);
        // The closing writes this name into its ledger histories, so it has to follow the open
        // register.
        Dados->vConta = caixa->Descricao;
    } else {
        // Without an open register, a terminal that does not take payments keeps its title and
        // panels as they were.
        if (Dados->TerminalCaixa) {
            FTela.DefinirTitulo(c.Titulo);
            for (int painel : {0, 1, 3})
                FTela.DefinirTextoDeStatus(painel, {});
        }
        FTela.MostrarNumeroDaVenda(c.NumeroDaVenda ? venda : 0);
        Dados->vConta.clear();
    }
    FTela.AtualizarSubtituloDoCabecalho();
}

void TCaixaDaTela::ConferirDiaDoCaixa()
{
    // Takes for granted that the register is open, the lock option is on and FCaixa is fresh, as
    // ConferirCaixaAoMostrar ensures. The tag is 2 for an old register too, so the button can
    // still close it.
    const TEstadoDoCaixaNaTela e = EstadoDoCaixaNaTela(true, CaixaDeOutroDia(), true);
    FTela.DefinirBotaoCaixa(e.Botao, e.Tag);
    if (!e.Vende) {
        FTela.BloquearVenda();
        FTela.DefinirStatusDoCaixa(e.Status);
        FTela.MostrarInfo(QString::fromUtf8("Informação"), e.Informacao);
    }
    FTela.RestaurarBotaoCaixa();
}

void TCaixaDaTela::ConferirCaixaAoMostrar()
{
    CaixaAberto = CaixaDoUsuarioAberto();
    const TEstadoDoCaixaNaTela e = EstadoDoCaixaNaTela(CaixaAberto, false, false);
    if (CaixaAberto) {
        // FCaixa can be dereferenced here because CaixaAberto comes from the same read that filled
        // it.
        Dados->idCaixa = FCaixa->Codigo;
        Dados->Lote = FCaixa->Lote;
        FTela.HabilitarCampos(true);
        FTela.DefinirStatusDoCaixa(e.Status);
        FTela.DefinirBotaoCaixa(e.Botao, e.Tag);
        LogInfo(kArea, QStringLiteral("caixa aberto"),
                QStringLiteral("caixa %1 | lote %2").arg(FCaixa->Codigo).arg(FCaixa->Lote));
        // Has to follow the enabling of the fields, which would otherwise undo the block put on a
        // register of another day.
        if (Empresa("TRAVAR_CAIXA_DEONTEM") == QStringLiteral("S"))
            ConferirDiaDoCaixa();
    } else {
        FTela.DefinirBotaoCaixa(e.Botao, e.Tag);
        FTela.HabilitarCampos(false);
        FTela.DefinirStatusDoCaixa(e.Status);
        LogAviso(kArea, QStringLiteral("caixa fechado"),
                 QStringLiteral("os campos de venda ficam desabilitados ate abrir o caixa (F2)"));
    }
    MostraCaixa();
}

std::unique_ptr<db::ConsultaDados> CriarMovimentosDoCaixa(db::Transacao& tr)
{
    // Neither binds "lote" and "id" nor opens the dataset; both are left to the caller.
    auto q = std::make_unique<db::ConsultaDados>(
        tr, QStringLiteral("select * from contas_movimento where lote=:lote and id_conta_caixa=:id order by 1"));
    q->definirAtualizacao(QStringLiteral("CONTAS_MOVIMENTO"), {QStringLiteral("CODIGO")});
    q->antesDeGravar = &qryConta_MovimentoBeforePost;
    return q;
}

void qryConta_MovimentoBeforePost(db::ConjuntoDados& ds)
{
    // A row being edited keeps its code, which is the key its update relies on.
    if (ds.estado() == db::EstadoDados::Inserindo)
        ds.campo(QStringLiteral("CODIGO")).definir(Dados->CodigoContasMovimento());
}

} // namespace kalvo
