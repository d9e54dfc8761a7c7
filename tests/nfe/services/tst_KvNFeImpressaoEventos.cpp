// The component's event and voiding printouts: the linked printer reads the event batch and
// the voiding through the link; without a printer nothing is tried.

#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"

#include "base/Excecoes.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// Records what each printout found through the link.
class ImpressoraGravadora : public TKvDFeDANFeReport {
public:
    // One line per printout, in the order of the calls, so a single comparison checks both order
    // and content.
    QStringList chamadas;
    void ImprimirEVENTO(const TNFe*) override { Gravar(QStringLiteral("evento")); }
    void ImprimirEVENTOPDF(const TNFe*) override { Gravar(QStringLiteral("evento pdf")); }
    void ImprimirINUTILIZACAO(const TNFe*) override { Gravar(QStringLiteral("inutilizacao")); }
    void ImprimirINUTILIZACAOPDF(const TNFe*) override { Gravar(QStringLiteral("inutilizacao pdf")); }

private:
    // Reads the batch and the voiding through the component this printer is linked to, not through
    // the note parameter. A missing object is recorded as -1, which sets it apart from an empty
    // batch with 0 events.
    void Gravar(const QString& qual)
    {
        const TEventoNFe* lote = KvNFe()->EventoNFe();
        const TinutDFe* inut = KvNFe()->InutNFe();
        chamadas << QStringLiteral("%1: %2 eventos, faixa %3-%4")
                        .arg(qual)
                        .arg(lote ? lote->Evento.Count() : -1)
                        .arg(inut ? inut->nNumIni : -1)
                        .arg(inut ? inut->nNumFin : -1);
    }
};

// Returns an empty string when nothing is thrown, so expecting a text also means expecting a
// failure.
QString Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return MensagemDaExcecao(e);
    }
    return {};
}

TEST(ImpressaoDeEventos, PelaLigacaoComAImpressora)
{
    TKvNFe kv;
    // The four operations share one signature, which lets the same list run first without a
    // printer and then with one.
    const auto operacoes = {&TKvNFe::ImprimirEvento, &TKvNFe::ImprimirEventoPDF, &TKvNFe::ImprimirInutilizacao,
                            &TKvNFe::ImprimirInutilizacaoPDF};
    for (auto op : operacoes)
        EXPECT_EQ(Mensagem([&] { (kv.*op)(); }), QString::fromUtf8("Componente DANFE não associado."));

    // Two events and the range 10 to 12 give the values found in each recorded line.
    kv.EventoNFe().Evento.New();
    kv.EventoNFe().Evento.New();
    kv.InutNFe().nNumIni = 10;
    kv.InutNFe().nNumFin = 12;
    ImpressoraGravadora impressora;
    kv.SetDANFE(&impressora);
    for (auto op : operacoes)
        (kv.*op)();
    EXPECT_EQ(impressora.chamadas,
              (QStringList{QStringLiteral("evento: 2 eventos, faixa 10-12"), QStringLiteral("evento pdf: 2 eventos, faixa 10-12"),
                           QStringLiteral("inutilizacao: 2 eventos, faixa 10-12"),
                           QStringLiteral("inutilizacao pdf: 2 eventos, faixa 10-12")}));

    // a printer without these printouts says so in its own words
    TKvDFeDANFeReport base;
    // Linking another printer replaces the previous one.
    kv.SetDANFE(&base);
    EXPECT_EQ(Mensagem([&] { kv.ImprimirEvento(); }),
              QString::fromUtf8("ImprimirEVENTO não implementado em: TKvDFeDANFeReport"));
    // Both printers are declared after kv and so are destroyed before it. Unlinking keeps kv from
    // holding a pointer to a printer that is gone.
    kv.SetDANFE(nullptr);
}

} // namespace
