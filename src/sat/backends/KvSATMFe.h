#pragma once

// The MF-e back end: no library, every SAT command goes to the Integrador program as a command
// file of component "MF-e", and the VFP-e payment exchanges run inside the component's command
// bracket.

#include "sat/base/KvSATClass.h"
#include "sat/integrator/KvIntegrador.h"

#include <memory>

namespace kalvo {

class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

// An XML text made one line for a CDATA section: line breaks dropped, runs of blanks made one,
// "> <" closed up.
QString PrepararTextoCDATA(const QString& texto);

class TKvSATMFe_integrador_XML : public TKvSATClass {
public:
    // Raises "Componente KvIntegrador não atribuido a KvSAT" when the owner holds none; takes the
    // Integrador's session-number and log handlers until it goes.
    explicit TKvSATMFe_integrador_XML(TKvSATDono& dono);
    ~TKvSATMFe_integrador_XML() override;

    void LoadDLLFunctions() override {}
    void UnLoadDLLFunctions() override {}

    TKvIntegrador& Integrador() const { return integrador_; }

    QByteArray AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs) override;
    QByteArray AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF) override;
    QByteArray AtualizarSoftwareSAT() override;
    QByteArray BloquearSAT() override;
    QByteArray CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento) override;
    QByteArray ComunicarCertificadoICPBRASIL(const QByteArray& certificado) override;
    QByteArray ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao) override;
    QByteArray ConsultarNumeroSessao(int cNumeroDeSessao) override;
    QByteArray ConsultarSAT() override;
    QByteArray ConsultarStatusOperacional() override;
    QByteArray DesbloquearSAT() override;
    QByteArray EnviarDadosVenda(const QByteArray& dadosVenda) override;
    QByteArray ExtrairLogs() override;
    QByteArray TesteFimAFim(const QByteArray& dadosVenda) override;
    QByteArray TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                      const QByteArray& novoCodigo) override;

    // The VFP-e exchanges; each answer is the caller's.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador>
    VerificarStatusValidador(TVerificarStatusValidador& AVerificarStatusValidador);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

private:
    // One command: the method and its "name=value" lines after the session number.
    QByteArray Comando(const QString& metodo, const QStringList& parametros);
    QString Codigo();
    template <class Resposta, class Troca>
    std::unique_ptr<Resposta> NoComando(const QString& nome, Troca&& troca);

    TKvIntegrador& integrador_;
    TKvIntegradorGetNumeroSessao sessaoAnterior_;
    TKvGravarLog logAnterior_;
};

} // namespace kalvo
