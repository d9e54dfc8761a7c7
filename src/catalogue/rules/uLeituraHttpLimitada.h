#pragma once

#include "dfe/transport/KvHttpTroca.h"

// A GET whose answer is read for a bounded time: an event stream that keeps sending
// heartbeats never goes silent, so the single exchange's silence limit would never end it. When
// the answer limit passes after the answer began, the read ends and what arrived is the answer
// (completou, with `cortada`); before that it is a failure, as any other.
namespace kalvo {

struct TLeituraLimitada {
    TKvRespostaHttp resposta;
    bool cortada = false; // the limit ended the read
};

// limiteConexaoMs bounds the connection (TCP and TLS); limiteRespostaMs the whole request.
// The request's method, body and tempoLimiteMs are not used. TLS and trust as the single exchange's.
TLeituraLimitada LerHttpComPrazo(const TKvPedidoHttp& pedido, int limiteConexaoMs, int limiteRespostaMs);

} // namespace kalvo
