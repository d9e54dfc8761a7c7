// The DF-e distribution against the fake national environment: the four kinds of document
// saved by their names, documents that do not inflate or inflate too far refused by NSU,
// names from the answer kept inside their folder, and the request of each of its forms.

#include "AmbienteEnvio.h"
#include "DocumentosDFe.h"

#include "nfe/services/KvNFeDistribuicaoDFe.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// An environment with everything that decides where a document is saved already switched on:
// saving, events, month folders and the date of the document itself. The tests then turn off the
// one setting they are about. The base is built first, so kv and dir are ready when the
// constructor body uses them.
struct AmbienteDist : AmbienteEnvio {
    QString down;
    AmbienteDist() : AmbienteEnvio(TModeloDF::moNFe)
    {
        TArquivosConfNFe& arq = kv.Configuracoes().Arquivos();
        down = dir.filePath(QStringLiteral("down"));
        arq.DownloadDFe.PathDownload = down;
        arq.Salvar = true;
        arq.SalvarEvento = true;
        // Chooses the date behind the month folder: that of the document when true, the clock when
        // false.
        arq.EmissaoPathNFe = true;
        arq.SetSepararPorMes(true);
    }
    TDistribuicaoDFe& Dist() { return kv.WebServices().DistribuicaoDFe(); }
    // The answer is registered for AN, the national environment, and not for a state, because this
    // service is asked there whatever the state of the author.
    void ResponderDist(const QString& documento)
    {
        sefaz.Responder(QStringLiteral("AN"), QStringLiteral("NFeDistribuicaoDFe"),
                        SefazFalsa::RespostaSoap(QStringLiteral("nfeDistDFeInteresseResult"), documento));
    }
    QString Em(const QString& relativo) const { return down + QLatin1Char('/') + relativo; }
    // Empty text when the file cannot be opened, so a missing file fails the contains check of the
    // caller.
    static QString Ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// ID, then the event type 110110, the key and the sequence 01. Without the first two letters this
// is also the expected file name.
const QString kIdEvento = QStringLiteral("ID110110") + ChaveFornecedor(4) + QStringLiteral("01");

// One document of each kind, with its own key and a rising NSU, so no two file names can meet and
// the order of the answer can be followed. The schema name goes with each document and tells its
// kind.
QString QuatroDocumentos()
{
    return DocZip(QStringLiteral("000000000000001"), QStringLiteral("resNFe_v1.01.xsd"), ResNFe(ChaveFornecedor(1)))
           + DocZip(QStringLiteral("000000000000002"), QStringLiteral("resEvento_v1.01.xsd"),
                    ResEvento(ChaveFornecedor(2)))
           + DocZip(QStringLiteral("000000000000003"), QStringLiteral("procNFe_v4.00.xsd"), ProcNFe(ChaveFornecedor(3)))
           + DocZip(QStringLiteral("000000000000004"), QStringLiteral("procEventoNFe_v1.00.xsd"),
                    ProcEventoNFe(kIdEvento, ChaveFornecedor(4)));
}

TEST(DistribuicaoDFe, QuatroTiposSalvosPelosNomesEDatasDosDocumentos)
{
    AmbienteDist a;
    a.ResponderDist(RetDistDFeInt(138, QStringLiteral("Documento localizado"), QuatroDocumentos()));
    a.Dist().CNPJCPF = QStringLiteral("01222333000181");
    ASSERT_TRUE(a.Dist().Executar()) << a.Dist().Msg.toStdString();
    EXPECT_EQ(a.Dist().Msg, QStringLiteral("Documento localizado"));

    // In the order of the answer. The months 202611, 202610 and 202609 come from the documents, so
    // a folder named by the clock would not match.
    const QStringList esperados = {
        a.Em(QStringLiteral("202611/") + ChaveFornecedor(1) + QStringLiteral("-resNFe.xml")),
        a.Em(QStringLiteral("202611/110111") + ChaveFornecedor(2) + QStringLiteral("01-resEventoNFe.xml")),
        a.Em(QStringLiteral("202610/") + ChaveFornecedor(3) + QStringLiteral("-nfe.xml")),
        a.Em(QStringLiteral("202609/110110") + ChaveFornecedor(4) + QStringLiteral("01-procEventoNFe.xml")),
    };
    EXPECT_EQ(a.Dist().ListaArqs(), esperados);
    // After several documents NomeArq holds the path of the last one; the full set is only in
    // ListaArqs.
    EXPECT_EQ(a.Dist().NomeArq(), esperados.back());
    // The listing of the folder comes sorted by path, while ListaArqs keeps the order of the
    // answer, so the disk is compared with a sorted copy.
    QStringList ordenados = esperados;
    ordenados.sort();
    EXPECT_EQ(AmbienteEnvio::Arquivos(a.down), ordenados);
    EXPECT_TRUE(AmbienteDist::Ler(esperados[2]).contains(QStringLiteral("<nfeProc ")));
    EXPECT_TRUE(AmbienteDist::Ler(esperados[3]).contains(kIdEvento));
    const TRetDistDFeInt& r = a.Dist().retDistDFeInt();
    EXPECT_EQ(r.ultNSU, QStringLiteral("000000000000004"));
    EXPECT_EQ(r.maxNSU, QStringLiteral("000000000000009"));
    // Has to stop the test on a wrong count, because docZip[1] is read just after.
    ASSERT_EQ(r.docZip.size(), 4);
    EXPECT_EQ(r.docZip[1].NomeArq, esperados[1]);
    EXPECT_TRUE(a.log.join(QLatin1Char('\n')).contains(QString::fromUtf8("Último NSU: 000000000000004")));
}

// With SalvarEvento off the two events are read and listed with their names but not written: four
// entries in the list, two files on disk. An entry in ListaArqs is therefore no proof that the
// file exists.
TEST(DistribuicaoDFe, SemSalvarEventoOsEventosSoSaoListados)
{
    AmbienteDist a;
    a.kv.Configuracoes().Arquivos().SalvarEvento = false;
    a.kv.Configuracoes().Arquivos().EmissaoPathNFe = false;
    a.ResponderDist(RetDistDFeInt(138, QStringLiteral("Documento localizado"), QuatroDocumentos()));
    a.Dist().CNPJCPF = QStringLiteral("01222333000181");
    ASSERT_TRUE(a.Dist().Executar());
    // dated now (the test clock), not by the documents
    const QString mes = a.relogio.toString(QStringLiteral("yyyyMM/"));
    EXPECT_EQ(a.Dist().ListaArqs().size(), 4);
    EXPECT_EQ(AmbienteEnvio::Arquivos(a.down),
              (QStringList{a.Em(mes + ChaveFornecedor(1) + QStringLiteral("-resNFe.xml")),
                           a.Em(mes + ChaveFornecedor(3) + QStringLiteral("-nfe.xml"))}));
}

// Status 137 counts as success: nothing new to fetch is a normal answer, unlike the rejection in
// the next test. Callers tell it from 138 by the empty list.
TEST(DistribuicaoDFe, NenhumDocumentoEncontradoEVerdadeSemArquivo)
{
    AmbienteDist a;
    a.ResponderDist(RetDistDFeInt(137, QStringLiteral("Nenhum documento localizado")));
    a.Dist().CNPJCPF = QStringLiteral("01222333000181");
    EXPECT_TRUE(a.Dist().Executar());
    EXPECT_EQ(a.Dist().Msg, QStringLiteral("Nenhum documento localizado"));
    EXPECT_TRUE(a.Dist().ListaArqs().isEmpty());
    // The whole temporary folder is searched, so a stray XML of any kind would be seen and not
    // only one below down.
    EXPECT_TRUE(AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral(".xml")).isEmpty());
}

TEST(DistribuicaoDFe, RejeicaoEFalsa)
{
    AmbienteDist a;
    a.ResponderDist(RetDistDFeInt(589, QStringLiteral("Rejeicao: NSU informado superior ao maior NSU")));
    a.Dist().CNPJCPF = QStringLiteral("01222333000181");
    EXPECT_FALSE(a.Dist().Executar());
    EXPECT_EQ(a.Dist().Msg, QStringLiteral("Rejeicao: NSU informado superior ao maior NSU"));
}

// Six documents in one answer, each judged alone: one is not gzip, one inflates too far, two have
// names that cannot be used, one has neither name nor NSU, and the last is good. A refusal must
// not stop the ones after it.
TEST(DistribuicaoDFe, DocumentosRuinsRecusadosPeloNSUEOsOutrosSalvos)
{
    AmbienteDist a;
    a.kv.Configuracoes().Arquivos().EmissaoPathNFe = false;
    // One byte more than 10 MiB, 10485761 in all, so the limit is tested at its very edge.
    const QByteArray bomba = SefazFalsa::Compactar(QByteArray(10 * 1024 * 1024 + 1, ' '));
    // Makes sure the packed form is small. The document can then only be refused for its inflated
    // size, not for the size of what arrived.
    ASSERT_LT(bomba.size(), 100000);
    // Documents 13 and 14 carry path parts in their key or Id, so they are saved under their NSU.
    // The fifth has a path as key and no NSU, which leaves nothing to name it by.
    const QString docs =
        DocZip(QStringLiteral("000000000000011"), QStringLiteral("resNFe_v1.01.xsd"), QByteArray("bmFvIGUgZ3ppcA=="))
        + DocZip(QStringLiteral("000000000000012"), QStringLiteral("resNFe_v1.01.xsd"), bomba)
        + DocZip(QStringLiteral("000000000000013"), QStringLiteral("resNFe_v1.01.xsd"),
                 ResNFe(QStringLiteral("../../../etc/passwd")))
        + DocZip(QStringLiteral("000000000000014"), QStringLiteral("procEventoNFe_v1.00.xsd"),
                 ProcEventoNFe(QStringLiteral("ID../../x") + ChaveFornecedor(4), ChaveFornecedor(4)))
        + DocZip({}, QStringLiteral("procNFe_v4.00.xsd"), ProcNFe(QStringLiteral("/tmp/x")))
        + DocZip(QStringLiteral("000000000000016"), QStringLiteral("resNFe_v1.01.xsd"), ResNFe(ChaveFornecedor(6)));
    a.ResponderDist(RetDistDFeInt(138, QStringLiteral("Documento localizado"), docs));
    a.Dist().CNPJCPF = QStringLiteral("01222333000181");
    // Still true although three documents are refused; a caller learns of them from Msg and the
    // log.
    ASSERT_TRUE(a.Dist().Executar());

    const QString mes = a.relogio.toString(QStringLiteral("yyyyMM/"));
    const QString eventos = mes; // events share the month folder without the literal
    // Searched from the top of the temporary folder, so a name that climbed out of down but stayed
    // inside it would appear as an extra entry.
    EXPECT_EQ(AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral(".xml")),
              (QStringList{a.Em(mes + QStringLiteral("000000000000013-resNFe.xml")),
                           a.Em(eventos + QStringLiteral("000000000000014-procEventoNFe.xml")),
                           a.Em(mes + ChaveFornecedor(6) + QStringLiteral("-resNFe.xml"))}));
    const QStringList recusas = {
        QString::fromUtf8("Documento NSU 000000000000011 recusado: conteúdo não é gzip válido"),
        QString::fromUtf8("Documento NSU 000000000000012 recusado: passa de 10 MiB descompactado"),
        QString::fromUtf8("Documento sem NSU recusado: sem NSU válido para nomear o arquivo"),
    };
    // The text of the service comes first, then one line for each refusal in the order of the
    // documents.
    EXPECT_EQ(a.Dist().Msg, QStringLiteral("Documento localizado\r\n") + recusas.join(QStringLiteral("\r\n")));
    for (const QString& r : recusas)
        EXPECT_TRUE(a.log.contains(r)) << r.toStdString();
}

// Input fields and the XML group expected from them. KEY stands in both for an access key that is
// only computed when the test runs.
struct CasoPedido {
    const char* ultNSU;
    const char* NSU;
    const char* chNFe;
    const char* documento;
    const char* grupo;
};

// Three forms of request share one object, and the filled fields choose between them: a key wins
// over an NSU, and an NSU wins over ultNSU. Exactly one group may appear in the request.
TEST(DistribuicaoDFe, PedidoDeCadaFormaNoAmbienteNacional)
{
    const QString chave = ChaveFornecedor(7);
    // Numbers are trimmed and padded to 15 digits, so " 123 " becomes 000000000000123 and an empty
    // ultNSU becomes 15 zeros, which asks from the start. In the last two cases ultNSU is 9 and
    // must not show up.
    const CasoPedido casos[] = {
        {" 123 ", "", "", "01222333000181", "<distNSU><ultNSU>000000000000123</ultNSU></distNSU>"},
        {"", "", "", "01222333000181", "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {"9", " 45 ", "", "12345678909", "<consNSU><NSU>000000000000045</NSU></consNSU>"},
        {"9", "45", " KEY ", "01222333000181", "<consChNFe><chNFe>KEY</chNFe></consChNFe>"},
    };
    const QString schemas = QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"));
    for (const CasoPedido& c : casos) {
        SCOPED_TRACE(c.grupo);
        AmbienteDist a;
        a.ResponderDist(RetDistDFeInt(137, QStringLiteral("Nenhum documento localizado")));
        TDistribuicaoDFe& d = a.Dist();
        d.cUFAutor = 35;
        d.CNPJCPF = QString::fromLatin1(c.documento);
        d.ultNSU = QString::fromLatin1(c.ultNSU);
        d.NSU = QString::fromLatin1(c.NSU);
        d.chNFe = QString::fromLatin1(c.chNFe).replace(QLatin1String("KEY"), chave);
        ASSERT_TRUE(d.Executar()) << d.Msg.toStdString();
        const auto pedidos = a.sefaz.Servidor().Pedidos();
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos.front().caminho, QByteArray("/AN/NFeDistribuicaoDFe"));
        EXPECT_EQ(pedidos.front().Cabecalho("SOAPAction"),
                  QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/nfeDistDFeInteresse\""));
        const QByteArray corpo = pedidos.front().corpo;
        // This service takes no SOAP header, so the word may not occur anywhere in the envelope.
        EXPECT_FALSE(corpo.contains("Header")) << corpo.constData();
        EXPECT_TRUE(corpo.contains("<soap12:Body><nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                   "NFeDistribuicaoDFe\"><nfeDadosMsg><distDFeInt "))
            << corpo.constData();
        const QString dist = QString::fromUtf8(SefazFalsa::ConteudoDe(corpo, "nfeDadosMsg"));
        const QString doc = QString::fromLatin1(c.documento);
        // The length decides the element: 11 digits make a CPF, as in the third case, and the 14
        // of the others a CNPJ.
        const QString autor = doc.size() == 11 ? QStringLiteral("<CPF>%1</CPF>").arg(doc)
                                               : QStringLiteral("<CNPJ>%1</CNPJ>").arg(doc);
        // Compared for equality and not with contains, so an additional group or a changed order
        // of elements fails even where the schema would accept it.
        EXPECT_EQ(dist, QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor>")
                                .arg(kNs)
                            + autor + QString::fromLatin1(c.grupo).replace(QLatin1String("KEY"), chave)
                            + QStringLiteral("</distDFeInt>"));
        QString erro;
        EXPECT_TRUE(a.kv.SSLRef().Validar(dist, schemas + QStringLiteral("/distDFeInt_v1.01.xsd"), erro))
            << erro.toStdString();
    }
}

} // namespace
