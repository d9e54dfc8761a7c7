// The packagings on a real database: the checks in their order, numbers read with a decimal
// comma, the unique auxiliary code, activation, the list per company, and the label layouts.
#include "EstoqueDeTeste.h"
#include "catalogue/embalagem/uRegrasEmbalagem.h"
#include "data/module/uDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

// Calls the rules directly, without a form, over two packagings of product 10: number 1 of company
// 1 and number 2 of company 2. The tests start from the valid input of digitada(), change what
// they need, save, and read the columns back. Two rows is therefore the count that shows nothing
// was written.
class Embalagens : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (2, 'FILIAL LTDA', 'FILIAL')"));
        produto(10);
        exec(QStringLiteral(
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, EMBALAGEM, AUXILIAR, QUANTIDADE, FK_EMPRESA, ATIVO) "
            "values (1, 10, 'CX', 'ABC123', 12, 1, 'S')"));
        exec(QStringLiteral(
            "insert into EMBALAGEM (CODIGO, FK_CODPRO, EMBALAGEM, AUXILIAR, QUANTIDADE, FK_EMPRESA, ATIVO) "
            "values (2, 10, 'FD', '0000000001', 30, 2, 'S')"));
    }
    // Input as a user would type it: lower case, spaces around the unit, decimal commas. Code 3
    // and the auxiliary code are both free, so it can be saved as it stands and a test that
    // expects a refusal has to spoil it first.
    TEmbalagemDigitada digitada()
    {
        TEmbalagemDigitada e;
        e.codigo = QStringLiteral("3");
        e.embalagem = QStringLiteral("fd");
        e.uniMedida = QStringLiteral(" 30X1KG ");
        e.quantidade = QStringLiteral("12,5");
        e.preco = QStringLiteral("99,90");
        e.auxiliar = QStringLiteral("7890000000001");
        e.produto = 10;
        e.empresa = 1;
        return e;
    }
    int quantas()
    {
        return int(db::LerValor(dados->Transacao(), QStringLiteral("select count(*) from EMBALAGEM")).comoInteiro());
    }
    // The column name and the code are put into the SQL text itself, so pass only literals and
    // known numbers. Trimming removes any padding of the column before the comparison.
    QString coluna(qint64 codigo, const char* c)
    {
        return db::LerValor(
                   dados->Transacao(),
                   QStringLiteral("select %1 from EMBALAGEM where CODIGO = %2").arg(QLatin1String(c)).arg(codigo))
            .comoTexto()
            .trimmed();
    }
    // Gives the codes in turn and then repeats the last one for as long as it is called: with two
    // codes, the third draw returns the second again. The list needs at least one code, or the
    // index would be -1.
    static TSorteioAuxiliar sorteios(QStringList codigos)
    {
        return [codigos, i = 0]() mutable { return codigos[std::min(i++, int(codigos.size()) - 1)]; };
    }
};

// A failed check comes back as a refusal with its text and the field to focus, not as an
// exception.
TEST_F(Embalagens, ConferenciasNaOrdem)
{
    struct Caso {
        std::function<void(TEmbalagemDigitada&)> mudar;
        const char* texto;
        const char* campo;
    };
    // The first five rows spoil two fields at once, the one expected and the one checked after it.
    // An empty code with an empty packaging must report the code, for example. Swapping two checks
    // would change the reported field and fail the row.
    const Caso casos[] = {
        {[](auto& e) { e.codigo.clear(), e.embalagem.clear(); }, "Código inválido.", "codigo"},
        {[](auto& e) { e.embalagem = QStringLiteral("  "), e.produto = 0; }, "Informe a embalagem.", "embalagem"},
        {[](auto& e) { e.produto = 0, e.empresa = 0; }, "Selecione o produto.", "produto"},
        {[](auto& e) { e.empresa = 0, e.quantidade.clear(); }, "Selecione a empresa.", "empresa"},
        {[](auto& e) { e.quantidade = QStringLiteral("0"), e.preco = QStringLiteral("-1"); },
         "A quantidade deve ser maior que zero.", "quantidade"},
        {[](auto& e) { e.preco = QStringLiteral("-0,01"); }, "Preço inválido.", "preco"},
        // a typed code another packaging has, as the till compares it
        {[](auto& e) { e.auxiliar = QStringLiteral(" abc123 "); }, "O código auxiliar ABC123 já é da embalagem 1.",
         "auxiliar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // A fresh input for each case, so that the faults do not add up.
        TEmbalagemDigitada e = digitada();
        c.mudar(e);
        // The empty generator is enough because the auxiliary code is typed in all these cases.
        const TGravacaoEmbalagem g = GravarEmbalagem(*dados, e, {});
        ASSERT_TRUE(g.recusa);
        EXPECT_EQ(g.recusa->texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(g.recusa->campo, QLatin1String(c.campo));
        EXPECT_EQ(quantas(), 2);
    }
}

// Text that is no number at all throws, unlike a readable number out of range, such as a quantity
// of 0, which is returned as a refusal.
TEST_F(Embalagens, NumerosIlegiveisNadaGravam)
{
    struct Caso {
        const char* quantidade;
        const char* preco;
        const char* erro;
    };
    // The last row has a readable quantity, so that the save gets as far as the price.
    const Caso casos[] = {
        {"1.234,56", "1", "Quantidade inválida."},
        {"abc", "1", "Quantidade inválida."},
        {"2", "1.234,56", "Preço inválido."},
    };
    for (const auto& c : casos) {
        TEmbalagemDigitada e = digitada();
        e.quantidade = QLatin1String(c.quantidade);
        e.preco = QLatin1String(c.preco);
        try {
            GravarEmbalagem(*dados, e, {});
            // Reached only when the save did not throw.
            ADD_FAILURE() << c.quantidade;
        } catch (const Exception& x) {
            EXPECT_EQ(MensagemDaExcecao(x), QString::fromUtf8(c.erro));
        }
        EXPECT_EQ(quantas(), 2);
    }
}

TEST_F(Embalagens, GravaComoOCaixaLe)
{
    TEmbalagemDigitada e = digitada();
    // An empty price is accepted and stored as zero; it is not an unreadable number.
    e.preco.clear();
    const TGravacaoEmbalagem g = GravarEmbalagem(*dados, e, {});
    ASSERT_FALSE(g.recusa);
    EXPECT_EQ(g.sucesso, QStringLiteral("Embalagem salva com sucesso."));
    EXPECT_EQ(coluna(3, "EMBALAGEM"), QStringLiteral("FD"));
    EXPECT_EQ(coluna(3, "UNI_MEDIDA"), QStringLiteral("30X1KG"));
    EXPECT_EQ(db::LerValor(dados->Transacao(), QStringLiteral("select QUANTIDADE from EMBALAGEM where CODIGO = 3"))
                  .comoReal(),
              12.5);
    EXPECT_EQ(coluna(3, "PRECO"), QStringLiteral("0.0000"));
    EXPECT_EQ(coluna(3, "ATIVO"), QStringLiteral("S"));
    // digitada() leaves this box alone, so the N comes from the default of the input.
    EXPECT_EQ(coluna(3, "EAN_TRIBUTAVEL"), QStringLiteral("N"));

    // Deactivated, then edited and saved: the row stays inactive; its own code is no duplicate.
    MudarSituacaoEmbalagem(*dados, 3, false);
    // The input still carries code 3 and its own auxiliary code. With editando set, the save
    // updates that row, and the search for duplicates has to leave it out.
    e.editando = true;
    e.quantidade = QStringLiteral("6");
    const TGravacaoEmbalagem h = GravarEmbalagem(*dados, e, {});
    ASSERT_FALSE(h.recusa) << h.recusa->texto.toStdString();
    EXPECT_EQ(h.sucesso, QStringLiteral("Embalagem atualizada com sucesso."));
    EXPECT_EQ(coluna(3, "ATIVO"), QStringLiteral("N"));
    EXPECT_EQ(coluna(3, "QUANTIDADE").toDouble(), 6);
}

TEST_F(Embalagens, AuxiliarSorteadoUnico)
{
    TEmbalagemDigitada e = digitada();
    e.auxiliar.clear();
    // Code 0 asks for a new number, which must come after the two existing rows.
    e.codigo = QStringLiteral("0");
    const TGravacaoEmbalagem g =
        GravarEmbalagem(*dados, e, sorteios({QStringLiteral("0000000001"), QStringLiteral("0123456789")}));
    EXPECT_EQ(g.auxiliar, QStringLiteral("0123456789"));
    EXPECT_GT(g.codigo, 2);
    EXPECT_EQ(coluna(g.codigo, "AUXILIAR"), QStringLiteral("0123456789"));

    // The real draw is random, so only its form can be checked: ten characters, all digits.
    const QString s = SortearAuxiliar();
    EXPECT_EQ(s.size(), 10);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }));

    // Every draw taken: refused, nothing written.
    const int antes = quantas();
    e.codigo = QStringLiteral("0");
    try {
        // The generator repeats abc123, which collides with ABC123 once in upper case. The save
        // has to give up after a limited number of draws, or this call would not return.
        GravarEmbalagem(*dados, e, sorteios({QStringLiteral("abc123")}));
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_EQ(MensagemDaExcecao(x), QStringLiteral("Não foi possível gerar um código auxiliar único."));
    }
    EXPECT_EQ(quantas(), antes);
}

TEST_F(Embalagens, FalhaDoBancoDesfaz)
{
    TEmbalagemDigitada e = digitada();
    // These 19 characters are too long for the unit. The failure reaches the caller as an
    // exception, and the count shows that no row was left behind.
    e.uniMedida = QStringLiteral("MEDIDA LONGA DEMAIS");
    EXPECT_ANY_THROW(GravarEmbalagem(*dados, e, {}));
    EXPECT_EQ(quantas(), 2);
}

TEST_F(Embalagens, ListaPorEmpresa)
{
    for (const auto& [porEmpresa, esperadas] : {std::pair{false, 2}, std::pair{true, 1}}) {
        // The filter by company changes the SQL itself, so the empresa parameter is bound only in
        // the case that has it. Without the filter both packagings come back; with company 2, only
        // FILIAL's.
        db::ConsultaDados q(dados->Transacao(), SqlListaEmbalagens(porEmpresa));
        q.param(QStringLiteral("produto"), 10);
        if (porEmpresa)
            q.param(QStringLiteral("empresa"), 2);
        q.abrir();
        EXPECT_EQ(q.quantidade(), esperadas);
        if (porEmpresa)
            EXPECT_EQ(q.campo(QStringLiteral("EMPRESA_NOME")).comoTexto(), QStringLiteral("FILIAL"));
    }
}

} // namespace

TEST(LayoutsDeEmbalagem, PastaPadraoENovos)
{
    QTemporaryDir dir;
    // Ends in a slash because file names are appended to it directly. The folder does not exist
    // yet; writing the default layout creates it.
    const QString pasta = dir.path() + QStringLiteral("/Etiquetas_emb/");
    const QString padrao = GarantirLayoutPadraoEmbalagem(pasta);
    EXPECT_TRUE(QFile::exists(padrao));
    QFile f(pasta + QStringLiteral("Gondola.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"meu\": 1}");
    f.close();
    EXPECT_EQ(LayoutsDeEmbalagem(pasta),
              (QStringList{QStringLiteral("Etiqueta_Padrao.json"), QStringLiteral("Gondola.json")}));
    // An existing name opens that file as it is; a new one starts as the default.
    EXPECT_EQ(NovoLayoutDeEmbalagem(pasta, QStringLiteral(" Gondola ")), pasta + QStringLiteral("Gondola.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\"meu\": 1}"));
    const QString novo = NovoLayoutDeEmbalagem(pasta, QStringLiteral("Grande"));
    QFile a(novo), b(padrao);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Compared byte by byte: the new layout is a copy of the default.
    EXPECT_EQ(a.readAll(), b.readAll());
    // A layout name must stay a plain file name, so both kinds of slash and the parent folder are
    // refused. Joined to the folder, "../x" would give x.json one level up, which is the path
    // checked after the loop.
    for (const char* ruim : {"../x", "a/b", "a\\b", ".."}) {
        try {
            NovoLayoutDeEmbalagem(pasta, QLatin1String(ruim));
            ADD_FAILURE() << ruim;
        } catch (const Exception& e) {
            EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Nome de layout inválido."));
        }
    }
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/x.json")));
}

// The result is empty when the text is no number, which keeps that case apart from a real zero.
TEST(NumerosDaEmbalagem, VirgulaDecimal)
{
    // Outer spaces are ignored, and either a comma or a point serves as the decimal mark, but not
    // both in one number.
    EXPECT_EQ(LerNumeroEmbalagem(QStringLiteral(" 12,5 ")), 12.5);
    EXPECT_EQ(LerNumeroEmbalagem(QStringLiteral("3.25")), 3.25);
    EXPECT_FALSE(LerNumeroEmbalagem(QStringLiteral("1.234,56")));
    // Empty text gives no number here; the zero stored for an empty price is therefore decided by
    // the save.
    EXPECT_FALSE(LerNumeroEmbalagem(QString()));
}
