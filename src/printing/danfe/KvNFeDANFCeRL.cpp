/*
 * Produces the DANFCE in three steps: choose the note, turn it into sections, and draw these on
 * the paper the printer was built for. PrepararDANFCe does this for every output; the print
 * operations only decide where the pages go: to a queue or the preview, to a file in the PDF
 * folder, or into a stream. They run inside a status pop-up that covers the drawing as well as the
 * sending. Options are read from the printer at each call, so they must be set before it.
 */
#include "printing/danfe/KvNFeDANFCeRL.h"

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvDANFCeRLLeiaute.h"
#include "printing/danfe/KvDANFCeRLSecoes.h"
#include "printing/danfe/KvDANFeRLSaida.h"
#include "printing/danfe/KvDANFeRLTextos.h"

#include <QDir>
#include <QFileInfo>

namespace kalvo {

struct TKvNFeDANFCeRL::Impl {
    // Refers back to the owner, so an Impl must not outlive or change its printer.
    TKvNFeDANFCeRL& r;
    bool a4;
    double largura;
    std::shared_ptr<ICatalogoImpressoras> catalogo;

    Impl(TKvNFeDANFCeRL& dono, bool eA4, double larguraDoPapel) : r(dono), a4(eA4), largura(larguraDoPapel) {}

    // Returns a reference, not a copy: the caller's note or the component's must stay alive while
    // it is used.
    const nfe::TNFe& Nota(const nfe::TNFe* ANFe) const
    {
        if (ANFe)
            return *ANFe;
        if (r.KvNFe() && r.KvNFe()->QuantidadeNotas() > 0)
            return r.KvNFe()->NotaFiscal(0);
        throw EKvNFeException(QStringLiteral("Nenhuma NFC-e carregada para imprimir o DANFCE."));
    }

    // A missing file prints without a logo.
    QImage Logo() const
    {
        const QString arquivo = r.Logo.trimmed();
        if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
            return {};
        return QImage(arquivo);
    }

    danfe::TPapelDANFCe Papel() const
    {
        danfe::TPapelDANFCe p;
        p.largura = largura;
        // Zero stands for the roll, whose page grows with its content.
        p.altura = a4 ? 297 : 0;
        p.margemEsquerda = r.MargemEsquerda;
        p.margemDireita = r.MargemDireita;
        p.margemSuperior = r.MargemSuperior;
        p.margemInferior = r.MargemInferior;
        p.itemEmUmaLinha = r.ImprimeEmUmaLinha();
        if (!r.FonteDosItens.trimmed().isEmpty()) {
            p.fonteItens.familia = FonteInstalada(r.FonteDosItens);
            // The size counts only together with a font name; without one, TamanhoDaFonteDosItens
            // is not read.
            p.fonteItens.tamanho = r.TamanhoDaFonteDosItens > 0 ? r.TamanhoDaFonteDosItens : 8;
        } else {
            p.fonteItens.familia.clear();
        }
        return p;
    }

    ICatalogoImpressoras& Catalogo()
    {
        // Fetched on first use and then kept. Passing null to SetCatalogo therefore returns to the
        // system's queues at the next print.
        if (!catalogo)
            catalogo = CatalogoDoSistema();
        return *catalogo;
    }

    // The status pop-up while the printout is prepared and sent.
    template <typename F>
    void ComStatus(const QString& texto, F&& f)
    {
        danfe::ComStatus(r.MostraStatus, texto, f);
    }

    void Imprimir(const TRelatorioPreparado& rel)
    {
        // The catalogue is obtained even when the pages go to the preview, since it is an argument
        // of the call.
        danfe::ImprimirOuPrevia(rel, r.Impressora, r.MostraPreview, r.NumCopias(), Catalogo());
    }

    void GravarArquivo(const TRelatorioPreparado& rel, const nfe::TNFe& nota)
    {
        const QString pasta = r.PathPDF();
        // mkpath also succeeds when the folder already exists, so only a real failure raises.
        if (!QDir().mkpath(pasta))
            throw Exception(QStringLiteral("Não foi possível criar a pasta do PDF %1.").arg(pasta));
        // A name given in NomeDocumento is used as it stands, with no extension added.
        const QString nome =
            r.NomeDocumento().isEmpty() ? danfe::ChaveDaNota(nota) + QStringLiteral("-nfe.PDF") : r.NomeDocumento();
        // Joined without a separator, so PathPDF() has to end in one.
        const QString arquivo = pasta + nome;
        GravarPdf(rel, arquivo);
        // Set last: if writing raises, the printer does not name a file that was not finished.
        r.SetArquivoPDF(arquivo);
    }
};

TKvNFeDANFCeRL::TKvNFeDANFCeRL(bool a4, double larguraDoPapel) : d(std::make_unique<Impl>(*this, a4, larguraDoPapel)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
TKvNFeDANFCeRL::~TKvNFeDANFCeRL() = default;

void TKvNFeDANFCeRL::SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo)
{
    d->catalogo = std::move(catalogo);
}

// Needs neither a queue nor a folder. It raises EKvNFeException when no note is given and the
// component has none.
TRelatorioPreparado TKvNFeDANFCeRL::PrepararDANFCe(const nfe::TNFe* ANFe, bool resumido) const
{
    return danfe::DesenharDANFCe(danfe::SecoesDoDANFCe(*this, d->Nota(ANFe), resumido), d->Papel(), d->Logo());
}

void TKvNFeDANFCeRL::ImprimirDANFE(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Imprimindo o DANFCE..."), [&] { d->Imprimir(PrepararDANFCe(ANFe)); });
}

void TKvNFeDANFCeRL::ImprimirDANFEResumido(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Imprimindo o DANFCE..."), [&] { d->Imprimir(PrepararDANFCe(ANFe, true)); });
}

void TKvNFeDANFCeRL::ImprimirDANFEPDF(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFCE..."), [&] {
        // Resolved once, so that the pages and the file name come from the same note even when
        // ANFe is null.
        const nfe::TNFe& nota = d->Nota(ANFe);
        d->GravarArquivo(PrepararDANFCe(&nota), nota);
    });
}

void TKvNFeDANFCeRL::ImprimirDANFEPDF(QIODevice* AStream, const nfe::TNFe* ANFe)
{
    // The stream form leaves ArquivoPDF as it was and creates no folder.
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFCE..."),
                 [&] { danfe::GravarNoStream(PrepararDANFCe(ANFe), AStream); });
}

void TKvNFeDANFCeRL::ImprimirDANFEResumidoPDF(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFCE..."), [&] {
        // The short form is named by the same rule as the full one, so in the same folder the
        // later of the two takes the earlier one's path.
        const nfe::TNFe& nota = d->Nota(ANFe);
        d->GravarArquivo(PrepararDANFCe(&nota, true), nota);
    });
}

void TKvNFeDANFCeRL::ImprimirDANFEResumidoPDF(QIODevice* AStream, const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFCE..."),
                 [&] { danfe::GravarNoStream(PrepararDANFCe(ANFe, true), AStream); });
}

TKvNFeDANFCeRLA4::TKvNFeDANFCeRLA4() : TKvNFeDANFCeRL(true, 210)
{
    // Papel() reads this back as ImprimeEmUmaLinha() when the pages are drawn.
    SetImprimeEmUmaLinha(true);
}

TKvNFeDANFCeRLBobina::TKvNFeDANFCeRLBobina() : TKvNFeDANFCeRL(false, 80)
{
    // The 80 mm roll starts with two lines per item, unlike the wider A4 page.
    SetImprimeEmDuasLinhas(true);
}

} // namespace kalvo
