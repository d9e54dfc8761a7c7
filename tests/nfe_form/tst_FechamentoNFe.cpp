// Closing the NF-e editor on a note whose send was refused, with the fiscal data module against
// the fake tax authority: the stock the note moved comes back when the note is deleted or its
// number voided, and stays out while the note is kept open.

#include "CertificadosDeTeste.h"
#include "EditorDeTeste.h"
#include "SefazFalsa.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"

#include <QFile>

using namespace kalvo;
using kalvo::teste::EditorNFe;
using kalvo::teste::SefazFalsa;

namespace {

// Fixture that leaves note 401 saved, its 3 units out of stock, and marked as refused. Two answers
// steer a closing: resposta for the editor's own question and inutilizar for the fiscal module's,
// so a test can agree to delete the note and still decline to void its number.
class FechamentoNFe : public EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        const auto& certs = CertificadosDeTeste::Instancia();
        // The certificate files are written before their paths go into the ini file and the
        // database.
        gravar(pasta->arquivo(QStringLiteral("ca.pem")), certs.caPem);
        gravar(pasta->arquivo(QStringLiteral("loja.pfx")), certs.empresa.pfx);
        QFile ini(pasta->arquivo(QStringLiteral("Instalacao.ini")));
        // Append keeps the settings the file already has and adds the section after them.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Fiscal]\r\nArquivoCA=" + pasta->arquivo(QStringLiteral("ca.pem")) + "\r\n").toUtf8());
        ini.close();
        exec(QStringLiteral(
            "update EMPRESA set CNPJ = '11.222.333/0001-81', BAIXAR_ESTOQUE_NFE = 'S' where CODIGO = 1"));
        exec(QStringLiteral("update VENDAS_PARAMETROS set AMBIENTE = 1, SSL_TIPO = 5, TIPO_EMISSAO = 0, CRYPTLIB = 1, "
                            "HTTPLIB = 3, XMLSIGN = 4, SENHACERTIFICADO = '%1', CAMINHO_CERTIFICADO = '%2', "
                            "PATHSCHEMAS = '%3' where EMPRESA = 1")
                 .arg(QString::fromLatin1(CertificadosDeTeste::Senha), pasta->arquivo(QStringLiteral("loja.pfx")),
                      QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"))));
        // The ini file and the tables changed after the base SetUp, so the settings are read again
        // before the fiscal module is created and configured.
        releConfiguracao();
        dados->idEmpresa = 1;
        CriarDmNFe();
        dmNFe->ConfiguraNFe(QStringLiteral("NFe"), {});
        // Sends the module's requests to the fake authority; without it they would not reach the
        // canned replies.
        dmNFe->KvNFe().Configuracoes().Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
        dmNFe->KvNFe().Configuracoes().WebServices().SetTimeOut(3000);
        TLigacoesDialogosNFe& l = LigacoesDialogosNFe();
        l.MostrarAviso = l.MostrarInfo = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        // The answer is read when the question comes, so a test can change inutilizar between two
        // closings.
        l.Confirmar = [this](const QString& t, const QString& x) {
            vistos.push_back({t, x});
            return inutilizar;
        };
        // A fixed justification, so voiding does not stop for want of a text.
        l.PedirJustificativa = [](const QString&, const QString&, const QString&, const QString&, const QString&, int,
                                  QString& valor) {
            valor = QStringLiteral("Numeracao abandonada no teste do editor");
            return true;
        };

        produtoNFe(10, QStringLiteral("QTD_ATUAL"), QStringLiteral("100"));
        // number 5 while the series is at 6: deleting it would leave a hole, so voiding is offered
        exec(QStringLiteral(
            "insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 6)"));
        nota(401, 5);
        nota(402, 6);
        abrirNota(401);
        lancar(10, 3);
        ASSERT_TRUE(editor->Gravar());
        // 100 - 3 = 97: the stock leaves at the save and not at the send, which is why a refused
        // note has something to give back.
        ASSERT_DOUBLE_EQ(real(10), 97);
        // Stands in for a refused send: nothing is transmitted here, and the closing acts on this
        // flag.
        editor->FTransmissaoRecusada = true;
    }
    void TearDown() override
    {
        // These global hooks capture the fixture, so they are dropped before it is destroyed.
        LigacoesDialogosNFe() = {};
        LiberarDmNFe();
        EditorNFe::TearDown();
    }
    static void gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        // A failed ASSERT leaves only this helper and SetUp goes on; GoogleTest then skips the
        // test body because of the fatal failure. The file is closed when f goes out of scope, so
        // the bytes are written by the return.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void responderInutilizacao(int cStat)
    {
        // arg() fills both places of %1, so the status appears in cStat and in the reason. The
        // range 5 to 5 is the number of note 401: if SetUp gives the note another number, this
        // reply has to follow.
        sefaz.Responder(
            QStringLiteral("SP"), QStringLiteral("NfeInutilizacao"),
            SefazFalsa::RespostaSoap(
                QStringLiteral("nfeResultMsg"),
                QStringLiteral("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
                               "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>%1</cStat><xMotivo>"
                               "Motivo %1</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>55"
                               "</mod><serie>1</serie><nNFIni>5</nNFIni><nNFFin>5</nNFFin><dhRecbto>"
                               "2026-12-15T11:00:00-03:00</dhRecbto><nProt>135260000000900</nProt></infInut>"
                               "</retInutNFe>")
                    .arg(cStat)));
    }
    QString situacao() { return ler(QStringLiteral("select SITUACAO from NFE_MASTER where CODIGO = 401")).comoTexto(); }

    // As a member it outlives TearDown, so the fiscal module is released while the server still
    // exists.
    SefazFalsa sefaz{CertificadosDeTeste::Instancia().servidor.certPem,
                     CertificadosDeTeste::Instancia().servidor.chavePem, CertificadosDeTeste::Instancia().caPem};
    bool inutilizar = false; // the fiscal module's question on voiding the number
};

} // namespace

// Three closings of the same editor, each starting from what the one before left, so their order
// matters: the first two must change nothing, or the third would not find 97 units and an open
// note.
TEST_F(FechamentoNFe, NotaRecusadaDevolveOEstoqueSoQuandoNaoFicaAberta)
{
    resposta = false; // "Manter aberta"
    editor->FormCloseQuery();
    ASSERT_FALSE(vistos.empty());
    EXPECT_EQ(vistos.back().titulo, QStringLiteral("NF-e não aceita"));
    EXPECT_EQ(log(QStringLiteral("nota recusada mantida aberta"), QStringLiteral("NFe")), 1);
    EXPECT_DOUBLE_EQ(real(10), 97);

    resposta = true; // "Excluir", but the operator does not void the number: the note stays open
    inutilizar = false;
    editor->FormCloseQuery();
    EXPECT_EQ(situacao(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(real(10), 97);
    // The balance alone could hide stock that came back and went out again; the missing log entry
    // rules that out.
    EXPECT_EQ(log(QStringLiteral("estoque da nota recusada devolvido"), QStringLiteral("NFe")), 0);

    inutilizar = true; // voided: the note stays as INUTILIZADA and its stock comes back
    // The reply is prepared first because the request is made inside FormCloseQuery().
    responderInutilizacao(102);
    editor->FormCloseQuery();
    EXPECT_EQ(situacao(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(real(10), 100);
    // The record of what the note moved is emptied together with the return of the 3 units, so
    // balance and record agree.
    EXPECT_EQ(linhas(QStringLiteral("NFE_ESTOQUE_BAIXADO")), 0);
    EXPECT_EQ(log(QStringLiteral("estoque da nota recusada devolvido"), QStringLiteral("NFe")), 1);
}

TEST_F(FechamentoNFe, NotaRecusadaDoTopoDaSerieSaiComOEstoque)
{
    // With note 402 gone and the counter at 5, note 401 holds the last number of the series.
    // Deleting it leaves no hole, so the number needs no voiding.
    exec(QStringLiteral("delete from NFE_MASTER where CODIGO = 402"));
    exec(QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = 5"));
    resposta = true;
    editor->FormCloseQuery();
    // The text goes in after the table name, so a where clause can ride along with it.
    EXPECT_EQ(linhas(QStringLiteral("NFE_MASTER where CODIGO = 401")), 0);
    // The counter steps back from 5 to 4, which frees number 5 for use again.
    EXPECT_EQ(ler(QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL")).comoInteiro(), 4);
    EXPECT_DOUBLE_EQ(real(10), 100);
    EXPECT_FALSE(v().ativo());
    EXPECT_TRUE(sefaz.Servidor().Pedidos().isEmpty()); // nothing asked of SEFAZ
}
