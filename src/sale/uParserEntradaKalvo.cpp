/*
 * Splits an entry-line text at its first '*' into a typed quantity and a core, then classifies the
 * core by its characters, its length and the scale-label layout. AnalisarEntrada makes the split
 * and passes the core to ClassificarNucleo; MontarLayoutEtiqueta builds a layout that fits its
 * second argument. DescricaoTipo and Resumo turn the result into text for the log.
 */
#include "sale/uParserEntradaKalvo.h"

#include "base/TextoBR.h"

namespace kalvo {

namespace {
// Indexed by the value of TTipoEntrada, so its order and length must follow the enum.
const char* const nomesDosTipos[] = {"VAZIO", "INVALIDO", "BALANCA", "EAN13",
                                     "EAN8",  "CODBARRA", "CODIGO",  "DESCRICAO"};

void ClassificarNucleo(TEntradaKalvo& e, const QString& c, const TLayoutEtiquetaBalanca& layout)
{
    e.Nucleo = c;
    e.CodigoBusca = c;
    if (c.isEmpty()) {
        e.Tipo = tpeInvalido;
        return;
    }
    const bool digitos = TemSoDigitos(c);
    // Tried before the plain lengths, else a 13-digit label would pass as EAN-13. A label the
    // reader does not recognise falls through to them.
    if (digitos && c.size() == layout.Tamanho && c.at(0) == layout.Prefixo) {
        e.Etiqueta = LerEtiquetaBalanca(c, layout);
        if (e.Etiqueta.Reconhecida) {
            e.Tipo = tpeEtiquetaBalanca;
            e.CodigoBusca = e.Etiqueta.PLU;
            return;
        }
    }
    if (!digitos)
        e.Tipo = tpeDescricao;
    else if (c.size() == 8)
        e.Tipo = tpeEan8;
    else if (c.size() == 13)
        e.Tipo = tpeEan13;
    else
        e.Tipo = tpeCodigoInterno;
}
} // namespace

TEntradaKalvo AnalisarEntrada(const QString& texto, const TLayoutEtiquetaBalanca& layout)
{
    TEntradaKalvo e;
    const QString t = texto.trimmed();
    e.Bruta = t;
    if (t.isEmpty())
        return e;
    const qsizetype p = t.indexOf(u'*');
    if (p < 0) {
        ClassificarNucleo(e, t, layout);
        return e;
    }
    const QString esquerda = t.left(p).trimmed();
    const auto quantidade = TentarLerNumeroBR(esquerda);
    // "3*789" gives the multiplier "3" and the core "789". "*789", "0*789" and "abc*789" are
    // invalid: the core is then the whole text and CodigoBusca stays empty.
    if (!esquerda.isEmpty() && quantidade && *quantidade > 0) {
        e.TemMultiplicador = true;
        e.MultiplicadorTexto = esquerda;
        ClassificarNucleo(e, t.mid(p + 1).trimmed(), layout);
    } else {
        e.Tipo = tpeInvalido;
        e.Nucleo = t;
    }
    return e;
}

QString TEntradaKalvo::DescricaoTipo() const
{
    if (Tipo < tpeVazio || Tipo > tpeDescricao)
        return QStringLiteral("?");
    return QString::fromLatin1(nomesDosTipos[Tipo]);
}

QString TEntradaKalvo::Resumo() const
{
    QString r = u'[' + DescricaoTipo() + u']';
    if (TemMultiplicador)
        r += QStringLiteral(" x") + MultiplicadorTexto;
    r += QStringLiteral(" busca=\"") + CodigoBusca + u'"';
    if (Tipo == tpeEtiquetaBalanca)
        r += QStringLiteral(" | etiqueta: ") + Etiqueta.Resumo();
    return r;
}

TLayoutEtiquetaBalanca MontarLayoutEtiqueta(int modeloBalanca, const QString& prefixo)
{
    const QString p = prefixo.trimmed();
    return NovoLayoutEtiqueta(modeloBalanca, modeloBalanca == 3 ? mvbPreco : mvbPeso,
                              p.isEmpty() ? QLatin1Char('2') : p.at(0));
}

} // namespace kalvo
