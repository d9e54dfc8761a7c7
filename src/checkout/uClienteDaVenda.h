#pragma once

#include "base/Currency.h"

#include <QString>

// The customer of the sale on the payment screen: the typed CPF to a person, the search card's
// size, the repricing by the customer's table, and whether the registry can carry an NF-e.
namespace kalvo {

class TFechaVenda;

// The CPF_NOTA digits that may pick the customer: eleven digits while the sale still has the
// default consumer; empty otherwise (a CNPJ, a partial CPF, a customer already chosen).
QString CpfQueEscolheCliente(const QString& cpfNota, qint64 idCliente, qint64 clientePadrao);

// The search patterns of the typed name: anywhere in the name with PESQUISA_POR_PARTE "S",
// else its beginning; the document by its first 14 characters.
struct TPadroesDaBusca {
    QString Razao, Cnpj;
};
TPadroesDaBusca PadroesDaBuscaDeCliente(const QString& texto, bool pesquisaPorParte);

// Heights of the customer card and its result list by the customers found (five rows at most).
struct TTamanhoDoCartaoCliente {
    int Linhas = 0;
    int AlturaLista = 0;
    int AlturaCartao = 58;
    bool RotuloSemCliente = false;
};
TTamanhoDoCartaoCliente TamanhoDoCartaoCliente(bool listaVisivel, int encontrados);

// The warning after the customer's table repriced items; empty for none.
QString TextoDaReprecificacao(int itens);

// The caption under the name: the customer's credit when above 0.005, else the F2 hint.
struct TLegendaDoCliente {
    QString Texto;
    bool ComCredito = false;
};
TLegendaDoCliente LegendaDoCliente(Currency saldo);

// A person's registry as the NF-e needs it.
struct TCadastroParaNFe {
    QString Ie, Isento, Endereco, Numero, Bairro, Cep, Municipio, Uf;
    qint64 CodMun = 0;
};
// One line per gap (each ended by a line break), empty when the registry is complete.
QString FaltasDoCadastroParaNFe(const TCadastroParaNFe& c);

// Over the central data module's write transaction.
// The one active person (other than the default consumer) whose registered document, without
// its punctuation, is cpf; 0 when none or several, or when the company turned the link off
// (VINCULA_CLIENTE_CPF "N"; null counts as "S").
qint64 PessoaDoCpfDigitado(int empresa, qint64 clientePadrao, const QString& cpf);
// False with faltas "Cliente não encontrado no cadastro." when the person is not there.
bool ClienteCompletoParaNFe(qint64 cliente, QString& faltas);
// The registered CPF/CNPJ of the sale's customer is a valid document; false for the default
// consumer or no customer.
bool DocumentoClienteValido(qint64 idCliente, qint64 clientePadrao, const QString& cnpjDoCliente);

// Only with customer price tables in use: the sale follows the customer's table, is committed,
// and its items are repriced; when any changed, the sale is reread and the payments redone.
// Answers the warning text (empty when nothing was repriced).
QString AplicarTabelaDoCliente(TFechaVenda& fv);
// The person becomes the sale's customer (ID_CLIENTE, NOME := razao), the table follows and
// the sale is reread. Answers the repricing warning, as AplicarTabelaDoCliente does.
QString TornarClienteDaVenda(TFechaVenda& fv, qint64 pessoa, const QString& razao);
// The consumer document left: a CPF of exactly one person picks the customer. False when
// nothing changed; aviso gets the repricing warning.
bool ClienteDoCpfDaNota(TFechaVenda& fv, QString& aviso);

} // namespace kalvo
