/*
 * Turns a template name of the program into the path of a JSON layout and loads it, with two ways
 * to fail. CarregarFr3 logs what went wrong, empties the layout and returns false;
 * CarregarLayoutOuFalhar calls it and turns that false into an ERelatorio. Names pass through Base
 * first, so the lookup, the log detail and the error text agree on the stem.
 */
#include "platform/report/ServicosRelatorio.h"

#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "platform/report/LayoutRelatorio.h"

#include <QFileInfo>

namespace kalvo {

namespace {

const QString areaRelatorios = QStringLiteral("Relatorios");

// Printouts the program names whose layouts come in a later version: the refusal says so.
bool LayoutPrevisto(const QString& base)
{
    static const char* const previstos[] = {"KvNFeDANFCeFortesA41", "DANFCeFortesBobina", "KvNFeDANFeRL1"};
    for (const char* p : previstos)
        if (base.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reduces a name to its stem: "Relatorio\RelPedidoVenda.fr3" becomes
// "Relatorio/RelPedidoVenda.fr3", then "RelPedidoVenda.fr3", then "RelPedidoVenda". One known
// extension at most is cut, so other dots in the name stay.
QString Base(const QString& nome)
{
    QString n = nome.trimmed();
    n.replace(u'\\', u'/');
    n = n.section(u'/', -1);
    if (n.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive)
        || n.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        n = n.section(u'.', 0, -2);
    return n;
}

QString PastaDosRelatorios()
{
    return PastaDoPrograma() + QStringLiteral("Relatorio/");
}

} // namespace

QString CaminhoDoLayout(const QString& nome)
{
    return PastaDosRelatorios() + Base(nome) + QStringLiteral(".json");
}

bool CarregarFr3(TLayoutRelatorio& layout, const QString& nome)
{
    // The outer try also covers the path and log calls, which is how the function keeps its
    // promise not to throw.
    try {
        const QString caminho = CaminhoDoLayout(nome);
        LogPasso(areaRelatorios, QStringLiteral("abrindo ") + nome, caminho);
        if (!QFileInfo(caminho).isFile()) {
            layout.Limpar();
            QString detalhe = caminho;
            if (QFileInfo(PastaDosRelatorios() + Base(nome) + QStringLiteral(".fr3")).isFile())
                detalhe += QStringLiteral(" (so ha o .fr3, que nao e desenhado: falta o layout)");
            else if (LayoutPrevisto(Base(nome)))
                detalhe += QStringLiteral(" (layout ainda nao disponivel nesta versao)");
            LogAviso(areaRelatorios, QStringLiteral("relatorio nao encontrado"), detalhe);
            return false;
        }
        try {
            layout.CarregarDoArquivo(caminho);
        } catch (const std::exception& e) {
            // A load that fails halfway may leave objects behind, so the layout is emptied before
            // returning.
            layout.Limpar();
            LogAviso(areaRelatorios, QStringLiteral("relatorio nao encontrado"),
                     caminho + QStringLiteral(" | ") + MensagemDaExcecao(e));
            return false;
        }
        return true;
    } catch (...) {
        layout.Limpar();
        return false;
    }
}

void CorrigirSubtotalComprovante(TLayoutRelatorio& layout)
{
    try {
        TObjetoLayout* o = layout.Objeto(QStringLiteral("frxDBPVSUBTOTAL"));
        // A layout without this object, with another type there, or whose text does not match the
        // faulty sum is left as it is.
        if (!o || o->tipo != TTipoObjeto::Texto || !SubtotalSomaPrecoUnitario(o->texto))
            return;
        o->texto = SubtotalPeloValorDoItem();
        LogInfo(areaRelatorios, QStringLiteral("subtotal do comprovante pelo bruto do item"),
                QStringLiteral("o layout somava o preco unitario"));
    } catch (...) {
    }
}

void CarregarLayoutOuFalhar(TLayoutRelatorio& layout, const QString& nome)
{
    if (CarregarFr3(layout, nome))
        return;
    QString texto = QStringLiteral("Relatório não encontrado: %1").arg(CaminhoDoLayout(nome));
    // The file is looked for again because CarregarFr3 also gives false for a layout that exists
    // but cannot be read, and that one must not be reported as unavailable.
    if (LayoutPrevisto(Base(nome)) && !QFileInfo(CaminhoDoLayout(nome)).isFile())
        texto += QStringLiteral(" (layout ainda não disponível nesta versão)");
    throw ERelatorio(texto);
}

} // namespace kalvo
