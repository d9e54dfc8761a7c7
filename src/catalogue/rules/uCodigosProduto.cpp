/*
 * Builds and picks the barcodes and scale codes of products. Each barcode is a run of twelve
 * digits closed by the same check digit routine. The codes for grade rows and generated products
 * share one path: the codes in use are read from the database through the caller's transaction,
 * then the first free number from the record's own code onwards is taken. The scale functions only
 * shape text, apart from one that reads the value's position.
 */
#include "catalogue/rules/uCodigosProduto.h"

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeUtil.h"
#include "platform/db/Consulta.h"
#include "sale/uLayoutValorBalanca.h"

namespace kalvo {

namespace {
constexpr int kMaiorCodigoInterno = 99999;
constexpr int kTamanhoPrefixoBalanca = 8; // PRODUTO.PREFIXO_BALANCA
} // namespace

QString DigitoEAN13(const QString& texto)
{
    int soma = 0;
    for (int i = 0; i < 12 && i < texto.size(); ++i) {
        const int d = texto.at(i).digitValue();
        // Digits weigh 1 and 3 in turn: 789888800001 sums 32 + 3 * 25 = 107, so the check digit is
        // 3. A character that is not a digit counts as 0.
        soma += (d < 0 ? 0 : d) * (i % 2 == 0 ? 1 : 3);
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten, keeping the result
    // one character long.
    return QString::number((10 - soma % 10) % 10);
}

QString GerarCodBarrasInterno(qint64 n)
{
    const QString doze = (QStringLiteral("777") + QString::number(n).rightJustified(9, QLatin1Char('0')));
    return doze + DigitoEAN13(doze);
}

QString CodigoInterno(int n)
{
    const QString doze = QLatin1String(kPrefixoCodigoInterno) + QString::number(n).rightJustified(5, QLatin1Char('0'));
    return doze + DigitoEAN13(doze);
}

QString CodigoInternoLivre(qint64 codigo, const QSet<QString>& emUso)
{
    // A larger code keeps its last five digits: 123456 starts at 23456, while 100000 gives 0 and
    // is raised to 1.
    int k = codigo >= 1 && codigo <= kMaiorCodigoInterno ? int(codigo) : int(codigo % (kMaiorCodigoInterno + 1));
    if (k < 1)
        k = 1;
    for (int tentativa = 0; tentativa < kMaiorCodigoInterno; ++tentativa) {
        const QString c = CodigoInterno(k);
        if (!emUso.contains(c))
            return c;
        // 99999 goes back to 1, so the loop tries each number once before giving up.
        k = k % kMaiorCodigoInterno + 1;
    }
    throw Exception(QStringLiteral("Não há código de barras interno livre: digite o código de barras."));
}

QSet<QString> CodigosInternosEmUso(db::Transacao& transacao)
{
    db::Consulta q(
        transacao,
        // typed codes may carry blanks around them, as the till reads them
        QStringLiteral(
            "select trim(CODBARRA) from PRODUTO where trim(CODBARRA) starting with :P "
            "union all select trim(COD_BARRA_ATACADO) from PRODUTO where trim(COD_BARRA_ATACADO) starting with :P "
            "union all select trim(CODBARRAS) from PRODUTO_GRADE where trim(CODBARRAS) starting with :P "
            "union all select trim(AUXILIAR) from EMBALAGEM where trim(AUXILIAR) starting with :P"));
    q.param(QStringLiteral("P"), QLatin1String(kPrefixoCodigoInterno));
    q.executar();
    QSet<QString> usados;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i)
        usados.insert(q.linha(i).at(0).comoTexto());
    return usados;
}

QString GerarCodBarrasGrade(db::Transacao& transacao, qint64 codigoDaLinha)
{
    // Nothing is reserved here: store the code before asking for another, or the same number can
    // come back.
    return CodigoInternoLivre(codigoDaLinha, CodigosInternosEmUso(transacao));
}

QString GeraEANGD(db::Transacao& transacao, qint64 codigoDoProduto)
{
    return CodigoInternoLivre(codigoDoProduto, CodigosInternosEmUso(transacao));
}

TCodigoBalanca Gera_prefixo(const QString& codigo, const TConfigBalanca& config)
{
    TCodigoBalanca r;
    const QString c = codigo.trimmed();
    if (c.isEmpty() || config.Modelo == 0)
        return r;
    const int posicao = config.PosicaoValor > 0 ? config.PosicaoValor : 8;
    if (posicao - 1 < 2)
        return r;
    bool ok = false;
    int digitos = config.Zeros.trimmed().toInt(&ok);
    if (!ok || digitos <= 0)
        digitos = 4;
    const QString prefixo = config.Prefixo.trimmed().left(1);
    // Code 123 with 4 digits, prefix 2 and position 8 becomes 20123, then 2012300. Justifying
    // never cuts, so a long code reaches the size test below whole.
    const QString codigoBalanca =
        ((prefixo.isEmpty() ? QStringLiteral("2") : prefixo) + c.rightJustified(digitos, QLatin1Char('0')))
            .leftJustified(posicao - 1, QLatin1Char('0'));
    if (codigoBalanca.size() > kTamanhoPrefixoBalanca) {
        r.Erro = QStringLiteral("O código da balança passa de 8 caracteres: reduza os dígitos do código ou a posição "
                                "do valor na etiqueta da balança.");
        return r;
    }
    r.Gerado = true;
    r.Codigo = codigoBalanca;
    return r;
}

int PosicaoValorBalanca(db::Transacao& transacao, int empresa) noexcept
{
    // The function is noexcept, so an exception leaving it would end the program.
    try {
        return LerLayoutValorBalanca(transacao, empresa).Posicao;
    } catch (...) {
        return 8; // the label's usual layout
    }
}

TEtiquetaModelo EtiquetaModeloBalanca(const QString& codigoBalanca)
{
    const QString s = ApenasDigitos(codigoBalanca);
    TEtiquetaModelo e;
    // Either branch yields six digits, which the fixed 000106 completes to twelve. 2012300 gives
    // prefix 2, code 01230 and barcode 2012300001067.
    if (s.size() < 6) {
        e.Prefixo = QStringLiteral("2");
        e.Codigo = s.size() == 5 ? s : QStringLiteral("12490");
    } else {
        e.Prefixo = s.left(1);
        e.Codigo = s.mid(1, 5);
    }
    const QString doze = e.Prefixo + e.Codigo + QStringLiteral("000106");
    e.Barras = doze + DigitoEAN13(doze);
    return e;
}

} // namespace kalvo
