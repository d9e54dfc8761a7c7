/*
 * Runs transactions through PGWebLib, a shared library loaded at run time, on behalf of the TEF
 * component. Inicializar must succeed first: it loads the library, resolves its functions and
 * starts it on the answer folder. Executar then opens a transaction, hands over the parameters and
 * repeats the execute call, answering the items it asks for through the component's event
 * handlers, until another code ends the loop and the result fields become an answer. Finalizar
 * sends that answer's identifiers back to confirm or undo it. A null library handle means not
 * initialised.
 */
#include "payments/tef/KvTEFPayGoWeb.h"

#include "base/Excecoes.h"
#include "payments/tef/PGWebLib.h"
#include "payments/tef/uDesfazerTef.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <dlfcn.h>

namespace kalvo {

namespace {

// The result is a temporary at the call sites: its constData() pointer lasts until the end of the
// full expression, long enough for one library call but not to be kept.
QByteArray Ansi(const QString& s)
{
    return s.toLocal8Bit();
}

// A text the library left in a buffer of ours: up to its NUL, never past the buffer's end (a
// library that fills it to the brim leaves none).
template <std::size_t N>
QString TextoDoBuffer(const char (&b)[N])
{
    return QString::fromLocal8Bit(b, qsizetype(qstrnlen(b, N)));
}

const char* NomeHeader(TKvTEFOperacao op)
{
    switch (op) {
    case tefopVenda:
        return "CRT";
    case tefopTesteComunicacao:
        return "ATV";
    case tefopAdministrativo:
        break;
    }
    // Reached by tefopAdministrativo and by a value outside the enumeration; leaving out a default
    // lets the compiler warn when a new operation is not handled.
    return "ADM";
}

unsigned char Operacao(TKvTEFOperacao op)
{
    switch (op) {
    case tefopVenda:
        return PWOPER_SALE;
    case tefopTesteComunicacao:
        return PWOPER_COMMTEST;
    case tefopAdministrativo:
        break;
    }
    return PWOPER_ADMIN;
}

// Gives each form of financing its own bit for PWINFO_FINTYPE. The 0 of an undefined form makes
// parametros leave the parameter out.
int BitsFinanciamento(TKvTEFModalidadeFinanciamento f)
{
    switch (f) {
    case tefmfAVista:
        return 1;
    case tefmfParceladoEmissor:
        return 2;
    case tefmfParceladoEstabelecimento:
        return 4;
    case tefmfPredatado:
        return 8;
    case tefmfCreditoEmissor:
        return 16;
    case tefmfNaoDefinido:
        break;
    }
    return 0;
}

// Expects exactly fourteen digits, so "20240131154500" is 31 January 2024, 15:45:00. An empty or
// differently shaped text gives an invalid QDateTime, not an error.
QDateTime DataHora(const QString& s)
{
    return QDateTime::fromString(s, QStringLiteral("yyyyMMddHHmmss"));
}

// Compares the whole value, not single bits, so a value that equals none of the four constants
// falls back to accepting everything.
TKvTEFAPITipoEntrada TipoEntrada(unsigned char tipos)
{
    switch (tipos) {
    case PWTYP_READONLY:
        return tedApenasLeitura;
    case PWTYP_NUMERIC:
        return tedNumerico;
    case PWTYP_ALPHA:
        return tedAlfabetico;
    case PWTYP_ALPHANUM:
        return tedAlfaNum;
    default:
        return tedTodos;
    }
}

// The answer fields read after an operation, each kept also as information field of its number.
const short kCamposResultado[] = {
    PWINFO_RESULTMSG,  PWINFO_REQNUM,       PWINFO_AUTLOCREF, PWINFO_AUTEXTREF,    PWINFO_VIRTMERCH,
    PWINFO_AUTHSYST,   PWINFO_AUTHSYSTCODE, PWINFO_AUTHCODE,  PWINFO_CARDTYPERES,  PWINFO_INSTALLMRES,
    PWINFO_TOTAMNTRES, PWINFO_CNFREQ,       PWINFO_DATETIME,  PWINFO_DATETIMERCPT, PWINFO_CARDBIN,
    PWINFO_CARDMASKED, PWINFO_CARDNAME,     PWINFO_BANK,      PWINFO_ACQCNPJ,      PWINFO_PSPCODE,
    PWINFO_TRNSTATUS,  PWINFO_RCPTMERCH,    PWINFO_RCPTCUST,  PWINFO_RECNUM,
};

} // namespace

// Keeps the library handle, its entry points and the capture logic out of the class header. The
// methods that call the library rely on the owner having checked lib first.
struct TKvTEFPayGoWeb::Impl {
    // Held by reference: the component must outlive the back end, whose destructor may still use
    // it.
    TKvTEFAPI& comp;
    QString pasta;
    // Null whenever the library is not loaded, including after a failed Inicializar; the public
    // methods test it before using a function pointer.
    void* lib = nullptr;
    // Last code from PW_iInit, kept because DesInicializar decides by it whether to call PW_End.
    short retornoInit = 0;
    // These pointers are not reset when the library is unloaded, so they are valid only while lib
    // is set.
    PW_iInit_t init = nullptr;
    PW_iNewTransac_t novaTransacao = nullptr;
    PW_iAddParam_t adicionar = nullptr;
    PW_iExecTransac_t executar = nullptr;
    PW_iGetResult_t resultado = nullptr;
    PW_iConfirmation_t confirmacao = nullptr;
    PW_iPPEventLoop_t laco = nullptr;
    PW_iPPAbort_t abortar = nullptr;
    PW_iPPDisplay_t exibir = nullptr;
    PW_iPPGetCPF_t cpf = nullptr;
    PW_End_t fim = nullptr;

    Impl(TKvTEFAPI& c, const QString& p) : comp(c), pasta(p) {}

    void log(const QString& s) { comp.GravarLog(QStringLiteral("PGWeb: ") + s); }

    // Any code other than PWRET_OK gives an empty string, so callers cannot tell an absent field
    // from an empty one and treat both as "nothing there".
    QString ler(short info)
    {
        char buf[4096] = {};
        return resultado(info, buf, sizeof buf) == PWRET_OK ? TextoDoBuffer(buf) : QString();
    }

    // Writes the log line before the call, so the last parameter tried is on record even if the
    // library does not return. Values typed into a hidden field must be passed with oculto set, or
    // they reach the log in clear.
    void param(unsigned short id, const QString& valor, bool oculto = false)
    {
        log(QStringLiteral("PW_iAddParam(%1, %2)").arg(id).arg(oculto ? QStringLiteral("***") : valor));
        adicionar(id, Ansi(valor).constData());
    }

    // Must run after PW_iNewTransac and before the first PW_iExecTransac, and again for a repeated
    // transaction. Identification and terminal settings go out for each operation; what follows
    // the early return belongs to a sale alone.
    void parametros(const TKvTEFPedido& p)
    {
        const auto& a = comp.DadosAutomacao;
        param(PWINFO_AUTNAME, a.NomeAplicacao);
        param(PWINFO_AUTVER, a.VersaoAplicacao);
        param(PWINFO_AUTDEV, a.NomeSoftwareHouse);
        // discount, cash-back and reduced receipt as the automation's capabilities
        param(PWINFO_AUTCAP, QString::number((a.SuportaDesconto ? 1 : 0) | (a.SuportaSaque ? 2 : 0) | 4));
        param(PWINFO_MERCHCNPJCPF, comp.DadosEstabelecimento.CNPJ);
        param(PWINFO_MERCHNAME, comp.DadosEstabelecimento.RazaoSocial);
        // Left out when not configured, so that the library is not handed an empty terminal
        // number; the server address below is treated alike.
        if (!comp.DadosTerminal.CodTerminal.isEmpty())
            param(PWINFO_POSID, comp.DadosTerminal.CodTerminal);
        if (!comp.DadosTerminal.EnderecoServidor.isEmpty())
            param(PWINFO_DESTTCPIP, comp.DadosTerminal.EnderecoServidor);
        param(PWINFO_PPCOMPORT,
              comp.DadosTerminal.PortaPinPad.isEmpty() ? QStringLiteral("AUTO") : comp.DadosTerminal.PortaPinPad);
        param(PWINFO_SELFSERVICE, a.AutoAtendimento ? QStringLiteral("1") : QStringLiteral("0"));
        param(PWINFO_REDUCEDRCPT, a.ImprimeViaClienteReduzida ? QStringLiteral("1") : QStringLiteral("0"));
        param(PWINFO_QRCODESHOW, QString::number(int(comp.ExibicaoQRCode)));
        if (p.Operacao != tefopVenda)
            return;
        param(PWINFO_FISCALREF, p.Identificador);
        param(PWINFO_CURRENCY, QStringLiteral("986"));
        // The amount travels as a whole number of hundredths, so 12.34 is sent as "1234", with no
        // decimal separator that could depend on the locale.
        param(PWINFO_TOTAMNT, QString::number(p.Valor.ToScaled(-2)));
        // The card bits are passed on as they are and a wallet adds 8: credit and debit with a
        // wallet give 1 | 2 | 8 = 11. A mask of 0 sends no restriction at all.
        unsigned tipos = p.CartoesAceitos;
        if (p.Modalidade == tefmpCarteiraVirtual)
            tipos |= 8;
        if (tipos)
            param(PWINFO_CARDTYPE, QString::number(tipos));
        if (const int f = BitsFinanciamento(p.Financiamento))
            param(PWINFO_FINTYPE, QString::number(f));
        // Zero instalments means the caller did not set a number, and the parameter is left out; 1
        // is sent.
        if (p.Parcelas > 0)
            param(PWINFO_INSTALLM, QString::number(p.Parcelas));
    }

    // Waits on the pinpad, between calls back in the event loop. False when cancelled.
    void esperarPinPad(TKvTEFAPIOperacaoAPI op)
    {
        // Polls until the library reports something other than PWRET_NOTHING. A cancel does not
        // leave the loop: it asks the library to abort and keeps polling, so the library gets to
        // end its own pinpad operation first. The final code is not passed on, as the next
        // PW_iExecTransac tells the outcome.
        for (;;) {
            char visor[256] = {};
            const short r = laco(visor, sizeof visor);
            if (r != PWRET_NOTHING)
                return;
            bool cancelar = false;
            if (comp.QuandoEsperarOperacao)
                comp.QuandoEsperarOperacao(op, cancelar);
            if (cancelar) {
                log(QStringLiteral("PW_iPPAbort"));
                abortar();
            }
            // Keeps the window alive during the wait. Handlers can run in here, in the middle of a
            // transaction. The 20 ms pause limits polling to about 50 rounds a second.
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }

    // Outcome of one prompt: Seguir has stored an answer, Voltar stores none and lets the
    // transaction go on, Cancelar leads to an abort.
    enum class Passo { Seguir, Voltar, Cancelar };

    // Shows the texts and sends back the value at the same position of the parallel table. The
    // handler answers with an index from 0, or -2 to go back; another negative number or an index
    // past the options cancels.
    Passo menu(const PW_GetData& g)
    {
        QStringList opcoes;
        // A count past the table's rows offers only the rows there are.
        const int n = qMin(int(g.bNumOpcoesMenu), int(PW_MAXOPCOES));
        for (int i = 0; i < n; ++i)
            opcoes << TextoDoBuffer(g.vszTextoMenu[i]);
        // The first option is preselected, so a handler that leaves the item untouched chooses it.
        // Without a handler nobody can choose, and -1 cancels.
        int item = 0;
        if (comp.QuandoPerguntarMenu)
            comp.QuandoPerguntarMenu(TextoDoBuffer(g.szPrompt), opcoes, item);
        else
            item = -1;
        if (item == -2)
            return Passo::Voltar;
        // Also covers an empty menu: with n at 0 no index passes, so the value table is not read.
        if (item < 0 || item >= n)
            return Passo::Cancelar;
        param(g.wIdentificador, TextoDoBuffer(g.vszValorMenu[item]));
        return Passo::Seguir;
    }

    // Asks through QuandoPerguntarCampo and sends the reply under the item's identifier. Besides
    // the cancel flag, the handler may reply ":-1" to cancel or ":-2" to go back; both are tested
    // before the length, so they are not taken for data.
    Passo campo(const PW_GetData& g)
    {
        TKvTEFAPIDefinicaoCampo def;
        def.TituloPergunta = TextoDoBuffer(g.szPrompt);
        def.MascaraDeCaptura = TextoDoBuffer(g.szMascaraDeCaptura);
        def.TipoDeEntrada = TipoEntrada(g.bTiposEntradaPermitidos);
        def.TamanhoMinimo = g.bTamanhoMinimo;
        def.TamanhoMaximo = g.bTamanhoMaximo;
        def.ValorInicial = TextoDoBuffer(g.szValorInicial);
        def.OcultarDadosDigitados = g.bOcultarDadosDigitados != 0;
        // The answer is checked here: asked again while it does not fit, a few times.
        for (int tentativa = 0; tentativa < 3; ++tentativa) {
            // Each new attempt starts again from the initial value, not from the rejected reply.
            QString resposta = def.ValorInicial;
            bool validado = false, cancelado = false;
            if (!comp.QuandoPerguntarCampo)
                return Passo::Cancelar;
            comp.QuandoPerguntarCampo(def, resposta, validado, cancelado);
            if (cancelado || resposta == QLatin1String(":-1"))
                return Passo::Cancelar;
            if (resposta == QLatin1String(":-2"))
                return Passo::Voltar;
            // With limits 4 and 6, "123" is refused and "1234" is sent. A handler that sets
            // validado vouches for its own reply and skips the length check.
            const bool curta = def.TamanhoMinimo > 0 && resposta.size() < def.TamanhoMinimo;
            const bool longa = def.TamanhoMaximo > 0 && resposta.size() > def.TamanhoMaximo;
            if (!validado && (curta || longa)) {
                if (comp.QuandoExibirMensagem)
                    comp.QuandoExibirMensagem(QStringLiteral("Tamanho inválido para este campo."), telaOperador, 0);
                continue;
            }
            param(g.wIdentificador, resposta, def.OcultarDadosDigitados);
            return Passo::Seguir;
        }
        // Three replies of the wrong length end as a cancel, which keeps a handler that repeats
        // the same bad answer from looping forever.
        return Passo::Cancelar;
    }

    // One capture item; false when the operator cancelled.
    bool capturar(const PW_GetData& g, bool& qrExibido)
    {
        const QString texto = TextoDoBuffer(g.szPrompt);
        // Menu and typed items store a parameter; the display and pinpad items store none here,
        // since the library does that work itself while it is being polled. An item of another
        // type is passed over and the transaction goes on.
        switch (g.bTipoDeDado) {
        case PWDAT_MENU:
        case PWDAT_TYPED: {
            const Passo p = g.bTipoDeDado == PWDAT_MENU ? menu(g) : campo(g);
            return p != Passo::Cancelar; // going back: the next call offers the item before
        }
        case PWDAT_DSPCHECKOUT:
            if (comp.QuandoExibirMensagem)
                comp.QuandoExibirMensagem(texto, telaTodas, -1);
            return true;
        case PWDAT_DSPQRCODE:
            // The code goes to the application's window for qrapiAuto and qrapiExibirAplicacao.
            // The flag records that it was really shown, so that Executar sends the closing empty
            // code only in that case. The wait below happens either way.
            if (comp.ExibicaoQRCode != qrapiNaoSuportado && comp.ExibicaoQRCode != qrapiExibirPinPad
                && comp.QuandoExibirQRCode) {
                comp.QuandoExibirQRCode(texto);
                qrExibido = true;
            }
            esperarPinPad(opapiLeituraQRCode);
            return true;
        case PWDAT_CARDINF:
        case PWDAT_PPENTRY:
        case PWDAT_PPREMCRD:
            if (comp.QuandoExibirMensagem && !texto.isEmpty())
                comp.QuandoExibirMensagem(texto, telaTodas, -1);
            // The kind of wait tells QuandoEsperarOperacao what the customer is expected to do:
            // present the card, type, or remove the card.
            esperarPinPad(g.bTipoDeDado == PWDAT_CARDINF   ? opapiPinPadLerCartao
                          : g.bTipoDeDado == PWDAT_PPENTRY ? opapiPinPadDigitacao
                                                           : opapiRemoveCartao);
            return true;
        default:
            return true;
        }
    }

    // Builds the answer for failed operations as well, so the caller gets a message and a code
    // instead of null. The fields are first copied from the library into the answer's information
    // list, and the named members are then filled from that list, not by asking the library twice.
    std::unique_ptr<TKvTEFResp> resposta(const TKvTEFPedido& p, short ret)
    {
        auto r = std::make_unique<TKvTEFRespPayGoWeb>();
        r->Header = QString::fromLatin1(NomeHeader(p.Operacao));
        for (short info : kCamposResultado) {
            QString v = ler(info);
            // Masked before it is stored, so the information field and NumeroCartaoMascarado,
            // which is read from it, both hold the masked form.
            if (info == PWINFO_CARDMASKED)
                v = MascararNumerosDeCartao(v);
            if (!v.isEmpty())
                r->GravaInformacao(info, 0, v);
        }
        auto info = [&](short i) { return r->LeInformacao(i); };
        r->Sucesso = ret == PWRET_OK;
        r->TransacaoAprovada = r->Sucesso;
        r->TextoEspecialOperador = info(PWINFO_RESULTMSG);
        // A failure without a text from the library still gets one, with the return code in it; a
        // success may keep an empty message.
        if (r->TextoEspecialOperador.isEmpty() && !r->Sucesso)
            r->TextoEspecialOperador = QStringLiteral("Operação não realizada (código %1).").arg(ret);
        // Needs both a successful operation and the library's request, so a refused operation is
        // not left waiting for confirmation.
        r->Confirmar = r->Sucesso && info(PWINFO_CNFREQ) == QLatin1String("1");
        r->NumeroLoteTransacao = info(PWINFO_REQNUM).toLongLong();
        r->Finalizacao = info(PWINFO_AUTLOCREF);
        r->NSU = info(PWINFO_AUTEXTREF);
        r->Estabelecimento = info(PWINFO_VIRTMERCH);
        r->Rede = info(PWINFO_AUTHSYST);
        r->CodigoRedeAutorizada = info(PWINFO_AUTHSYSTCODE);
        r->CodigoAutorizacaoTransacao = info(PWINFO_AUTHCODE);
        r->CodigoPSP = info(PWINFO_PSPCODE);
        r->QtdParcelas = info(PWINFO_INSTALLMRES).toInt();
        r->CodigoBandeiraPadrao = info(PWINFO_CARDNAME);
        r->Banco = info(PWINFO_BANK);
        r->StatusTransacao = info(PWINFO_TRNSTATUS);
        r->BIN = info(PWINFO_CARDBIN);
        r->NumeroCartaoMascarado = info(PWINFO_CARDMASKED);
        const QString total = info(PWINFO_TOTAMNTRES);
        // A returned total takes precedence, as it may differ from the amount asked: "1234"
        // becomes 12.34. Without one, the requested amount stands.
        r->ValorTotal = total.isEmpty() ? p.Valor : Currency::FromScaled(total.toLongLong(), -2);
        r->DataHoraTransacaoLocal = DataHora(info(PWINFO_DATETIME));
        r->DataHoraTransacaoComprovante = DataHora(info(PWINFO_DATETIMERCPT));
        // Same bits as TKvTEFTipoCartao: 1 sets credit, 2 sets debit, and 4 sets neither. An empty
        // or non-numeric text converts to 0.
        const int tipo = info(PWINFO_CARDTYPERES).toInt();
        r->Credito = tipo & 1;
        r->Debito = tipo & 2;
        r->NFCeSAT.CNPJCredenciadora = info(PWINFO_ACQCNPJ);
        // Splitting an empty string would give a list with one empty line, so an absent receipt is
        // turned into an empty list.
        auto linhas = [](const QString& s) { return s.isEmpty() ? QStringList() : s.split(u'\n'); };
        r->ImagemComprovante2aVia = linhas(info(PWINFO_RCPTMERCH));
        r->ImagemComprovante1aVia = linhas(info(PWINFO_RCPTCUST));
        // The three texts go in through a single arg call, so a "%" sequence inside the operator's
        // message is not taken for a placeholder of the next one.
        log(QStringLiteral("resultado %1: %2 NSU %3 rede %4").arg(ret).arg(r->TextoEspecialOperador, r->NSU, r->Rede));
        return r;
    }

    // Rebuilds an answer from the library's pending fields, with the five identifiers that
    // Finalizar sends. It returns null only when both the external reference and the request
    // number are empty; one of them is enough.
    std::unique_ptr<TKvTEFResp> pendenteDaBiblioteca()
    {
        const QString nsu = ler(PWINFO_PNDAUTEXTREF);
        const QString req = ler(PWINFO_PNDREQNUM);
        if (nsu.isEmpty() && req.isEmpty())
            return nullptr;
        auto r = std::make_unique<TKvTEFRespPayGoWeb>();
        r->Header = QStringLiteral("CRT");
        // Marked as approved and awaiting confirmation, because that is the state of a pending
        // transaction.
        r->Sucesso = r->TransacaoAprovada = r->Confirmar = true;
        r->NumeroLoteTransacao = req.toLongLong();
        r->Finalizacao = ler(PWINFO_PNDAUTLOCREF);
        r->NSU = nsu;
        r->Estabelecimento = ler(PWINFO_PNDVIRTMERCH);
        r->Rede = ler(PWINFO_PNDAUTHSYST);
        return r;
    }
};

TKvTEFPayGoWeb::TKvTEFPayGoWeb(TKvTEFAPI& componente, const QString& pasta)
    : d(std::make_unique<Impl>(componente, pasta))
{
}

TKvTEFPayGoWeb::~TKvTEFPayGoWeb()
{
    // The library has to be closed here, while d still exists: Impl has no destructor of its own
    // to unload it.
    DesInicializar();
}

QString TKvTEFPayGoWeb::Pasta() const
{
    return d->pasta;
}

// Two success statuses confirm and the error statuses reverse, each with its own reason code. The
// return after the switch is a reversal, so an unexpected status is not turned into a
// confirmation.
unsigned long TKvTEFPayGoWeb::CodigoConfirmacao(TKvTEFStatusTransacao status)
{
    switch (status) {
    case tefstsSucessoAutomatico:
        return PWCNF_CNF_AUTO;
    case tefstsSucessoManual:
        return PWCNF_CNF_MANU_AUT;
    case tefstsErroImpressao:
        return PWCNF_REV_PRN_AUT;
    case tefstsErroDispesador:
        return PWCNF_REV_DISP_AUT;
    case tefstsErroEnergia:
        return PWCNF_REV_PWR_AUT;
    case tefstsErroDiverso:
        break;
    }
    return PWCNF_REV_MANU_AUT;
}

void TKvTEFPayGoWeb::Inicializar()
{
    // Releases an earlier load first, so a repeated call neither leaks the handle nor works with
    // old settings.
    DesInicializar();
    const QString caminho = CaminhoPGWebLib();
    d->log(QStringLiteral("carregando ") + caminho);
    // RTLD_NOW makes an unresolved dependency fail here instead of in the middle of a payment, and
    // RTLD_LOCAL keeps the library's symbols from serving others loaded later.
    d->lib = dlopen(Ansi(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!d->lib)
        throw Exception(QStringLiteral("Não foi possível carregar a biblioteca do TEF (%1): %2")
                            .arg(caminho, QString::fromLocal8Bit(dlerror())));
    auto simbolo = [&](const char* nome) { return dlsym(d->lib, nome); };
    d->init = reinterpret_cast<PW_iInit_t>(simbolo("PW_iInit"));
    d->novaTransacao = reinterpret_cast<PW_iNewTransac_t>(simbolo("PW_iNewTransac"));
    d->adicionar = reinterpret_cast<PW_iAddParam_t>(simbolo("PW_iAddParam"));
    d->executar = reinterpret_cast<PW_iExecTransac_t>(simbolo("PW_iExecTransac"));
    d->resultado = reinterpret_cast<PW_iGetResult_t>(simbolo("PW_iGetResult"));
    d->confirmacao = reinterpret_cast<PW_iConfirmation_t>(simbolo("PW_iConfirmation"));
    d->laco = reinterpret_cast<PW_iPPEventLoop_t>(simbolo("PW_iPPEventLoop"));
    d->abortar = reinterpret_cast<PW_iPPAbort_t>(simbolo("PW_iPPAbort"));
    d->exibir = reinterpret_cast<PW_iPPDisplay_t>(simbolo("PW_iPPDisplay"));
    d->cpf = reinterpret_cast<PW_iPPGetCPF_t>(simbolo("PW_iPPGetCPF"));
    d->fim = reinterpret_cast<PW_End_t>(simbolo("PW_End"));
    // The pinpad display, the CPF entry and PW_End are not required: they are tested where they
    // are used, so a library without them still loads.
    if (!d->init || !d->novaTransacao || !d->adicionar || !d->executar || !d->resultado || !d->confirmacao || !d->laco
        || !d->abortar) {
        dlclose(d->lib);
        d->lib = nullptr;
        throw Exception(QStringLiteral("A biblioteca do TEF (%1) não tem as funções esperadas.").arg(caminho));
    }
    // The folder must exist before PW_iInit receives its path.
    QDir().mkpath(d->pasta);
    d->retornoInit = d->init(Ansi(d->pasta).constData());
    d->log(QStringLiteral("PW_iInit(%1) = %2").arg(d->pasta).arg(d->retornoInit));
    // An already initialised library is accepted too. On any other code the handle is closed and
    // cleared before the throw, so that later calls see the back end as not initialised.
    if (d->retornoInit != PWRET_OK && d->retornoInit != PWRET_ALREADYINIT) {
        const short r = d->retornoInit;
        dlclose(d->lib);
        d->lib = nullptr;
        throw Exception(QStringLiteral("A biblioteca do TEF recusou a inicialização (código %1).").arg(r));
    }
}

void TKvTEFPayGoWeb::DesInicializar() noexcept
{
    if (!d->lib)
        return;
    // Only the run that initialised the library closes it.
    if (d->retornoInit == PWRET_OK && d->fim)
        d->fim();
    dlclose(d->lib);
    d->lib = nullptr;
}

// Runs one operation to its end and returns an answer whether it succeeded or not; it throws only
// its own "not initialised" error. The outer loop normally passes once, and a second time when a
// pending transaction was settled. The inner loop alternates between the library asking for data
// and capturar supplying it.
std::unique_ptr<TKvTEFResp> TKvTEFPayGoWeb::Executar(const TKvTEFPedido& p)
{
    if (!d->lib)
        throw Exception(QStringLiteral("O TEF não foi inicializado."));
    bool qrExibido = false;
    bool pendenteTratada = false;
    short ret = PWRET_OK;
    for (;;) {
        d->log(QStringLiteral("PW_iNewTransac(%1)").arg(Operacao(p.Operacao)));
        ret = d->novaTransacao(Operacao(p.Operacao));
        // A refused start skips the capture but still goes through the closing calls and produces
        // an answer with this code.
        if (ret != PWRET_OK)
            break;
        d->parametros(p);
        bool cancelada = false;
        for (;;) {
            PW_GetData itens[PW_MAXITENS] = {};
            // Carries the table's capacity in and the number of items filled out, so it is set
            // anew in each round, as the table is cleared.
            short n = PW_MAXITENS;
            ret = d->executar(itens, &n);
            QCoreApplication::processEvents();
            if (ret != PWRET_MOREDATA)
                break;
            bool cancelar = false;
            if (d->comp.QuandoEsperarOperacao)
                d->comp.QuandoEsperarOperacao(opapiFluxoAPI, cancelar);
            // Stops at the first cancelled item, leaving the rest of the round unanswered.
            for (int i = 0; i < n && i < PW_MAXITENS && !cancelar; ++i)
                cancelar = !d->capturar(itens[i], qrExibido);
            // The abort is sent once per transaction. The loop then keeps calling PW_iExecTransac
            // until it stops asking for data, so the final code comes from the library.
            if (cancelar && !cancelada) {
                cancelada = true;
                d->log(QStringLiteral("PW_iPPAbort"));
                d->abortar();
            }
        }
        // A transaction of a former run blocks this one: the pending rules first, then once more.
        if (ret == PWRET_PENDTRN && !pendenteTratada) {
            pendenteTratada = true;
            if (auto pend = d->pendenteDaBiblioteca(); pend && d->comp.TratarPendente(*pend, false))
                continue;
        }
        break;
    }
    // Ends the display with an empty code and an empty message, so the handlers must accept empty
    // texts.
    if (qrExibido && d->comp.QuandoExibirQRCode)
        d->comp.QuandoExibirQRCode(QString());
    if (d->comp.QuandoExibirMensagem)
        d->comp.QuandoExibirMensagem(QString(), telaTodas, -1);
    return d->resposta(p, ret);
}

// The library finds the transaction by these five identifiers, so the answer must carry them
// unchanged from resposta or pendenteDaBiblioteca. Without a loaded library it returns a code
// instead of throwing, and the caller can treat it like a refusal.
int TKvTEFPayGoWeb::Finalizar(const TKvTEFResp& r, TKvTEFStatusTransacao status)
{
    if (!d->lib)
        return PWRET_NOTINIT;
    const unsigned long codigo = CodigoConfirmacao(status);
    const QByteArray req = QByteArray::number(r.NumeroLoteTransacao);
    const short ret = d->confirmacao(codigo, req.constData(), Ansi(r.Finalizacao).constData(), Ansi(r.NSU).constData(),
                                     Ansi(r.Estabelecimento).constData(), Ansi(r.Rede).constData());
    d->log(QStringLiteral("PW_iConfirmation(%1, req %2, NSU %3) = %4")
               .arg(codigo)
               .arg(QString::fromLatin1(req), r.NSU)
               .arg(ret));
    return ret;
}

// Yields at most one transaction, as the pending fields describe a single one; the list is empty
// when nothing is pending or the library is not loaded.
std::vector<std::unique_ptr<TKvTEFResp>> TKvTEFPayGoWeb::PendentesDaBiblioteca()
{
    std::vector<std::unique_ptr<TKvTEFResp>> v;
    if (d->lib)
        if (auto r = d->pendenteDaBiblioteca())
            v.push_back(std::move(r));
    return v;
}

void TKvTEFPayGoWeb::ExibirMensagemPinPad(const QString& mensagem)
{
    if (d->lib && d->exibir)
        d->exibir(Ansi(mensagem).constData());
}

// Has one kind of data to offer, the CPF, so the kind and the length limits are ignored. A
// timeout, a cancel or a missing function all come back as an empty string.
QString TKvTEFPayGoWeb::ObterDadoPinPad(TKvTEFAPIDadoPinPad, int tempoMs, int, int)
{
    if (!d->lib || !d->cpf)
        return {};
    char buf[64] = {};
    return d->cpf(static_cast<unsigned long>(tempoMs), buf, sizeof buf) == PWRET_OK ? TextoDoBuffer(buf)
                                                                                    : QString();
}

} // namespace kalvo
