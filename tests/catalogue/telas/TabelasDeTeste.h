/*
 * Fills a store for each test and hands the test a table window to drive. SetUp opens the store,
 * inserts the rows and then points the global Dados at the fixture's own object; TearDown takes
 * that pointer back first. The window from mostrar writes its boxes to vistas and answers
 * questions with resposta, so it has to be destroyed before the fixture. The other helpers type
 * and press keys, read a query's codes, or work on the tables directly.
 */
#pragma once

// A store database with a company, a user with every right on the lookup windows and a few rows
// of each table, for the catalogue's windows offscreen; the boxes they show are recorded.
#include "CatalogoPdfDeTeste.h"
#include "GravacaoDeTeste.h"

#include "catalogue/telas/uFrmTabelaProduto.h"
#include "platform/db/ConsultaDados.h"
#include "platform/report/CatalogoImpressoras.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QLineEdit>
#include <QPrinter>
#include <QTest>

namespace kalvo::teste {

class TabelaNaTela : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        abrir();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, PESQUISA_POR_PARTE) "
                            "values (1, 'LOJA BOA LTDA', 'LOJA BOA', '12345678000195', 'S')"));
        exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN) values (5, 'ANA')"));
        // Each string is a ready piece of a values list, so 'O''REILLY' is stored with one
        // apostrophe. Codes 12 and 120 begin alike, and CAL opens one description but sits inside
        // another, which tells a search by beginning from a search by part.
        const char* grupos[] = {"3, 'BEBIDAS'", "12, 'CALCADOS'", "120, 'ROUPAS'", "7, 'FERRAGENS CALHA'", "40, 'O''REILLY'"};
        for (const char* g : grupos)
            exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (%1)").arg(QLatin1String(g)));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (12, 'MARCA DOZE')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (121, 'OUTRA MARCA')"));
        exec(QStringLiteral("insert into PRINCIPIO_ATIVO (CODIGO, DESCRICAO) values (12, 'DIPIRONA')"));
        exec(QStringLiteral("insert into PRINCIPIO_ATIVO (CODIGO, DESCRICAO) values (125, 'PARACETAMOL')"));
        // Unit codes are text, hence the quotes; 1, 12 and 123 begin alike.
        const char* unidades[] = {"'12', 'DOZE'", "'123', 'CENTO E VINTE E TRES'", "'1', 'UM'", "'KG', 'QUILO'", "'UN', 'UNIDADE'"};
        for (const char* u : unidades)
            exec(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values (%1)").arg(QLatin1String(u)));
        // Every right but those a test takes away.
        const char* telas[][2] = {{"MnGrupo", "TfrmGrupo"}, {"MnMarca", "TfrmMarca"}, {"MnUnidade", "TfrmUnidade"}};
        // Screen codes follow the array: 1 for groups, 2 for brands, 3 for units. negar takes
        // these numbers as tela.
        for (int i = 0; i < 3; ++i) {
            exec(QStringLiteral("insert into TELAS (CODIGO, TELA, GRUPO) values (%1, '%2', '%3')")
                     .arg(i + 1).arg(QLatin1String(telas[i][0]), QLatin1String(telas[i][1])));
            exec(QStringLiteral("insert into PEMISSOES (FKUSUARIO, FKTELA, VISUALIZAR, EDITAR, INCLUIR, EXCLUIR) "
                                "values (5, %1, 'S', 'S', 'S', 'S')").arg(i + 1));
        }
        Dados = dados.get();
        // Both codes have to match rows inserted above; the rights are stored for user 5.
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
        dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // The callbacks are in place before show, so a box raised while the window opens is recorded
    // too.
    std::unique_ptr<TfrmTabelaProduto> mostrar(TTabelaProduto t)
    {
        auto f = std::make_unique<TfrmTabelaProduto>(t);
        f->caixas.aviso = [this](const QString& ti, const QString& x) { vistas << QStringLiteral("aviso ") + ti + u'/' + x; };
        f->caixas.info = [this](const QString& ti, const QString& x) { vistas << QStringLiteral("info ") + ti + u'/' + x; };
        // resposta is read when the question comes, so a test may change it after mostrar; left
        // alone, the answer is no.
        f->caixas.confirmar = [this](const QString& ti, const QString& x) {
            vistas << QStringLiteral("pergunta ") + ti + u'/' + x;
            return resposta;
        };
        f->show();
        return f;
    }
    static QStringList codigos(const db::ConsultaDados& q)
    {
        QStringList l;
        for (int i = 0; i < q.quantidade(); ++i) {
            // Reading a row means moving the query's cursor, hence the cast; each pass puts the
            // cursor back where it was.
            auto& qq = const_cast<db::ConsultaDados&>(q);
            const int atual = qq.linhaAtual();
            qq.irPara(i);
            l << qq.campo(QStringLiteral("CODIGO")).comoTexto();
            qq.irPara(atual);
        }
        return l;
    }
    static void buscar(TfrmTabelaProduto& f, const QString& texto)
    {
        f.edtLoc->setFocus();
        f.edtLoc->setText(texto);
    }
    static void tecla(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }
    // The column name goes straight into the SQL: EDITAR with 2 takes editing away on the brands
    // screen.
    void negar(const char* coluna, int tela)
    {
        exec(QStringLiteral("update PEMISSOES set %1 = 'N' where FKTELA = %2").arg(QLatin1String(coluna)).arg(tela));
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    QStringList vistas;
    bool resposta = false;
};

} // namespace kalvo::teste
