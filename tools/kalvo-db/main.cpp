// kalvo-db: builds a store database from db/ (the starting tables, the migration book and,
// on request, the demo store), recording the migrations as applied.

#include "CifradorConexao.h"
#include "CriadorBanco.h"

#include "base/Excecoes.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace kalvo;

namespace {
int uso(QTextStream& err)
{
    err << "uso: kalvo-db create [--recreate] [--demo] [--livro ARQUIVO] [--user U] [--password S] BANCO\n"
           "  BANCO: caminho (motor embutido) ou host/porta:caminho num servidor.\n"
           "  Num servidor, usuario e senha tambem vem de KALVO_FB_USER e KALVO_FB_PASSWORD.\n"
           "uso: kalvo-db conexao --banco B [--servidor H] [--porta N] [--usuario U] [--id ID] [--novo]\n"
           "                      [--publicar BANCO] PASTA\n"
           "  Grava PASTA/Conexao.dat (ou Conexao.novo com --novo) cifrado com a chave de PASTA/Instalacao.ini,\n"
           "  que e criado com chaves novas quando falta. A senha da conexao vem de KALVO_CONEXAO_SENHA.\n"
           "  --publicar grava o mesmo arquivo em CONEXAO_LOJA do banco (situacao V, ou P com --novo).\n";
    return 2;
}

int conexao(QStringList args, QTextStream& err)
{
    OpcoesConexao o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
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
    o.senha = qEnvironmentVariable("KALVO_CONEXAO_SENHA");
    try {
        err << "kalvo-db: " << GravarConexaoDaLoja(o) << "\n";
    } catch (const Exception& e) {
        err << "kalvo-db: " << e.mensagem() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const QString comando = args.isEmpty() ? QString() : args.takeFirst();
    if (comando == QLatin1String("conexao"))
        return conexao(args, err);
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
    if (o.alvo.isEmpty())
        return uso(err);
    try {
        CriarBanco(o);
    } catch (const Exception& e) {
        err << "kalvo-db: " << e.mensagem() << "\n";
        return 1;
    }
    return 0;
}
