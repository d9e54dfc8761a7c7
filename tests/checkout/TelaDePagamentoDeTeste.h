/*
 * Stands in for the payment screen so that its callers can be tested with no one at the keyboard.
 * What the screen is told to show is kept, texts such as the change as the last value and warnings
 * as a growing list, while questions are answered from fields the test sets beforehand. Left at
 * their defaults, the fields refuse confirmation, authorisation, instalments, deposit and card
 * binding, and let the card charge conclude.
 */
#pragma once

#include "checkout/uTelaDePagamento.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace kalvo::teste {

// The payment screen without a window: the fields are texts, the warnings are recorded and the
// card binding answers from a list (an empty answer list cancels).
struct TelaDePagamentoDeTeste : ITelaDePagamento {
    struct Aviso {
        QString titulo, texto;
    };
    std::vector<Aviso> avisos;
    QString troco, restante, porPessoa;
    int pessoas = 1;
    std::vector<TVinculoCartao> vinculos; // answers in order; when used up, cancelled
    QStringList pedidosDeVinculo;

    void MostrarAviso(const QString& titulo, const QString& texto) override { avisos.push_back({titulo, texto}); }
    void MostrarTroco(const QString& texto) override { troco = texto; }
    void MostrarRestante(const QString& texto) override { restante = texto; }
    void MostrarValorPorPessoa(const QString& texto) override { porPessoa = texto; }
    int NumeroDePessoas() const override { return pessoas; }
    // The conclusion's dialogs and services, scripted.
    bool confirma = false, autoriza = false, cartoesConcluem = true;
    QStringList perguntas, motivos, falhas;
    // With no function set here, AbrirParcelas and AbrirDeposito answer false, as if the dialog
    // had been cancelled.
    std::function<bool(const TParcelamentoCR&)> parcelas;
    std::function<bool(const TDepositoDaLinha&)> deposito;
    int nfceIniciadas = 0, focosNoDocumento = 0, cobrancasCartao = 0;
    std::vector<TDesfecho> desfechos;

    bool Confirmar(const QString&, const QString& texto) override
    {
        perguntas << texto;
        return confirma;
    }
    bool AutorizarSupervisor(const QString& motivo) override
    {
        motivos << motivo;
        return autoriza;
    }
    void MostrarFalha(const QString& texto) override { falhas << texto; }
    void FocarDocumento() override { ++focosNoDocumento; }
    bool AbrirParcelas(const TParcelamentoCR& l) override { return parcelas && parcelas(l); }
    bool AbrirDeposito(const TDepositoDaLinha& l) override { return deposito && deposito(l); }
    bool CobrarCartoes(const QString&) override
    {
        ++cobrancasCartao;
        return cartoesConcluem;
    }
    void IniciarNFCe() override { ++nfceIniciadas; }
    void MostrarDesfecho(const TDesfecho& d) override { desfechos.push_back(d); }
    // Titles are dropped and the order of arrival is kept, so a test can compare the whole list.
    QStringList textosDosAvisos() const
    {
        QStringList r;
        for (const auto& a : avisos)
            r << a.texto;
        return r;
    }

    bool CapturarVinculoDoCartao(const QString& texto, TVinculoCartao& vinculo) override
    {
        // The prompt is recorded before the list is checked, so a cancelled request counts too; on
        // cancel vinculo keeps what the caller had in it.
        pedidosDeVinculo << texto;
        if (vinculos.empty())
            return false;
        vinculo = vinculos.front();
        vinculos.erase(vinculos.begin());
        return true;
    }
};

} // namespace kalvo::teste
