/*
 * Prepares the QR code report from a layout file and either prints it or hands it back for
 * preview. The terminal's row in VENDAS_TERMINAIS decides which, and names the printer. While the
 * report is prepared, the engine asks ValorDoRelQrCodePix for each value by name.
 */
#include "payments/pix/dinamico/uRelQrCodePix.h"

#include "data/module/uDados.h"
#include "payments/pix/dinamico/uRegrasPixDinamico.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"

#include <QFileInfo>

namespace kalvo {

std::optional<QString> ValorDoRelQrCodePix(const TDadosQrCodePix& dados, const QString& nome)
{
    // Trimmed and upper-cased, so " Valor " in the layout still finds VALOR.
    const QString n = nome.trimmed().toUpper();
    if (n == u"EMPRESA")
        return dados.Empresa;
    if (n == u"RAZAO")
        return dados.Razao;
    if (n == u"CNPJ")
        return dados.Cnpj;
    if (n == u"COD_PIX")
        return dados.TxId;
    if (n == u"CHAVECC")
        return dados.BRCode;
    if (n == u"VALOR")
        return pix::MoedaPix(dados.Valor);
    return std::nullopt;
}

TRelatorioPreparado PrepararRelQrCodePix(const TDadosQrCodePix& dados)
{
    TLayoutRelatorio layout;
    CarregarLayoutOuFalhar(layout, QStringLiteral("Relatorio\\RelQrCodePix.fr3"));
    // Without the object or the file, the layout's own picture setting is left alone and the
    // report is still prepared.
    if (TObjetoLayout* figura = layout.Objeto(QStringLiteral("pctQrCode")))
        if (!dados.ArquivoPng.isEmpty() && QFileInfo::exists(dados.ArquivoPng))
            figura->arquivoImagem = QFileInfo(dados.ArquivoPng).absoluteFilePath();
    TMotorRelatorio motor;
    // Captures `dados` by reference, which holds because Preparar runs before this function
    // returns.
    motor.AoObterValor = [&dados](const QString& nome) { return ValorDoRelQrCodePix(dados, nome); };
    return motor.Preparar(layout);
}

TImpressaoQrCodePix ImprimirRelQrCodePix(const TDadosQrCodePix& dados, const ICatalogoImpressoras& catalogo)
{
    TImpressaoQrCodePix r;
    {
        // The configured terminal name comes first; the computer's name is used only when it is
        // empty.
        const QString nome = Dados->nometerminal.isEmpty() ? TDados::Getcomputer() : Dados->nometerminal;
        Dados->GarantirTransacaoLeitura();
        db::Consulta q(Dados->TransacaoLeitura(),
                       QStringLiteral("select IMPRIME_PREVIEW, PORTA from VENDAS_TERMINAIS where NOME = :N"));
        q.param(QStringLiteral("N"), nome);
        q.executar();
        if (!q.vazia()) {
            r.Previa = q.campo(0).comoTexto().trimmed().toUpper() == u"S";
            r.Impressora = q.campo(1).comoTexto().trimmed();
        }
    }
    r.Relatorio = PrepararRelQrCodePix(dados);
    // For a preview nothing is printed here: the caller gets the report and the printer's name in
    // `r`.
    if (!r.Previa)
        ImprimirNaImpressora(r.Relatorio, r.Impressora, 1, catalogo);
    return r;
}

} // namespace kalvo
