/*
 * Declares the SAT back end that calls a dynamically loaded library, with one override per SAT
 * command and a table of untyped addresses behind them. LoadDLLFunctions fills the table,
 * UnLoadDLLFunctions empties it, and the commands read it through Funcao. The two concrete classes
 * at the end differ only in the model name they pass up.
 */
#pragma once

#include "sat/base/KvSATClass.h"

#include <array>

namespace kalvo {

// A back end over the maker's library, its sixteen functions bound by name. On x86-64 Linux the
// C and the standard conventions are one ABI, so the two models share this code.
class TKvSATDinamico : public TKvSATClass {
public:
    ~TKvSATDinamico() override;
    void LoadDLLFunctions() override;
    void UnLoadDLLFunctions() override;
    // The index is not range-checked and must be 0 to 15. After a successful load only slot 15 can
    // still be false.
    bool FuncaoVinculada(int i) const { return entradas_[std::size_t(i)] != nullptr; }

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
    QByteArray ConsultarUltimaSessaoFiscal() override;

    // The exported names, in binding order.
    static const std::array<const char*, 16> Nomes;

protected:
    // Protected, so objects are made through the two model classes below.
    TKvSATDinamico(TKvSATDono& dono, const char* modelo);

private:
    // The cast is unchecked: F must match the library function's real signature, and an unbound
    // slot gives a null pointer.
    template <typename F>
    F Funcao(int i) const { return reinterpret_cast<F>(entradas_[std::size_t(i)]); }
    // Starts out all null, which VincularFuncao reads as not yet bound.
    std::array<void*, 16> entradas_{};
};

class TKvSATDinamico_cdecl : public TKvSATDinamico {
public:
    explicit TKvSATDinamico_cdecl(TKvSATDono& dono) : TKvSATDinamico(dono, "Emulador_SAT_Dinamico_cdecl") {}
};

class TKvSATDinamico_stdcall : public TKvSATDinamico {
public:
    explicit TKvSATDinamico_stdcall(TKvSATDono& dono) : TKvSATDinamico(dono, "Emulador_SAT_Dinamico") {}
};

} // namespace kalvo
