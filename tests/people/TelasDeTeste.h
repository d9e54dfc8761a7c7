/*
 * Gives tests of the receivables screens a small, fixed set of rows and a way to act on the forms
 * without a user. SetUp inserts the rows and then makes company 1 and user 5 current through the
 * global data module. A test adds titles with titulo, connects caixas to the form's box hooks,
 * enters values with digitar, and checks the recorded boxes or the tables. Report tests also call
 * instalarLayouts before printing, since the program folder does not get the layouts from SetUp.
 */
#pragma once

// A store database with a company, a customer, chart accounts, accounts and payment forms,
// for the receivables' screens offscreen; the forms' boxes are recorded.
#include "GravacaoDeTeste.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/telas/uMolduraReceber.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace kalvo::teste {

struct Caixa {
    QString tipo, titulo, texto;
};

// The hooks keep a pointer to this object. As a member of the fixture it outlives any form that is
// local to a test body.
struct CaixasVistas {
    std::vector<Caixa> vistas;
    bool resposta = true;
    void ligar(TCaixasReceber& c)
    {
        c.aviso = [this](const QString& t, const QString& x) { vistas.push_back({QStringLiteral("aviso"), t, x}); };
        // Returns at once whatever resposta holds, true unless a test changes it, so a refusal has
        // to be set up before the question comes.
        c.confirmar = [this](const QString& t, const QString& x) {
            vistas.push_back({QStringLiteral("pergunta"), t, x});
            return resposta;
        };
        // This hook receives an exception and no title, so the title stays empty and the text is
        // the exception's message.
        c.erro = [this](std::exception& e) { vistas.push_back({QStringLiteral("erro"), {}, MensagemDaExcecao(e)}); };
    }
    QString ultimo() const { return vistas.empty() ? QString() : vistas.back().texto; }
};

// Company 1 "LOJA BOA" (cash account 1), customer 7 MARIA; chart accounts 3 (credit) and 4
// (debit); accounts 1 (general cash), 2 (a terminal's sub-cash) and 6 (bank); payment forms
// 1 cash, 2 card 2.5 %, 5 a financing form the receivables never offer.
class TelasNoBanco : public GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        // These flags are global and stay off after the test.
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, ID_CAIXA_GERAL, ID_PLANO_TAXA_CARTAO, "
                            "JUROS_DIA, CARENCIA_JUROS) values (1, 'LOJA BOA LTDA', 'LOJA BOA', '12345678000195', 1, 8, 0, 0)"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CNPJ, CLI) values (7, 'MARIA', '11122233344', 'S')"));
        exec(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN) values (5, 'ANA')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (3, 'RECEBIMENTOS', 'C')"));
        exec(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, DC) values (4, 'DESPESAS', 'D')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (1, 'CAIXA GERAL', 'C')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (2, 'CAIXA 01', 'S')"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (6, 'BANCO', 'B')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (2, 'CARTAO', 'C', 2.5)"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (5, 'FINANCEIRA', 'F', 0)"));
        // The global must point at this test's module before a form is created, as the forms' code
        // reaches it through there.
        Dados = dados.get();
        dados->idEmpresa = 1;
        dados->idUsuario = 5;
        dados->vUsuario = QStringLiteral("ANA");
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global never points at a module already
        // gone.
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // The due date is counted back from the database's today: 3 is three days overdue, 0 is due
    // today and -2 is due in two days, written as current_date - -2. The amount is pasted in as a
    // number, so it takes a dot for decimals, and it is also the remaining balance.
    void titulo(qint64 codigo, const char* valor, int diasAtras = 0, const char* flag = "N")
    {
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, DATA, DTVENCIMENTO, VALOR, "
                            "VL_RESTANTE, SITUACAO, FLAG) values (%1, 1, 7, 'D%1', current_date, current_date - %3, %2, "
                            "%2, 'A', '%4')")
                 .arg(codigo).arg(QString::fromLatin1(valor)).arg(diasAtras).arg(QString::fromLatin1(flag)));
    }
    QString texto(const QString& sql) { return ler(sql).comoTexto(); }
    // The layouts the program ships, in this program folder's "Relatorio".
    void instalarLayouts()
    {
        const QString origem = qEnvironmentVariable("KALVO_RELATORIOS");
        // Without the variable the test fails here instead of later on a missing layout. The
        // assertion leaves only this method, not the test that called it.
        ASSERT_FALSE(origem.isEmpty());
        QDir().mkpath(pasta->arquivo(QStringLiteral("Relatorio")));
        // QFile::copy does not overwrite, so a layout that a test put there beforehand is kept.
        for (const QString& n : QDir(origem).entryList({QStringLiteral("*.json")}))
            QFile::copy(origem + u'/' + n, pasta->arquivo(QStringLiteral("Relatorio/")) + n);
    }
    // Leaves the edit as the operator would, so that its rule runs.
    static void digitar(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        // Sets the whole text at once, past any validator and without textEdited; only
        // editingFinished, emitted by hand below, stands for the operator leaving the field.
        e->setText(t);
        emit e->editingFinished();
    }
    CaixasVistas caixas;
};

} // namespace kalvo::teste
