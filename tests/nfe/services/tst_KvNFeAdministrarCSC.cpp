// The NFC-e security code administration against the fake state: what each operation asks,
// the result codes, and the codes kept out of the log and of the saved files.

#include "AmbienteEnvio.h"

#include "nfe/services/KvNFeAdministrarCSC.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// Builds an answer of the service. The arg calls are chained because the number cannot join the
// overload that takes several strings; each call fills the lowest markers left, so their order
// must follow %1 to %5.
QString RetAdmCsc(int cStat, const QString& xMotivo, const QString& dados = {}, const char* indOp = "1")
{
    return QStringLiteral("<retAdmCscNFCe xmlns=\"%1\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>%2</indOp>"
                          "<cStat>%3</cStat><xMotivo>%4</xMotivo>%5</retAdmCscNFCe>")
        .arg(kNs, QString::fromLatin1(indOp))
        .arg(cStat)
        .arg(xMotivo, dados);
}

QString DadosCsc(int id, const QString& codigo)
{
    // The id is padded to six digits as in the service's layout, so 3 is written as 000003.
    return QStringLiteral("<dadosCsc><idCsc>%1</idCsc><codigoCsc>%2</codigoCsc></dadosCsc>")
        .arg(QString::number(id).rightJustified(6, QLatin1Char('0')), codigo);
}

// Adds to the shared sending environment a shortcut to the CSC service and a way to set its
// answer. ResponderCsc must run before the operation, since the fake state answers with what was
// registered.
struct AmbienteCsc : AmbienteEnvio {
    TAdministrarCSCNFCe& Csc() { return kv.WebServices().AdministrarCSCNFCe(); }
    // The name of the result element is a parameter so that a test can wrap the answer in one the
    // service does not look for.
    void ResponderCsc(const QString& doc, const char* resultado = "admCscNFCeResult")
    {
        sefaz.Responder(QStringLiteral("SP"), QStringLiteral("AdministrarCSCNFCe"),
                        SefazFalsa::RespostaSoap(QString::fromLatin1(resultado), doc));
    }
};

TEST(AdministrarCSC, PedidoDeCadaOperacao)
{
    struct Caso {
        TIndOperacao op;
        const char* indOp;
        const char* dados;
    };
    // Every operation receives the same id and code below, yet only the revocation may send them;
    // the other two must leave the dadosCsc group out.
    const Caso casos[] = {
        {TIndOperacao::ioConsultaCSC, "1", ""},
        {TIndOperacao::ioNovoCSC, "2", ""},
        {TIndOperacao::ioRevogaCSC, "3", "<dadosCsc><idCsc>000002</idCsc><codigoCsc>CODIGOVELHO</codigoCsc></dadosCsc>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.indOp);
        // A new environment for each operation keeps the count of recorded requests at one.
        AmbienteCsc a;
        // The status is 150 for all three operations because this test judges the request; only
        // indOp follows the case.
        a.ResponderCsc(RetAdmCsc(150, QStringLiteral("Consulta CSC realizada com sucesso"), {}, c.indOp));
        EXPECT_TRUE(a.kv.AdministrarCSC(QStringLiteral("01.222.333/0001-81"), c.op, 2, QStringLiteral("CODIGOVELHO")));
        const auto pedidos = a.Pedidos("AdministrarCSCNFCe");
        // ASSERT stops here when nothing was sent, since front() on an empty list is undefined.
        ASSERT_EQ(pedidos.size(), 1);
        // The quotes are part of the header's value, as SOAP expects for SOAPAction.
        EXPECT_EQ(pedidos.front().Cabecalho("SOAPAction"),
                  QByteArray("\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe\""));
        const QByteArray corpo = pedidos.front().corpo;
        // the header stays in layout 4.00
        EXPECT_TRUE(corpo.contains("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe\">"
                                   "<cUF>35</cUF><versaoDados>1.00</versaoDados></nfeCabecMsg></soap12:Header>"))
            << corpo.constData();
        // The whole content of nfeDadosMsg is compared, so an extra or misplaced element fails.
        // The formatted CNPJ passed above must arrive as its eight-digit root.
        EXPECT_EQ(QString::fromUtf8(SefazFalsa::ConteudoDe(corpo, "nfeDadosMsg")),
                  QStringLiteral("<admCscNFCe xmlns=\"%1\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>%2</indOp>"
                                 "<raizCNPJ>01222333</raizCNPJ>%3</admCscNFCe>")
                      .arg(kNs, QString::fromLatin1(c.indOp), QString::fromLatin1(c.dados)));
        EXPECT_EQ(a.Csc().HeaderElement, QStringLiteral("nfeCabecMsg"));
    }
}

TEST(AdministrarCSC, CodigosDeResultado)
{
    // 150 to 153 count as success and 154 as failure, but Msg and the parsed cStat are filled
    // either way, so a caller can explain the refusal. Executar reports it through its return
    // value.
    for (int cStat : {150, 151, 152, 153, 154}) {
        SCOPED_TRACE(cStat);
        AmbienteCsc a;
        const QString motivo = QStringLiteral("Motivo %1").arg(cStat);
        a.ResponderCsc(RetAdmCsc(cStat, motivo));
        a.Csc().indOP = TIndOperacao::ioConsultaCSC;
        a.Csc().RaizCNPJ = QStringLiteral("01222333");
        EXPECT_EQ(a.Csc().Executar(), cStat != 154);
        EXPECT_EQ(a.Csc().Msg, motivo);
        EXPECT_EQ(a.Csc().retAdmCSCNFCe().cStat, cStat);
    }
    // Through the component the same refusal surfaces as an error whose text is the state's
    // xMotivo, with nothing added.
    AmbienteCsc a;
    a.ResponderCsc(RetAdmCsc(154, QStringLiteral("Rejeicao: CSC revogado nao encontrado")));
    EXPECT_EQ(Ambiente::Mensagem([&] {
                  a.kv.AdministrarCSC(QStringLiteral("01222333"), TIndOperacao::ioRevogaCSC, 1, QStringLiteral("X"));
              }),
              QStringLiteral("Rejeicao: CSC revogado nao encontrado"));
}

TEST(AdministrarCSC, CodigosForaDoLogEDosArquivos)
{
    AmbienteCsc a;
    // With both switches on, the request and the answer are each expected twice on disk, as plain
    // document and as SOAP envelope.
    a.kv.Configuracoes().Geral().Salvar = true;
    a.kv.Configuracoes().WebServices().Salvar = true;
    // The first code travels in the request and the other two come back in the answer, so masking
    // is checked in both directions.
    const QStringList segredos = {QStringLiteral("SEGREDOREVOGADO"), QStringLiteral("CODIGONOVO1"),
                                  QStringLiteral("CODIGONOVO2")};
    a.ResponderCsc(RetAdmCsc(152, QStringLiteral("Revogacao realizada"),
                             DadosCsc(3, segredos[1]) + DadosCsc(4, segredos[2]), "3"));
    ASSERT_TRUE(a.kv.AdministrarCSC(QStringLiteral("01222333000181"), TIndOperacao::ioRevogaCSC, 2, segredos[0]));
    // the caller gets the codes
    const TRetAdmCscNFCe& r = a.Csc().retAdmCSCNFCe();
    // The size is asserted first because the lines below index the list.
    ASSERT_EQ(r.dadosCsc.size(), 2);
    EXPECT_EQ(r.dadosCsc[0].idCsc, 3);
    EXPECT_EQ(r.dadosCsc[1].codigoCsc, segredos[2]);
    EXPECT_EQ(r.indOp, TIndOperacao::ioRevogaCSC);
    // the request did carry the code
    EXPECT_TRUE(a.Pedidos("AdministrarCSCNFCe").front().corpo.contains(segredos[0].toUtf8()));

    const QStringList arquivos = AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral("csc"));
    const QStringList nomes = [&] {
        QStringList n;
        // Drops what precedes the first hyphen and keeps later ones: a name like "123-ped-csc.xml"
        // becomes "ped-csc.xml".
        for (const QString& f : arquivos)
            n << QFileInfo(f).fileName().section(QLatin1Char('-'), 1);
        // The request and the answer may be stamped a moment apart: the names, not their order.
        n.sort();
        return n;
    }();
    // In the sorted list "csc-soap.xml" precedes "csc.xml" because the hyphen sorts before the
    // dot.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("csc-soap.xml"), QStringLiteral("csc.xml"),
                                  QStringLiteral("ped-csc-soap.xml"), QStringLiteral("ped-csc.xml")}));
    for (const QString& f : arquivos) {
        QFile arq(f);
        ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(arq.readAll());
        // The mask must be present as well as the codes absent; otherwise a file that had lost the
        // element would pass.
        EXPECT_TRUE(texto.contains(QStringLiteral("<codigoCsc>********</codigoCsc>"))) << f.toStdString();
        for (const QString& s : segredos)
            EXPECT_FALSE(texto.contains(s)) << f.toStdString();
    }
    const QString log = a.log.join(QLatin1Char('\n'));
    // The status line proves that the operation was logged, which gives meaning to the absence of
    // the codes.
    EXPECT_TRUE(log.contains(QString::fromUtf8("Status Código: 152")));
    for (const QString& s : segredos)
        EXPECT_FALSE(log.contains(s)) << s.toStdString();
}

TEST(AdministrarCSC, RespostaIlegivelSemMostrarOsCodigos)
{
    // Two ways for an answer to be unusable, with the start of the message each must produce. The
    // code is in the answer in both, so the error path itself must mask it.
    struct Caso {
        const char* resultado;
        QString documento;
        QString mensagem;
    };
    const Caso casos[] = {
        // no cStat: refused by the reader
        {"admCscNFCeResult", QStringLiteral("<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb>%1</retAdmCscNFCe>")
                                 .arg(DadosCsc(5, QStringLiteral("SEGREDO5"))),
         QString::fromUtf8("Não foi possível interpretar o retorno do serviço Administrar CSC da NFC-e")},
        // no result element: the raw answer is shown masked
        {"nfeResultMsg", RetAdmCsc(150, QStringLiteral("ok"), DadosCsc(5, QStringLiteral("SEGREDO5"))),
         QString::fromUtf8("Erro ao obter resposta do webservice.\r\n")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resultado);
        AmbienteCsc a;
        a.kv.Configuracoes().Geral().Salvar = true;
        a.ResponderCsc(c.documento, c.resultado);
        const QString falha = Ambiente::Mensagem([&] {
            // A query sends neither id nor code, so SEGREDO5 can only come from the answer.
            a.kv.AdministrarCSC(QStringLiteral("01222333"), TIndOperacao::ioConsultaCSC, 0, {});
        });
        // Only the start is compared because the second message goes on with the answer received.
        EXPECT_TRUE(falha.startsWith(c.mensagem)) << falha.toStdString();
        EXPECT_FALSE(falha.contains(QStringLiteral("SEGREDO5")));
        EXPECT_FALSE(a.log.join(QLatin1Char('\n')).contains(QStringLiteral("SEGREDO5")));
        for (const QString& f : AmbienteEnvio::Arquivos(a.dir.path()).filter(QStringLiteral("csc"))) {
            QFile arq(f);
            ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
            EXPECT_FALSE(arq.readAll().contains("SEGREDO5")) << f.toStdString();
        }
    }
}

} // namespace
