// The fiscal data module's e-mail of a note through its own mail component, configured from the
// company's SMTP row, against the SMTP fake over STARTTLS; the DANFE is the module's A4 one.

#include "CertificadosDeTeste.h"
#include "ComponenteDeTeste.h"
#include "ModuloDeTeste.h"
#include "SmtpFalso.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/mail/KvMail.h"

#include <QDir>
#include <QFile>

using namespace kalvo;
using kalvo::teste::SmtpFalso;

namespace {

// Hands a signed NF-e to EnviarEmal and compares what the fake server received: sender,
// recipients, subject, receipt request and the three parts of the message. It also checks that
// nothing is sent when the company has no address or the XML cannot be read. SetUp has a strict
// order: server and settings files first, then the company's rows and the module, then the note.
// The globals Dados and dmNFe carry the module through the tests, so TearDown has to clear both.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class EnvioEmailNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& certs = CertificadosDeTeste::Instancia();
        fake = std::make_unique<SmtpFalso>(SmtpFalso::StartTls, certs.servidor.certPem, certs.servidor.chavePem);
        // The login must match EMAILUSER and EMAILSENHA in the row inserted below.
        fake->Conta("loja@exemplo.com", "senha-da-conta");
        QFile ca(pasta.arquivo(T("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(certs.caPem);
        ca.close();
        QFile ini(pasta.arquivo(T("Instalacao.ini")));
        // Appending keeps the settings already in the file, and the leading line break starts the
        // section on a line of its own.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Email]\r\nArquivoCA=" + ca.fileName() + "\r\n").toUtf8());
        ini.close();

        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // Blanks and capitals in the company's address are deliberate: the tests expect it trimmed
        // and in lower case.
        exec(T("insert into EMPRESA (CODIGO, FANTASIA, RAZAO, EMAIL) values (1, 'Mercado', 'MERCADO LTDA', "
               "' Loja@Exemplo.COM ')"));
        dados = teste::AbrirModuloNoBanco(pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        // This row needs the server's port and the module's Crypt, so both must exist by now. The
        // first arg fills %1 with the port, the second fills %2 and %3.
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, EMAILSSL, "
               "EMAILTLS, PATHPDF_NFE) values (1, 'localhost', '%1', 'loja@exemplo.com', '%2', 'N', 'S', '%3')")
                 .arg(fake->porta())
                 .arg(Dados->Crypt(T("C"), T("senha-da-conta")), PastaPdf()));
        Dados->qryEmpresa().abrir();
        Dados->qryConfig().param(T("ID"), 1);
        Dados->qryConfig().abrir();

        CriarDmNFe();
        nfe::TKvNFe gerador;
        nfe::teste::Configurar(gerador, nfe::TModeloDF::moNFe);
        nfe::NotaFiscal& n = gerador.NotasFiscais().Add();
        nfe::teste::PreencherNotaCompleta(n.NFe(), false);
        // The number is part of the access key and the key is part of what is signed, so number,
        // key and signature follow in this order.
        n.NFe().Ide.nNF = 5;
        nfe::teste::PreencherChave(n.NFe());
        n.Assinar();
        chave = n.NumID();
        xml = n.XMLAssinado();
    }
    void TearDown() override
    {
        // The fiscal module goes first, while the data module still exists; the global pointer is
        // cleared before its object is destroyed.
        LiberarDmNFe();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    QString PastaPdf() const { return pasta.arquivo(T("pdfnfe/")); }

    teste::PastaDoSistema pasta;
    std::unique_ptr<SmtpFalso> fake;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    QString chave, xml;
};

TEST_F(EnvioEmailNFe, SemEmailDaEmpresaNadaSaiEFicaNoLog)
{
    // Blanks alone count as no address. The query is closed and opened again so that the module
    // reads the changed row.
    exec(T("update EMPRESA set EMAIL = '   '"));
    Dados->qryEmpresa().fechar();
    Dados->qryEmpresa().abrir();
    dmNFe->EnviarEmal(T("cliente@exemplo.com"), T("5"), xml, T("CLIENTE"));
    EXPECT_TRUE(fake->Linhas().isEmpty());
    EXPECT_EQ(teste::LinhasDoLog(T("Email"), T("empresa sem e-mail")), 1);
}

TEST_F(EnvioEmailNFe, TextoPuroComConfirmacaoEADanfe)
{
    struct Caso {
        const char* email;
        // The customer comes first and the company's copy second; with no customer address the
        // company is listed twice.
        QList<QByteArray> destinatarios;
    };
    const Caso casos[] = {
        {"", {"loja@exemplo.com", "loja@exemplo.com"}}, // no address: the company's own
        {"Cliente@Exemplo.COM", {"cliente@exemplo.com", "loja@exemplo.com"}},
    };
    int enviadas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.email);
        ASSERT_NO_THROW(dmNFe->EnviarEmal(T(c.email), T("5"), xml, T("JOSÉ DA SILVA")));
        const auto msgs = fake->Mensagens();
        // The fake keeps the messages of earlier cases, so the count goes 1, then 2, and the last
        // one belongs to this case.
        ASSERT_EQ(msgs.size(), ++enviadas);
        const teste::MensagemSmtp& m = msgs.last();
        EXPECT_TRUE(m.emTls);
        EXPECT_EQ(m.de, "loja@exemplo.com");
        EXPECT_EQ(m.para, c.destinatarios);
        // The É cannot travel as plain ASCII in a header, so the encoded words are decoded before
        // comparing.
        EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(m.dados, "Subject"))),
                  T("NFE-JOSÉ DA SILVA"));
        EXPECT_EQ(teste::CabecalhoDaMensagem(m.dados, "Disposition-Notification-To"), "<loja@exemplo.com>");
        const auto partes = teste::PartesDaMensagem(m.dados);
        ASSERT_EQ(partes.size(), 3);
        EXPECT_TRUE(partes[0].tipo.startsWith("text/plain"));
        EXPECT_EQ(QString::fromUtf8(partes[0].corpo), T("SEGUE EM ANEXO XML e DANFE NFE nº 5"));
        EXPECT_EQ(partes[1].arquivo, (chave + T("-nfe.xml")).toUtf8());
        EXPECT_EQ(partes[1].corpo, xml.toUtf8());
        EXPECT_TRUE(partes[2].corpo.startsWith("%PDF"));
        // The PDF is kept where the company's settings put it.
        EXPECT_TRUE(QFile::exists(PastaPdf() + QString::fromUtf8(partes[2].arquivo))) << partes[2].arquivo.constData();
    }
    // The login needs the plain password, but neither the log nor the component's trace may show
    // it.
    EXPECT_EQ(teste::LinhasDoLog(T("Email"), T("senha-da-conta")), 0);
    EXPECT_FALSE(dmNFe->KvMail1().Trace().contains(T("senha-da-conta")));
}

TEST_F(EnvioEmailNFe, XmlIlegivelNaoEnvia)
{
    // If nothing is thrown, falha stays empty and the check on its text fails.
    QString falha;
    try {
        dmNFe->EnviarEmal(T("cliente@exemplo.com"), T("5"), T("<nada/>"), T("CLIENTE"));
    } catch (const std::exception& e) {
        falha = MensagemDaExcecao(e);
    }
    EXPECT_TRUE(falha.contains(T("não pôde ser lido"))) << qPrintable(falha);
    EXPECT_TRUE(fake->Mensagens().isEmpty());
}

} // namespace
