// CF-e written by other programs: formatted with white space inside the tags, with or without
// an XML declaration, in UTF-8 or in a declared 8-bit encoding. Each reads into the same coupon
// and keeps its own bytes; mutations of them are read or refused in words.

#include "CFeTeste.h"
#include "Mutacoes.h"

#include "base/Cp1252.h"
#include "dfe/xml/dfeLeitor.h"
#include "sat/cfe/dfeCFeCanc.h"

#include <gtest/gtest.h>

namespace kalvo::cfe {
namespace {

using namespace teste;

QByteArray SemDeclaracao(const QByteArray& xml)
{
    return xml.mid(xml.indexOf("?>") + 2);
}

QByteArray Trocar(QByteArray xml, const char* de, const char* para)
{
    EXPECT_TRUE(xml.contains(de)) << de;
    return xml.replace(de, para);
}

TEST(CFeComoVeio, FormasDeOutrosLidasIguais)
{
    const QByteArray base = LerAmostra("cfe_autorizado_008.xml");
    TCFe esperado;
    esperado.SetXMLString(base);
    ASSERT_EQ(esperado.infCFe.ID, ChaveAutorizado);
    ASSERT_EQ(esperado.Emit.xNome, QStringLiteral("Mercadinho São Jorge Ltda"));
    const QByteArray corpo = SemDeclaracao(base);
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    const Caso casos[] = {
        {"atributos na linha seguinte", Trocar(base, "<infCFe versao=", "<infCFe\n    versao=")},
        {"tabulação antes do atributo", Trocar(base, "<det nItem=", "<det\tnItem=")},
        {"CR LF antes do fim da tag", Trocar(base, "<ide>", "<ide\r\n>")},
        {"fim de tag com branco", Trocar(base, "</emit>", "</emit >")},
        {"sem declaração: UTF-8", corpo},
        {"declaração sem encoding", QByteArray("<?xml version=\"1.0\"?>") + corpo},
        {"marca de UTF-8", QByteArray("\xEF\xBB\xBF") + base},
        {"windows-1252 declarado",
         QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>") + ParaCp1252(QString::fromUtf8(corpo))},
        {"ISO-8859-1 declarado",
         QByteArray("<?xml version=\"1.0\" encoding='ISO-8859-1'?>") + QString::fromUtf8(corpo).toLatin1()},
    };
    const QByteArray completo = esperado.GerarXML(false);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe lido;
        lido.SetXMLString(c.bytes);
        EXPECT_EQ(lido.AsXMLString(), c.bytes); // what was given is kept as given
        EXPECT_EQ(lido.infCFe.ID, ChaveAutorizado);
        EXPECT_EQ(lido.Emit.xNome, QStringLiteral("Mercadinho São Jorge Ltda"));
        EXPECT_EQ(lido.Det.Count(), esperado.Det.Count());
        EXPECT_EQ(lido.GerarXML(false), completo);
    }
}

// Accents of a SAT's UTF-8 without a declaration are not read as Windows-1252 bytes.
TEST(CFeComoVeio, Utf8SemDeclaracaoNaoViraMojibake)
{
    const QByteArray xml = QStringLiteral("<CFe><infCFe versao=\"0.08\" Id=\"CFe%1\"><ide><nserieSAT>1</nserieSAT></ide>"
                                          "<emit><xNome>SÃO JOÃO AÇÚCAR</xNome></emit><total></total></infCFe></CFe>")
                               .arg(ChaveAutorizado)
                               .toUtf8();
    for (const QByteArray& bytes : {xml, QByteArray("<?xml version=\"1.0\"?>") + xml}) {
        TCFe cfe;
        cfe.SetXMLString(bytes);
        EXPECT_EQ(cfe.Emit.xNome, QStringLiteral("SÃO JOÃO AÇÚCAR"));
    }
    // Bytes that cannot be UTF-8 and declare nothing are an old 8-bit file.
    TCFe antigo;
    antigo.SetXMLString(ParaCp1252(QString::fromUtf8(xml)));
    EXPECT_EQ(antigo.Emit.xNome, QStringLiteral("SÃO JOÃO AÇÚCAR"));
}

// The tag reader finds a start tag whatever white space follows its name.
TEST(CFeComoVeio, TagSeguidaDeBranco)
{
    for (const char* separador : {" ", "\n", "\t", "\r\n", "\n\t "}) {
        SCOPED_TRACE(separador);
        TLeitor l;
        l.Arquivo = QStringLiteral("<CFe><infCFe%1versao=\"0.08\"%1Id=\"CFe1\"><ide%1><cNF%1a=\"1\">42</cNF></ide%1></infCFe></CFe>")
                        .arg(QLatin1String(separador));
        ASSERT_FALSE(l.rExtrai(1, QStringLiteral("infCFe")).isEmpty());
        EXPECT_EQ(l.rAtributo(QStringLiteral("Id")), QStringLiteral("CFe1"));
        ASSERT_FALSE(l.rExtrai(2, QStringLiteral("ide")).isEmpty());
        EXPECT_EQ(l.rCampo(TKvTipoCampo::tcInt, QStringLiteral("cNF")).toInt(), 42);
    }
}

TEST(CFeComoVeio, LeitoresResistemAMutacoes)
{
    unsigned semente = 140;
    for (const char* amostra : {"cfe_autorizado_008.xml", "cfecanc_autorizado_008.xml"}) {
        SCOPED_TRACE(amostra);
        const bool cancelamento = QByteArray(amostra).startsWith("cfecanc");
        kalvo::teste::LeituraResiste(kalvo::teste::Mutacoes(LerAmostra(amostra), 300, semente++), [&](const QByteArray& m) {
            if (cancelamento) {
                TCFeCanc c;
                c.SetXMLString(m);
            } else {
                TCFe c;
                c.SetXMLString(m);
                c.GerarXML(false);
            }
        });
    }
}

} // namespace
} // namespace kalvo::cfe
