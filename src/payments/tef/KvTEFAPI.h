#pragma once

#include "payments/tef/KvTEFAPITipos.h"
#include "payments/tef/KvTEFResposta.h"

#include <QDate>

#include <functional>
#include <memory>

namespace kalvo {

class TKvTEFAPI;

// What the automation tells the TEF about itself.
struct TKvTEFDadosAutomacao {
    bool AutoAtendimento = false;
    bool ImprimeViaClienteReduzida = false;
    bool SuportaDesconto = false;
    bool SuportaSaque = false;
    QString NomeSoftwareHouse;
    QString CNPJSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
};

struct TKvTEFDadosEstabelecimento {
    QString RazaoSocial;
    QString CNPJ;
};

struct TKvTEFDadosTerminal {
    QString CodEmpresa;
    QString CodFilial;
    QString CodTerminal;
    QString PortaPinPad;
    QString EnderecoServidor;
};

// A charge or an administrative operation as the back end runs it.
struct TKvTEFPedido {
    TKvTEFOperacao Operacao = tefopVenda;
    QString Identificador;
    Currency Valor;
    TKvTEFModalidadePagamento Modalidade = tefmpNaoDefinido;
    TKvTEFTiposCartao CartoesAceitos = 0;
    TKvTEFModalidadeFinanciamento Financiamento = tefmfNaoDefinido;
    int Parcelas = 0;
    QDate DataPreDatado;
};

// A vendor back end of the component.
class TKvTEFAPIClass {
public:
    virtual ~TKvTEFAPIClass() = default;
    // Throws kalvo::Exception with the operator's text.
    virtual void Inicializar() = 0;
    virtual void DesInicializar() noexcept = 0;
    // The folder of its answers (with a trailing separator).
    virtual QString Pasta() const = 0;
    // Runs the operation with the capture loop; never null.
    virtual std::unique_ptr<TKvTEFResp> Executar(const TKvTEFPedido& pedido) = 0;
    // Sends the confirmation or the undo; 0 when the library took it, else its code.
    virtual int Finalizar(const TKvTEFResp& resposta, TKvTEFStatusTransacao status) = 0;
    // The transactions the library itself holds as pending.
    virtual std::vector<std::unique_ptr<TKvTEFResp>> PendentesDaBiblioteca() = 0;
    virtual void ExibirMensagemPinPad(const QString& mensagem) = 0;
    virtual QString ObterDadoPinPad(TKvTEFAPIDadoPinPad dado, int tempoMs, int minimo, int maximo) = 0;
};

// The TEF component: one per process, driving the configured vendor back end.
class TKvTEFAPI {
public:
    TKvTEFAPI();
    ~TKvTEFAPI();
    TKvTEFAPI(const TKvTEFAPI&) = delete;
    TKvTEFAPI& operator=(const TKvTEFAPI&) = delete;

    // Settings.
    TKvTEFDadosAutomacao DadosAutomacao;
    TKvTEFDadosEstabelecimento DadosEstabelecimento;
    TKvTEFDadosTerminal DadosTerminal;
    bool ConfirmarTransacaoAutomaticamente = false;
    TKvTEFAPIExibicaoQRCode ExibicaoQRCode = qrapiAuto;
    TKvTEFAPITratamentoPendente TratamentoTransacaoPendente = tefpenConfirmar;
    TKvTEFAPITratamentoInicializacao TratamentoTransacaoInicializacao = tefopiProcessarPendentes;
    QString ArqLOG; // relative paths are in the program folder

    // "tef" in the program folder unless set.
    QString DiretorioTrabalho() const;
    void DefinirDiretorioTrabalho(const QString& pasta);
    TKvTEFAPITipo Modelo() const { return modelo_; }
    // Closes the current back end first; a value outside the enumeration raises.
    void DefinirModelo(int tipo);
    // The folder of the back end's answers ("PGWeb" for PayGo Web), with a trailing separator.
    QString DiretorioBackEnd() const;

    // Events.
    std::function<void(const QString& linha, bool& tratado)> QuandoGravarLog;
    std::function<void(const QString& mensagem, TKvTEFAPITela terminal, int milissegundos)> QuandoExibirMensagem;
    std::function<void(const TKvTEFAPIDefinicaoCampo& definicao, QString& resposta, bool& validado, bool& cancelado)>
        QuandoPerguntarCampo;
    std::function<void(const QString& titulo, const QStringList& opcoes, int& itemSelecionado)> QuandoPerguntarMenu;
    std::function<void(TKvTEFAPIOperacaoAPI operacao, bool& cancelar)> QuandoEsperarOperacao;
    std::function<void(const QString& dados)> QuandoExibirQRCode;
    std::function<void(TKvTEFResp& resposta)> QuandoFinalizarOperacao;
    std::function<void(TKvTEFResp& resposta, TKvTEFStatusTransacao status)> QuandoFinalizarTransacao;
    std::function<void(TKvTEFResp& resposta, const QString& msgErro)> QuandoDetectarTransacaoPendente;

    void Inicializar();
    void DesInicializar() noexcept;
    bool Inicializado() const { return inicializado_; }
    // True while Inicializar deals with the pending transactions.
    bool Inicializando() const { return inicializando_; }

    bool EfetuarPagamento(const QString& identificador, Currency valor, TKvTEFModalidadePagamento modalidade,
                          TKvTEFTiposCartao cartoes, TKvTEFModalidadeFinanciamento financiamento, int parcelas,
                          QDate dataPreDatado = {});
    bool EfetuarAdministrativa(TKvTEFOperacao operacao);

    // Confirms or undoes the last answer.
    void FinalizarTransacao(TKvTEFStatusTransacao status);
    // Confirms every answer of the list still waiting; a refused one raises after the others.
    void FinalizarTransacoesPendentes(TKvTEFStatusTransacao status);
    // Undoes every answer of the folder still waiting (a confirmed one is never reversed).
    void CancelarOuEstornarTransacoesDiretorioTrabalho();
    // Called from QuandoDetectarTransacaoPendente: confirms or undoes the transaction it shows.
    void ResolverTransacaoPendente(TKvTEFStatusTransacao status);

    // Drops the finished answers; those still waiting (the open sale's) stay.
    void LimparRespostasTEF();
    TKvTEFAPIRespostas& RespostasTEF() { return respostas_; }
    TKvTEFResp* UltimaRespostaTEF() const { return respostas_.Ultima(); }

    void ExibirMensagemPinPad(const QString& mensagem);
    QString ObterDadoPinPad(TKvTEFAPIDadoPinPad dado, int tempoMs, int minimo, int maximo);

    // The component's log (card numbers masked); also for its back ends.
    void GravarLog(const QString& texto);

    // For the back ends: a pending transaction met in the middle of an operation.
    // True when it was confirmed or undone.
    bool TratarPendente(TKvTEFResp& resposta, bool inicializando);

private:
    std::unique_ptr<TKvTEFAPIClass> CriarBackEnd() const;
    void ExigirInicializado() const;
    void TratarPendentesAntesDaOperacao();
    bool FinalizarResposta(TKvTEFResp& resposta, TKvTEFStatusTransacao status, int* codigo = nullptr);
    bool Executar(const TKvTEFPedido& pedido);

    TKvTEFAPITipo modelo_ = tefApiNenhum;
    QString diretorio_;
    std::unique_ptr<TKvTEFAPIClass> backEnd_;
    TKvTEFAPIRespostas respostas_;
    bool inicializado_ = false;
    bool inicializando_ = false;
    TKvTEFResp* pendenteAtual_ = nullptr;
    bool pendenteResolvida_ = false;
};

// Card numbers of a text masked (first six and last four digits kept), for every log line.
QString MascararNumerosDeCartao(const QString& texto);

} // namespace kalvo
