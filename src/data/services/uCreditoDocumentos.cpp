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
#include <algorithm>

namespace kalvo {

namespace {

struct Dono {
    IDonoDeRelatorios* dono;
    bool modulo;
};

std::vector<Dono>& Donos()
{
    static std::vector<Dono> d;
    return d;
}

bool ParametroLegivel()
{
    if (!Dados)
        return false;
    const auto& p = Dados->qryParametro();
    return p.ativo() && !p.vazio();
}

QString Coluna(const char* nome) { return Dados->qryParametro().campo(QString::fromLatin1(nome)).comoTexto().trimmed(); }

} // namespace

void RegistrarDonoDeRelatorios(IDonoDeRelatorios* dono, bool ehModuloDeDados)
{
    if (!dono)
        return;
    RemoverDonoDeRelatorios(dono);
    Donos().push_back({dono, ehModuloDeDados});
}

void RemoverDonoDeRelatorios(IDonoDeRelatorios* dono) noexcept
{
    auto& d = Donos();
    d.erase(std::remove_if(d.begin(), d.end(), [dono](const Dono& x) { return x.dono == dono; }), d.end());
}

QString TextoDeCreditoDosDocumentos()
{
    if (!ParametroLegivel())
        return {};
    QString nome = Coluna("EMPRESA");
    if (nome.isEmpty())
        nome = Coluna("TITULO_SISTEMA");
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
    const std::vector<Dono> donos = Donos(); // a form may register another while we walk
    for (bool modulos : {true, false})
        for (const Dono& d : donos)
            if (d.modulo == modulos)
                AplicarCreditoNosRelatorios(d.dono);
}

QString LogomarcaDosDocumentos(const QString& area) noexcept
{
    QString caminho;
    try {
        if (!Dados)
            return {};
        const auto& c = Dados->qryConfig();
        if (!c.ativo() || c.vazio())
            return {};
        caminho = c.campo(QStringLiteral("LOGOMARCA")).comoTexto().trimmed();
        if (caminho.isEmpty())
            return {};
        if (Dados->Ganchos().ModoLocal && Dados->Ganchos().ModoLocal->NaCopia() && PastaNaRede(caminho)) {
            LogAviso(area, QStringLiteral("logotipo dos documentos na rede sem o servidor"),
                     caminho + QStringLiteral(" -- o documento sai sem a imagem"));
            return {};
        }
        if (!QFileInfo::exists(caminho)) {
            LogAviso(area, QStringLiteral("logotipo dos documentos nao existe neste computador"), caminho);
            return {};
        }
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
        return {};
    }
}

} // namespace kalvo
