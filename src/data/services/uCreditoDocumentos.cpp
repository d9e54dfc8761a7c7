// Credit line and logo of the printed fiscal documents, from the shared settings rows.

#include "data/services/uCreditoDocumentos.h"

#include "data/module/uDados.h"
#include "data/module/uGanchosDados.h"
#include "data/services/uGanchosServicos.h"
#include "dfe/report/KvDFeReport.h"
#include "platform/db/ConsultaDados.h"
#include "log/uLogOperacao.h"

#include <QFileInfo>
#include <QImageReader>

namespace kalvo {

namespace {

// Must hold before Coluna is called, since Coluna uses Dados and the current row without checking
// them.
bool ParametroLegivel()
{
    if (!Dados)
        return false;
    const auto& p = Dados->qryParametro();
    return p.ativo() && !p.vazio();
}

QString Coluna(const char* nome) { return Dados->qryParametro().campo(QString::fromLatin1(nome)).comoTexto().trimmed(); }

} // namespace

// A local static is built on first use, so start-up code can bind the members whatever the
// initialisation order of other files.
TLigacoesCreditoDocumentos& LigacoesCreditoDocumentos()
{
    static TLigacoesCreditoDocumentos ligacoes;
    return ligacoes;
}

QString TextoDeCreditoDosDocumentos()
{
    if (!ParametroLegivel())
        return {};
    QString nome = Coluna("EMPRESA");
    if (nome.isEmpty())
        nome = Coluna("TITULO_SISTEMA");
    // The outer trim removes the joining blank when one phone is missing, so a lone FONE2 comes
    // out without a leading space.
    const QString fones = (Coluna("FONE1") + u' ' + Coluna("FONE2")).trimmed();
    if (!nome.isEmpty() && !fones.isEmpty())
        return nome + QStringLiteral(" | ") + fones;
    return nome.isEmpty() ? fones : nome;
}

void AplicarCreditoNoRelatorio(TKvDFeReport* relatorio)
{
    if (!relatorio)
        return;
    const QString credito = TextoDeCreditoDosDocumentos();
    if (credito.isEmpty())
        return;
    relatorio->Sistema = credito;
    // Reading the column is allowed here because a non-empty credit line already proves that the
    // settings row is readable.
    relatorio->Site = Coluna("SITE");
}

void AplicarCreditoNosRelatorios(IDonoDeRelatorios* dono) noexcept
{
    try {
        if (!dono || !ParametroLegivel())
            return;
        const QString credito = TextoDeCreditoDosDocumentos();
        if (credito.isEmpty())
            return;
        // Read once, before the loop, so a failure while reading leaves the owner's reports
        // untouched.
        const QString site = Coluna("SITE");
        for (TKvDFeReport* r : dono->RelatoriosDeDocumento()) {
            if (!r)
                continue;
            r->Sistema = credito;
            r->Site = site;
        }
    } catch (...) {
        // the reports stay as they were
    }
}

void AplicarCreditoEmTodasAsTelas() noexcept
{
    const auto& l = LigacoesCreditoDocumentos();
    for (const auto* donos : {&l.Modulos, &l.Telas}) {
        std::vector<IDonoDeRelatorios*> lista;
        try {
            // An unbound member leaves the list empty, and the loop below then does nothing.
            if (*donos)
                lista = (*donos)();
        } catch (...) {
            continue; // the others still get the line
        }
        // The call cannot throw, so trouble with one owner does not keep the line from the next.
        for (IDonoDeRelatorios* d : lista)
            AplicarCreditoNosRelatorios(d);
    }
}

QString LogomarcaDosDocumentos(const QString& area) noexcept
{
    // Declared outside the try so that the handler below can log which path was being worked on.
    QString caminho;
    try {
        // A missing module, a closed dataset or a blank path returns without a log entry; warnings
        // are kept for a logo that is configured but cannot be used.
        if (!Dados)
            return {};
        const auto& c = Dados->qryConfig();
        if (!c.ativo() || c.vazio())
            return {};
        caminho = c.campo(QStringLiteral("LOGOMARCA")).comoTexto().trimmed();
        if (caminho.isEmpty())
            return {};
        // Must come before the existence test, which would itself reach for the network share.
        if (Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia() && PastaNaRede(caminho)) {
            LogAviso(area, QStringLiteral("logotipo dos documentos na rede sem o servidor"),
                     caminho + QStringLiteral(" -- o documento sai sem a imagem"));
            return {};
        }
        if (!QFileInfo::exists(caminho)) {
            LogAviso(area, QStringLiteral("logotipo dos documentos nao existe neste computador"), caminho);
            return {};
        }
        // Decodes the whole image, because a file can exist and still be damaged or of a format Qt
        // cannot read; the document would then fail later, far from the cause.
        QImageReader leitor(caminho);
        if (leitor.read().isNull()) {
            LogAviso(area, QStringLiteral("logotipo dos documentos nao abre"),
                     caminho + QStringLiteral(" -- QImageReader: ") + leitor.errorString());
            return {};
        }
        return caminho;
    } catch (const std::exception& e) {
        LogAviso(area, QStringLiteral("logotipo dos documentos nao abre"),
                 caminho + QStringLiteral(" -- ") + DetalheDaExcecao(e));
        return {};
    } catch (...) {
        // Something that is not a std::exception carries no text to log, so the result is just
        // empty.
        return {};
    }
}

} // namespace kalvo
