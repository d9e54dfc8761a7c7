/*
 * Forwards each SAT command to a function in a shared library loaded at run time. LoadDLLFunctions
 * resolves the names in Nomes through the base class's VincularFuncao and keeps the addresses in
 * entradas_. Each command casts its slot to the matching signature, passes the session number
 * first and copies the returned text into a QByteArray. Binding has to come before the commands,
 * because only ConsultarUltimaSessaoFiscal tests its slot for null.
 */
#include "sat/backends/KvSATDinamico.h"

namespace kalvo {

namespace {

// Each value indexes both Nomes and entradas_, so the order must match: fAtivarSAT is 1 and
// Nomes[1] is "AtivarSAT". fConsultarUltimaSessaoFiscal (15) must stay last, because the load loop
// stops just before it.
enum Fn {
    fAssociarAssinatura, fAtivarSAT, fAtualizarSoftwareSAT, fBloquearSAT, fCancelarUltimaVenda,
    fComunicarCertificadoICPBRASIL, fConfigurarInterfaceDeRede, fConsultarNumeroSessao, fConsultarSAT,
    fConsultarStatusOperacional, fDesbloquearSAT, fEnviarDadosVenda, fExtrairLogs, fTesteFimAFim,
    fTrocarCodigoDeAtivacao, fConsultarUltimaSessaoFiscal
};

using Fs = const char* (*)(int);
using FsC = const char* (*)(int, const char*);
using FsCT = const char* (*)(int, const char*, const char*);
using FsCTT = const char* (*)(int, const char*, const char*, const char*);
using FsCI = const char* (*)(int, const char*, int);
using FAtivar = const char* (*)(int, int, const char*, const char*, int);
using FTrocar = const char* (*)(int, const char*, int, const char*, const char*);

// The library's buffer is copied at once; it is never kept nor freed here.
QByteArray Copia(const char* resposta) { return resposta ? QByteArray(resposta) : QByteArray(); }

} // namespace

// These are the exact symbols given to dlsym; a misspelt one among the first fifteen makes the
// whole load fail.
const std::array<const char*, 16> TKvSATDinamico::Nomes = {
    "AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT", "CancelarUltimaVenda",
    "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede", "ConsultarNumeroSessao", "ConsultarSAT",
    "ConsultarStatusOperacional", "DesbloquearSAT", "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim",
    "TrocarCodigoDeAtivacao", "ConsultarUltimaSessaoFiscal"};

TKvSATDinamico::TKvSATDinamico(TKvSATDono& dono, const char* modelo) : TKvSATClass(dono)
{
    modeloStr_ = QString::fromLatin1(modelo);
}

// Closes the library and nulls the handle here, so the base destructor finds nothing left to
// close.
TKvSATDinamico::~TKvSATDinamico() { TKvSATDinamico::UnLoadDLLFunctions(); }

void TKvSATDinamico::LoadDLLFunctions()
{
    // Slots 0 to 14 are required: the first that cannot be bound throws out of this method, and
    // Inicializar then unloads the rest.
    for (int i = 0; i < fConsultarUltimaSessaoFiscal; ++i) VincularFuncao(Nomes[std::size_t(i)], entradas_[std::size_t(i)]);
    try {
        // A failure here leaves the slot null, which ConsultarUltimaSessaoFiscal checks when it is
        // called.
        VincularFuncao(Nomes[fConsultarUltimaSessaoFiscal], entradas_[fConsultarUltimaSessaoFiscal]);
    } catch (const EKvSATErro&) {
        // optional in older libraries
    }
}

void TKvSATDinamico::UnLoadDLLFunctions()
{
    // The addresses point into the library about to be closed. VincularFuncao also skips a filled
    // slot, so an old address left here would survive a reload.
    entradas_.fill(nullptr);
    TKvSATClass::UnLoadDLLFunctions();
}

// Entry points are bound while initialised; the component refuses commands otherwise.
#define KV_COD GetcodigoDeAtivacao().constData()
QByteArray TKvSATDinamico::AssociarAssinatura(const QByteArray& CNPJvalue, const QByteArray& assinaturaCNPJs)
{
    // The argument pointers are taken in the same full expression as the call, so even a temporary
    // behind KV_COD lives until the answer has been copied.
    return Copia(Funcao<FsCTT>(fAssociarAssinatura)(GetnumeroSessao(), KV_COD, CNPJvalue.constData(),
                                                    assinaturaCNPJs.constData()));
}
QByteArray TKvSATDinamico::AtivarSAT(int subComando, const QByteArray& CNPJ, int cUF)
{
    // The subcommand goes before the activation code, unlike the other signatures, hence the
    // separate FAtivar type.
    return Copia(Funcao<FAtivar>(fAtivarSAT)(GetnumeroSessao(), subComando, KV_COD, CNPJ.constData(), cUF));
}
QByteArray TKvSATDinamico::AtualizarSoftwareSAT() { return Copia(Funcao<FsC>(fAtualizarSoftwareSAT)(GetnumeroSessao(), KV_COD)); }
QByteArray TKvSATDinamico::BloquearSAT() { return Copia(Funcao<FsC>(fBloquearSAT)(GetnumeroSessao(), KV_COD)); }
QByteArray TKvSATDinamico::CancelarUltimaVenda(const QByteArray& chave, const QByteArray& dadosCancelamento)
{
    return Copia(Funcao<FsCTT>(fCancelarUltimaVenda)(GetnumeroSessao(), KV_COD, chave.constData(),
                                                     dadosCancelamento.constData()));
}
QByteArray TKvSATDinamico::ComunicarCertificadoICPBRASIL(const QByteArray& certificado)
{
    return Copia(Funcao<FsCT>(fComunicarCertificadoICPBRASIL)(GetnumeroSessao(), KV_COD, certificado.constData()));
}
QByteArray TKvSATDinamico::ConfigurarInterfaceDeRede(const QByteArray& dadosConfiguracao)
{
    return Copia(Funcao<FsCT>(fConfigurarInterfaceDeRede)(GetnumeroSessao(), KV_COD, dadosConfiguracao.constData()));
}
QByteArray TKvSATDinamico::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    // Two session numbers travel: this command's own comes first, the caller's argument last.
    return Copia(Funcao<FsCI>(fConsultarNumeroSessao)(GetnumeroSessao(), KV_COD, cNumeroDeSessao));
}
// The one function that takes no activation code.
QByteArray TKvSATDinamico::ConsultarSAT() { return Copia(Funcao<Fs>(fConsultarSAT)(GetnumeroSessao())); }
QByteArray TKvSATDinamico::ConsultarStatusOperacional()
{
    return Copia(Funcao<FsC>(fConsultarStatusOperacional)(GetnumeroSessao(), KV_COD));
}
QByteArray TKvSATDinamico::DesbloquearSAT() { return Copia(Funcao<FsC>(fDesbloquearSAT)(GetnumeroSessao(), KV_COD)); }
QByteArray TKvSATDinamico::EnviarDadosVenda(const QByteArray& dadosVenda)
{
    return Copia(Funcao<FsCT>(fEnviarDadosVenda)(GetnumeroSessao(), KV_COD, dadosVenda.constData()));
}
QByteArray TKvSATDinamico::ExtrairLogs() { return Copia(Funcao<FsC>(fExtrairLogs)(GetnumeroSessao(), KV_COD)); }
QByteArray TKvSATDinamico::TesteFimAFim(const QByteArray& dadosVenda)
{
    return Copia(Funcao<FsCT>(fTesteFimAFim)(GetnumeroSessao(), KV_COD, dadosVenda.constData()));
}
QByteArray TKvSATDinamico::TrocarCodigoDeAtivacao(const QByteArray& codigoDeAtivacaoOuEmergencia, int opcao,
                                                  const QByteArray& novoCodigo)
{
    // An empty first argument means the configured activation code. The local copy keeps the bytes
    // alive while the library reads them.
    const QByteArray codigo = codigoDeAtivacaoOuEmergencia.isEmpty() ? GetcodigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code fills both the value and its confirmation, so a caller who wants the user to
    // type it twice must compare the two beforehand.
    return Copia(Funcao<FTrocar>(fTrocarCodigoDeAtivacao)(GetnumeroSessao(), codigo.constData(), opcao,
                                                          novoCodigo.constData(), novoCodigo.constData()));
}
QByteArray TKvSATDinamico::ConsultarUltimaSessaoFiscal()
{
    // Calling through a null pointer would crash, so an unbound slot becomes the same error text
    // that a failed binding gives.
    if (!entradas_[fConsultarUltimaSessaoFiscal])
        throw EKvSATErro(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2")
                             .arg(QLatin1String(Nomes[fConsultarUltimaSessaoFiscal]), GetNomeDLL()));
    return Copia(Funcao<FsC>(fConsultarUltimaSessaoFiscal)(GetnumeroSessao(), KV_COD));
}
#undef KV_COD

} // namespace kalvo
