/*
 * Prints the DANFE of the note open in the editor, or shows its mirror on screen. An issued note
 * is printed from its stored XML: the printing component is attached and set up, the contingency
 * data is prepared, the XML is loaded and the report runs. For a note not yet issued the mirror is
 * assembled from the database instead, and its key and XML are stored if the note has no key. The
 * NF-e and DANFE components are shared objects, so each path sets what it needs again and scope
 * guards undo temporary settings even when an exception leaves the method.
 */
#include "nfe_form/uImpressaoNFe.h"

#include "data/localmode/uModoLocal.h"
#include "data/module/uDados.h"
#include "fiscal/contingencia/uContingenciaNFe.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEnvioNFeInterno.h"
#include "nfe_form/uMontagemNFe.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <QScopeGuard>

#include <algorithm>

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");

QString Texto(const db::ConjuntoDados& q, const char* coluna)
{
    // A closed or empty dataset, an unknown column and a NULL all give an empty text, so callers
    // need no checks of their own.
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QLatin1String(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoTexto() : QString();
}

Currency Moeda(const db::ConjuntoDados& q, const char* coluna)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QLatin1String(coluna)) : nullptr;
    return c && !c->nulo() ? c->comoMoeda() : Currency();
}

} // namespace

// Holds references, not copies: the editor, the data module and both components must outlive it.
struct TImpressaoNFe::Impl {
    TEditorNFe& editor;
    TDados& dados;
    nfe::TKvNFe& kv;
    TKvDFeDANFeReport& danfe;
    TDialogosImpressaoNFe g;

    QString nota(const char* c) const { return Texto(editor.qryVenda(), c); }
    QString situacao() const { return nota("SITUACAO").trimmed(); }
    QString config(const char* c) const { return Texto(dados.qryConfig(), c); }
    // Blank or non-numeric text gives 0 copies, and a negative number is raised to 0.
    int copias() const { return std::max(0, config("NCOPIAS").trimmed().toInt()); }
    QString pasta(const char* c) const { return TModoLocal::PastaDePDFSemServidor(config(c).trimmed()); }

    void atualizarBotoes() const
    {
        if (g.AtualizarBotoes)
            g.AtualizarBotoes();
    }
    void esconderEscolha() const
    {
        if (g.EsconderEscolhaImpressao)
            g.EsconderEscolhaImpressao();
    }

    // The DANFE component on the NF-e component, its PDF folder from PATHPDF and the configured
    // copies, without the protocol text of an earlier print.
    void anexar(TKvTipoImpressao tipo)
    {
        // Run before every print, because an earlier one may have left another folder, layout or
        // protocol in the component.
        kv.SetDANFE(&danfe);
        danfe.SetPathPDF(pasta("PATHPDF"));
        danfe.SetNumCopias(copias());
        danfe.SetTipoDANFE(tipo);
        danfe.Protocolo.clear();
    }
    // The copies asked for against the configured ones, and the EPEC registration of a
    // contingency note.
    void preparar(int vias)
    {
        // The contingency state is read from the database at each print, not taken from the form.
        const auto estado = TContingenciaNFe::LerEstado(dados.Transacao(), nota("CODIGO").toLongLong());
        TContingenciaNFe::PrepararDANFEContingencia(&danfe, nota("CHAVE").trimmed(), situacao(), vias, copias(),
                                                    estado);
    }
    // The mirror is looked at, not printed: the preview for as long as it lasts.
    auto comPrevia()
    {
        const bool antes = danfe.MostraPreview;
        danfe.MostraPreview = true;
        // The caller must keep the returned guard in a variable, or the preview setting is
        // restored at once. Guards may nest: the inner one restores true, the outer one the
        // original value.
        return qScopeGuard([this, antes] { danfe.MostraPreview = antes; });
    }
    void carregarXML()
    {
        // Emptied first so that no note loaded earlier is printed along with this one.
        kv.NotasFiscais().Clear();
        kv.NotasFiscais().LoadFromString(nota("XML"));
    }
    void tributos()
    {
        const auto& v = editor.qryVenda();
        danfe.vTribFed = Moeda(v, "TRIB_FED");
        danfe.vTribEst = Moeda(v, "TRIB_EST");
        danfe.vTribMun = Moeda(v, "TRIB_MUN");
    }
};

TImpressaoNFe::TImpressaoNFe(TEditorNFe& editor, TDados& dados, nfe::TKvNFe& kv, TKvDFeDANFeReport& KvNFeDANFeRL1,
                             TDialogosImpressaoNFe dialogos)
    : d(std::make_unique<Impl>(Impl{editor, dados, kv, KvNFeDANFeRL1, std::move(dialogos)}))
{
}

TImpressaoNFe::~TImpressaoNFe() = default;

void TImpressaoNFe::btnimpnormalClick()
{
    // Declared first, so the buttons are refreshed on every way out, including the early return
    // below.
    const auto botoes = qScopeGuard([this] { d->atualizarBotoes(); });
    d->esconderEscolha();
    d->anexar(TKvTipoImpressao::tiRetrato);
    d->preparar(1);
    const QString s = d->situacao();
    // Other situations leave here with the component set up but nothing loaded or printed.
    if (s != QLatin1String("2") && s != QLatin1String("7"))
        return;
    d->carregarXML();
    d->danfe.SetTipoDANFE(TKvTipoImpressao::tiRetrato);
    d->tributos();
    d->kv.NotasFiscais().Imprimir();
    // Changed only after the paper print, so the PDF below goes to the folder of PATHPDF_NFE. The
    // next call of anexar sets PATHPDF again.
    d->danfe.SetPathPDF(d->pasta("PATHPDF_NFE"));
    if (s == QLatin1String("2")) {
        d->kv.NotasFiscais().ImprimirPDF();
        d->kv.NotasFiscais().GravarXML();
    }
}

void TImpressaoNFe::btnimpsimplClick()
{
    // The cancelled mark must not reach the next print, and the print button must come back even
    // if printing fails.
    const auto volta = qScopeGuard([this] {
        d->danfe.Cancelada = false;
        if (d->g.HabilitarImprimir)
            d->g.HabilitarImprimir(true);
        d->atualizarBotoes();
    });
    if (d->g.HabilitarImprimir)
        d->g.HabilitarImprimir(false);
    d->esconderEscolha();
    d->anexar(TKvTipoImpressao::tiSimplificado);
    d->preparar(1);
    const QString s = d->situacao();
    d->carregarXML();
    // Set after the XML is loaded and before printing, from the row's situation and not from the
    // XML.
    d->danfe.Cancelada = s == QLatin1String("3");
    d->tributos();
    d->danfe.SetPathPDF(d->pasta("PATHPDF"));
    d->kv.NotasFiscais().Imprimir();
    if (s == QLatin1String("2"))
        d->kv.NotasFiscais().ImprimirPDF();
}

void TImpressaoNFe::CXexpelhoClick()
{
    const auto botoes = qScopeGuard([this] { d->atualizarBotoes(); });
    const auto previa = d->comPrevia();
    const QString s = d->situacao();
    // These notes are shown from their stored XML; assembling them again could show something
    // other than what was issued.
    if (s == QLatin1String("2") || s == QLatin1String("7")) {
        EspelhoDaNotaEmitida();
        return;
    }
    // Answering No, or having no dialog bound, gives the simplified layout.
    const bool retrato =
        d->g.Confirmar
        && d->g.Confirmar(QStringLiteral("NFe"),
                          QStringLiteral("Visualizar Danfe Padrão (clique SIM), Simplificado (clique Não)"),
                          QStringLiteral("Não"), QStringLiteral("Sim"));

    auto& empresa = d->dados.qryEmpresa();
    const int codigoEmpresa = d->nota("FKEMPRESA").toInt();
    if (empresa.ativo())
        empresa.localizar(QStringLiteral("CODIGO"), codigoEmpresa);
    auto& qc = d->dados.qryConfig();
    // The settings are opened again for the note's own company, since folders, copies and version
    // are read from them below. Without a row the mirror stops before anything is assembled.
    qc.fechar();
    qc.param(QStringLiteral("ID"), codigoEmpresa);
    qc.abrir();
    if (qc.vazio()) {
        if (d->g.MostrarAviso)
            d->g.MostrarAviso(QStringLiteral("Atenção"),
                              QStringLiteral("Configure os parametros para emissão da NF-e!"));
        return;
    }
    d->editor.AbreFatura();

    if (retrato) {
        d->kv.Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFe);
        bool ok = false;
        const int versao = d->config("VERSAONFE").trimmed().toInt(&ok);
        // Text that is not a number gives 3, and numbers are held between 0 and 3, so 7 becomes 3
        // and -1 becomes 0.
        d->kv.Configuracoes().Geral().SetVersaoDF(nfe::TVersaoDF(std::clamp(ok ? versao : 3, 0, 3)));
    }
    d->anexar(retrato ? TKvTipoImpressao::tiRetrato : TKvTipoImpressao::tiSimplificado);

    // Normal emission: the mirror carries no protocol.
    d->kv.NotasFiscais().Clear();
    // The component may still hold the emission form of an earlier send, which would otherwise
    // enter the assembled note.
    TContingenciaNFe::DefinirFormaEmissao(&d->kv, TKvTipoEmissao::teNormal);
    TOpcoesMontagemNFe opcoes;
    opcoes.Agora = Agora ? Agora() : QDateTime::currentDateTime();
    TReferenciasDevolucaoNFe referencias;
    d->dados.GarantirTransacaoLeitura();
    MontarNFe(d->dados.TransacaoLeitura(), d->kv, d->nota("CODIGO").toLongLong(), d->nota("NUMERO"), opcoes,
              referencias);

    // The mirror only fills a key the note does not have yet; it never changes a stored one.
    if (d->nota("CHAVE").trimmed().isEmpty()) {
        const auto& gerada = d->kv.NotasFiscais().Items(0);
        // Raised while the row is written and its dataset reopened; the guard lowers it even if
        // the write fails.
        d->editor.FOcupado = true;
        const auto livre = qScopeGuard([this] { d->editor.FOcupado = false; });
        GravarNaNotaNFe(
            d->dados, d->nota("CODIGO").toLongLong(), QStringLiteral("CHAVE = :K, XML = :X"), [&](db::Consulta& q) {
                q.param(QStringLiteral("K"), gerada.NumID().left(44)).param(QStringLiteral("X"), gerada.XMLOriginal());
            });
        // Reopening brings the stored key into the form, so the next mirror finds it and does not
        // write again.
        auto& v = d->editor.qryVenda();
        v.fechar();
        v.abrir();
    }
    d->kv.NotasFiscais().Imprimir();
}

void TImpressaoNFe::EspelhoDaNotaEmitida()
{
    // Checked before the component is touched: without a stored XML there is nothing to show, and
    // the operator is told so.
    if (d->nota("XML").trimmed().isEmpty()) {
        if (d->g.MostrarAviso)
            d->g.MostrarAviso(QStringLiteral("Sem XML"),
                              QStringLiteral("Esta NF-e não tem o XML gravado para mostrar o espelho."));
        return;
    }
    const auto previa = d->comPrevia();
    LogPasso(kNFe, QStringLiteral("espelho da nota emitida"),
             QStringLiteral("NF-e ") + d->nota("NUMERO") + QStringLiteral(" situacao ") + d->situacao());
    ImprimirXMLGuardado(1);
}

QString TImpressaoNFe::Impressora() const
{
    return d->danfe.FilaDeImpressao();
}

void TImpressaoNFe::ImprimirXMLGuardado(int vias)
{
    // Preparing the print may fill in a contingency protocol. It is cleared on the way out so that
    // it does not appear on another note.
    const auto limpar = qScopeGuard([this] { d->danfe.Protocolo.clear(); });
    d->anexar(TKvTipoImpressao::tiRetrato);
    // Must follow anexar, which clears the protocol and would erase what is prepared here.
    d->preparar(vias);
    d->carregarXML();
    d->tributos();
    d->kv.NotasFiscais().Imprimir();
}

} // namespace kalvo
