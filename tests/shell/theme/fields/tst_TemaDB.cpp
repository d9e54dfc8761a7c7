/*
 * Exercises the theme's list and date fields bound to a dataset, first against a test database and
 * at the end against a table in memory. The fixture creates three rows, opens a query over them
 * inside a write transaction and offers a window for the fields. A test moves the query, changes a
 * field by code or by keyboard, then looks at the field, at the dataset's state and value and,
 * once gravar() has run, at the stored column through a separate select. The query starts on row
 * 1, and an edit has to be posted before the stored value is compared.
 */
#include "ApoioTema.h"
#include "BancoDeTeste.h"

#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/base/uRelogioTema.h"
#include "shell/theme/fields/uTemaDB.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace kalvo::teste {
namespace {

using db::ConsultaDados;
using db::EstadoDados;

// A fresh database with a table of registrations, and a window for the fields under test.
class CamposNoBanco : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed today keeps the date field's results independent of the day the tests run.
        RelogiosTema().Hoje = [] { return QDate(2024, 3, 15); };
        c_.conectar(banco_.parametros());
        Executar(c_, QStringLiteral("create table T_CADASTRO (ID integer not null primary key, ATIVO char(2), "
                                    "GRUPO integer, NASC date, MOMENTO timestamp, OBS varchar(20))"));
        // ATIVO gets a lower-case letter and a trailing blank on purpose: the key "S" or "N" has
        // to be found in spite of both.
        Executar(c_, QStringLiteral("insert into T_CADASTRO values (1, 'n ', 3, '1990-02-28', "
                                    "'2024-03-10 14:30:00', 'um')"));
        Executar(c_, QStringLiteral("insert into T_CADASTRO values (2, null, null, null, null, 'dois')"));
        Executar(c_, QStringLiteral("insert into T_CADASTRO values (3, 'X', 7, null, null, 'tres')"));
        // The query works inside this transaction, so the transaction has to exist first.
        tr_ = std::make_unique<db::Transacao>(c_, db::OpcoesTransacao::Gravacao());
        q_ = std::make_unique<ConsultaDados>(*tr_, QStringLiteral("select * from T_CADASTRO order by ID"));
        q_->abrir();
        janela_.resize(400, 300);
        outro_ = new QLineEdit(&janela_);
        outro_->move(10, 200);
        LigacoesTema().Erro = [this](const QString& contexto, const std::exception&) { erros_ << contexto; };
    }
    void TearDown() override
    {
        // Both hooks are global, and the error hook captures this fixture, so it must not stay set
        // after the test ends.
        LigacoesTema().Erro = nullptr;
        RelogiosTema().Hoje = nullptr;
    }
    // Keyboard focus moves only in an active window, so tests that type or tab need this after
    // placing their fields.
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    // Reads the stored value with its own select on the connection, past the query and the field.
    // Null comes back as the text <null>, and padding is trimmed, so a char(2) holding "S "
    // compares equal to "S".
    QString NoBanco(const char* coluna, int id)
    {
        return Ler(c_, QStringLiteral("select coalesce(cast(%1 as varchar(30)), '<null>') from T_CADASTRO where ID = %2")
                           .arg(QLatin1String(coluna)).arg(id))
            .comoTexto()
            .trimmed();
    }
    // Builds a list owned by the window. Items and keys are set before the dataset is attached, so
    // the current row can be matched as soon as the binding is complete.
    TCampoListaDB* Lista(const char* campo, const QStringList& itens, const QStringList& chaves)
    {
        auto* l = new TCampoListaDB(&janela_);
        l->Definir(itens, chaves);
        l->SetDataField(QString::fromLatin1(campo));
        l->SetDataSource(q_.get());
        return l;
    }

    // Members are destroyed from the bottom up: the window with its fields goes first, then the
    // query, the transaction, the connection and the database. Keep this order, because each one
    // uses those above it.
    BancoDeTeste banco_;
    db::Conexao c_;
    std::unique_ptr<db::Transacao> tr_;
    std::unique_ptr<ConsultaDados> q_;
    QWidget janela_;
    QLineEdit* outro_ = nullptr;
    QStringList erros_;
};

TEST_F(CamposNoBanco, ListaComChavesSN)
{
    TCampoListaDB* ativo = Lista("ATIVO", {"Ativo", "Inativo"}, {"S", "N"});
    EXPECT_EQ(ativo->Texto(), "Inativo"); // "n " trimmed, case ignored
    EXPECT_EQ(ativo->ChaveDoItem(0), "S");
    // An index past the last item gives an empty key instead of failing.
    EXPECT_EQ(ativo->ChaveDoItem(5), "");

    QSignalSpy trocou(ativo, &TCampoListaDB::OnTrocar);
    q_->proximo(); // a null field, no empty key: nothing chosen, nobody told
    EXPECT_EQ(ativo->ItemIndex(), -1);
    q_->proximo(); // a value no key matches
    EXPECT_EQ(ativo->ItemIndex(), -1);
    EXPECT_EQ(trocou.count(), 0);

    // Choosing an item while browsing opens the edit by itself; the test never calls editar().
    q_->primeiro();
    ativo->SetItemIndex(0);
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    EXPECT_EQ(q_->campo(QStringLiteral("ATIVO")).comoTexto().trimmed(), "S");
    EXPECT_EQ(trocou.count(), 1);
    ativo->SetItemIndex(0); // the same again is written and told again
    EXPECT_EQ(trocou.count(), 2);
    q_->gravar();
    EXPECT_EQ(NoBanco("ATIVO", 1), "S");

    // Without keys the item's text is the key.
    TCampoListaDB* obs = Lista("OBS", {"um", "dois", "tres"}, {});
    EXPECT_EQ(obs->Texto(), "um");
    q_->proximo();
    EXPECT_EQ(obs->Texto(), "dois");
}

TEST_F(CamposNoBanco, ListaComChaveVazia)
{
    TCampoListaDB* grupo = Lista("GRUPO", {"(nenhum)", "Bebidas", "Frios"}, {"", "3", "7"});
    EXPECT_EQ(grupo->Texto(), "Bebidas");
    q_->proximo();
    EXPECT_EQ(grupo->Texto(), "(nenhum)"); // null selects the empty key
    q_->primeiro();
    grupo->SetItemIndex(0); // a number cannot be blank: the empty key stores null
    EXPECT_TRUE(q_->campo(QStringLiteral("GRUPO")).nulo());
    q_->gravar();
    EXPECT_EQ(NoBanco("GRUPO", 1), "<null>");
    EXPECT_TRUE(erros_.isEmpty());

    // A key the column cannot take goes to the kit's error hook and the field is shown again.
    grupo->Definir({"(nenhum)", "Bebidas", "Errado"}, {"", "3", "abc"});
    // GRUPO is an integer and cannot hold "abc". The exception ends in the hook, and the field
    // reads the row again: it is null since the post above, so the empty key at index 0 is
    // selected.
    grupo->SetItemIndex(2);
    EXPECT_EQ(erros_.size(), 1);
    EXPECT_EQ(grupo->ItemIndex(), 0);
    q_->cancelar();
}

TEST_F(CamposNoBanco, ListaNaoEscreveSemLinha)
{
    // No row has a negative ID, so the dataset is open but has nothing to edit. The choice must
    // neither start an edit nor append a row, yet the list keeps it and announces it.
    ConsultaDados vazia(*tr_, QStringLiteral("select * from T_CADASTRO where ID < 0"));
    vazia.abrir();
    auto* ativo = new TCampoListaDB(&janela_);
    ativo->Definir({"Ativo", "Inativo"}, {"S", "N"});
    ativo->SetDataField(QStringLiteral("ATIVO"));
    ativo->SetDataSource(&vazia);
    QSignalSpy trocou(ativo, &TCampoListaDB::OnTrocar);
    ativo->SetItemIndex(1);
    EXPECT_EQ(vazia.estado(), EstadoDados::Navegando);
    EXPECT_EQ(vazia.quantidade(), 0);
    EXPECT_EQ(ativo->ItemIndex(), 1);
    EXPECT_EQ(trocou.count(), 1);
}

TEST_F(CamposNoBanco, ListaGuardaValorDesconhecidoAoGravar)
{
    // The list shows nothing for 'X'. Posting a change to another column must not replace the
    // stored value with that empty choice.
    Lista("ATIVO", {"Ativo", "Inativo"}, {"S", "N"});
    q_->ultimo(); // ATIVO 'X', unknown to the list
    q_->editar();
    q_->campo(QStringLiteral("OBS")).definir(QStringLiteral("mudou"));
    q_->gravar();
    EXPECT_EQ(NoBanco("ATIVO", 3), "X");
    EXPECT_EQ(NoBanco("OBS", 3), "mudou");
}

TEST_F(CamposNoBanco, DataLeEscreveELimpa)
{
    auto* nasc = new TCampoDataDB(&janela_);
    EXPECT_TRUE(nasc->Vazio());
    nasc->SetDataField(QStringLiteral("NASC"));
    nasc->SetDataSource(q_.get());
    nasc->move(10, 10);
    Ativar();
    EXPECT_EQ(nasc->Edit()->text(), "28/02/1990");
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);

    q_->proximo(); // a null row: empty, and nothing written
    EXPECT_TRUE(nasc->Vazio());
    // The mask's separators remain when there are no digits.
    EXPECT_EQ(nasc->Edit()->text(), "//");
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);
    // Clearing a field that is already null is no change, so no edit starts.
    nasc->Limpar();
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);

    // Typing a date writes it.
    q_->primeiro();
    nasc->Edit()->setFocus();
    nasc->Edit()->selectAll();
    // Only digits are typed; the mask supplies the slashes, giving 01/03/1991, the first of March.
    QTest::keyClicks(nasc->Edit(), QStringLiteral("01031991"));
    // Leaving the field is what hands the typed text to the dataset.
    outro_->setFocus();
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    EXPECT_EQ(q_->campo(QStringLiteral("NASC")).comoData(), QDate(1991, 3, 1));
    q_->gravar();
    EXPECT_EQ(NoBanco("NASC", 1), "1991-03-01");

    // The operator's clear stores null.
    nasc->Edit()->setFocus();
    nasc->Edit()->selectAll();
    QTest::keyClick(nasc->Edit(), Qt::Key_Delete);
    outro_->setFocus();
    EXPECT_TRUE(nasc->Vazio());
    EXPECT_TRUE(q_->campo(QStringLiteral("NASC")).nulo());
    q_->gravar();
    EXPECT_EQ(NoBanco("NASC", 1), "<null>");

    // A date chosen by code in browse mode is written as the operator's would be.
    nasc->SetData(QDate(2000, 1, 2));
    EXPECT_EQ(q_->estado(), EstadoDados::Editando);
    q_->gravar();
    EXPECT_EQ(NoBanco("NASC", 1), "2000-01-02");
}

TEST_F(CamposNoBanco, DataHoraMantemAHoraSemMudanca)
{
    auto* momento = new TCampoDataDB(&janela_);
    momento->SetDataField(QStringLiteral("MOMENTO"));
    momento->SetDataSource(q_.get());
    momento->move(10, 10);
    Ativar();
    EXPECT_EQ(momento->Data(), QDate(2024, 3, 10));
    // Passing through the field changes nothing, and a post keeps the time of day.
    momento->Edit()->setFocus();
    outro_->setFocus();
    EXPECT_EQ(q_->estado(), EstadoDados::Navegando);
    // The edit touches OBS only. Were the field to write its date on every post, 14:30 would
    // become 00:00 here.
    q_->editar();
    q_->campo(QStringLiteral("OBS")).definir(QStringLiteral("hora"));
    q_->gravar();
    EXPECT_EQ(NoBanco("MOMENTO", 1), "2024-03-10 14:30:00.0000");
    // Another day is a date at midnight.
    momento->SetData(QDate(2024, 3, 11));
    q_->gravar();
    EXPECT_EQ(NoBanco("MOMENTO", 1), "2024-03-11 00:00:00.0000");
}

TEST(CamposDeMemoria, ConjuntoQueSomeDesliga)
{
    auto t = std::make_unique<db::TabelaMemoria>();
    t->adicionarCampo(QStringLiteral("DIA"), db::TipoCampo::Data);
    t->abrir();
    t->acrescentar();
    t->campo(QStringLiteral("DIA")).definir(QDate(2024, 5, 1));
    t->gravar();
    TCampoDataDB dia;
    dia.SetDataField(QStringLiteral("DIA"));
    dia.SetDataSource(t.get());
    EXPECT_EQ(dia.Data(), QDate(2024, 5, 1));
    // The table dies before the field. The field has to drop its pointer and its date, and still
    // work unbound afterwards.
    t.reset();
    EXPECT_EQ(dia.DataSource(), nullptr);
    EXPECT_TRUE(dia.Vazio());
    dia.SetData(QDate(2024, 6, 1)); // nothing to write into
    EXPECT_EQ(dia.Data(), QDate(2024, 6, 1));
}

} // namespace
} // namespace kalvo::teste
