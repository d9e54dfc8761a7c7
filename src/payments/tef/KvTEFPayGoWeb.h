#pragma once

#include "payments/tef/KvTEFAPI.h"

namespace kalvo {

// The PayGo Web back end: its vendor library bound at run time (CaminhoPGWebLib).
class TKvTEFPayGoWeb : public TKvTEFAPIClass {
public:
    TKvTEFPayGoWeb(TKvTEFAPI& componente, const QString& pasta);
    ~TKvTEFPayGoWeb() override;

    void Inicializar() override;
    void DesInicializar() noexcept override;
    QString Pasta() const override;
    std::unique_ptr<TKvTEFResp> Executar(const TKvTEFPedido& pedido) override;
    int Finalizar(const TKvTEFResp& resposta, TKvTEFStatusTransacao status) override;
    std::vector<std::unique_ptr<TKvTEFResp>> PendentesDaBiblioteca() override;
    void ExibirMensagemPinPad(const QString& mensagem) override;
    QString ObterDadoPinPad(TKvTEFAPIDadoPinPad dado, int tempoMs, int minimo, int maximo) override;

    // The library's confirmation code of a status.
    static unsigned long CodigoConfirmacao(TKvTEFStatusTransacao status);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
