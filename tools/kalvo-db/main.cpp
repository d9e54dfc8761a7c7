// kalvo-db: builds a store database from db/ (the starting tables, the migration book and,
// on request, the demo store), recording the migrations as applied.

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
           "  Num servidor, usuario e senha tambem vem de KALVO_FB_USER e KALVO_FB_PASSWORD.\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.takeFirst() != QLatin1String("create"))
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
