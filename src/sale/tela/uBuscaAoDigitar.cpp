/*
 * Turns each keystroke into at most one pending search. Mudou splits the text into a preview part
 * and a description part, Agendar keeps both with the current page and restarts the timer, and
 * Disparou runs them if the page is still the same. Adiantar runs a waiting description search
 * early. The photo cache below works apart from this and holds the photos of one sale at a time.
 */
#include "sale/tela/uBuscaAoDigitar.h"

namespace kalvo {

namespace {

bool SoDigitos(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

TBuscaAoDigitar::TBuscaAoDigitar(ITemporizadorDaBusca& timer, TPassosDaBusca passos)
    : FTimer(timer), FPassos(std::move(passos))
{
}

void TBuscaAoDigitar::Mudou(const QString& t)
{
    const TPaginaVenda pagina = FPassos.pagina();
    if (pagina == TPaginaVenda::Mesas && !t.contains(u'*') && FPassos.quantidadeDaMesaEmUm)
        FPassos.quantidadeDaMesaEmUm();
    if (t.isEmpty() && FPassos.atualizarImagem)
        FPassos.atualizarImagem(true);
    FPassos.gradeDeBusca(false);
    if (t.trimmed().isEmpty()) {
        FTimer.Parar();
        return;
    }
    if (SoDigitos(t)) {
        Agendar(t, {}); // a code: the preview only
        return;
    }
    const QString aparado = t.trimmed();
    const int asterisco = aparado.indexOf(u'*');
    // 2*coca searches for coca; 2* alone leaves nothing, so the grid stays hidden and only the
    // preview is scheduled.
    const QString s = (asterisco < 0 ? aparado : aparado.mid(asterisco + 1)).trimmed();
    if (!s.isEmpty())
        FPassos.gradeDeBusca(true);
    Agendar(t, s);
}

void TBuscaAoDigitar::Agendar(const QString& previa, const QString& busca)
{
    FPrevia = previa;
    FBusca = busca;
    FPagina = FPassos.pagina();
    FTimer.Reiniciar();
}

void TBuscaAoDigitar::Disparou()
{
    // Stopped before the checks, so an early return leaves nothing ticking.
    FTimer.Parar();
    // Typing never waits on a dead server.
    if (FPassos.semServidor && FPassos.semServidor())
        return;
    const TPaginaVenda pagina = FPassos.pagina();
    if (pagina != FPagina)
        return;
    if (!FPrevia.isEmpty())
        FPassos.prever(FPrevia);
    if (!FBusca.trimmed().isEmpty()) {
        FPassos.buscarDescricao(FBusca);
        if (pagina != TPaginaVenda::Caixa && FPassos.atualizarImagem)
            FPassos.atualizarImagem(false);
    }
}

void TBuscaAoDigitar::Adiantar()
{
    if (!FTimer.Ativo())
        return;
    FTimer.Parar();
    if (!FBusca.trimmed().isEmpty())
        FPassos.buscarDescricao(FBusca);
}

QByteArray TCacheDeFotos::Foto(qint64 venda, int produto, const std::function<QByteArray(int)>& ler)
{
    if (produto <= 0)
        return {};
    if (venda != FVenda) {
        FFotos.clear();
        FVenda = venda;
    }
    const auto i = FFotos.constFind(produto);
    if (i != FFotos.cend())
        return *i;
    // Only a new product finds the cache full: the ones already read stay until then.
    if (FFotos.size() >= kLimite)
        FFotos.clear();
    const QByteArray foto = ler(produto);
    // Empty bytes are kept too, so a product without a photo is not read again while the cache
    // holds it.
    FFotos.insert(produto, foto);
    return foto;
}

} // namespace kalvo
