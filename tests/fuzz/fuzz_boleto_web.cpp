// The banks' boleto API answers: a registration's or a write-off's answer (its status chosen by
// the first byte, as is the bank) read into the title's return, and the ids, PDF address and PIX
// code the rules read from it later.

#include "AlvoDeFuzz.h"

#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoWebBancos.h"
#include "people/boleto/uRegrasBoleto.h"

#include <iterator>

using namespace kalvo;

namespace {

const TKvTipoCobranca Bancos[] = {cobBancoC6, cobBancoInter, cobBTGPactual, cobBancoCora, cobBancoAsaas};

// Every exchange answered with the input.
struct SessaoDaEntrada : TKvSessaoBanco {
    QByteArray corpo;
    int status = 200;
    TKvRespostaBanco Trocar(const TKvPedidoBanco&) override { return {true, status, corpo, {}}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    const TKvTipoCobranca tipo = Bancos[(e.seletor & 0x0F) % std::size(Bancos)];
    const QString versao = e.seletor & 0x10 ? QStringLiteral("V2") : QString();
    SessaoDaEntrada s;
    s.corpo = e.bytes();
    s.status = e.seletor & 0x20 ? 400 : 200;
    fuzz::Ler([&] {
        TKvBoleto b;
        b.Banco.SetTipoCobranca(tipo);
        b.Configuracoes.WebService.VersaoDF = versao;
        b.Cedente.CedenteWS.IndicadorPix = (e.seletor & 0x40) != 0;
        TKvTitulo& t = b.CriarTituloNaLista();
        t.NumeroDocumento = QStringLiteral("VENDA-1");
        t.NossoNumero = QStringLiteral("0000000001");
        t.NossoNumeroCorrespondente = QStringLiteral("id-1");
        t.Vencimento = QDate(2027, 1, 11);
        t.ValorDocumento = Currency::FromScaled(10050, -2);
        TKvRetornoWeb w;
        const auto banco = BancoWebDe(tipo);
        if (e.seletor & 0x80)
            banco->Baixar(s, b, t, w);
        else
            banco->Registrar(s, b, t, w);
        IdDaCobrancaNoJson(tipo, versao, w.JSON);
        UrlDoPdfNoJson(tipo, w.JSON);
        PixCopiaEColaNoJson(tipo, versao, w.JSON);
        TextoDoBanco(s.corpo);
    });
    return 0;
}
