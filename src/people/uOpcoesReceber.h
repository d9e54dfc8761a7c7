#pragma once

#include <QString>
#include <vector>

namespace kalvo {

namespace db {
class Transacao;
}

// One row of a choice list of the receivables' forms: its code and the text shown.
struct TOpcaoLista {
    qint64 codigo = 0;
    QString texto;
};

// Credit chart accounts (`PLANO.DC` "C"), by description.
std::vector<TOpcaoLista> PlanosDeCredito(db::Transacao& tr);
// Accounts that are not a terminal's sub-cash, by description.
std::vector<TOpcaoLista> ContasDeDestino(db::Transacao& tr);
// Active payment forms usable on receivables (neither "F" nor "N", not refused for them).
std::vector<TOpcaoLista> FormasDeRecebimento(db::Transacao& tr);
// Customers as "RAZAO | CNPJ", by name.
std::vector<TOpcaoLista> ClientesDoTitulo(db::Transacao& tr);

// The history window's lists, each led by the row of code 0 that stands for all.
std::vector<TOpcaoLista> ClientesDoHistorico(db::Transacao& tr);
// The receivables browser's customers, partners and administrators as "name | document".
std::vector<TOpcaoLista> ClientesDoConsReceber(db::Transacao& tr);
std::vector<TOpcaoLista> VendedoresDoHistorico(db::Transacao& tr);
std::vector<TOpcaoLista> FornecedoresDoHistorico(db::Transacao& tr);

} // namespace kalvo
