// The header's freight, insurance, other costs and discount over the items: a normal note
// gives each item its share of what the header says; a return keeps the items' own values and
// spreads only the difference. Every item is posted (taxes recomputed) and committed.

#include "nfe_form/uEditorNFeInterno.h"

#include "data/module/uDados.h"
#include "log/uLogOperacao.h"

#include <array>

namespace kalvo {

namespace {

// The position in this list is the index used in every TValores below, and the log line in
// ConciliarCabecalhoComItens relies on the order.
const char* const kValores[] = {"DESCONTO", "SEGURO", "OUTROS", "FRETE"};
using TValores = std::array<Currency, 4>;

// The items' controls off and the per-item totals skipped while the walk runs.
struct TPasseioDosItens {
    TEditorNFe::Impl& d;
    explicit TPasseioDosItens(TEditorNFe::Impl& impl) : d(impl)
    {
        d.qryItem.desligarControles();
        d.rateando = true;
    }
    // Runs on exceptions too, so the rateando flag cannot stay on. An error from the controls is
    // swallowed because an exception leaving a destructor would end the program.
    ~TPasseioDosItens()
    {
        d.rateando = false;
        d.produtosDoRateio.clear();
        try {
            d.qryItem.religarControles();
        } catch (...) {
        }
    }
};

} // namespace

// Walks the items once, replacing their four values by shares of the header weighted by TOTAL over
// SUBTOTAL, then gives the last item the remainder. A return takes the other path.
void TEditorNFe::RatearCabecalhoNosItens()
{
    if (EhDevolucao()) {
        ConciliarCabecalhoComItens();
        return;
    }
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    if (!i.ativo() || i.vazio())
        return;
    const Currency subtotal = Cur(v, "SUBTOTAL");
    TValores cabecalho, dados;
    for (size_t k = 0; k < cabecalho.size(); ++k)
        cabecalho[k] = Cur(v, kValores[k]);
    // Lives until the method returns, so TotalizarNota at the end still runs under it.
    TPasseioDosItens passeio(*d);
    for (i.primeiro(); !i.eof(); i.proximo()) {
        i.editar();
        // Zeroed before the taxes are worked out again, so that no amount from an earlier pass
        // survives.
        for (const char* c : {"VFCP", "VFCPUFDEST", "VICMSUFDEST", "VICMSUFREMET"})
            Def(i, c, 0);
        for (size_t k = 0; k < cabecalho.size(); ++k) {
            const Currency parte = ParcelaProporcional(Cur(i, "TOTAL"), cabecalho[k], subtotal);
            DefM(i, kValores[k], parte);
            // Adds up what was really handed out, for the comparison with the header after the
            // walk.
            dados[k] += parte;
        }
        const TContextoImpostosNFe c = d->contexto();
        const TProdutoImpostosNFe p = d->produto(Int(i, "ID_PRODUTO"));
        TAvisosImpostosNFe avisos;
        // The taxes come after the shares are on the row and before the post, so they see the new
        // values and are stored with them.
        d->comItem([&](TItemImpostosNFe& item) {
            kalvo::CalcularTributosAproximados(item, c, p);
            kalvo::CalcularDIFAL(item, c, p);
            kalvo::CalcularSTeFCP(item, c, p, avisos);
        });
        i.gravar();
    }
    // what the cents left goes to the last item
    i.ultimo();
    bool resto = false;
    for (size_t k = 0; k < cabecalho.size(); ++k)
        resto = resto || cabecalho[k] != dados[k];
    // With freight of 10.00 over three equal items and parts of 3.33, the parts add up to 9.99 and
    // the last item ends with 3.34.
    if (resto) {
        i.editar();
        for (size_t k = 0; k < cabecalho.size(); ++k)
            if (cabecalho[k] != dados[k])
                DefM(i, kValores[k], Cur(i, kValores[k]) + (cabecalho[k] - dados[k]));
        i.gravar();
    }
    TotalizarNota();
}

// Adds to the items only what the header has beyond their sum; a header below the sum gives a
// negative difference and lowers them.
void TEditorNFe::ConciliarCabecalhoComItens()
{
    auto& v = d->qryVenda;
    auto& i = d->qryItem;
    if (!i.ativo() || i.vazio())
        return;
    // The sums below read the dataset's rows, so a row still being edited is posted first.
    if (i.editando())
        i.gravar();
    Currency somaTotais;
    TValores somas, diferencas, dados;
    const int colTotal = i.campo(QStringLiteral("TOTAL")).indice();
    for (int l = 0; l < i.quantidade(); ++l) {
        somaTotais += i.valorEm(l, colTotal).comoMoeda();
        for (size_t k = 0; k < somas.size(); ++k)
            somas[k] += i.valorEm(l, i.campo(QLatin1String(kValores[k])).indice()).comoMoeda();
    }
    // The last item is remembered by CODIGO, and the remainder is given to that row after the
    // walk.
    const qint64 ultimo = i.valorEm(i.quantidade() - 1, i.campo(QStringLiteral("CODIGO")).indice()).comoInteiro();
    bool algum = false;
    for (size_t k = 0; k < somas.size(); ++k) {
        // Header freight of 50.00 against items adding up to 45.00 leaves 5.00 to spread.
        diferencas[k] = (Cur(v, kValores[k]) - somas[k]).Arredondado(2);
        algum = algum || !diferencas[k].EhZero();
    }
    // When the header and the items agree nothing is written, the totals included.
    if (!algum)
        return;
    // kValores is DESCONTO, SEGURO, OUTROS, FRETE
    LogAviso(QStringLiteral("NFe"), QStringLiteral("conciliar cabecalho x itens"),
             QStringLiteral("NF-e %1 finalidade %2 | rateado entre os itens: desconto %3 frete %4 seguro %5 outros %6")
                 .arg(d->venda("NUMERO"), d->venda("FINALIDADE").trimmed(), diferencas[0].ToStringPonto(2),
                      diferencas[3].ToStringPonto(2), diferencas[1].ToStringPonto(2), diferencas[2].ToStringPonto(2)));
    TPasseioDosItens passeio(*d);
    for (i.primeiro(); !i.eof(); i.proximo()) {
        i.editar();
        for (size_t k = 0; k < somas.size(); ++k) {
            const Currency parte = ParcelaProporcional(Cur(i, "TOTAL"), diferencas[k], somaTotais);
            // The share is added to what the item already has: 20.00 with a share of 2.22 becomes
            // 22.22.
            DefM(i, kValores[k], (Cur(i, kValores[k]) + parte).Arredondado(2));
            dados[k] += parte;
        }
        i.gravar();
    }
    // Whatever the parts did not cover, in either direction, goes to the remembered item so that
    // the sums meet the header.
    if (i.localizar(QStringLiteral("CODIGO"), ultimo)) {
        i.editar();
        for (size_t k = 0; k < somas.size(); ++k)
            DefM(i, kValores[k], (Cur(i, kValores[k]) + (diferencas[k] - dados[k])).Arredondado(2));
        i.gravar();
    }
    TotalizarNota();
}

} // namespace kalvo
