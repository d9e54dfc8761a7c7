#pragma once

// The client of the MF-e Integrador: a component, a method and named parameters turned into a
// command file, the exchange with its retries and time-out, the answer split into its fields.

#include "sat/integrator/KvComandoIntegrador.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TGerador;
class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

using TKvGravarLog = std::function<void(const QString& ALogLine, bool& Tratado)>;
using TKvIntegradorGetNumeroSessao = std::function<void(int& NumeroSessao)>;

class TKvIntegrador {
public:
    TKvIntegrador();
    ~TKvIntegrador();
    TKvIntegrador(const TKvIntegrador&) = delete;
    TKvIntegrador& operator=(const TKvIntegrador&) = delete;

    QString ArqLOG; // empty: no file log; a bare name lives in the program folder
    TKvGravarLog OnGravarLog;
    TKvIntegradorGetNumeroSessao OnGetNumeroSessao;

    // The exchange's own settings, read and written through the component.
    QString PastaInput() const { return comando_.PastaInput(); }
    void SetPastaInput(const QString& valor) { comando_.SetPastaInput(valor); }
    QString PastaOutput() const { return comando_.PastaOutput(); }
    void SetPastaOutput(const QString& valor) { comando_.SetPastaOutput(valor); }
    QString PastaBackup() const { return comando_.PastaBackup; }
    void SetPastaBackup(const QString& valor) { comando_.PastaBackup = valor; }
    int Timeout() const { return comando_.Timeout; }
    void SetTimeout(int segundos) { comando_.Timeout = segundos; }
    bool ErroTimeout() const { return comando_.ErroTimeout; }
    TComandoIntegrador& ComandoIntegrador() { return comando_; }
    TGerador& Gerador();

    QString NomeComponente;
    QString NomeMetodo;
    QStringList Parametros; // "name=value", in order
    int NumeroSessao() const { return numeroSessao_; }
    const QStringList& Respostas() const { return respostas_; }
    QString UltimaResposta() const { return comando_.Resposta; }
    QString ErroResposta() const { return comando_.Erro; }

    void Clear();
    void SetNomeMetodo(const QString& ANomeMetodo, bool Homologacao);
    int GerarNumeroSessao();
    // One command with the current component, method and parameters; the answer's result,
    // its fields in Respostas. AdicionarNumeroSessao puts "numeroSessao" first.
    QString Enviar(bool AdicionarNumeroSessao);
    QString ConsultarNumeroSessaoIntegrador(int ANumeroSessao);

    // The VFP-e exchanges: each answer is the caller's.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador>
    VerificarStatusValidador(TVerificarStatusValidador& AVerificarStatusValidador);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

    // Every line has its secret values masked before a handler or the file sees it.
    void DoLog(const QString& AString);

private:
    [[noreturn]] void Falhar(const QString& mensagem);
    QString TrocarVFPe(const QString& nome, int sessao, const QString& xml);

    struct Impl;
    std::unique_ptr<Impl> d;
    TComandoIntegrador comando_;
    int numeroSessao_ = 0;
    QStringList respostas_;
};

} // namespace kalvo
