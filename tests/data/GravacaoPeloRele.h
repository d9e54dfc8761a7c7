#pragma once

// The data module on a private server through a relay, for writes whose commit gets no answer:
// the relay swallows the commit and resets the server's side, or (RetemAResposta) lets the
// server do the work and holds only its answers.

#include "GravacaoDeTeste.h"
#include "RetornoRetido.h"
#include "RetransmissorTcp.h"
#include "ServidorPrivado.h"

#include "platform/db/Conexao.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace kalvo::teste {

class GravacaoPeloRele : public GravacaoNoBanco {
protected:
    virtual bool RetemAResposta() const { return false; }

    // Call from SetUp after GravacaoNoBanco::SetUp and KALVO_EXIGE_SERVIDOR_PRIVADO.
    TDados& AbrirPeloRele()
    {
        servidor = std::make_unique<ServidorPrivado>();
        const db::ParametrosConexao p = servidor->parametros(banco->caminho());
        int porta = 0;
        if (RetemAResposta()) {
            retido = std::make_unique<RetornoRetido>(p.porta);
            porta = retido->porta();
        } else {
            rele = std::make_unique<RetransmissorTcp>(QStringLiteral("127.0.0.1"), p.porta);
            porta = rele->porta();
        }
        TDados& d = abrir(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=%2\r\nUSER=%3\r\nPASS=%4\r\n")
                              .arg(porta)
                              .arg(p.banco, p.usuario, p.senha),
                          &p);
        Dados = &d;
        return d;
    }

    // Call from TearDown in place of GravacaoNoBanco::TearDown, after the objects under test.
    void FecharPeloRele()
    {
        EsperarCorte();
        GravacaoNoBanco::TearDown();
        Dados = nullptr;
        rele.reset();
        retido.reset();
        servidor.reset();
    }

    void EsperarCorte()
    {
        if (corte.valid())
            corte.wait();
        if (chegada.valid())
            chegada.wait();
    }

    // The commit about to go out is held on its way (needs RetemAResposta): the call is aborted
    // and the client comes back on a new connection to ask how it ended, and only `atraso` after
    // the abort does the commit reach the server. The check meets the write still under way.
    void AtrasarOCommit(std::chrono::milliseconds atraso = std::chrono::milliseconds(1500))
    {
        using namespace std::chrono_literals;
        const db::CanceladorConexao c = dados->Conexao().cancelador();
        retido->reterPedidos();
        corte = std::async(std::launch::async, [c] {
            std::this_thread::sleep_for(700ms);
            c.cancelar(db::ModoCancelamento::Abortar);
        });
        chegada = std::async(std::launch::async, [this, atraso] {
            std::this_thread::sleep_for(700ms + atraso);
            retido->soltarPedidos();
        });
    }

    // Cuts the commit about to go out, from the hook the code under test runs just before it:
    // its answer held, or the commit swallowed, the call aborted and the link refused; then
    // (unless `semVolta`) the relay forwards again and `depois` runs.
    void CortarOCommit(std::function<void()> depois = {}, bool semVolta = false)
    {
        using namespace std::chrono_literals;
        const db::CanceladorConexao c = dados->Conexao().cancelador();
        if (retido) {
            retido->reter();
            corte = std::async(std::launch::async, [c] {
                std::this_thread::sleep_for(700ms);
                c.cancelar(db::ModoCancelamento::Abortar);
            });
            return;
        }
        rele->silenciar();
        corte = std::async(std::launch::async, [this, c, depois = std::move(depois), semVolta] {
            std::this_thread::sleep_for(500ms);
            c.cancelar(db::ModoCancelamento::Abortar);
            rele->recusar();
            if (!semVolta)
                rele->encaminhar();
            if (depois)
                depois();
        });
    }

    std::unique_ptr<ServidorPrivado> servidor;
    std::unique_ptr<RetransmissorTcp> rele;
    std::unique_ptr<RetornoRetido> retido;
    std::future<void> corte;
    std::future<void> chegada;
};

} // namespace kalvo::teste
