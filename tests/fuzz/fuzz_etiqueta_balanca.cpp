// The scale labels: the classifier's reading, the leading characters a product's prefix is
// matched with, and the sale line filled from a label. The first byte gives the company's
// scale settings (model, where the value sits) and whether the product has a prefix.

#include "AlvoDeFuzz.h"

#include "sale/uLayoutValorBalanca.h"
#include "sale/uLeitorEtiquetaBalanca.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uParserEntradaKalvo.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const QString etiqueta = e.texto();
    const int modelo = e.seletor % 5;
    const TLayoutValorBalanca layout{1 + (e.seletor >> 3) % 16, 1 + (e.seletor >> 5) % 8};

    const TResultadoEtiqueta r = LerEtiquetaBalanca(etiqueta, MontarLayoutEtiqueta(modelo, etiqueta.left(1)));
    r.ValorParaExibicao();
    r.Resumo();
    PrefixosDaEtiqueta(etiqueta, layout);

    TProdutoDaLinha produto;
    produto.Preco = Currency::FromInt(7);
    produto.PrefixoBalanca = etiqueta.left(1 + e.seletor % 12);
    produto.Unidade = (e.seletor & 4) ? QStringLiteral("UN") : QStringLiteral("KG");
    const TEtiquetaDaEmpresa daEmpresa{etiqueta.left(1), modelo, layout.Posicao, layout.Tamanho};
    fuzz::Ler([&] {
        PreencherLinhaDoProduto(produto, etiqueta, avCaixa, TCamposDaLinha{}, daEmpresa, TEmbalagemDaLinha{});
    });
    return 0;
}
