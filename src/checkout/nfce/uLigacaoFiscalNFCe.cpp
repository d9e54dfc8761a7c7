/*
 * Joins the issue of an NFC-e to its online send and its offline issue, handing both the payment
 * screen's callbacks in the form they take. LigarEmissaoFiscal puts one shared record behind four
 * calls of `ch`, and a sender or offline issuer is built afresh whenever a step needs one. The
 * fiscal stock check leaves a flag in that record which later decides whether an order receipt
 * follows the coupon, so the check has to run before the note goes out. The closing object and the
 * engine are held by reference and must outlive those calls.
 */
#include "checkout/nfce/uLigacaoFiscalNFCe.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uContingenciaNFCe.h"
#include "checkout/nfce/uDmECONF.h"
#include "checkout/nfce/uEnvioNFCe.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "printing/danfe/KvNFeDANFeESCPOS.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QScopeGuard>
#include <QStringList>
#include <memory>

namespace kalvo {

int ItensSemEstoqueFiscal(db::Transacao& tr, qint64 venda)
{
    // An item whose product row is gone joins to nulls, and a null comparison is not true, so it
    // does not count as short.
    return int(db::LerValor(tr,
                            QStringLiteral("select count(*) qtd FROM VENDAS_DETALHE VD left join produto pro on "
                                           "pro.codigo=vd.id_produto where VD.FKVENDA=:CODIGO and pro.qtd_fiscal<vd.qtd"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("CODIGO"), venda); })
                   .comoInteiro());
}

QString EstoqueDosItens(db::Transacao& tr, qint64 venda)
{
    // The fixed order by product code matters: without it two readings of unchanged stock could
    // come out as different texts. A product sold on several lines appears once.
    db::Consulta q(tr, QStringLiteral("select p.CODIGO, p.QTD_ATUAL, p.QTD_FISCAL from PRODUTO p where p.CODIGO in "
                                      "(select ID_PRODUTO from VENDAS_DETALHE where FKVENDA = :V) order by p.CODIGO"));
    q.param(QStringLiteral("V"), venda);
    QStringList linhas;
    for (q.executar(); !q.eof(); q.proximo())
        linhas << q.campo(0).comoTexto() + u':' + q.campo(1).comoTexto() + u':' + q.campo(2).comoTexto();
    return linhas.join(u'|');
}

void AbrirGavetaDoCupom(nfe::TKvNFe& kv)
{
    TKvDFeDANFeReport* daIssue = kv.DANFE();
    // The cast gives null for any other kind of printout, and an inactive printer is passed over
    // too; both cases fall through to the fiscal module.
    if (auto* rolo = dynamic_cast<TKvNFeDANFeESCPOS*>(daIssue); rolo && rolo->PosPrinter() && rolo->PosPrinter()->Ativo()) {
        rolo->PosPrinter()->AbrirGaveta(1);
        return;
    }
    if (!dmNFe)
        throw Exception(QStringLiteral("Módulo fiscal não carregado: a gaveta não abriu."));
    // Set before the drawer call so that the engine gets its earlier printout back even when that
    // call throws.
    const auto devolver = qScopeGuard([&] { kv.SetDANFE(daIssue); });
    dmNFe->AbrirGaveta();
}

void LigarEmissaoFiscal(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv,
                        TChamadasFiscaisDaTela tela)
{
    // One copy shared by every step, so that each reads the screen's answers when it runs.
    struct Ligacao {
        TChamadasDaEmissao ch;
        TChamadasFiscaisDaTela tela;
        TFechaVenda& fv;
        qint64 venda;
        nfe::TKvNFe& kv;

        // Whether the stock moved on the screen, as the last fiscal stock check found it.
        mutable bool mudouEstoque = false;

        TDestinoDocumento Destino() const { return tela.Destino ? tela.Destino() : TDestinoDocumento::ddImprimir; }
        bool ExibeEstoqueFiscal() const
        {
            return db::LerValor(Dados->Transacao(),
                                QStringLiteral("select e.EXIBE_ESTOQUE_FISCAL from VENDAS_MASTER v join EMPRESA e "
                                               "on e.CODIGO = v.FKEMPRESA where v.CODIGO = :V"),
                                [this](db::Consulta& q) { q.param(QStringLiteral("V"), venda); })
                       .comoTexto()
                       .trimmed()
                   == QLatin1String("S");
        }
        // Clears the flag first, so an earlier check cannot leave a stale answer. The screen is
        // asked before the list of missing items opens, and even when nothing is short, because
        // PedidoDoEstoque needs the answer later.
        bool EstoqueFiscalConfere() const
        {
            mudouEstoque = false;
            if (!ExibeEstoqueFiscal())
                return true;
            mudouEstoque = tela.MudouEstoque && tela.MudouEstoque();
            if (ItensSemEstoqueFiscal(Dados->Transacao(), venda) <= 0)
                return true;
            if (tela.MostrarEstoqueFiscalInsuficiente)
                tela.MostrarEstoqueFiscalInsuficiente(venda);
            // A sale whose stock moved on this screen goes on; otherwise only once the list's
            // form has made up what was missing.
            if (mudouEstoque)
                return true;
            return ItensSemEstoqueFiscal(Dados->Transacao(), venda) <= 0;
        }
        // The order text receipt after the coupon when the sale's stock changed on the screen.
        QString PedidoDoEstoque() const
        {
            // Relies on the flag of the last EstoqueFiscalConfere; with no check run, or a company
            // that does not show the fiscal stock, there is no receipt.
            if (!mudouEstoque || !tela.ImprimirDAV || !ExibeEstoqueFiscal())
                return {};
            return tela.ImprimirDAV();
        }
        std::function<void()> Gaveta() const
        {
            if (tela.AbrirGaveta)
                return tela.AbrirGaveta;
            // Captures the record by pointer, so the function must not be kept beyond the life of
            // the shared record.
            return [this] { AbrirGavetaDoCupom(kv); };
        }
        TChamadasDaContingencia Contingencia() const
        {
            TChamadasDaContingencia c;
            c.MostrarAviso = ch.MostrarAviso;
            c.MostrarErro = tela.MostrarErro;
            c.MostrarInfo = ch.MostrarInfo;
            c.MostrarProgresso = ch.MostrarProgresso;
            c.HabilitarTransmitir = ch.HabilitarTransmitir;
            c.FecharTela = ch.FecharTela;
            c.EstoqueFiscalConfere = [this] { return EstoqueFiscalConfere(); };
            c.ImprimirCupom = tela.ImprimirCupom;
            c.ImprimirPedido = [this] { return PedidoDoEstoque(); };
            c.EnviarPorWhatsApp = tela.EnviarPorWhatsApp;
            c.AbrirGaveta = Gaveta();
            return c;
        }
        TChamadasDoEnvio Envio() const
        {
            TChamadasDoEnvio e;
            e.MostrarAviso = ch.MostrarAviso;
            e.MostrarErro = tela.MostrarErro;
            e.MostrarSucesso = tela.MostrarSucesso;
            e.MostrarProgresso = ch.MostrarProgresso;
            e.ProcessarMensagens = ch.ProcessarMensagens;
            e.ImprimirCupom = tela.ImprimirCupom;
            e.ImprimirPedido = [this] { return PedidoDoEstoque(); };
            e.EnviarPorWhatsApp = tela.EnviarPorWhatsApp;
            e.AbrirGaveta = Gaveta();
            e.EnviarECONF = tela.EnviarECONF;
            if (!e.EnviarECONF)
                e.EnviarECONF = [this] {
                    // The program's engine has one module for its whole run; another engine its own.
                    std::unique_ptr<TDmECONF> proprio;
                    // Compares addresses: the module's reconciliation object serves only when this
                    // engine is the module's own. Otherwise a temporary one is bound to `kv` and
                    // destroyed when the call ends.
                    const bool doModulo = dmNFe && &kv == &dmNFe->KvNFe();
                    if (!doModulo)
                        proprio = std::make_unique<TDmECONF>(&kv);
                    const TResultadoECONF r = (doModulo ? ObterDmECONF() : *proprio).EnviarECONF(venda);
                    if (!r.Ok && !r.Erro.isEmpty())
                        throw Exception(r.Erro);
                };
            // A network failure during the send moves the same sale to the offline issue, with the
            // destination asked again at that moment.
            e.ContingenciaAposFalhaDeRede = [this] {
                TContingenciaNFCe c(fv, venda, kv, Contingencia());
                c.FDestinoCupom = Destino();
                c.AposFalhaDeRede();
            };
            return e;
        }
    };
    // `ch` is copied before its four steps are filled in below, so the record holds the screen's
    // calls but not the steps that own it; the other order would make it keep itself alive.
    auto l = std::make_shared<Ligacao>(Ligacao{ch, std::move(tela), fechamento, venda, kv});
    ch.SefazEmOperacao = [l] { return TEnvioNFCe(l->fv, l->venda, l->kv, l->Envio()).SefazEmOperacao(); };
    ch.EmitirEmContingencia = [l](const QString& modo) {
        TContingenciaNFCe c(l->fv, l->venda, l->kv, l->Contingencia());
        // Asked here and not at binding time, so a choice the operator makes in between still
        // counts.
        c.FDestinoCupom = l->Destino();
        c.EmitirEmContingencia(modo);
    };
    ch.EstoqueFiscalConfere = [l] { return l->EstoqueFiscalConfere(); };
    ch.EnviarNFCe = [l] {
        TEnvioNFCe e(l->fv, l->venda, l->kv, l->Envio());
        e.FDestinoCupom = l->Destino();
        e.EnviarNFCe();
    };
}

} // namespace kalvo
