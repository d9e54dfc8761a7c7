#pragma once

// The sections of the DANFCE as plain texts, in the order the receipt printer prints them, for
// the layouts drawn on paper (A4 and the graphic roll). Nothing in a text is markup: bold,
// size and alignment are fields of the line.

#include "printing/danfe/KvDANFeRLCarimbos.h"

#include <QString>

#include <vector>

namespace kalvo {
class TKvNFeDANFCEClass;
namespace nfe {
class TNFe;
}
} // namespace kalvo

namespace kalvo::danfe {

struct TLinhaDANFCe {
    QString objeto; // the section it belongs to, for the page model
    QString texto;
    bool negrito = false;
    bool centro = false;
};

// A label on the left and its value on the right; the big figures print larger.
struct TParDANFCe {
    QString objeto;
    QString rotulo, valor;
    bool negrito = false;
    bool grande = false;
};

struct TItemDANFCe {
    QString numero, codigo, descricao, quantidade, unidade, valorUnitario, valorTotal;
    std::vector<TParDANFCe> ajustes; // discount, freight and surcharge of the item
    QString infAdProd;               // printed apart
};

struct TSecoesDANFCe {
    std::vector<TLinhaDANFCe> emitente;
    std::vector<TLinhaDANFCe> titulo; // the title and, under it, the environment notices
    bool comItens = true;
    std::vector<TItemDANFCe> itens;
    std::vector<TParDANFCe> totais;
    std::vector<TParDANFCe> pagamentos; // the heading first, the change last
    std::vector<TLinhaDANFCe> consulta; // the lookup address and the key
    // beside the QR code: consumer, identification, fiscal message, environment notices
    std::vector<TLinhaDANFCe> identificacao;
    QString qrCode;
    std::vector<TLinhaDANFCe> informacoes;
    std::vector<TLinhaDANFCe> tributos;
    std::vector<TLinhaDANFCe> rodape;
    std::vector<TCarimbo> carimbos;
};

// The note's sections by the printer's options; `resumido` leaves the items out. The lookup
// address and the QR text the note lacks come from the linked component.
TSecoesDANFCe SecoesDoDANFCe(const TKvNFeDANFCEClass& danfce, const nfe::TNFe& nota, bool resumido);

// Cancelled; homologation; offline contingency still without its protocol. An authorised
// production note issued normally has none.
std::vector<TCarimbo> CarimbosDoDANFCe(const nfe::TNFe& nota, bool cancelada);

} // namespace kalvo::danfe
