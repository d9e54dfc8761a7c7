/*
 * Stands in for the payment window and keeps what the charge's steps would have shown, so a test
 * can compare the texts, the outcome and the progress afterwards. It also answers the terminal
 * choice with a value set beforehand, counting how often it was asked.
 */
#pragma once

// The payment window as the charge's steps see it, recording what they showed.

#include "payments/smartpos/uTransacaoSuperTEF.h"

#include <QStringList>

namespace kalvo::teste {

struct VistaDeTeste : kalvo::smartpos::IVistaSuperTEF {
    QStringList passos;
    QString desfecho;
    bool sucesso = false;
    int progresso = 0;
    int escolhas = 0;
    // Left empty, it answers the choice with no terminal.
    std::optional<kalvo::smartpos::TPosDispositivo> escolha;
    QString tipo;

    void Mostrar() override {}
    void Esconder() override {}
    // Only the text is kept; the amount is ignored.
    void Preparar(Currency, const QString& d) override { tipo = d; }
    void AtualizarStatus(const QString& op, const QString& cli, int p) override
    {
        passos << op + QStringLiteral(" | ") + cli;
        // A negative progress updates the texts and leaves the last percentage as it was.
        if (p >= 0)
            progresso = p;
    }
    void Finalizar(bool s, const QString& m) override
    {
        sucesso = s;
        desfecho = m;
    }
    int Progresso() const override { return progresso; }
    std::optional<kalvo::smartpos::TPosDispositivo> EscolherPOS(const kalvo::smartpos::TClienteTEF&, const QString&,
                                                                Currency, const QString&) override
    {
        ++escolhas;
        return escolha;
    }
};

} // namespace kalvo::teste
