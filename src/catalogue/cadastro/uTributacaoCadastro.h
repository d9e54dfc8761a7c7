#pragma once

#include <QString>
#include <QStringList>

#include <span>

// The registry's taxation sheets without a window: the fiscal status line, the service sheet's
// texts, the official NCM description, the NAT_REC table and the copy of another product's
// taxation.
namespace kalvo {

namespace db {
class ConjuntoDados;
}

// What the fiscal status line shows.
struct TStatusFiscal {
    QString Texto;
    QString Cor, Fundo; // "#RRGGBB"
    QString Dica;       // the whole validation message when there are findings
    int Pendencias = 0; // a click goes to "Tributação" only above 0
    QString TituloNav;  // the navigation button's caption
};
enum class TEstadoFiscal { SemProduto, Valido, Pendente };
// `mensagem`: the validation's message, its first line a heading and each finding a line.
TStatusFiscal StatusFiscalDoProduto(TEstadoFiscal estado, bool inserindo, const QString& mensagem);
int ContarPendenciasFiscais(const QString& mensagem);

// The service sheet by the product's type.
struct TAbaServico {
    QString Linha1, Linha2;
    QString Cor1;
    bool Habilitada = false; // "Código LC 116", "CNAE do serviço", "ISS %", "Unid. do serviço (IPM)"
};
TAbaServico TextosDaAbaServico(const QString& tipo);

// The official description of an NCM in the IBPT list (empty when unknown or the list is closed).
QString DescricaoOficialDoNCM(const db::ConjuntoDados& ibpt, const QString& ncm);

// The text of the NAT_REC codes' window.
QString TextoDaTabelaNatRec();

// The taxation columns copied from another product, in their order.
std::span<const char* const> ColunasDaTributacao();
// Copies the columns both rows have (nulls included) into the product being edited; answers how many.
int ReplicarColunasDeTributacao(db::ConjuntoDados& destino, const db::ConjuntoDados& origem);

} // namespace kalvo
