#pragma once

#include "people/uRegrasBaixa.h"

#include <QDate>
#include <QString>
#include <functional>

namespace kalvo {

class TDados;

// Writes shared by the settlements of receivable titles, all in the module's write transaction
// (the caller's unit of work commits them).

// Runs `inserir` (one level drawing its codes by Numerador) again when another terminal took
// the drawn code first.
void InserirComCodigoNovo(TDados& dados, const QString& assunto, const std::function<void()>& inserir);

// Recomputes a title from all its receipts and what finished returns abated from it.
TTotaisTitulo AtualizarTitulo(TDados& dados, qint64 titulo, const QDate& dataRecebimento);

// One cash-book line of a receipt.
struct TLinhaDeCaixa {
    qint64 recebimento = 0;
    qint64 titulo = 0;
    QDate emissao;
    QString historico;
    Currency entrada, saida;
    int fkPlano = 0, fkConta = 0, fpg = 0, empresa = 0;
    QString tipoMovimento;
    QString ecartao; // empty leaves the column null
};
void LancarNoCaixa(TDados& dados, const TLinhaDeCaixa& linha);

// The company's row as the settlements read it.
struct TEmpresaDaBaixa {
    int caixaGeral = 0;
    int planoTaxaCartao = 0;
    double jurosDia = 0;
    int carencia = 0;
};
TEmpresaDaBaixa LerEmpresaDaBaixa(TDados& dados);
double TaxaDaForma(TDados& dados, int forma);

} // namespace kalvo
