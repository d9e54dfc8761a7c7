// The reseller identity on an embedded database: the document's checks, its one transaction,
// the column it may have to add first, and the pending file under the updater's lock.

#include "BancoDeTeste.h"
#include "admin/update/uAtualizadorIdentidade.h"
#include "admin/update/uTravaAplicacao.h"
#include "platform/db/Conexao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace kalvo;
using nlohmann::ordered_json;

namespace {

// A document that passes every check. Tests damage one point of a fresh copy, so a refusal has a
// single cause. The empty fields are deliberate: FONE2 or SITE may be blank, while FONE1 may not.
ordered_json DocumentoBom()
{
    return ordered_json::parse(R"({
        "formato": 1,
        "config": {
            "EMPRESA": "Revenda Sul", "CNPJ": "11222333000181", "TITULO_SISTEMA": "Caixa Sul",
            "SUB_TITULO_SISTEMA": "Frente de loja", "CONTATO": "Ana", "EMAIL_SUPORTE": "suporte@sul.com",
            "FONE1": "5133334444", "FONE2": "", "SITE": "", "LINK_TREINAMENTO": "", "TELA_ABERTURA": "",
            "TELA_FUNDO_LOGIN": "", "TELA_FUNDO": "fundo.png", "TELA_FUNDO_PREVENDA": "prevenda.png"
        },
        "responsavel_tecnico": {"CNPJ": "45723174000110", "NOME": "Sul Sistemas", "EMAIL": "rt@sul.com", "TELEFONE": "51999"}
    })");
}

class Identidade : public ::testing::Test {
protected:
    // Old values go into both tables first, so a refusal can be proved by finding them unchanged,
    // and a success by finding them replaced.
    void SetUp() override
    {
        c.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, EMPRESA) values (500, 'Kalvo', 'Antiga')"));
        teste::Executar(c, QStringLiteral("insert into RESPONSAVEL_TECNICO (CODIGO, CNPJ, NOME) values (1, '1', 'Antigo')"));
    }
    void TearDown() override { c.desconectar(); }

    // No where clause: the tests keep at most one CONFIG row.
    QString Config(const char* coluna)
    {
        return teste::Ler(c, QStringLiteral("select %1 from CONFIG").arg(QLatin1String(coluna))).comoTexto();
    }
    QString Responsavel(const char* coluna)
    {
        return teste::Ler(c, QStringLiteral("select %1 from RESPONSAVEL_TECNICO where CODIGO = 1").arg(QLatin1String(coluna))).comoTexto();
    }
    // The document is turned back into text, so it goes through the same parsing as one read from
    // a file.
    bool Aplicar(const ordered_json& doc, QString& erro)
    {
        return AplicarIdentidade(&c, QString::fromStdString(doc.dump()), erro);
    }

    // Declared before the connection so that it outlives it.
    teste::BancoDeTeste banco;
    db::Conexao c;
};

TEST_F(Identidade, DocumentoBomGravaConfigEResponsavel)
{
    QString erro;
    ASSERT_TRUE(Aplicar(DocumentoBom(), erro)) << erro.toStdString();
    EXPECT_EQ(Config("TITULO_SISTEMA"), QStringLiteral("Caixa Sul"));
    EXPECT_EQ(Config("EMPRESA"), QStringLiteral("Revenda Sul"));
    EXPECT_EQ(Config("TELA_FUNDO_PREVENDA"), QStringLiteral("prevenda.png"));
    EXPECT_EQ(Responsavel("NOME"), QStringLiteral("Sul Sistemas"));
    EXPECT_EQ(Responsavel("TELEFONE"), QStringLiteral("51999"));

    // Without a technical-responsible row, one is made with CODIGO 1.
    teste::Executar(c, QStringLiteral("delete from RESPONSAVEL_TECNICO"));
    // Applying the same document again is allowed; CONFIG is simply written once more while the
    // missing row is created.
    ASSERT_TRUE(Aplicar(DocumentoBom(), erro)) << erro.toStdString();
    EXPECT_EQ(Responsavel("CNPJ"), QStringLiteral("45723174000110"));
}

TEST_F(Identidade, RecusasDeixamOsDadosComoEstavam)
{
    // The change is made in place on the document of that case, and the expected error leaves out
    // the prefix common to these refusals.
    struct Caso { const char* nome; std::function<void(ordered_json&)> mudar; const char* erro; };
    // The cases cover the format number, the two sections, blank or absent required fields, and
    // lengths one past the column: 61 against 60 for the title, 21 against 20 for the phone. A
    // blank made of spaces counts as empty.
    const Caso casos[] = {
        {"formato 2", [](ordered_json& d) { d["formato"] = 2; }, "Formato de identidade invalido."},
        {"sem formato", [](ordered_json& d) { d.erase("formato"); }, "Formato de identidade invalido."},
        {"config nao e objeto", [](ordered_json& d) { d["config"] = "x"; }, "Identidade incompleta."},
        {"sem responsavel", [](ordered_json& d) { d.erase("responsavel_tecnico"); }, "Identidade incompleta."},
        {"FONE1 em branco", [](ordered_json& d) { d["config"]["FONE1"] = "   "; }, "Identidade obrigatoria vazia: FONE1"},
        {"sem titulo", [](ordered_json& d) { d["config"].erase("TITULO_SISTEMA"); }, "Identidade obrigatoria vazia: TITULO_SISTEMA"},
        {"sem nome do responsavel", [](ordered_json& d) { d["responsavel_tecnico"]["NOME"] = " "; }, "Responsavel tecnico incompleto."},
        // SITE may be empty but must be there.
        {"sem SITE", [](ordered_json& d) { d["config"].erase("SITE"); }, "Identidade incompleta: SITE"},
        {"titulo de 61", [](ordered_json& d) { d["config"]["TITULO_SISTEMA"] = std::string(61, 'T'); },
         "O campo TITULO_SISTEMA excede o tamanho da base (60)."},
        // The second statement fails after the first wrote: both are undone.
        {"telefone longo", [](ordered_json& d) { d["responsavel_tecnico"]["TELEFONE"] = std::string(21, '9'); },
         "O campo TELEFONE excede o tamanho da base (20)."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ordered_json doc = DocumentoBom();
        caso.mudar(doc);
        QString erro;
        EXPECT_FALSE(Aplicar(doc, erro));
        EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: ") + QString::fromUtf8(caso.erro));
        EXPECT_EQ(Config("TITULO_SISTEMA"), QStringLiteral("Kalvo"));
        EXPECT_EQ(Responsavel("NOME"), QStringLiteral("Antigo"));
        // A transaction left open here would make the next case fail for the wrong reason, since
        // an open one is itself refused.
        EXPECT_FALSE(c.emTransacao());
    }
    QString erro;
    // Text that can't be parsed gets the same message as a wrong format number, not a parser
    // error.
    EXPECT_FALSE(AplicarIdentidade(&c, QStringLiteral("nao e json"), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: Formato de identidade invalido."));

    // An update that finds no CONFIG row is a refusal, unlike the missing technical-responsible
    // row, which is created. The other table must stay as it was.
    teste::Executar(c, QStringLiteral("delete from CONFIG"));
    EXPECT_FALSE(Aplicar(DocumentoBom(), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: A base nao tem CONFIG."));
    EXPECT_EQ(Responsavel("NOME"), QStringLiteral("Antigo"));
}

TEST_F(Identidade, ConexaoFechadaOuEmTransacao)
{
    QString erro;
    // A null connection is answered with a message, not dereferenced.
    EXPECT_FALSE(AplicarIdentidade(nullptr, QString::fromStdString(DocumentoBom().dump()), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: A conexao do ERP precisa estar aberta para aplicar a identidade."));
    // The identity needs a transaction of its own, so a pending one is refused instead of being
    // joined; otherwise its commit or rollback would decide the fate of someone else's work.
    db::Transacao padrao(c);
    c.definirTransacaoPadrao(&padrao);
    c.iniciarTransacao();
    EXPECT_FALSE(Aplicar(DocumentoBom(), erro));
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: Conclua as operacoes pendentes antes de atualizar a identidade."));
    c.desfazerTransacao();
    // The connection holds a pointer to this local transaction, so it is detached before the
    // transaction goes out of scope.
    c.definirTransacaoPadrao(nullptr);
    EXPECT_EQ(Config("TITULO_SISTEMA"), QStringLiteral("Kalvo"));
}

TEST_F(Identidade, BaseSemAColunaDaPrevenda)
{
    teste::Executar(c, QStringLiteral("alter table CONFIG drop TELA_FUNDO_PREVENDA"));
    // Reconnected so that the identity is applied on a connection opened after the column was
    // gone.
    c.desconectar();
    c.conectar(banco.parametros());
    QString erro;
    ASSERT_TRUE(Aplicar(DocumentoBom(), erro)) << erro.toStdString();
    // The value is stored in the same call that adds the column; no second start is needed.
    EXPECT_EQ(Config("TELA_FUNDO_PREVENDA"), QStringLiteral("prevenda.png"));
    EXPECT_EQ(Config("TITULO_SISTEMA"), QStringLiteral("Caixa Sul"));
}

TEST_F(Identidade, ArquivoPendente)
{
    QTemporaryDir pasta;
    // The trailing slash is part of the root, because the file name is appended to it directly.
    const QString raiz = pasta.path() + u'/';
    const QString arquivo = raiz + QStringLiteral("identidade-revenda.json");
    QString erro;
    EXPECT_TRUE(AplicarIdentidadePendente(c, raiz, erro)); // nothing to do

    // Opening for writing truncates, so each call replaces the earlier document, and the file is
    // closed when the lambda returns. An ASSERT in here leaves only the lambda, not the test.
    auto gravar = [&](const std::string& texto) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto.data(), qint64(texto.size()));
    };
    // The lock held elsewhere: the file stays for the next start.
    gravar(DocumentoBom().dump());
    {
        // Held only inside this block; its end releases the lock for the calls that follow.
        TTravaAplicacao outra;
        ASSERT_TRUE(outra.Tomar(raiz));
        EXPECT_FALSE(AplicarIdentidadePendente(c, raiz, erro));
        EXPECT_EQ(erro, QStringLiteral("Nao foi possivel concluir a identidade da atualizacao: Outro terminal deste micro está "
                                       "instalando a atualização agora."));
        EXPECT_TRUE(QFile::exists(arquivo));
    }
    // A refused document stays too.
    ordered_json ruim = DocumentoBom();
    ruim["formato"] = 2;
    gravar(ruim.dump());
    EXPECT_FALSE(AplicarIdentidadePendente(c, raiz, erro));
    // The document's own error arrives without the prefix used for the lock, so the two failures
    // can be told apart.
    EXPECT_EQ(erro, QStringLiteral("Nao foi possivel gravar a identidade: Formato de identidade invalido."));
    EXPECT_TRUE(QFile::exists(arquivo));

    gravar(DocumentoBom().dump());
    ASSERT_TRUE(AplicarIdentidadePendente(c, raiz, erro)) << erro.toStdString();
    // The file is removed only after the data was written. Its absence is what makes the next
    // start find nothing to do.
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Config("TITULO_SISTEMA"), QStringLiteral("Caixa Sul"));
    EXPECT_TRUE(QFile::exists(TTravaAplicacao::Arquivo(raiz))); // the lock file stays
}

} // namespace
