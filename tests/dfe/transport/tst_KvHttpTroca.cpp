// The single exchange following redirects itself: a header kept to the first server never
// reaches another one, and nothing steps down from https to http.
#include "dfe/transport/KvHttpTroca.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CertificadosDeTeste.h"
#include "ServidorTls.h"

using namespace kalvo;
using kalvo::teste::RespostaRoteirizada;
using kalvo::teste::ServidorTls;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// A 302 with an empty body; local may be a path or a full address.
RespostaRoteirizada Para(const QString& local)
{
    RespostaRoteirizada r;
    r.status = 302;
    r.corpo.clear();
    r.cabecalhos = {"Location: " + local.toUtf8()};
    return r;
}

// One redirect scenario. tokenNoDestino stands for X-Token and Authorization alike, and is read
// only when chegouAoDestino is true.
struct Caso {
    const char* nome;
    int destino;        // 0: the same server, 1: another https server, 2: a plain http server
    int saltos;         // redirects allowed
    int statusFinal;
    bool chegouAoDestino;
    bool tokenNoDestino;
};

} // namespace

TEST(TrocaHttp, RedirecionamentoGuardaOTokenNoPrimeiroServidor)
{
    QTemporaryDir dir;
    QFile ca(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(Certs().caPem);
    // Closing flushes the PEM before TrocarHttp opens the file by name.
    ca.close();

    // With saltos at 0, or when the target is plain http, the 302 itself comes back as the result
    // instead of an error.
    const Caso casos[] = {
        {"mesmo servidor", 0, 3, 200, true, true},
        {"outro servidor", 1, 3, 200, true, false},
        {"https para http", 2, 3, 302, false, false},
        {"sem seguir", 1, 0, 302, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // New servers for each case, so the request lists start empty and can be counted directly.
        ServidorTls primeiro(Certs().servidor.certPem, Certs().servidor.chavePem);
        ServidorTls outro(Certs().servidor.certPem, Certs().servidor.chavePem);
        ServidorTls semTls{ServidorTls::SemTls{}};
        const QString destino = c.destino == 0 ? QStringLiteral("/fim")
                              : c.destino == 1 ? outro.url(QStringLiteral("/fim"))
                                               : semTls.url(QStringLiteral("/fim"));
        // Only the starting path is scripted; /fim gets the fake's default success answer.
        primeiro.Roteirizar("/inicio", Para(destino));

        TKvPedidoHttp p;
        p.url = primeiro.url(QStringLiteral("/inicio"));
        p.arquivoCA = ca.fileName();
        p.tempoLimiteMs = 3000;
        p.cabecalhos << QStringLiteral("X-Token: segredo") << QStringLiteral("Accept: application/json");
        // Written in lower case while the header is X-Token: the match must ignore case.
        p.soAoPrimeiroServidor << QStringLiteral("x-token");
        // User and password become an Authorization header, which is withheld from another server
        // without being listed above.
        p.usuario = QStringLiteral("loja");
        p.senha = QStringLiteral("senha");
        p.redirecionamentos = c.saltos;
        const TKvRespostaHttp r = TrocarHttp(p);
        // completou speaks of the transport alone, so it is true for an unfollowed 302 too.
        ASSERT_TRUE(r.completou) << qPrintable(r.erro);
        EXPECT_EQ(r.status, c.statusFinal);

        const auto pedidosDoPrimeiro = primeiro.Pedidos();
        ASSERT_GE(pedidosDoPrimeiro.size(), 1);
        EXPECT_EQ(pedidosDoPrimeiro.first().Cabecalho("X-Token"), QByteArray("segredo"));

        // On the same server the list also holds the request for /inicio, which mid(1) skips.
        QList<teste::PedidoRecebido> noDestino = c.destino == 0 ? pedidosDoPrimeiro.mid(1)
                                               : c.destino == 1 ? outro.Pedidos()
                                                                : semTls.Pedidos();
        ASSERT_EQ(noDestino.size(), c.chegouAoDestino ? 1 : 0);
        if (!c.chegouAoDestino)
            continue;
        const auto& d = noDestino.first();
        EXPECT_EQ(d.caminho, QByteArray("/fim"));
        // An ordinary header still travels on every followed hop.
        EXPECT_EQ(d.Cabecalho("Accept"), QByteArray("application/json"));
        EXPECT_EQ(d.Cabecalho("X-Token").isEmpty(), !c.tokenNoDestino);
        EXPECT_EQ(d.Cabecalho("Authorization").isEmpty(), !c.tokenNoDestino);
        // Searches the raw request, so the secret cannot slip through under another header or in
        // the address.
        EXPECT_FALSE(d.bruto.contains("segredo") && !c.tokenNoDestino);
    }
}

// The bounds are the call's, not each hop's: redirects share one total deadline, and a body over
// the maximum fails as it arrives.
TEST(TrocaHttp, PrazoEMaximoDoCorpoValemParaAChamadaInteira)
{
    QTemporaryDir dir;
    QFile ca(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(Certs().caPem);
    ca.close();
    ServidorTls servidor(Certs().servidor.certPem, Certs().servidor.chavePem);
    // Each hop takes 400 ms; five of them would pass the 1 s bound.
    for (int i = 0; i < 5; ++i) {
        // Chains /salto0 to /salto5; the last has no script and would answer with success if it
        // were reached.
        RespostaRoteirizada r = Para(QStringLiteral("/salto%1").arg(i + 1));
        r.atrasoMs = 400;
        servidor.Roteirizar(QStringLiteral("/salto%1").arg(i).toUtf8(), r);
    }
    RespostaRoteirizada grande;
    grande.corpo = QByteArray(1000, 'x');
    servidor.Roteirizar("/grande", grande); // one answer a call
    servidor.Roteirizar("/grande", grande);

    TKvPedidoHttp p;
    p.arquivoCA = ca.fileName();
    p.tempoLimiteMs = 3000;
    p.url = servidor.url(QStringLiteral("/salto0"));
    p.redirecionamentos = 5;
    // Requests can leave at about 0, 400 and 800 ms; the third answer would come at 1200 ms, past
    // the bound, so at most three go out. tempoLimiteMs is three times larger and cannot be what
    // stops the chain.
    p.prazoTotalMs = 1000;
    const TKvRespostaHttp r = TrocarHttp(p);
    EXPECT_NE(r.status, 200);
    EXPECT_LE(servidor.Pedidos().size(), 3); // five hops of 400 ms each would all go out


    p.url = servidor.url(QStringLiteral("/grande"));
    // Zero lifts the total deadline, leaving only the body limit under test.
    p.prazoTotalMs = 0;
    // One byte less than the 1000-byte body, so the call fails; a limit of exactly 1000 lets it
    // through, which makes the bound inclusive.
    p.maximoDoCorpo = 999;
    EXPECT_FALSE(TrocarHttp(p).completou);
    p.maximoDoCorpo = 1000;
    const TKvRespostaHttp inteira = TrocarHttp(p);
    ASSERT_TRUE(inteira.completou) << qPrintable(inteira.erro);
    EXPECT_EQ(inteira.corpo.size(), 1000);
}
