// The item list of the text receipts: width, header, value columns and wrapping.

#include "checkout/uRegrasCupomPedido.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
QString Brancos(int n)
{
    return QString(n, QLatin1Char(' '));
}

TEST(LarguraDoCupom, NumeroOuQuarentaEDois)
{
    const struct {
        const char* texto;
        int largura;
    } casos[] = {{"48", 48}, {" 40 ", 40}, {"30", 32}, {"", 42}, {"abc", 42}, {"-5", 32}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(LarguraDoCupom(T(c.texto)), c.largura);
    }
}

TEST(CabecalhoDosItens, TitulosAlinhadosPelasColunas)
{
    const QStringList com = CabecalhoDosItensDoCupom(42, true);
    ASSERT_EQ(com.size(), 2);
    EXPECT_EQ(com[0], T("COD    DESCRICAO"));
    EXPECT_EQ(com[1], Brancos(10) + T("   QTD UND   VL.UN  DESC   TOTAL"));
    const QStringList sem = CabecalhoDosItensDoCupom(32, false);
    EXPECT_EQ(sem[1], T("     QTD UND     VL.UN     TOTAL"));
}

TEST(ValoresDoItem, CelulasOuValoresSeparados)
{
    // Fits: cells right-aligned to the width.
    EXPECT_EQ(LinhasDosValoresDoItem(T("2"), T("UN"), 42, Currency::FromInt(5), Currency(), Currency::FromInt(10), true),
              QStringList{Brancos(10) + T("     2 UN     5,00  0,00   10,00")});
    // A four-letter unit makes a five-character cell: 33 characters do not fit in 32, so the
    // values go joined by single blanks.
    EXPECT_EQ(LinhasDosValoresDoItem(T("1"), T("UNID"), 32, Currency::FromInt(1), Currency(), Currency::FromInt(1), false),
              QStringList{T("1 UNID 1,00 1,00").rightJustified(32, QLatin1Char(' '))});
}

TEST(DescricaoDoItem, CortadaEQuebrada)
{
    const QString descricao = T("ARROZ TIPO 1 PACOTE DE CINCO QUILOS MARCA BOA VISTA ESPECIAL"); // 60
    const QStringList l = LinhasDaDescricaoDoItem(T("123"), descricao, 42);
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[0], T("123    ARROZ TIPO 1 PACOTE DE CINCO QUILOS"));
    for (int i = 1; i < l.size(); ++i)
        EXPECT_TRUE(l[i].startsWith(Brancos(7)) && !l[i].at(7).isSpace()) << l[i].toStdString();
    // only the first 45 characters are printed
    QString junto;
    for (const QString& s : l)
        junto += s.mid(7) + QLatin1Char(' ');
    EXPECT_EQ(junto.simplified(), descricao.left(45).simplified());
    // an empty description keeps the code line
    EXPECT_EQ(LinhasDaDescricaoDoItem(T("9"), QString(), 42), QStringList{T("9      ")});
}

TEST(QuebrarTexto, PalavraMaiorQueOEspacoCortaSeca)
{
    EXPECT_EQ(QuebrarTexto(T("ab "), T("XXXXXXXXXXXXXXXX"), 3, 10),
              (QStringList{T("ab XXXXXXX"), T("   XXXXXXX"), T("   XX")}));
    // the cut falls at a blank before the room's end
    EXPECT_EQ(QuebrarTexto(QString(), T("UM DOIS TRES"), 0, 8), (QStringList{T("UM DOIS"), T("TRES")}));
    // a prefix wider than the width still leaves room for one character
    EXPECT_EQ(QuebrarTexto(T("123456"), T("AB"), 0, 4), (QStringList{T("123456A"), T("B")}));
}

TEST(SerieEObsDoItem, LinhasSoComTexto)
{
    EXPECT_TRUE(LinhasDaSerieDoItem(T("  "), 42).isEmpty());
    EXPECT_TRUE(LinhasDaObsDoItem(QString(), 42).isEmpty());
    EXPECT_EQ(LinhasDaSerieDoItem(T(" SN1, SN2 "), 42), QStringList{T("     serie: SN1, SN2")});
    const QStringList obs = LinhasDaObsDoItem(QString(50, QLatin1Char('O')), 32);
    ASSERT_EQ(obs.size(), 3); // 44 characters over rooms of 20
    EXPECT_EQ(obs[0], T("       obs: ") + QString(20, QLatin1Char('O')));
    EXPECT_EQ(obs[2], Brancos(12) + QString(4, QLatin1Char('O')));
}

} // namespace
