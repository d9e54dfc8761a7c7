#pragma once

// A component set up as the fiscal data module sets it: São Paulo homologation, the test
// company's certificate, the official schemas, a fixed zone and a CSC.

#include "CertificadosDeTeste.h"
#include "NotasValidas.h"

#include "nfe/services/KvNFe.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

// xmlsec1 as the outside checker of a signed document (a note unless told otherwise),
// trusting the tests' CA.
inline bool VerificarComXmlSec(const QString& xml, QString& saida, const QString& elementoId = QStringLiteral("infNFe"))
{
    QTemporaryDir dir;
    const auto gravar = [&](const QString& nome, const QByteArray& dados) {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return f.fileName();
    };
    const QString ca = gravar(QStringLiteral("ca.pem"), CertificadosDeTeste::Instancia().caPem);
    const QString arq = gravar(QStringLiteral("nfe.xml"), xml.toUtf8());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca,
                                        QStringLiteral("--id-attr:Id"), elementoId, arq});
    if (!p.waitForFinished(30000))
        return false;
    saida = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A note that passes the schema: the valid note with its item's taxes.
inline void PreencherNotaCompleta(TNFe& n, bool nfce)
{
    PreencherNotaValida(n, nfce);
    TImposto& imp = n.Det.Items(0).Imposto;
    imp.ICMS.orig = TOrigemMercadoria::oeNacional;
    imp.ICMS.CSOSN = TCSOSNIcms::csosn102;
    n.Emit.CRT = TCRT::crtSimplesNacional;
    imp.PIS.CST = TCSTPis::pis07;
    imp.COFINS.CST = TCSTCofins::cof07;
    n.pag.Items(0).tPag = TTipoPagamento::fpDinheiro;
}

} // namespace kalvo::nfe::teste
