#include "BancoDeTeste.h"

#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kalvo::teste {
namespace {

using db::ConsultaDados;
using db::EstadoDados;

// A table of settings, edited by the edit, check box and memo twins in a real window.
class TextosNoBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_.conectar(banco_.parametros());
        Executar(c_, QStringLiteral("create table T_OPCOES (ID integer not null primary key, NOME varchar(8), "
                                    "QTD integer, PRECO numeric(15,2), ATIVO char(2), OBS blob sub_type text)"));
        Executar(c_, QStringLiteral("insert into T_OPCOES values (1, 'caixa', 3, 12.5, 'S', 'linha 1' || ascii_char(10) || 'linha 2')"));
        Executar(c_, QStringLiteral("insert into T_OPCOES values (2, null, null, null, null, null)"));
        tr_ = std::make_unique<db::Transacao>(c_, db::OpcoesTransacao::Gravacao());
        q_ = std::make_unique<ConsultaDados>(*tr_, QStringLiteral("select * from T_OPCOES order by ID"));
        q_->abrir();
        janela_.resize(400, 300);
        outro_ = new QLineEdit(&janela_);
        outro_->move(10, 250);
        LigacoesTema().Erro = [this](const QString& contexto, const std::exception&) { erros_ << contexto; };
    }
    void TearDown() override { LigacoesTema().Erro = nullptr; }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    QString NoBanco(const char* coluna, int id)
    {
        return Ler(c_, QStringLiteral("select coalesce(cast(%1 as varchar(30)), '<null>') from T_OPCOES where ID = %2")
                           .arg(QLatin1String(coluna))
                           .arg(id))
            .comoTexto()
            .trimmed();
    }
    QString NaLinha(const char* coluna)
    {
        const auto& c = q_->campo(QString::fromLatin1(coluna));
        return c.nulo() ? QStringLiteral("<null>") : c.comoTexto().trimmed();
    }
    template <typename T>
    T* Ligado(const char* campo, int y = 10)
    {
        auto* t = new T(&janela_);
        DefinirFonteDB(t, QStringLiteral("dsOpcoes"), QString::fromLatin1(campo));
        LigarControleDB(t, q_.get());
        t->move(10, y);
        return t;
    }
    // Focuses the edit, replaces its text by typing, and leaves it.
    void Digitar(QWidget* w, const QString& texto, bool sair = true)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (texto.isEmpty())
            QTest::keyClick(w, Qt::Key_Delete);
        else
            QTest::keyClicks(w, texto);
        if (sair)
            outro_->setFocus();
    }

    BancoDeTeste banco_;
    db::Conexao c_;
    std::unique_ptr<db::Transacao> tr_;
    std::unique_ptr<ConsultaDados> q_;
    QWidget janela_;
    QLineEdit* outro_ = nullptr;
    QStringList erros_;
};

TEST_F(TextosNoBanco, EditEscreveAoSairEDeixaOQueNaoMudou)
{
    TEditDB* nome = Ligado<TEditDB>("NOME");
    TEditDB* preco = Ligado<TEditDB>("PRECO", 50);
    Ativar();
    EXPECT_EQ(nome->text(), "caixa");
    EXPECT_EQ(nome->maxLength(), 8);
    EXPECT_EQ(preco->text(), "12,50");
    TEditDB* ativo = Ligado<TEditDB>("ATIVO", 90);
    EXPECT_EQ(ativo->text(), "S"); // a char(2) column without its padding

    // Passing through, or typing the same text back, is no change.
    preco->setFocus();
    outro_->setFocus();
    Digitar(nome, QStringLiteral("caixa"));
    EXPECT_FALSE(nome->Modificado());
    EXPECT_FALSE(q_->campo(QStringLiteral("NOME")).alterado());

    // Typing starts the edit; the field takes the text only when the edit is left.
    Digitar(preco, QStringLiteral("1.234,5"), false);
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    EXPECT_TRUE(preco->Modificado());
    EXPECT_EQ(NaLinha("PRECO"), "12.50");
    outro_->setFocus();
    EXPECT_EQ(NaLinha("PRECO"), "1234.50");
    EXPECT_EQ(preco->text(), "1.234,50"); // shown again in the field's own form

    // Emptied is null, and a longer text is cut by the edit itself.
    Digitar(preco, QString());
    Digitar(nome, QStringLiteral("caixa do fundo"));
    EXPECT_EQ(NaLinha("PRECO"), "<null>");
    EXPECT_EQ(NaLinha("NOME"), "caixa do");
    q_->gravar();
    EXPECT_EQ(NoBanco("PRECO", 1), "<null>");
    EXPECT_EQ(NoBanco("NOME", 1), "caixa do");
    EXPECT_TRUE(erros_.isEmpty());
}

TEST_F(TextosNoBanco, EditPendenteNaGravacaoENoCancelamento)
{
    TEditDB* qtd = Ligado<TEditDB>("QTD");
    TEditDB* nome = Ligado<TEditDB>("NOME", 50);
    Ativar();

    // A pending text survives another control's changes to the row and goes in with the post.
    Digitar(qtd, QStringLiteral("7"), false);
    q_->campo(QStringLiteral("NOME")).definir(QStringLiteral("outro"));
    EXPECT_EQ(nome->text(), "outro");
    EXPECT_EQ(qtd->text(), "7");
    q_->gravar();
    EXPECT_EQ(NoBanco("QTD", 1), "7");
    EXPECT_FALSE(qtd->Modificado());

    // A cancel drops it.
    Digitar(qtd, QStringLiteral("9"), false);
    q_->cancelar();
    EXPECT_EQ(qtd->text(), "7");
    EXPECT_FALSE(qtd->Modificado());

    // Text the column cannot take: refused on leaving, with the reason at the edit, which shows
    // the field's value again; the row never holds it.
    Digitar(qtd, QStringLiteral("doze"));
    EXPECT_TRUE(erros_.isEmpty());
    EXPECT_TRUE(qtd->UltimaRecusa().contains(QStringLiteral("\"doze\""))) << qtd->UltimaRecusa().toStdString();
    EXPECT_EQ(qtd->text(), "7");
    EXPECT_FALSE(qtd->Modificado());
    EXPECT_EQ(NaLinha("QTD"), "7");
    // Asked by the post while still typed, the refusal stops it.
    Digitar(qtd, QStringLiteral("doze"), false);
    EXPECT_ANY_THROW(q_->gravar());
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    EXPECT_EQ(NaLinha("QTD"), "7");
    Digitar(qtd, QStringLiteral("12"));
    q_->gravar();
    EXPECT_EQ(NoBanco("QTD", 1), "12");
}

TEST_F(TextosNoBanco, CaixaDeMarcarLeValores)
{
    struct Caso {
        const char* valor; // null for a null field
        const char* marcado;
        const char* desmarcado;
        bool marcada;
    };
    const Caso casos[] = {
        {"S", "S", "N", true},  {"s ", "S", "N", true}, {"N", "S", "N", false},
        {nullptr, "S", "N", false}, {"X", "S", "N", false}, {"1", "1", "0", true},
        {"S", "1", "0", false},
    };
    TCheckBoxDB* ativo = Ligado<TCheckBoxDB>("ATIVO");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "<null>");
        q_->editar();
        if (c.valor)
            q_->campo(QStringLiteral("ATIVO")).definir(QString::fromLatin1(c.valor));
        else
            q_->campo(QStringLiteral("ATIVO")).limpar();
        ativo->SetValores(QString::fromLatin1(c.marcado), QString::fromLatin1(c.desmarcado));
        EXPECT_EQ(ativo->isChecked(), c.marcada);
        q_->cancelar();
    }
}

TEST_F(TextosNoBanco, CaixaDeMarcarEsperaAEntrega)
{
    TCheckBoxDB* ativo = Ligado<TCheckBoxDB>("ATIVO");
    Ativar();
    EXPECT_TRUE(ativo->isChecked());

    // The click starts the edit; the value waits for the post.
    ativo->click();
    EXPECT_FALSE(ativo->isChecked());
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    EXPECT_EQ(NaLinha("ATIVO"), "S");
    q_->gravar();
    EXPECT_EQ(NoBanco("ATIVO", 1), "N");

    // Ticked and cleared again is no change; a tick set by code writes nothing.
    ativo->click();
    ativo->click();
    q_->gravar();
    EXPECT_FALSE(ativo->Modificado());
    ativo->setChecked(true);
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);

    // Over null, a clear box stays null; ticked it stores the ticked value on leaving.
    q_->proximo();
    EXPECT_FALSE(ativo->isChecked());
    ativo->setFocus();
    ativo->click();
    ativo->click();
    outro_->setFocus();
    EXPECT_EQ(NaLinha("ATIVO"), "<null>");
    ativo->setFocus();
    ativo->click();
    outro_->setFocus();
    EXPECT_EQ(NaLinha("ATIVO"), "S");
    q_->gravar();
    EXPECT_EQ(NoBanco("ATIVO", 2), "S");
}

TEST_F(TextosNoBanco, MemoLinhasEEntrega)
{
    TMemoDB* obs = Ligado<TMemoDB>("OBS");
    obs->resize(200, 80);
    Ativar();
    EXPECT_EQ(obs->toPlainText(), "linha 1\nlinha 2");
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);

    obs->setFocus();
    obs->moveCursor(QTextCursor::End);
    QTest::keyClick(obs, Qt::Key_Return);
    QTest::keyClicks(obs, QStringLiteral("linha 3"));
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    q_->gravar(); // still focused: handed over by the post
    EXPECT_EQ(NoBanco("OBS", 1), "linha 1\nlinha 2\nlinha 3");

    q_->proximo(); // a null memo is empty; leaving it empty writes nothing
    EXPECT_TRUE(obs->toPlainText().isEmpty());
    outro_->setFocus();
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);
}

TEST_F(TextosNoBanco, LigacaoPeloNome)
{
    auto* lista = new TCampoListaDB(&janela_);
    lista->Definir({"Sim", "Não"}, {"S", "N"});
    QWidget* twins[] = {new TEditDB(&janela_), new TCheckBoxDB(&janela_), new TMemoDB(&janela_), lista,
                        new TCampoDataDB(&janela_)};
    const char* campos[] = {"NOME", "ATIVO", "OBS", "ATIVO", "NASC"};
    for (size_t i = 0; i < std::size(twins); ++i) {
        QWidget* w = twins[i];
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(EhControleDB(w));
        DefinirFonteDB(w, QStringLiteral("dsOpcoes"), QString::fromLatin1(campos[i]));
        EXPECT_EQ(FonteDB(w), "dsOpcoes");
        EXPECT_EQ(CampoDB(w), QString::fromLatin1(campos[i]));
        EXPECT_EQ(ConjuntoDB(w), nullptr);
        EXPECT_TRUE(LigarControleDB(w, q_.get()));
        EXPECT_EQ(ConjuntoDB(w), q_.get());
        if (w == lista) {
            EXPECT_EQ(lista->Texto(), "Sim"); // it reads the row once bound
        }
        EXPECT_TRUE(LigarControleDB(w, nullptr));
        EXPECT_EQ(ConjuntoDB(w), nullptr);
        EXPECT_EQ(CampoDB(w), QString::fromLatin1(campos[i])); // the name outlives the binding
    }

    // Any other control is left alone.
    QLineEdit simples;
    DefinirFonteDB(&simples, QStringLiteral("dsOpcoes"), QStringLiteral("NOME"));
    EXPECT_FALSE(EhControleDB(&simples));
    EXPECT_FALSE(EhControleDB(nullptr));
    EXPECT_TRUE(FonteDB(&simples).isEmpty());
    EXPECT_FALSE(LigarControleDB(&simples, q_.get()));
}

} // namespace
} // namespace kalvo::teste
