#pragma once

// The fake authority's answer that authorises whatever note the batch carries: its key and
// digest read from the batch, as the authority would, since they exist only once the note is built.

#include "RespostasSefaz.h"
#include "SefazFalsa.h"

#include <QRegularExpression>

namespace kalvo::nfe::teste {

inline kalvo::teste::RespostaRoteirizada AutorizarOLote(const kalvo::teste::PedidoRecebido& pedido)
{
    using kalvo::teste::SefazFalsa;
    kalvo::teste::RespostaRoteirizada r;
    if (!pedido.caminho.contains("NfeAutorizacao"))
        return r;
    QByteArray lote = SefazFalsa::ConteudoDe(pedido.corpo, "nfeDadosMsg");
    if (const QByteArray z = SefazFalsa::Descompactar(lote); !z.isEmpty())
        lote = z;
    const QString xml = QString::fromUtf8(lote.isEmpty() ? pedido.corpo : lote);
    Protocolo p;
    p.chave = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
    p.digVal = QRegularExpression(QStringLiteral("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
    r.corpo = SefazFalsa::RespostaSoap(QStringLiteral("nfeResultMsg"), RetEnviNFe(104, p.Xml()));
    return r;
}

} // namespace kalvo::nfe::teste
