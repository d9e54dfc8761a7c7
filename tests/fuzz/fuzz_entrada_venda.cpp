// The sale screen's entry line: the search text and the quantity typed before "*", where Enter
// goes, the keys each field takes, the classifier and its log line, and the line filled from a
// product without a scale prefix (the first byte chooses the selling page and the packaging).

#include "AlvoDeFuzz.h"

#include "sale/uEntradaDaVenda.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uParserEntradaKalvo.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const QString entrada = e.texto();

    const TBuscaDaEntrada busca = TextoDeBusca(entrada);
    KALVO_FUZZ_CONFERIR(busca.vPesquisa.size() <= 1000);
    if (TemQuantidadeNaEntrada(entrada))
        QuantidadeDaEntrada(entrada);
    PassoDoEnter(entrada);
    for (qsizetype i = 0; i < entrada.size() && i < 64; ++i) {
        FiltrarTeclaProduto(entrada.left(i), entrada[i], false);
        TeclaAceitaNaQuantidade(entrada[i]);
        TeclaAceitaNoPreco(entrada[i]);
    }
    const TEntradaKalvo analise = AnalisarEntrada(entrada, MontarLayoutEtiqueta(e.seletor % 5, QStringLiteral("2")));
    analise.Resumo();
    RegistroDaSombra(entrada, e.seletor % 5, QStringLiteral("2"), busca.vPesquisa);

    TProdutoDaLinha produto;
    produto.Preco = Currency::FromInt(3);
    TEmbalagemDaLinha embalagem;
    if (e.seletor & 0x40) {
        embalagem.Auxiliar = QStringLiteral("CX12");
        embalagem.Preco = Currency::FromInt(30);
        embalagem.Quantidade = 12;
    }
    const TAbaVenda aba = TAbaVenda((e.seletor >> 3) % 3);
    fuzz::Ler([&] {
        PreencherLinhaDoProduto(produto, entrada, aba, TCamposDaLinha{}, TEtiquetaDaEmpresa{}, embalagem);
    });
    QuantidadeDoCampo(entrada);
    ValorDoCampo(entrada);
    return 0;
}
