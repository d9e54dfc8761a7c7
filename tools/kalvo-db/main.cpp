// kalvo-db: builds a store database from db/ (the starting tables, the migration book and,
// on request, the demo store), recording the migrations as applied. What a command produces goes
// to standard output; messages go to standard error, so the output can be captured as it is.

#include "CifradorConexao.h"
#include "CriadorBanco.h"
#include "FimPorSinal.h"

#include "base/Excecoes.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace kalvo;

namespace {
// Shared by the help command, which sends it to standard output with code 0, and by uso, which
// sends it to standard error with code 2. The exit codes it promises are the ones returned by
// executar and main, so change them together.
void textoDeUso(QTextStream& s)
{
    s << "uso: kalvo-db create [--recreate] [--demo] [--livro ARQUIVO] [--user U] [--password S] BANCO\n"
         "  BANCO: caminho (motor embutido) ou host/porta:caminho num servidor.\n"
         "  Num servidor, usuário e senha também vêm de KALVO_FB_USER e KALVO_FB_PASSWORD.\n"
         "uso: kalvo-db conexao --banco B [--servidor H] [--porta N] [--usuario U] [--id ID] [--novo]\n"
         "                      [--publicar BANCO] PASTA\n"
         "  Grava PASTA/Conexao.dat (ou Conexao.novo com --novo) cifrado com a chave de PASTA/Instalacao.ini,\n"
         "  que é criado com chaves novas quando falta. A senha da conexão vem de KALVO_CONEXAO_SENHA.\n"
         "  --publicar grava o mesmo arquivo em CONEXAO_LOJA do banco (situação V, ou P com --novo).\n"
         "  Mostra na saída padrão o que gravou.\n"
         "Mensagens vão para a saída de erro. Código de saída: 0 feito; 1 falhou (o banco incompleto que\n"
         "  o comando criou é apagado; num servidor, a mensagem diz o que ficou); 2 uso errado.\n"
         "  SIGINT (Ctrl+C), SIGTERM ou SIGHUP interrompem: o mesmo vale para o banco incompleto, e a\n"
         "  ferramenta termina por esse sinal (no shell, 128 + o número do sinal: 130, 143, 129).\n";
}

int uso(QTextStream& err)
{
    textoDeUso(err);
    return 2;
}

// Parses the whole command line before doing anything, so a usage error leaves the folder and the
// database untouched.
int conexao(QStringList args, QTextStream& out, QTextStream& err)
{
    OpcoesConexao o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i onto the value, so the loop does not read it again as an option. An option at
        // the end of the line gets an empty string: a final --banco leaves the bank empty and ends
        // in the usage message below.
        auto valor = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--banco")) o.banco = valor();
        else if (a == QLatin1String("--servidor")) o.servidor = valor();
        else if (a == QLatin1String("--porta")) o.porta = valor().toInt();
        else if (a == QLatin1String("--usuario")) o.usuario = valor();
        else if (a == QLatin1String("--id")) o.id = valor();
        else if (a == QLatin1String("--novo")) o.novo = true;
        else if (a == QLatin1String("--publicar")) o.publicar = valor();
        else if (a.startsWith(QLatin1String("--"))) return uso(err);
        else if (o.pasta.isEmpty()) o.pasta = a;
        else return uso(err);
    }
    if (o.pasta.isEmpty() || o.banco.isEmpty())
        return uso(err);
    // Read from the environment because command line arguments are visible to other users of the
    // computer.
    o.senha = qEnvironmentVariable("KALVO_CONEXAO_SENHA");
    out << GravarConexaoDaLoja(o) << "\n";
    return 0;
}

int executar(QStringList args, QTextStream& out, QTextStream& err)
{
    // takeFirst needs a non-empty list. With no arguments the command stays empty, matches nothing
    // below and ends in the usage message with code 2.
    const QString comando = args.isEmpty() ? QString() : args.takeFirst();
    if (comando == QLatin1String("--help") || comando == QLatin1String("-h")) {
        textoDeUso(out);
        return 0;
    }
    if (comando == QLatin1String("conexao"))
        return conexao(args, out, err);
    if (comando != QLatin1String("create"))
        return uso(err);

    OpcoesCriacao o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto valor = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--recreate")) o.recriar = true;
        else if (a == QLatin1String("--demo")) o.demo = true;
        else if (a == QLatin1String("--livro")) o.livro = valor();
        else if (a == QLatin1String("--user")) o.usuario = valor();
        else if (a == QLatin1String("--password")) o.senha = valor();
        else if (a.startsWith(QLatin1String("--"))) return uso(err);
        else if (o.alvo.isEmpty()) o.alvo = a;
        else return uso(err);
    }
    // An empty user or password is not an error: ParametrosDoAlvo then looks in the environment.
    if (o.alvo.isEmpty())
        return uso(err);
    // Prints nothing on success and throws on failure, so 0 is returned only after the database is
    // complete.
    CriarBanco(o);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Before the client library puts its own handlers on SIGINT and SIGTERM.
    ferramenta::InstalarFimPorSinal("kalvo-db");
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Stays 1 when executar throws, which gives the exit code for a failed command.
    int codigo = 1;
    try {
        codigo = executar(app.arguments().mid(1), out, err);
    } catch (const std::exception& e) {
        err << "kalvo-db: " << MensagemDaExcecao(e) << "\n";
    }
    // Two buffers stand before the real output: flush empties the stream's into stdout, and fflush
    // empties stdout's own. Without checking both, output lost to a full disk could still end with
    // code 0. A write failure replaces whatever code the command returned.
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) {
        err << "kalvo-db: não foi possível escrever na saída padrão.\n";
        return 1;
    }
    return codigo;
}
