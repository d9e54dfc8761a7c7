#pragma once

// A store database for the people dialogs offscreen: company 1 in Rio de Janeiro, the cities
// the tests need, the default consumer 1 and MARIA 41; the dialogs' boxes are recorded.
#include "GravacaoDeTeste.h"
#include "people/telas/uCaixasPessoa.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kalvo::teste {

struct CaixaVista {
    QString tipo, titulo, texto;
};

// The hooks set by ligar capture this object's address, so it must stay in place and outlive the
// dialog that uses them.
struct CaixasDePessoa {
    std::vector<CaixaVista> vistas;
    bool resposta = true;
    void ligar(TCaixasPessoa& c)
    {
        // Builds a recorder for one kind of box; the inner lambda copies the kind, a string
        // literal, so it stays valid after ligar returns.
        const auto guardar = [this](const char* tipo) {
            return [this, tipo](const QString& t, const QString& x) {
                vistas.push_back({QString::fromLatin1(tipo), t, x});
            };
        };
        c.info = guardar("info");
        c.aviso = guardar("aviso");
        c.sucesso = guardar("sucesso");
        c.erro = [this](const QString& t, const QString& x, const QStringList&) {
            vistas.push_back({QStringLiteral("erro"), t, x});
        };
        c.confirmar = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("pergunta"), t, x});
            return resposta;
        };
    }
    QString ultimo() const { return vistas.empty() ? QString() : vistas.back().texto; }
};

class PessoasNoBanco : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        // With no screen to look at, dimming the window behind a dialog is switched off; both
        // flags are global.
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        // Update or insert by code, so the row ends up the same whether or not the database
        // already has this city.
        exec(QStringLiteral("update or insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values "
                            "(3550308, 'SÃO PAULO', 'SP', 35) matching (CODIGO)"));
        exec(QStringLiteral("update or insert into CIDADE (CODIGO, DESCRICAO, UF, CODUF) values "
                            "(3304557, 'RIO DE JANEIRO', 'RJ', 33) matching (CODIGO)"));
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, UF, CIDADE, ID_CIDADE) values "
                            "(1, 'LOJA BOA LTDA', 'LOJA BOA', '12345678000195', 'RJ', 'RIO DE JANEIRO', 3304557)"));
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI, ATIVO) values "
                            "(1, 'CONSUMIDOR FINAL', '000.000.000-00', 'S', 'S')"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI, ATIVO) values "
                            "(41, 'MARIA', '111.444.777-35', 'S', 'S')"));
        Dados = dados.get();
        dados->idEmpresa = 1;
        // Reopened after the insert and after idEmpresa is set, so that the module sees company 1.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // Types as the operator would and leaves the field, so that the row gets the text.
    static void digitar(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        e->selectAll();
        // Real key presses go through the field's validator and input mask, which setText would
        // not do. The selection makes them replace the old text, and editingFinished is emitted by
        // hand because no Enter is pressed.
        QTest::keyClicks(e, t);
        emit e->editingFinished();
    }
    static QString foco(QWidget* form)
    {
        // Asks the form for its own focus child, which it remembers even when its window is not
        // the active one.
        QWidget* w = form->focusWidget();
        return w ? w->objectName() : QString();
    }
    CaixasDePessoa caixas;
};

} // namespace kalvo::teste
