// The SMTP settings: the mode from the two boxes and the port, the application password, the
// hints of a failure, and the company's row read through the central data module.

#include "ModuloDeTeste.h"

#include "admin/email/uEmailSMTP.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/mail/KvMail.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// GoogleTest builds a new fixture for each test, so pasta is new each time too. The absolute log
// counts at the end of some tests rely on that.
class EmailSMTP : public ::testing::Test {
protected:
    teste::PastaDoSistema pasta;
    int Linhas(const char* texto) { return teste::LinhasDoLog(T("Email"), T(texto)); }
};

TEST_F(EmailSMTP, ModoDasCaixasEDaPorta)
{
    struct Caso {
        const char* ssl;
        const char* tls;
        const char* porta;
        TModoSMTP modo;
        // How many "config incoerente" lines this one call must add to the log.
        int incoerentes;
    };
    // The port decides only when both boxes are ticked: 587 gives STARTTLS, 465 gives SSL, and
    // each logs one line. A single tick decides alone, so SSL on port 25 stays SSL without a
    // warning, and no tick means no security whatever the port.
    const Caso casos[] = {
        {"S", "S", "587", msSTARTTLS, 1}, {"S", "S", "465", msSSL, 1},
        {"s", "N", "465", msSSL, 0}, // lower case counts as ticked
        {" S ", "", "25", msSSL, 0},      {"N", "S", "587", msSTARTTLS, 0},
        {"N", "n", "25", msNenhum, 0},    {"", "", "", msNenhum, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.ssl, c.tls, c.porta).toStdString());
        // The log grows through the loop, so each case is measured as a difference.
        const int antes = Linhas("config incoerente");
        const TConfigSMTP r =
            ConfigDasColunas(T(" smtp.exemplo.com "), T(c.porta), T(" Loja@Exemplo.COM "), T("x"), T(c.ssl), T(c.tls));
        EXPECT_EQ(r.Modo, c.modo);
        EXPECT_EQ(Linhas("config incoerente") - antes, c.incoerentes);
        // Blanks around host and user are dropped, and the user is also put in lower case.
        EXPECT_EQ(r.Host, T("smtp.exemplo.com"));
        EXPECT_EQ(r.Usuario, T("loja@exemplo.com"));
    }
    // Totals over the whole table: one row with both boxes ticked for each of the two ports.
    EXPECT_EQ(Linhas("assumido STARTTLS pela porta 587"), 1);
    EXPECT_EQ(Linhas("assumido SSL/TLS implicito pela porta 465"), 1);
}

TEST_F(EmailSMTP, SenhaDeAplicativo)
{
    // Only four groups of four letters or digits, parted by single blanks, are joined into 16
    // characters. Near misses must come back unchanged, inner blanks included, because they may be
    // ordinary passwords.
    const std::pair<const char*, const char*> casos[] = {
        {"abcd efgh ijkl mnop", "abcdefghijklmnop"},
        {"  abcd efgh ijkl mnop  ", "abcdefghijklmnop"},
        {"ab1d éfgh ijkl mn0p", "ab1défghijklmn0p"},      // letters of any alphabet, decimal digits
        {"abcd  efgh ijkl mnop", "abcd  efgh ijkl mnop"}, // two blanks: kept
        {"abcde fgh ijkl mnop", "abcde fgh ijkl mnop"},   // a group of five
        {"abcd efgh ijkl", "abcd efgh ijkl"},
        {"ab-d efgh ijkl mnop", "ab-d efgh ijkl mnop"},
        {"minha senha", "minha senha"},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(NormalizarSenhaAplicativo(T(entrada)), T(saida)) << entrada;
}

TEST_F(EmailSMTP, PortaContraSegurancaConfiguraMesmoAssim)
{
    struct Caso {
        TModoSMTP modo;
        const char* porta;
        bool bate;
    };
    // Two pairs clash: SSL with 587 and STARTTLS with 465. Without security no port is a mismatch,
    // not even 465.
    const Caso casos[] = {{msSSL, "465", true},      {msSSL, "587", false},   {msSTARTTLS, "465", false},
                          {msSTARTTLS, "587", true}, {msNenhum, "465", true}, {msNenhum, "25", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porta);
        // The password is a text found nowhere else in the settings, so the searches for it in the
        // summary and in the log can only hit a leak.
        TConfigSMTP cfg{T("smtp.exemplo.com"), T(c.porta), T("loja@exemplo.com"), T("segredo-da-conta"), c.modo};
        EXPECT_EQ(cfg.PortaBate(), c.bate);
        const int antes = Linhas("porta x seguranca");
        TKvMail m;
        AplicarConfigSMTP(m, cfg);
        // A mismatch costs one warning and nothing more: the checks below expect the mail object
        // to be filled in the same way for both outcomes.
        EXPECT_EQ(Linhas("porta x seguranca") - antes, c.bate ? 0 : 1);
        EXPECT_EQ(m.Host, cfg.Host);
        EXPECT_EQ(m.Port, cfg.Porta);
        EXPECT_EQ(m.From, cfg.Usuario);
        EXPECT_EQ(m.Password, cfg.Senha);
        // The two flags exclude each other, and both are off for msNenhum.
        EXPECT_EQ(m.SetSSL, c.modo == msSSL);
        EXPECT_EQ(m.SetTLS, c.modo == msSTARTTLS);
        EXPECT_EQ(m.Attempts, 1);
        EXPECT_EQ(m.TimeOut, 30000);
        EXPECT_FALSE(cfg.Resumo().contains(cfg.Senha));
    }
    // Checked after all six cases, so it covers the runs that logged a mismatch as well.
    EXPECT_EQ(Linhas("segredo-da-conta"), 0);
    EXPECT_EQ((TConfigSMTP{T("h"), T("587"), T("u"), T("s"), msSTARTTLS}.Resumo()),
              T("host=h porta=587 usuario=u seguranca=STARTTLS"));
    EXPECT_TRUE((TConfigSMTP{T("h"), T("1"), T("u"), T("s")}).Completa());
    // A password made only of blanks counts as missing.
    EXPECT_FALSE((TConfigSMTP{T("h"), T("1"), T("u"), T("  ")}).Completa());
}

TEST_F(EmailSMTP, DicasDasFalhas)
{
    // Kept for the end of the test, where two hints must quote this same list.
    const QString ssl = BibliotecasSSLCarregadas();
    // libcurl brings OpenSSL in with it.
    EXPECT_TRUE(ssl.contains(T("libssl.so"))) << qPrintable(ssl);
    EXPECT_TRUE(ssl.contains(T("libcrypto.so"))) << qPrintable(ssl);
    struct Caso {
        const char* falha;
        const char* comeco; // of the hint; empty for none
    };
    // Several failures match more than one hint, so the order of the checks in TraduzirErroSMTP
    // matters. "SSL routines::wrong version number" must get the port hint, not the general
    // handshake one. Both 534 rows share their code but need different hints, so the code alone
    // cannot choose. Mixed case in the rows shows that case is ignored.
    const Caso casos[] = {
        {"SSL routines: wrong version number", "A porta e o tipo de seguranca nao combinam"},
        {"OpenSSL/3.0: error:0A00010B:SSL routines::wrong version number", "A porta e o tipo de seguranca"},
        {"Login denied - 535 5.7.8 Username and Password not accepted", "O servidor recusou o usuario ou a senha."},
        {"Authentication Failed", "O servidor recusou o usuario ou a senha."},
        {"AUTH FAILED", "O servidor recusou o usuario ou a senha."},
        {"534 5.7.9 Application-specific password required", "O servidor exige senha de aplicativo."},
        {"534-5.7.14 Please log in via your web browser", "O provedor bloqueou o acesso"},
        {"Operation timed out after 30000 milliseconds (10060 timed out)", "O servidor nao respondeu"},
        {"Couldn't connect to server (10061 connection refused)", "A conexao foi recusada nessa porta."},
        {"Could not resolve host: x (11001 host not found)", "O endereco do servidor SMTP nao foi encontrado."},
        {"SSL certificate problem: self-signed (certificate verify failed)", "O certificado do servidor"},
        {"MAIL failed: 550 (unable to send mailfrom)", "O servidor recusou o remetente."},
        {"SMTP server not informed", "O servidor SMTP nao esta preenchido"},
        {"error:0A000410:SSL routines::sslv3 alert handshake failure", "Falha ao negociar a conexao segura."},
        {"SSL connect error", ""}, // "ssl" without "routines"
        {"RCPT failed: 553 5.1.3 Invalid recipient address", ""},
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falha);
        const QString dica = TraduzirErroSMTP(T(c.falha));
        // Every text starts with an empty prefix, so rows without a hint need their own check or
        // they would pass with any answer.
        if (*c.comeco)
            EXPECT_TRUE(dica.startsWith(T(c.comeco))) << qPrintable(dica);
        else
            EXPECT_TRUE(dica.isEmpty()) << qPrintable(dica);
    }
    // The bare phrase is enough to get the hint, without the library's prefix. It has three lines,
    // parted by CR LF.
    const QString w = TraduzirErroSMTP(T("wrong version number"));
    EXPECT_EQ(w.split(T("\r\n")).size(), 3);
    EXPECT_TRUE(w.contains(T("Porta 465 usa \"SSL na conexao\"; porta 587 usa \"STARTTLS\".")));
    EXPECT_TRUE(TraduzirErroSMTP(T("certificate verify failed"))
                    .endsWith(T("as bibliotecas do OpenSSL do sistema (") + ssl + T(").")));
    // The general handshake hint also ends with the library list, but its wording lacks the "do
    // sistema" of the certificate hint.
    EXPECT_TRUE(TraduzirErroSMTP(T("ssl routines")).endsWith(T("as bibliotecas do OpenSSL (") + ssl + T(").")));
}

// The company's row through the central data module.
class ConfigDaEmpresa : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // Two companies, so that a test can tell whether the settings come from the row of the
        // current one. Neither gets a VENDAS_PARAMETROS row here; the tests add what they need.
        teste::Executar(direto, T("insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (1, 'LOJA', 'LOJA LTDA')"));
        teste::Executar(direto, T("insert into EMPRESA (CODIGO, FANTASIA, RAZAO) values (2, 'OUTRA', 'OUTRA LTDA')"));
        dados = teste::AbrirModuloNoBanco(pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        // Selects the company whose settings LerConfigSMTP reads.
        dados->idEmpresa = 1;
    }
    void TearDown() override
    {
        // The global is a plain pointer to the module that dados owns, so it is cleared first and
        // never points at a destroyed object.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
    }
    teste::PastaDoSistema pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

TEST_F(ConfigDaEmpresa, LinhaDaEmpresaLidaACadaChamada)
{
    const QString cifrada = Dados->Crypt(T("C"), T("abcd efgh ijkl mnop"));
    // If Crypt returned its input, the password check below would pass without proving that the
    // stored value is decrypted.
    ASSERT_NE(cifrada, T("abcd efgh ijkl mnop"));
    // A decoy: reading without regard to the current company could pick up this host and port.
    teste::Executar(direto, T("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, "
                              "EMAILSSL, EMAILTLS) values (2, 'smtp.outra.com', '25', 'outra@x.com', NULL, 'N', 'N')"));
    // Blanks surround the host, port and user, and both boxes are ticked, one in lower case, so
    // port 587 has to settle the mode.
    teste::Executar(direto, T("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, "
                              "EMAILSSL, EMAILTLS) values (1, ' smtp.loja.com ', ' 587 ', ' Loja@Loja.com ', '%1', "
                              "'s', 'S')")
                                .arg(cifrada));
    TConfigSMTP c;
    LerConfigSMTP(c);
    EXPECT_EQ(c.Host, T("smtp.loja.com"));
    EXPECT_EQ(c.Porta, T("587"));
    EXPECT_EQ(c.Usuario, T("loja@loja.com"));
    // Two steps show here: the column is decrypted, then the four groups are joined as an
    // application password.
    EXPECT_EQ(c.Senha, T("abcdefghijklmnop"));
    EXPECT_EQ(c.Modo, msSTARTTLS);

    // A change holds at the next call, without a restart.
    teste::Executar(direto, T("update VENDAS_PARAMETROS set EMAILTLS = 'N', EMAILPORTA = '465' where EMPRESA = 1"));
    // With EMAILTLS off, the 's' left in EMAILSSL gives SSL by itself.
    LerConfigSMTP(c);
    EXPECT_EQ(c.Modo, msSSL);
    EXPECT_EQ(c.Porta, T("465"));
}

TEST_F(ConfigDaEmpresa, SemLinhaORegistroFicaVazioEOEnvioFalhaTraduzido)
{
    // Starts out full of junk, so the empty fields below prove that LerConfigSMTP clears the
    // record when the company has no row, rather than leaving old values in it.
    TConfigSMTP c{T("lixo"), T("1"), T("lixo"), T("lixo"), msSSL};
    LerConfigSMTP(c);
    EXPECT_TRUE(c.Host.isEmpty());
    EXPECT_TRUE(c.Senha.isEmpty());
    EXPECT_EQ(c.Modo, msNenhum);

    TKvMail m;
    // ConfigurarKvMail must overwrite this host with the empty one. If it stayed, Send would not
    // fail for lack of a server and the hint would differ.
    m.Host = T("algum");
    ConfigurarKvMail(m);
    m.AddAddress(T("cliente@exemplo.com"));
    QString falha;
    try {
        m.Send();
    } catch (const std::exception& e) {
        falha = MensagemDaExcecao(e);
    }
    // If Send did not throw, falha would still be empty, its translation too, and this check would
    // fail.
    EXPECT_TRUE(TraduzirErroSMTP(falha).startsWith(T("O servidor SMTP nao esta preenchido"))) << qPrintable(falha);
}

} // namespace
