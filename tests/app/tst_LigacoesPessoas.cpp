// The start-up's bindings of the people side: the CNPJ module's slot and the carrier's CNPJ
// search, the person post's photo check, and the customer lookups each seam opens.
#include "CertificadosDeTeste.h"
#include "GravacaoDeTeste.h"
#include "ServidorTls.h"
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "data/services/uGanchosServicos.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/uRegrasCadTransp.h"
#include "people/consulta/tela/uConsCliForNFe.h"
#include "people/consulta/tela/uConsClientes.h"
#include "people/rotinas/uRotinasComuns.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/tela/uVendaNaTela.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

TEST(LigacoesPessoas, ModuloDoCnpjEPrimeiroDaPartida)
{
    LigarModulos();
    // front() on an empty container is undefined, so an empty table has to stop the test here.
    ASSERT_FALSE(ModulosDaPartida().empty());
    const auto& m = ModulosDaPartida().front();
    EXPECT_EQ(m.Nome, QStringLiteral("TDMRotinas"));
    EXPECT_TRUE(m.Criar && m.Liberar);
}

TEST(LigacoesPessoas, BuscaDeCnpjDaTransportadoraPeloModulo)
{
    LigarModulos();
    // A local TLS server answers in place of the public service; its certificate is accepted
    // through the CA file written below and handed to the module.
    ServidorTls servidor(CertificadosDeTeste::Instancia().servidor.certPem,
                         CertificadosDeTeste::Instancia().servidor.chavePem);
    QTemporaryDir dir;
    QFile ca(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(CertificadosDeTeste::Instancia().caPem);
    ca.close();
    RespostaRoteirizada r;
    r.corpo = R"({"razao_social": "TRANSPORTES RAPIDO LTDA", "logradouro": "DAS PALMEIRAS",
        "descricao_tipo_de_logradouro": "AVENIDA", "numero": "9", "bairro": "PORTO", "municipio": "SANTOS",
        "uf": "SP", "cep": "11010000"})";
    servidor.Roteirizar(r);
    CriarDMRotinas();
    // The address and the CA are set on the global module after it is created and before the
    // search, because the binding receives nothing but the CNPJ.
    DMRotinas->SetEndereco(servidor.url(QStringLiteral("/api/cnpj/v1")));
    DMRotinas->SetArquivoCA(ca.fileName());
    // The answer is held by value, so its fields can still be read after the module is released on
    // the next line.
    const TRespostaCNPJ t = LigacoesCadTransp().BuscaCNPJ(QStringLiteral("11222333000181"));
    LiberarDMRotinas();
    EXPECT_EQ(t.razao, QStringLiteral("TRANSPORTES RAPIDO LTDA"));
    // Street type and name arrive as separate fields and come out joined by a space: "AVENIDA" and
    // "DAS PALMEIRAS".
    EXPECT_EQ(t.logradouro, QStringLiteral("AVENIDA DAS PALMEIRAS"));
    EXPECT_EQ(t.municipio, QStringLiteral("SANTOS"));
    EXPECT_EQ(t.cep, QStringLiteral("11010000"));
    // A single request shows that the answer came from this server and that the search did not ask
    // twice.
    EXPECT_EQ(servidor.Pedidos().size(), 1);
}

TEST(LigacoesPessoas, GravarPessoaReduzAFoto)
{
    LigarModulos();
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("FOTO"), db::TipoCampo::Bytes);
    t.abrir();
    t.acrescentar();
    // Larger than the size expected at the end: 2000 x 1000 shrinks by 1024/2000 = 0.512, which
    // gives 1024 x 512 with the proportions kept.
    QImage png(2000, 1000, QImage::Format_ARGB32);
    png.fill(Qt::green);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buf, "png"));
    t.campo(QStringLiteral("FOTO")).definir(QVariant(b));
    NormalizarFotoDoCampo(t.campo(QStringLiteral("FOTO")));
    // Bytes that cannot be decoded give a null image of size 0 x 0, so the size check catches a
    // broken photo too.
    const QImage depois = QImage::fromData(t.campo(QStringLiteral("FOTO")).comoBytes(), "jpeg");
    EXPECT_EQ(depois.size(), QSize(1024, 512));
}

// The seams open the real lookups on the store.
class ConsultasPelasLigacoes : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        exec(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, FORN, ATIVO) values "
                            "(7, 1, 'MARIA SOUZA', 'MARIA', 'S', 'N', 'S')"));
        // Person 8 is a supplier and not a customer, the reverse of person 7, so the test can tell
        // whether a lookup also finds suppliers.
        exec(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CLI, FORN, ATIVO) values "
                            "(8, 1, 'ATACADO NORTE', 'NORTE', 'N', 'S', 'S')"));
        Dados = dados.get();
        dados->idEmpresa = 1;
        LigarModulos();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // When the lookup shows: what kind it is, and the text typed and Enter (or Esc when empty).
    QString aberta;
    // Must be called just before the seam: the seam blocks in the modal window's event loop, and
    // the zero timer fires inside that loop. Each call answers one window.
    void Responder(const QString& digitar)
    {
        QTimer::singleShot(0, [this, digitar] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            // Noted before the cast, so the test still knows which window came up when it is not a
            // people search.
            aberta = QString::fromLatin1(w->metaObject()->className());
            auto* f = qobject_cast<TJanelaBuscaPessoas*>(w);
            ASSERT_NE(f, nullptr);
            if (digitar.isEmpty()) {
                QTest::keyClick(f->edtLoc, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(f->edtLoc, digitar);
            // F5 follows the typed text in the search field, and the seam then returns with the
            // person found.
            QTest::keyClick(f->edtLoc, Qt::Key_F5);
        });
    }
};

TEST_F(ConsultasPelasLigacoes, CadaCostura)
{
    // Starts at -1, a code no person here has, so the 7 read below can only have been written by
    // the lookup.
    int codigo = -1;
    QString razao, fantasia;
    Responder(QStringLiteral("7"));
    Dados->ConsultaCliente(codigo, razao, fantasia);
    EXPECT_EQ(aberta, QStringLiteral("kalvo::TfrmConsCliente"));
    EXPECT_EQ(codigo, 7);
    EXPECT_EQ(razao, QStringLiteral("MARIA SOUZA"));
    EXPECT_EQ(fantasia, QStringLiteral("MARIA"));

    // Searches by name where the first lookup used the code, and gets person 8, who is only a
    // supplier.
    Responder(QStringLiteral("NORTE"));
    ASSERT_TRUE(LigacoesVendaNaTela().EscolherCliente);
    EXPECT_EQ(LigacoesVendaNaTela().EscolherCliente(nullptr), 8);
    EXPECT_EQ(aberta, QStringLiteral("kalvo::TfrmConsCliForNFe"));

    // The previous lookup had the same class name, so without this a window that never opened
    // would still pass the last check.
    aberta.clear();
    Responder(QString());
    ASSERT_TRUE(LigacoesCadastroNFe().ConsultarCliente);
    // Leaving with Esc gives no value at all, not a code such as 0 that a caller could take for a
    // person.
    EXPECT_EQ(LigacoesCadastroNFe().ConsultarCliente(nullptr), std::nullopt);
    EXPECT_EQ(aberta, QStringLiteral("kalvo::TfrmConsCliForNFe"));
}

} // namespace
