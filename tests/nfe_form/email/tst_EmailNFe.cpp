// The NF-e's e-mail: the preparation from the note open in the editor, the form's checks,
// captions and failure texts as tables, and the form offscreen sending through its own
// components to the SMTP fake, on a store database.

#include "CertificadosDeTeste.h"
#include "EscutaLoopback.h"
#include "ComponenteDeTeste.h"
#include "EstoqueDeTeste.h"
#include "SmtpFalso.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe_form/email/tela/uFrmEmail.h"
#include "nfe_form/email/uEnvioEmailNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEmailDaNota.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/ufrmStatus.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include <unistd.h>

using namespace kalvo;
using kalvo::teste::SmtpFalso;

namespace {

// Test texts carry accents, so literals are read as UTF-8 explicitly.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// One constant on purpose of comparison: smtp() stores it encrypted, the fake server may expect
// it, and the failure test searches the trace and the logs for it.
const char kSenha[] = "senha-da-conta";

// A sender address that is empty or all blanks yields no e-mail at all. With one present, the
// subject takes the fifth argument: "5" gives "NFE nº5", and the "351" passed as the third does
// not show in it.
TEST(EmailDaNota, Preparo)
{
    EXPECT_FALSE(PrepararEmailDaNota(T(""), T("LOJA"), T("1"), T("<x/>"), T("5"), T("a@b.com"), T("C")));
    EXPECT_FALSE(PrepararEmailDaNota(T("   "), T("LOJA"), T("1"), T("<x/>"), T("5"), T("a@b.com"), T("C")));
    const auto e = PrepararEmailDaNota(T("loja@x.com"), T("LOJA"), T("351"), T("<x/>"), T("5"),
                                       T(" Cliente@Exemplo.COM "), T("JOSÉ"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Email, T(" cliente@exemplo.com ")); // lower case; the blanks stay
    EXPECT_EQ(e->Assunto, T("NFE nº5"));
    EXPECT_EQ(e->Mensagem, T("SEGUE EM ANEXO XML CLIENTE JOSÉ"));
    EXPECT_EQ(e->vNome, T("LOJA"));
    EXPECT_EQ(e->vTipo, T("NFE"));
    EXPECT_TRUE(e->eNotaFiscal);
}

// The first missing field wins, in the order address, subject, message: the row with all three
// empty reports the address, and the second row does so too although the others are filled. Blanks
// and tabs alone count as empty, while blanks around a real address pass.
TEST(EmailDaNota, ConferenciaNaOrdem)
{
    struct Caso {
        const char *email, *assunto, *mensagem;
        TCampoEmail campo;
        const char* texto;
    };
    const Caso casos[] = {
        {"", "", "", ceEmail, "Informe o Email!"},
        {"   ", "a", "m", ceEmail, "Informe o Email!"},
        {"a@b", " ", "", ceAssunto, "Informe o Assunto!"},
        {"a@b", "a", "\t", ceMensagem, "Informe a Mensagem!"},
        {" a@b ", "a", "m", ceNenhum, ""},
    };
    for (const Caso& c : casos) {
        const TFaltaNoEmail f = ConferirEmail(T(c.email), T(c.assunto), T(c.mensagem));
        EXPECT_EQ(f.Campo, c.campo) << c.email << "/" << c.assunto;
        EXPECT_EQ(f.Texto, T(c.texto));
    }
}

TEST(EmailDaNota, LegendasETextoDaFalha)
{
    EXPECT_EQ(LegendaDoEstagio(pmsLoginSMTP), T("Enviar Email: Logando no servidor de e-mail."));
    EXPECT_EQ(LegendaDoEstagio(pmsDone), T("Enviar Email"));
    // These stages have no caption, which is different from an empty one: the function returns no
    // value.
    EXPECT_FALSE(LegendaDoEstagio(pmsAddingMimeParts));
    EXPECT_FALSE(LegendaDoEstagio(pmsError));
    // A recognised failure becomes the hint, a blank line and the server's own words after
    // "Detalhe técnico: ". One that is not recognised, like the 553 below, comes back unchanged
    // with no heading.
    const QString comDica = TextoDaFalhaDeEnvio(T("Login denied - 535 5.7.8 Username and Password not accepted"));
    EXPECT_TRUE(comDica.startsWith(T("O servidor recusou o usuario ou a senha.")));
    EXPECT_TRUE(comDica.endsWith(T("aplicativo de 16 letras.\r\n\r\nDetalhe técnico: Login denied - 535 5.7.8 Username "
                                   "and Password not accepted")));
    EXPECT_EQ(TextoDaFalhaDeEnvio(T("RCPT failed: 553")), T("RCPT failed: 553"));
}

// One message box the form would have shown; tipo tells which of its hooks was called.
struct Caixa {
    QString tipo, titulo, texto;
};

// Gives each test a store database, a signed note and a form whose boxes land in caixas. A test
// that reaches a server calls smtp() before formulario(), then works the form through its widgets
// or click methods and reads caixas, the fake server and the form itself.
class EmailNoBanco : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        // The base comes first: the folder, the database and the configuration used below are its
        // work.
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        QFile ca(pasta->arquivo(T("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        // The client is given this authority through a file path. Closing the file puts the
        // contents on disk before anything reads them.
        ca.write(CertificadosDeTeste::Instancia().caPem);
        ca.close();
        QFile ini(pasta->arquivo(T("Instalacao.ini")));
        // Appending keeps the settings already in the file, and the line break written first makes
        // the section header start on a line of its own.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Email]\r\nArquivoCA=" + ca.fileName() + "\r\n").toUtf8());
        ini.close();
        exec(T("update EMPRESA set EMAIL = 'loja@exemplo.com', FANTASIA = 'MERCADO SÃO JOÃO' where CODIGO = 1"));
        // Has to follow both the ini and the EMPRESA changes, so that the values read again
        // include them.
        releConfiguracao();

        nfe::TKvNFe gerador;
        nfe::teste::Configurar(gerador, nfe::TModeloDF::moNFe);
        nfe::NotaFiscal& n = gerador.NotasFiscais().Add();
        nfe::teste::PreencherNotaCompleta(n.NFe(), false);
        // The order matters from here on: the access key contains the note's number, so the number
        // is set before the key is filled, and the signature covers the content, so signing comes
        // after both. The key and the XML are taken from the result.
        n.NFe().Ide.nNF = 5;
        nfe::teste::PreencherChave(n.NFe());
        n.Assinar();
        chave = n.NumID();
        xml = n.XMLAssinado();
    }
    void TearDown() override
    {
        // The hooks may hold references to a test's local variables, so they are dropped at once.
        // The editor works on the database module and goes before the base takes that down.
        LigacoesEmailNFe() = {};
        editor.reset();
        EstoqueNoBanco::TearDown();
    }
    void smtp(int porta, const char* ssl, const char* tls)
    {
        exec(T("update VENDAS_PARAMETROS set EMAILHOST = 'localhost', EMAILPORTA = '%1', EMAILUSER = "
               "'Loja@Exemplo.com', EMAILSENHA = '%2', EMAILSSL = '%3', EMAILTLS = '%4' where EMPRESA = 1")
                 .arg(porta)
                 .arg(dados->Crypt(T("C"), T(kSenha)), T(ssl), T(tls)));
    }
    TEmailDaNota email() const
    {
        // Dereferenced without a check because the sender address given here is not blank, the
        // case in which Preparo shows a value is returned. The capitals in the customer's address
        // are there to be lowered.
        return *PrepararEmailDaNota(T("loja@exemplo.com"), T("MERCADO SÃO JOÃO"), chave, xml, T("5"),
                                    T("Cliente@Exemplo.COM"), T("JOSÉ DA SILVA"));
    }
    std::unique_ptr<TFrmEmail> formulario()
    {
        auto f = std::make_unique<TFrmEmail>();
        // The hooks are in place before Preparar and show, so a box raised that early is recorded
        // too. They read resposta and escolhido when called, which lets a test set those after the
        // form is open.
        f->caixas.aviso = [this](const QString& t, const QString& x) { caixas.push_back({T("aviso"), t, x}); };
        f->caixas.sucesso = [this](const QString& t, const QString& x) { caixas.push_back({T("sucesso"), t, x}); };
        f->caixas.erro = [this](const QString& t, const QString& x) { caixas.push_back({T("erro"), t, x}); };
        f->caixas.confirmar = [this](const QString& t, const QString& x) {
            caixas.push_back({T("pergunta"), t, x});
            return resposta;
        };
        f->caixas.escolherArquivo = [this](QWidget*, const QString&) { return escolhido; };
        f->Preparar(email());
        f->show();
        return f;
    }
    QString extra()
    {
        // The accented name also puts the encoding of attachment names to the test. The file is
        // flushed and closed when the local object ends, before the caller uses the path.
        const QString c = pasta->arquivo(T("condições.txt"));
        QFile a(c);
        a.open(QIODevice::WriteOnly);
        a.write("pagamento em 30 dias\r\n");
        return c;
    }
    QStringList itens(const TFrmEmail& f) const
    {
        QStringList r;
        for (int i = 0; i < f.LstAnexo->count(); ++i)
            r << f.LstAnexo->item(i)->text();
        return r;
    }
    bool senhaNoLog() const
    {
        QDirIterator it(PastaDosLogs(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            // Compares raw bytes, so it finds the password where it stands in clear text.
            if (f.readAll().contains(kSenha))
                return true;
        }
        return false;
    }

    QString chave, xml;
    std::vector<Caixa> caixas;
    bool resposta = true;
    QString escolhido;
    // A member rather than a local so that TearDown can end it before the database, even when an
    // assertion leaves the test early.
    std::unique_ptr<TEditorNFe> editor;
};

TEST_F(EmailNoBanco, DaNotaAbertaNoEditor)
{
    exec(T("insert into PESSOA (CODIGO, EMPRESA, RAZAO, UF, CLI, EMAIL1) values (7, 1, 'JOSÉ DA SILVA', 'SP', 'S', "
           "'Jose@Exemplo.COM')"));
    // The customer's code 7 links the note to the person inserted above. Apostrophes in the XML
    // are doubled for the SQL literal, and key and XML go in by one call, so a percent sign in the
    // XML is not read as a placeholder.
    exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, SERIE, NUMERO, SITUACAO, FINALIDADE, MOVIMENTO, CFOP, "
           "ID_CLIENTE, "
           "CHAVE, XML) values (1, 1, '1', 5, '2', '0', 'S', 5102, 7, '%1', '%2')")
             .arg(chave, QString(xml).replace(u'\'', T("''"))));
    editor = std::make_unique<TEditorNFe>(*dados);
    editor->Abrir(1);
    editor->FormCreate();
    editor->FormActivate();
    editor->FormShow();
    // As after the authorisation's update: the header read again over the customer list.
    editor->qryVenda().atualizar();

    std::vector<TEmailDaNota> abertos;
    LigacoesEmailNFe().MostrarAviso = [this](const QString& t, const QString& x) {
        caixas.push_back({T("aviso"), t, x});
    };
    LigacoesEmailNFe().AbrirEmail = [&](const TEmailDaNota& e) { abertos.push_back(e); };
    EnviarEmailDaNota(*editor);
    // Stops the test here if no form was asked for, as the lines below index the first entry.
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(abertos[0].Email, T("jose@exemplo.com"));
    EXPECT_EQ(abertos[0].Assunto, T("NFE nº5"));
    EXPECT_EQ(abertos[0].Mensagem, T("SEGUE EM ANEXO XML CLIENTE JOSÉ DA SILVA"));
    EXPECT_EQ(abertos[0].vNome, T("MERCADO SÃO JOÃO"));
    EXPECT_EQ(abertos[0].XML, xml);
    EXPECT_TRUE(caixas.empty());

    // A company without e-mail: the warning and no form.
    exec(T("update EMPRESA set EMAIL = ' ' where CODIGO = 1"));
    releConfiguracao();
    EnviarEmailDaNota(*editor);
    // Still one, from the first call: the second attempt added nothing.
    EXPECT_EQ(abertos.size(), 1u);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].titulo, T("E-mail não cadastrado"));
    EXPECT_TRUE(caixas[0].texto.startsWith(T("Falta o e-mail da empresa")));
}

// The same message goes out without encryption, with TLS from the start and with STARTTLS, and has
// to arrive alike in all three. What differs is the pair of flags and whether the server saw it
// under TLS.
TEST_F(EmailNoBanco, UmaMensagemEmCadaModo)
{
    struct Caso {
        const char* nome;
        SmtpFalso::Modo modo;
        const char *ssl, *tls;
    };
    const Caso casos[] = {{"sem criptografia", SmtpFalso::Plano, "N", "N"},
                          {"TLS implicito", SmtpFalso::Implicito, "S", "N"},
                          {"STARTTLS", SmtpFalso::StartTls, "N", "S"}};
    const auto& certs = CertificadosDeTeste::Instancia();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each row has its own server and so its own port, which is why the settings are written
        // after it is up and before the form is opened.
        SmtpFalso fake(c.modo, certs.servidor.certPem, certs.servidor.chavePem);
        fake.Conta("loja@exemplo.com", kSenha);
        smtp(fake.porta(), c.ssl, c.tls);
        caixas.clear();
        auto f = formulario();
        EXPECT_EQ(f->edtEmail->text(), T("cliente@exemplo.com"));
        EXPECT_EQ(itens(*f), (QStringList{chave + T("-nfe.xml"), chave + T("-nfe.pdf")}));
        // The file hook returns this value, so it has to be set before the click.
        escolhido = extra();
        f->btnAdicionarClick();
        EXPECT_EQ(itens(*f).last(), T("condições.txt"));
        // Sends by the F5 shortcut from inside a text field. The send finishes within the key
        // event, so the results can be read on the next line.
        QTest::keyClick(f->edtMensagem, Qt::Key_F5);

        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].tipo, T("sucesso"));
        EXPECT_EQ(caixas[0].texto, T("E-mail Enviado com Sucesso!"));
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_FALSE(f->isVisible());

        const auto msgs = fake.Mensagens();
        ASSERT_EQ(msgs.size(), 1);
        const teste::MensagemSmtp& m = msgs[0];
        EXPECT_EQ(m.emTls, c.modo != SmtpFalso::Plano);
        EXPECT_EQ(m.de, "loja@exemplo.com");
        EXPECT_EQ(m.para, QList<QByteArray>{"cliente@exemplo.com"});
        // The accents travel as encoded words in the headers, so these are decoded before
        // comparing.
        EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(m.dados, "Subject"))),
                  T("NFE nº5"));
        EXPECT_EQ(QString::fromUtf8(teste::DecodificarPalavras(teste::CabecalhoDaMensagem(m.dados, "From"))),
                  T("MERCADO SÃO JOÃO <loja@exemplo.com>"));
        const auto partes = teste::PartesDaMensagem(m.dados);
        // Plain text, HTML and three attachments: the note's XML, its PDF and the file added
        // above.
        ASSERT_EQ(partes.size(), 5);
        EXPECT_EQ(QString::fromUtf8(partes[0].corpo), T("SEGUE EM ANEXO XML CLIENTE JOSÉ DA SILVA"));
        EXPECT_TRUE(partes[1].tipo.startsWith("text/html"));
        // Looks a part up by file name, so the order of the attachments does not matter. A missing
        // one is reported and replaced by an empty part, which lets the remaining checks run
        // instead of reading something that is not there.
        const auto parte = [&](const QString& nome) {
            for (const auto& p : partes)
                if (QString::fromUtf8(p.arquivo) == nome)
                    return p;
            ADD_FAILURE() << "sem o anexo " << nome.toStdString();
            return teste::ParteMime{};
        };
        EXPECT_EQ(parte(chave + T("-nfe.xml")).corpo, xml.toUtf8());
        EXPECT_TRUE(parte(chave + T("-nfe.pdf")).corpo.startsWith("%PDF"));
        EXPECT_EQ(parte(T("condições.txt")).corpo, "pagamento em 30 dias\r\n");

        // Compared as a whole list, so a caption missing, repeated or out of order fails. The
        // eleven lines are the same in the three modes: switching to TLS adds none. The last,
        // without a stage, is the caption the window returns to when done.
        const QStringList esperadas = {
            T("Enviar Email: Iniciando processo de envio."),
            T("Enviar Email: Configurando o cabeçalho do e-mail."),
            T("Enviar Email: Logando no servidor de e-mail."),
            T("Enviar Email: Iniciando os envios."),
            T("Enviar Email: Processando lista de destinatários."),
            T("Enviar Email: Processando lista CC."),
            T("Enviar Email: Processando lista BCC."),
            T("Enviar Email: Processando lista ReplyTo."),
            T("Enviar Email: Enviando dados."),
            T("Enviar Email: Fazendo Logout no servidor de e-mail."),
            T("Enviar Email"),
        };
        EXPECT_EQ(f->Legendas, esperadas);
        EXPECT_EQ(f->ProgressBar1->value(), 100);
        EXPECT_EQ(f->lblStatus->text(), T("   NFE nº5"));
    }
}

TEST_F(EmailNoBanco, FalhasComSuasDicas)
{
    const auto& certs = CertificadosDeTeste::Instancia();
    int livre = teste::EscutarNoLoopback();
    // Listening for a moment obtains a port number from the system, which is read before the
    // socket is closed. After the close nothing is listening there, which is what the "porta
    // fechada" row needs.
    const int fechada = teste::PortaDaEscuta(livre);
    ::close(livre);
    struct Caso {
        const char* nome;
        SmtpFalso::Modo modo; // Mudo with no port: nothing listens
        const CertificadoDeTeste* cert;
        const char *ssl, *tls;
        bool escutando;
        const char* dica;
    };
    // Each row breaks a different step: the login, the TLS handshake with a server speaking plain
    // text, the wait for an answer, the connection itself, and the check of a certificate from an
    // authority other than the one in ca.pem.
    const Caso casos[] = {
        {"senha errada", SmtpFalso::StartTls, &certs.servidor, "N", "S", true,
         "O servidor recusou o usuario ou a senha."},
        {"texto puro na porta TLS", SmtpFalso::Plano, nullptr, "S", "N", true,
         "A porta e o tipo de seguranca nao combinam"},
        {"servidor mudo", SmtpFalso::Mudo, nullptr, "N", "N", true, "O servidor nao respondeu no tempo esperado"},
        {"porta fechada", SmtpFalso::Mudo, nullptr, "N", "N", false, "A conexao foi recusada nessa porta."},
        {"certificado desconhecido", SmtpFalso::Implicito, &certs.servidorOutraCA, "S", "N", true,
         "O certificado do servidor nao pode ser validado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<SmtpFalso> fake;
        // Without a listener no server is created and modo goes unused; the settings then point at
        // the closed port.
        if (c.escutando) {
            fake = std::make_unique<SmtpFalso>(c.modo, c.cert ? c.cert->certPem : QByteArray(),
                                               c.cert ? c.cert->chavePem : QByteArray());
            // Differs from the password in the settings, which is what makes the first row fail at
            // login. The other rows fail for their own reason.
            fake->Conta("loja@exemplo.com", "outra senha");
        }
        smtp(fake ? fake->porta() : fechada, c.ssl, c.tls);
        caixas.clear();
        auto f = formulario();
        // Shortens the wait as the component is being configured, so that the mute server's row
        // ends soon.
        f->Envio().AoConfigurarMail = [](TKvMail& m) { m.TimeOut = 800; };
        f->EdtAssunto->setText(T("assunto mudado"));
        f->btnEmailClick();
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].tipo, T("erro"));
        EXPECT_EQ(caixas[0].titulo, T("Envio de e-mail"));
        EXPECT_TRUE(caixas[0].texto.startsWith(T(c.dica))) << qPrintable(caixas[0].texto);
        // The hint does not hide the cause: the technical detail has to follow it in all five
        // rows.
        EXPECT_TRUE(caixas[0].texto.contains(T("\r\n\r\nDetalhe técnico: "))) << qPrintable(caixas[0].texto);
        // The form stays for another attempt, with its texts and the button back.
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->EdtAssunto->text(), T("assunto mudado"));
        EXPECT_TRUE(f->btEnviarEmail->isEnabled());
        // The trace records the conversation with the server, and the password must not be
        // readable in it.
        EXPECT_FALSE(f->Envio().KvMail1().Trace().contains(T(kSenha)));
        if (fake) {
            EXPECT_TRUE(fake->Mensagens().isEmpty());
        }
    }
    // One log line for each attempt, and the table has five rows.
    EXPECT_EQ(teste::LinhasDoLog(T("Email"), T("envio manual")), 5);
    EXPECT_FALSE(senhaNoLog());
}

TEST_F(EmailNoBanco, ConferenciaAntesDeEnviar)
{
    SmtpFalso fake(SmtpFalso::Plano);
    smtp(fake.porta(), "N", "N");
    auto f = formulario();
    struct Caso {
        const char *email, *assunto, *mensagem;
        const char* texto;
        // A pointer to the member that should receive the focus, so that the table can name a
        // field before any particular form is involved.
        QLineEdit* TFrmEmail::*foco;
    };
    const Caso casos[] = {
        {"   ", "a", "m", "Informe o Email!", &TFrmEmail::edtEmail},
        {"a@b.com", "", "", "Informe o Assunto!", &TFrmEmail::EdtAssunto},
        {"a@b.com", "a", " ", "Informe a Mensagem!", &TFrmEmail::edtMensagem},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        caixas.clear();
        f->edtEmail->setText(T(c.email));
        f->EdtAssunto->setText(T(c.assunto));
        f->edtMensagem->setText(T(c.mensagem));
        // Puts the focus on a button first. Otherwise a field that already had it would pass
        // without the check having moved anything.
        f->btFecharEmail->setFocus();
        f->btnEmailClick();
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(caixas[0].titulo, T("Falta preencher"));
        EXPECT_EQ(caixas[0].texto, T(c.texto));
        EXPECT_EQ(f->focusWidget(), (*f).*(c.foco));
    }
    // After three attempts not one line reached the server: the check stops the send before a
    // connection is used.
    EXPECT_TRUE(fake.Linhas().isEmpty());
    EXPECT_TRUE(f->isVisible());

    // A server that refuses the address with blanks around it: shown as it answered.
    caixas.clear();
    // Blanks around the address pass the form's check, as in ConferenciaNaOrdem, and are not
    // trimmed, so it is the server that refuses it.
    f->edtEmail->setText(T(" cliente@exemplo.com "));
    f->EdtAssunto->setText(T("a"));
    f->edtMensagem->setText(T("m"));
    f->btnEmailClick();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].tipo, T("erro"));
    EXPECT_TRUE(caixas[0].texto.contains(T("553 5.1.3 Invalid recipient address"))) << qPrintable(caixas[0].texto);
    EXPECT_TRUE(fake.Mensagens().isEmpty());

    // Esc closes without sending.
    QTest::keyClick(f->edtEmail, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
}

TEST_F(EmailNoBanco, AnexosDoOperador)
{
    auto f = formulario();
    escolhido = extra();
    f->btnAdicionarClick();
    // The note's XML and PDF come first, in rows 0 and 1, and the operator's file takes row 2.
    // AnexosExtras lists that last one alone.
    ASSERT_EQ(f->LstAnexo->count(), 3);
    EXPECT_EQ(f->AnexosExtras(), QStringList{escolhido});

    // The note's own files are not removable.
    f->LstAnexo->setCurrentRow(0);
    // Row 0 is the note's XML: nothing is removed and not even the question is asked.
    f->BtnExcluirClick();
    EXPECT_EQ(f->LstAnexo->count(), 3);
    EXPECT_TRUE(caixas.empty());

    f->LstAnexo->setCurrentRow(2);
    // Answering no must show the question and leave the list as it was; the same click with yes
    // then removes the file from both the list and AnexosExtras.
    resposta = false;
    f->BtnExcluirClick();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].titulo, T("Confirmação"));
    EXPECT_EQ(caixas[0].texto, T("Deseja Excluir Anexo?"));
    EXPECT_EQ(f->LstAnexo->count(), 3);
    resposta = true;
    f->BtnExcluirClick();
    EXPECT_EQ(f->LstAnexo->count(), 2);
    EXPECT_TRUE(f->AnexosExtras().isEmpty());

    // A file that is not there any more.
    caixas.clear();
    // A path under the test's folder where no file was created. The failure is reported and the
    // list keeps its two entries.
    escolhido = pasta->arquivo(T("sumiu.txt"));
    f->btnAdicionarClick();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].titulo, T("Falha"));
    EXPECT_EQ(caixas[0].texto, T("Não foi possível selecionar arquivo!"));
    EXPECT_EQ(f->LstAnexo->count(), 2);
}

// Moves the component's status by hand, with no send. The waiting window does not exist until the
// e-mail status first asks for it, and going idle hides it without destroying it, so Espera() can
// still be used afterwards.
TEST_F(EmailNoBanco, EsperaEnquantoOComponenteEnvia)
{
    auto f = formulario();
    EXPECT_EQ(f->Espera(), nullptr);
    f->Envio().KvNFe1().SetStatus(nfe::TStatusKvNFe::stNFeEmail);
    ASSERT_NE(f->Espera(), nullptr);
    EXPECT_TRUE(f->Espera()->isVisible());
    EXPECT_EQ(f->Espera()->BaseMessage(), T("Enviando Email"));
    f->Envio().KvNFe1().SetStatus(nfe::TStatusKvNFe::stIdle);
    EXPECT_FALSE(f->Espera()->isVisible());
}

// Writes a picture of the form for a person to look at, and is skipped unless the variable is set.
// The extension of the name given decides the image format. The progress and the status text are
// set by hand to show a send half way.
TEST_F(EmailNoBanco, AmostraDoFormulario)
{
    const QByteArray destino = qgetenv("KALVO_AMOSTRA_EMAIL");
    if (destino.isEmpty())
        GTEST_SKIP() << "KALVO_AMOSTRA_EMAIL names the PNG to write";
    auto f = formulario();
    escolhido = extra();
    f->btnAdicionarClick();
    f->LstAnexo->setCurrentRow(2);
    f->ProgressBar1->setValue(40);
    f->lblStatus->setText(T("   NFE nº5"));
    ASSERT_TRUE(f->grab().save(QString::fromLocal8Bit(destino)));
}

} // namespace
