/*
 * Connects report output, the fiscal credit line, the HTML viewer and WhatsApp sending to the data
 * module and the shell by storing callbacks in shared hook tables. Apart from installing the HTML
 * viewer, the work happens later, when a hook is called, so most callbacks look up Dados at that
 * moment and give an empty answer while it is missing. The two wait hooks are copied from the NF-e
 * table as it stands now, so that table must be filled first; a later change to it does not reach
 * them.
 */
#include "app/ligacoes/Ligacoes.h"

#include "admin/telas/uDialogosWhatsApp.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "data/module/uDados.h"
#include "data/services/uCreditoDocumentos.h"
#include "data/services/uGanchosServicos.h"
#include "fiscal/uDmNFe.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/SaidaRelatorio.h"
#include "register/audit/uAuditoriaKalvo.h"
#include "shell/uPreviaRelatorio.h"
#include "shell/uRelatorioHtml.h"
#include "shell/web/uVisualizadorHtml.h"

#include <QApplication>
#include <QWidget>
#include <optional>

namespace kalvo::ligacoes {

void LigarRelatorios()
{
    // The audit trail records the balances a sale's finance reversal is about to erase.
    LigacoesServicos().RegistrarEstornoFinanceiro = &RegistrarEstornoFinanceiroNaAuditoria;

    // The credit line of the fiscal documents reaches every open screen that owns such reports.
    LigacoesCreditoDocumentos().Telas = [] {
        // The list is rebuilt on each call and owns nothing; its pointers are good only while
        // those widgets live, so a caller should not keep them.
        std::vector<IDonoDeRelatorios*> donos;
        // allWidgets also returns hidden and child widgets, so a report owner is found even when
        // it is not a top-level window. The cast goes sideways from QWidget to the interface and
        // gives null for widgets that do not implement it.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* dono = dynamic_cast<IDonoDeRelatorios*>(w))
                donos.push_back(dono);
        return donos;
    };

    // The printouts drawn by the report layer (the A4 DANFE): the shell's preview, and the
    // shared wait pop-up while they are prepared.
    TLigacoesSaidaRelatorio& saida = LigacoesSaidaRelatorio();
    saida.Previa = [](const TRelatorioPreparado& relatorio, const QString& titulo, const QString& impressora,
                      int copias) { TfrmPreviaRelatorio::Exibir(relatorio, titulo, impressora, copias); };
    saida.MostrarStatus = LigacoesNFe().MostrarEspera;
    saida.EsconderStatus = LigacoesNFe().EsconderEspera;

    // HTML reports read the company and the user from the data module and open in the viewer.
    TLigacoesRelatorioHtml& r = LigacoesRelatorioHtml();
    // The pair holds the company name first and the CNPJ second; both are QString, so swapping
    // them would still compile. No value means there is no company to read, which differs from a
    // company with blank fields.
    r.Empresa = []() -> std::optional<std::pair<QString, QString>> {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return std::nullopt;
        const auto& e = Dados->qryEmpresa();
        return std::make_pair(e.campo(QStringLiteral("RAZAO")).comoTexto(),
                              e.campo(QStringLiteral("CNPJ")).comoTexto());
    };
    r.Logo = []() -> std::optional<QByteArray> {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return std::nullopt;
        // This lookup returns a pointer that may be null, so a query without the column and a row
        // with a null logo both end as "no logo".
        const db::Campo* logo = Dados->qryEmpresa().acharCampo(QStringLiteral("LOGOMARCA"));
        if (!logo || logo->nulo())
            return std::nullopt;
        return logo->comoBytes();
    };
    r.Usuario = []() { return Dados ? Dados->vUsuario : QString(); };
    r.Transacao = []() -> db::Transacao* { return Dados ? &Dados->TransacaoLeitura() : nullptr; };
    InstalarVisualizadorHtml();
    TLigacoesVisualizador& v = LigacoesVisualizadorHtml();
    v.Transacao = []() -> db::Transacao* { return Dados ? &Dados->TransacaoLeitura() : nullptr; };
    // Unlike Empresa above, this hook reports a missing company as an empty string.
    v.RazaoEmpresa = []() {
        if (!Dados || !Dados->qryEmpresa().ativo())
            return QString();
        return Dados->qryEmpresa().campo(QStringLiteral("RAZAO")).comoTexto();
    };

    // WhatsApp: the viewer's report and the outcome page's order and coupon go through the
    // number dialog into the messaging queue.
    v.EnviarWhatsApp = [](const QString& titulo, const QString& fone, const QString& empresa, const QString& cliente,
                          const QString& origem, const QString& anexo, const QString& mensagem) {
        // The hook and the dialog take the same seven strings in different orders: the message
        // comes last here but third there. The compiler cannot catch a swap.
        return TDialogosWhatsApp::PerguntarEEnviar(titulo, fone, mensagem, anexo, origem, cliente, empresa);
    };
    LigacoesDesfecho().EnviarPorWhatsApp = [](qint64 venda, const QString& pdf, const QString& documento) {
        // Dados is used unchecked here, so it must exist before this hook is called. The left join
        // keeps a sale without a customer, whose name and phones then come back null.
        db::Consulta q(Dados->Transacao(),
                       QStringLiteral("select v.TOTAL, v.DESCONTO, p.RAZAO, p.CELULAR1, p.FONE1 from VENDAS_MASTER v "
                                      "left join PESSOA p on p.CODIGO = v.ID_CLIENTE where v.CODIGO = :V"));
        q.param(QStringLiteral("V"), venda);
        q.executar();
        // An unknown sale ends quietly, with no dialog and no message.
        if (q.vazia())
            return;
        const QString texto = TextoDaMensagemDaVenda(venda, q.campo(QStringLiteral("TOTAL")).comoMoeda(),
                                                     q.campo(QStringLiteral("DESCONTO")).comoMoeda());
        const QString fantasia =
            Dados->qryEmpresa().ativo() ? Dados->qryEmpresa().campo(QStringLiteral("FANTASIA")).comoTexto() : QString();
        // The mobile number is passed ahead of the landline, and the message text is told whether
        // a PDF goes with it, which an empty path denies.
        TDialogosWhatsApp::PerguntarEEnviar(QStringLiteral("Enviar ") + documento + QStringLiteral(" por WhatsApp"),
                                            TelefoneSugerido(q.campo(QStringLiteral("CELULAR1")).comoTexto(),
                                                             q.campo(QStringLiteral("FONE1")).comoTexto()),
                                            MensagemDoEnvio(texto, documento, !pdf.isEmpty()), pdf,
                                            QStringLiteral("VENDA"), q.campo(QStringLiteral("RAZAO")).comoTexto(),
                                            fantasia);
    };
}

} // namespace kalvo::ligacoes
