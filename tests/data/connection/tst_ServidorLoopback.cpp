/*
 * Runs against a real server over TCP instead of the embedded engine. One test checks that the
 * server takes the right password and refuses a wrong one; the other has the external program
 * create a database through it and finds no migration left to run.
 */
#include "BancoDeTeste.h"
#include "data/connection/uExecute.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {
constexpr intptr_t kLoginRecusado = 335544472;
}

TEST(ServidorDeLoopback, AceitaASenhaDaExecucaoERecusaOutra)
{
    KALVO_EXIGE_SERVIDOR();
    teste::BancoDeTeste banco;
    db::Conexao c;
    c.conectar(teste::ServidorDeTeste::parametros(banco.caminho()));
    db::Transacao tr(c);
    db::Consulta q(tr, QStringLiteral(
        "select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection"));
    q.executar();
    // An embedded attachment has no remote protocol, so TCPv4 proves that the connection went
    // through the server.
    EXPECT_EQ(q.campo(0).comoTexto().trimmed(), QStringLiteral("TCPv4"));
    tr.commit();

    auto errada = teste::ServidorDeTeste::parametros(banco.caminho());
    // Only the password differs from the connection that worked, so nothing else can explain the
    // refusal.
    errada.senha += QStringLiteral("x");
    db::Conexao c2;
    try {
        c2.conectar(errada);
        FAIL() << "senha errada aceita";
    } catch (const db::ErroBanco& e) {
        EXPECT_TRUE(e.tem(kLoginRecusado)) << e.mensagem().toStdString();
    }
}

TEST(ServidorDeLoopback, KalvoDbCriaPeloServidorSemPendentes)
{
    KALVO_EXIGE_SERVIDOR();
    QTemporaryDir dir;
    const QString caminho = QDir(dir.path()).filePath(QStringLiteral("servidor.fdb"));
    const auto p = teste::ServidorDeTeste::parametros(caminho);
    QProcess proc;
    // Error output joins the normal output, so readAll shows both when the exit code is not 0.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(qEnvironmentVariable("KALVO_DB_EXE"), {QStringLiteral("create"), QStringLiteral("--demo"), p.textoDeConexao()});
    proc.waitForFinished(180000);
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAll().toStdString();

    db::Conexao c;
    c.conectar(p);
    TAplicadas ap;
    ASSERT_TRUE(TfrmExecute::LerAplicadas(c, ap));
    const auto ms = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido()));
    EXPECT_TRUE(TfrmExecute::CalcularPendentes(ms, ap).empty());
    // No pending migration proves a row for each one; equal sizes also rule out extra rows.
    EXPECT_EQ(ap.size(), qsizetype(ms.size()));
    c.apagarBanco();
}
