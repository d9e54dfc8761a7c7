/*
 * Takes one sale from the payment screen to an issued consumer note, or to a CF-e when the store's
 * parameters say so. Control runs from the refusals and the coupon question, through one read of
 * the settings and the checks on them, to the set-up, the prepared record, the generated note and
 * the send. Dialogs, progress and the send itself are callbacks in ch_, so the steps hold no
 * screen code. Whether the issue finished is read back from the sale's row, not from the send's
 * return, and a finished issue refuses to run again.
 */
#include "checkout/nfce/uEmissaoNFCe.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uGeraNFCe.h"
#include "checkout/nfce/uPreparaNFCe.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uRegrasPagamento.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "fiscal/uDocumentoFiscalDaVenda.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
const QString kFiscal = QStringLiteral("Fiscal");
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// A failure of a step, already carrying the step's prefix.
QString ComPrefixo(const char* prefixo, const std::exception& e)
{
    return T(prefixo) + MensagemDaExcecao(e);
}

} // namespace

// Only the printing branch goes past the switch. There the order receipt comes after the fiscal
// coupon, so an error text returned by `pedido` is raised when the coupon step has already run.
void EntregarCupom(TDestinoDocumento destino, const QString& documento, nfe::TKvNFe& kv,
                   const std::function<void()>& imprimir, const std::function<QString()>& pedido,
                   const std::function<void(const QString& documento)>& whatsApp)
{
    switch (destino) {
    case TDestinoDocumento::ddCancelar:
        return;
    case TDestinoDocumento::ddWhatsApp:
        // Printing can fall back on the component, but WhatsApp has no substitute, so an unset
        // callback is raised as a text the operator can read.
        if (!whatsApp)
            throw Exception(QStringLiteral("O envio do %1 pelo WhatsApp não está disponível neste caixa.").arg(documento));
        whatsApp(documento);
        return;
    case TDestinoDocumento::ddImprimir:
        break;
    }
    if (imprimir)
        imprimir();
    else
        kv.NotasFiscais().Imprimir();
    if (pedido)
        if (const QString erro = pedido(); !erro.isEmpty())
            throw Exception(erro);
}

void PrepararImpressoraDaNFCe(const std::function<void(TImpressaoNFCe)>& preparar, TImpressaoNFCe impressao)
{
    // With neither a callback nor the fiscal data module nothing is set up and nothing is raised.
    // A print type that is neither A4 nor graphic goes to the receipt roll.
    if (preparar)
        preparar(impressao);
    else if (dmNFe) {
        if (impressao == TImpressaoNFCe::A4)
            dmNFe->ImpressoraA4NFCe(QStringLiteral("NFCe"));
        else if (impressao == TImpressaoNFCe::Grafico)
            dmNFe->ImpressoraGraficoNFCe(QStringLiteral("NFCe"));
        else
            dmNFe->ImpressoraBobina(QStringLiteral("NFCe"));
    }
}

TEmissaoNFCe::TEmissaoNFCe(TFechaVenda& fechamento, qint64 venda, TChamadasDaEmissao chamadas, nfe::TKvNFe* kv)
    : fv_(fechamento), venda_(venda), ch_(std::move(chamadas)), kv_(kv)
{
}

nfe::TKvNFe& TEmissaoNFCe::Kv() const
{
    // The engine given to the constructor wins. The module's is looked up on each call and not
    // kept, so a module loaded after this object was built is still found.
    if (kv_)
        return *kv_;
    if (!dmNFe)
        throw Exception(QStringLiteral("Módulo fiscal não carregado."));
    return dmNFe->KvNFe();
}

void TEmissaoNFCe::Progresso(const QString& texto, int porcento) const
{
    if (ch_.MostrarProgresso)
        ch_.MostrarProgresso(texto, porcento);
}

void TEmissaoNFCe::Aviso(const QString& titulo, const QString& texto) const
{
    if (ch_.MostrarAviso)
        ch_.MostrarAviso(titulo, texto);
}

// Asks the database and not the screen's state, so that a close made by the send callback is seen
// here. The trim lets a padded "F" still count as closed.
bool TEmissaoNFCe::VendaFechada() const
{
    return db::LerValor(Dados->Transacao(), T("select SITUACAO from VENDAS_MASTER where CODIGO = :V"),
                        [&](db::Consulta& q) { q.param(T("V"), venda_); })
               .comoTexto()
               .trimmed()
           == QLatin1String("F");
}

bool TEmissaoNFCe::PerguntarDestinoCupom(const QString& titulo, const QString& texto)
{
    // Reset before the question, so that a terminal that does not ask prints, and a choice made in
    // an earlier, abandoned attempt is not carried over.
    FDestinoCupom = TDestinoDocumento::ddImprimir;
    const QString imprime = db::LerValor(Dados->Transacao(), T("select IMPRIME from VENDAS_TERMINAIS where NOME = :N"),
                                         [](db::Consulta& q) { q.param(T("N"), TDados::Getcomputer()); })
                                .comoTexto()
                                .trimmed();
    // Only "S" brings up the question; with any other value for this terminal the coupon is
    // printed unasked.
    if (imprime != QLatin1String("S")) {
        LogInfo(kArea, QStringLiteral("cupom sai na impressora sem perguntar"),
                QStringLiteral("venda %1 | %2 | terminal nao pergunta").arg(venda_).arg(titulo));
        return true;
    }
    const int escolha =
        ch_.Escolher
            ? ch_.Escolher(titulo, texto,
                           {QStringLiteral("Imprimir"), QStringLiteral("WhatsApp"), QStringLiteral("Sem imprimir")},
                           QStringLiteral("Imprimir sai na impressora do caixa; WhatsApp manda o PDF pelo "
                                          "Falabox; Sem imprimir finaliza sem papel. Esc volta sem finalizar."))
            : -1;
    // Esc and an unset Escolher both arrive as -1. An index above 2 is refused too, because the
    // cast below would turn it into a destination that has no button.
    if (escolha < 0 || escolha > 2) {
        LogInfo(kArea, QStringLiteral("desfecho recusado na pergunta do cupom"),
                QStringLiteral("venda %1 | %2").arg(venda_).arg(titulo));
        return false;
    }
    // The cast ties the button order to the enumeration's values: index 1, "WhatsApp", has to be
    // ddWhatsApp. Reordering the buttons alone would send coupons to the wrong destination.
    FDestinoCupom = TDestinoDocumento(escolha);
    LogInfo(kArea, QStringLiteral("destino do cupom escolhido"),
            QStringLiteral("venda %1 | %2 | %3").arg(venda_).arg(titulo).arg(escolha));
    return true;
}

// What the issue reads of the sale, its store's parameters and this terminal, once.
struct TEmissaoNFCe::TParametros {
    // False when EmiteCFe accepts the store's application type; the issue then takes the CF-e
    // path.
    bool modoNFCe = true;
    int versao = 0;
    QString ambiente;
    // The store's default customer. A sale to it is not looked up in PESSOA for a CNPJ.
    qint64 padrao = 0;
    bool estoqueFiscal = false;
    // The document kept with the sale for the note. Despite its name it may hold a CNPJ, which the
    // checks recognise by its 14 characters.
    QString cpfNota;
    qint64 cliente = 0;
    QString tipoImpressora;
};

void TEmissaoNFCe::cxTransmitirClick()
{
    // A refused check ends the issue quietly, while a failure raised in LerParametros or
    // Transmitir reaches the caller.
    if (!PodeEmitir())
        return;
    const TParametros par = LerParametros();
    if (!ConferirAntesDeTransmitir(par))
        return;
    Transmitir(par);
}

bool TEmissaoNFCe::PodeEmitir()
{
    if (!Dados->TerminalCaixa)
        return false;
    // Tested before the question, so that a repeated F4 neither asks again nor changes the
    // destination already chosen.
    if (vFinalizou) {
        LogInfo(kArea, QStringLiteral("emissao ja feita neste fechamento"),
                QStringLiteral("venda %1 | chamada repetida ignorada, sem perguntar").arg(venda_));
        return false;
    }
    // An early refusal spares the operator the coupon question. TEnvioNFCe::EnviarNFCe asks again
    // under the sale's lock, since another terminal may act in between.
    if (const QString recusa = RecusaDaNFCeDaVenda(Dados->Transacao(), venda_); !recusa.isEmpty()) {
        Aviso(QStringLiteral("Atenção"), recusa);
        return false;
    }
    return PerguntarDestinoCupom(QStringLiteral("NFC-e"),
                                 QStringLiteral("Emitir a NFC-e desta venda. O que fazer com o cupom?"));
}

TEmissaoNFCe::TParametros TEmissaoNFCe::LerParametros() const
{
    // The left joins keep the sale's row when its store has no parameters or this terminal is not
    // registered. No row at all therefore means that the sale does not exist.
    db::Consulta q(Dados->Transacao(),
                   T("select p.TIPO_APLICATIVO, p.VERSAODF, p.AMBIENTE, p.CLIENTE_PADRAO, e.EXIBE_ESTOQUE_FISCAL, "
                     "v.CPF_NOTA, v.ID_CLIENTE, t.TIPOIMPRESSORA from VENDAS_MASTER v "
                     "left join VENDAS_PARAMETROS p on p.EMPRESA = v.FKEMPRESA "
                     "left join EMPRESA e on e.CODIGO = v.FKEMPRESA "
                     "left join VENDAS_TERMINAIS t on t.NOME = :N where v.CODIGO = :V"));
    q.param(T("N"), TDados::Getcomputer()).param(T("V"), venda_);
    q.executar();
    if (q.vazia())
        throw Exception(QStringLiteral("Venda %1 não encontrada.").arg(venda_));
    TParametros par;
    // The field indexes follow the order of the select list, so a column added in the middle
    // shifts those after it.
    par.modoNFCe = !EmiteCFe(q.campo(0).comoTexto());
    par.versao = int(q.campo(1).comoInteiro());
    par.ambiente = q.campo(2).comoTexto();
    par.padrao = q.campo(3).comoInteiro();
    par.estoqueFiscal = q.campo(4).comoTexto().trimmed() == QLatin1String("S");
    par.cpfNota = q.campo(5).comoTexto();
    par.cliente = q.campo(6).comoInteiro();
    par.tipoImpressora = q.campo(7).comoTexto();
    return par;
}

// The payments' blanks, a company's CNPJ on a consumer's note, the note's version and the
// CF-e's presence: each stops the issue before anything is set up.
bool TEmissaoNFCe::ConferirAntesDeTransmitir(const TParametros& par)
{
    db::Transacao& tr = Dados->Transacao();
    const QString bloqueio = BloqueioDosPagamentosNaNota(tr, venda_);
    if (!bloqueio.isEmpty()) {
        LogAviso(kArea, QStringLiteral("transmissao barrada"), bloqueio);
        Aviso(QStringLiteral("Falta preencher"), bloqueio);
        return false;
    }

    // The note's own document decides when it has 14 characters once punctuation is gone; a
    // formatted CNPJ of 18 comes down to that. Otherwise the CNPJ of a customer other than the
    // default is looked up, so a note with an 11-digit CPF on a company's sale still brings up the
    // question below.
    QString documento = SomenteAlfanumericos(par.cpfNota);
    if (documento.size() != 14 && par.cliente != par.padrao && par.cliente > 0)
        documento = SomenteAlfanumericos(
            db::LerValor(tr, T("select CNPJ from PESSOA where CODIGO = :ID"), [&](db::Consulta& q) {
                q.param(T("ID"), par.cliente);
            }).comoTexto());
    // An unset Confirmar counts as a refusal, so a company's NFC-e does not go out unasked. The
    // CF-e skips the question.
    if (par.modoNFCe && documento.size() == 14
        && !(ch_.Confirmar
             && ch_.Confirmar(
                 QStringLiteral("Confirmação"),
                 QStringLiteral("O cliente desta venda é Pessoa Jurídica (CNPJ).\r\nA NFCe destina-se a consumidor "
                                "final (pessoa física).\r\n\r\nDeseja emitir a NFCe mesmo assim?\r\n\r\nNão = "
                                "voltar e usar o botão F7 | NFe Online para emitir NF-e (modelo 55)."))))
        return false;

    // A version of 2 or less counts as not filled in: the default 0 stops here and 3 passes. The
    // CF-e is held to the same test.
    if (par.versao <= 2) {
        Aviso(QStringLiteral("Falta preencher"), QStringLiteral("Informe a Versão do NFCE "));
        return false;
    }
    if (!par.modoNFCe && !ch_.EmitirCFe) {
        Aviso(QStringLiteral("Atenção"), QStringLiteral("CF-e (SAT) ainda não disponível neste caixa."));
        return false;
    }
    return true;
}

void TEmissaoNFCe::Encerrar(bool transmitindo) const
{
    // Commits after a failure too, so that what was already recorded stays. A failed commit is
    // only logged, because this also runs inside Transmitir's catch blocks, where a new exception
    // would take the place of the one being reported.
    try {
        Dados->ComitarConexao();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("commit ao fim da transmissao falhou"), MensagemDaExcecao(e));
    }
    if (transmitindo && ch_.HabilitarTransmitir)
        ch_.HabilitarTransmitir(true);
}

void TEmissaoNFCe::Transmitir(const TParametros& par)
{
    bool transmitindo = false;
    // Captured by reference, so that Encerrar gets the flag as it stands at the moment of each
    // call.
    const auto encerrar = [&] { Encerrar(transmitindo); };
    try {
        PrepararComponente(par);
        // Set before the announcement, which disables the button: if that fails half-way, Encerrar
        // still enables the button again.
        transmitindo = true;
        AnunciarTransmissao(par);

        // An unset status query counts as in operation. Otherwise the offline issue replaces the
        // rest of this method, stock and record checks included, and vFinalizou depends on whether
        // it closed the sale.
        if (par.modoNFCe && ch_.SefazEmOperacao && !ch_.SefazEmOperacao()) {
            EmitirEmContingencia();
            encerrar();
            vFinalizou = VendaFechada();
            return;
        }
        if (par.modoNFCe) {
            // The send works on the first note of the collection, so one left by an earlier issue
            // has to go before this one is generated.
            Kv().NotasFiscais().Clear();
            Kv().Configuracoes().Geral().SetModeloDF(nfe::TModeloDF::moNFCe);
        }
        // Asked before the record is prepared, so that a shortage leaves no new NFC-e record
        // behind.
        if (par.estoqueFiscal && ch_.EstoqueFiscalConfere && !ch_.EstoqueFiscalConfere()) {
            Aviso(QStringLiteral("Atenção"), QStringLiteral("Existem produtos sem estoque fiscal!"));
            encerrar();
            return;
        }

        QString numero;
        if (!RegistroConfere(PrepararRegistro(), numero)) {
            encerrar();
            return;
        }

        Progresso(QStringLiteral("Enviando à Sefaz"), 55);
        if (!par.modoNFCe) {
            // The CF-e: one pass; a record without items ends the issue with nothing sent.
            const bool emitiu = ch_.EmitirCFe();
            encerrar();
            if (!emitiu)
                return;
            vFinalizou = VendaFechada();
            if (ch_.FecharTela)
                ch_.FecharTela();
            return;
        }
        GerarEEnviar(numero);

        encerrar();
        // Only a sale that the send closed counts as finished here; one left open stays open.
        vFinalizou = VendaFechada();
        if (ch_.FecharTela)
            ch_.FecharTela();
    } catch (const EAbort&) {
        // An abort passes on without a log entry or a notice; the general handler below would show
        // it as an error.
        encerrar();
        throw;
    } catch (const std::exception& e) {
        const QString texto = RegistrarFalha(e);
        encerrar();
        Aviso(QStringLiteral("Atenção"), texto);
        throw Exception(texto);
    }
}

void TEmissaoNFCe::PrepararComponente(const TParametros& par)
{
    const TImpressaoNFCe impressao = ImpressaoPeloTipo(par.tipoImpressora);
    if (!par.modoNFCe) {
        // The SAT data module sets up the component and its receipt printer.
        if (ch_.ConfigurarSAT)
            ch_.ConfigurarSAT();
        return;
    }
    PrepararImpressoraDaNFCe(ch_.PrepararImpressora, impressao);
    // With neither a callback nor the module this passes silently. Unless an engine was given to
    // the constructor, the first Kv() call in Transmitir then raises the missing module.
    if (ch_.ConfigurarNFe)
        ch_.ConfigurarNFe();
    else if (dmNFe)
        dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
}

void TEmissaoNFCe::AnunciarTransmissao(const TParametros& par)
{
    Progresso(QStringLiteral("Conferindo a venda"), 15);
    // The button goes off before pending messages are processed, since a click waiting among them
    // could otherwise start a second issue.
    if (ch_.HabilitarTransmitir)
        ch_.HabilitarTransmitir(false);
    if (ch_.ProcessarMensagens)
        ch_.ProcessarMensagens();
    Progresso(QStringLiteral("Montando a NFC-e"), 30);
    LogPasso(kFiscal, QStringLiteral("transmitindo a NFC-e"),
             QStringLiteral("venda %1 | total %2 | ambiente %3")
                 .arg(venda_)
                 .arg(fv_.Venda().Total.ToStringPonto(2), par.ambiente));
    TipoEmissao = QStringLiteral("ON");
}

void TEmissaoNFCe::EmitirEmContingencia() const
{
    // Raised and not skipped, so that the operator is not left thinking the sale has a note;
    // Transmitir logs and shows it.
    if (!ch_.EmitirEmContingencia)
        throw Exception(QStringLiteral("Emissão em contingência ainda não disponível neste caixa."));
    ch_.EmitirEmContingencia(QStringLiteral("C"));
}

qint64 TEmissaoNFCe::PrepararRegistro() const
{
    try {
        // The prefix names the step that failed: a failure "X" becomes "[Importar Pedido] X", and
        // RegistrarFalha puts "Erro ao transmitir venda: " before that. EAbort goes through
        // unwrapped, because a new Exception would no longer be a silent one.
        return PrepararNFCe(venda_);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(ComPrefixo("[Importar Pedido] ", e));
    }
}

// The prepared record has items and its total is the sale's; `numero` gets its number.
bool TEmissaoNFCe::RegistroConfere(qint64 registro, QString& numero) const
{
    // NFCE_DETALHE.FKVENDA is matched with the record's CODIGO, not with the sale's, so the count
    // is of this record's items.
    db::Consulta r(Dados->Transacao(),
                   T("select (select count(*) from NFCE_DETALHE where FKVENDA = m.CODIGO), m.TOTAL, m.NUMERO "
                     "from NFCE_MASTER m where m.CODIGO = :C"));
    r.param(T("C"), registro);
    r.executar();
    if (r.vazia() || r.campo(0).comoInteiro() == 0) {
        if (ch_.MostrarInfo)
            ch_.MostrarInfo(
                QStringLiteral("Nada encontrado"),
                QStringLiteral("Não Existe Produto Cadastrado Para Venda!\rVá na tela cadastro de produtos\r e "
                               "marque a opção Permitir Venda"));
        return false;
    }
    const Currency totalDaNota = r.campo(1).comoMoeda();
    numero = r.campo(2).comoTexto();
    QString divergencia;
    // A differing total would have the note authorised for another amount than the sale's, so it
    // stops here, before anything is sent.
    if (fv_.TotalDaNotaDiverge(totalDaNota, divergencia)) {
        LogAviso(kArea, QStringLiteral("transmissao barrada"), QStringLiteral("total da nota x total da venda"));
        Aviso(QStringLiteral("Atenção"), divergencia);
        return false;
    }
    return true;
}

void TEmissaoNFCe::GerarEEnviar(const QString& numero)
{
    // Generating and sending have a try block each, so that the prefix tells the operator which of
    // the two failed.
    try {
        fv_.VincularCartoesCE();
        GerarNFCe(Kv(), {venda_, numero, TipoEmissao, fv_.Venda().Total});
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(ComPrefixo("[Gerar NFCe] ", e));
    }
    try {
        if (!ch_.EnviarNFCe)
            throw Exception(QStringLiteral("Envio da NFC-e ainda não disponível neste caixa."));
        // A normal return does not prove an authorisation, as the callback returns nothing;
        // Transmitir asks VendaFechada afterwards.
        ch_.EnviarNFCe();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(ComPrefixo("[Enviar/Gravar NFCe] ", e));
    }
}

// The failure to the log with the service's answers, and the text the operator is shown.
QString TEmissaoNFCe::RegistrarFalha(const std::exception& e) const
{
    const QString mensagem = MensagemDaExcecao(e);
    int envio = 0, retorno = 0;
    // Reading the answers must not hide the failure being reported. Kv() itself raises when the
    // fiscal module is not loaded, and both codes then go to the log as 0.
    try {
        envio = Kv().WebServices().Enviar().cStat;
        retorno = Kv().WebServices().Retorno().cStat;
    } catch (...) {
    }
    LogErro(kFiscal, QStringLiteral("falha ao transmitir a venda"),
            QStringLiteral("venda %1 | cStat envio %2 | cStat retorno %3 | %4")
                .arg(venda_)
                .arg(envio)
                .arg(retorno)
                .arg(mensagem));
    return QStringLiteral("Erro ao transmitir venda: ") + mensagem + QStringLiteral("\r\n\r\n")
           + QStringLiteral("Os lancamentos financeiros foram mantidos; reimporte o pedido (F5) para "
                            "reemitir a NFC-e.");
}

} // namespace kalvo
