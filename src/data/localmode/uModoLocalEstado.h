#pragma once

// Private to the units of local mode: its process-wide state and the helpers they share.

#include "data/localmode/uModoLocal.h"
#include "platform/os/ObjetoNomeado.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TTravaInstancia;
namespace db { class Conexao; }

namespace modolocal {

inline const QString kArea = QStringLiteral("Marvesto");
inline const QString kFiscal = QStringLiteral("Fiscal");
inline const QString kDuasLinhas = QStringLiteral("\r\n\r\n");
inline const QString kSqlFila = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO in ('P', 'C')");
inline const QString kSqlParadas = QStringLiteral("select count(*) from SYNC_LOCAL_TX where ESTADO = 'C'");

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

Estado& est();

// The environment's member when set, else the real one.
qint64 relogio();
QDateTime agora();
QStringList argumentos();
QString executavel();
QString nomeDoExecutavel();
void mostrarAviso(const QString& titulo, const QString& texto);
void terminar(int codigo);

void mostrar(const TAoEsperarCopia& p, const QString& texto);
QString arquivoNaCopia(const char* nome);
bool temCopiaFdb();
// The copy's engine, with the copy's other password when the first is refused.
std::unique_ptr<db::Conexao> conectarNaCopia();

} // namespace modolocal
} // namespace kalvo
