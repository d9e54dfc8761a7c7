/*
 * Turns the e-mail columns stored for a company into settings for the mail component, and turns
 * raw send failures into hints for the operator. ConfigurarKvMail runs the whole path:
 * LerConfigSMTP reads the row and unscrambles the password, ConfigDasColunas cleans the values and
 * settles the security mode, and AplicarConfigSMTP copies the result to the component. Without a
 * row the record stays empty and is still applied, so Completa is the test for usable settings.
 * TraduzirErroSMTP stands apart from that path and works only on the failure text and the table of
 * hints.
 */
#include "admin/email/uEmailSMTP.h"

#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/mail/KvMail.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <link.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Email");

QString Qs(const char* s)
{
    return QString::fromUtf8(s);
}

// The hints: the first row with a pattern found in the lower-cased failure gives its text;
// a row whose patterns must all be there says so. "%1" takes the loaded TLS libraries.
struct LinhaDica {
    // Written in lower case, because the failure text is lower-cased before the search.
    std::vector<const char*> padroes;
    bool todos;
    const char* dica;
};
// The order matters, since the first matching row wins. "SSL routines::wrong version number" also
// fits the last row, the general one, so specific rows must stay above it.
const LinhaDica kDicas[] = {
    {{"wrong version number"},
     false,
     "A porta e o tipo de seguranca nao combinam: o servidor respondeu em texto puro onde o sistema abriu conexao "
     "criptografada.\r\n"
     "Porta 465 usa \"SSL na conexao\"; porta 587 usa \"STARTTLS\".\r\n"
     "Ajuste em Configuracoes > Central de Configuracoes > Sistema > E-mail. Nao e senha."},
    {{"5.7.8", "username and password not accepted", "authentication failed", "auth failed"},
     false,
     "O servidor recusou o usuario ou a senha.\r\n"
     "No Gmail a senha da conta NAO funciona: e preciso ativar a verificacao em duas etapas e gerar uma senha de "
     "aplicativo de 16 letras."},
    {{"5.7.9", "application-specific password"},
     false,
     "O servidor exige senha de aplicativo. Gere uma no provedor e use no lugar da senha da conta."},
    {{"5.7.14", "please log in"},
     false,
     "O provedor bloqueou o acesso e pede confirmacao de identidade. Entre no webmail da conta, libere o acesso e "
     "tente de novo."},
    {{"10060", "timed out"},
     false,
     "O servidor nao respondeu no tempo esperado: servidor ou porta errados, ou a saida esta bloqueada por firewall, "
     "antivirus ou pelo provedor."},
    {{"10061"}, false, "A conexao foi recusada nessa porta. Confira o campo Porta."},
    {{"11001", "host not found"},
     false,
     "O endereco do servidor SMTP nao foi encontrado. Confira o campo Servidor SMTP."},
    {{"certificate verify failed"},
     false,
     "O certificado do servidor nao pode ser validado. Confira a data e a hora da maquina e as bibliotecas do OpenSSL "
     "do sistema (%1)."},
    {{"unable to send mailfrom"},
     false,
     "O servidor recusou o remetente. O campo Usuario precisa ser o endereco completo da conta que envia."},
    {{"server not informed"},
     false,
     "O servidor SMTP nao esta preenchido em Configuracoes > Config. Fiscais > aba Email."},
    {{"ssl", "routines"},
     true,
     "Falha ao negociar a conexao segura. Confira a combinacao de porta e seguranca e as bibliotecas do OpenSSL (%1)."},
};

// Blanks and letter case are ignored; an empty column or any text other than S counts as not
// ticked.
bool Marcado(const QString& v)
{
    return v.trimmed().toUpper() == QLatin1String("S");
}

// A null column becomes an empty string, which the rest of the path treats as not filled in or not
// ticked.
QString Coluna(const db::Consulta& q, const char* nome)
{
    const db::Valor& v = q.campo(QString::fromLatin1(nome));
    return v.nulo() ? QString() : v.comoTexto();
}

// The roots the mail component trusts: Instalacao.ini [Email] ArquivoCA, empty for the system's.
QString ArquivoCADaInstalacao()
{
    // Joined without a separator, so this relies on PastaDoPrograma ending in one.
    const QString arquivo = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    return TIniFile(arquivo).ReadString(QStringLiteral("Email"), QStringLiteral("ArquivoCA")).trimmed();
}

// Callback of dl_iterate_phdr, called for each loaded object; dados is the list owned by
// BibliotecasSSLCarregadas. Returning 0 keeps the walk going, and any other value would stop it.
int Coletar(dl_phdr_info* info, size_t, void* dados)
{
    auto* nomes = static_cast<QStringList*>(dados);
    // The loader gives a path, so "/usr/lib/libssl.so.3" is cut to "libssl.so.3" before the
    // prefixes are compared.
    const QString nome = QFileInfo(QString::fromLocal8Bit(info->dlpi_name ? info->dlpi_name : "")).fileName();
    if ((nome.startsWith(QLatin1String("libssl.so")) || nome.startsWith(QLatin1String("libcrypto.so")))
        && !nomes->contains(nome))
        *nomes << nome;
    return 0;
}

} // namespace

// The mode is not looked at: settings without encryption can be complete too.
bool TConfigSMTP::Completa() const
{
    return !Host.trimmed().isEmpty() && !Porta.trimmed().isEmpty() && !Usuario.trimmed().isEmpty()
           && !Senha.trimmed().isEmpty();
}

QString TConfigSMTP::DescricaoModo() const
{
    switch (Modo) {
    case msSSL:
        return QStringLiteral("SSL/TLS implicito");
    case msSTARTTLS:
        return QStringLiteral("STARTTLS");
    case msNenhum:
        break;
    }
    return QStringLiteral("sem criptografia");
}

// Compares the port as it stands, so it counts on the trimming done by ConfigDasColunas; " 465"
// would not match.
bool TConfigSMTP::PortaBate() const
{
    switch (Modo) {
    case msSSL:
        return Porta == QLatin1String("465");
    case msSTARTTLS:
        return Porta != QLatin1String("465");
    case msNenhum:
        break;
    }
    return true;
}

QString TConfigSMTP::Resumo() const
{
    return QStringLiteral("host=%1 porta=%2 usuario=%3 seguranca=%4").arg(Host, Porta, Usuario, DescricaoModo());
}

// Any port but 465 gives STARTTLS, an empty one included.
TModoSMTP ModoPelaPorta(const QString& porta)
{
    return porta.trimmed() == QLatin1String("465") ? msSSL : msSTARTTLS;
}

QString NormalizarSenhaAplicativo(const QString& senha)
{
    const QString s = senha.trimmed();
    // Empty parts are kept, so two blanks in a row make a fifth group and the password is returned
    // only trimmed.
    const QStringList grupos = s.split(u' ');
    if (grupos.size() != 4)
        return s;
    for (const QString& g : grupos) {
        if (g.size() != 4)
            return s;
        for (QChar c : g)
            if (!c.isLetter() && c.category() != QChar::Number_DecimalDigit)
                return s;
    }
    // Reached only when all four groups pass: "abcd efgh ijkl mnop" becomes "abcdefghijklmnop".
    return grupos.join(QString());
}

TConfigSMTP ConfigDasColunas(const QString& host, const QString& porta, const QString& usuario, const QString& senha,
                             const QString& ssl, const QString& tls)
{
    TConfigSMTP c;
    c.Host = host.trimmed();
    c.Porta = porta.trimmed();
    c.Usuario = usuario.trimmed().toLower();
    c.Senha = NormalizarSenhaAplicativo(senha);
    const bool comSSL = Marcado(ssl);
    const bool comTLS = Marcado(tls);
    // Both boxes ticked cannot be honoured together, so the port decides: 465 gives msSSL, 587
    // gives msSTARTTLS. With neither ticked the mode keeps its default, msNenhum.
    if (comSSL && comTLS) {
        c.Modo = ModoPelaPorta(c.Porta);
        LogAviso(kArea, QStringLiteral("config incoerente"),
                 QStringLiteral("SSL e TLS marcados juntos; assumido ") + c.DescricaoModo()
                     + QStringLiteral(" pela porta ") + c.Porta);
    } else if (comSSL) {
        c.Modo = msSSL;
    } else if (comTLS) {
        c.Modo = msSTARTTLS;
    }
    return c;
}

void LerConfigSMTP(TConfigSMTP& config)
{
    // Cleared first, so an early return or a database error never leaves the caller with the
    // values of an earlier read.
    config = TConfigSMTP();
    if (!Dados)
        return;
    auto& empresa = Dados->qryEmpresa();
    // The company dataset is used when it is open and has a row; otherwise the code comes from
    // idEmpresa.
    const QVariant codigo = empresa.ativo() && !empresa.vazio()
                                ? empresa.campo(QStringLiteral("CODIGO")).valor().comoVariant()
                                : QVariant(Dados->idEmpresa);
    // Has to come before the query, which is built on that read transaction.
    Dados->GarantirTransacaoLeitura();
    db::Consulta q(Dados->TransacaoLeitura(),
                   QStringLiteral("SELECT EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, EMAILSSL, EMAILTLS FROM "
                                  "VENDAS_PARAMETROS WHERE EMPRESA = :EMP"));
    q.param(QStringLiteral("EMP"), codigo);
    q.executar();
    if (q.eof())
        return;
    const QString cifrada = Coluna(q, "EMAILSENHA");
    // An empty password skips Crypt and stays empty, so Completa reports the settings as
    // incomplete.
    const QString senha = cifrada.isEmpty() ? QString() : Dados->Crypt(QStringLiteral("D"), cifrada);
    config = ConfigDasColunas(Coluna(q, "EMAILHOST"), Coluna(q, "EMAILPORTA"), Coluna(q, "EMAILUSER"), senha,
                              Coluna(q, "EMAILSSL"), Coluna(q, "EMAILTLS"));
}

void AplicarConfigSMTP(TKvMail& mail, const TConfigSMTP& config)
{
    mail.Host = config.Host;
    mail.Port = config.Porta;
    mail.Username = config.Usuario;
    // The account name doubles as the sender, so it has to be a full e-mail address.
    mail.From = config.Usuario;
    mail.Password = config.Senha;
    // The two flags come from one mode, so at most one is true; msNenhum turns both off.
    mail.SetSSL = config.Modo == msSSL;
    mail.SetTLS = config.Modo == msSTARTTLS;
    mail.Attempts = 1;
    mail.TimeOut = 30000;
    mail.ArquivoCA = ArquivoCADaInstalacao();
    LogPasso(kArea, QStringLiteral("configurado"), config.Resumo());
    // Only a warning: the settings stay applied and the send is not stopped.
    if (!config.PortaBate())
        LogAviso(kArea, QStringLiteral("porta x seguranca"),
                 config.Resumo() + QStringLiteral(" | combinacao improvavel, tende a falhar no handshake"));
}

// The settings are read before the component is touched, so a database error leaves mail as it
// was.
void ConfigurarKvMail(TKvMail& mail)
{
    TConfigSMTP c;
    LerConfigSMTP(c);
    AplicarConfigSMTP(mail, c);
}

QString TraduzirErroSMTP(const QString& erro)
{
    const QString texto = erro.toLower();
    for (const LinhaDica& l : kDicas) {
        // Starts true when all patterns are required and false when one is enough, so the loop can
        // combine the results with "and" or "or".
        bool achou = l.todos;
        for (const char* p : l.padroes) {
            const bool tem = texto.contains(QLatin1String(p));
            achou = l.todos ? achou && tem : achou || tem;
        }
        if (achou) {
            const QString dica = Qs(l.dica);
            // The list of libraries is gathered only for hints with the placeholder; arg on a text
            // without one would make Qt log a warning.
            return dica.contains(QLatin1String("%1")) ? dica.arg(BibliotecasSSLCarregadas()) : dica;
        }
    }
    return {};
}

QString BibliotecasSSLCarregadas()
{
    QStringList nomes;
    // Sees only what is loaded at this moment; a TLS library opened later appears in later calls.
    dl_iterate_phdr(&Coletar, &nomes);
    return nomes.isEmpty() ? QStringLiteral("nenhuma") : nomes.join(QStringLiteral(" + "));
}

} // namespace kalvo
