// Stands in for the synchroniser: holds its mutex, takes wake-ups and answers the requests of
// SYNC_LOCAL_ESTADO on the copy. Configured by marvesto_falso.ini in its folder:
//   [Copia] Porta, Banco, Senha  the copy's engine
//           Armar=1              answers "L" (armed) and "E" (back to mirror)
//           Drenar=1             uploads the pending queue (ESTADO 'P' -> 'O'); with [Servidor]
//                                set, the copy's rows go to the server first (SubidaFalsa.h) and a
//                                failed upload leaves the queue 'P' with its ERRO
//           Ouvir=<porta>        listens on that TCP port (an engine that comes up)
//           Motor=1              brings up a private Firebird server for the copy (the script in
//                                KALVO_FB_SCRIPT), sets its SYSDBA password to the copy's and
//                                writes its port in Banco.ini [COPIA] PORTA; stops it at the end
//   [Servidor] Host, Porta, Banco, Senha  the store's server the upload goes to
// It logs "iniciado" and "acordado" lines to marvesto_falso.log and ends after 120 s or when a
// file "parar" shows up.
#include "SubidaFalsa.h"
#include "base/IniFile.h"
#include "data/localmode/uMarvestoCliente.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/os/ObjetoNomeado.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo;

namespace {
void registrar(const QString& pasta, const QString& linha)
{
    QFile f(pasta + QStringLiteral("marvesto_falso.log"));
    if (f.open(QIODevice::Append))
        f.write((linha + u'\n').toUtf8());
}

int ouvir(int porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The copy's rows to the server, when there is a queue to drain and a server to drain it to.
// Gives the highest queue entry the upload covers: one written while it ran waits for the next
// round (-1: no upload, every pending entry drains as before).
qint64 subir(db::Conexao& c, db::Conexao* servidor, const db::ParametrosConexao& ps, const QString& pasta)
{
    if (!servidor || ps.banco.isEmpty())
        return -1;
    const db::Valor ultima = db::LerValor(c, QStringLiteral("select max(coalesce(SEQ, 0)) from SYNC_LOCAL_TX where ESTADO = 'P'"));
    if (ultima.nulo())
        return -1;
    if (!servidor->conectado())
        servidor->conectar(ps);
    const teste::TSubida r = teste::SubirDaCopia(c, *servidor);
    registrar(pasta, QStringLiteral("subida %1 linhas %2 contadores").arg(r.linhas).arg(r.contadores));
    return ultima.comoInteiro();
}

void atender(db::Conexao& c, const QString& pasta, bool armar, bool drenar, db::Conexao* servidor = nullptr,
             const db::ParametrosConexao& ps = {})
{
    qint64 ate = -1;
    if (drenar) {
        try {
            ate = subir(c, servidor, ps, pasta);
        } catch (const std::exception& e) {
            const QString erro = QString::fromUtf8(e.what()).left(500);
            registrar(pasta, QStringLiteral("erro subida ") + erro);
            if (servidor)
                servidor->desconectar();
            db::Transacao te(c, db::OpcoesTransacao::Gravacao());
            te.iniciar();
            db::Consulta u(te, QStringLiteral("update SYNC_LOCAL_TX set ERRO = :E where ESTADO = 'P'"));
            u.param(QStringLiteral("E"), erro);
            u.executar();
            te.commit();
            drenar = false;
        }
    }
    db::Transacao tr(c, db::OpcoesTransacao::Gravacao());
    tr.iniciar();
    if (armar) {
        db::Consulta q(tr, QStringLiteral("select PEDIDO, PEDIDO_POR from SYNC_LOCAL_ESTADO where ID = 1"));
        q.executar();
        const QString pedido = q.vazia() ? QString() : q.campo(0).comoTexto().trimmed();
        const QString por = q.vazia() ? QString() : q.campo(1).comoTexto().trimmed();
        if (pedido == QLatin1String("L") || pedido == QLatin1String("E")) {
            const QString estado = pedido == QLatin1String("L") ? QStringLiteral("L") : QStringLiteral("E");
            db::Consulta u(tr, QStringLiteral("update SYNC_LOCAL_ESTADO set ESTADO = :E, PEDIDO = null where ID = 1"));
            u.param(QStringLiteral("E"), estado);
            u.executar();
            TIniFile ini(pasta + QStringLiteral("Copia/copia.ini"));
            ini.WriteString(QStringLiteral("ModoLocal"), QStringLiteral("ESTADO"), pedido == QLatin1String("L") ? estado : QString());
            ini.WriteString(QStringLiteral("ModoLocal"), QStringLiteral("PROGRAMA"), pedido == QLatin1String("L") ? por : QString());
            registrar(pasta, QStringLiteral("pedido ") + pedido);
        }
    }
    if (drenar) {
        db::Consulta u(tr, QStringLiteral("update SYNC_LOCAL_TX set ESTADO = 'O', ERRO = null where ESTADO = 'P' and "
                                          "(cast(:ATE as bigint) < 0 or coalesce(SEQ, 0) <= cast(:ATE as bigint))"));
        u.param(QStringLiteral("ATE"), ate);
        u.executar();
    }
    tr.commit();
}
} // namespace

// The copy's own engine, as the synchroniser serves it: the program only knocks on its port.
QString subirMotor(const QString& pasta, db::ParametrosConexao& p)
{
    QProcess script;
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("KALVO_FB_SCRIPT"), QStringLiteral("start")});
    script.waitForFinished(60000);
    const QString raiz = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed().split(u'\n').last().trimmed();
    QString senha;
    int porta = 0;
    QFile env(raiz + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly)) {
        registrar(pasta, QStringLiteral("erro motor nao subiu"));
        return {};
    }
    for (const QByteArray& linha : env.readAll().split('\n')) {
        const QString l = QString::fromUtf8(linha).trimmed().remove(QStringLiteral("export "));
        if (l.startsWith(QLatin1String("KALVO_FB_PORT=")))
            porta = l.mid(14).toInt();
        else if (l.startsWith(QLatin1String("KALVO_FB_PASSWORD=")))
            senha = l.mid(18);
    }
    p.porta = porta;
    p.banco = pasta + QStringLiteral("Copia/COPIA.FDB");
    p.senha = SenhaDaCopiaPelaPasta(pasta);
    try {
        db::ParametrosConexao inicial = p;
        inicial.senha = senha;
        db::Conexao c;
        c.conectar(inicial);
        c.executarImediato(QStringLiteral("alter user SYSDBA password '%1'").arg(p.senha));
        c.desconectar();
    } catch (const std::exception& e) {
        registrar(pasta, QStringLiteral("erro senha do motor: ") + QString::fromUtf8(e.what()));
    }
    TIniFile(pasta + QStringLiteral("Banco.ini")).WriteInteger(QStringLiteral("COPIA"), QStringLiteral("PORTA"), porta);
    registrar(pasta, QStringLiteral("motor %1").arg(porta));
    return raiz;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString pasta = QCoreApplication::applicationDirPath() + u'/';
    TObjetoNomeado mutex, evento;
    if (!mutex.Criar(NomeDoMutexDoMarvesto(pasta)))
        return 0;
    evento.Criar(NomeDoEventoDoMarvesto(pasta));
    registrar(pasta, QStringLiteral("iniciado %1").arg(::getpid()));

    const TIniFile cfg(pasta + QStringLiteral("marvesto_falso.ini"));
    const bool armar = cfg.ReadBool(QStringLiteral("Copia"), QStringLiteral("Armar"), false);
    const bool drenar = cfg.ReadBool(QStringLiteral("Copia"), QStringLiteral("Drenar"), false);
    const int porta = cfg.ReadInteger(QStringLiteral("Copia"), QStringLiteral("Ouvir"), 0);
    const int ouvinte = porta > 0 ? ouvir(porta) : -1;
    db::ParametrosConexao p;
    p.servidor = QStringLiteral("127.0.0.1");
    p.porta = cfg.ReadInteger(QStringLiteral("Copia"), QStringLiteral("Porta"), 0);
    p.banco = cfg.ReadString(QStringLiteral("Copia"), QStringLiteral("Banco"));
    p.senha = cfg.ReadStringComoEscrito(QStringLiteral("Copia"), QStringLiteral("Senha"));
    db::ParametrosConexao ps;
    ps.servidor = cfg.ReadString(QStringLiteral("Servidor"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    ps.porta = cfg.ReadInteger(QStringLiteral("Servidor"), QStringLiteral("Porta"), 0);
    ps.banco = cfg.ReadString(QStringLiteral("Servidor"), QStringLiteral("Banco"));
    ps.senha = cfg.ReadStringComoEscrito(QStringLiteral("Servidor"), QStringLiteral("Senha"));
    db::Conexao c, servidor;
    QString raiz;
    if (cfg.ReadBool(QStringLiteral("Copia"), QStringLiteral("Motor"), false))
        raiz = subirMotor(pasta, p);

    QElapsedTimer vida;
    vida.start();
    while (vida.elapsed() < 120000 && !QFileInfo::exists(pasta + QStringLiteral("parar"))) {
        if (evento.EsperarSinal(50))
            registrar(pasta, QStringLiteral("acordado"));
        if ((armar || drenar) && !p.banco.isEmpty()) {
            try {
                if (!c.conectado())
                    c.conectar(p);
                atender(c, pasta, armar, drenar, &servidor, ps);
            } catch (const std::exception& e) {
                registrar(pasta, QStringLiteral("erro ") + QString::fromUtf8(e.what()));
                c.desconectar();
            }
        }
    }
    if (ouvinte >= 0)
        ::close(ouvinte);
    c.desconectar();
    servidor.desconectar();
    if (!raiz.isEmpty())
        QProcess::execute(QStringLiteral("bash"), {qEnvironmentVariable("KALVO_FB_SCRIPT"), QStringLiteral("stop"), raiz});
    return 0;
}
