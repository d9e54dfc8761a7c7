/*
 * Turns an invoice or its event batch into a prepared report, then sends that report to a printer
 * or preview, a PDF file or a caller's stream. The public methods first settle which note or
 * events to use, let a layout function build the pages, and hand the result to one output helper,
 * all inside the status pop-up. Layout choice sits in the two Preparar methods, so every output of
 * a document shares the same pages. The printer catalogue is the one thing kept between calls.
 */
#include "printing/danfe/KvNFeDANFeRL.h"

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "platform/report/CatalogoImpressoras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvDANFeRLLeiautes.h"
#include "printing/danfe/KvDANFeRLSaida.h"
#include "printing/danfe/KvDANFeRLTextos.h"
#include "printing/danfe/KvFormatacaoRecibo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kalvo {

using danfe::Copias;
using danfe::GravarNoStream;

// Holds a reference back to its owner, so settings such as Logo, Impressora and PathPDF are read
// at the moment of each call and not copied beforehand.
struct TKvNFeDANFeRL::Impl {
    TKvNFeDANFeRL& r;
    std::shared_ptr<ICatalogoImpressoras> catalogo;

    explicit Impl(TKvNFeDANFeRL& dono) : r(dono) {}

    // The caller's note wins over the component's first one. The result is a reference to an
    // existing note, which must outlive its use; with neither source it throws, since a DANFE
    // cannot be laid out without a note.
    const nfe::TNFe& Nota(const nfe::TNFe* ANFe) const
    {
        if (ANFe)
            return *ANFe;
        if (r.KvNFe() && r.KvNFe()->QuantidadeNotas() > 0)
            return r.KvNFe()->NotaFiscal(0);
        throw EKvNFeException(QStringLiteral("Nenhuma NF-e carregada para imprimir o DANFE."));
    }

    // The given note, else the component's first, else none: an event prints without it.
    const nfe::TNFe* NotaDoEvento(const nfe::TNFe* ANFe) const
    {
        if (ANFe)
            return ANFe;
        if (r.KvNFe() && r.KvNFe()->QuantidadeNotas() > 0)
            return &r.KvNFe()->NotaFiscal(0);
        return nullptr;
    }

    // An absent component, an absent batch and an empty batch all end in the same exception, so
    // callers may read item 0 without checking.
    const nfe::TEventoNFe& Eventos() const
    {
        const nfe::TEventoNFe* e = r.KvNFe() ? r.KvNFe()->EventoNFe() : nullptr;
        if (!e || e->Evento.Count() == 0)
            throw EKvNFeException(QStringLiteral("Arquivo de Evento não informado!"));
        return *e;
    }

    // A blank path, a missing file or one that Qt cannot decode gives a null image instead of an
    // exception.
    QImage Logo() const
    {
        const QString arquivo = r.Logo.trimmed();
        if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
            return {};
        return QImage(arquivo);
    }

    // Created on first use and then reused. Setting a null catalogue through SetCatalogo brings
    // the system one back on the next call.
    ICatalogoImpressoras& Catalogo()
    {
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
        danfe::ImprimirOuPrevia(rel, r.Impressora, r.MostraPreview, r.NumCopias(), Catalogo());
    }

    void GravarArquivo(const TRelatorioPreparado& rel, const QString& nomePadrao)
    {
        const QString pasta = r.PathPDF();
        if (!QDir().mkpath(pasta))
            throw Exception(QStringLiteral("Não foi possível criar a pasta do PDF %1.").arg(pasta));
        const QString nome = r.NomeDocumento().isEmpty() ? nomePadrao : r.NomeDocumento();
        // Plain concatenation: PathPDF has to end in a separator, or the folder's last part runs
        // into the file name.
        const QString arquivo = pasta + nome;
        GravarPdf(rel, arquivo);
        // Recorded only after the write returns, so an exception leaves the previous ArquivoPDF in
        // place.
        r.SetArquivoPDF(arquivo);
    }

    // Named after the first event alone, even when the batch holds more. Type 110111 with sequence
    // 1 gives 110111, the note's key, then 01-procEventoNFe.pdf.
    QString NomeDoEvento() const
    {
        const nfe::TInfEvento& ev = Eventos().Evento.Items(0).InfEvento;
        return ev.TipoEvento() + ev.chNFe.trimmed() + NumeroComZeros(ev.nSeqEvento, 2)
               + QStringLiteral("-procEventoNFe.pdf");
    }
};

TKvNFeDANFeRL::TKvNFeDANFeRL() : d(std::make_unique<Impl>(*this)) {}

TKvNFeDANFeRL::~TKvNFeDANFeRL() = default;

void TKvNFeDANFeRL::SetCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo)
{
    d->catalogo = std::move(catalogo);
}

QString TKvNFeDANFeRL::FilaDeImpressao() const
{
    return danfe::FilaDaImpressora(Impressora, d->Catalogo());
}

TRelatorioPreparado TKvNFeDANFeRL::PrepararDANFE(const nfe::TNFe* ANFe) const
{
    const nfe::TNFe& nota = d->Nota(ANFe);
    const TKvTipoImpressao tipo = TipoDANFE();
    // Both simplified kinds share one layout; any other value of TipoDANFE falls through to the
    // portrait one.
    if (tipo == TKvTipoImpressao::tiSimplificado || tipo == TKvTipoImpressao::tiSimplificadoTipo2)
        return danfe::PrepararSimplificado(*this, nota, d->Logo());
    return danfe::PrepararRetrato(*this, nota, d->Logo());
}

TRelatorioPreparado TKvNFeDANFeRL::PrepararEVENTO(const nfe::TNFe* ANFe) const
{
    return danfe::PrepararEventos(*this, d->Eventos(), d->NotaDoEvento(ANFe), d->Logo());
}

void TKvNFeDANFeRL::ImprimirDANFE(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Imprimindo o DANFE..."), [&] { d->Imprimir(PrepararDANFE(ANFe)); });
}

void TKvNFeDANFeRL::ImprimirDANFEPDF(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFE..."), [&] {
        // Resolved once up front because the pages and the default file name must come from the
        // same note.
        const nfe::TNFe& nota = d->Nota(ANFe);
        d->GravarArquivo(PrepararDANFE(&nota), danfe::ChaveDaNota(nota) + QStringLiteral("-nfe.pdf"));
    });
}

void TKvNFeDANFeRL::ImprimirDANFEPDF(QIODevice* AStream, const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do DANFE..."), [&] { GravarNoStream(PrepararDANFE(ANFe), AStream); });
}

void TKvNFeDANFeRL::ImprimirEVENTO(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Imprimindo o evento..."), [&] { d->Imprimir(PrepararEVENTO(ANFe)); });
}

void TKvNFeDANFeRL::ImprimirEVENTOPDF(const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do evento..."),
                 [&] { d->GravarArquivo(PrepararEVENTO(ANFe), d->NomeDoEvento()); });
}

void TKvNFeDANFeRL::ImprimirEVENTOPDF(QIODevice* AStream, const nfe::TNFe* ANFe)
{
    d->ComStatus(QStringLiteral("Gerando o PDF do evento..."), [&] { GravarNoStream(PrepararEVENTO(ANFe), AStream); });
}

} // namespace kalvo
