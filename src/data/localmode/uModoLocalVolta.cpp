/*
 * Decides when a computer working on its local copy may go back to the server, and what to do
 * while rows are still on their way up. One reading of the server plus one count of the copy's
 * queue gives a state from 0 to 3, and the user-facing checks turn that state into operator text.
 * The waiting calls share one polling loop that wakes the synchroniser, pauses and reads again
 * until the queue is empty, the server goes silent, rows are found parked or time runs out.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "platform/db/Conexao.h"
#include "log/uLogOperacao.h"

#include <algorithm>

namespace kalvo {

using namespace modolocal;

namespace {

// A reader installed in est().amb takes precedence over the connection sentinel, so the checks
// below can run against a substituted server state.
TLeituraServidor lerServidor() { return est().amb.LerServidor ? est().amb.LerServidor() : TSentinelaConexao::Ler(); }

// 0 free, 1 server silent, 2 parked, 3 still uploading after the wait; quantos = the count.
int esperarFila(db::Conexao* copia, int esperaMs, const std::function<void(int pendentes, int seg)>& aoEsperar,
                int& quantos)
{
    const qint64 inicio = relogio();
    const QString pasta = PastaDoPrograma();
    for (;;) {
        int faltam = 0, pendentes = 0;
        // A silent server ends the wait at once, since nothing can be uploaded, and leaves quantos
        // as the caller set it. States 1 to 3 all go on: the one-minute rule matters for going
        // back, not for draining the queue. A null copia counts as an empty queue, so a caller
        // that needs a real count has to check the pointer first.
        if (TModoLocal::SituacaoDaVolta(copia, faltam, pendentes) == 0)
            return 1;
        quantos = pendentes;
        if (pendentes <= 0)
            return 0;
        // Parked rows wait for a person, so more polling would not move them; they end the wait
        // early and quantos then carries their count instead of the queue's.
        const int paradas = copia ? TModoLocal::ContarNaCopia(*copia, kSqlParadas) : 0;
        if (paradas > 0) {
            quantos = paradas;
            return 2;
        }
        // The limit is tested after a full reading, so esperaMs = 0 still checks the queue once.
        // With 1200 ms the readings fall at about 0, 500, 1000 and 1500 ms, and the last one
        // returns 3, a little past the limit.
        const qint64 passou = relogio() - inicio;
        if (passou >= esperaMs)
            return 3;
        if (aoEsperar)
            aoEsperar(pendentes, int(passou / 1000));
        AcordarMarvesto(pasta);
        TModoLocal::Esperar(500);
    }
}

} // namespace

// Returns 0 when the server does not answer, 1 while it has answered for less than 60 seconds, 2
// when only the queue holds things back and 3 when the return is free. If l.Desde was 45 seconds
// ago, faltamSeg is 15 and the result is 1. An invalid Desde counts as zero seconds, so the full
// minute is still due. pendentes is filled for state 1 too, because esperarFila depends on it.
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

// Only state 3 gives true; every other outcome leaves a text in mensagem. A permanent copy gets
// different wording, because there the cash register normally works on the copy rather than
// waiting for an outage to end. A failed check also answers false, so an error cannot release the
// return.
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

// Off the copy there is nothing to wait for. On a copy that exists only because of an outage the
// answer is no without looking at the queue; on a permanent copy the queue must drain within
// esperaMs. The connection is tested first because esperarFila would take a null one for an empty
// queue.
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
        // The callback runs on every pass of the loop, so logou keeps the log to one line per
        // wait.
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

// Passes on the codes of esperarFila and adds 4 for an exception, so closing the register gets a
// code instead of a throw. mensagem is left untouched when the result is 0.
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

// Zero means no batch to close: local mode is off, the program is still on the copy, or the stored
// value is missing or not a whole number.
int TModoLocal::LoteParaFecharNoServidor()
{
    if (!est().habilitado || est().naCopia)
        return 0;
    bool ok = false;
    const int lote = ValorDaChave(QStringLiteral("fecharcaixa")).trimmed().toInt(&ok);
    return ok ? lote : 0;
}

// Opens its own connection, so it works without one from the caller. A result of -1 means the
// count failed and must not be read as an empty queue; paradas is then 0 and equally unknown.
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

} // namespace kalvo
