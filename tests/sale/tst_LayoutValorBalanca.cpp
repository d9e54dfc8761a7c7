// Each company decodes its scale labels with its own VENDAS_PARAMETROS row.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"
#include "sale/uLayoutValorBalanca.h"
#include "sale/uLinhaDoProduto.h"

using namespace kalvo;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The quantity a weight label gives a product whose own prefix is too short to place the value.
QString QuantidadeDaEtiqueta(const TLayoutValorBalanca& l)
{
    TProdutoDaLinha p;
    p.Preco = Currency::FromInt(10);
    p.PrefixoBalanca = T("2012");
    // The layout under test supplies the position and the length. The fixed model 1 reads the
    // value as a weight in thousandths.
    const TEtiquetaDaEmpresa e{T("2"), 1, l.Posicao, l.Tamanho};
    return PreencherLinhaDoProduto(p, T("2012345678905"), avCaixa, {}, e, {}).Campos.Quantidade;
}

// Sets up three companies that differ only in their parameters: one whose row holds a null and a
// zero, one with its own layout, and one with no row. The direct connection prepares and changes
// rows without passing through the module.
class LayoutDaEmpresa : public ::testing::Test {
protected:
    void SetUp() override
    {
        direto.conectar(banco.parametros());
        teste::InserirEmpresa(direto, 1, T("Matriz"));
        teste::InserirEmpresa(direto, 2, T("Filial"));
        teste::InserirEmpresa(direto, 3, T("Sem parametros"));
        teste::Executar(direto,
                        T("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR, BAL_TAM_VALOR) values (1, null, 0)"));
        teste::Executar(direto,
                        T("insert into VENDAS_PARAMETROS (EMPRESA, BAL_POS_VALOR, BAL_TAM_VALOR) values (2, 9, 4)"));
    }
    void TearDown() override
    {
        // Dados is a global pointer to the module that the fixture owns, so it is cleared before
        // the module is destroyed.
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
    }

    std::unique_ptr<teste::PastaDoSistema> pasta = std::make_unique<teste::PastaDoSistema>();
    teste::BancoDeTeste banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

struct Caso {
    int empresa;
    int posicao;
    int tamanho;
    const char* quantidade; // of 2012345678905
};
// Positions count from 1. In 2012345678905, five digits from position 8 are 67890, read as 67,890,
// and four digits from position 9 are 7890, read as 7,890. Null and zero count as not set, so
// company 1 gets the same defaults as company 3.
const Caso casos[] = {
    {1, 8, 5, "67,890"}, {2, 9, 4, "7,890"}, {3, 8, 5, "67,890"}, // no row: the defaults
};
} // namespace

TEST_F(LayoutDaEmpresa, CadaEmpresaComASuaLinha)
{
    db::Transacao t(direto);
    t.iniciar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.empresa);
        const auto l = LerLayoutValorBalanca(t, c.empresa);
        EXPECT_EQ(l.Posicao, c.posicao);
        EXPECT_EQ(l.Tamanho, c.tamanho);
        EXPECT_EQ(QuantidadeDaEtiqueta(l), T(c.quantidade));
    }
}

TEST_F(LayoutDaEmpresa, EmpresaDoLogin)
{
    dados = teste::AbrirModuloNoBanco(*pasta, banco.caminho(), dialogos.ganchos());
    ASSERT_FALSE(dados->vFechaPrograma);
    // kept per company once read: a change of the row waits for the next run
    for (int volta = 0; volta < 2; ++volta)
        for (const auto& c : casos) {
            SCOPED_TRACE(testing::Message() << "volta " << volta << " empresa " << c.empresa);
            // The overload without arguments takes the company from the module, so switching it
            // here must switch the layout too.
            dados->idEmpresa = c.empresa;
            const auto l = LerLayoutValorBalanca();
            EXPECT_EQ(l.Posicao, c.posicao);
            EXPECT_EQ(l.Tamanho, c.tamanho);
            // Changed right after company 2 was first read. The second round still expects
            // position 9, which shows that the kept layout is used and the row is not read again.
            if (volta == 0 && c.empresa == 2)
                teste::Executar(direto, T("update VENDAS_PARAMETROS set BAL_POS_VALOR = 3 where EMPRESA = 2"));
        }
}

TEST(LayoutValorBalanca, PadraoEPrefixos)
{
    struct Caso {
        db::Valor posicao;
        db::Valor tamanho;
        int lidaPosicao;
        int lidoTamanho;
        const char* pbc; // of the label 2001234567890
    };
    // PBC is the part of the label before the value: position 8 leaves 7 characters and position 3
    // leaves 2. Positions 20 and 2 lie outside the range, so PBC falls back to 6 characters,
    // although the layout keeps the position as it was read.
    const Caso casos[] = {
        {db::Valor(), db::Valor(), 8, 5, "2001234"},
        {db::Valor::inteiro(0), db::Valor::inteiro(-1), 8, 5, "2001234"},
        {db::Valor::inteiro(20), db::Valor::inteiro(4), 20, 4, "200123"}, // the value would start outside 3..13
        {db::Valor::inteiro(7), db::Valor::inteiro(6), 7, 6, "200123"},
        {db::Valor::inteiro(3), db::Valor::inteiro(5), 3, 5, "20"},
        {db::Valor::inteiro(2), db::Valor::inteiro(5), 2, 5, "200123"},
        {db::Valor::inteiro(13), db::Valor::inteiro(1), 13, 1, "200123456789"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lidaPosicao);
        const auto l = LayoutValorBalanca(c.posicao, c.tamanho);
        EXPECT_EQ(l.Posicao, c.lidaPosicao);
        EXPECT_EQ(l.Tamanho, c.lidoTamanho);
        const auto p = PrefixosDaEtiqueta(T("2001234567890"), l);
        EXPECT_EQ(p.PB6, T("200123"));
        EXPECT_EQ(p.PB7, T("2001234"));
        EXPECT_EQ(p.PBC, T(c.pbc));
    }
}
