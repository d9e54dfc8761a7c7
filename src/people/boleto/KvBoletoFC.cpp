/*
 * Turns the titles of a boleto into a prepared report and sends it to the preview, a printer or a
 * PDF file. Imprimir and GerarPDF both go through Preparar, which refuses what cannot be drawn and
 * picks the drawing, so the outputs share the same pages and the same errors. The one state shared
 * between objects is the set of layouts already reported in the log.
 */
#include "people/boleto/KvBoletoFC.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoBancos.h"
#include "people/boleto/KvBoletoFolha.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPrinterInfo>
#include <QSet>

namespace kalvo {

namespace {

// Each layout without a drawing of its own is named once in the log, not once per print.
void AvisarLeiauteNoPadrao(TKvBolLayOut layout)
{
    // Both statics live as long as the process and serve every layout object, so the lock is
    // needed when two threads print at once.
    static QMutex trava;
    static QSet<int> avisados;
    const QMutexLocker l(&trava);
    if (avisados.contains(int(layout)))
        return;
    avisados.insert(int(layout));
    LogAviso(QStringLiteral("Boleto"), QStringLiteral("leiaute de boleto sem desenho proprio: sai no lPadrao"),
             NomeDoValor(layout));
}

} // namespace

TKvBoletoFC::TKvBoletoFC() = default;
TKvBoletoFC::~TKvBoletoFC() = default;

void TKvBoletoFC::SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo)
{
    // A null catalogue is accepted: Imprimir then uses the system's.
    FCatalogo = std::move(catalogo);
}

TRelatorioPreparado TKvBoletoFC::Preparar(const TKvBoleto& boleto) const
{
    const TKvTipoCobranca tipo = boleto.Banco.TipoCobranca();
    if (!BancoMontaBoletoLocal(tipo))
        throw Exception(QStringLiteral("O boleto do %1 é o PDF que o banco entrega: abra-o pelo link da cobrança, "
                                       "ele não é impresso pelo sistema.")
                            .arg(NomeDoBancoImpresso(tipo)));
    if (boleto.ListadeBoletos.Count() == 0)
        throw Exception(QStringLiteral("Nenhum boleto na lista para imprimir."));
    // The fallback changes this copy alone, so the property keeps the layout that was chosen.
    TKvBolLayOut layout = LayOut;
    if (layout != lPadrao && layout != lCarne && layout != lPadraoPIX) {
        AvisarLeiauteNoPadrao(layout);
        layout = lPadrao;
    }
    boleto::TDesenhoBoleto desenho(boleto, DirLogo, SoftwareHouse);
    TRelatorioPreparado r;
    r.nome = QStringLiteral("Boleto");
    if (layout == lCarne)
        desenho.Carne(r);
    else
        desenho.Padrao(r, layout == lPadraoPIX);
    return r;
}

void TKvBoletoFC::Imprimir(const TKvBoleto& boleto) const
{
    // Prepared before the printer is looked up, so a refusal comes before anything reaches the
    // preview or the queue.
    const TRelatorioPreparado r = Preparar(boleto);
    QString fila = Impressora.trimmed();
    if (fila.isEmpty())
        fila = QPrinterInfo::defaultPrinterName();
    const TLigacoesSaidaRelatorio& l = LigacoesSaidaRelatorio();
    // Without a preview bound to the report layer the job goes straight to the printer, even with
    // MostrarPreview set. A count of copies of 0 or less becomes 1 on both paths.
    if (MostrarPreview && l.Previa) {
        l.Previa(r, r.nome, fila, std::max(1, NumCopias));
        return;
    }
    ImprimirNaImpressora(r, fila, std::max(1, NumCopias), FCatalogo ? *FCatalogo : *CatalogoDoSistema());
}

void TKvBoletoFC::GerarPDF(const TKvBoleto& boleto) const
{
    const QString arquivo = NomeArquivo.trimmed();
    if (arquivo.isEmpty())
        throw Exception(QStringLiteral("O leiaute do boleto não tem o nome do arquivo PDF."));
    const TRelatorioPreparado r = Preparar(boleto);
    // A relative name is resolved against the current directory, and the folders on the way are
    // created before the file is written.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    GravarPdf(r, arquivo);
}

} // namespace kalvo
