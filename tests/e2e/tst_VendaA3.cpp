// The sale road on the real program with the company certificate on a token (A3) in place of
// the PFX file: the store's settings name its serial number and PIN, Instalacao.ini the
// token's module; the NFC-e is signed on the token, sent over mutual TLS with the token's key
// and authorised by the fake SEFAZ, and the stored XML verifies with xmlsec1.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "TokenDeTeste.h"
#include "VendaE2E.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(VendaA3, NFCeAssinadaNoTokenEAutorizada)
{
    TokenDeTeste token;
    const QString serie = token.Adicionar("LOJA EXEMPLO A3:11222333000181", "11222333000181", 0xA3E2);
    ASSERT_TRUE(token.Falha().isEmpty()) << qPrintable(token.Falha());
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    // Only the token holds the company's certificate.
    ASSERT_TRUE(QFile::remove(loja.Pasta() + T("/Certificados/empresa.pfx")));
    QFile ini(loja.Pasta() + T("/Instalacao.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append)); // its [Fiscal] section is the last one
    ini.write(T("ModuloPKCS11=%1\r\n").arg(TokenDeTeste::Modulo()).toUtf8());
    ini.close();
    loja.Executar(T("update VENDAS_PARAMETROS set CRYPTLIB = '3', NUMEROSERIECERTFICADO = '%1', "
                    "SENHACERTIFICADO = '%2'")
                      .arg(serie, T(TokenDeTeste::Pin)));
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelaDaVenda;
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // Authorised, with the token's certificate in the signature, which xmlsec1 verifies.
    const QString nota = T("from NFCE_MASTER where FK_VENDA = %1").arg(VendaDepoisDe(vendasAntes));
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + nota).comoTexto().trimmed(), T("T"));
    EXPECT_FALSE(loja.Ler(T("select PROTOCOLO ") + nota).comoTexto().isEmpty());
    const QString xml = loja.Ler(T("select XML ") + nota).comoTexto();
    EXPECT_TRUE(xml.contains(T("<X509Certificate>") + QString::fromLatin1(token.UltimoCertificado().toBase64())));
    const ConferenciaXml c = ConferirXml(loja, xml, T("nota-a3.xml"));
    EXPECT_TRUE(c.esquema.isEmpty()) << c.esquema.toStdString();
    EXPECT_TRUE(c.assinatura.isEmpty()) << c.assinatura.toStdString();
    // Every exchange with SEFAZ presented the token's certificate.
    const auto pedidos = loja.Sefaz().Servidor().Pedidos();
    ASSERT_FALSE(pedidos.isEmpty());
    for (const auto& p : pedidos)
        EXPECT_TRUE(p.sujeitoCertificadoCliente.contains(T("LOJA EXEMPLO A3"))) << p.caminho.toStdString();
}
