// The series owner's guard on CONTADOR_FISCAL, as the database enforces it: only the owner's
// session numbers, and the synchroniser's upload of a copy's counter is never refused.
#include "BancoDeTeste.h"

#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

struct Sessao {
    const char* noId;    // SYNC_NO_ID of the session, null for none
    const char* subida;  // SYNC_SUBIDA of the session, null for none
};

struct Caso {
    const char* nome;
    Sessao sessao;
    bool aceita;
};

const Caso casos[] = {
    {"sem identidade", {nullptr, nullptr}, false},
    {"outro computador", {"{OUTRO}", nullptr}, false},
    {"o dono, em outra caixa", {"{dono}", nullptr}, true},
    {"subida da copia sem no", {nullptr, "1"}, true},
    {"subida da copia por outro no", {"{OUTRO}", "1"}, true},
};

class SerieDono : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) "
                                          "values (1, '65', '7', '{DONO}')"));
        teste::Executar(c, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) "
                                          "values (1, '65', '8', 3)"));
        // The fixture's own session is the owner's, so it can put the counter back between cases.
        teste::Ler(c, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_NO_ID', '{DONO}') from rdb$database"));
    }

    void entrar(db::Conexao& s, const Sessao& x)
    {
        s.conectar(banco.parametros());
        if (x.noId)
            teste::Ler(s, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_NO_ID', '%1') from rdb$database")
                              .arg(QLatin1String(x.noId)));
        if (x.subida)
            teste::Ler(s, QStringLiteral("select rdb$set_context('USER_SESSION', 'SYNC_SUBIDA', '%1') from rdb$database")
                              .arg(QLatin1String(x.subida)));
    }

    static bool aceitou(db::Conexao& s, const QString& sql)
    {
        try {
            teste::Executar(s, sql);
            return true;
        } catch (const db::ErroBanco& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("SERIE_DE_OUTRO_COMPUTADOR"))) << e.what();
            return false;
        }
    }

    qint64 ultimo(const char* serie)
    {
        const db::Valor v = teste::Ler(c, QStringLiteral("select ULTIMO_NUMERO from CONTADOR_FISCAL where FKEMPRESA = 1 "
                                                         "and MODELO = '65' and SERIE = '%1'")
                                              .arg(QLatin1String(serie)));
        return v.nulo() ? -1 : v.comoInteiro();
    }

    teste::BancoDeTeste banco;
    db::Conexao c;
};

} // namespace

TEST_F(SerieDono, QuemNumeraASerieComDono)
{
    // Leading zeros name the same series; the insert of the first counter and the later raise alike.
    for (const auto& x : casos) {
        SCOPED_TRACE(x.nome);
        teste::Executar(c, QStringLiteral("delete from CONTADOR_FISCAL where SERIE = '007'"));
        db::Conexao s;
        entrar(s, x.sessao);
        EXPECT_EQ(aceitou(s, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) "
                                            "values (1, '65', '007', 40)")),
                  x.aceita);
        EXPECT_EQ(ultimo("007"), x.aceita ? 40 : -1);
        if (!x.aceita)
            teste::Executar(c, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) "
                                              "values (1, '65', '007', 40)"));
        EXPECT_EQ(aceitou(s, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = 41 where SERIE = '007'")), x.aceita);
        EXPECT_EQ(ultimo("007"), x.aceita ? 41 : 40);
        // A series without an owner is anyone's.
        EXPECT_TRUE(aceitou(s, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = ULTIMO_NUMERO + 1 where SERIE = '8'")));
    }
    EXPECT_EQ(ultimo("8"), 3 + qint64(std::size(casos)));
}

TEST_F(SerieDono, ASubidaNuncaFazOContadorVoltar)
{
    // A number used on the server since the copy went off is never handed out again.
    struct Caso {
        const char* serie;
        int enviado;
        qint64 fica;
    };
    const Caso casos[] = {{"7", 30, 50}, {"7", 60, 60}, {"8", 1, 3}};
    teste::Executar(c, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) "
                                      "values (1, '65', '7', 50)"));
    db::Conexao s;
    entrar(s, {nullptr, "1"});
    for (const auto& x : casos) {
        SCOPED_TRACE(x.serie);
        ASSERT_TRUE(aceitou(s, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = %1 where SERIE = '%2'")
                                   .arg(x.enviado)
                                   .arg(QLatin1String(x.serie))));
        EXPECT_EQ(ultimo(x.serie), x.fica);
    }
    // Outside the upload the owner may still set it back (the counter's own correction).
    ASSERT_TRUE(aceitou(c, QStringLiteral("update CONTADOR_FISCAL set ULTIMO_NUMERO = 10 where SERIE = '7'")));
    EXPECT_EQ(ultimo("7"), 10);
}
