// The sizes of the automatic grade and the preview card, from what the operator types.
#include "catalogue/cadastro/uGradeAutomatica.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Decodes the literal as UTF-8, so an accented text such as "não" compares equal to the QString
// the rules return.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Leaves Tipo at its default, which the cases below rely on being the numeric range. The limits go
// in as typed text, because blanks and non-numbers are part of what is tested.
TEntradaGrade Numeros(const char* ini, const char* fim, bool dupla = false)
{
    TEntradaGrade e;
    e.Inicial = U(ini);
    e.Final = U(fim);
    e.Dupla = dupla;
    return e;
}

// Sets Tipo explicitly and leaves Inicial and Final empty, so a list case also shows that the
// range limits are not asked for in this mode.
TEntradaGrade Lista(const char* lista)
{
    TEntradaGrade e;
    e.Tipo = ttLista;
    e.Lista = U(lista);
    return e;
}

struct CasoTamanhos {
    const char* nome;
    TEntradaGrade entrada;
    const char* tamanhos; // joined by "|"
    const char* motivo;
};

TEST(GradeAutomatica, MontarTamanhos)
{
    // With Dupla each number is paired with the next one, so 28 to 30 gives three sizes and the
    // last, 30/31, goes past the typed end. Blanks around a number or a list item are dropped,
    // while repeated items stay as typed.
    const CasoTamanhos casos[] = {
        {"faixa", Numeros("28", "39"), "28|29|30|31|32|33|34|35|36|37|38|39", ""},
        {"dupla", Numeros("28", "30", true), "28/29|29/30|30/31", ""},
        {"um so", Numeros(" 7 ", "7"), "7", ""},
        {"invertida", Numeros("39", "28"), "", "O tamanho final é menor que o inicial."},
        {"zero", Numeros("0", "39"), "", "Informe o tamanho inicial e o final."},
        {"vazio", Numeros("28", ""), "", "Informe o tamanho inicial e o final."},
        {"nao numero", Numeros("abc", "39"), "", "Informe o tamanho inicial e o final."},
        {"lista", Lista("PP,P,M,G,GG,XG"), "PP|P|M|G|GG|XG", ""},
        {"brancos e partes vazias", Lista(" P ,  , M,,"), "P|M", ""},
        {"repetidos ficam", Lista("M,M"), "M|M", ""},
        {"ponto e virgula nao separa", Lista("P;M"), "P;M", ""},
        {"so virgulas", Lista(",,,"), "", "Escreva os tamanhos separados por vírgula. Exemplo: PP,P,M,G"},
        {"lista vazia", Lista(""), "", "Escreva os tamanhos separados por vírgula. Exemplo: PP,P,M,G"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TTamanhosGrade t = MontarTamanhos(c.entrada);
        EXPECT_EQ(t.Tamanhos.join(u'|'), U(c.tamanhos));
        EXPECT_EQ(t.Motivo, U(c.motivo));
        // An empty motivo has the terminator as its first character, so a case expects a usable
        // result exactly when it expects no reason.
        EXPECT_EQ(t.Usavel(), *c.motivo == 0);
    }
}

TEST(GradeAutomatica, PreviaUsavelPorModoESaldo)
{
    struct Caso {
        TModoGrade modo;
        const char* saldo;
        const char* principal;
        const char* detalhe;
    };
    // A balance of "0" and an empty one give the same detail: the sizes alone, without the "saldo"
    // part.
    const Caso casos[] = {
        {mgAgrupado, "12", "3 tamanhos na grade deste produto", "P, M, G   ·   saldo 12 em cada"},
        {mgIndividual, "5", "3 produtos, um para cada tamanho", "P, M, G   ·   saldo 5 em cada"},
        {mgAgrupado, "0", "3 tamanhos na grade deste produto", "P, M, G"},
        {mgAgrupado, "", "3 tamanhos na grade deste produto", "P, M, G"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.principal);
        TEntradaGrade e = Lista("P,M,G");
        e.Modo = c.modo;
        e.Saldo = U(c.saldo);
        const TPreviaGrade p = AtualizarPrevia(e);
        EXPECT_TRUE(p.GerarHabilitado);
        EXPECT_EQ(p.DicaGerar, U("Cria os tamanhos com o que está na tela"));
        EXPECT_EQ(p.Titulo, U("O que vai ser gerado"));
        EXPECT_EQ(p.CorTitulo, 0x6C757Du);
        EXPECT_EQ(p.CorPrincipal, 0x212529u);
        EXPECT_EQ(p.Principal, U(c.principal));
        EXPECT_EQ(p.Detalhe, U(c.detalhe));
    }
}

TEST(GradeAutomatica, PreviaRecusadaMostraOMotivoEmVermelho)
{
    // 39 to 28 is refused, and the one reason has to reach both the button's hint and the main
    // line of the card.
    const TPreviaGrade p = AtualizarPrevia(Numeros("39", "28"));
    EXPECT_FALSE(p.GerarHabilitado);
    EXPECT_EQ(p.DicaGerar, U("O tamanho final é menor que o inicial."));
    EXPECT_EQ(p.Titulo, U("Ainda não dá para gerar"));
    EXPECT_EQ(p.Principal, p.DicaGerar);
    EXPECT_EQ(p.CorTitulo, 0xDC3545u);
    EXPECT_EQ(p.CorPrincipal, 0xDC3545u);
    EXPECT_TRUE(p.Detalhe.isEmpty());
}

TEST(GradeAutomatica, TrintaTamanhosCortamODetalhe)
{
    // Pairs from 10/11 to 39/40 make 30 sizes. The main line still counts all of them although the
    // detail is cut.
    TEntradaGrade e = Numeros("10", "39", true);
    e.Saldo = QStringLiteral("2");
    const TPreviaGrade p = AtualizarPrevia(e);
    EXPECT_EQ(p.Principal, U("30 tamanhos na grade deste produto"));
    // "10/11, " is 7 characters: twelve sizes hold 82, so the thirteenth is never listed.
    EXPECT_EQ(p.Detalhe, U("10/11, 11/12, 12/13, 13/14, 14/15, 15/16, 16/17, 17/18, 18/19, 19/20, 20/21, 21/22, "
                           "...   ·   saldo 2 em cada"));
    // Twelve names of 5 characters and eleven separators of 2 make 60 + 22 = 82; adding ", 22/23"
    // would make 89.
    EXPECT_FALSE(p.Detalhe.contains(QStringLiteral("22/23")));
}

} // namespace
