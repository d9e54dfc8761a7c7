/*
 * Holds the local mode's state in one process-wide object and answers questions about it. Clock,
 * arguments, executable and exit go through hooks in that state first and use the real system when
 * a hook is unset. Some answers come from flags in memory, others are read afresh from copia.ini,
 * where a read failure is logged and becomes a negative or empty answer. Reiniciar returns the
 * state to disabled, hooks included.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/connection/uConfigConexao.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "data/localmode/uPoliticaLocal.h"
#include "platform/db/Conexao.h"
#include "platform/db/ErroBanco.h"
#include "platform/os/TravaInstancia.h"
#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace kalvo {

namespace modolocal {

Estado& est()
{
    static Estado e;
    return e;
}

// Milliseconds since the first call when no hook is set, so a single value means little and the
// difference of two is what counts.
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
    // _Exit runs no destructors or atexit handlers and need not flush streams, hence the explicit
    // flush. With a hook in place the function can return to its caller.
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
    // The limit holds for both attempts, since the second reuses pc with another password.
    pc.tempoLimiteConexaoSeg = 5;
    try {
        c->conectar(pc);
    } catch (const db::ErroBanco& e) {
        // Only a refused login is worth a second password; any other error goes up at once, as
        // does a failure of the second attempt.
        if (!e.eh(db::TipoErroBanco::LoginRecusado))
            throw;
        pc.senha = SenhaAlternativaDaCopia(PastaDoPrograma());
        c->conectar(pc);
    }
    return c;
}

} // namespace modolocal

using namespace modolocal;

void TModoLocal::Habilitar(TTravaInstancia& aTravaDoPrograma)
{
    est().habilitado = true;
    // The address alone is kept, so the caller's lock must live until Reiniciar or the end of its
    // use here.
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
    // The copy's lock is closed here, while the program's lock belongs to the caller and is merely
    // forgotten.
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
        // Reads the state left on disk, so it can differ from Armada, which reports the flag in
        // memory.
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
        // An empty PERFIL counts as profile 0: PAPEL "c" with no PERFIL gives true, PAPEL "Q"
        // gives false.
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
        // Unlike Papel, this reads the file; "q" comes back as "Q" and an unknown role as an empty
        // text.
        return p == QLatin1String("C") || p == QLatin1String("Q") ? p : QString();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("papel do computador (copia.ini)"), MensagemDe(e));
        return {};
    }
}

} // namespace kalvo
