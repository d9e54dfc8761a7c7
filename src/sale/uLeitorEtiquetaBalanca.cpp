/*
 * Splits a scale label into product code, raw value and check digit by fixed positions, then
 * formats what was found for display and for the log. The reader stops at the first failed test
 * and puts the reason in Motivo, in the order length, digits, prefix, then fields and check digit.
 * The later steps index the text without testing it again, so that order has to stay. The value is
 * kept as text; the mode decides how it is scaled when shown.
 */
#include "sale/uLeitorEtiquetaBalanca.h"

#include "base/TextoBR.h"

namespace kalvo {

namespace {
QString Entre(QChar c)
{
    return c.isNull() ? QStringLiteral("\"\"") : QStringLiteral("\"%1\"").arg(c);
}

QString Letra(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}
} // namespace

QChar DigitoVerificadorEAN13(const QString& texto)
{
    if (texto.size() != 12 || !TemSoDigitos(texto))
        return {};
    // Digits at even indexes weigh 1 and those at odd indexes 3. For 200010001500 the sum is 4 + 5
    // x 3 = 19, so the digit is 1. The outer % 10 turns the 10 of a sum that ends in 0 into the
    // digit 0.
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += (texto.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return QChar(u'0' + (10 - soma % 10) % 10);
}

int DivisorDoModo(const TLayoutEtiquetaBalanca& layout)
{
    return layout.Modo == mvbPeso ? 1000 : 100;
}

TLayoutEtiquetaBalanca NovoLayoutEtiqueta(int modeloBalanca, TModoValorBalanca modo, QChar prefixo)
{
    TLayoutEtiquetaBalanca l;
    l.Prefixo = prefixo;
    l.TamanhoPLU = modeloBalanca == 2 ? 5 : 4;
    l.Modo = modo;
    return l;
}

TResultadoEtiqueta LerEtiquetaBalanca(const QString& texto, const TLayoutEtiquetaBalanca& layout)
{
    TResultadoEtiqueta r;
    // Set before the tests, so a rejected label still carries its mode and divisor.
    r.Modo = layout.Modo;
    r.Divisor = DivisorDoModo(layout);
    const QString t = texto.trimmed();
    if (t.size() != layout.Tamanho) {
        r.Motivo = QStringLiteral("tamanho %1, esperado %2").arg(t.size()).arg(layout.Tamanho);
        return r;
    }
    if (!TemSoDigitos(t)) {
        r.Motivo = QStringLiteral("contem caractere nao numerico");
        return r;
    }
    if (t.at(0) != layout.Prefixo) {
        r.Motivo = QStringLiteral("prefixo %1, esperado %2").arg(Entre(t.at(0)), Entre(layout.Prefixo));
        return r;
    }
    // Layout positions count from 1 and mid() from 0. With the default layout, 2000100015001 gives
    // PLU 0001, value 01500 (1,500 kg) and check digit 1.
    r.PLU = t.mid(layout.InicioPLU - 1, layout.TamanhoPLU);
    r.CodigoProduto = r.PLU.toInt();
    r.ValorBrutoTexto = t.mid(layout.InicioValor - 1, layout.TamanhoValor);
    r.DvInformado = t.at(layout.Tamanho - 1);
    r.DvCalculado = DigitoVerificadorEAN13(t.left(layout.Tamanho - 1));
    // A layout whose Tamanho is not 13 gets a null calculated digit, so DvOk stays false and such
    // a label passes only when ExigirDV is off.
    r.DvOk = !r.DvCalculado.isNull() && r.DvCalculado == r.DvInformado;
    const bool dvAtende = !layout.ExigirDV || r.DvOk;
    r.Reconhecida = TemSoDigitos(r.PLU) && TemSoDigitos(r.ValorBrutoTexto) && dvAtende;
    if (!r.Reconhecida)
        r.Motivo =
            dvAtende ? QStringLiteral("campos PLU/valor invalidos")
                     : QStringLiteral("DV informado %1, calculado %2").arg(Letra(r.DvInformado), Letra(r.DvCalculado));
    return r;
}

QString TResultadoEtiqueta::ValorParaExibicao() const
{
    if (ValorBrutoTexto.isEmpty())
        return {};
    bool ok = false;
    qint64 valor = ValorBrutoTexto.toLongLong(&ok);
    if (!ok)
        valor = 0;
    if (Modo == mvbPeso)
        return FormatFloatBR(QStringLiteral("0.000"), double(valor) / 1000) + QStringLiteral(" kg");
    return FormatFloatBR(QStringLiteral("0.00"), double(valor) / 100) + QStringLiteral(" (R$)");
}

QString TResultadoEtiqueta::Resumo() const
{
    if (!Reconhecida)
        return QStringLiteral("NAO RECONHECIDA: ") + Motivo;
    return QStringLiteral("PLU=%1 (cod=%2) | valor=%3 | modo=%4 | DV=%5(%6)")
        .arg(PLU)
        .arg(CodigoProduto)
        .arg(ValorParaExibicao(), Modo == mvbPeso ? QStringLiteral("PESO") : QStringLiteral("PRECO"),
             Letra(DvInformado), DvOk ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace kalvo
