#include "data/localmode/uModoLocal.h"

#include "base/Computador.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uConfigConexao.h"
#include "data/module/uDados.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/connection/uNoComputador.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/localmode/uReservaChaves.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "platform/os/ObjetoNomeado.h"
#include "platform/os/TravaInstancia.h"
#include "shell/uLogOperacao.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>

#include <cstdio>
#include <optional>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Marvesto");
const QString kFiscal = QStringLiteral("Fiscal");
const QString kDuasLinhas = QStringLiteral("\r\n\r\n");
const QString kSqlFila = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO in ('P', 'C')");
const QString kSqlParadas = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO = 'C'");
const QString kSqlPendentes = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO = 'P'");
const QString kTextoVersao = QStringLiteral("O Marvesto deste computador ainda não leva de volta ao servidor o que o caixa "
                                            "vende sem ele. Até ele levar, o caixa espera o servidor voltar.");
constexpr int kVersaoExigida = 2;

struct Estado {
    bool habilitado = false;
    bool naCopia = false;
    bool armada = false;
    bool permanente = false;
    QString papel;
    TObjetoNomeado travaCopia;
    TTravaInstancia* travaPrograma = nullptr;
    db::Conexao* copia = nullptr;
    std::function<int()> migracoes;
    std::function<bool(const QString&)> supervisor;
    TAoEsperarCopia progresso;
    TAmbienteModoLocal amb;
    bool pastaRedeAvisada = false;
};

Estado& est()
{
    static Estado e;
    return e;
}

qint64 relogio()
{
    if (est().amb.Relogio)
        return est().amb.Relogio();
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

QDateTime agora() { return est().amb.Agora ? est().amb.Agora() : QDateTime::currentDateTime(); }

QStringList argumentos()
{
    if (est().amb.Argumentos)
        return est().amb.Argumentos();
    QStringList a = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!a.isEmpty())
        a.removeFirst();
    return a;
}

QString executavel() { return est().amb.Executavel.isEmpty() ? CaminhoDoExecutavel() : est().amb.Executavel; }
QString nomeDoExecutavel() { return QFileInfo(executavel()).fileName(); }

TLeituraServidor lerServidor() { return est().amb.LerServidor ? est().amb.LerServidor() : TSentinelaConexao::Ler(); }
bool semResposta() { return est().amb.SemResposta ? est().amb.SemResposta() : TSentinelaConexao::SemResposta(); }

void mostrarAviso(const QString& titulo, const QString& texto)
{
    if (est().amb.MostrarAviso)
        est().amb.MostrarAviso(titulo, texto);
}

void terminar(int codigo)
{
    if (est().amb.Terminar) {
        est().amb.Terminar(codigo);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(codigo);
}

void mostrar(const TAoEsperarCopia& p, const QString& texto)
{
    if (p)
        p(texto);
}

QString arquivoNaCopia(const char* nome) { return TModoLocal::PastaDaCopia() + QString::fromLatin1(nome); }
bool temCopiaFdb() { return QFileInfo::exists(arquivoNaCopia("COPIA.FDB")); }

std::unique_ptr<db::Conexao> conectarNaCopia()
{
    QStringList p;
    TModoLocal::ParametrosDaCopia(p);
    auto c = std::make_unique<db::Conexao>();
    db::ParametrosConexao pc = ParametrosDoBanco(p);
    pc.tempoLimiteConexaoSeg = 5;
    try {
        c->conectar(pc);
    } catch (const db::ErroBanco& e) {
        if (!e.eh(db::TipoErroBanco::LoginRecusado))
            throw;
        pc.senha = SenhaAlternativaDaCopia(PastaDoPrograma());
        c->conectar(pc);
    }
    return c;
}

QString dataHora(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm")); }
QString dataHoraAs(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy 'às' hh:mm")); }

QDateTime lerDataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "dd/MM/yyyy HH:mm:ss",
                          "dd/MM/yyyy HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDateTime::fromString(t, Qt::ISODate);
}

QString textoPreparando() { return est().papel == QLatin1String("Q") ? QStringLiteral("Preparando o sistema... (%1 s)")
                                                                     : QStringLiteral("Preparando o caixa... (%1 s)"); }

bool tarvelaAberto() { return ObjetoNomeadoExiste(TModoLocal::NomeDaTravaDoTarvela()); }

// Waits for a fresh copy while the server answers: the synchroniser refreshes it.
bool esperarCopiaEmDia(const TAoEsperarCopia& progresso, const QDateTime& quando)
{
    try {
        TConfigConexao c;
        if (!LerConfigConexaoVigente(c))
            return false;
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
        for (;;) {
            const qint64 passou = relogio() - inicio;
            if (passou >= 30000)
                break;
            AcordarMarvesto(pasta);
            mostrar(progresso, texto.arg(passou / 1000));
            TModoLocal::Esperar(500);
            const double idade = TModoLocal::IdadeDaCopia();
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

bool autorizarCopiaVelha(const TAoEsperarCopia& progresso, QString& motivo)
{
    auto& e = est();
    QDateTime quando;
    const double idade = TModoLocal::IdadeDaCopia(&quando);
    if (idade < 0 || idade <= 24)
        return true;
    const QString idadeTxt = QString::number(idade, 'f', 0);
    if (TModoLocal::ConsultaNaCopia()) {
        LogAviso(kArea, QStringLiteral("copia velha"),
                 QStringLiteral("a consulta abre na copia que recebeu o servidor pela ultima vez em %1 (%2 h)").arg(dataHora(quando), idadeTxt));
        return true;
    }
    if (!e.supervisor)
        return true;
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

// 0 free, 1 server silent, 2 parked, 3 still uploading after the wait; quantos = the count.
int esperarFila(db::Conexao* copia, int esperaMs, const std::function<void(int pendentes, int seg)>& aoEsperar,
                int& quantos)
{
    const qint64 inicio = relogio();
    const QString pasta = PastaDoPrograma();
    for (;;) {
        int faltam = 0, pendentes = 0;
        if (TModoLocal::SituacaoDaVolta(copia, faltam, pendentes) == 0)
            return 1;
        quantos = pendentes;
        if (pendentes <= 0)
            return 0;
        const int paradas = copia ? TModoLocal::ContarNaCopia(*copia, kSqlParadas) : 0;
        if (paradas > 0) {
            quantos = paradas;
            return 2;
        }
        const qint64 passou = relogio() - inicio;
        if (passou >= esperaMs)
            return 3;
        if (aoEsperar)
            aoEsperar(pendentes, int(passou / 1000));
        AcordarMarvesto(pasta);
        TModoLocal::Esperar(500);
    }
}

QString arquivoDeFechamentos() { return arquivoNaCopia("fechamento_servidor.ini"); }
const QString kPendentes = QStringLiteral("Pendentes");

// Values read from fechamento_servidor.ini go as parameters, never into the text.
bool contaAbertaNaCopia(db::Conexao& c, int conta, std::optional<int> lote, int usuario)
{
    QString sql = QStringLiteral("select count(*) from CONTAS where CODIGO = :C and SITUACAO = 'A'");
    if (lote)
        sql += QStringLiteral(" and LOTE = :L");
    if (usuario > 0)
        sql += QStringLiteral(" and ID_USUARIO = :U");
    return db::LerValor(c, sql, [&](db::Consulta& q) {
               q.param(QStringLiteral("C"), conta);
               if (lote)
                   q.param(QStringLiteral("L"), *lote);
               if (usuario > 0)
                   q.param(QStringLiteral("U"), usuario);
           })
               .comoInteiro()
        > 0;
}

} // namespace

// ---------------------------------------------------------------- bindings and state

void TModoLocal::Habilitar(TTravaInstancia& aTravaDoPrograma)
{
    est().habilitado = true;
    est().travaPrograma = &aTravaDoPrograma;
}

void TModoLocal::DefinirContadorDeMigracoes(std::function<int()> aContador) { est().migracoes = std::move(aContador); }
void TModoLocal::DefinirAutorizacaoSupervisor(std::function<bool(const QString&)> a) { est().supervisor = std::move(a); }
void TModoLocal::DefinirProgresso(TAoEsperarCopia aProgresso) { est().progresso = std::move(aProgresso); }
void TModoLocal::DefinirAmbiente(TAmbienteModoLocal aAmbiente) { est().amb = std::move(aAmbiente); }

void TModoLocal::Reiniciar()
{
    auto& e = est();
    e.habilitado = e.naCopia = e.armada = e.permanente = false;
    e.papel.clear();
    e.travaCopia.Fechar();
    e.travaPrograma = nullptr;
    e.copia = nullptr;
    e.migracoes = {};
    e.supervisor = {};
    e.progresso = {};
    e.amb = {};
    e.pastaRedeAvisada = false;
    AplicarPerfilLocal(0);
    RegistrarServicoDeChaves({});
}

bool TModoLocal::Habilitado() { return est().habilitado; }
bool TModoLocal::NaCopia() { return est().naCopia; }
bool TModoLocal::CopiaPermanente() { return est().naCopia && est().permanente; }
bool TModoLocal::ConsultaNaCopia() { return est().naCopia && est().papel == QLatin1String("Q"); }
bool TModoLocal::CopiaDeConsulta() { return CopiaPermanente() && est().papel == QLatin1String("Q"); }
bool TModoLocal::Armada() { return est().armada; }
QString TModoLocal::Papel() { return est().papel; }

bool TModoLocal::CopiaArmada()
{
    try {
        return temCopiaFdb() && LerCopiaIni(QStringLiteral("ModoLocal"), QStringLiteral("ESTADO")).compare(u"L", Qt::CaseInsensitive) == 0;
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("estado da copia (copia.ini)"), MensagemDe(e));
        return false;
    }
}

bool TModoLocal::CopiaDeCaixaDisponivel()
{
    try {
        if (!est().habilitado || !temCopiaFdb())
            return false;
        const QString perfil = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PERFIL"));
        return LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).compare(u"C", Qt::CaseInsensitive) == 0
            && (perfil.isEmpty() || perfil.compare(NomeDoPerfil(0), Qt::CaseInsensitive) == 0);
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("papel do computador (copia.ini)"), MensagemDe(e));
        return false;
    }
}

QString TModoLocal::PapelDaCopia()
{
    try {
        if (!est().habilitado || !temCopiaFdb())
            return {};
        const QString p = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).toUpper();
        return p == QLatin1String("C") || p == QLatin1String("Q") ? p : QString();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("papel do computador (copia.ini)"), MensagemDe(e));
        return {};
    }
}

// ---------------------------------------------------------------- supporting operations

QString TModoLocal::PastaDaCopia() { return PastaDoPrograma() + QStringLiteral("Copia/"); }

int TModoLocal::PortaDaCopia()
{
    const TIniFile ini(PastaDoPrograma() + QStringLiteral("Banco.ini"));
    return ini.ReadInteger(QStringLiteral("COPIA"), QStringLiteral("PORTA"), 3059);
}

QString TModoLocal::LerCopiaIni(const QString& secao, const QString& chave)
{
    const QString arquivo = arquivoNaCopia("copia.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    const TIniFile ini(arquivo);
    return ini.ReadString(secao, chave).trimmed();
}

bool TModoLocal::TemChave(const QString& nome)
{
    for (const QString& a : argumentos())
        if (a.compare(u'/' + nome, Qt::CaseInsensitive) == 0 || a.compare(u'-' + nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TModoLocal::ValorDaChave(const QString& nome)
{
    for (const QString& a : argumentos())
        for (QChar c : {QChar(u'/'), QChar(u'-')}) {
            const QString prefixo = c + nome + u'=';
            if (a.startsWith(prefixo, Qt::CaseInsensitive))
                return a.mid(prefixo.size());
        }
    return {};
}

bool TModoLocal::EhChaveDoModoLocal(const QString& argumento)
{
    for (const char* s : {"/local", "-local", "/servidor", "-servidor"})
        if (argumento.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return argumento.startsWith(QLatin1String("/fecharcaixa"), Qt::CaseInsensitive)
        || argumento.startsWith(QLatin1String("-fecharcaixa"), Qt::CaseInsensitive);
}

void TModoLocal::LerEstadoDaCopia(db::Conexao& conexao, QString& estado, int& versao)
{
    db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    db::Consulta q(tr, QStringLiteral("select ESTADO, VERSAO from SYNC_LOCAL_ESTADO where ID = 1"));
    q.executar();
    estado.clear();
    versao = 0;
    if (!q.vazia()) {
        estado = q.campo(0).comoTexto().trimmed();
        versao = int(q.campo(1).comoInteiro());
    }
    tr.commit();
}

int TModoLocal::ContarNaCopia(db::Conexao& conexao, const QString& sql) { return int(db::LerValor(conexao, sql).comoInteiro()); }

void TModoLocal::PedirAoMarvesto(db::Conexao& conexao, const QString& pedido)
{
    db::Transacao tr(conexao, db::OpcoesTransacao::Gravacao());
    try {
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("update SYNC_LOCAL_ESTADO set PEDIDO = :P, PEDIDO_EM = current_timestamp, "
                                          "PEDIDO_POR = :Q where ID = 1"));
        q.param(QStringLiteral("P"), pedido);
        q.param(QStringLiteral("Q"), nomeDoExecutavel().left(100));
        q.executar();
        tr.commit();
    } catch (...) {
        tr.rollback();
        throw;
    }
}

void TModoLocal::Esperar(int ms)
{
    if (est().amb.Esperar) {
        est().amb.Esperar(ms);
        return;
    }
    QElapsedTimer t;
    t.start();
    const bool principal = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (t.elapsed() < ms) {
        const int passo = int(std::min<qint64>(100, ms - t.elapsed()));
        QThread::msleep(ulong(std::max(passo, 1)));
        // Only repaints: no input or timer runs while the program waits.
        if (principal)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

double TModoLocal::IdadeDaCopia(QDateTime* quando)
{
    try {
        if (!QFileInfo::exists(arquivoNaCopia("copia.ini")))
            return -1;
        QDateTime d = lerDataHora(LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("ATUALIZADA_EM")));
        if (!d.isValid())
            d = lerDataHora(LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("CRIADA_EM")));
        if (!d.isValid())
            return -1;
        if (quando)
            *quando = d;
        return double(d.secsTo(agora()) / 60) / 60.0;
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("idade da copia (copia.ini)"), MensagemDe(e));
        return -1;
    }
}

QString TModoLocal::NomeDaTravaDaCopia() { return QStringLiteral("Global\\KALVO_Copia_") + HashDaPasta(PastaDoPrograma(), false); }
QString TModoLocal::NomeDaTravaDoTarvela() { return QStringLiteral("Global\\KALVO_Tarvela_") + HashDaPasta(PastaDoPrograma(), false); }

// ---------------------------------------------------------------- opening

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
    terminar(0);
}

bool TModoLocal::DecidirNaAbertura()
{
    auto& e = est();
    e.naCopia = e.armada = e.permanente = false;
    try {
        decidir();
    } catch (const std::exception& x) {
        // An unreadable copia.ini: the program opens on the server as if there were no copy.
        LogErro(kArea, QStringLiteral("decidir a abertura na copia"), DetalheDaExcecao(x));
        e.naCopia = e.armada = e.permanente = false;
        e.papel.clear();
        AplicarPerfilLocal(0);
        return false;
    }
    if (e.naCopia)
        ConferirTarvela();
    return e.naCopia;
}

void TModoLocal::decidir()
{
    auto& e = est();
    if (e.habilitado && !TemChave(QStringLiteral("servidor"))) {
        const bool fdb = temCopiaFdb();
        const QString perfil = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PERFIL"));
        const bool caixaPermanente = fdb
            && LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).compare(u"C", Qt::CaseInsensitive) == 0
            && LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("ESTADO")).compare(u"OK", Qt::CaseInsensitive) == 0
            && (perfil.isEmpty() || perfil.compare(NomeDoPerfil(0), Qt::CaseInsensitive) == 0);
        if (caixaPermanente) {
            e.naCopia = e.permanente = true;
            LogInfo(kArea, QStringLiteral("caixa na copia"),
                    QStringLiteral("o Kalvo deste computador vende sempre pela copia; o servidor e so para sincronizar"));
        } else if (TemChave(QStringLiteral("local"))) {
            e.naCopia = true;
        } else if (fdb && LerCopiaIni(QStringLiteral("ModoLocal"), QStringLiteral("ESTADO")).compare(u"L", Qt::CaseInsensitive) == 0
                   && LerCopiaIni(QStringLiteral("ModoLocal"), QStringLiteral("PROGRAMA")).compare(nomeDoExecutavel(), Qt::CaseInsensitive) == 0) {
            e.naCopia = e.armada = true;
            LogAviso(kArea, QStringLiteral("modo local"),
                     QStringLiteral("a copia deste computador segue armada a pedido deste programa: o servidor e conferido "
                                    "antes de abrir nela"));
        }
    }
    if (e.naCopia) {
        e.papel = LerCopiaIni(QStringLiteral("Copia"), QStringLiteral("PAPEL")).toUpper();
        AplicarPerfilLocal(EhPapelConsulta(e.papel) ? 1 : 0);
        if (!e.travaCopia.Criado() && !e.travaCopia.Criar(NomeDaTravaDaCopia()))
            LogAviso(kArea, QStringLiteral("caixa na copia"), QStringLiteral("a trava do Kalvo na copia nao foi criada: ") + e.travaCopia.Erro());
    }
}

void TModoLocal::ParametrosDaCopia(QStringList& p)
{
    DefinirParametro(p, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    DefinirParametro(p, QStringLiteral("Port"), QString::number(PortaDaCopia()));
    DefinirParametro(p, QStringLiteral("Database"), PastaDaCopia() + QStringLiteral("COPIA.FDB"));
    DefinirParametro(p, QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    DefinirParametro(p, QStringLiteral("Password"), SenhaDaCopiaPelaPasta(PastaDoPrograma()));
}

bool TModoLocal::SubirMotorDaCopia(const TAoEsperarCopia& progresso)
{
    try {
        const QString host = QStringLiteral("127.0.0.1");
        if (BaterNaPorta(host, PortaDaCopia(), 500) == mqBanco)
            return true;
        LogPasso(kArea, QStringLiteral("motor da copia"), QStringLiteral("nao respondeu: abrindo o Marvesto"));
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

bool TModoLocal::Armar(db::Conexao& copia, const TAoEsperarCopia& progresso, QString& motivo)
{
    auto& e = est();
    try {
        e.copia = &copia;
        if (CopiaDeConsulta()) {
            db::Conexao* c = &copia;
            RegistrarServicoDeChaves([c](const QString& tabela) { return ProximaChaveReservada(c, tabela); });
        }
        QString estado;
        int versao = 0;
        LerEstadoDaCopia(copia, estado, versao);
        if (versao <= 1) {
            motivo = kTextoVersao;
            LogAviso(kArea, QStringLiteral("modo local recusado"),
                     QStringLiteral("a copia e da versao %1 do modo local, e este programa exige a %2").arg(versao).arg(kVersaoExigida));
            return false;
        }
        if (estado == QLatin1String("L")) {
            if (e.permanente && !autorizarCopiaVelha(progresso, motivo))
                return false;
            LogInfo(kArea, QStringLiteral("copia ja armada"), QStringLiteral("o caixa segue vendendo por ela"));
            return true;
        }
        if (!autorizarCopiaVelha(progresso, motivo))
            return false;
        PedirAoMarvesto(copia, QStringLiteral("L"));
        LogAviso(kArea, QStringLiteral("modo local pedido"), nomeDoExecutavel() + QStringLiteral(" pediu a copia armada"));
        const QString pasta = PastaDoPrograma();
        AcordarMarvesto(pasta);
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

bool TModoLocal::ConferirServidorNaAbertura(const QStringList& parametrosServidor, const TAoEsperarCopia& progresso)
{
    auto& e = est();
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
            const int vendas = ContarNaCopia(
                *copia, QStringLiteral("select count(*) from VENDAS_MASTER m where m.SITUACAO = 'X' and m.CODIGO >= 2000000000 "
                                       "and coalesce(m.TIPO, 'V') in ('V', 'P') and coalesce(m.FK_MESA, 0) = 0 and exists "
                                       "(select 1 from VENDAS_DETALHE d where d.FKVENDA = m.CODIGO)"));
            if (vendas > 0) {
                LogInfo(kArea, area, QStringLiteral("ha venda com item em andamento na copia: o caixa abre nela para termina-la"));
                return false;
            }
            const int paradas = ContarNaCopia(*copia, kSqlParadas);
            if (paradas > 0) {
                LogInfo(kArea, area, QStringLiteral("%1 gravacao(oes) estacionada(s) esperando o gerente: o caixa abre na copia").arg(paradas));
                return false;
            }
            const int fila = ContarNaCopia(*copia, kSqlFila);
            if (fila <= 0) {
                {
                    db::Conexao servidor;
                    servidor.definirReconexaoAutomatica(false);
                    servidor.conectar(ParametrosDoBanco(parametrosServidor));
                    servidor.desconectar();
                }
                PedirAoMarvesto(*copia, QStringLiteral("E"));
                copia->desconectar();
                AcordarMarvesto(pasta);
                e.naCopia = e.armada = false;
                e.papel.clear();
                e.travaCopia.Fechar();
                AplicarPerfilLocal(0);
                LogAviso(kArea, area, QStringLiteral("o servidor responde e nada falta subir: o caixa abre pelo servidor, e a copia volta a espelho"));
                mostrar(progresso, QString());
                return true;
            }
            if (!avisou) {
                avisou = true;
                LogInfo(kArea, area, QStringLiteral("%1 gravacao(oes) por subir: esperando o Marvesto").arg(fila));
                AcordarMarvesto(pasta);
            }
            const qint64 passou = relogio() - inicio;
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
                if (relogio() - inicio >= 20000) {
                    motivo = QStringLiteral("A cópia deste computador não abriu.") + kDuasLinhas + MensagemDe(x);
                    LogErro(kArea, QStringLiteral("copia fechada"), MensagemDe(x));
                    return false;
                }
                Esperar(500);
            }
        }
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
    f = TSincronizacaoLocal();
    db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
    tr.iniciar();
    {
        db::Consulta q(tr, QStringLiteral("select coalesce(sum(iif(ESTADO = 'P', 1, 0)), 0), coalesce(sum(iif(ESTADO = 'C', 1, 0)), 0) "
                                          "from SYNC_LOCAL_TX where ESTADO in ('P', 'C')"));
        q.executar();
        f.Fila = int(q.campo(0).comoInteiro());
        f.Paradas = int(q.campo(1).comoInteiro());
    }
    if (f.Fila > 0) {
        db::Consulta q(tr, QStringLiteral("select first 1 SEQ, ERRO from SYNC_LOCAL_TX where ESTADO = 'P' and SEQ is not null "
                                          "order by ESTADO, SEQ"));
        q.executar();
        if (!q.vazia()) {
            f.Cabeca = q.campo(0).comoInteiro();
            f.ErroCabeca = q.campo(1).comoTexto().trimmed();
        }
    }
    {
        db::Consulta q(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'SYNC_LOCAL_PULSO'"));
        q.executar();
        f.TemPulso = q.campo(0).comoInteiro() > 0;
    }
    if (f.TemPulso) {
        db::Consulta q(tr, QStringLiteral("select coalesce(datediff(second from EM_DIA_EM to localtimestamp), -1), "
                                          "coalesce(datediff(second from VISTO_EM to localtimestamp), -1) from SYNC_LOCAL_PULSO "
                                          "where ID = 1"));
        q.executar();
        if (!q.vazia()) {
            f.EmDiaHaS = int(q.campo(0).comoInteiro());
            f.VistoHaS = int(q.campo(1).comoInteiro());
        }
    }
    tr.commit();
}

// ---------------------------------------------------------------- return to the server

int TModoLocal::SituacaoDaVolta(db::Conexao* copia, int& faltamSeg, int& pendentes)
{
    faltamSeg = 60;
    pendentes = 0;
    const TLeituraServidor l = lerServidor();
    if (l.Estado != esConectado && l.Estado != esLento)
        return 0;
    const qint64 desde = l.Desde.isValid() ? l.Desde.secsTo(agora()) : 0;
    faltamSeg = int(std::max<qint64>(0, 60 - desde));
    if (copia)
        pendentes = ContarNaCopia(*copia, kSqlFila);
    if (faltamSeg > 0)
        return 1;
    return pendentes <= 0 ? 3 : 2;
}

bool TModoLocal::ConferirVoltaAoServidor(db::Conexao* copia, QString& mensagem)
{
    try {
        int faltam = 0, pendentes = 0;
        const int s = SituacaoDaVolta(copia, faltam, pendentes);
        if (s == 3)
            return true;
        if (CopiaPermanente()) {
            if (s == 0)
                mensagem = QStringLiteral("O servidor não responde agora. O caixa segue vendendo normalmente neste computador.");
            else if (s == 1)
                mensagem = QStringLiteral("O servidor precisa responder sem falhar por 1 minuto antes de o caixa ir para ele: faltam %1 s.")
                               .arg(faltam);
            else
                mensagem = QStringLiteral("O que o caixa vendeu ainda está indo para o servidor. Espere alguns segundos e tente de novo.");
        } else {
            if (s == 0)
                mensagem = QStringLiteral("O servidor ainda não responde. A volta fica para quando ele voltar, e o caixa avisa sozinho.");
            else if (s == 1)
                mensagem = QStringLiteral("O servidor voltou há %1 s. Para a volta, ele precisa responder sem falhar por 1 minuto: "
                                          "faltam %2 s, e o caixa avisa sozinho quando liberar.")
                               .arg(60 - faltam)
                               .arg(faltam);
            else
                mensagem = QStringLiteral("Ainda há %1 gravação(ões) do caixa feitas sem o servidor subindo para ele. A volta fica "
                                          "liberada assim que elas chegarem, e o caixa avisa sozinho.")
                               .arg(pendentes);
        }
        return false;
    } catch (const std::exception& e) {
        mensagem = QStringLiteral("Não foi possível conferir a volta ao servidor.") + kDuasLinhas + MensagemDe(e);
        LogErro(kArea, QStringLiteral("conferir a volta"), DetalheDaExcecao(e));
        return false;
    }
}

void TModoLocal::PedirVoltaAoServidor(db::Conexao& copia)
{
    PedirAoMarvesto(copia, QStringLiteral("E"));
    LogAviso(kArea, QStringLiteral("volta ao servidor pedida"), nomeDoExecutavel());
    AcordarMarvesto(PastaDoPrograma());
}

bool TModoLocal::PodeTrocarExecutavel(db::Conexao* copia, int esperaMs, QString& motivo)
{
    if (!NaCopia())
        return true;
    if (!CopiaPermanente()) {
        motivo = QStringLiteral("o programa esta na copia por causa da queda do servidor: a versao nova espera a volta");
        return false;
    }
    if (!copia || !copia->conectado()) {
        motivo = QStringLiteral("sem a conexao com a copia para conferir a fila");
        return false;
    }
    bool logou = false;
    int quantos = 0;
    const int r = esperarFila(copia, esperaMs, [&](int pendentes, int) {
        if (!logou)
            LogPasso(kArea, QStringLiteral("versao nova na copia"),
                     QStringLiteral("esperando %1 gravacao(oes) subirem antes de trocar o executavel").arg(pendentes));
        logou = true;
    }, quantos);
    switch (r) {
    case 0:
        LogInfo(kArea, QStringLiteral("versao nova na copia"),
                QStringLiteral("o servidor responde e a fila esta zerada: o executavel pode ser trocado"));
        return true;
    case 1: motivo = QStringLiteral("o servidor nao responde agora"); break;
    case 2: motivo = QStringLiteral("%1 gravacao(oes) estacionada(s) esperando o gerente").arg(quantos); break;
    default: motivo = QStringLiteral("%1 gravacao(oes) ainda subindo para o servidor").arg(quantos); break;
    }
    return false;
}

int TModoLocal::EsperarFilaParaFechar(db::Conexao* copia, int esperaMs, const std::function<void(const QString&)>& aAoEsperar,
                                      QString& mensagem)
{
    try {
        int quantos = 0;
        const int r = esperarFila(copia, esperaMs, [&](int pendentes, int seg) {
            if (aAoEsperar)
                aAoEsperar(QStringLiteral("Levando ao servidor o que o caixa vendeu (%1)... (%2 s)").arg(pendentes).arg(seg));
        }, quantos);
        if (r == 1)
            mensagem = QStringLiteral("O servidor não responde agora.");
        else if (r == 2)
            mensagem = QStringLiteral("%1 gravação(ões) deste caixa espera(m) o gerente no Painel dos Terminais (aba Pendências).").arg(quantos);
        else if (r == 3)
            mensagem = QStringLiteral("Ainda há %1 gravação(ões) do caixa indo para o servidor.").arg(quantos);
        return r;
    } catch (const std::exception& e) {
        mensagem = QStringLiteral("Não foi possível conferir o que falta subir ao servidor.") + kDuasLinhas + MensagemDe(e);
        LogErro(kArea, QStringLiteral("fila antes do fechamento"), DetalheDaExcecao(e));
        return 4;
    }
}

int TModoLocal::LoteParaFecharNoServidor()
{
    if (!est().habilitado || est().naCopia)
        return 0;
    bool ok = false;
    const int lote = ValorDaChave(QStringLiteral("fecharcaixa")).trimmed().toInt(&ok);
    return ok ? lote : 0;
}

int TModoLocal::ContarFilaDaCopia(int& paradas)
{
    paradas = 0;
    try {
        auto c = conectarNaCopia();
        const int fila = ContarNaCopia(*c, kSqlFila);
        paradas = ContarNaCopia(*c, kSqlParadas);
        return fila;
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("fila da copia"), DetalheDaExcecao(e));
        return -1;
    }
}

// ---------------------------------------------------------------- closings through the server

bool TModoLocal::AguardarFechamentoNaCopia(int conta, int esperaMs, const TAoEsperarCopia& progresso)
{
    try {
        auto c = conectarNaCopia();
        const QString pasta = PastaDoPrograma();
        const qint64 inicio = relogio();
        for (;;) {
            if (!contaAbertaNaCopia(*c, conta, std::nullopt, 0)) {
                mostrar(progresso, QString());
                return true;
            }
            const qint64 passou = relogio() - inicio;
            if (passou >= esperaMs)
                break;
            AcordarMarvesto(pasta);
            mostrar(progresso, QStringLiteral("Caixa fechado. Atualizando este computador... (%1 s)").arg(passou / 1000));
            Esperar(500);
        }
        mostrar(progresso, QString());
        return false;
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("fechamento na copia"), DetalheDaExcecao(e));
        mostrar(progresso, QString());
        return false;
    }
}

void TModoLocal::MarcarFechamentoPeloServidor(int conta, int lote)
{
    try {
        if (conta <= 0 || !QFileInfo(PastaDaCopia()).isDir())
            return;
        TIniFile ini(arquivoDeFechamentos());
        ini.WriteInteger(kPendentes, QString::number(conta), lote);
        LogInfo(kArea, QStringLiteral("fechamento pelo servidor"),
                QStringLiteral("marca do caixa %1 (lote %2): fica ate a copia o ter fechado").arg(conta).arg(lote));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("marca do fechamento pelo servidor"), DetalheDaExcecao(e));
    }
}

void TModoLocal::DesmarcarFechamentoPeloServidor(int conta)
{
    try {
        const QString arquivo = arquivoDeFechamentos();
        if (!QFileInfo::exists(arquivo))
            return;
        TIniFile ini(arquivo);
        if (ini.ValueExists(kPendentes, QString::number(conta))) {
            ini.DeleteKey(kPendentes, QString::number(conta));
            LogInfo(kArea, QStringLiteral("fechamento pelo servidor"),
                    QStringLiteral("a copia tem o caixa %1 fechado: a marca saiu").arg(conta));
        }
        if (ini.ReadSection(kPendentes).isEmpty() && !QFile::remove(arquivo))
            throw Exception(QStringLiteral("não foi possível apagar ") + arquivo);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("marca do fechamento pelo servidor"), DetalheDaExcecao(e));
    }
}

bool TModoLocal::ConferirFechamentosPeloServidor(int usuario, const TAoEsperarCopia& progresso, QString& mensagem)
{
    const QString area = QStringLiteral("fechamento pelo servidor");
    if (!NaCopia() || !QFileInfo::exists(arquivoDeFechamentos()))
        return true;
    int contaEsperada = 0, loteEsperado = 0;
    bool lembrou = false;
    try {
        QList<QPair<int, int>> entradas;
        {
            const TIniFile ini(arquivoDeFechamentos());
            for (const QString& chave : ini.ReadSection(kPendentes)) {
                bool ok = false;
                const int conta = chave.trimmed().toInt(&ok);
                // A key or lot that is not a number is not a closing this program marked.
                const int lote = int(ini.ReadInteger(kPendentes, chave, 0));
                if (ok && conta > 0)
                    entradas.append({conta, lote});
            }
        }
        if (entradas.isEmpty())
            return true;
        auto c = conectarNaCopia();
        for (const auto& [conta, lote] : entradas) {
            if (!contaAbertaNaCopia(*c, conta, lote, 0))
                DesmarcarFechamentoPeloServidor(conta);
            else if (!contaAbertaNaCopia(*c, conta, lote, usuario))
                LogInfo(kArea, area,
                        QStringLiteral("o caixa %1 ainda aparece aberto na copia no lote %2, que o servidor fechou, mas e de outro "
                                       "usuario: a marca fica")
                            .arg(conta)
                            .arg(lote));
            else if (!lembrou) {
                lembrou = true;
                contaEsperada = conta;
                loteEsperado = lote;
            } else
                // One wait per opening: this user's next one is waited for at the next opening.
                LogInfo(kArea, area,
                        QStringLiteral("o caixa %1 deste usuario tambem aparece aberto na copia no lote %2, que o servidor "
                                       "fechou: a marca fica para a proxima abertura")
                            .arg(conta)
                            .arg(lote));
        }
        if (!lembrou)
            return true;
        LogPasso(kArea, area,
                 QStringLiteral("o caixa %1 ainda aparece aberto na copia no lote %2, que o servidor fechou: esperando a copia "
                                "receber o fechamento")
                     .arg(contaEsperada)
                     .arg(loteEsperado));
        const QString pasta = PastaDoPrograma();
        IniciarMarvesto(pasta, QStringLiteral("aberto para a copia receber o caixa fechado no servidor"));
        const qint64 inicio = relogio();
        for (;;) {
            if (!contaAbertaNaCopia(*c, contaEsperada, loteEsperado, 0)) {
                LogInfo(kArea, area, QStringLiteral("a copia recebeu o caixa %1 fechado em %2 ms").arg(contaEsperada).arg(relogio() - inicio));
                DesmarcarFechamentoPeloServidor(contaEsperada);
                mostrar(progresso, QString());
                return true;
            }
            const qint64 passou = relogio() - inicio;
            if (passou >= 30000)
                break;
            AcordarMarvesto(pasta);
            mostrar(progresso, QStringLiteral("Recebendo o fechamento do caixa feito no servidor... (%1 s)").arg(passou / 1000));
            Esperar(500);
        }
        mostrar(progresso, QString());
        mensagem = QStringLiteral("O caixa deste usuário foi fechado no servidor (lote %1), mas este computador ainda não recebeu o "
                                  "fechamento, e abrir o caixa aqui antes disso venderia num caixa que já foi fechado.")
                       .arg(loteEsperado)
            + kDuasLinhas
            + QStringLiteral("O fechamento chega sozinho pelo Marvesto (o ícone ao lado do relógio do Windows), com o servidor no "
                             "ar. Confira a rede (ou a VPN) e abra o caixa de novo em alguns instantes.");
        LogAviso(kArea, area,
                 QStringLiteral("a copia nao recebeu o caixa %1 fechado (lote %2) em %3 s: o caixa nao abre")
                     .arg(contaEsperada)
                     .arg(loteEsperado)
                     .arg(30));
        return false;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("fechamento pelo servidor na copia"), DetalheDaExcecao(e));
        mostrar(progresso, QString());
        if (!lembrou)
            return true;
        mensagem = QStringLiteral("O caixa deste usuário foi fechado no servidor (lote %1), e não deu para conferir se este "
                                  "computador já recebeu o fechamento.")
                       .arg(loteEsperado)
            + kDuasLinhas + QStringLiteral("Abra o caixa de novo em alguns instantes.") + kDuasLinhas + MensagemDe(e);
        return false;
    }
}

// ---------------------------------------------------------------- relaunch and exit

void TModoLocal::GarantirSaida(const QString& motivo)
{
    try {
        if (semResposta()) {
            LogAviso(kArea, QStringLiteral("saida sem o servidor"),
                     motivo + QStringLiteral(": o processo termina sem a finalizacao (a camada de acesso seguraria o fechamento na rede)"));
            terminar(0);
            return;
        }
        if (est().amb.TerminarDepois) {
            est().amb.TerminarDepois(10000);
            return;
        }
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10000));
            std::fflush(nullptr);
            ::_exit(0);
        }).detach();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("saida garantida"), DetalheDaExcecao(e));
    }
}

QStringList TModoLocal::ArgumentosDaReabertura(const QStringList& chaves)
{
    QStringList r;
    for (const QString& a : argumentos())
        if (!EhChaveDoModoLocal(a))
            r << a;
    for (const QString& c : chaves)
        if (!c.trimmed().isEmpty())
            r << c.trimmed();
    return r;
}

QString TModoLocal::LinhaDeComando(const QStringList& argumentos)
{
    QStringList partes;
    for (const QString& a : argumentos)
        partes << (a.contains(u' ') ? u'"' + a + u'"' : a);
    return partes.join(u' ').trimmed();
}

bool TModoLocal::ReabrirComChaves(const QStringList& chaves, const QString& mensagemDoLog, const QString& motivoDaSaida)
{
    auto& e = est();
    const QStringList args = ArgumentosDaReabertura(chaves);
    const QString exe = executavel();
    LogAviso(kArea, mensagemDoLog, nomeDoExecutavel() + u' ' + LinhaDeComando(args));
    // The new instance must be able to take the single-instance lock.
    if (e.travaPrograma)
        e.travaPrograma->Liberar();
    QString erro;
    bool iniciou = false;
    if (e.amb.Iniciar)
        iniciou = e.amb.Iniciar(exe, args, PastaDoPrograma(), erro);
    else {
        QProcess p;
        p.setProgram(exe);
        p.setArguments(args);
        p.setWorkingDirectory(PastaDoPrograma());
        iniciou = p.startDetached();
        if (!iniciou)
            erro = p.errorString();
    }
    if (!iniciou) {
        LogErro(kArea, QStringLiteral("a reabertura falhou"), erro);
        // Still this program's turn: hold the lock again so no second copy starts beside it.
        if (e.travaPrograma)
            e.travaPrograma->Tomar(NomeDaTravaDoPrograma(exe));
        return false;
    }
    if (e.amb.EsconderJanela)
        e.amb.EsconderJanela();
    GarantirSaida(motivoDaSaida);
    terminar(0);
    return true;
}

bool TModoLocal::ReabrirPrograma(bool naCopia)
{
    return naCopia ? ReabrirComChaves({QStringLiteral("/local")}, QStringLiteral("reabrindo na copia"), QStringLiteral("reabrir na copia"))
                   : ReabrirComChaves({QStringLiteral("/servidor")}, QStringLiteral("reabrindo no servidor"),
                                      QStringLiteral("reabrir no servidor"));
}

bool TModoLocal::ReabrirParaFecharCaixa(int lote)
{
    return ReabrirComChaves({QStringLiteral("/servidor"), QStringLiteral("/fecharcaixa=%1").arg(lote)},
                            QStringLiteral("reabrindo no servidor para fechar o caixa"),
                            QStringLiteral("reabrir no servidor para fechar"));
}

bool TModoLocal::VoltarParaCopia()
{
    return ReabrirComChaves({}, QStringLiteral("voltando a copia"), QStringLiteral("voltar a copia"));
}

void TModoLocal::TratarCopiaDesatualizada(int faltam)
{
    auto& e = est();
    const QString area = QStringLiteral("copia desatualizada");
    LogErro(kArea, area,
            QStringLiteral("faltam %1 migracao(oes) do livro deste executavel na copia: o caixa nao abre por ela").arg(faltam));
    if (!CopiaPermanente() || TemChave(QStringLiteral("local"))) {
        const bool fechar = !e.amb.Confirmar
            || e.amb.Confirmar(QStringLiteral("Sem o servidor"),
                               QStringLiteral("A cópia do banco deste computador é de uma versão anterior a este sistema, e o caixa "
                                              "não abre por ela.")
                                   + kDuasLinhas + QStringLiteral("Com o servidor no ar, o sistema abre por ele."),
                               QStringLiteral("Fechar"), QStringLiteral("Abrir pelo servidor"));
        if (!fechar)
            ReabrirPrograma(false);
        terminar(0);
        return;
    }
    const QString pasta = PastaDoPrograma();
    try {
        auto c = conectarNaCopia();
        if (e.papel == QLatin1String("C")) {
            const qint64 inicio = relogio();
            while (ContarNaCopia(*c, kSqlPendentes) > 0 && relogio() - inicio < 20000) {
                AcordarMarvesto(pasta);
                Esperar(500);
            }
        }
        const int fora = ContarNaCopia(*c, kSqlFila);
        if (fora > 0) {
            c->desconectar();
            LogAviso(kArea, area, QStringLiteral("%1 gravacao(oes) da copia ainda fora do servidor: o caixa nao abre pelo servidor agora").arg(fora));
            mostrarAviso(QStringLiteral("Sistema atualizado"),
                         QStringLiteral("O sistema foi atualizado e este computador vai receber uma cópia nova do banco, mas ainda "
                                        "há vendas dele que não chegaram ao servidor.")
                             + kDuasLinhas
                             + QStringLiteral("Confira se o servidor está no ar e abra o sistema de novo em alguns instantes. Se "
                                              "continuar assim, chame o suporte."));
            GarantirSaida(QStringLiteral("Sistema atualizado"));
            terminar(0);
            return;
        }
        PedirAoMarvesto(*c, QStringLiteral("E"));
        c->desconectar();
        AcordarMarvesto(pasta);
        LogAviso(kArea, area, QStringLiteral("copia nova pedida; o caixa abre pelo servidor ate ela ficar pronta"));
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("pedir a copia nova"), MensagemDe(x));
    }
    ReabrirPrograma(false);
    terminar(0);
}

// ---------------------------------------------------------------- fiscal numbering without the server

void TModoLocal::GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero)
{
    try {
        if (modelo.trimmed() != QLatin1String("65") || numero <= 0 || !CopiaDeCaixaDisponivel())
            return;
        TIniFile ini(arquivoNaCopia("numeracao.ini"));
        const QString chave = QStringLiteral("%1|%2|%3").arg(modelo.trimmed()).arg(empresa).arg(serie.trimmed());
        const QString secao = QStringLiteral("Numeracao");
        if (numero > ini.ReadInt64(secao, chave, 0))
            ini.WriteInteger(secao, chave, numero);
    } catch (const std::exception& e) {
        LogAviso(kFiscal, QStringLiteral("numero da NFC-e nao guardado para o caixa sem servidor"), MensagemDe(e));
    }
}

QString TModoLocal::SerieSemZeros(const QString& serie)
{
    QString s = serie.trimmed();
    while (s.size() >= 2 && s.startsWith(u'0'))
        s.remove(0, 1);
    return s.isEmpty() ? QStringLiteral("0") : s;
}

QString TModoLocal::NomeDoModelo(const QString& modelo)
{
    return modelo.trimmed() == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
}

QString TModoLocal::ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa, const QString& serie)
{
    if (!NaCopia())
        return {};
    const QString m = modelo.trimmed();
    if (m != QLatin1String("65") && m != QLatin1String("55"))
        return QStringLiteral("Sem o servidor, o caixa emite só a NFC-e e a NF-e: o documento do modelo %1 fica para quando o "
                              "servidor voltar.")
            .arg(m);
    const QString semZeros = SerieSemZeros(serie);
    QString dono;
    qint64 contadores = 0;
    try {
        db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        {
            db::Consulta q(tr, QStringLiteral("select NO_ID from SYNC_SERIE_DONO where FKEMPRESA = :E and MODELO = :M and SERIE = :S"));
            q.param(QStringLiteral("E"), empresa).param(QStringLiteral("M"), m).param(QStringLiteral("S"), semZeros);
            q.executar();
            if (!q.vazia())
                dono = q.campo(0).comoTexto().trimmed();
        }
        {
            db::Consulta q(tr, QStringLiteral("select count(*) from CONTADOR_FISCAL where FKEMPRESA = :E and MODELO = :M and SERIE = :S"));
            q.param(QStringLiteral("E"), empresa).param(QStringLiteral("M"), m).param(QStringLiteral("S"), serie);
            q.executar();
            contadores = q.campo(0).comoInteiro();
        }
        tr.commit();
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("conferir o dono da serie sem o servidor"), MensagemDe(e));
        return QStringLiteral("Sem o servidor, não deu para conferir a série da ") + NomeDoModelo(m)
            + QStringLiteral(" deste caixa. Finalize a venda como pedido, ou espere o servidor voltar para emitir a nota.") + kDuasLinhas
            + MensagemDe(e);
    }
    const QString eu = IdDoComputador().trimmed();
    if (dono.isEmpty() || eu.isEmpty() || dono.compare(eu, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Sem o servidor, só o caixa dono da série numera a %1, e a série %2 %3. Finalize a venda como pedido, "
                              "ou espere o servidor voltar para emitir a nota.")
            .arg(NomeDoModelo(m), semZeros,
                 dono.isEmpty() ? QStringLiteral("não tem dono (o Marvesto a dá ao caixa que é o único a usá-la)")
                                : QStringLiteral("é de outro computador"));
    if (contadores <= 0)
        return QStringLiteral("Sem o servidor, a série %1 da %2 ainda não tem a numeração na cópia deste caixa. Finalize a venda "
                              "como pedido, ou espere o servidor voltar para emitir a nota.")
            .arg(semZeros, NomeDoModelo(m));
    return {};
}

QString TModoLocal::SerieNFeSemServidor(db::Conexao& conexao, const QString& computador)
{
    try {
        const QString v =
            db::LerValor(conexao, QStringLiteral("select trim(SERIE_NFE_SEM_SERVIDOR) from VENDAS_TERMINAIS where NOME = :N"),
                         [&](db::Consulta& q) { q.param(QStringLiteral("N"), computador); })
                .comoTexto()
                .trimmed();
        if (v.isEmpty())
            return {};
        const QString s = SerieSemZeros(v);
        return s == QLatin1String("0") ? QString() : s;
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("serie da NF-e sem o servidor nao lida"), MensagemDe(e));
        return {};
    }
}

// ---------------------------------------------------------------- local folders

bool TModoLocal::PastaNaRede(const QString& caminho)
{
    const QString c = caminho.trimmed();
    if (c.isEmpty())
        return false;
    if (c.startsWith(QLatin1String("\\\\")) || c.startsWith(QLatin1String("//")))
        return true;
    if (!QDir::isAbsolutePath(c))
        return false;
    // The mount of the nearest folder that exists.
    QFileInfo f(c);
    while (!f.exists() && f.absolutePath() != f.absoluteFilePath())
        f = QFileInfo(f.absolutePath());
    const QByteArray tipo = QStorageInfo(f.absoluteFilePath()).fileSystemType().toLower();
    for (const char* rede : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "glusterfs", "davfs"})
        if (tipo == rede)
            return true;
    return false;
}

QString TModoLocal::PastaLocalSemServidor(const QString& pasta, const QString& subpasta)
{
    try {
        if (!NaCopia() || !PastaNaRede(pasta))
            return pasta;
        QString sub = subpasta;
        sub.replace(u'\\', u'/');
        const QString local = QDir::cleanPath(PastaDoPrograma() + sub);
        if (!QDir().mkpath(local))
            throw Exception(QStringLiteral("não foi possível criar ") + local);
        if (!est().pastaRedeAvisada) {
            est().pastaRedeAvisada = true;
            LogAviso(kFiscal, QStringLiteral("pasta de XML na rede sem o servidor"),
                     QStringLiteral("%1 vira %2 (o XML tambem fica na nota, que sobe com ela)").arg(pasta, local));
        }
        return local;
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("pasta local sem o servidor"), MensagemDe(e));
        return pasta;
    }
}

QString TModoLocal::PastaDePDFSemServidor(const QString& pasta)
{
    const QString r = PastaLocalSemServidor(pasta, QStringLiteral("NFE/PDF"));
    return r == pasta ? r : r + u'/';
}

// ---------------------------------------------------------------- the data module's view

bool TModoLocalDados::NaCopia() const { return TModoLocal::NaCopia(); }

QChar TModoLocalDados::PapelDaCopia() const
{
    const QString p = TModoLocal::NaCopia() ? TModoLocal::Papel() : TModoLocal::PapelDaCopia();
    return p == QLatin1String("C") || p == QLatin1String("Q") ? p.at(0) : QLatin1Char('N');
}

bool TModoLocalDados::CopiaDeConsulta() const { return TModoLocal::CopiaDeConsulta(); }
bool TModoLocalDados::CopiaPermanente() const { return TModoLocal::CopiaPermanente(); }
bool TModoLocalDados::ConsultaNaCopia() const { return TModoLocal::ConsultaNaCopia(); }
bool TModoLocalDados::CopiaDeCaixaDisponivel() const { return TModoLocal::CopiaDeCaixaDisponivel(); }
bool TModoLocalDados::DecidirNaAbertura() { return TModoLocal::DecidirNaAbertura(); }

bool TModoLocalDados::ConferirServidorNaAbertura(const QStringList& parametros)
{
    return TModoLocal::ConferirServidorNaAbertura(parametros, est().progresso);
}

void TModoLocalDados::ParametrosDaCopia(QStringList& parametros) { TModoLocal::ParametrosDaCopia(parametros); }
void TModoLocalDados::SubirMotorDaCopia() { TModoLocal::SubirMotorDaCopia(est().progresso); }

bool TModoLocalDados::Armar(QString& motivo)
{
    if (!Dados) {
        motivo = QStringLiteral("A cópia deste computador não está pronta para vender sem o servidor.");
        return false;
    }
    const bool ok = TModoLocal::Armar(Dados->Conexao(), est().progresso, motivo);
    mostrar(est().progresso, QString());
    return ok;
}

void TModoLocalDados::ConferirRetaguardaNaCopia() { TModoLocal::ConferirTarvela(); }
QString TModoLocalDados::OutraSenhaDaCopia() { return SenhaAlternativaDaCopia(PastaDoPrograma()); }
bool TModoLocalDados::PodeVenderNaCopia(QString& motivo) { return TModoLocal::PodeVenderNaCopia(motivo); }
void TModoLocalDados::ReabrirPrograma() { TModoLocal::ReabrirPrograma(true); }

QString TModoLocalDados::ConferirSerieSemServidor(db::Conexao& conexao, const QString& modelo, int empresa, const QString& serie)
{
    return TModoLocal::ConferirSerieSemServidor(conexao, modelo, empresa, serie);
}

void TModoLocalDados::GuardarNumeroSemServidor(const QString& modelo, int empresa, const QString& serie, int numero)
{
    TModoLocal::GuardarNumeroSemServidor(modelo, empresa, serie, numero);
}

} // namespace kalvo
