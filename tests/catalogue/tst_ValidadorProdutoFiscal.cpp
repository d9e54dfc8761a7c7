/*
 * Runs the product validator over single product rows and compares the findings, in text and
 * order, with what is expected. A row is the passing base product plus a few changed columns, so a
 * finding can be traced to the change. The fixture opens a test database, fills the IBPT table
 * with a few NCM codes and hands the connection to the validator, which also gets the tax regime
 * code and the switches for the tax reform and fiscal checks. A derived fixture adds a JSON list
 * of official codes, used to test the lookup order: IBPT first, then the list, with different
 * outcomes when one of the two sources fails.
 */
#include "catalogue/rules/uKvNCMs.h"
#include "catalogue/rules/uValidadorProdutoFiscal.h"
#include "platform/db/Conexao.h"
#include "platform/db/ErroBanco.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "LinhaDeProduto.h"

using namespace kalvo;
using teste::Valores;

namespace {

// A normal-regime product that passes every check.
const Valores kBase = {
    {"DESCRICAO", "CANETA AZUL"}, {"GRUPO", 1},        {"FK_MARCA", 1},    {"UNIDADE", "UN"},
    {"SERVICO", "N"},             {"EFISCAL", "S"},    {"NCM", "96081000"}, {"COMBUSTIVEL", "N"},
    {"CSTICMS", "00"},            {"CSTS", "01"},      {"CFOP", "5102"},   {"ORIGEM", "0"},
    {"PR_VENDA", 2.5},            {"CCLASSTRIB", "000001"}, {"CST_IBS_CBS", "000"},
};

// Takes the changes by value and returns a new list, so kBase stays the same for the next case.
Valores Com(Valores mudancas)
{
    // The changes go after the base entries and replace nothing in the list, so a changed column
    // appears twice: NCM first as 96081000, then as "2710.19.21". The cases depend on the later
    // entry being the one the row ends up with.
    Valores v = kBase;
    v.insert(v.end(), mudancas.begin(), mudancas.end());
    return v;
}

// One row of the table below. Fields left out keep their defaults, so a case that names neither
// regime nor switches runs as CRT 3 with the reform off. An empty achados means the product must
// pass.
struct Caso {
    const char* nome;
    Valores mudancas;
    // Only the start of a finding is compared, so a long explanation can be cut short here, but
    // the number of entries must match exactly.
    std::vector<const char*> achados; // each finding begins with its text, in order
    int crt = 3;
    bool reforma = false;
    bool pbioTexto = false;
};

class ValidadorFiscal : public ::testing::Test {
protected:
    // The connection must be open before the inserts. The codes include the NCM of kBase and the
    // fuel code 27101921; without them the cases that expect no finding would report a code that
    // does not exist.
    void SetUp() override
    {
        conexao.conectar(banco.parametros());
        for (const char* ncm : {"96081000", "27101921", "22021000"})
            teste::Executar(conexao, QStringLiteral("insert into IBPT (CODIGO, DESCRICAO) values ('%1', 'x')").arg(ncm));
    }
    void TearDown() override { conexao.desconectar(); }

    // Builds a new row and a new validator per call, so findings cannot carry over from one case
    // to the next. It also checks that the three results agree: Validar returns true exactly when
    // Erros() is empty and the message is empty. The findings are returned by value because the
    // row and the validator end with the call.
    QStringList Achados(const Valores& v, int crt = 3, bool reforma = false, TKvNCMs* lista = nullptr,
                        bool pbioTexto = false, QString* mensagem = nullptr)
    {
        auto linha = teste::LinhaDeProduto(v, pbioTexto);
        TValidadorProdutoFiscal validador(*linha, conexao, lista, crt, reforma, true);
        QString m;
        const bool ok = validador.Validar(m);
        EXPECT_EQ(ok, validador.Erros().isEmpty());
        EXPECT_EQ(ok, m.isEmpty());
        if (mensagem)
            *mensagem = m;
        return validador.Erros();
    }

    teste::BancoDeTeste banco;
    db::Conexao conexao;
};

// The order inside achados is the order in which the rules run. Some rows pin a calculation: GLP
// 60 and GNN 20.5, with GNI not given, add up to 80,50 instead of 100,00. A price of 0 passes with
// cost 10 and margin 50, but fails with the cost alone. The two reform rows share nearly the same
// bad data: switched off they give no finding, switched on they give eight. CRT 5 must be reported
// once, although the row fills both the internal and the external tax fields.
const Caso casos[] = {
    {"base passa", {}, {}},
    {"NCM vazio num produto", {{"NCM", ""}}, {"NCM deve conter exatamente 8 dígitos.", "NCM não informado."}},
    {"NCM vazio num serviço", {{"NCM", ""}, {"SERVICO", "S"}}, {}},
    {"NCM com pontos", {{"NCM", "2710.19.21"}}, {"NCM deve conter exatamente 8 dígitos."}},
    {"NCM com letra", {{"NCM", "9608100A"}}, {"NCM deve conter apenas números."}},
    {"NCM zerado", {{"NCM", "00000000"}}, {"NCM inválido (00000000)."}},
    {"NCM fora do IBPT", {{"NCM", "12345678"}},
     {"NCM \"12345678\" não existe ou está inativo (consultado em IBPT local e SISCOMEX)."}},
    // the CST loses its points: 61 is single-phase fuel
    {"CST com pontos", {{"CSTICMS", "0.6.1"}}, {"Produto com CST monofasico (\"61\") ou codigo ANP informado"}},
    {"combustível sem ANP", {{"COMBUSTIVEL", "S"}, {"NCM", "27101921"}},
     {"Código ANP obrigatório para combustível.", "ANP inválido para validação de gasolina."}},
    {"combustível fora do 27", {{"COMBUSTIVEL", "S"}, {"ANP", "320102001"}, {"PBIO", "5"}, {"GLP", 10}},
     {"NCM incompatível com combustível. Deve iniciar com 27."}},
    {"PBIO com vírgula", {{"COMBUSTIVEL", "S"}, {"NCM", "27101921"}, {"ANP", "320102001"}, {"PBIO", "27,5"}},
     {"PBIO para este produto deve ser 32,00% conforme legislação."}, 3, false, true},
    {"PBIO decimal do banco", {{"COMBUSTIVEL", "S"}, {"NCM", "27101921"}, {"ANP", "320102001"}, {"PBIO", 32.0}}, {}},
    {"PBIO com três casas", {{"COMBUSTIVEL", "S"}, {"NCM", "27101921"}, {"ANP", "320102003"}, {"PBIO", "25.125"}},
     {"PBIO deve ter no máximo 2 casas decimais.", "PBIO para este produto deve ser 25,00% conforme legislação."}, 3,
     false, true},
    {"GLP sem soma nem fator",
     {{"COMBUSTIVEL", "S"}, {"NCM", "27101921"}, {"ANP", "210203001"}, {"GLP", 60}, {"GNN", 20.5}},
     {"Soma GLP+GNn+GNi deve ser 100,00 (atual: 80,50).", "GLP exige Fator de conversao"}},
    {"CRT desconhecido uma vez",
     {{"CSTICMS", "10"}, {"MVA", 40}, {"MODBCST", 4}, {"CFOP_EXTERNO", "6102"}},
     {"CRT da empresa = 5 não reconhecido. Esperado 1, 2, 3 ou 4. Verifique cadastro da empresa."}, 5},
    {"CST 90 com MVA sem CEST", {{"CSTICMS", "90"}, {"MVA", 30}, {"MODBCST", 4}},
     {"Informe o CEST (Tributação > ICMS e enquadramento): com o CST 90 e MVA ou pauta de ST, o item sai com "
      "ICMS-ST na nota"}},
    {"CST 10 sem CEST", {{"CSTICMS", "10"}, {"MVA", 40}, {"MODBCST", 4}},
     {"Informe o CEST (Tributação > ICMS e enquadramento): o CST 10 é de mercadoria com substituição tributária"}},
    {"CST 10 sem CEST nem MVA", {{"CSTICMS", "10"}, {"MODBCST", 4}},
     {"Informe o CEST (Tributação > ICMS e enquadramento): o CST 10 é de mercadoria",
      "Situação com ICMS-ST (CST/CSOSN) e MVA zerada"}},
    {"CSOSN 900 com pauta sem CEST", {{"CSTICMS", ""}, {"CSOSN", "900"}, {"PAUTA_ST", 3}},
     {"Informe o CEST (Tributação > ICMS e enquadramento): com o CSOSN 900 e MVA ou pauta de ST"}, 1},
    {"modalidade vazia lida como 0", {{"CSTICMS", "10"}, {"MVA", 40}, {"CEST", "0100100"}},
     {"A modalidade da base do ICMS-ST escolhida usa valor por unidade, e o campo Pauta R$/un está zerado"}},
    {"FCP no Simples e fora da faixa", {{"CSTICMS", ""}, {"CSOSN", "102"}, {"FCP", 120}},
     {"Percentual de FCP informado num produto de empresa do Simples Nacional",
      "Percentual de FCP fora da faixa de 0 a 100."}, 1},
    {"FCP-ST sem ST e retido sem 60", {{"FCP_ST", 2}, {"VFCPSTRET", 1.5}},
     {"Percentual de FCP-ST informado, mas o CST/CSOSN do produto não retém ICMS-ST",
      "FCP-ST retido anteriormente informado"}},
    {"origem 9", {{"ORIGEM", "9"}}, {"Origem da mercadoria inválida (9). Aceitos: 0..8"}},
    {"natureza da receita", {{"CSTS", "06"}, {"NAT_REC_PIS", "101"}},
     {"CST PIS/COFINS de saída = \"06\" exige NAT_REC_PIS e NAT_REC_COFINS preenchidos"}},
    {"sem CST de PIS", {{"CSTS", ""}}, {"CST de SAÍDA de PIS/COFINS (campo CSTS) é obrigatório"}},
    {"CFOPs", {{"CFOP", "4102"}, {"CFOP_EXTERNO", "61A2"}, {"CST_EXTERNO", "99"}},
     {"CFOP \"4102\" inicia com dígito inválido.", "CFOP externo \"61A2\" inválido: deve conter apenas números.",
      "CST ICMS externo inválido: \"99\"."}},
    {"CSOSN externo vazio no Simples", {{"CSTICMS", ""}, {"CSOSN", "102"}, {"CFOP_EXTERNO", "6102"}},
     {"CFOP externo \"6102\" preenchido, mas CSOSN externo está vazio. Como a empresa é Simples Nacional/MEI (CRT=4)"},
     4},
    {"preço do custo e margem", {{"PR_VENDA", 0}, {"PR_CUSTO", 10}, {"MARGEM", 50}}, {}},
    {"sem preço", {{"PR_VENDA", 0}, {"PR_CUSTO", 10}}, {"Preço de venda é obrigatório."}},
    {"reforma desligada",
     {{"CCLASSTRIB", ""}, {"CST_IBS_CBS", ""}, {"IND_MONOFASICO_IBSCBS", "S"}, {"CST_IBS_DEVOL", "000"},
      {"CFOP", "7101"}, {"ALIQ_IS", 1}, {"UNIDADE_TRIBUTAVEL", "un"}, {"FATOR_CONV_TRIBUTAVEL", 2}},
     {}},
    {"reforma ligada",
     {{"CCLASSTRIB", ""}, {"CST_IBS_CBS", ""}, {"IND_MONOFASICO_IBSCBS", "S"}, {"CST_IBS_DEVOL", "000"},
      {"CFOP", "7101"}, {"ALIQ_IS", 1}, {"UNIDADE_TRIBUTAVEL", "un"}, {"FATOR_CONV_TRIBUTAVEL", 2.5}},
     {"Classificação Tributária (cClassTrib) está vazia.", "CST IBS/CBS está vazio.",
      "Produto marcado como Monofásico IBS/CBS exige CST_IBSCBS_MONO", "Produto Monofásico IBS/CBS exige QTD_BC_MONO",
      "Produto Monofásico IBS/CBS exige ao menos um ad-rem",
      "CST IBS Devolução preenchido (\"000\"), porém CFOP de Devolução está vazio.",
      "CFOP de saída \"7101\" indica exportação",
      "Unidade comercial igual à tributável (\"UN\"), porém fator de conversão é 2,5. Deve ser 1"},
     3, true},
    {"classificação monofásica sem indicador", {{"CCLASSTRIB", "620001"}},
     {"Classificacao Tributaria \"620001\" e monofasica (CST 620)"}, 3, true},
};

// Goes through the whole table in a single test. The default locale is set to C first, so a text
// such as "80,50" can match only if the validator formats it without relying on that default.
TEST_F(ValidadorFiscal, AchadosNaOrdemDasRegras)
{
    // Numbers in the texts are pt-BR whatever the machine says.
    QLocale::setDefault(QLocale::c());
    for (const Caso& c : casos) {
        // Puts the case name into the failure output, since the assertions below are the same
        // lines for the whole table.
        SCOPED_TRACE(c.nome);
        const QStringList achados = Achados(Com(c.mudancas), c.crt, c.reforma, nullptr, c.pbioTexto);
        // Must be an ASSERT: the loop below indexes achados by the expected positions and would
        // run past its end if there were fewer findings. A mismatch prints the findings and ends
        // the test, so later cases do not run.
        ASSERT_EQ(achados.size(), qsizetype(c.achados.size())) << achados.join(QStringLiteral("\n")).toStdString();
        for (size_t i = 0; i < c.achados.size(); ++i)
            EXPECT_TRUE(achados[qsizetype(i)].startsWith(QString::fromUtf8(c.achados[i])))
                << achados[qsizetype(i)].toStdString();
    }
}

TEST_F(ValidadorFiscal, MensagemListaCadaAchadoEUmaChamadaNovaRecomeca)
{
    // The description holds two spaces, not an empty text, so the first finding shows that blanks
    // alone do not count as a description.
    auto linha = teste::LinhaDeProduto(Com({{"NCM", ""}, {"DESCRICAO", "  "}}));
    TValidadorProdutoFiscal validador(*linha, conexao, nullptr, 3, false, true);
    QString m;
    // ASSERT rather than EXPECT, because the message compared next has meaning only after a failed
    // validation.
    ASSERT_FALSE(validador.Validar(m));
    // Compares the whole message: a heading, a blank line, then one bullet per finding in rule
    // order, each ended by CR LF, the last one included.
    EXPECT_EQ(m, QStringLiteral("Não foi possível salvar o produto. Corrija os itens abaixo:\r\n\r\n"
                                "• Descrição do produto é obrigatória.\r\n"
                                "• NCM deve conter exatamente 8 dígitos.\r\n"
                                "• NCM não informado.\r\n"));
    // the same record again: the same three findings, not six
    ASSERT_FALSE(validador.Validar(m));
    EXPECT_EQ(validador.Erros().size(), 3);
    // Corrects the same row the validator was built on. The validator is not rebuilt, so the pass
    // below shows that Validar reads the current values again on each call.
    linha->editar();
    linha->campo(QStringLiteral("NCM")).definir(QStringLiteral("96081000"));
    linha->campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("CANETA"));
    linha->gravar();
    EXPECT_TRUE(validador.Validar(m));
    // m still held the text of the failed call, so a successful Validar has to clear it and not
    // merely leave it alone.
    EXPECT_TRUE(m.isEmpty());
}

TEST_F(ValidadorFiscal, ColunaAusenteOuNulaLeComoVazia)
{
    // a dataset with only the description: every other column reads empty or 0
    db::TabelaMemoria t;
    t.adicionarCampo(QStringLiteral("DESCRICAO"), db::TipoCampo::Texto, 40);
    // GRUPO exists but gets no value, while the brand, unit, NCM and price columns do not exist at
    // all. Both situations must lead to ordinary findings and not to an error on reading the
    // column.
    t.adicionarCampo(QStringLiteral("GRUPO"), db::TipoCampo::Inteiro);
    t.abrir();
    t.acrescentar();
    t.campo(QStringLiteral("DESCRICAO")).definir(QStringLiteral("X"));
    t.gravar();
    // The last argument turns the fiscal checks off. The reform is switched on here, yet no
    // finding about cClassTrib is expected, so the fiscal switch outranks it.
    TValidadorProdutoFiscal validador(t, conexao, nullptr, 1, true, false);
    QString m;
    ASSERT_FALSE(validador.Validar(m));
    // Complete texts, not beginnings as in the table. The two NCM findings remain without the
    // fiscal checks, and a missing SERVICO column is treated as a product, since a service may
    // leave the NCM empty.
    const QStringList esperados = {
        QStringLiteral("Grupo é obrigatório. Selecione (ou cadastre) um grupo para o produto."),
        QStringLiteral("Marca é obrigatória. Selecione (ou cadastre) uma marca para o produto."),
        QStringLiteral("Unidade de medida é obrigatória."),
        QStringLiteral("NCM deve conter exatamente 8 dígitos."),
        QStringLiteral("NCM não informado."),
        QStringLiteral("Preço de venda é obrigatório. Informe um valor > 0 ou preencha custo e margem para cálculo "
                       "automático."),
    };
    EXPECT_EQ(validador.Erros(), esperados); // not fiscal: no code checks
}

// The official list beside the test, with one code in force and one ended yesterday.
class ExistenciaDoNCM : public ValidadorFiscal {
protected:
    // The base SetUp has to run first, as it opens the connection and fills IBPT. The dates are
    // worked out from today, so the codes stay ended yesterday and started today whenever the test
    // runs.
    void SetUp() override
    {
        ValidadorFiscal::SetUp();
        const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QString ontem = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
        // %1 is yesterday, the end of 8471.30.19, and %2 is today, the start of 8471.30.90. The
        // codes are written with points here but looked up as eight digits, so 84713012 has to
        // match 8471.30.12.
        Gravar(QStringLiteral("{\"Nomenclaturas\":[{\"Codigo\":\"8471.30.12\",\"Descricao\":\"a\",\"Data_Inicio\":\"01/04/2022\","
                              "\"Data_Fim\":\"31/12/9999\"},{\"Codigo\":\"8471.30.19\",\"Descricao\":\"b\","
                              "\"Data_Inicio\":\"01/04/2022\",\"Data_Fim\":\"%1\"},{\"Codigo\":\"8471.30.90\",\"Descricao\":\"c\","
                              "\"Data_Inicio\":\"%2\",\"Data_Fim\":\"31/12/9999\"}]}")
                   .arg(ontem, hoje)
                   .toUtf8());
    }
    // Opening with WriteOnly empties the file, so a second call replaces the list instead of
    // adding to it. The file is closed when f goes out of scope, so the text is on disk once the
    // method returns.
    void Gravar(const QByteArray& json)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QTemporaryDir dir;
    // Uses dir in its initializer, so it must stay declared after it.
    QString arquivo = dir.filePath(QStringLiteral("KvNCM.json"));
};

TEST_F(ExistenciaDoNCM, IBPTDepoisALista)
{
    const QString naoExiste = QStringLiteral(" não existe ou está inativo (consultado em IBPT local e SISCOMEX).");
    TKvNCMs lista(arquivo);
    // The expected answer for a code with and without the list. Both ends of the validity period
    // count: a code that starts today is in force, and one whose last day was yesterday is not.
    struct {
        const char* ncm;
        TKvNCMs* lista;
        bool existe;
    } const casos[] = {
        {"96081000", nullptr, true},  // in IBPT, no list needed
        {"84713012", nullptr, false}, // no list
        {"84713012", &lista, true},   // only in the list
        {"84713019", &lista, false},  // ended yesterday
        {"84713090", &lista, true},   // starts today
        {"84713099", &lista, false},  // not listed
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ncm);
        // Asks the lookup directly and then through the whole validator, so a wrong answer can be
        // told apart from a wrong use of the answer.
        EXPECT_EQ(NCMExiste(conexao, c.lista, QLatin1String(c.ncm)), c.existe);
        const QStringList achados = Achados(Com({{"NCM", c.ncm}}), 3, false, c.lista);
        EXPECT_EQ(achados, c.existe ? QStringList() : QStringList{QStringLiteral("NCM \"%1\"").arg(QLatin1String(c.ncm)) + naoExiste});
    }
}

TEST_F(ExistenciaDoNCM, ListaIlegivelContaComoNaoEncontrado)
{
    // Overwrites the good list from SetUp with JSON that breaks off inside the array.
    Gravar("{\"Nomenclaturas\": [");
    TKvNCMs lista(arquivo);
    // The list itself throws on the broken file, while NCMExiste turns that into "not found". A
    // code present in IBPT is still accepted, so an unreadable list does not block products IBPT
    // knows.
    EXPECT_ANY_THROW(lista.Validar(QStringLiteral("84713012")));
    EXPECT_FALSE(NCMExiste(conexao, &lista, QStringLiteral("84713012")));
    EXPECT_TRUE(NCMExiste(conexao, &lista, QStringLiteral("96081000")));
}

// Unlike an unreadable list, a failing IBPT query is not turned into a finding. The database error
// leaves Validar, even though a readable list was supplied, so a broken database is not mistaken
// for a bad NCM.
TEST_F(ExistenciaDoNCM, FalhaDoIBPTSaiDoValidar)
{
    teste::Executar(conexao, QStringLiteral("drop table IBPT"));
    TKvNCMs lista(arquivo);
    auto linha = teste::LinhaDeProduto(kBase);
    TValidadorProdutoFiscal validador(*linha, conexao, &lista, 3, false, true);
    QString m;
    EXPECT_THROW(validador.Validar(m), db::ErroBanco);
}

} // namespace
