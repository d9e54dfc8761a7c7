/*
 * Builds one complete cash shift in the store database and offers the readers and actions that
 * closing tests need. SetUp opens account 2 for the shift, writes its movements, payments,
 * settlements and ledger rows, and points the module's session at it. A test may then change the
 * terminal's settings or make the ledger refuse a kind of row, and calls fechar() to build the
 * summary and finish the closing. The readers turn the resulting rows into short strings, so that
 * one comparison covers several columns.
 */
#pragma once

#include "CaixaDeTeste.h"

#include "platform/db/ConsultaDados.h"

#include "base/TextoBR.h"
#include "register/cash/uFechamentoDoCaixa.h"
#include "register/cash/uResumoCaixa.h"

namespace kalvo::teste {

// The text has to be a valid amount, because the optional result is dereferenced without a test.
inline Currency R(const char* texto) { return *TentarLerValorBR(QString::fromLatin1(texto)); }

// Shift 70 of operator 10 on account 2: float 100 (plan 40), a supply of 50 (plan 42), a
// withdrawal of 80 sent to the general account (plan 41), a sale of 50 in cash (100 paid, 50
// change) and 40 in card, settlements of 15 in cash and 60 in card, 5 of service-order cash,
// and rows that must stay out. Cash forms send their money to the general account (1), card to
// the bank (9). Expected cash: 100 + 50 - 80 + 5 + 15 + 50 = 140.
class Turno : public CaixaNoBanco {
protected:
    void SetUp() override
    {
        CaixaNoBanco::SetUp();
        // The float is tied to plan 40, which the base fixture left null, so the ledger row of the
        // float below carries that plan too.
        exec(QStringLiteral("update EMPRESA set ID_PLANO_ABERTURA = 40, ID_PLANO_VENDA = 44"));
        exec(QStringLiteral("insert into CONTAS (CODIGO, DESCRICAO, TIPO, ATIVO) values (9, 'BANCO', 'B', 'S')"));
        exec(QStringLiteral("update FORMA_PAGAMENTO set GERACR = 'X', FKCONTADESTINO = 1 where CODIGO = 3"));
        exec(QStringLiteral("update FORMA_PAGAMENTO set GERACR = 'X', FKCONTADESTINO = 9 where CODIGO = 4"));
        exec(QStringLiteral("update CONTAS set SITUACAO = 'A', LOTE = 70, ID_USUARIO = 10 where CODIGO = 2"));
        exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO) values (1, 'JOAO')"));
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKCLIENTE) values (1, 1)"));
        movimento(1, 0, 70, 10, "ABERTURA DE CAIXA ", "100", "0", "08:00");
        movimento(2, 0, 70, 10, "SUPRIMENTO DE CAIXA", "50", "0", "09:00");
        movimento(3, 0, 70, 10, "SANGRIA DA TARDE", "0", "80", "15:00");
        // These three rows carry 500, 7 and 9 of service orders and are among those that must stay
        // out. The 5 that does count comes from the CAIXA row with type 'OS' further down.
        movimento(4, 0, 70, 10, "RECEBIMENTO OS 12", "500", "0", "10:00");
        movimento(5, 0, 70, 10, "SINAL OS 13", "7", "0", "10:00");
        movimento(6, 0, 70, 10, "ESTORNO PAGTO OS 14", "0", "9", "10:00");
        movimento(20, 0, 71, 10, "SUPRIMENTO DE CAIXA", "1000", "0", "10:00"); // another shift
        movimento(21, 0, 70, 11, "SUPRIMENTO DE CAIXA", "1000", "0", "10:00"); // another operator
        // The 90 of this sale is the same money as its payments: 100 less 50 change in cash, plus
        // 40 in card. Adding movement and payments together would count it twice.
        movimento(7, 900, 70, 10, "REF.VENDA 900", "90", "0", "11:00");
        movimento(8, 901, 70, 10, "REF.VENDA 901", "10", "0", "12:00");
        pagamento(1, 900, 3, "100", "50", "F");
        pagamento(2, 900, 4, "40", "0", "F");
        pagamento(3, 901, 3, "10", "0", "A"); // the open sale
        exec(QStringLiteral("insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FK_FPG, VALOR, VALOR_RECEBIDO, FKUSUARIO, "
                            "ID_SUBCAIXA) values (1, 1, 3, 15, 15, 10, 70)"));
        exec(QStringLiteral("insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FK_FPG, VALOR, VALOR_RECEBIDO, FKUSUARIO, "
                            "ID_SUBCAIXA) values (2, 1, 4, 60, 60, 10, 70)"));
        exec(QStringLiteral("insert into CAIXA (CODIGO, FKCONTA, HISTORICO, ENTRADA, SAIDA, FPG, ID_USUARIO, "
                            "ID_SUBCAIXA, TIPO_MOVIMENTO) values (1, 1, 'OS 12', 5, 0, 3, 10, 70, 'OS')"));
        // the general account's side of the float, the supply and the withdrawal
        livro(2, "ABRE.70", "0", "100", 40, 10);
        livro(3, "SUP.2", "0", "50", 42, 10);
        livro(4, "RET.3", "80", "0", 41, 10);
        terminal("0", "N");
        // The session must name the same account and batch as the rows above, or the closing would
        // work on another shift.
        dados->idCaixa = 2;
        dados->Lote = 70;
        dados->vConta = QStringLiteral("B CAIXA 02");
        dados->nometerminal = TDados::Getcomputer();
    }
    void movimento(int codigo, int venda, int lote, int usuario, const char* historico, const char* entrada,
                   const char* saida, const char* hora, int diasAtras = 0)
    {
        // The date is worked out by the database from its own current date, so diasAtras 1 means
        // yesterday by the server's calendar.
        exec(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, FKVENDA, LOTE, ID_USUARIO, ID_CONTA_CAIXA, HISTORICO, "
                            "ENTRADA, SAIDA, DATA, HORA) values (%1, %2, %3, %4, 2, '%5', %6, %7, current_date - %8, "
                            "'%9')")
                 .arg(codigo)
                 .arg(venda)
                 .arg(lote)
                 .arg(usuario)
                 .arg(QLatin1String(historico), QLatin1String(entrada), QLatin1String(saida))
                 .arg(diasAtras)
                 .arg(QLatin1String(hora)));
    }
    void pagamento(int codigo, int venda, int forma, const char* valor, const char* troco, const char* situacao)
    {
        exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO, SITUACAO) "
                            "values (%1, %2, %3, %4, %5, '%6')")
                 .arg(codigo)
                 .arg(venda)
                 .arg(forma)
                 .arg(QLatin1String(valor), QLatin1String(troco), QLatin1String(situacao)));
    }
    void livro(int codigo, const char* doc, const char* entrada, const char* saida, int plano, int usuario)
    {
        exec(QStringLiteral("insert into CAIXA (CODIGO, FKCONTA, EMISSAO, DOC, ENTRADA, SAIDA, FKPLANO, ID_USUARIO, "
                            "TIPO_MOVIMENTO) values (%1, 1, current_date, '%2', %3, %4, %5, %6, 'VA')")
                 .arg(codigo)
                 .arg(QLatin1String(doc), QLatin1String(entrada), QLatin1String(saida))
                 .arg(plano)
                 .arg(usuario));
    }
    void terminal(const char* tipo, const char* meia)
    {
        // Matching on the name keeps one row per terminal, so a test can call this again to change
        // the settings. A null tipo is written as SQL null, which is not the same as an empty
        // text.
        exec(QStringLiteral("update or insert into VENDAS_TERMINAIS (NOME, TIPOFECHAMENTO, MEIAFOLHA) values ('%1', %2, "
                            "%3) matching (NOME)")
                 .arg(TDados::Getcomputer(), tipo ? QStringLiteral("'%1'").arg(QLatin1String(tipo)) : QStringLiteral("null"),
                      QStringLiteral("'%1'").arg(QLatin1String(meia))));
        // The module's transaction is committed and its terminal dataset closed, so that the next
        // opening reads the new settings.
        dados->ComitarConexao();
        dados->qryTerminal().fechar();
    }
    // A row of the shift's summary by history: entry/exit as "e/s", or "" when absent.
    QString linha(const char* historico, const char* flag = "A")
    {
        // Just the first matching row is read, and the batch and operator are fixed to those of
        // this shift.
        Lida q(direto, QStringLiteral("select TIPO, ENTRADA, SAIDA from RESUMO_CAIXA where LOTE = 70 and USUARIO = 10 "
                                      "and HISTORICO = :H and FLAG = :F"));
        q->param(QStringLiteral("H"), QString::fromLatin1(historico)).param(QStringLiteral("F"), QString::fromLatin1(flag));
        q->executar();
        if (q->vazia())
            return {};
        // The type comes first, then a space, then entry and exit separated by a slash.
        return q->campo(0).comoTexto() + u' ' + q->campo(1).comoMoeda().ToStringPonto() + u'/' +
               q->campo(2).comoMoeda().ToStringPonto();
    }
    QString transferencias()
    {
        // One item per account, as "account:entry/exit", ordered by account so that the expected
        // text does not depend on the order in which the rows were written.
        Lida q(direto, QStringLiteral("select FKCONTA, ENTRADA, SAIDA from CAIXA where DOC = 'CX.2' and ID_SUBCAIXA = 70 "
                                      "order by FKCONTA"));
        q->executar();
        QStringList r;
        for (int i = 0; i < q->quantidadeDeLinhas(); ++i)
            r << QStringLiteral("%1:%2/%3")
                     .arg(q->linha(i)[0].comoInteiro())
                     .arg(q->linha(i)[1].comoMoeda().ToStringPonto(), q->linha(i)[2].comoMoeda().ToStringPonto());
        return r.join(u' ');
    }
    QString acerto()
    {
        // Reads the rows of the reconciliation by the three document prefixes, in code order. Each
        // becomes document, entry/exit, plan after "p" and account after "c"; an empty result
        // means that none was written.
        Lida q(direto, QStringLiteral("select DOC, ENTRADA, SAIDA, FKPLANO, FKCONTA from CAIXA where DOC starting with "
                                      "'RFUNDO.' or DOC starting with 'RSUP.' or DOC starting with 'RSANG.' order by "
                                      "CODIGO"));
        q->executar();
        QStringList r;
        for (int i = 0; i < q->quantidadeDeLinhas(); ++i) {
            const auto& l = q->linha(i);
            r << QStringLiteral("%1 %2/%3 p%4 c%5")
                     .arg(l[0].comoTexto().trimmed(), l[1].comoMoeda().ToStringPonto(), l[2].comoMoeda().ToStringPonto())
                     .arg(l[3].comoInteiro())
                     .arg(l[4].comoInteiro());
        }
        return r.join(QStringLiteral(", "));
    }
    bool contaAberta(int lote = 70)
    {
        // The batch is part of the test, so an account that was closed and opened again under
        // another batch gives false for 70.
        return inteiro(QStringLiteral("select count(*) from CONTAS where CODIGO = 2 and SITUACAO = 'A' and LOTE = %1")
                           .arg(lote)) == 1;
    }
    TFechamentoDoCaixa fechar(const char* contado)
    {
        // The summary has to be built before the closing, which receives it together with the
        // amount counted in the drawer.
        const TResumo r(70, 10);
        r.MontarResumo();
        return FinalizarFechamento(r, R(contado));
    }
    // Makes the ledger refuse the rows of one kind (a reconciliation that breaks half-way).
    void recusarNoLivro(const char* doc)
    {
        // The exception is created before the trigger that raises it. Both names are fixed, so
        // this can run once per database; after that, each insert into CAIXA whose document starts
        // with the given prefix fails.
        exec(QStringLiteral("create exception EX_TESTE 'recusado pelo teste'"));
        exec(QStringLiteral("create trigger CAIXA_TESTE for CAIXA before insert as begin if (new.DOC starting with '%1') "
                            "then exception EX_TESTE; end")
                 .arg(QLatin1String(doc)));
    }
};

} // namespace kalvo::teste
