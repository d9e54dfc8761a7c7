#pragma once

// 30 titles for the receivables browser: 1..28 of company 1 for customers 7 "MARIA SOUZA"
// (odd) and 8 "JOAO LIMA" (even), due from three days ago to three days ahead (code % 7 - 3);
// every fifth received ("T", on today less code % 3), the one after it partly ("P", 10 paid);
// 29 and 30 of company 2. Values 100 * code + 0,50; kinds T, C, R, B by code % 4; history
// "PARCELA 100%" when code % 3 == 0, else "VENDA <code>".
#include <QString>
#include <functional>

namespace kalvo::teste {

inline void InserirTitulosDoBrowser(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (1, 'LOJA')"));
    exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO) values (2, 'OUTRA')"));
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI, CNPJ) values (7, 'MARIA SOUZA', 'S', '11122233344')"));
    exec(QStringLiteral("insert into PESSOA (CODIGO, RAZAO, CLI) values (8, 'JOAO LIMA', 'S')"));
    const char* tipos = "TCRB";
    for (int i = 1; i <= 30; ++i) {
        const int empresa = i <= 28 ? 1 : 2;
        const char* sit = i % 5 == 0 ? "T" : i % 5 == 1 ? "P" : "A";
        const QString valor = QStringLiteral("%1.50").arg(100 * i);
        const QString recebido = i % 5 == 0 ? valor : i % 5 == 1 ? QStringLiteral("10") : QStringLiteral("0");
        exec(QStringLiteral("insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, DOC, HISTORICO, DATA, DTVENCIMENTO, "
                            "VALOR, VRECEBIDO, VL_RESTANTE, SITUACAO, FLAG, TIPO, DATA_RECEBIMENTO) values "
                            "(%1, %2, %3, 'D%1', '%4', current_date - 10, current_date + %5, %6, %7, %6 - %7, '%8', "
                            "'N', '%9', %10)")
                 .arg(i)
                 .arg(empresa)
                 .arg(i % 2 ? 7 : 8)
                 .arg(i % 3 ? QStringLiteral("VENDA %1").arg(i) : QStringLiteral("PARCELA 100%"))
                 .arg(i % 7 - 3)
                 .arg(valor, recebido, QLatin1String(sit), QString(QLatin1Char(tipos[i % 4])),
                      i % 5 == 0 ? QStringLiteral("current_date - %1").arg(i % 3) : QStringLiteral("null")));
    }
}

} // namespace kalvo::teste
