// The live search's debounce over a timer the test fires, and the photo cache.
#include "sale/tela/uBuscaAoDigitar.h"
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// A timer that counts whole milliseconds only when the test advances it.
struct TimerFalso : ITemporizadorDaBusca {
    int restante = -1; // -1: stopped
    void Reiniciar() override { restante = 300; }
    void Parar() override { restante = -1; }
    bool Ativo() const override { return restante >= 0; }
};

struct Mundo {
    TimerFalso timer;
    QStringList passos;
    TPaginaVenda pagina = TPaginaVenda::Caixa;
    bool semServidor = false;
    TBuscaAoDigitar busca{timer, Passos()};

    TPassosDaBusca Passos()
    {
        TPassosDaBusca p;
        p.pagina = [this] { return pagina; };
        p.semServidor = [this] { return semServidor; };
        p.prever = [this](const QString& e) { passos << QStringLiteral("previa ") + e; };
        p.buscarDescricao = [this](const QString& t) { passos << QStringLiteral("descricao ") + t; };
        p.gradeDeBusca = [this](bool m) { passos << (m ? QStringLiteral("grade") : QStringLiteral("sem grade")); };
        p.atualizarImagem = [this](bool padrao) { passos << (padrao ? QStringLiteral("imagem padrao") : QStringLiteral("imagem")); };
        p.quantidadeDaMesaEmUm = [this] { passos << QStringLiteral("qtd 1"); };
        return p;
    }
    // Time passes; the timer fires when it reaches its interval.
    void Passar(int ms)
    {
        if (!timer.Ativo())
            return;
        timer.restante -= ms;
        if (timer.restante <= 0) {
            timer.restante = 0;
            busca.Disparou();
        }
    }
    void Digitar(const QString& texto, int intervaloMs)
    {
        QString t;
        for (QChar c : texto) {
            t += c;
            busca.Mudou(t);
            Passar(intervaloMs);
        }
    }
    QStringList Buscas() const { return passos.filter(QRegularExpression(QStringLiteral("^(previa|descricao)"))); }
};

} // namespace

// A barcode typed key by key gives one preview, 300 ms after the last digit, and no description search.
TEST(BuscaAoDigitar, CodigoDeBarrasUmaPrevia)
{
    Mundo m;
    m.Digitar(QStringLiteral("7891000100103"), 80);
    EXPECT_TRUE(m.Buscas().isEmpty());
    m.Passar(219);
    EXPECT_TRUE(m.Buscas().isEmpty());
    m.Passar(1);
    EXPECT_EQ(m.Buscas(), QStringList{QStringLiteral("previa 7891000100103")});
    EXPECT_FALSE(m.passos.contains(QStringLiteral("grade")));
    m.Passar(1000);
    EXPECT_EQ(m.Buscas().size(), 1);
}

// What each text schedules once the timer fires.
TEST(BuscaAoDigitar, OQueCadaTextoBusca)
{
    struct Caso { const char* texto; TPaginaVenda pagina; const char* buscas; bool grade; };
    const Caso casos[] = {
        {"coca lata", TPaginaVenda::Caixa, "previa coca lata|descricao coca lata", true},
        {" 3 * coca ", TPaginaVenda::Caixa, "previa  3 * coca |descricao coca", true},
        {"3*", TPaginaVenda::Caixa, "previa 3*", false},
        {"   ", TPaginaVenda::Caixa, "", false},
        {"coca", TPaginaVenda::Mesas, "previa coca|descricao coca", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        Mundo m;
        m.pagina = c.pagina;
        m.busca.Mudou(QString::fromUtf8(c.texto));
        EXPECT_EQ(m.passos.contains(QStringLiteral("grade")), c.grade);
        m.Passar(300);
        EXPECT_EQ(m.Buscas().join(u'|').toStdString(), c.buscas);
    }
    // The tables page resets its quantity unless a "*" carries one, and its photo follows the search.
    Mundo m;
    m.pagina = TPaginaVenda::Mesas;
    m.busca.Mudou(QStringLiteral("coca"));
    m.Passar(300);
    EXPECT_EQ(m.passos.join(u'|'), QStringLiteral("qtd 1|sem grade|grade|previa coca|descricao coca|imagem"));
}

// The server gone runs no query; a page switch drops the pending search; Enter runs a waiting
// description search at once and nothing after.
TEST(BuscaAoDigitar, SemServidorTrocaDePaginaEEnter)
{
    Mundo m;
    m.busca.Mudou(QStringLiteral("coca"));
    m.semServidor = true;
    m.Passar(300);
    EXPECT_TRUE(m.Buscas().isEmpty());
    EXPECT_FALSE(m.timer.Ativo());

    m.semServidor = false;
    m.busca.Mudou(QStringLiteral("coca"));
    m.pagina = TPaginaVenda::Delivery;
    m.Passar(300);
    EXPECT_TRUE(m.Buscas().isEmpty());

    m.pagina = TPaginaVenda::Caixa;
    m.busca.Mudou(QStringLiteral("coca"));
    m.busca.Adiantar();
    EXPECT_EQ(m.Buscas(), QStringList{QStringLiteral("descricao coca")});
    m.Passar(300);
    m.busca.Adiantar();
    EXPECT_EQ(m.Buscas().size(), 1);

    // A code waiting for its preview: Enter does not run it.
    m.passos.clear();
    m.busca.Mudou(QStringLiteral("789"));
    m.busca.Adiantar();
    EXPECT_TRUE(m.Buscas().isEmpty());
}

// Photos are read once per product and sale; the 31st product, or another sale, empties the cache.
TEST(BuscaAoDigitar, CacheDeFotos)
{
    TCacheDeFotos cache;
    QList<int> lidos;
    const auto ler = [&](int p) {
        lidos << p;
        return p % 2 ? QByteArray("jpg") : QByteArray(); // even products have no photo
    };
    EXPECT_TRUE(cache.Foto(7, 0, ler).isEmpty());
    EXPECT_TRUE(lidos.isEmpty());
    for (int p = 1; p <= TCacheDeFotos::kLimite; ++p)
        cache.Foto(7, p, ler);
    EXPECT_EQ(cache.Foto(7, 1, ler), QByteArray("jpg")); // still 30: the 30th is not too many yet
    EXPECT_EQ(cache.Foto(7, 2, ler), QByteArray());
    EXPECT_EQ(lidos.size(), TCacheDeFotos::kLimite);
    cache.Foto(7, 31, ler);
    EXPECT_EQ(cache.Tamanho(), 1);
    cache.Foto(7, 31, ler);
    EXPECT_EQ(lidos.count(31), 1);
    cache.Foto(8, 31, ler);
    EXPECT_EQ(lidos.count(31), 2);
}
