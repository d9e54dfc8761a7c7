/*
 * Validates barcodes, rounds values and answers two database questions, on the cash summary and on
 * card payments that go through TEF. The work is in free functions, and the TDados methods forward
 * to them. The cash summary runs on the caller's query and leaves it open with its rows on
 * success. The card check uses the data module's shared qryConsulta, so it replaces whatever was
 * open there.
 */
#include "data/services/uServicosDados.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"

#include <QStringList>
#include <cmath>

namespace kalvo {

bool ValidaGTIN(const QString& texto)
{
    const qsizetype n = texto.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    int soma = 0;
    for (qsizetype i = 0; i < n - 1; ++i) {
        const int digito = texto[i].unicode() - '0';
        const bool impar = (i + 1) % 2 == 1;
        // The digit beside the check digit weighs 3 in each length, which is why 13 digits start
        // with weight 1 and the other lengths with 3.
        const int peso = n == 13 ? (impar ? 1 : 3) : (impar ? 3 : 1);
        soma += digito * peso;
    }
    // For 12345670 the sum is 3+2+9+4+15+6+21 = 60. The outer remainder turns the resulting 10
    // into 0, which matches the last digit.
    const int verificador = (10 - soma % 10) % 10;
    return verificador == texto[n - 1].unicode() - '0';
}

bool EhSoNumero(const QString& texto)
{
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// SimpleRoundTo takes a power of ten, so two decimals are passed as -2.
Currency TBRound(int casas, Currency valor) { return SimpleRoundTo(valor, -casas); }

double TBRound(int casas, double valor)
{
    const long double p = std::pow(10.0L, casas);
    // Through 15 significant digits of text: 2.675 x 100 is 267.5, not 267.49999...
    const double escalado = QString::number(double(static_cast<long double>(valor) * p), 'g', 15).toDouble();
    double inteira = 0;
    // modf gives the fraction the sign of the value, hence the two tests: -2.675 scales to -267.5,
    // splits into -267 and -0.5, and becomes -2.68.
    const double fracao = std::modf(escalado, &inteira);
    if (fracao >= 0.5)
        inteira += 1;
    else if (fracao <= -0.5)
        inteira -= 1;
    return double(static_cast<long double>(inteira) / p);
}

bool TDados::ValidaGTIN(const QString& texto) { return kalvo::ValidaGTIN(texto); }
Currency TDados::TBRound(int Decimals, Currency Value) { return kalvo::TBRound(Decimals, Value); }
double TDados::TBRound(int Decimals, double Value) { return kalvo::TBRound(Decimals, Value); }
bool TDados::EhSoNumero(const QString& fField) { return kalvo::EhSoNumero(fField); }

bool ConsultarResumoDoCaixa(int tipo, int lote, int usuario, db::ConsultaDados& consulta, QString& mensagem)
{
    mensagem.clear();
    consulta.fechar();
    QStringList sql;
    if (tipo == 0) {
        sql << QStringLiteral("SELECT * FROM resumo_caixa") << QStringLiteral("WHERE lote = :LOTE AND usuario = :USUARIO")
            << QStringLiteral("ORDER BY flag, historico");
    } else if (tipo == 1) {
        // The left join keeps sale lines whose product no longer exists; they are summed in a
        // group with no code or description.
        sql << QStringLiteral("SELECT P.CODIGO, P.DESCRICAO,") << QStringLiteral("P.UNIDADE,")
            << QStringLiteral("SUM(VD.QTD) AS QTD,") << QStringLiteral("SUM(VD.TOTAL) AS TOTAL")
            << QStringLiteral("FROM VENDAS_MASTER VM") << QStringLiteral("JOIN VENDAS_DETALHE VD ON VD.FKVENDA = VM.CODIGO")
            << QStringLiteral("LEFT JOIN PRODUTO P ON P.CODIGO = VD.ID_PRODUTO") << QStringLiteral("WHERE VM.LOTE = :LOTE")
            << QStringLiteral("AND VM.FK_USUARIO = :USUARIO") << QStringLiteral("AND VM.SITUACAO = 'F'")
            << QStringLiteral("GROUP BY P.CODIGO, P.DESCRICAO, P.UNIDADE") << QStringLiteral("ORDER BY P.DESCRICAO");
    } else {
        mensagem = QStringLiteral("Erro ao executar consulta: tipo de resumo %1 inexistente").arg(tipo);
        return false;
    }
    try {
        consulta.definirSql(sql.join(u'\n'));
        consulta.param(QStringLiteral("LOTE"), lote);
        consulta.param(QStringLiteral("USUARIO"), usuario);
        consulta.abrir();
    } catch (const Exception& e) {
        mensagem = QStringLiteral("Erro ao executar consulta: ") + e.mensagem();
        return false;
    }
    // No rows also counts as False, but here the query stays open.
    if (consulta.vazio()) {
        mensagem = QStringLiteral("Não exite dados Para Exibir!!");
        return false;
    }
    return true;
}

bool VendaTemCartaoParaTEF(qint64 venda, const QString& flagTef)
{
    if (flagTef != QLatin1String("S") || !Dados)
        return false;
    auto& q = Dados->qryConsulta();
    q.fechar();
    // Grouping gives one row per payment form, and the loop stops at the first form marked for
    // either kind of TEF.
    q.definirSql(QStringLiteral(
        "SELECT vfpg.id_forma AS CODIGO, COALESCE(SUM(VFPG.valor),0) AS TOTAL, fpg.USA_TEF, fpg.USA_SUPERTEF "
        "FROM vendas_fpg vfpg LEFT JOIN forma_pagamento fpg ON fpg.codigo = vfpg.id_forma "
        "WHERE vfpg.vendas_master = :VENDA and VFPG.valor > 0 AND vfpg.tipo IN ('C', 'E', 'I', 'R', 'O', 'P', 'A') "
        "GROUP BY vfpg.id_forma, fpg.USA_TEF, fpg.USA_SUPERTEF"));
    q.param(QStringLiteral("VENDA"), venda);
    q.abrir();
    for (q.primeiro(); !q.eof(); q.proximo()) {
        if (q.campo(QStringLiteral("USA_TEF")).comoTexto() == QLatin1String("S")
            || q.campo(QStringLiteral("USA_SUPERTEF")).comoTexto() == QLatin1String("S"))
            return true;
    }
    return false;
}

} // namespace kalvo
