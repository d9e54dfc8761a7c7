#pragma once

// A component set up as the fiscal data module sets it: São Paulo homologation, the test
// company's certificate, the official schemas, a fixed zone and a CSC.

#include "CertificadosDeTeste.h"
#include "NotasValidas.h"

#include "nfe/services/KvNFe.h"

#include <QString>

namespace kalvo::nfe::teste {

inline constexpr char CSCDeTeste[] = "CSCDETESTE123";

inline void Configurar(TKvNFe& kv, TModeloDF modelo = TModeloDF::moNFCe)
{
    TConfiguracoesNFe& c = kv.Configuracoes();
    c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    c.Geral().SetModeloDF(modelo);
    c.Geral().SetIdCSC(QStringLiteral("1"));
    c.Geral().SetCSC(QString::fromLatin1(CSCDeTeste));
    c.Certificados().SetDadosPFX(CertificadosDeTeste::Instancia().empresa.pfx);
    c.Certificados().SetSenha(CertificadosDeTeste::Senha);
    c.WebServices().SetUF(QStringLiteral("SP"));
    c.WebServices().Ambiente = TKvTipoAmbiente::taHomologacao;
    c.WebServices().TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    c.WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("-03:00"));
    c.Arquivos().SetPathSchemas(QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")));
    c.Arquivos().Salvar = false;
}

} // namespace kalvo::nfe::teste
