/*
 * Chooses at start-up between the server and this computer's database copy, then gets the copy
 * ready to sell on. The decision is kept in the shared state behind est(), which the later steps
 * read, so DecidirNaAbertura has to run before Armar and ConferirServidorNaAbertura. The latter
 * can undo the decision when the server answers and nothing is left to upload. Long waits are
 * polling loops with a fixed limit: they look at the port, the copy's state or its queue and show
 * the elapsed seconds. Most failures end as a false result with a log line or a text in motivo,
 * not as an exception.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Computador.h"
#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uConfigConexao.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/localmode/uReservaChaves.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/os/ObjetoNomeado.h"
#include "log/uLogOperacao.h"

#include <QDir>

namespace kalvo {

using namespace modolocal;

namespace {

const QString kTextoVersao = QStringLiteral("O Marvesto deste computador ainda não leva de volta ao servidor o que o caixa "
                                            "vende sem ele. Até ele levar, o caixa espera o servidor voltar.");
// Used only in the log text. The checks in Armar and PodeVenderNaCopia compare with 1 on their
// own, so a new minimum version has to be changed in all three places.
constexpr int kVersaoExigida = 2;

QString dataHora(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm")); }
// The single quotes make Qt copy the word as it is; without them its s would be read as the
// seconds field.
QString dataHoraAs(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy 'às' hh:mm")); }

// Leaves %1 open for the caller, which fills in the elapsed seconds on each round of its wait.
QString textoPreparando() { return est().papel == QLatin1String("Q") ? QStringLiteral("Preparando o sistema... (%1 s)")
                                                                     : QStringLiteral("Preparando o caixa... (%1 s)"); }

// The other program is detected by its named lock alone, so both programs must build the same
// name.
bool tarvelaAberto() { return ObjetoNomeadoExiste(TModoLocal::NomeDaTravaDoTarvela()); }

// Waits for a fresh copy while the server answers: the synchroniser refreshes it.
bool esperarCopiaEmDia(const TAoEsperarCopia& progresso, const QDateTime& quando)
{
    // Any exception ends as false, which sends autorizarCopiaVelha on to the supervisor instead of
    // stopping the opening.
    try {
        TConfigConexao c;
        if (!LerConfigConexaoVigente(c))
            return false;
        // A knock first spares the user a 30-second wait for a refresh that cannot come. Only an
        // answer recognised as the database counts, and a port of 0 or less falls back to the
        // Firebird default.
        if (BaterNaPorta(c.Servidor, c.Porta > 0 ? c.Porta : kPortaPadraoFirebird, 2000) != mqBanco) {
            LogInfo(kArea, QStringLiteral("copia velha"), QStringLiteral("o servidor nao responde na rede: o supervisor e pedido na hora"));
            return false;
        }
        LogPasso(kArea, QStringLiteral("copia velha"),
                 QStringLiteral("a copia recebeu o servidor pela ultima vez em %1 e o servidor responde: esperando o Marvesto "
                                "atualiza-la")
                     .arg(dataHora(quando)));
        const QString pasta = PastaDoPrograma();
        IniciarMarvesto(pasta, QStringLiteral("aberto para atualizar a copia velha"));
        const qint64 inicio = relogio();
        const QString texto = est().permanente ? QStringLiteral("Atualizando o caixa... (%1 s)")
                                               : QStringLiteral("Atualizando a cópia deste computador com o servidor... (%1 s)");
        // Each round wakes the synchroniser, pauses 500 ms and reads the age again. The limit is
        // tested at the top, so the last round may end a little after 30 s.
        for (;;) {
            const qint64 passou = relogio() - inicio;
            if (passou >= 30000)
                break;
            AcordarMarvesto(pasta);
            mostrar(progresso, texto.arg(passou / 1000));
            TModoLocal::Esperar(500);
            const double idade = TModoLocal::IdadeDaCopia();
            // The lower bound matters: -1 means the age is not known and must not pass for a
            // refreshed copy. A copy that was 30 h old and has just been refreshed reads close to
            // 0 and ends the wait.
            if (idade >= 0 && idade <= 24) {
                LogInfo(kArea, QStringLiteral("copia velha"),
                        QStringLiteral("o Marvesto pos a copia em dia em %1 ms: entra sem o supervisor").arg(relogio() - inicio));
                return true;
            }
        }
        LogAviso(kArea, QStringLiteral("copia velha"), QStringLiteral("a copia nao recebeu o servidor em %1 s com ele respondendo").arg(30));
        return false;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("copia velha com o servidor no ar"), DetalheDaExcecao(e));
        return false;
    }
}

// Returns true when the copy may be used at its present age. The cases that need no supervisor
// come first, then a wait for a refresh, and the question is asked only when that wait fails.
// motivo is filled only on refusal.
bool autorizarCopiaVelha(const TAoEsperarCopia& progresso, QString& motivo)
{
    auto& e = est();
    QDateTime quando;
    const double idade = TModoLocal::IdadeDaCopia(&quando);
    // An unknown age (-1) passes without a question, and so does exactly 24 h; 24.1 h goes on to
    // the checks below.
    if (idade < 0 || idade <= 24)
        return true;
    const QString idadeTxt = QString::number(idade, 'f', 0);
    // A consultation computer does not sell on the copy, so old data is only logged.
    if (TModoLocal::ConsultaNaCopia()) {
        LogAviso(kArea, QStringLiteral("copia velha"),
                 QStringLiteral("a consulta abre na copia que recebeu o servidor pela ultima vez em %1 (%2 h)").arg(dataHora(quando), idadeTxt));
        return true;
    }
    // With no supervisor callback bound there is nobody to ask, and the opening goes on.
    if (!e.supervisor)
        return true;
    // When the copy's structure is behind this executable, a later check decides what happens, so
    // a supervisor's approval here would settle nothing. An unbound counter is taken as 0
    // migrations.
    const int faltam = e.migracoes ? e.migracoes() : 0;
    if (faltam > 0) {
        LogAviso(kArea, QStringLiteral("copia velha"),
                 QStringLiteral("a copia que recebeu o servidor pela ultima vez em %1 (%2 h) esta %3 migracao(oes) atras deste "
                                "executavel: sem o supervisor, quem decide e a conferencia do livro (CopiaDesatualizada)")
                     .arg(dataHora(quando), idadeTxt)
                     .arg(faltam));
        return true;
    }
    if (esperarCopiaEmDia(progresso, quando))
        return true;
    // The empty text closes the wait pop-up before the supervisor's question appears.
    mostrar(progresso, QString());
    LogAviso(kArea, QStringLiteral("copia velha"),
             QStringLiteral("a copia recebeu o servidor pela ultima vez em %1 (%2 h): pede o supervisor%3")
                 .arg(dataHora(quando), idadeTxt,
                      e.permanente ? QStringLiteral(" (caixa sempre na copia, na abertura)") : QString()));
    const QString pedido = e.permanente
        ? QStringLiteral("Este caixa está sem receber o servidor desde %1: preços, estoque e clientes são os daquele dia.")
              .arg(dataHoraAs(quando))
        : QStringLiteral("Vender sem o servidor pela cópia deste computador, que recebeu o servidor pela última vez em %1: "
                         "preços, estoque e clientes são os daquele dia.")
              .arg(dataHoraAs(quando));
    if (e.supervisor(pedido))
        return true;
    motivo = e.permanente ? QStringLiteral("Este caixa está há mais de 24 horas sem receber o servidor, e vender assim pede o "
                                           "supervisor.")
                          : QStringLiteral("A cópia deste computador está há mais de 24 horas sem receber o servidor, e vender "
                                           "por ela pede o supervisor.");
    LogAviso(kArea, QStringLiteral("modo local recusado"), QStringLiteral("copia velha sem a autorizacao do supervisor"));
    return false;
}

} // namespace

void TModoLocal::ConferirTarvela()
{
    if (!tarvelaAberto())
        return;
    LogAviso(kArea, QStringLiteral("caixa na copia"),
             QStringLiteral("o Kalvo do Tarvela deste computador esta aberto: este Kalvo nao abre (os dois venderiam juntos aqui)"));
    mostrarAviso(QStringLiteral("Caixa aberto no Tarvela"),
                 QStringLiteral("O Kalvo do Tarvela está aberto neste computador. Os dois venderiam juntos aqui, com a mesma "
                                "numeração de NFC-e (e, com o mesmo usuário, no mesmo caixa).")
                     + kDuasLinhas + QStringLiteral("Feche o Kalvo no Tarvela (Esc > Sair do Kalvo) e abra este de novo."));
    // In the program this call does not return. A replacement set by a test may return, and then
    // DecidirNaAbertura carries on and gives its normal result.
    terminar(0);
}

// Returns true when the program is to open on the copy. The flags are cleared first because
// decidir only ever turns them on.
bool TModoLocal::DecidirNaAbertura()
{
    auto& e = est();
    e.naCopia = e.armada = e.permanente = false;
    try {
        decidir();
    } catch (const std::exception& x) {
        // An unreadable copia.ini: the program opens on the server as if there were no copy.
        LogErro(kArea, QStringLiteral("decidir a abertura na copia"), DetalheDaExcecao(x));
        // decidir may have set flags before it threw, for example when reading the role after
        // choosing the side, so flags, role and profile all go back to the server's values
        // together.
        e.naCopia = e.armada = e.permanente = false;
        e.papel.clear();
        AplicarPerfilLocal(0);
        return false;
    }
    // Runs after the try block and only for the copy: two programs selling on the same copy would
    // share numbering, while an opening on the server skips this check.
    if (e.naCopia)
        ConferirTarvela();
    return e.naCopia;
}

// Takes the first case that holds: a permanent cash register, the "local" switch, then a copy
// still armed for this program. The "servidor" switch, or local mode not enabled, skips all three
// and leaves the program on the server.
void TModoLocal::decidir()
{
    auto& e = est();
    if (e.habilitado && !TemChave(QStringLiteral("servidor"))) {
        const bool fdb = temCopiaFdb();
        const QString perfil = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PERFIL"));
        // All four conditions are needed: the copy's file exists, its role is C, its state is OK
        // and it was built with profile 0. An empty PERFIL is accepted as profile 0, the same rule
        // PodeVenderNaCopia uses.
        const bool caixaPermanente = fdb
            && LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).compare(u"C", Qt::CaseInsensitive) == 0
            && LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("ESTADO")).compare(u"OK", Qt::CaseInsensitive) == 0
            && (perfil.isEmpty() || perfil.compare(NomeDoPerfil(0), Qt::CaseInsensitive) == 0);
        if (caixaPermanente) {
            e.naCopia = e.permanente = true;
            LogInfo(kArea, QStringLiteral("caixa na copia"),
                    QStringLiteral("o Kalvo deste computador vende sempre pela copia; o servidor e so para sincronizar"));
        } else if (TemChave(QStringLiteral("local"))) {
            // armada stays false here, so ConferirServidorNaAbertura returns at once and the
            // relaunched program stays on the copy. The file is not checked in this case either.
            e.naCopia = true;
        } else if (fdb && LerCopiaIni(QStringLiteral("ModoLocal"), QStringLiteral("ESTADO")).compare(u"L", Qt::CaseInsensitive) == 0
                   && LerCopiaIni(QStringLiteral("ModoLocal"), QStringLiteral("PROGRAMA")).compare(nomeDoExecutavel(), Qt::CaseInsensitive) == 0) {
            // PROGRAMA has to match this executable's name, so a copy armed by another program
            // does not pull this one onto it. armada is what later triggers the check of the
            // server.
            e.naCopia = e.armada = true;
            LogAviso(kArea, QStringLiteral("modo local"),
                     QStringLiteral("a copia deste computador segue armada a pedido deste programa: o servidor e conferido "
                                    "antes de abrir nela"));
        }
    }
    if (e.naCopia) {
        e.papel = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).toUpper();
        AplicarPerfilLocal(EhPapelConsulta(e.papel) ? 1 : 0);
        // The lock lives in the shared state and is held until the program leaves the copy. Criado
        // keeps a second decision from creating it again, and a failure is logged without stopping
        // the opening.
        if (!e.travaCopia.Criado() && !e.travaCopia.Criar(NomeDaTravaDaCopia()))
            LogAviso(kArea, QStringLiteral("caixa na copia"), QStringLiteral("a trava do Kalvo na copia nao foi criada: ") + e.travaCopia.Erro());
    }
}

void TModoLocal::ParametrosDaCopia(QStringList& p)
{
    DefinirParametro(p, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    DefinirParametro(p, QStringLiteral("Port"), QString::number(PortaDaCopia()));
    // The file name is appended directly, so PastaDaCopia must return a path that ends in a
    // separator.
    DefinirParametro(p, QStringLiteral("Database"), PastaDaCopia() + QStringLiteral("COPIA.FDB"));
    DefinirParametro(p, QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    DefinirParametro(p, QStringLiteral("Password"), SenhaDaCopiaPelaPasta(PastaDoPrograma()));
}

// Returns true as soon as the copy's engine answers on its local port. If it is down, the
// synchroniser is started, since that program brings the engine up, and the port is polled for
// about 20 s.
bool TModoLocal::SubirMotorDaCopia(const TAoEsperarCopia& progresso)
{
    try {
        const QString host = QStringLiteral("127.0.0.1");
        if (BaterNaPorta(host, PortaDaCopia(), 500) == mqBanco)
            return true;
        LogPasso(kArea, QStringLiteral("motor da copia"), QStringLiteral("nao respondeu: abrindo o Marvesto"));
        // The result is not examined: the port answering is the proof of success, and a failed
        // start simply runs into the time limit.
        IniciarMarvesto(PastaDoPrograma(), QStringLiteral("aberto para o caixa trabalhar na copia"));
        const qint64 inicio = relogio();
        while (relogio() - inicio < 20000) {
            Esperar(500);
            mostrar(progresso, textoPreparando().arg((relogio() - inicio) / 1000));
            // Read again: the synchroniser writes the port when it brings the engine up.
            if (BaterNaPorta(host, PortaDaCopia(), 500) == mqBanco) {
                LogInfo(kArea, QStringLiteral("motor da copia"), QStringLiteral("de pe em %1 ms").arg(relogio() - inicio));
                return true;
            }
        }
        LogErro(kArea, QStringLiteral("motor da copia"), QStringLiteral("nao subiu em %1 s").arg(20));
        return false;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("motor da copia"), DetalheDaExcecao(e));
        return false;
    }
}

// Asks the synchroniser to arm the copy and waits for state L, which means the copy can take
// sales. On false, motivo holds the text for the user.
bool TModoLocal::Armar(db::Conexao& copia, const TAoEsperarCopia& progresso, QString& motivo)
{
    auto& e = est();
    try {
        // The shared state keeps a plain pointer and takes no ownership, so the caller's
        // connection must outlive every later use of it.
        e.copia = &copia;
        if (CopiaDeConsulta()) {
            // The key service keeps this same pointer, and keys drawn later go through it, so the
            // connection has to stay alive for as long as the service is registered.
            db::Conexao* c = &copia;
            RegistrarServicoDeChaves([c](const QString& tabela) { return ProximaChaveReservada(c, tabela); });
        }
        QString estado;
        int versao = 0;
        LerEstadoDaCopia(copia, estado, versao);
        // Versions 0 and 1 are refused before any request is written, because a synchroniser that
        // cannot upload the sales would leave them stranded on this computer.
        if (versao <= 1) {
            motivo = kTextoVersao;
            LogAviso(kArea, QStringLiteral("modo local recusado"),
                     QStringLiteral("a copia e da versao %1 do modo local, e este programa exige a %2").arg(versao).arg(kVersaoExigida));
            return false;
        }
        if (estado == QLatin1String("L")) {
            // A permanent cash register can find its copy armed at each opening, so the age is
            // checked here too. For the others, an armed copy goes on without asking again.
            if (e.permanente && !autorizarCopiaVelha(progresso, motivo))
                return false;
            LogInfo(kArea, QStringLiteral("copia ja armada"), QStringLiteral("o caixa segue vendendo por ela"));
            return true;
        }
        // Authorisation comes before the request, so a refusal leaves the copy's state as it was.
        if (!autorizarCopiaVelha(progresso, motivo))
            return false;
        // This only records the request. The synchroniser does the work, so it is woken next and
        // the loop below waits for the state to change.
        PedirAoMarvesto(copia, QStringLiteral("L"));
        LogAviso(kArea, QStringLiteral("modo local pedido"), nomeDoExecutavel() + QStringLiteral(" pediu a copia armada"));
        const QString pasta = PastaDoPrograma();
        AcordarMarvesto(pasta);
        // The text is filled in two stages. This arg call replaces %1 with the kind of use and %2
        // with a literal "%1", both in one pass, so the new mark survives. The loop then fills it:
        // after 3200 ms the text ends in "(3 s)".
        const QString texto = e.permanente ? textoPreparando()
                                           : QStringLiteral("Preparando a cópia deste %1 sem o servidor... (%2 s)")
                                                 .arg(ConsultaNaCopia() ? QStringLiteral("computador para consultar")
                                                                        : QStringLiteral("caixa para vender"),
                                                      QStringLiteral("%1"));
        const qint64 inicio = relogio();
        for (;;) {
            const qint64 passou = relogio() - inicio;
            mostrar(progresso, texto.arg(passou / 1000));
            LerEstadoDaCopia(copia, estado, versao);
            if (estado == QLatin1String("L")) {
                LogInfo(kArea, QStringLiteral("copia armada"), QStringLiteral("em %1 ms").arg(passou));
                return true;
            }
            // Tested after the state is read, so an arming that finishes during the last pause
            // still counts even when 45 s have passed.
            if (passou >= 45000)
                break;
            Esperar(300);
        }
        motivo = QStringLiteral("O Marvesto não preparou a cópia em %1 segundos. Confira se ele está aberto (o ícone ao lado "
                                "do relógio do Windows) e abra o caixa de novo.")
                     .arg(45);
        LogErro(kArea, QStringLiteral("copia nao armada"), motivo);
        return false;
    } catch (const std::exception& x) {
        motivo = QStringLiteral("A cópia deste computador não está pronta para vender sem o servidor.") + kDuasLinhas + MensagemDe(x);
        LogErro(kArea, QStringLiteral("armar a copia"), DetalheDaExcecao(x));
        return false;
    }
}

// Returns true only when the program should open on the server after all. Each other outcome,
// errors included, returns false and leaves the copy armed.
bool TModoLocal::ConferirServidorNaAbertura(const QStringList& parametrosServidor, const TAoEsperarCopia& progresso)
{
    auto& e = est();
    // Only a copy left armed is checked. A permanent cash register and the "local" switch have
    // armada false and stay on the copy.
    if (!e.naCopia || !e.armada)
        return false;
    const QString area = QStringLiteral("volta na abertura");
    try {
        LogPasso(kArea, area, QStringLiteral("a copia segue armada: conferindo o servidor"));
        QString host;
        int porta = 0;
        EnderecoDe(parametrosServidor, host, porta);
        if (BaterNaPorta(host, porta, 2000) != mqBanco) {
            LogInfo(kArea, area, QStringLiteral("o servidor nao responde na rede: o caixa abre na copia"));
            return false;
        }
        auto copia = conectarNaCopia();
        const QString pasta = PastaDoPrograma();
        const qint64 inicio = relogio();
        bool avisou = false;
        for (;;) {
            // An unfinished sale that already has items must be ended where it was started, so it
            // keeps the program on the copy. A null TIPO counts as V and a null FK_MESA as 0; a
            // sale without items does not hold anything back.
            const int vendas = ContarNaCopia(
                *copia, QStringLiteral("select count(*) from VENDAS_MASTER m where m.SITUACAO = 'X' and m.CODIGO >= 2000000000 "
                                       "and coalesce(m.TIPO, 'V') in ('V', 'P') and coalesce(m.FK_MESA, 0) = 0 and exists "
                                       "(select 1 from VENDAS_DETALHE d where d.FKVENDA = m.CODIGO)"));
            if (vendas > 0) {
                LogInfo(kArea, area, QStringLiteral("ha venda com item em andamento na copia: o caixa abre nela para termina-la"));
                return false;
            }
            // Parked transactions wait for the manager, so waiting for the queue to drain would
            // not clear them.
            const int paradas = ContarNaCopia(*copia, kSqlParadas);
            if (paradas > 0) {
                LogInfo(kArea, area, QStringLiteral("%1 gravacao(oes) estacionada(s) esperando o gerente: o caixa abre na copia").arg(paradas));
                return false;
            }
            const int fila = ContarNaCopia(*copia, kSqlFila);
            if (fila <= 0) {
                {
                    // An answering port does not prove that the login works. This trial connection
                    // does, and it must come before the request below: if it throws, the copy is
                    // still armed and the program opens on it.
                    db::Conexao servidor;
                    servidor.definirReconexaoAutomatica(false);
                    servidor.conectar(ParametrosDoBanco(parametrosServidor));
                    servidor.desconectar();
                }
                // From here the copy is given up. The request goes in while the connection is
                // open, the connection is then closed, and only after that is the synchroniser
                // woken to act on it.
                PedirAoMarvesto(*copia, QStringLiteral("E"));
                copia->desconectar();
                AcordarMarvesto(pasta);
                // Flags, role, lock and profile are cleared together so that the rest of the
                // opening sees a program working on the server.
                e.naCopia = e.armada = false;
                e.papel.clear();
                e.travaCopia.Fechar();
                AplicarPerfilLocal(0);
                LogAviso(kArea, area, QStringLiteral("o servidor responde e nada falta subir: o caixa abre pelo servidor, e a copia volta a espelho"));
                mostrar(progresso, QString());
                return true;
            }
            // The log line and the wake-up happen once per wait, not on each 500 ms round.
            if (!avisou) {
                avisou = true;
                LogInfo(kArea, area, QStringLiteral("%1 gravacao(oes) por subir: esperando o Marvesto").arg(fila));
                AcordarMarvesto(pasta);
            }
            const qint64 passou = relogio() - inicio;
            // Giving up loses nothing: the queue stays in the copy, which remains armed. With 3
            // transactions left after 15 s, the program opens on the copy and the return is left
            // for later.
            if (passou >= 15000) {
                LogInfo(kArea, area,
                        QStringLiteral("ainda %1 por subir em %2 s: o caixa abre na copia, e a pilula conta a volta").arg(fila).arg(15));
                mostrar(progresso, QString());
                return false;
            }
            mostrar(progresso, QStringLiteral("O servidor está no ar. Levando para ele o que o caixa vendeu sem ele (%1)... (%2 s)")
                                   .arg(fila)
                                   .arg(passou / 1000));
            Esperar(500);
        }
    } catch (const std::exception& x) {
        LogAviso(kArea, area, QStringLiteral("nao deu (") + DetalheDaExcecao(x) + QStringLiteral("): o caixa abre na copia"));
        mostrar(progresso, QString());
        return false;
    }
}

// Checks whether this computer may sell on its copy, going from cheap local tests to those that
// need the copy open. The first failed test fills motivo and returns false. It does not arm
// anything; that is left to Armar.
bool TModoLocal::PodeVenderNaCopia(QString& motivo)
{
    auto& e = est();
    const QString pasta = PastaDoPrograma();
    if (!e.habilitado) {
        motivo = QStringLiteral("Este programa não vende sem o servidor.");
        return false;
    }
    if (!temCopiaFdb()) {
        motivo = QStringLiteral("Este computador não tem a cópia do banco. Quem a faz é o Marvesto, quando o computador é caixa "
                                "sem servidor (Central de Configurações, Este computador).");
        return false;
    }
    // The synchroniser must be running before the connection attempts below, because it is what
    // brings the copy's engine up.
    if (!IniciarMarvesto(pasta, QStringLiteral("aberto para o modo local"))) {
        motivo = QStringLiteral("O Marvesto não está na pasta do sistema (") + QDir::toNativeSeparators(pasta)
            + QStringLiteral("), e é ele que mantém a cópia deste computador.");
        return false;
    }
    if (SenhaDaCopiaPelaPasta(pasta).isEmpty() && SenhaAlternativaDaCopia(pasta).isEmpty()) {
        // No password is built into the program: without the key or the installation's setting
        // the copy cannot be opened.
        motivo = QStringLiteral("Este computador não tem a senha da cópia do banco: falta a chave da conexão ou a senha da "
                                "cópia na configuração da instalação (Instalacao.ini). Chame o técnico.");
        LogErro(kArea, QStringLiteral("copia sem senha"), QStringLiteral("sem a chave da conexao e sem [Copia] Senha no Instalacao.ini"));
        return false;
    }
    try {
        LogPasso(kArea, QStringLiteral("conferir a copia para o modo local"));
        std::unique_ptr<db::Conexao> copia;
        const qint64 inicio = relogio();
        for (;;) {
            try {
                copia = conectarNaCopia();
                break;
            } catch (const std::exception& x) {
                // An engine that has just been started may refuse connections for a while, so
                // errors are retried every 500 ms. The limit is tested only after a failure, which
                // guarantees at least one attempt and lets the last error reach the user.
                if (relogio() - inicio >= 20000) {
                    motivo = QStringLiteral("A cópia deste computador não abriu.") + kDuasLinhas + MensagemDe(x);
                    LogErro(kArea, QStringLiteral("copia fechada"), MensagemDe(x));
                    return false;
                }
                Esperar(500);
            }
        }
        // The role is read from the copy's own table by computer name, not from copia.ini. It is
        // trimmed and put in upper case, so " c" is accepted as C.
        const QString papel =
            db::LerValor(*copia, QStringLiteral("select PAPEL_SEM_SERVIDOR from VENDAS_TERMINAIS where NOME = :N"),
                         [](db::Consulta& q) { q.param(QStringLiteral("N"), NomeDoComputador()); })
                .comoTexto()
                .trimmed()
                .toUpper();
        if (papel != QLatin1String("C") && papel != QLatin1String("Q")) {
            motivo = QStringLiteral("Este computador não tem papel sem o servidor (Central de Configurações, Este computador, Sem o "
                                    "servidor).");
            return false;
        }
        if (papel == QLatin1String("Q")) {
            motivo = QStringLiteral("Este computador só consulta sem o servidor, e a consulta é pelo Tarvela: abra o Tarvela.");
            return false;
        }
        const QString perfil = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PERFIL"));
        // The role can change before the copy is rebuilt, so PERFIL tells what the copy was really
        // made for. Role C on a copy built with another profile is refused until the synchroniser
        // remakes it.
        if (!perfil.isEmpty() && perfil.compare(NomeDoPerfil(0), Qt::CaseInsensitive) != 0) {
            motivo = QStringLiteral("Este computador passou a ser caixa, mas a cópia do banco dele ainda é a do Tarvela remoto. O "
                                    "Marvesto a refaz para o caixa assim que falar com o servidor; até lá, o caixa só vende "
                                    "pelo servidor.");
            LogAviso(kArea, QStringLiteral("copia de outro papel"),
                     QStringLiteral("papel Caixa numa copia montada para outro papel (PERFIL=") + perfil
                         + QStringLiteral("): o caixa nao entra nela"));
            return false;
        }
        e.papel = QStringLiteral("C");
        QString estado;
        int versao = 0;
        LerEstadoDaCopia(*copia, estado, versao);
        // The same limit as in Armar: 2 or more passes, 0 and 1 are refused with the shared text.
        if (versao > 1)
            return true;
        motivo = kTextoVersao;
        return false;
    } catch (const std::exception& x) {
        motivo = QStringLiteral("A cópia deste computador não está pronta para vender sem o servidor.") + kDuasLinhas + MensagemDe(x);
        LogErro(kArea, QStringLiteral("conferir a copia"), DetalheDaExcecao(x));
        return false;
    }
}

void TModoLocal::LerFilaDaCopia(db::Conexao& conexao, TSincronizacaoLocal& f)
{
    // Resetting first means that values not found below keep their defaults, with -1 for times
    // that are not known, instead of figures from an earlier reading.
    f = TSincronizacaoLocal();
    db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    {
        // With no rows, sum gives null, and coalesce turns it into 0. Two rows in P and one in C
        // give Fila 2 and Paradas 1.
        db::Consulta q(tr, QStringLiteral("select coalesce(sum(iif(ESTADO = 'P', 1, 0)), 0), coalesce(sum(iif(ESTADO = 'C', 1, 0)), 0) "
                                          "from SYNC_LOCAL_TX where ESTADO in ('P', 'C')"));
        q.executar();
        f.Fila = int(q.campo(0).comoInteiro());
        f.Paradas = int(q.campo(1).comoInteiro());
    }
    if (f.Fila > 0) {
        // Gets the lowest SEQ among the pending rows. Rows with a null SEQ are left out, so Cabeca
        // can stay 0 even when Fila is above 0.
        db::Consulta q(tr, QStringLiteral("select first 1 SEQ, ERRO from SYNC_LOCAL_TX where ESTADO = 'P' and SEQ is not null "
                                          "order by ESTADO, SEQ"));
        q.executar();
        if (!q.vazia()) {
            f.Cabeca = q.campo(0).comoInteiro();
            f.ErroCabeca = q.campo(1).comoTexto().trimmed();
        }
    }
    {
        // Looks in the system catalogue first, because a query on a table that does not exist
        // would raise an error and lose the whole reading.
        db::Consulta q(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'SYNC_LOCAL_PULSO'"));
        q.executar();
        f.TemPulso = q.campo(0).comoInteiro() > 0;
    }
    if (f.TemPulso) {
        // The engine subtracts its own clock from both moments, in seconds, so 90 means a minute
        // and a half ago. A null moment becomes -1, the same value as when the row is missing.
        db::Consulta q(tr, QStringLiteral("select coalesce(datediff(second from EM_DIA_EM to localtimestamp), -1), "
                                          "coalesce(datediff(second from VISTO_EM to localtimestamp), -1) from SYNC_LOCAL_PULSO "
                                          "where ID = 1"));
        q.executar();
        if (!q.vazia()) {
            f.EmDiaHaS = int(q.campo(0).comoInteiro());
            f.VistoHaS = int(q.campo(1).comoInteiro());
        }
    }
    // The inner blocks have already destroyed their queries, so none is still open on the
    // transaction when it ends.
    tr.commit();
}

} // namespace kalvo
