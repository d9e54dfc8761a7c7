#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "data/localmode/uPoliticaLocal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"
#include "platform/os/TravaInstancia.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kalvo {

namespace modolocal {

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

} // namespace modolocal

using namespace modolocal;

namespace {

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

} // namespace kalvo
