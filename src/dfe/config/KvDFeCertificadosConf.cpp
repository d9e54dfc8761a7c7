/*
 * Holds the certificate choices of a configuration and mirrors them to the owner's facade. The
 * setters, apart from the password's, go through MudarEPassar, which compares, stores and then
 * forwards, so they work before a facade exists and merely store the value. Assign runs the same
 * setters, so copying a configuration also updates the facade of the receiving one.
 */
#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/config/KvDFeConfiguracoesInterno.h"

#include "dfe/codes/KvDFeUtil.h"

namespace kalvo {

TCertificadosConf::TCertificadosConf(TConfiguracoes& AConfiguracoes) : FPConfiguracoes(AConfiguracoes) {}

TCertificadosConf::~TCertificadosConf() = default;

void TCertificadosConf::Assign(const TCertificadosConf& de)
{
    SetURLPFX(de.URLPFX());
    SetArquivoPFX(de.ArquivoPFX());
    SetDadosPFX(de.DadosPFX());
    SetNumeroSerie(de.NumeroSerie());
    SetSenha(de.Senha());
    SetModuloPKCS11(de.ModuloPKCS11());
    VerificarValidade = de.VerificarValidade;
}

void TCertificadosConf::SetURLPFX(const QString& valor)
{
    MudarEPassar(FURLPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetURLPFX);
}

void TCertificadosConf::SetArquivoPFX(const QString& valor)
{
    MudarEPassar(FArquivoPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(const QByteArray& valor)
{
    MudarEPassar(FDadosPFX, valor, FPConfiguracoes.SSL(), &TDFeSSL::SetDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(const QString& valor)
{
    // Normalised before the comparison, so a spelling that differs only in blanks or case counts
    // as unchanged.
    MudarEPassar(FNumeroSerie, NormalizarNumeroSerie(valor), FPConfiguracoes.SSL(), &TDFeSSL::SetNumeroSerie);
}

void TCertificadosConf::SetModuloPKCS11(const QString& valor)
{
    MudarEPassar(FModuloPKCS11, valor.trimmed(), FPConfiguracoes.SSL(), &TDFeSSL::SetModuloPKCS11);
}

void TCertificadosConf::SetSenha(const QByteArray& valor)
{
    // The facade gets the plain value, and only when Definir returns true.
    if (!FSenha.Definir(valor))
        return;
    if (TDFeSSL* ssl = FPConfiguracoes.SSL())
        ssl->SetSenha(valor);
}

} // namespace kalvo
