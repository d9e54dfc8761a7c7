/*
 * Keeps the till from opening on the copy while the copy still shows open an account that the
 * server has already closed. MarcarFechamentoPeloServidor writes the account and its lot to
 * fechamento_servidor.ini, ConferirFechamentosPeloServidor compares those marks with the copy at
 * opening, and DesmarcarFechamentoPeloServidor removes a mark once the copy has caught up. The
 * marks live in a file, so they outlast the process that wrote them. AguardarFechamentoNaCopia is
 * the direct wait and uses no mark.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocalEstado.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kalvo {

using namespace modolocal;

namespace {

QString arquivoDeFechamentos() { return arquivoNaCopia("fechamento_servidor.ini"); }
const QString kPendentes = QStringLiteral("Pendentes");

// Values read from fechamento_servidor.ini go as parameters, never into the text.
bool contaAbertaNaCopia(db::Conexao& c, int conta, std::optional<int> lote, int usuario)
{
    // The text grows with the filters in use, and the same two conditions decide below which
    // parameters are bound; keep both in step. No lot means any lot, and a user of 0 or less means
    // any user.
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

// Polls the copy until the account is no longer open there. False means the closing was not
// confirmed, either because time ran out or because the copy could not be read; it does not mean
// that the closing failed.
bool TModoLocal::AguardarFechamentoNaCopia(int conta, int esperaMs, const TAoEsperarCopia& progresso)
{
    try {
        auto c = conectarNaCopia();
        const QString pasta = PastaDoPrograma();
        const qint64 inicio = relogio();
        for (;;) {
            // Checked before the clock, so even a wait of 0 ms gets one look at the copy. With
            // 1000 ms the looks come at roughly 0, 500 and 1000 ms.
            if (!contaAbertaNaCopia(*c, conta, std::nullopt, 0)) {
                mostrar(progresso, QString());
                return true;
            }
            const qint64 passou = relogio() - inicio;
            if (passou >= esperaMs)
                break;
            // Repeated at each turn, since the closing reaches the copy through that program and
            // not through this one.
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
        // A computer without the copy folder has nothing that could lag behind the server, so no
        // mark is written.
        if (conta <= 0 || !QFileInfo(PastaDaCopia()).isDir())
            return;
        TIniFile ini(arquivoDeFechamentos());
        // The account is the key and the lot the value, so marking the same account again replaces
        // its lot. Account 7 closed in lot 3 is stored as 7=3.
        ini.WriteInteger(kPendentes, QString::number(conta), lote);
        LogInfo(kArea, QStringLiteral("fechamento pelo servidor"),
                QStringLiteral("marca do caixa %1 (lote %2): fica ate a copia o ter fechado").arg(conta).arg(lote));
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("marca do fechamento pelo servidor"), DetalheDaExcecao(e));
    }
}

// Drops the mark of one account and deletes the file with the last mark. That matters because
// ConferirFechamentosPeloServidor returns at once when the file is absent, without connecting to
// the copy.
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
        // The exception goes no further than the catch below: a file that cannot be deleted is
        // logged, and the caller carries on.
        if (ini.ReadSection(kPendentes).isEmpty() && !QFile::remove(arquivo))
            throw Exception(QStringLiteral("não foi possível apagar ") + arquivo);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("marca do fechamento pelo servidor"), DetalheDaExcecao(e));
    }
}

// Returns true when the till may open and false, with the message filled in, when it must not. It
// can hold the opening for about 30 seconds, and only for an account that the copy shows open for
// this user.
bool TModoLocal::ConferirFechamentosPeloServidor(int usuario, const TAoEsperarCopia& progresso, QString& mensagem)
{
    const QString area = QStringLiteral("fechamento pelo servidor");
    if (!NaCopia() || !QFileInfo::exists(arquivoDeFechamentos()))
        return true;
    // Declared outside the try because the catch needs them: its answer depends on whether an
    // account to wait for had been found.
    int contaEsperada = 0, loteEsperado = 0;
    bool lembrou = false;
    try {
        // The marks are gathered into a list first, since the loop further down deletes keys from
        // the same file.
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
            // The lot is part of the test. With the mark 7=3, account 7 open in lot 4 is a later
            // opening, so the mark has done its work and goes away.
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
        // The clock starts after the other program has been started, so the time that call takes
        // is not charged to the 30 seconds.
        const qint64 inicio = relogio();
        for (;;) {
            // The user no longer matters here: the wait ends when this account and lot are closed.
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
        // The mark is left in place, so the next opening checks again.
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
        // An error before an account was found does not block the opening. After that, the copy is
        // known to have shown a closed account as open, so the same error refuses it.
        if (!lembrou)
            return true;
        mensagem = QStringLiteral("O caixa deste usuário foi fechado no servidor (lote %1), e não deu para conferir se este "
                                  "computador já recebeu o fechamento.")
                       .arg(loteEsperado)
            + kDuasLinhas + QStringLiteral("Abra o caixa de novo em alguns instantes.") + kDuasLinhas + MensagemDe(e);
        return false;
    }
}

} // namespace kalvo
