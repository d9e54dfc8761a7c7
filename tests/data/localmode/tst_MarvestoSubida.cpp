// The fake synchroniser's drain as a process: the copy's queue empties only once its rows are on
// the server; an upload the server refuses leaves the queue pending with its error.
#include "BancoDeTeste.h"
#include "ModoLocalDeTeste.h"

#include "data/localmode/uPoliticaLocal.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::Executar;
using teste::Ler;

namespace {

// Two databases made from one template play the copy and the server. The copy holds one sale of
// two rows and one pending queue entry; the fake runs as a process of its own and uploads between
// them, while the test watches both ends through its own connections.
class MarvestoSubida : public ::testing::Test {
protected:
    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR();
        // The closing slash is needed: the paths below are made by plain concatenation.
        pasta = dir.path() + u'/';
        QDir().mkpath(pasta + QStringLiteral("Copia"));
        for (const QString& f : {fdbCopia(), fdbServidor()}) {
            ASSERT_TRUE(QFile::copy(teste::ModeloDoBanco(), f));
            // QFile::copy brings the template's permissions along, so a read-only template would
            // give databases that cannot be written.
            QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        copia.conectar(teste::ServidorDeTeste::parametros(fdbCopia()));
        servidor.conectar(teste::ServidorDeTeste::parametros(fdbServidor()));
        Executar(copia, QStringLiteral("create table SYNC_LOCAL_TX (SEQ bigint, ESTADO char(1), ERRO varchar(500))"));
        Executar(copia, QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, TOTAL) values (%1, 'F', 9.9)")
                            .arg(InicioDoBloco(1) + 1));
        // FKVENDA repeats the key of the sale above. The server gives new keys, so the upload has
        // to carry this reference over to the new one.
        Executar(copia, QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, QTD, PRECO) values (%1, %2, 1, 1, 9.9)")
                            .arg(InicioDoBloco(2) + 1)
                            .arg(InicioDoBloco(1) + 1));
        Executar(copia, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (1, 'P')"));
        falso = std::make_unique<teste::MarvestoFalso>(pasta);
        const db::ParametrosConexao p = teste::ServidorDeTeste::parametros(QString());
        // The port fills both %1 marks first. The other four go in by a single arg() call, in the
        // order %2 to %5, so a percent sign inside a path or password is not taken for a mark.
        falso->configurar(QStringLiteral("[Copia]\r\nDrenar=1\r\nPorta=%1\r\nBanco=%2\r\nSenha=%3\r\n"
                                         "[Servidor]\r\nHost=%4\r\nPorta=%1\r\nBanco=%5\r\nSenha=%3\r\n")
                              .arg(p.porta)
                              .arg(fdbCopia(), p.senha, p.servidor, fdbServidor()));
    }
    void TearDown() override
    {
        falso.reset();
        copia.desconectar();
        servidor.desconectar();
    }

    QString fdbCopia() const { return pasta + QStringLiteral("Copia/COPIA.FDB"); }
    QString fdbServidor() const { return pasta + QStringLiteral("SERVIDOR.FDB"); }
    void iniciar() { ASSERT_TRUE(QProcess::startDetached(pasta + QStringLiteral("Marvesto"), {}, pasta)); }
    // State and error in one text: "O" once drained, "P" while waiting, "P " and the message after
    // a failed upload. Without the coalesce a null ERRO would make the whole text null.
    QString fila() { return Ler(copia, QStringLiteral("select ESTADO || coalesce(' ' || ERRO, '') from SYNC_LOCAL_TX")).comoTexto(); }
    qint64 vendasNoServidor()
    {
        // The join finds the sale only if its item followed it to the new key.
        return Ler(servidor, QStringLiteral("select count(*) from VENDAS_MASTER v join VENDAS_DETALHE d on d.FKVENDA = v.CODIGO "
                                            "where v.TOTAL = 9.9"))
            .comoInteiro();
    }

    // Declared first, so it is destroyed last, after the connections and the fake that use files
    // in it.
    QTemporaryDir dir;
    QString pasta;
    db::Conexao copia, servidor;
    std::unique_ptr<teste::MarvestoFalso> falso;
};

} // namespace

TEST_F(MarvestoSubida, FilaSoEsvaziaDepoisDaVendaNoServidor)
{
    iniciar();
    ASSERT_TRUE(teste::Aguardar([&] { return fila() == QLatin1String("O"); })) << fila().toStdString() << falso->log().toStdString();
    EXPECT_EQ(vendasNoServidor(), 1);
    // The sale and its item make the 2 rows.
    EXPECT_EQ(falso->vezes(QStringLiteral("subida 2 linhas")), 1);
    // Nothing more to carry: later rounds do not upload again.
    QThread::msleep(300);
    // The fake goes round about every 50 ms. With no 'P' entry left max() is null, so subir()
    // returns before uploading or logging.
    EXPECT_EQ(vendasNoServidor(), 1);
    EXPECT_EQ(falso->vezes(QStringLiteral("subida ")), 1);
}

TEST_F(MarvestoSubida, RecusaDoServidorDeixaAFilaPendenteComOErro)
{
    Executar(servidor, QStringLiteral("create exception EX_TESTE 'item preso no teste'"));
    // The sale goes in before its item, so the refusal comes with the upload half done.
    Executar(servidor, QStringLiteral("create trigger TR_TESTE for VENDAS_DETALHE before insert position 100 as begin exception EX_TESTE; end"));
    iniciar();
    // The blank after P matters: it is there only once ERRO has been written.
    ASSERT_TRUE(teste::Aguardar([&] { return fila().startsWith(QLatin1String("P ")); })) << falso->log().toStdString();
    EXPECT_TRUE(fila().contains(QLatin1String("item preso no teste"))) << fila().toStdString();
    // The sale inserted before the refused item was rolled back with it.
    EXPECT_EQ(Ler(servidor, QStringLiteral("select count(*) from VENDAS_MASTER")).comoInteiro(), 0);

    // Once the server takes it, the same queue drains.
    Executar(servidor, QStringLiteral("drop trigger TR_TESTE"));
    // No restart is needed: after a failure the fake drops its server connection, keeps the entry
    // 'P' and tries again on the next round.
    ASSERT_TRUE(teste::Aguardar([&] { return fila().startsWith(QLatin1String("O")); })) << falso->log().toStdString();
    EXPECT_EQ(vendasNoServidor(), 1);
}
