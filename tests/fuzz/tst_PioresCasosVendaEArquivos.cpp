// The sale screen's readers (scale labels, the entry line) and the files the program starts from
// (INI, the connection files) against their worst inputs.

#include "PioresCasos.h"
#include "TextoDaFalha.h"

#include "CifradorConexao.h"
#include "base/IniFile.h"
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uConfigConexao.h"
#include "sale/uEntradaDaVenda.h"
#include "sale/uLeitorEtiquetaBalanca.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uParserEntradaKalvo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::Cortes;
using kalvo::teste::NumeroEnorme;
using kalvo::teste::Repetido;
using kalvo::teste::Semente;
using kalvo::teste::TextoDaFalha;

namespace {

// ---- scale labels and the entry line

TEST(PioresCasosEtiqueta, CortadaOuDobradaNaoReconhecida)
{
    // Thirteen digits, the one length the layout accepts here. The cuts leave 12 and 6 of them and
    // the doubling makes 26, so the reason must name the length actually read.
    const QString etiqueta = QStringLiteral("2012340015005");
    const struct {
        QString texto, motivo;
    } casos[] = {
        {etiqueta.left(12), QStringLiteral("tamanho 12, esperado 13")},
        {etiqueta.left(6), QStringLiteral("tamanho 6, esperado 13")},
        {etiqueta + etiqueta, QStringLiteral("tamanho 26, esperado 13")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const TResultadoEtiqueta r = LerEtiquetaBalanca(c.texto, MontarLayoutEtiqueta(1, QStringLiteral("2")));
        // A label of the wrong length is turned down as a whole: a cut one must not yield a weight
        // from the digits that remain.
        EXPECT_FALSE(r.Reconhecida);
        EXPECT_EQ(r.Motivo, c.motivo);
    }
    // The most a label holds.
    const TResultadoEtiqueta r = LerEtiquetaBalanca(QStringLiteral("2999999999995"), MontarLayoutEtiqueta(1, QStringLiteral("2")));
    // The last five digits before the final one carry the weight in thousandths: 99999 is shown as
    // 99,999 kg, with the comma as the decimal mark.
    EXPECT_TRUE(r.Reconhecida);
    EXPECT_EQ(r.ValorParaExibicao(), QStringLiteral("99,999 kg"));
}

// Two kinds of bad quantity part ways here: a number too large to hold fails the whole line, while
// text that is no plain number falls back to 1.
TEST(PioresCasosEntrada, QuantidadeQueNaoCabeRecusada)
{
    TProdutoDaLinha produto;
    produto.Preco = Currency::FromInt(3);
    EXPECT_EQ(TextoDaFalha([&] {
                  PreencherLinhaDoProduto(produto, NumeroEnorme + QStringLiteral("*789"), avCaixa, TCamposDaLinha{},
                                          TEtiquetaDaEmpresa{}, TEmbalagemDaLinha{});
              }),
              QStringLiteral("Não foi possível Selecionar Produto!"));
    // Not a number at all: the quantity is 1, as for any text before "*" that is not one.
    const TLinhaPreenchida l = PreencherLinhaDoProduto(produto, QStringLiteral("1e300*789"), avCaixa, TCamposDaLinha{},
                                                       TEtiquetaDaEmpresa{}, TEmbalagemDaLinha{});
    // Reading the exponent in "1e300" would give a quantity far beyond any sale. With the fallback
    // the total is 1 x 3 = 3,00.
    EXPECT_EQ(l.Campos.Quantidade, QStringLiteral("1"));
    EXPECT_EQ(l.Campos.Total, QStringLiteral("3,00"));
}

// The first "*" alone gives the quantity; the rest, however long, is what is looked up.
TEST(PioresCasosEntrada, AsteriscoRepetidoETextoSemFim)
{
    // The split is at the first "*": "2*3*789" gives quantity 2 and leaves "3*789" whole, so the
    // second "*" neither multiplies nor cuts the search text.
    EXPECT_EQ(QuantidadeDaEntrada(QStringLiteral("2*3*789")), 2);
    EXPECT_EQ(TextoDeBusca(QStringLiteral("2*3*789")).vPesquisa, QStringLiteral("3*789"));
    const QString longa = QStringLiteral("2*") + Repetido(QStringLiteral("7"), 100000);
    // The two readers differ in how much they keep: the search text stops at 1000 characters,
    // while the code from AnalisarEntrada keeps all 100000.
    EXPECT_EQ(TextoDeBusca(longa).vPesquisa, Repetido(QStringLiteral("7"), 1000));
    EXPECT_EQ(AnalisarEntrada(longa, MontarLayoutEtiqueta(1, QStringLiteral("2"))).CodigoBusca,
              Repetido(QStringLiteral("7"), 100000));
}

// ---- INI

TIniFile Ini(const QString& texto)
{
    TIniFile ini;
    // Splitting at CR LF leaves an empty last string when the text ends in a line break, so the
    // reader also meets a blank line at the end.
    ini.SetStrings(texto.split(QStringLiteral("\r\n")));
    return ini;
}

// The intact INI seed: what it gives when read alone is the measure for a reading with damage in
// front of it.
QString Bom()
{
    return QString::fromUtf8(Semente(QStringLiteral("ini"), QStringLiteral("bom.ini")));
}

TEST(PioresCasosIni, CortadoLeOQueVeio)
{
    const QString inteiro = QStringLiteral("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    // The three cuts fall at 10, 17 and 18 of 20 characters: before "[B]", right after "y=", and
    // before the final CR LF. Only the last one still holds the whole value.
    const struct {
        qsizetype tamanho;
        QStringList secoes;
        // Empty stands for two different states, a section that never came and a key whose value
        // was cut off; ReadString gives the same answer for both.
        const char* y;
    } casos[] = {
        {inteiro.indexOf(QStringLiteral("[B]")), {"A"}, ""},
        {inteiro.indexOf(u'y') + 2, {"A", "B"}, ""},
        {inteiro.size() - 2, {"A", "B"}, "2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tamanho);
        const TIniFile ini = Ini(inteiro.left(c.tamanho));
        EXPECT_EQ(ini.ReadSections(), c.secoes);
        EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("y")), QLatin1String(c.y));
    }
}

// A value outside the range of the type asked for gives the caller's default, never a shortened
// number.
TEST(PioresCasosIni, NumeroQueNaoCabeLidoComoOPadrao)
{
    const TIniFile ini = Ini(QStringLiteral("[A]\r\nn=%1\r\nm=4294967301\r\n").arg(NumeroEnorme));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("n"), 7), 7);
    EXPECT_EQ(ini.ReadInt64(QStringLiteral("A"), QStringLiteral("n"), 7), 7);
    // 4294967301 is 2^32 + 5, so keeping only the low 32 bits would give 5. The default of 7 tells
    // a refusal from such a wrap, and the 64-bit read below still gets the full value.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("m"), 7), 7);
    EXPECT_EQ(ini.ReadInt64(QStringLiteral("A"), QStringLiteral("m"), 7), 4294967301);
}

TEST(PioresCasosIni, RepetidoValeOPrimeiro)
{
    // Section A is opened twice and x is given three times. The first x counts, and the second
    // "[A]" adds no second entry to the section list.
    const TIniFile ini = Ini(QStringLiteral("[A]\r\nx=1\r\nx=2\r\n[B]\r\n[A]\r\nx=3\r\ny=4\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B"}));
}

TEST(PioresCasosIni, ColchetesSemFim)
{
    // A header without its "]" names its section by the rest of the line: the others stay whole.
    const QString fundo = Repetido(QStringLiteral("["), 100000);
    const TIniFile ini = Ini(fundo + QStringLiteral("\r\n") + Bom());
    const TIniFile bom = Ini(Bom());
    // The name loses only its first "[", so 99999 of the 100000 remain. That section comes first,
    // and those of the intact text follow in their usual order.
    EXPECT_EQ(ini.ReadSections(), QStringList(fundo.mid(1)) + bom.ReadSections());
    for (const QString& secao : bom.ReadSections())
        for (const QString& chave : bom.ReadSection(secao))
            EXPECT_EQ(ini.ReadString(secao, chave), bom.ReadString(secao, chave));
}

// ---- the connection files

const QByteArray kChave(kTamanhoChaveConexao, '\x5A');

TEST(PioresCasosConexao, ArquivoCortadoRecusadoComOMotivo)
{
    // The seed's first byte is dropped; the reader is given what follows it.
    const QByteArray dat = Semente(QStringLiteral("conexao"), QStringLiteral("conexao.dat")).mid(1);
    // With an empty seed the sizes below would be 0 and -1, and the cuts would no longer be cuts
    // of a real file.
    ASSERT_FALSE(dat.isEmpty());
    const QString danificado = QStringLiteral("O Conexao.dat desta pasta está danificado ou foi alterado. Copie o "
                                              "Conexao.dat de outro computador da loja ou chame o técnico.");
    const QString estranho = QStringLiteral("O Conexao.dat desta pasta não é um arquivo de conexão que este programa "
                                            "conheça. Copie o Conexao.dat de outro computador da loja ou chame o técnico.");
    // Three bytes are too few to recognise the file at all, hence the "not a connection file"
    // message. Half of it, or all but one byte, is recognised and reported as damaged.
    const struct {
        qsizetype tamanho;
        QString mensagem;
    } casos[] = {{3, estranho}, {dat.size() / 2, danificado}, {dat.size() - 1, danificado}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tamanho);
        TConteudoConexao conteudo;
        QString impressao;
        const TLeituraArquivo l = LerConteudoConexao(kChave, dat.left(c.tamanho), conteudo, impressao);
        EXPECT_EQ(MensagemDaLeitura(l, QStringLiteral("Conexao.dat"), impressao, QStringLiteral("x")), c.mensagem);
        // A refused file must leave the caller's content untouched, so no half-read database path
        // can be used by mistake.
        EXPECT_TRUE(conteudo.Banco.isEmpty());
    }
}

// The content as sealed with this installation's key: a port no number holds reads as none, a key
// given twice as the last.
TEST(PioresCasosConexao, ConteudoComNumeroEnormeOuChaveRepetida)
{
    const QByteArray conteudo = Semente(QStringLiteral("conexao"), QStringLiteral("conteudo.txt")).mid(1);
    // Each case swaps one piece of the content and seals the result again, so the seal is intact
    // and only the parsing of the content is put to the test.
    const struct {
        QByteArray de, para;
        int porta;
        const char* banco;
    } casos[] = {
        {"porta=3050", "porta=" + NumeroEnorme.toLatin1(), 0, "/dados/loja.fdb"},
        {"porta=3050", "porta=4294970346", 0, "/dados/loja.fdb"}, // 2^32 + 3050
        {"banco=/dados/loja.fdb", "banco=/dados/loja.fdb\r\nbanco=/outro.fdb", 3050, "/outro.fdb"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.para.toStdString());
        TConteudoConexao lido;
        QString impressao;
        // The replacement is done on a copy of the content, so every case starts from the
        // untouched seed.
        ASSERT_EQ(LerConteudoConexao(kChave, CifrarConexao(kChave, QByteArray(conteudo).replace(c.de, c.para)), lido,
                                     impressao),
                  laOk);
        // Dropping the high bits of 4294970346 would give 3050, the very port that was replaced; 0
        // shows that it was refused instead.
        EXPECT_EQ(lido.Porta, c.porta);
        EXPECT_EQ(lido.Banco, QLatin1String(c.banco));
    }
}

// The port is given both after the slash in IP and in PORT, and neither fits. Reading and then
// normalizing must still split off the bare server name and end on the default port.
TEST(PioresCasosConexao, BancoIniComPortaEnorme)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("Banco.ini"));
    for (const QByteArray& ip : {QByteArray("servidor/") + NumeroEnorme.toLatin1(), QByteArray("servidor/4294970346")}) {
        SCOPED_TRACE(ip.toStdString());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[BD]\r\nIP=" + ip + "\r\nPORT=" + NumeroEnorme.toLatin1() + "\r\nPath=C:\\Dados\\LOJA.FDB\r\n");
        // Closing flushes the buffered bytes, without which LerBancoIni could open a file that is
        // still empty.
        f.close();
        TConfigConexao config;
        LerBancoIni(arquivo, config);
        NormalizarServidorDaConexao(config);
        EXPECT_EQ(config.Servidor, QStringLiteral("servidor"));
        EXPECT_EQ(config.Porta, kPortaPadraoFirebird);
        // The colon and backslashes of a Windows path must come through unchanged, as only the
        // server text is taken apart.
        EXPECT_EQ(config.Banco, QStringLiteral("C:\\Dados\\LOJA.FDB"));
    }
}

} // namespace
