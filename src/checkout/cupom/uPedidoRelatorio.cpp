/*
 * Builds the report of a sale from a layout file and its datasets, then hands it back for preview,
 * sends it to the terminal's report printer or writes it as a PDF. These outputs share one private
 * builder, so queries and payment summary are the same for them; the layout and the page measures
 * of the roll differ. The PDF path turns errors into an empty result, while the roll path lets
 * them reach the caller.
 */
#include "checkout/cupom/uPedidoRelatorio.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "checkout/cupom/uCupomPedido.h"
#include "checkout/cupom/uImpressaoPedido.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"

#include <QDir>
#include <QFile>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Relatorio");

struct TTerminalDoPedido {
    bool Previa = false;
    QString Impressora;
};

// Looks the terminal up by its configured name, or by the computer's name when none is set.
// Without a row the defaults come back, no preview and no printer, which ImprimirPedido80mm
// answers with its warning.
TTerminalDoPedido TerminalDoPedido()
{
    const QString nome = Dados->nometerminal.isEmpty() ? TDados::Getcomputer() : Dados->nometerminal;
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select IMPRIME_PREVIEW, IMPRESSORA_FORTESREPORT from VENDAS_TERMINAIS where NOME = :N"));
    q.param(QStringLiteral("N"), nome);
    q.executar();
    if (q.vazia())
        return {};
    // Only "S", in upper or lower case and with spaces around it ignored, turns the preview on.
    return {q.campo(0).comoTexto().trimmed().toUpper() == QLatin1String("S"), q.campo(1).comoTexto().trimmed()};
}

// Loads the layout, adapts it to the roll when asked, opens the datasets and has the engine fill
// the layout while they are still in scope.
TRelatorioPreparado Preparar(qint64 venda, const QString& modelo, bool oitentaMm)
{
    TLayoutRelatorio layout;
    CarregarLayoutOuFalhar(layout, modelo);
    // These measures replace those of the layout file, whichever layout was chosen. With 5 mm on
    // each side, 68.5 of the 78.5 mm are left to print on.
    if (oitentaMm) {
        CorrigirSubtotalComprovante(layout);
        layout.pagina.largura = 78.5;
        layout.pagina.margemEsquerda = 5;
        layout.pagina.margemDireita = 5;
        layout.pagina.margemTopo = 10;
        layout.pagina.margemBase = 10;
        layout.pagina.copias = 1;
    }
    auto& tr = Dados->Transacao();
    // The left joins keep the sale when its customer, account or seller is missing, so an empty
    // result means that the sale itself does not exist.
    db::ConsultaDados pv(tr, QStringLiteral("select pv.*, p.RAZAO, vd.NOME as VENDEDOR, c.DESCRICAO as CONTA "
                                            "from VENDAS_MASTER pv left join PESSOA p on p.CODIGO = pv.ID_CLIENTE "
                                            "left join CONTAS c on c.CODIGO = pv.FK_CAIXA "
                                            "left join VENDEDORES vd on vd.CODIGO = pv.FK_VENDEDOR where pv.CODIGO = :C"));
    pv.param(QStringLiteral("C"), venda);
    pv.abrir();
    if (pv.vazio())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda));
    db::ConsultaDados itens(tr, QStringLiteral("select d.*, p.DESCRICAO, p.DESCRICAO as DESCRICAO_SL from VENDAS_DETALHE d "
                                               "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO "
                                               "where d.FKVENDA = :C order by d.ITEM, d.CODIGO"));
    itens.param(QStringLiteral("C"), venda);
    itens.abrir();
    // The customer and company keys come from the sale's row, so `pv` has to be open and not empty
    // before these two run.
    db::ConsultaDados cliente(tr, QStringLiteral("select * from PESSOA where CODIGO = :C"));
    cliente.param(QStringLiteral("C"), pv.campo(QStringLiteral("ID_CLIENTE")).comoInteiro());
    cliente.abrir();
    db::ConsultaDados empresa(tr, QStringLiteral("select * from EMPRESA where CODIGO = :E"));
    empresa.param(QStringLiteral("E"), pv.campo(QStringLiteral("FKEMPRESA")).comoInteiro());
    empresa.abrir();
    const QString resumo = ResumoDosPagamentos(LerPagamentosDaVenda(tr, venda));
    TMotorRelatorio motor;
    // The layouts refer to the datasets by these names; renaming one here means changing the .fr3
    // files too.
    motor.OferecerDados(QStringLiteral("frxDBPV"), pv);
    motor.OferecerDados(QStringLiteral("frxDBItens"), itens);
    motor.OferecerDados(QStringLiteral("frxDBCliente"), cliente);
    motor.OferecerDados(QStringLiteral("frxDBEmpresa"), empresa);
    // Only FFPG is answered here, in upper or lower case; for another name the callback says it
    // has no value. The summary is captured by copy, so the callback does not depend on the local
    // variable.
    motor.AoObterValor = [resumo](const QString& nome) -> std::optional<QString> {
        if (nome.compare(QLatin1String("FFPG"), Qt::CaseInsensitive) == 0)
            return resumo;
        return std::nullopt;
    };
    return motor.Preparar(layout);
}

} // namespace

// The address wins over the width: with both flags set the delivery layout is chosen, and Preparar
// still narrows it to the roll.
QString ModeloDoPedido(bool oitentaMm, bool comEndereco)
{
    if (comEndereco)
        return QStringLiteral("Relatorio\\RelPedidoVendaEntrega.fr3");
    return oitentaMm ? QStringLiteral("Relatorio\\RelPedidoVenda80mm.fr3") : QStringLiteral("Relatorio\\RelPedidoVenda.fr3");
}

TRelatorioPreparado PrepararPedido(qint64 venda, bool oitentaMm, bool comEndereco)
{
    return Preparar(venda, ModeloDoPedido(oitentaMm, comEndereco), oitentaMm);
}

// An exception leaving a noexcept function would end the program, so standard ones are logged and
// others dropped, and both end in the empty result.
QString GerarPdfDoPedido(qint64 venda, bool comEndereco) noexcept
{
    try {
        const QString pasta = PastaDoPrograma() + QStringLiteral("PDF/");
        if (!QDir().mkpath(pasta))
            return {};
        const QString arquivo = pasta + NomeDoPdfDoPedido(venda);
        // Once the older file is gone, the existence test below can only find the PDF just
        // written.
        QFile::remove(arquivo);
        GravarPdf(PrepararPedido(venda, false, comEndereco), arquivo);
        return QFile::exists(arquivo) ? arquivo : QString();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("pdf do pedido nao foi gerado"), MensagemDaExcecao(e));
    } catch (...) {
    }
    return {};
}

TPedido80mm ImprimirPedido80mm(qint64 venda, bool comEndereco, const ICatalogoImpressoras& catalogo)
{
    TPedido80mm r;
    const TTerminalDoPedido t = TerminalDoPedido();
    // Tested before the printer name, so a terminal set to preview needs no printer.
    if (t.Previa) {
        r.Previa = true;
        r.Relatorio = PrepararPedido(venda, true, comEndereco);
        return r;
    }
    // Leaves before the report is built, so `Relatorio` stays empty next to the warning.
    if (t.Impressora.isEmpty()) {
        r.Aviso = QStringLiteral("Nenhuma impressora configurada. Verifique as configurações do terminal.");
        return r;
    }
    r.Relatorio = PrepararPedido(venda, true, comEndereco);
    ImprimirNaImpressora(r.Relatorio, t.Impressora, 1, catalogo);
    return r;
}

} // namespace kalvo
