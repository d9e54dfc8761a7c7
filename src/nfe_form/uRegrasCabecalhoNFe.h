#pragma once

#include <QString>
#include <span>
#include <vector>

// The NF-e header as rules and data: the pick lists, the states of a note with what each
// allows, the client rule, the natureza list in code order and the stock regime of an opening.
namespace kalvo {

struct TOpcaoListaNFe {
    const char* chave;
    const char* texto;
};
// A list built at run time (clients).
struct TOpcaoListaNFeTexto {
    QString Chave, Texto;
};
std::span<const TOpcaoListaNFe> ListaFinalidades();
std::span<const TOpcaoListaNFe> ListaMovimentos();
std::span<const TOpcaoListaNFe> ListaFormasPagamento();
std::span<const TOpcaoListaNFe> ListaMeiosPagamento();
std::span<const TOpcaoListaNFe> ListaFretes();
std::span<const TOpcaoListaNFe> ListaIntegracoes();
std::span<const TOpcaoListaNFe> ListaBandeiras();

// One state of NFE_MASTER.SITUACAO; any other code shows "--" in blue.
struct TSituacaoNFe {
    const char* codigo;
    const char* pastilha;
    const char* virtual_;
    const char* cor;
};
TSituacaoNFe SituacaoDaNota(const QString& situacao);

// The five document buttons of the footer.
struct TBotoesNFe {
    bool Gravar = false, Importar = false, Transmitir = false, Espelho = false, Imprimir = false;
};
TBotoesNFe BotoesDaNota(const QString& situacao, bool precisaGravar, bool ocupado, bool aberta);

// The client chosen on a note that is not a return: the natureza follows the client's state and
// an 11-digit document marks a final consumer. A blank movement becomes an exit, with 5102 for a
// client of the company's state and 6102 for one of another state.
struct TRegraClienteNFe {
    QString Movimento;
    int CFOP = 0;
    QString ConsumidorFinal;
};
TRegraClienteNFe RegraDoCliente(const TRegraClienteNFe& nota, const QString& ufCliente, const QString& ufEmpresa,
                                const QString& documentoCliente);
// The document without blanks, brackets, commas, hyphens, points and slashes has 11 characters.
bool DocumentoDeConsumidor(const QString& documento);

// The regime of the Gravar for this opening: the company writes off on save, the per-item
// regime is off and the note did not come from a sale.
bool AtualizarEstoqueNaAbertura(const QString& baixarEstoqueNFe, const QString& geraFiES, qint64 fkVenda);

// The natureza list: "code - description" entries kept in code order.
struct TNaturezaNFe {
    int Codigo = 0;
    QString Texto;
};
bool ListaTemNatureza(const std::vector<TNaturezaNFe>& lista, int codigo);
// Before the first greater code; gives the position.
int InserirNaturezaEmOrdem(std::vector<TNaturezaNFe>& lista, int codigo, const QString& descricao);

} // namespace kalvo
