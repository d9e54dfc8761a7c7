/*
 * Points a test store's PIX either at the fake provider, where routes, address table and two
 * database rows must agree, or at a static key, where one row is enough. The store is held by
 * reference and must outlive this object, which owns the fake.
 */
#include "LojaPixE2E.h"

#include "LojaE2E.h"

#include "payments/pix/providers/KvPIXPSPEnderecos.h"

#include <QFile>

namespace kalvo::teste {

namespace {

const QByteArray kItau = "/itau-gateway-producao/pix_recebimentos/v2";
const QByteArray kTokenItau = "/itau-token-producao/as/token.oauth2";

} // namespace

LojaPixE2E::LojaPixE2E(LojaE2E& loja) : FLoja(loja), FPsp(std::make_unique<PspFalso>()) {}

LojaPixE2E::~LojaPixE2E() = default;

void LojaPixE2E::Dinamico()
{
    RotaDeToken itau;
    itau.clientId = "id-1";
    itau.clientSecret = "segredo-1";
    // The fake gets the same client id and secret that the PIX_PSP_CONFIG update below stores.
    FPsp->Token(kTokenItau, itau);
    LojaPix pix;
    pix.prefixo = kItau;
    FPsp->AbrirLoja(pix);
    // Every provider's host at the fake, each on a path of its own.
    QString texto, secao;
    for (const QString& e : pix::EnderecosDaTabelaPSP()) {
        // A section header is written only when the part before the first slash changes, so
        // entries of one section need to arrive together.
        const QString s = e.section(u'/', 0, 0);
        if (s != secao)
            texto += QStringLiteral("\n[%1]\n").arg(secao = s);
        QString p = e.toLower();
        // The whole entry becomes one path segment: "Itau/Gateway.Producao" gives
        // "itau-gateway-producao", the form kItau and kTokenItau start with.
        p.replace(u'/', u'-').replace(u'.', u'-');
        texto += e.section(u'/', 1) + u'=' + FPsp->url(u'/' + p) + u'\n';
    }
    QFile f(FLoja.Pasta() + u'/' + pix::NomeDaTabelaDeEnderecosPSP());
    if (f.open(QIODevice::WriteOnly))
        f.write(texto.toUtf8());
    FLoja.Executar(QStringLiteral("update EMPRESA set API_PIX_BANCO = 7, API_PIX_AMBIENTE = 0 where CODIGO = 1"));
    FLoja.Executar(QStringLiteral("update PIX_PSP_CONFIG set CLIENT_ID = 'id-1', CLIENT_SECRET = 'segredo-1', "
                                  "CHAVE_PIX = '%1' where CODIGO = 7")
                       .arg(pix.chave));
}

void LojaPixE2E::Estatico(const QString& chave)
{
    FLoja.Executar(QStringLiteral("update EMPRESA set API_PIX_BANCO = 5, API_PIX_AMBIENTE = 0, CHAVE_PIX = '%1' "
                                  "where CODIGO = 1")
                       .arg(chave));
}

} // namespace kalvo::teste
