/*
 * Runs card operations through a TEF back end and sees that an approved transaction ends up
 * confirmed or undone, even when the program stops in between. Inicializar creates the back end
 * and deals with what a former run left; Executar clears strays, runs the operation, saves a
 * successful answer that needs confirmation and adds it to respostas_. Confirming and undoing both
 * go through FinalizarResposta, which keeps the answer's file in step. The files carry the state
 * from one run to the next, while respostas_ holds the answers of this object. Changing the folder
 * or the model drops the back end, so Inicializar must be called again before the next operation.
 */
#include "payments/tef/KvTEFAPI.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "payments/tef/KvTEFPayGoWeb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kalvo {

namespace {

// Only the two success statuses confirm; any other status makes FinalizarResposta undo the
// transaction.
bool EhConfirmacao(TKvTEFStatusTransacao s)
{
    return s == tefstsSucessoAutomatico || s == tefstsSucessoManual;
}

QString ComBarra(QString pasta)
{
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

// Guards a flag for the length of a scope.
struct Marca {
    // A reference, so the flag must outlive the guard. It is cleared on leaving the scope, also by
    // an exception, and goes to false whatever it held before.
    bool& flag;
    explicit Marca(bool& f) : flag(f) { flag = true; }
    ~Marca() { flag = false; }
};

} // namespace

QString MascararNumerosDeCartao(const QString& texto)
{
    // Matches an unbroken run of 13 to 19 digits, keeping the first six and last four:
    // 1234567890123456 becomes 123456******3456. The lookarounds stop a match inside a longer run,
    // so 20 digits stay as they are.
    static const QRegularExpression cartao(QStringLiteral("(?<!\\d)(\\d{6})(\\d{3,9})(\\d{4})(?!\\d)"));
    QString r = texto;
    auto it = cartao.globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        // The stars are as many as the digits they replace, so positions found in the original
        // text remain valid in r.
        r.replace(m.capturedStart(2), m.capturedLength(2), QString(m.capturedLength(2), u'*'));
    }
    return r;
}

TKvTEFAPI::TKvTEFAPI() = default;

TKvTEFAPI::~TKvTEFAPI()
{
    DesInicializar();
}

QString TKvTEFAPI::DiretorioTrabalho() const
{
    // The name is joined directly, so PastaDoPrograma must return a path ending in a slash.
    return diretorio_.isEmpty() ? PastaDoPrograma() + QStringLiteral("tef") : diretorio_;
}

void TKvTEFAPI::DefinirDiretorioTrabalho(const QString& pasta)
{
    // The back end was created with a path under the old folder, so it is dropped before the
    // folder changes.
    DesInicializar();
    diretorio_ = pasta.trimmed();
    // Trailing slashes go, but a lone "/" is kept as the root.
    while (diretorio_.size() > 1 && diretorio_.endsWith(u'/'))
        diretorio_.chop(1);
}

void TKvTEFAPI::DefinirModelo(int tipo)
{
    // Checked before anything changes: an unknown type leaves the current model and back end in
    // place.
    if (tipo < 0 || tipo > KvTEFAPITipoMaximo)
        throw Exception(QStringLiteral("Gerenciador TEF desconhecido: %1").arg(tipo));
    if (tipo != modelo_)
        DesInicializar();
    modelo_ = TKvTEFAPITipo(tipo);
}

QString TKvTEFAPI::DiretorioBackEnd() const
{
    return ComBarra(DiretorioTrabalho()) + QStringLiteral("PGWeb/");
}

void TKvTEFAPI::GravarLog(const QString& texto)
{
    // Masked before both outlets, so the handler and the file receive the same masked line.
    const QString linha = MascararNumerosDeCartao(texto);
    bool tratado = false;
    if (QuandoGravarLog)
        QuandoGravarLog(linha, tratado);
    // A handler that sets tratado takes over the line, and the file is not written.
    if (tratado || ArqLOG.trimmed().isEmpty())
        return;
    QString arq = ArqLOG.trimmed();
    if (QDir::isRelativePath(arq))
        arq = PastaDoPrograma() + arq;
    QFile f(arq);
    // A file that does not open costs only this log line; the operation in progress goes on.
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write((QDateTime::currentDateTime().toString(QStringLiteral("[dd/MM/yyyy hh:mm:ss.zzz] ")) + linha + u'\n')
                    .toUtf8());
}

std::unique_ptr<TKvTEFAPIClass> TKvTEFAPI::CriarBackEnd() const
{
    switch (modelo_) {
    case tefApiNenhum:
        throw Exception(QStringLiteral("Nenhum gerenciador TEF configurado neste terminal."));
    case tefApiPayGoWeb:
        // The back end takes a non-const reference to this object, while this method is const,
        // hence the cast.
        return std::make_unique<TKvTEFPayGoWeb>(const_cast<TKvTEFAPI&>(*this), DiretorioBackEnd());
    default:
        throw Exception(
            QStringLiteral("O gerenciador TEF %1 não está disponível neste sistema.").arg(NomeTipoTEF(modelo_)));
    }
}

void TKvTEFAPI::Inicializar()
{
    if (inicializado_)
        return;
    GravarLog(QStringLiteral("Inicializar: ") + NomeTipoTEF(modelo_));
    auto be = CriarBackEnd();
    // Initialised before it is stored: if this throws, backEnd_ is not replaced and the object
    // stays uninitialised.
    be->Inicializar();
    backEnd_ = std::move(be);

    Marca m(inicializando_);
    // Leftovers are not examined here in this mode; TratarPendentesAntesDaOperacao meets them at
    // the next operation.
    if (TratamentoTransacaoInicializacao == tefopiNenhum) {
        inicializado_ = true;
        return;
    }
    // Answers a former run left, then what the library holds itself (one entry per request).
    TKvTEFAPIRespostas arquivo;
    arquivo.CarregarRespostasDoDiretorioTrabalho(backEnd_->Pasta());
    std::vector<std::unique_ptr<TKvTEFResp>> pendentes;
    // Walked from the end because Retirar takes entries out, which would shift the indexes still
    // to come.
    for (int i = arquivo.Count() - 1; i >= 0; --i) {
        auto r = arquivo.Retirar(i);
        if (r->CNFEnviado) {
            // The confirmation went out but its answer was not seen: send it again, never undo.
            FinalizarResposta(*r, tefstsSucessoAutomatico);
            continue;
        }
        if (r->Pendente())
            pendentes.push_back(std::move(r));
    }
    for (auto& r : backEnd_->PendentesDaBiblioteca()) {
        // The same request can be both on file and in the library. It is matched by
        // NumeroLoteTransacao and the copy read from the file wins, so it is not settled twice.
        const bool conhecida = std::any_of(pendentes.begin(), pendentes.end(), [&](const auto& p) {
            return p->NumeroLoteTransacao == r->NumeroLoteTransacao;
        });
        if (!conhecida)
            pendentes.push_back(std::move(r));
    }
    for (auto& r : pendentes)
        TratarPendente(*r, true);
    // Set only after the leftovers were handled. Until then a pending-transaction handler that
    // calls a method guarded by ExigirInicializado gets an exception; ResolverTransacaoPendente
    // has no such guard and works.
    inicializado_ = true;
}

void TKvTEFAPI::DesInicializar() noexcept
{
    // A back end can be present even when inicializado_ is false, if Inicializar stopped midway,
    // so the pointer is tested and not the flag. The answers in respostas_ are left alone.
    if (backEnd_)
        backEnd_->DesInicializar();
    backEnd_.reset();
    inicializado_ = false;
}

void TKvTEFAPI::ExigirInicializado() const
{
    if (!inicializado_ || !backEnd_)
        throw Exception(QStringLiteral("O TEF não foi inicializado."));
}

// Returns true when the transaction was settled, by the configured treatment or by the handler. At
// initialisation TratamentoTransacaoInicializacao decides; before an operation
// TratamentoTransacaoPendente does.
bool TKvTEFAPI::TratarPendente(TKvTEFResp& resposta, bool inicializando)
{
    GravarLog(QStringLiteral("Transação pendente: NSU %1, rede %2").arg(resposta.NSU, resposta.Rede));
    const QString msg = QStringLiteral("Transação pendente NSU %1").arg(resposta.NSU);
    // Without a handler nobody can answer, so the transaction is undone.
    auto perguntar = [&] {
        if (!QuandoDetectarTransacaoPendente)
            return FinalizarResposta(resposta, inicializando ? tefstsErroEnergia : tefstsErroDiverso);
        // The handler answers by calling ResolverTransacaoPendente before it returns, as the
        // pointer is cleared right after. With no answer the result is false and the transaction
        // is not finalised.
        pendenteAtual_ = &resposta;
        pendenteResolvida_ = false;
        QuandoDetectarTransacaoPendente(resposta, msg);
        pendenteAtual_ = nullptr;
        return pendenteResolvida_;
    };
    if (inicializando)
        return TratamentoTransacaoInicializacao == tefopiCancelarOuEstornar
                   ? FinalizarResposta(resposta, tefstsErroEnergia)
                   : perguntar();
    switch (TratamentoTransacaoPendente) {
    case tefpenConfirmar:
        return FinalizarResposta(resposta, tefstsSucessoAutomatico);
    case tefpenEstornar:
        return FinalizarResposta(resposta, tefstsErroDiverso);
    case tefpenPerguntar:
        break;
    }
    return perguntar();
}

void TKvTEFAPI::ResolverTransacaoPendente(TKvTEFStatusTransacao status)
{
    if (!pendenteAtual_)
        return;
    pendenteResolvida_ = FinalizarResposta(*pendenteAtual_, status);
}

void TKvTEFAPI::TratarPendentesAntesDaOperacao()
{
    // Files in the folder that the open sale does not hold came from elsewhere: a former run.
    TKvTEFAPIRespostas arquivo;
    arquivo.CarregarRespostasDoDiretorioTrabalho(backEnd_->Pasta());
    for (int i = arquivo.Count() - 1; i >= 0; --i) {
        // Matched by file name. In a sale paid with two cards, the first approval is still waiting
        // when the second operation starts, and must not be taken for a leftover and undone.
        bool daVenda = false;
        for (int j = 0; j < respostas_.Count(); ++j)
            daVenda = daVenda || respostas_[j].NomeArquivo == arquivo[i].NomeArquivo;
        if (daVenda)
            continue;
        if (arquivo[i].CNFEnviado)
            FinalizarResposta(arquivo[i], tefstsSucessoAutomatico); // its confirmation went out: again
        else if (arquivo[i].Pendente())
            TratarPendente(arquivo[i], false);
    }
}

// Returns true only when the back end answers 0. The optional codigo receives its answer, or -1
// when there is no back end or the call threw.
bool TKvTEFAPI::FinalizarResposta(TKvTEFResp& r, TKvTEFStatusTransacao status, int* codigo)
{
    const bool confirmar = EhConfirmacao(status);
    GravarLog(QStringLiteral("%1 NSU %2 (req %3): %4")
                  .arg(confirmar ? QStringLiteral("Confirmando") : QStringLiteral("Desfazendo"), r.NSU)
                  .arg(r.NumeroLoteTransacao)
                  .arg(NomeStatusTransacao(status)));
    // Marked on disk first: a crash after sending leaves a file that is never undone.
    if (confirmar && !r.NomeArquivo.isEmpty()) {
        // Only a confirmation is marked beforehand. A crash while undoing leaves the file
        // unmarked, so the next run does not send a confirmation for it.
        r.CNFEnviado = true;
        r.Gravar(QString());
    }
    int ret = -1;
    try {
        ret = backEnd_ ? backEnd_->Finalizar(r, status) : -1;
    } catch (const std::exception& e) {
        GravarLog(QStringLiteral("Falha ao finalizar: ") + MensagemDaExcecao(e));
    }
    if (codigo)
        *codigo = ret;
    if (ret == 0) {
        r.CNFEnviado = true;
        if (!confirmar)
            r.Confirmar = false;
        r.Apagar();
    } else {
        GravarLog(QStringLiteral("A biblioteca recusou a finalização (código %1)").arg(ret));
        // Takes back the mark made before sending, so the file no longer says that a confirmation
        // went out.
        r.CNFEnviado = false;
        if (!r.NomeArquivo.isEmpty())
            r.Gravar(QString());
    }
    // Called after a refusal too, once the file has been updated or removed.
    if (QuandoFinalizarTransacao)
        QuandoFinalizarTransacao(r, status);
    return ret == 0;
}

bool TKvTEFAPI::Executar(const TKvTEFPedido& pedido)
{
    ExigirInicializado();
    TratarPendentesAntesDaOperacao();
    auto r = backEnd_->Executar(pedido);
    r->Identificador = pedido.Identificador;
    // On disk before anyone hears of the approval.
    if (r->Sucesso && r->Confirmar)
        r->Gravar(backEnd_->Pasta());
    // Failed answers join the list as well. Ownership moves here, so the code below uses the
    // list's object and no longer r.
    respostas_.Adicionar(std::move(r));
    TKvTEFResp& resp = *respostas_.Ultima();
    if (QuandoFinalizarOperacao)
        QuandoFinalizarOperacao(resp);
    // Tested after the handler has run, since the handler may already have finalised the
    // transaction.
    if (ConfirmarTransacaoAutomaticamente && resp.Sucesso && resp.Pendente())
        FinalizarResposta(resp, tefstsSucessoAutomatico);
    return resp.Sucesso;
}

bool TKvTEFAPI::EfetuarPagamento(const QString& identificador, Currency valor, TKvTEFModalidadePagamento modalidade,
                                 TKvTEFTiposCartao cartoes, TKvTEFModalidadeFinanciamento financiamento, int parcelas,
                                 QDate dataPreDatado)
{
    TKvTEFPedido p;
    p.Operacao = tefopVenda;
    p.Identificador = identificador;
    p.Valor = valor;
    p.Modalidade = modalidade;
    p.CartoesAceitos = cartoes;
    p.Financiamento = financiamento;
    p.Parcelas = parcelas;
    p.DataPreDatado = dataPreDatado;
    // The last answer is read only after Executar returned true, so it is the one this call added.
    // Both the operation and the approval must have succeeded.
    return Executar(p) && UltimaRespostaTEF()->TransacaoAprovada;
}

bool TKvTEFAPI::EfetuarAdministrativa(TKvTEFOperacao operacao)
{
    TKvTEFPedido p;
    // A sale is not started from here: tefopVenda is replaced by the administrative operation, and
    // the others pass unchanged.
    p.Operacao = operacao == tefopVenda ? tefopAdministrativo : operacao;
    return Executar(p);
}

void TKvTEFAPI::FinalizarTransacao(TKvTEFStatusTransacao status)
{
    ExigirInicializado();
    // Concerns the last answer alone; with none, or one no longer pending, the call does nothing.
    if (auto* r = UltimaRespostaTEF(); r && r->Pendente())
        FinalizarResposta(*r, status);
}

void TKvTEFAPI::FinalizarTransacoesPendentes(TKvTEFStatusTransacao status)
{
    ExigirInicializado();
    // Refusals are gathered and thrown together after the loop, so one refusal does not keep the
    // remaining transactions from being finalised.
    QStringList recusadas;
    for (int i = 0; i < respostas_.Count(); ++i) {
        auto& r = respostas_[i];
        int codigo = 0;
        if (r.Pendente() && !FinalizarResposta(r, status, &codigo))
            recusadas << QStringLiteral("NSU %1 (código %2)").arg(r.NSU).arg(codigo);
    }
    if (!recusadas.isEmpty())
        throw Exception(QStringLiteral("O TEF recusou a finalização da transação ")
                        + recusadas.join(QStringLiteral(", ")) + u'.');
}

// Undoes the pending answers in the folder, including those of the open sale, which
// TratarPendentesAntesDaOperacao leaves out.
void TKvTEFAPI::CancelarOuEstornarTransacoesDiretorioTrabalho()
{
    ExigirInicializado();
    TKvTEFAPIRespostas arquivo;
    arquivo.CarregarRespostasDoDiretorioTrabalho(backEnd_->Pasta());
    for (int i = arquivo.Count() - 1; i >= 0; --i) {
        auto& r = arquivo[i];
        if (!r.Pendente())
            continue;
        // Taken before FinalizarResposta, which on success calls Apagar on this answer; the name
        // is needed afterwards to find its twin in the list.
        const QString nome = r.NomeArquivo;
        const bool desfeita = FinalizarResposta(r, tefstsErroDiverso);
        // The list's copy of the answer follows the file.
        for (int j = 0; j < respostas_.Count(); ++j)
            if (respostas_[j].NomeArquivo == nome && desfeita) {
                // The list holds a separate object for the same transaction. Once undone, it must
                // neither ask for confirmation nor point to the removed file.
                respostas_[j].Confirmar = false;
                respostas_[j].NomeArquivo.clear();
            }
    }
}

void TKvTEFAPI::LimparRespostasTEF()
{
    respostas_.LimparFinalizadas();
}

void TKvTEFAPI::ExibirMensagemPinPad(const QString& mensagem)
{
    ExigirInicializado();
    backEnd_->ExibirMensagemPinPad(mensagem);
}

QString TKvTEFAPI::ObterDadoPinPad(TKvTEFAPIDadoPinPad dado, int tempoMs, int minimo, int maximo)
{
    ExigirInicializado();
    return backEnd_->ObterDadoPinPad(dado, tempoMs, minimo, maximo);
}

} // namespace kalvo
