#include "BancoDeTeste.h"

#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/form/uFormDescrito.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kalvo::teste {
namespace {

using T = TTipoCampoForm;

// A product-like row in a real window, described once for the builder.
class FormDescrito : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_.conectar(banco_.parametros());
        Executar(c_, QStringLiteral("create table T_ITEM (ID integer not null primary key, DESCRICAO varchar(40), "
                                    "UNIDADE varchar(6), PRECO numeric(15,2), ATIVO char(1), VALIDADE date, "
                                    "OBS blob sub_type text)"));
        Executar(c_, QStringLiteral("insert into T_ITEM values (1, 'Arroz', 'KG', 21.9, 'S', '2027-01-31', 'seco')"));
        tr_ = std::make_unique<db::Transacao>(c_, db::OpcoesTransacao::Gravacao());
        q_ = std::make_unique<db::ConsultaDados>(*tr_, QStringLiteral("select * from T_ITEM"));
        q_->abrir();
        janela_.resize(600, 400);
    }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }

    BancoDeTeste banco_;
    db::Conexao c_;
    std::unique_ptr<db::Transacao> tr_;
    std::unique_ptr<db::ConsultaDados> q_;
    QWidget janela_;
};

const std::vector<TLinhaForm> kLinhas = {
    {{T::Texto, "Descrição", "DESCRICAO", 3, 30}, {T::Lugar, nullptr, nullptr, 1, 0, "busca"}},
    {{T::Lista, "Unidade", "UNIDADE"}, {T::Vazio}, {T::Texto, "Preço", "PRECO", 1, 0, nullptr, "R$ por unidade"},
     {T::Data, "Validade", "VALIDADE"}, {T::Lugar, nullptr, nullptr, 0, 0, "mais", nullptr, false, 0, 1, true}},
    {{T::Marca, "Ativo", "ATIVO"}, {T::Nota, "Desmarcado, some das buscas"}},
    {{T::Memo, "Observação", "OBS", 4, 0, nullptr, nullptr, true}},
};

TEST_F(FormDescrito, LinhasFazemOsCamposLigadosNaOrdemDoTab)
{
    auto* grade = new QGridLayout(&janela_);
    TFormDescrito f(&janela_, q_.get());
    int botoesFeitos = 0;
    f.Preencher(QStringLiteral("busca"), [&] {
        ++botoesFeitos;
        auto* b = new QPushButton(QStringLiteral("Buscar"));
        b->setObjectName(QStringLiteral("btnBusca"));
        return b;
    });
    f.Preencher(
        QStringLiteral("mais"),
        [] {
            auto* b = new QPushButton(QStringLiteral("+"));
            b->setObjectName(QStringLiteral("btnMais"));
            return b;
        },
        Qt::AlignRight);
    EXPECT_EQ(f.Montar(grade, kLinhas), 7); // two rows with labels, a row of one line, then two again
    EXPECT_EQ(botoesFeitos, 1);
    EXPECT_EQ(f.Campo(QStringLiteral("busca"))->objectName(), "btnBusca"); // the maker's own name
    Ativar();

    // Each field is its kind's twin, bound to its column and showing the row.
    auto* descricao = f.Campo<TEditDB>(QStringLiteral("edtDESCRICAO"));
    ASSERT_NE(descricao, nullptr);
    EXPECT_EQ(descricao->DataField(), "DESCRICAO");
    EXPECT_EQ(descricao->DataSource(), q_.get());
    EXPECT_EQ(descricao->text(), "Arroz");
    EXPECT_EQ(descricao->maxLength(), 30);
    EXPECT_EQ(f.Campo<TEditDB>(QStringLiteral("edtPRECO"))->text(), "21,90");
    EXPECT_EQ(f.Campo<TEditDB>(QStringLiteral("edtPRECO"))->toolTip(), "R$ por unidade");
    EXPECT_EQ(qobject_cast<TCampoListaDB*>(f.Campo(QStringLiteral("cbUNIDADE")))->DataField(), "UNIDADE");
    EXPECT_EQ(qobject_cast<TCampoDataDB*>(f.Campo(QStringLiteral("dtVALIDADE")))->Data(), QDate(2027, 1, 31));
    auto* ativo = qobject_cast<TCheckBoxDB*>(f.Campo(QStringLiteral("chkATIVO")));
    ASSERT_NE(ativo, nullptr);
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_EQ(ativo->text(), "Ativo");
    auto* obs = qobject_cast<TMemoDB*>(f.Campo(QStringLiteral("memoOBS")));
    ASSERT_NE(obs, nullptr);
    EXPECT_TRUE(obs->isReadOnly());
    EXPECT_EQ(obs->toPlainText(), "seco");

    // Places: a label over its field, the gap kept, a row of only a check box takes one grid row.
    EXPECT_EQ(f.Celula(QStringLiteral("edtDESCRICAO")), QRect(0, 1, 3, 1));
    EXPECT_EQ(f.Celula(QStringLiteral("busca")), QRect(3, 1, 1, 1));
    EXPECT_EQ(f.Celula(QStringLiteral("mais")), QRect(3, 2, 1, 1)); // over the date's title, no column of its own
    EXPECT_EQ(grade->itemAt(grade->indexOf(f.Campo(QStringLiteral("mais"))))->alignment(), Qt::AlignRight);
    EXPECT_EQ(f.Celula(QStringLiteral("cbUNIDADE")), QRect(0, 3, 1, 1));
    EXPECT_EQ(f.Celula(QStringLiteral("edtPRECO")), QRect(2, 3, 1, 1));
    EXPECT_EQ(f.Celula(QStringLiteral("chkATIVO")), QRect(0, 4, 1, 1));
    EXPECT_EQ(f.Celula(QStringLiteral("memoOBS")), QRect(0, 6, 4, 1));
    auto* rotulo = qobject_cast<QLabel*>(grade->itemAtPosition(2, 2)->widget());
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), "Preço");
    EXPECT_EQ(f.RotuloDo(QStringLiteral("edtPRECO")), rotulo);
    EXPECT_EQ(f.RotuloDo(QStringLiteral("chkATIVO")), nullptr); // its label is its own text
    EXPECT_EQ(grade->itemAtPosition(3, 1), nullptr);

    // Tabbing follows the rows, the place made in its turn.
    const std::vector<QString> esperado = {"edtDESCRICAO", "btnBusca", "cbUNIDADE", "edtPRECO",
                                           "dtVALIDADE",   "btnMais",  "chkATIVO"};
    descricao->setFocus();
    QTest::qWait(10);
    for (size_t i = 1; i < esperado.size(); ++i) {
        QWidget* antes = QApplication::focusWidget();
        QTest::keyClick(antes, Qt::Key_Tab);
        QWidget* agora = QApplication::focusWidget();
        // A composite field takes the focus on an inner box: climb to the described widget.
        while (agora && agora->objectName().isEmpty())
            agora = agora->parentWidget();
        ASSERT_NE(agora, nullptr);
        EXPECT_EQ(agora->objectName(), esperado[i]) << "tab " << i;
    }

    // What is typed goes to the column.
    descricao->setFocus();
    QTest::keyClick(descricao, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(descricao, QStringLiteral("Feijao"));
    f.Campo(QStringLiteral("edtPRECO"))->setFocus();
    EXPECT_EQ(q_->campo(QStringLiteral("DESCRICAO")).comoTexto(), "Feijao");
    EXPECT_EQ(f.Campos().size(), 6u); // fields only: no notes, no places
}

TEST_F(FormDescrito, LinhasPorPixelELigacaoPeloNomeDaFonte)
{
    const std::vector<TLinhaFixaForm> linhas = {
        {8, {{T::Texto, "DESCRIÇÃO", "DESCRICAO", 300, 0, "edtNome", nullptr, false, 14},
             CampoFixo(T::Lista, "cbUn", "UNIDADE", "UNIDADE", 330, 80), LugarFixo("btnBusca", 420)}},
        {60, {{T::Marca, "Ativo", "ATIVO", 120, 0, "chkAtivo", nullptr, false, 14}}},
        // A taller field keeps its own height, whatever the form's.
        {90, {{T::Memo, nullptr, "OBS", 400, 0, "memoObs", nullptr, false, 14, 1, false, 76}}},
    };
    TFormDescrito f(&janela_, QStringLiteral("dsItem"));
    QStringList ajustados;
    f.Ajustar = [&](QWidget* w, const TCampoForm&) { ajustados << w->objectName(); };
    // Once placed, every widget (the place too) is where it stays, its label already made.
    QHash<QString, QRect> postos;
    f.Posicionado = [&](QWidget* w, const TCampoForm& c) {
        postos.insert(w->objectName(), w->geometry());
        if (c.rotulo && c.tipo != T::Marca) {
            EXPECT_NE(f.RotuloDo(w->objectName()), nullptr) << c.nome;
        }
    };
    f.Preencher(QStringLiteral("btnBusca"), [this] {
        auto* b = new QPushButton(QStringLiteral("Buscar"), &janela_);
        b->resize(70, 30);
        return b;
    });
    f.MontarFixo(&janela_, linhas);
    EXPECT_EQ(ajustados, (QStringList{"edtNome", "cbUn", "chkAtivo", "memoObs"}));
    EXPECT_EQ(postos.size(), 5);
    for (auto i = postos.cbegin(); i != postos.cend(); ++i)
        EXPECT_EQ(f.Campo(i.key())->geometry(), i.value()) << i.key().toStdString();
    // A place with no width keeps its size and goes to the fields' line.
    EXPECT_EQ(f.Campo(QStringLiteral("btnBusca"))->geometry(), QRect(420, 26, 70, 30));
    EXPECT_EQ(f.Campo(QStringLiteral("edtNome"))->geometry(), QRect(14, 26, 300, 28));
    EXPECT_EQ(f.Campo(QStringLiteral("cbUn"))->geometry(), QRect(330, 26, 80, 28));
    EXPECT_EQ(f.Campo(QStringLiteral("chkAtivo"))->geometry(), QRect(14, 60, 120, 24)); // no label above it
    EXPECT_EQ(f.Campo(QStringLiteral("memoObs"))->geometry(), QRect(14, 90, 400, 76));
    ASSERT_NE(f.RotuloDo(QStringLiteral("cbUn")), nullptr);
    EXPECT_EQ(f.RotuloDo(QStringLiteral("cbUn"))->text(), "UNIDADE");
    EXPECT_EQ(f.RotuloDo(QStringLiteral("cbUn"))->pos(), QPoint(330, 8));
    EXPECT_EQ(f.RotuloDo(QStringLiteral("memoObs")), nullptr);

    // Bound by name first; the screen resolves the source when its dataset opens.
    QWidget* nome = f.Campo(QStringLiteral("edtNome"));
    EXPECT_EQ(FonteDB(nome), "dsItem");
    EXPECT_EQ(CampoDB(nome), "DESCRICAO");
    EXPECT_EQ(ConjuntoDB(nome), nullptr);
    for (QWidget* w : f.Campos())
        LigarControleDB(w, q_.get());
    EXPECT_EQ(static_cast<TEditDB*>(nome)->text(), "Arroz");
    bool achouRotulo = false;
    for (QLabel* l : janela_.findChildren<QLabel*>())
        if (l->text() == "UNIDADE") {
            achouRotulo = true;
            EXPECT_EQ(l->pos(), QPoint(330, 8));
        }
    EXPECT_TRUE(achouRotulo);
}

} // namespace
} // namespace kalvo::teste
