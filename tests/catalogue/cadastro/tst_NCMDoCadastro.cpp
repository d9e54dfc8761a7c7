// The registry form asking the NCM suggestion service on loopback: a confident answer fills the
// NCM from the description's exit and, from the service's memory, from the magnifier.
#include "CertificadosDeTeste.h"
#include "EstoqueDeTeste.h"
#include "ServidorTls.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/rules/uNCMResolverService.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

using namespace kalvo;
using teste::RespostaRoteirizada;
using teste::ServidorTls;

namespace {

// Joins a stock database, a TLS server with scripted replies and the real form. The resolver is
// reached through ObterResolverNCM() and outlives a single test, so its cache is emptied on both
// sides of each one.
class NCMDoCadastro : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        // The base comes first: the folder and the data module used below must exist before the
        // settings are written.
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        const auto& certs = CertificadosDeTeste::Instancia();
        servidor = std::make_unique<ServidorTls>(certs.servidor.certPem, certs.servidor.chavePem);
        gravar(QStringLiteral("ca.pem"), certs.caPem);
        // Points the installation at the test CA and at this server's own address, so the
        // resolver's TLS call can be verified against the certificate made for the test.
        gravar(QStringLiteral("Instalacao.ini"), "[Fiscal]\nArquivoCA=" + pasta->arquivo(QStringLiteral("ca.pem")).toUtf8()
                                                      + "\n[Ncm]\nEndereco=" + servidor->url(QString()).toUtf8() + "\n");
        // An answer remembered from an earlier test would fill the NCM without a request and upset
        // the count of calls.
        ObterResolverNCM().LimparCache();
        ObterResolverNCM().TempoLimiteRespostaMs = 2000;
    }
    void TearDown() override
    {
        // The form was built on *dados, so it has to go before the base tears down the database
        // side.
        f.reset();
        ObterResolverNCM().LimparCache();
        EstoqueNoBanco::TearDown();
    }
    void gravar(const QString& nome, const QByteArray& conteudo)
    {
        QFile a(pasta->arquivo(nome));
        // A failed assertion here returns from gravar only; SetUp goes on to its next line.
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(conteudo);
        a.close();
        a.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // One suggestion takes a POST that opens the event and a second request that reads its stream.
    // Counting POSTs alone gives one per question asked.
    int chamadas() const
    {
        int n = 0;
        for (const auto& p : servidor->Pedidos())
            n += p.metodo == "POST";
        return n;
    }

    std::unique_ptr<ServidorTls> servidor;
    std::unique_ptr<TFrmCadProduto> f;
};

TEST_F(NCMDoCadastro, ConfiancaAltaPreencheDaSaidaEDaLupa)
{
    // The id in this reply is the last part of the second scripted path, so "ev-1" must change in
    // both places together.
    RespostaRoteirizada chamada;
    chamada.corpo = "{\"event_id\": \"ev-1\"}";
    chamada.cabecalhos = {"Content-Type: application/json"};
    RespostaRoteirizada fluxo;
    fluxo.corpo = "event: complete\ndata: [{\"label\": \"96081000\", \"confidences\": [{\"label\": \"96081000\", "
                  "\"confidence\": 0.91}]}, \"Canetas\"]\n\n";
    fluxo.cabecalhos = {"Content-Type: text/event-stream"};
    servidor->Roteirizar("/gradio_api/call/PredictNCM", chamada);
    servidor->Roteirizar("/gradio_api/call/PredictNCM/ev-1", fluxo);
    produto(10);
    f = std::make_unique<TFrmCadProduto>(*dados);
    f->Cadastro().Abrir(10);
    f->Cadastro().Editar();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    QApplication::setActiveWindow(f.get());
    db::ConsultaDados& q = f->qryProdutos();

    f->edtDescricao->setText(QStringLiteral("CANETA AZUL"));
    // Called directly instead of moving the focus. The NCM is read on the next line with no wait,
    // so the answer must already be in the row when this returns.
    f->DescricaoSaiu();
    EXPECT_EQ(q.campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("96081000"));
    const QString notas = f->findChild<QPlainTextEdit*>(QStringLiteral("memoHistorico"))->toPlainText();
    EXPECT_TRUE(notas.contains(QString::fromUtf8("NCM preenchido automaticamente."))) << notas.toStdString();
    EXPECT_EQ(chamadas(), 1);

    // The magnifier on the same description: the service's memory answers.
    q.campo(QStringLiteral("NCM")).definir(QStringLiteral("00000000"));
    q.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("CANETA AZUL"));
    f->verifica_ncm();
    EXPECT_EQ(q.campo(QStringLiteral("NCM")).comoTexto(), QStringLiteral("96081000"));
    // Still 1 after the second fill: the value came back without another POST.
    EXPECT_EQ(chamadas(), 1);
}

} // namespace
