/*
 * Forwards the calls of TModoLocalDados to the static methods of TModoLocal, so its callers need
 * not know the local-mode state. What it adds is small: the progress callback kept in est(), the
 * main connection taken from Dados, and a role reduced to one letter. Armar needs Dados to exist;
 * the calls that pass est().progresso use whatever callback is set at that moment.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Programa.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "data/module/uDados.h"

namespace kalvo {

using namespace modolocal;

bool TModoLocalDados::NaCopia() const { return TModoLocal::NaCopia(); }

// Asks for the running role when the program is on the copy, and for the role of the copy on this
// computer otherwise. Just "C" and "Q" pass through; an empty or unknown role becomes 'N', so
// callers get one of three letters.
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
    // Without the data module there is no connection to arm, so the caller gets a reason to show
    // instead of a null access.
    if (!Dados) {
        motivo = QStringLiteral("A cópia deste computador não está pronta para vender sem o servidor.");
        return false;
    }
    const bool ok = TModoLocal::Armar(Dados->Conexao(), est().progresso, motivo);
    // An empty text ends the progress message whether arming worked or not.
    mostrar(est().progresso, QString());
    return ok;
}

void TModoLocalDados::ConferirRetaguardaNaCopia() { TModoLocal::ConferirTarvela(); }
QString TModoLocalDados::OutraSenhaDaCopia() { return SenhaAlternativaDaCopia(PastaDoPrograma()); }
bool TModoLocalDados::PodeVenderNaCopia(QString& motivo) { return TModoLocal::PodeVenderNaCopia(motivo); }
// The argument true means reopening on the copy, with the /local switch.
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
