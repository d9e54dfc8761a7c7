// The demo store sells what it shows: the weighed product by its scale label, the oil by the
// box, and the kit by a barcode that no label can be taken for.

#include "BancoDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"
#include "sale/uLayoutValorBalanca.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uPesquisaProduto.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(LojaDemo, EtiquetaEmbalagemEKit)
{
    // Building the demo database needs the external executable, so a machine without its path
    // skips the test instead of failing it.
    const QString exe = qEnvironmentVariable("KALVO_DB_EXE");
    if (exe.isEmpty())
        GTEST_SKIP() << "sem KALVO_DB_EXE";
    QTemporaryDir dir;
    const QString caminho = QDir(dir.path()).filePath(T("demo.fdb"));
    QProcess proc;
    // Error output is merged into standard output so that the readAll in the assertion below shows
    // why a creation failed.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(exe, {T("create"), T("--demo"), caminho});
    // Creating the whole store may take up to three minutes, well beyond Qt's default wait of 30
    // seconds.
    proc.waitForFinished(180000);
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAll().toStdString();

    db::ParametrosConexao p;
    p.banco = caminho;
    db::Conexao c;
    c.conectar(p);
    const QString prefixo = teste::Ler(c, T("select PREFIXO_BALANCA from VENDAS_PARAMETROS where EMPRESA = 1")).comoTexto();
    const int modelo = int(teste::Ler(c, T("select MODELO_BALANCA from VENDAS_PARAMETROS where EMPRESA = 1")).comoInteiro());
    db::Transacao leitura(c, db::OpcoesTransacao::Leitura());
    const TLayoutValorBalanca layout = LerLayoutValorBalanca(leitura, 1);
    TPesquisaProduto pesquisa(leitura);
    pesquisa.GeraSqlProduto(T("S"));
    pesquisa.DefinirVenda({1, 1});

    struct Caso {
        const char* entrada;
        int produto;
        const char* entradaAUsar;
        const char* quantidade;
        const char* preco;
        const char* total;
    };
    // In the scale label the digits 01500 are the 1,500 kg, and 1,5 x 5,99 = 8,985 must come out
    // as 8,98, not 8,99. The oil total is the price of the box: 12 x 7,49 would give 89,88, while
    // 89,90 / 12 shows as 7,49.
    const Caso casos[] = {
        {"2000004015008", 4, "2000004015008", "1,500", "5,99", "8,98"}, // 1,5 kg of bananas
        {"17890000000021", 3, "12*3", "12", "7,49", "89,90"},          // the box of 12 oils
        {"7890000000031", 6, "7890000000031", "1", "42,00", "42,00"},   // the basket kit
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.entrada);
        const auto r = pesquisa.LocalizarProdutoPorEntrada(T(k.entrada), T(k.entrada), prefixo);
        // Stops here on a miss, because the Campo calls below read the product just found.
        ASSERT_TRUE(r.Achou);
        EXPECT_EQ(pesquisa.Campo(T("CODIGO")).comoInteiro(), k.produto);
        EXPECT_EQ(r.Entrada, T(k.entradaAUsar));
        TProdutoDaLinha produto;
        produto.Preco = pesquisa.PrecoVirtual(0, r.Entrada, T("1"));
        produto.PrefixoBalanca = pesquisa.Campo(T("PREFIXO_BALANCA")).comoTexto();
        produto.Unidade = pesquisa.Campo(T("UNIDADE")).comoTexto();
        TEmbalagemDaLinha embalagem;
        // Without a package the struct keeps its defaults.
        if (r.Embalagem)
            embalagem = {r.Embalagem->Auxiliar, r.Embalagem->Preco, r.Embalagem->Quantidade};
        const TEtiquetaDaEmpresa etiqueta{prefixo, modelo, layout.Posicao, layout.Tamanho};
        // The line is built from r.Entrada, not from the typed code: for the box it is 12*3, which
        // carries the quantity 12 and product 3.
        const auto linha = PreencherLinhaDoProduto(produto, r.Entrada, avCaixa, {}, etiqueta, embalagem);
        EXPECT_EQ(linha.Campos.Quantidade, T(k.quantidade));
        EXPECT_EQ(linha.Campos.Preco, T(k.preco));
        EXPECT_EQ(linha.Campos.Total, T(k.total));
    }
}
