#pragma once

#include "people/uRegrasBaixa.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <optional>

namespace kalvo {

class TDados;

struct TTituloEmBaixa {
    qint64 codigo = 0;
    qint64 cliente = 0;
    int empresa = 0;
    QString razao;
    QDate vencimento;
    Currency valor, vlRestante;
    QChar situacao;
};

// The settlement of one receivable title ("Baixa de Contas a Receber"): what the form shows and
// saves, without widgets. The receipt, its cash lines and the title's totals are one unit of
// work: a failure leaves none of them.
class TBaixaReceber {
public:
    explicit TBaixaReceber(TDados& dados);

    // Reads the title (and its customer's name) and starts a new receipt with the default
    // interest of its days late.
    void AbrirTitulo(qint64 codigo);
    const TTituloEmBaixa& Titulo() const { return FTitulo; }
    TRecebimentoDigitado& Recebimento() { return FRec; }
    const TRecebimentoDigitado& Recebimento() const { return FRec; }
    int DiasDeAtraso() const { return FDias; }

    // Field rules, each when its field is left.
    void JurosPercDigitado();
    void JurosValorDigitado();
    void DescontoPercDigitado();
    void DescontoValorDigitado();

    Currency SaldoComJuros() const;
    Currency ValorAReceber() const; // "Valor à Receber"
    std::optional<TRecusa> Conferir() const;

    // Writes everything and answers the receipt's code; any failure is raised as
    // "Erro ao Baixar parcela!\r" + its text, with nothing written.
    qint64 Gravar();

private:
    TDados& FDados;
    TTituloEmBaixa FTitulo;
    TRecebimentoDigitado FRec;
    int FDias = 0;
};

// "Erro ao Baixar parcela!\r" + the failure's text.
QString TextoErroAoBaixar(const std::exception& e);

} // namespace kalvo
