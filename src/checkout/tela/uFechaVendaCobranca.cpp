// The payment screen's card charge: the charge logic over the TEF window bound at start-up, the
// screen's dialogs and the outcome page's NFC-e issue.

#include "checkout/tela/uDesfechoDaVenda.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uCobrancaCartoes.h"
#include "checkout/uFechaVenda.h"

namespace kalvo {

bool TfrmFechaVenda::CobrarCartoes(const QString& tefDisponivel)
{
    if (!FLogica)
        return false;
    const TLigacoesCobrancaTef& tef = LigacoesCobrancaTef();
    const TLigacoesCobrancaSuperTef& superTef = LigacoesCobrancaSuperTef();
    if (!tef.AdicionarPagamento && !superTef.ExecutarTransacao)
        return ITelaDePagamento::CobrarCartoes(tefDisponivel);
    TChamadasDaCobranca ch;
    ch.Tef = tef;
    ch.SuperTef = superTef;
    ch.TefEmPagamento = LigacoesFechamento().TefEmPagamento;
    ch.EmitirNFCe = [this] { EmitirNFCeNaCobranca(); };
    ch.MostrarAviso = [this](const QString& t, const QString& x) { Avisar(t, x, false); };
    ch.MostrarErro = [this](const QString& t, const QString& x) { Avisar(t, x, true); };
    ch.MostrarInfo = [this](const QString& t, const QString& x) { Avisar(t, x, false); };
    const bool cobrou = TCobrancaCartoes(*FLogica, std::move(ch)).CobrarCartoes();
    // A line the TEF gave back can be edited and charged again.
    if (!cobrou && !FSaindo)
        RelerLinhas();
    return cobrou;
}

void TfrmFechaVenda::EmitirNFCeNaCobranca()
{
    try {
        Desfecho().cxTransmitirClick();
    } catch (const std::exception&) {
        // A sale the issue closed before failing is done: the screen leaves as after an issue
        // that ended, and no second issue starts for it.
        FLogica->RelerVenda();
        if (FLogica->Venda().Situacao.trimmed() == QLatin1String("F")) {
            Desfecho().Emissao().vFinalizou = true;
            FSaindo = true;
            close();
        }
        throw;
    }
}

void TfrmFechaVenda::RelerLinhas()
{
    if (!FLogica)
        return;
    FLogica->RelerVenda();
    MontarCartoes();
}

} // namespace kalvo
