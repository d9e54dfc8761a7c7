// The registry's scale code, own barcodes and shelf labels over a store database: what the
// fields become on leaving them, "Gerar automático" and its refusals, the label queue with its
// prices, the refused instalments and quantities, the balance raised by one next to a sale made
// meanwhile, and the grade rows' labels.
#include "EstoqueDeTeste.h"
#include "DadosDeTeste.h"
#include "catalogue/cadastro/uBalancaDoCadastro.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uEtiquetasDoCadastro.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"

using namespace kalvo;

namespace {

// Reads the literal as UTF-8, so accented text such as "Atenção" compares correctly; QLatin1String
// would turn each byte of an accented letter into a character of its own.
QString U(const char* t)
{
    return QString::fromUtf8(t);
}

// Each test starts with product 123 open for editing and every message box replaced by a recorder.
// Notices, errors and questions go to vistos in the order they appear, while the input boxes of
// the labels routine go to caixas with the value they proposed. Tests compare these lists whole,
// so an extra or a missing box fails as surely as a wrong text.
class EtiquetasDoCadastro : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        dados->idEmpresa = 1;
        exec(QStringLiteral("insert into GRUPO (CODIGO, DESCRICAO) values (1, 'PADARIA')"));
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'BOA MASSA')"));
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, PARCELAS) values (1, 'DINHEIRO', 1)"));
        // The 3 instalments here are the highest of the payment forms, and they come back as the
        // proposal of the "Parcelas Max:" box.
        exec(QStringLiteral("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, PARCELAS) values (6, 'CARTAO', 3)"));
        // QTD_ATUAL 0 is what makes the labels routine ask about the balance; tests that want no
        // question raise it first and reopen the product.
        produto(123,
                QStringLiteral("CODBARRA, PR_VENDA, PRECO_ATACADO, REFERENCIA, UNIDADE, GRUPO, FK_MARCA, MEDIDAS, "
                               "COR, QTD_ATACADO, QTD_ATUAL"),
                QStringLiteral("'7891234567895', 50, 45.5, 'R-1', 'UN', 1, 1, 'GRANDE-XL', 'AZUL', 6, 0"));
        cad = std::make_unique<TCadastroProduto>(*dados);
        cad->caixas.aviso = [this](const QString& t, const QString& x) { vistos << t + u'|' + x; };
        cad->caixas.erro = [this](const QString& t, const QString& x) { vistos << QStringLiteral("erro|") + t + u'|' + x; };
        // The record keeps the button labels in the order received, "No" first, which gives the
        // "[Não/Sim]" at the end of the expected question. The answer is read from sim_ when the
        // question comes, so a test may set it after SetUp.
        cad->caixas.confirmar = [this](const QString& t, const QString& x, const QString& nao, const QString& sim) {
            vistos << QStringLiteral("pergunta|") + t + u'|' + x + QStringLiteral(" [") + nao + u'/' + sim + u']';
            // Runs after the question is recorded and before it is answered, which is the moment
            // another terminal can change the store. An empty std::function throws when called,
            // hence the test.
            if (aoPerguntar)
                aoPerguntar();
            return sim_;
        };
        abrirProduto(123);
    }
    void TearDown() override
    {
        // cad was built on *dados and its boxes capture this fixture, so it goes before the base
        // takes the store down.
        cad.reset();
        EstoqueNoBanco::TearDown();
    }
    // Tests that change PRODUTO or its settings through SQL call this again, because the record
    // opened by SetUp still holds the earlier values.
    void abrirProduto(qint64 codigo)
    {
        cad->Abrir(codigo);
        cad->Editar();
        cad->ReabrirDetalhes();
    }
    // Gives the field of the open record. What a test writes through it reaches the table only
    // with gravar().
    db::Campo& campo(const char* nome) { return cad->qryProdutos().campo(QLatin1String(nome)); }
    // The labels routine with the boxes answered in order ("" keeps the proposal, as a
    // cancelled box does).
    bool incluir(QStringList respostas)
    {
        // A fresh routine for each call, but the labels go into the queue held by dados, so they
        // outlive it and can be counted afterwards.
        TEtiquetasDoCadastro e(*cad);
        // The lambda owns its copy of the answers and takes one off at each box, which is why it
        // is mutable. The value arrives holding the proposal and is recorded before an answer
        // replaces it.
        e.pedirValor = [this, respostas](const QString& t, const QString& r, QString& v) mutable {
            caixas << t + u'|' + r + u'|' + v;
            // Answers that have run out count as cancelled boxes too, so incluir({}) accepts both
            // proposals.
            const QString a = respostas.isEmpty() ? QString() : respostas.takeFirst();
            if (a.isEmpty())
                return false;
            v = a;
            return true;
        };
        return e.incluir_etiquetas();
    }
    db::TabelaMemoria& fila() { return dados->cdsProduto(); }
    QString naFila(int linha, const char* nome)
    {
        // The current row's field serves only to find the column; the value is read from the row
        // asked for.
        const db::Campo& c = fila().campo(QLatin1String(nome));
        return fila().valorEm(linha, c.indice()).comoTexto();
    }
    qint64 diario()
    {
        // Counts only an entry of exactly 1 unit dated today by the database clock. A journal row
        // with another quantity, text or direction leaves the count at 0.
        return linhas(U("ACERTA_ESTOQUE where FKPRODUTO = 123 and TRANSACAO = 'IMPLANTAÇÃO DE SALDO' and E_S = 'E' "
                        "and QTD_A = 1 and DATA = current_date"));
    }

    std::unique_ptr<TCadastroProduto> cad;
    QStringList vistos, caixas;
    // What happens in the store while a question is on the screen; empty when nothing does.
    std::function<void()> aoPerguntar;
    bool sim_ = false;
};

// 7770000001231 is the own barcode of product 123: the code sits before the last digit, and that
// digit is the EAN-13 check. The digits in odd places add to 16 and those in even places to 11, so
// 16 + 3 x 11 = 49, and 1 completes 50.
TEST_F(EtiquetasDoCadastro, CodigosDeBarrasAoSairDosCampos)
{
    struct Caso {
        const char* pesado;
        const char* barras;        // CODBARRA before
        const char* campo;         // the field's text on leaving
        bool caixa;                // leaving the box barcode instead
        const char* texto;         // the field's text after
        const char* codbarra;      // CODBARRA after
        const char* atacado;       // COD_BARRA_ATACADO after
    };
    // Blanks count as an empty field. The unit field gives an own code only to a weighed product,
    // while the box field gives one to a product that is not weighed. The box code also fills
    // CODBARRA when that is empty, but leaves a barcode already there alone, as the fifth row
    // shows.
    const Caso casos[] = {
        {"S", "", "  ", false, "7770000001231", "7770000001231", ""},
        {"S", "", "789123", false, "789123", "789123", ""},
        {"N", "", "", false, "", "", ""}, // not weighed: nothing given
        {"N", "", "", true, "7770000001231", "7770000001231", "7770000001231"},
        {"N", "7891234567895", "", true, "7770000001231", "7891234567895", "7770000001231"},
        {"N", "", "17891234567892", true, "17891234567892", "17891234567892", "17891234567892"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.pesado) + c.campo + (c.caixa ? " caixa" : ""));
        // All the rows run in the same edit, so the three fields are set again each time;
        // otherwise a code given in one row would decide the next.
        campo("PRODUTO_PESADO").definir(QLatin1String(c.pesado));
        campo("CODBARRA").definir(QLatin1String(c.barras));
        campo("COD_BARRA_ATACADO").definir(QString());
        QString texto = QLatin1String(c.campo);
        if (c.caixa)
            SairDoCodigoDeBarrasDaCaixa(cad->qryProdutos(), texto);
        else
            SairDoCodigoDeBarras(cad->qryProdutos(), texto);
        EXPECT_EQ(texto.trimmed(), QLatin1String(c.texto));
        EXPECT_EQ(campo("CODBARRA").comoTexto(), QLatin1String(c.codbarra));
        EXPECT_EQ(campo("COD_BARRA_ATACADO").comoTexto(), QLatin1String(c.atacado));
    }
    // Outside an edit nothing would be stored, so no code is shown.
    cad->qryProdutos().cancelar();
    QString texto;
    // The box routine gave a code even to a product that is not weighed, so the empty text here
    // can only come from the closed edit.
    SairDoCodigoDeBarrasDaCaixa(cad->qryProdutos(), texto);
    EXPECT_EQ(texto, QString());
}

// Drives the automatic scale code through layouts stored in the company's parameters, checking the
// return value, the field and the message together. A false return does not imply a message: two
// of the rows are refused in silence.
TEST_F(EtiquetasDoCadastro, GerarAutomaticoLeALinhaDaEmpresaEMostraAsRecusas)
{
    const QString semModelo = U(
        "Atenção|O Cód. Balança não foi gerado: nenhum modelo de balança configurado.\r\nConfigure em Configurações > "
        "Central de Configurações > Estoque e produtos > Etiqueta da balança e marque o produto novamente.\r\nSem "
        "esse código o produto NÃO entra na carga da balança (Cadastros > Balança).");
    // Another company's row comes first in the table: its layout must not be used.
    exec(QStringLiteral("delete from VENDAS_PARAMETROS"));
    exec(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, UF) values (2, 'OUTRA LOJA', 'SP')"));
    exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, BAL_POS_VALOR) values (2, 'SP', 9)"));
    // Company 1's row starts with no scale layout; the loop fills it in for each case.
    exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF) values (1, 'SP')"));
    struct Caso {
        const char* modelo;
        const char* posicao;
        const char* zeros;
        const char* prefixo;
        const char* antes;
        const char* depois;
        bool gerado;
        bool avisoSemModelo;
        bool recusa;
    };
    // The code fills the characters before the value's position. Position 7 leaves 6: prefix 2 and
    // the product in 5 digits, 00123, give 200123. Position 8 leaves 7: 2 and 0123 make 5, and two
    // zeros complete 2012300. Position 2 leaves 1, too few for prefix and product. Position 12
    // leaves 11, over the limit of 8.
    const Caso casos[] = {
        {"1", "7", "5", "2", "", "200123", true, false, false},
        {"1", nullptr, nullptr, nullptr, "", "2012300", true, false, false},
        {"1", "8", "4", "2", "999", "2012300", true, false, false}, // a code already there is rebuilt
        {"1", "2", "4", "2", "", "", false, false, false},          // value too early: nothing
        {"0", "8", "4", "2", "", "", false, true, false},
        {"0", "8", "4", "2", "2012300", "2012300", false, false, false}, // no model, code kept: silent
        {"1", "12", "4", "2", "777", "777", false, false, true},       // 11 characters do not fit
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + "/" + (c.posicao ? c.posicao : "-") + "/" + c.antes);
        parametro("MODELO_BALANCA", c.modelo);
        // The second row passes nullptr for position, zeros and prefix and still expects 2012300,
        // the same code that 8, 4 and 2 give in the third.
        parametro("BAL_POS_VALOR", c.posicao);
        parametro("ZERO_BALANCA", c.zeros);
        parametro("PREFIXO_BALANCA", c.prefixo);
        campo("PREFIXO_BALANCA").definir(QLatin1String(c.antes));
        vistos.clear();
        EXPECT_EQ(GerarCodigoBalancaAutomatico(*cad), c.gerado);
        // Refusals must leave the field as it was: 777 and 2012300 survive theirs.
        EXPECT_EQ(campo("PREFIXO_BALANCA").comoTexto(), QLatin1String(c.depois));
        if (c.avisoSemModelo) {
            EXPECT_EQ(vistos, QStringList{semModelo});
        } else if (c.recusa) {
            ASSERT_EQ(vistos.size(), 1);
            // Only the start of this message is compared, up to the limit it names.
            EXPECT_TRUE(vistos[0].startsWith(U("Atenção|O código da balança passa de 8 caracteres"))) << vistos[0].toStdString();
        } else {
            // Covers the generated codes and both silent refusals.
            EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'\n').toStdString();
        }
    }
}

// The limiter returns true only when it had to cut the value, and it writes its log line on that
// occasion alone. A value of 365 or less passes through untouched.
TEST_F(EtiquetasDoCadastro, ValidadeDaBalancaAte365ComUmaLinhaNoLog)
{
    const QString linha = QStringLiteral("Dias de validade da balanca acima de 365");
    campo("VALIDADE_BAL").definir(400);
    EXPECT_TRUE(LimitarValidadeBalanca(cad->qryProdutos()));
    EXPECT_EQ(campo("VALIDADE_BAL").comoInteiro(), 365);
    EXPECT_FALSE(LimitarValidadeBalanca(cad->qryProdutos())); // 365 stays
    EXPECT_EQ(campo("VALIDADE_BAL").comoInteiro(), 365);
    // Saved, the column takes it.
    cad->qryProdutos().gravar();
    dados->ComitarConexao();
    EXPECT_EQ(ler(QStringLiteral("select VALIDADE_BAL from PRODUTO where CODIGO = 123")).comoInteiro(), 365);
    // The save ended the edit, so the record is opened for editing again before the next value is
    // set.
    cad->Editar();
    campo("VALIDADE_BAL").definir(30);
    EXPECT_FALSE(LimitarValidadeBalanca(cad->qryProdutos()));
    EXPECT_EQ(campo("VALIDADE_BAL").comoInteiro(), 30);
    // The limiter ran three times, with 400, 365 and 30, and only the first may leave a line.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Produtos"), linha), 1);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Produtos"), QStringLiteral("limitado a 365 no produto 123")), 1);

    // Backspace reaches the key filter as a character like the digits do; refusing it would leave
    // the user unable to erase.
    for (const char* t : {"0", "9", "\b"})
        EXPECT_TRUE(TeclaDaValidadeBalanca(QLatin1Char(*t))) << t;
    for (const char* t : {"a", "-", ",", " "})
        EXPECT_FALSE(TeclaDaValidadeBalanca(QLatin1Char(*t))) << t;
}

// The balance must be raised by one in the store itself, not computed from the 0 the form had
// read. The form then has to show the stored result without treating it as a change of its own, or
// the next save would undo other terminals' sales.
TEST_F(EtiquetasDoCadastro, SaldoZeroComSimSobeUmAoLadoDeUmaVendaFeitaNoMeio)
{
    campo("DESCRICAO").definir(QStringLiteral("PAO DE QUEIJO"));
    sim_ = true;
    // Another terminal sells 2 while the question is on the screen.
    aoPerguntar = [this] { exec(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 2 where CODIGO = 123")); };
    ASSERT_TRUE(incluir({}));
    // The second box is titled with the description just typed, not the one stored, and proposes 1
    // label although the balance has gone below zero.
    EXPECT_EQ(caixas, (QStringList{QStringLiteral("Parcelas Etiqueta|Parcelas Max:|3"),
                                   QStringLiteral("PAO DE QUEIJO|Quantidade:|1")}));
    EXPECT_EQ(vistos, QStringList{U("pergunta|Confirmação|Atualizar o Saldo do Produto ? [Não/Sim]")});
    // From 0 the sale takes 2 and the answer adds 1, giving -1. Writing back the balance read
    // before the question, plus one, would have stored 1 and lost the sale.
    EXPECT_EQ(real(123), -1);
    EXPECT_EQ(diario(), 1);
    EXPECT_EQ(fila().quantidade(), 1);
    // The raise and its journal entry are already committed, so no transaction stays open while
    // the user goes on editing.
    EXPECT_FALSE(dados->Transacao().ativa());
    // The form shows the balance as stored, still editing, the typed description kept.
    ASSERT_TRUE(cad->Editando());
    EXPECT_EQ(campo("QTD_ATUAL").comoReal(), -1);
    // The save is expected to leave out fields not marked as changed; this is what protects the
    // sale made next.
    EXPECT_FALSE(campo("QTD_ATUAL").alterado());
    EXPECT_EQ(campo("DESCRICAO").comoTexto(), QStringLiteral("PAO DE QUEIJO"));
    // One more sale, then the save: the balance is not written back over it.
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = 123"));
    cad->qryProdutos().gravar();
    dados->ComitarConexao();
    // -1 less the new sale is -2. A balance written back by the form would have returned it to -1.
    EXPECT_EQ(real(123), -2);
    EXPECT_EQ(ler(QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = 123")).comoTexto(),
              QStringLiteral("PAO DE QUEIJO"));
}

TEST_F(EtiquetasDoCadastro, SaldoZeroComNaoFicaZeroEPropoeUmaEtiqueta)
{
    sim_ = false;
    ASSERT_TRUE(incluir({}));
    // value(1) gives an empty string when there was no second box, so the comparison fails instead
    // of stopping the run.
    EXPECT_EQ(caixas.value(1), QStringLiteral("PRODUTO 123|Quantidade:|1"));
    EXPECT_EQ(real(123), 0);
    EXPECT_EQ(diario(), 0);
    EXPECT_EQ(fila().quantidade(), 1);
}

// A product still being inserted has no stored balance to raise, so the "Sim" goes into the form's
// own fields and nothing is written to the journal yet.
TEST_F(EtiquetasDoCadastro, UmNovoProdutoGanhaOSaldoInicialQueOGravarLanca)
{
    cad->Abrir(-1);
    cad->Inserir();
    campo("DESCRICAO").definir(QStringLiteral("NOVO"));
    sim_ = true;
    ASSERT_TRUE(incluir({}));
    EXPECT_EQ(campo("ESTOQUE_INICIAL").comoReal(), 1);
    EXPECT_EQ(campo("QTD_ATUAL").comoReal(), 1);
    EXPECT_EQ(linhas(QStringLiteral("ACERTA_ESTOQUE")), 0);
}

// The answers type 3 instalments and keep the proposed quantity, which is the balance of 4, so
// four equal labels enter the queue. With stock on hand the balance question is not asked.
TEST_F(EtiquetasDoCadastro, CadaEtiquetaLevaOProdutoEOsPrecos)
{
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 4 where CODIGO = 123"));
    empresa("DESC_AVISTA_ETIQUETAS", "-10"); // a negative discount counts as its size
    abrirProduto(123);
    ASSERT_TRUE(incluir({QStringLiteral("3"), QString()}));
    EXPECT_EQ(caixas.value(1), QStringLiteral("PRODUTO 123|Quantidade:|4"));
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u'\n').toStdString();
    ASSERT_EQ(fila().quantidade(), 4);
    // The cash price is 50 less 10%, 45. The instalment is 50 / 3 rounded to three decimals,
    // 16.667, shown with the column's four. MEDIDAS 'GRANDE-XL' reaches the queue as GRANDE.
    const std::pair<const char*, const char*> esperado[] = {
        {"CODIGO", "123"},          {"fk_produto", "123"},     {"CODBARRA", "7891234567895"},
        {"DESCRICAO", "PRODUTO 123"}, {"PR_VENDA", "50.00"},    {"PRECO_ATACADO", "45.50"},
        {"REFERENCIA", "R-1"},      {"UNIDADE", "UN"},         {"DESC_GRUPO", "PADARIA"},
        {"DESC_MARCA", "BOA MASSA"}, {"qtd_atacado", "6"},      {"tamanho", "GRANDE"},
        {"COLECAO", ""},            {"prazo_etiq", "3"},        {"preco_vista", "45.0000"},
        {"valor_parcela", "16.6670"},
    };
    // The first and the last of the four labels; the product's data must be on both.
    for (int linha : {0, 3})
        for (const auto& [nome, valor] : esperado)
            EXPECT_EQ(naFila(linha, nome), QLatin1String(valor)) << nome;
    EXPECT_EQ(real(123), 4);
}

// Instalments must be a whole number from 1 to 99 and labels a whole number from 0 to 9999.
// Anything else gives one notice and leaves the queue empty.
TEST_F(EtiquetasDoCadastro, ParcelasEQuantidadesRecusadasNaoAcrescentamNada)
{
    exec(QStringLiteral("update PRODUTO set QTD_ATUAL = 2 where CODIGO = 123"));
    abrirProduto(123);
    struct Caso {
        const char* parcelas;
        const char* quantidade;
        const char* aviso;
    };
    const Caso casos[] = {
        {"0", "", "Atenção|Parcela Inválida!"},
        {"-1", "", "Atenção|Parcela Inválida!"},
        {"2,5", "", "Atenção|Parcela Inválida!"},
        {"100", "", "Atenção|Parcela Inválida!"},
        {"dez", "", "Atenção|Parcela Inválida!"},
        {"2", "10000", "Atenção|Quantidade Inválida !"},
        {"2", "1,5", "Atenção|Quantidade Inválida !"},
        {"2", "x", "Atenção|Quantidade Inválida !"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.parcelas) + "/" + c.quantidade);
        vistos.clear();
        // In the first five rows the empty second answer would accept the proposed 2 labels, so an
        // empty queue shows that the refused instalments stopped the routine.
        EXPECT_FALSE(incluir({QLatin1String(c.parcelas), QLatin1String(c.quantidade)}));
        EXPECT_EQ(vistos, QStringList{U(c.aviso)});
        EXPECT_EQ(fila().quantidade(), 0);
    }
    // No product row: nothing is asked.
    cad->Abrir(-1);
    vistos.clear();
    caixas.clear();
    // Valid answers are supplied, yet caixas stays empty: the product is checked before either box
    // opens.
    EXPECT_FALSE(incluir({QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(vistos, QStringList{U("Falta preencher|Selecione um Item para Gerar Etiqueta.")});
    EXPECT_TRUE(caixas.isEmpty());
    abrirProduto(123);
    // The limits themselves are taken; 0 labels adds none.
    EXPECT_TRUE(incluir({QStringLiteral("99"), QStringLiteral("0")}));
    EXPECT_EQ(fila().quantidade(), 0);
    EXPECT_EQ(ParcelasDaEtiqueta(QStringLiteral("99")), 99);
    EXPECT_EQ(QuantidadeDaEtiqueta(QStringLiteral("9999")), 9999);
    // Instalments are rounded to thousandths, not cents: 0,05 / 2 stays 0,025 where cents would
    // give 0,03.
    EXPECT_EQ(ValorDaParcelaDaEtiqueta(Currency::FromString(QStringLiteral("10")), 3),
              Currency::FromString(QStringLiteral("3,333")));
    EXPECT_EQ(ValorDaParcelaDaEtiqueta(Currency::FromString(QStringLiteral("0,05")), 2),
              Currency::FromString(QStringLiteral("0,025")));
    EXPECT_EQ(ValorDaParcelaDaEtiqueta(Currency::FromString(QStringLiteral("0,01")), 4),
              Currency::FromString(QStringLiteral("0,003"))); // 0,0025: half away from zero
}

// Two kinds of label from the grade rows: shelf labels, one for each row with that row's barcode,
// and product labels, as many as the row's QTD with the product's barcode. Both start at the
// cursor's row and leave out the rows before it.
TEST_F(EtiquetasDoCadastro, EtiquetasDaGradeDaLinhaDoCursorAteAUltima)
{
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, QTD, CODBARRAS) values "
                        "(1, 123, 'A', 'P', 5, '7898888000017')"));
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, QTD, CODBARRAS) values "
                        "(2, 123, 'B', 'M', 2, '7898888000024')"));
    exec(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, QTD, CODBARRAS) values "
                        "(3, 123, 'C', 'G', 0, '7898888000031')"));
    // The grade rows were inserted after SetUp had read the details.
    cad->ReabrirDetalhes();
    db::ConsultaDados& g = cad->qryGrade();
    ASSERT_EQ(g.quantidade(), 3);
    struct Caso {
        bool gondola;
        std::vector<const char*> barras;
    };
    // From the second row on, the shelf labels include the row with QTD 0, while the product
    // labels are 2 + 0 = 2. Row A's QTD of 5 would show at once if the cursor were ignored.
    const Caso casos[] = {
        {true, {"7898888000024", "7898888000031"}},
        {false, {"7891234567895", "7891234567895"}}, // QTD 2 and 0
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gondola);
        // Rows count from 0, so this is row B. It is set in each round, so that the second case
        // does not depend on where the first left the cursor.
        g.irPara(1);
        // A new list for each case keeps the labels of one from being counted in the other.
        auto lista = std::make_unique<db::TabelaMemoria>();
        for (const char* n : {"CODIGO", "CODBARRA", "DESCRICAO", "PR_VENDA", "DESC_GRUPO", "Tamanho", "Cor", "COLECAO"})
            lista->adicionarCampo(QLatin1String(n),
                                  QLatin1String(n) == QLatin1String("CODIGO") ? db::TipoCampo::Inteiro
                                  : QLatin1String(n) == QLatin1String("PR_VENDA") ? db::TipoCampo::Decimal
                                                                                 : db::TipoCampo::Texto,
                                  QLatin1String(n) == QLatin1String("Tamanho") ? 20 : 100,
                                  QLatin1String(n) == QLatin1String("PR_VENDA") ? -2 : 0);
        EXPECT_EQ(EtiquetasDaGrade(cad->qryProdutos(), g, *lista, c.gondola), int(c.barras.size()));
        ASSERT_EQ(lista->quantidade(), int(c.barras.size()));
        for (int i = 0; i < lista->quantidade(); ++i) {
            lista->irPara(i);
            EXPECT_EQ(lista->campo(QStringLiteral("CODBARRA")).comoTexto(), QLatin1String(c.barras[size_t(i)]));
            EXPECT_EQ(lista->campo(QStringLiteral("CODIGO")).comoInteiro(), 123);
            EXPECT_EQ(lista->campo(QStringLiteral("DESCRICAO")).comoTexto(), QStringLiteral("PRODUTO 123"));
            EXPECT_EQ(lista->campo(QStringLiteral("PR_VENDA")).comoTexto(), QStringLiteral("50.00"));
            EXPECT_EQ(lista->campo(QStringLiteral("DESC_GRUPO")).comoTexto(), QStringLiteral("PADARIA"));
            // Size and description come from the product even for shelf labels: GRANDE-XL, not the
            // grade row's M or G.
            EXPECT_EQ(lista->campo(QStringLiteral("Tamanho")).comoTexto(), QStringLiteral("GRANDE-XL"));
            EXPECT_EQ(lista->campo(QStringLiteral("Cor")).comoTexto(), QStringLiteral("AZUL"));
        }
    }
}

} // namespace
