/*
 * Defines the vocabulary shared by the TEF component and its back ends: operations, payment
 * choices, transaction outcomes, prompt descriptions and settings. Several values are more than
 * labels, since they index the name tables or are sent to the vendor library as numbers, so their
 * order matters.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// Back ends, in the order of the terminal's TEF_GERENCIADOR setting.
enum TKvTEFAPITipo {
    tefApiNenhum,
    tefApiPayGoWeb,
    tefApiCliSiTEF,
    tefApiElgin,
    tefStoneAutoTEF,
    tefAditumAPI,
    tefScopeAPI,
    tefDestaxaAPI,
    tefTPag,
    tefEquals,
    tefDirectPin,
    tefTXT,
    tefAuttar
};
// Follows the last enumerator, so a back end added after tefAuttar must move this limit and extend
// the name table too.
constexpr int KvTEFAPITipoMaximo = tefAuttar;

enum TKvTEFOperacao { tefopAdministrativo, tefopTesteComunicacao, tefopVenda };

enum TKvTEFModalidadePagamento { tefmpNaoDefinido, tefmpCartao, tefmpCarteiraVirtual };

// Separate bits, so kinds add up in one mask: credit and debit together are 1 | 2 = 3.
enum TKvTEFTipoCartao { teftcCredito = 1, teftcDebito = 2, teftcVoucher = 4 };
using TKvTEFTiposCartao = unsigned; // set of TKvTEFTipoCartao bits

enum TKvTEFModalidadeFinanciamento {
    tefmfNaoDefinido,
    tefmfAVista,
    tefmfParceladoEmissor,
    tefmfParceladoEstabelecimento,
    tefmfPredatado,
    tefmfCreditoEmissor
};

enum TKvTEFStatusTransacao {
    tefstsSucessoAutomatico,
    tefstsSucessoManual,
    tefstsErroImpressao,
    tefstsErroDispesador,
    tefstsErroEnergia,
    tefstsErroDiverso
};

enum TKvTEFAPITela { telaTodas, telaOperador, telaCliente };

enum TKvTEFAPIOperacaoAPI {
    opapiFluxoAPI,
    opapiAguardaUsuario,
    opapiPinPad,
    opapiPinPadLerCartao,
    opapiPinPadDigitacao,
    opapiRemoveCartao,
    opapiLeituraQRCode
};

// The PayGo Web back end sends the position as a number (qrapiAuto goes out as 1), so reordering
// changes what the library is told.
enum TKvTEFAPIExibicaoQRCode { qrapiNaoSuportado, qrapiAuto, qrapiExibirPinPad, qrapiExibirAplicacao };

enum TKvTEFAPITratamentoPendente { tefpenConfirmar, tefpenEstornar, tefpenPerguntar };

enum TKvTEFAPITratamentoInicializacao { tefopiNenhum, tefopiProcessarPendentes, tefopiCancelarOuEstornar };

enum TKvTEFAPITipoEntrada { tedTodos, tedNumerico, tedAlfabetico, tedAlfaNum, tedApenasLeitura };

enum TKvTEFAPIDadoPinPad { dpCPF };

// One prompt of the capture loop.
struct TKvTEFAPIDefinicaoCampo {
    QString TituloPergunta;
    QString MascaraDeCaptura;
    TKvTEFAPITipoEntrada TipoDeEntrada = tedTodos;
    // In the PayGo Web capture a limit of 0, here or in the maximum, means that side is not
    // checked.
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    QString ValorInicial;
    // Also makes the PayGo Web back end write *** in place of the value in its parameter log.
    bool OcultarDadosDigitados = false;
};

// Enumeration names, as the window logs them.
QString NomeTipoTEF(int tipo); // empty outside 0..12
QString NomeOperacaoAPI(TKvTEFAPIOperacaoAPI op);
QString NomeStatusTransacao(TKvTEFStatusTransacao status);

} // namespace kalvo
