// The checkout scale from this computer's terminal row, over a pseudo-terminal that a fake
// scale answers.

#include "BalancaFalsa.h"
#include "BancoDeTeste.h"
#include "ParPty.h"
#include "PastaDeDispositivo.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Conexao.h"
#include "printing/device/KvBAL.h"
#include "printing/device/KvDevice.h"
#include "sale/uBalancaKalvo.h"

#include <vector>

using namespace kalvo;
using kalvo::teste::BalancaFalsa;
using kalvo::teste::ParPty;

namespace {
QString T(const char* s)
{
    // The literals in this file are UTF-8, so accents such as the one in "balança" only compare
    // equal when decoded this way.
    return QString::fromUtf8(s);
}

// Stands in for the sale screen. It keeps the last quantity written and each dialog in order, so a
// test can tell what the scale changed from what it only reported.
struct TelaFalsa : TTelaBalanca {
    QString quantidade = QStringLiteral("1");
    std::vector<QString> dialogos; // "erro: ..." / "aviso: ..."
    void DefinirQuantidade(const QString& texto) override { quantidade = texto; }
    void MostrarErro(const QString& titulo, const QString& texto) override
    {
        // Title and text go into one string, as in "Erro|..." or "Aviso|...", so a single
        // comparison checks both and the title tells an error from a warning.
        dialogos.push_back(titulo + u'|' + texto);
    }
    void MostrarAviso(const QString& titulo, const QString& texto) override
    {
        dialogos.push_back(titulo + u'|' + texto);
    }
};

// The scale columns of a terminal row; nullptr writes a null.
struct Linha {
    // The defaults describe a scale that connects: the first test sees them come out as a Toledo
    // at 4800, DATA=7, PARITY=E, STOP=2 and RTS/CTS. A test changes only the columns it is about.
    const char* lerPeso = "S";
    const char* marca = "2";
    const char* porta = "COM3";
    const char* velocidade = "4800";
    const char* dados = "7";
    const char* paridade = "2";
    const char* stop = "2";
    const char* fluxo = "2";
};

// Quotes the value without escaping it, so a value must not hold an apostrophe. The null branch is
// unquoted, which keeps a null column distinct from an empty one.
QString Sql(const char* v)
{
    return v ? QStringLiteral("'%1'").arg(T(v)) : QStringLiteral("null");
}

class BalancaDoCaixa : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        conexao.conectar(banco.parametros());
        // COM3 leads to the pseudo-terminal, where the fake scale can answer. It is the only port
        // mapped here; the refusal test relies on COM7 leading nowhere.
        Mapear(QStringLiteral("COM3"), pty.caminho);
    }
    void TearDown() override
    {
        conexao.desconectar();
        PastaDeDispositivo::TearDown();
    }

    // The row as the sale screen reads it from the terminal's dataset.
    TBalancaDoTerminal Terminal(const Linha& l)
    {
        // Each call writes a row of its own, CAIXA1, CAIXA2 and so on, so one test can ask for
        // several terminals and the select below finds just the new one.
        const QString nome = QStringLiteral("CAIXA%1").arg(++linhas);
        teste::Executar(conexao,
                        QStringLiteral("insert into VENDAS_TERMINAIS (NOME, LER_PESO, BALANCA_MARCA, BALANCA_PORTA, "
                                       "BALANCA_VELOCIDADE, BALANCA_DATABITS, BALANCA_PARIDADE, BALANCA_STOPBITS, "
                                       "BALANCA_HANDSHAKING) values ('%1', %2, %3, %4, %5, %6, %7, %8, %9)")
                            .arg(nome, Sql(l.lerPeso), Sql(l.marca), Sql(l.porta), Sql(l.velocidade), Sql(l.dados),
                                 Sql(l.paridade), Sql(l.stop), Sql(l.fluxo)));
        db::Transacao t(conexao);
        t.iniciar();
        db::ConsultaDados q(t, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :NOME"));
        q.param(QStringLiteral("NOME"), nome);
        q.abrir();
        // The result is built while the query is still open on its row; the query and then its
        // transaction end only after that.
        return BalancaDoTerminal(q);
    }

    teste::BancoDeTeste banco;
    db::Conexao conexao;
    ParPty pty;
    TelaFalsa tela;
    int linhas = 0;
};

// The start of an error as TelaFalsa joins it: title, bar, then the fixed first line of the text.
const QString kConfigurar = QStringLiteral("Erro|Erro ao configurar a balança:\r\n");
const QString kLer = QStringLiteral("Erro|Erro ao ler peso da balança:\r\n");
} // namespace

TEST_F(BalancaDoCaixa, LigaPelaLinhaDoTerminalELePeso)
{
    BalancaFalsa falsa(pty.mestre);
    TBalancaKalvo balanca(tela);
    balanca.TempoLimiteLeitura = 300;
    balanca.LigarBalanca(Terminal({}));
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(tela.dialogos.empty()) << tela.dialogos.front().toStdString();
    ASSERT_TRUE(balanca.KvBAL1().Ativo());
    EXPECT_EQ(balanca.KvBAL1().Modelo(), balToledo);
    // a handshake write also sets the hardware flow flag
    EXPECT_EQ(balanca.KvBAL1().Device().ParamsString(),
              T("BAUD=4800 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW"));

    struct Caso {
        QByteArray quadro;
        const char* quantidade;
        const char* dialogo; // empty: none
    };
    // A frame is a start byte, five characters and an end byte. The literals are split because a
    // hex escape takes every hex digit after it: "\x0201500" would be one escape, not a byte and
    // five digits. "01500" is read as 1500 thousandths, hence "1,5000".
    const Caso casos[] = {
        {"\x02"
         "01500"
         "\x03",
         "1,5000", ""},
        {"\x02"
         "IIIII"
         "\x03",
         "9", "Peso Instavel ! \r\nTente Nova Leitura"},
        {"\x02"
         "NNNNN"
         "\x03",
         "9", "Peso Negativo !"},
        {"\x02"
         "SSSSS"
         "\x03",
         "9", "Sobrepeso !"},
        {"\x02"
         "00000"
         "\x03",
         "9", "TimeOut !\r\nColoque o produto sobre a Balança!"},
        {"", "9", "TimeOut !\r\nColoque o produto sobre a Balança!"},
        {"\x02"
         "1A3B5"
         "\x03",
         "9", ""}, // an answer of no known kind changes nothing
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quadro.toStdString());
        // A quantity that no frame in the table produces, so a read that wrongly writes the field
        // shows up. The dialogs are cleared so that each case counts its own.
        tela.quantidade = QStringLiteral("9");
        tela.dialogos.clear();
        falsa.Responder(c.quadro);
        balanca.LerPesoSeNecessario(true, true);
        EXPECT_EQ(tela.quantidade, T(c.quantidade));
        // The whole list is compared: exactly one dialog, with the reading prefix.
        if (*c.dialogo)
            EXPECT_EQ(tela.dialogos, std::vector<QString>{kLer + T(c.dialogo)});
        else
            EXPECT_TRUE(tela.dialogos.empty());
    }
}

TEST_F(BalancaDoCaixa, SoLeParaProdutoPesadoEmTerminalQueLePeso)
{
    BalancaFalsa falsa(pty.mestre);
    // A good weight is waiting, so an unwanted read would turn the quantity into "1,5000" rather
    // than pass unnoticed.
    falsa.ResponderPeso("01500");
    TBalancaKalvo balanca(tela);
    balanca.TempoLimiteLeitura = 300;
    balanca.LigarBalanca(Terminal({}));
    ASSERT_TRUE(balanca.KvBAL1().Ativo());
    // The three combinations with at least one condition false; the test above reads with both
    // true.
    const bool casos[][2] = {{true, false}, {false, true}, {false, false}};
    for (const auto& c : casos) {
        balanca.LerPesoSeNecessario(c[0], c[1]);
        EXPECT_EQ(falsa.Perguntas(), 0);
        EXPECT_EQ(tela.quantidade, T("1"));
    }
    EXPECT_TRUE(tela.dialogos.empty());

    // a terminal whose row does not read weights never connects
    TBalancaKalvo semLeitura(tela);
    Linha l;
    l.lerPeso = "N";
    semLeitura.LigarBalanca(Terminal(l));
    EXPECT_FALSE(semLeitura.KvBAL1().Ativo());
    EXPECT_TRUE(tela.dialogos.empty());
    // Both conditions hold now, but the scale is not connected: the screen gets a warning instead
    // of an error, and the port is not asked.
    semLeitura.LerPesoSeNecessario(true, true);
    EXPECT_EQ(tela.dialogos,
              std::vector<QString>{T("Aviso|A balança não está conectada ou está desligada. Verifique a conexão.")});
    EXPECT_EQ(falsa.Perguntas(), 0);
}

TEST_F(BalancaDoCaixa, ConfiguracaoRecusada)
{
    struct Caso {
        Linha linha;
        const char* texto; // the beginning of what follows "Erro ao configurar a balança:"
    };
    // The first argument is a pointer to a member of Linha. The copy differs from the working
    // defaults in that one column, so the refusal can only come from it.
    auto com = [](auto campo, const char* valor) {
        Linha l;
        l.*campo = valor;
        return l;
    };
    // A blank port counts as none, and a null, "0" or "X" brand as not configured, while "5" is
    // recognised and refused by name.
    const Caso casos[] = {
        {com(&Linha::porta, "  "), "A porta da balança não foi configurada."},
        {com(&Linha::porta, nullptr), "A porta da balança não foi configurada."},
        {com(&Linha::marca, nullptr), "Modelo da balança não configurado."},
        {com(&Linha::marca, "0"), "Modelo da balança não configurado."},
        {com(&Linha::marca, "X"), "Modelo da balança não configurado."},
        {com(&Linha::marca, "5"), "Modelo de balança não atendido: Urano (5)."},
        {com(&Linha::velocidade, "14400"), "Velocidade de 14400 bps não suportada pela porta "},
        {com(&Linha::paridade, "7"), "Paridade da balança fora da lista: 7."},
        {com(&Linha::fluxo, "4"), "Controle de fluxo da balança fora da lista: 4."},
        {com(&Linha::dados, "9"), "Valor deve estar na faixa de 5 a 8."},
        {com(&Linha::porta, "COM7"), "Porta COM7 não encontrada"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        tela.dialogos.clear();
        // A new scale for each case, so no state is carried over from the previous refusal.
        TBalancaKalvo balanca(tela);
        balanca.LigarBalanca(Terminal(c.linha));
        // An assertion that stops the test, because front() below needs an element.
        ASSERT_EQ(tela.dialogos.size(), 1u);
        // Only the beginning is compared: the text for 14400, for one, goes on with the port after
        // "pela porta ".
        EXPECT_TRUE(tela.dialogos.front().startsWith(kConfigurar + T(c.texto))) << tela.dialogos.front().toStdString();
        EXPECT_FALSE(balanca.KvBAL1().Ativo());
    }
}

TEST_F(BalancaDoCaixa, ReligarTrocaAConfiguracao)
{
    TBalancaKalvo balanca(tela);
    balanca.LigarBalanca(Terminal({}));
    ASSERT_TRUE(balanca.KvBAL1().Ativo());
    Linha l;
    // The values are unreadable in three ways: empty, not a number and null. Unlike a readable
    // value outside the list, such as parity "7", they do not stop the connection.
    l.velocidade = "";
    l.dados = "x";
    l.paridade = "";
    l.stop = nullptr;
    l.fluxo = nullptr;
    balanca.LigarBalanca(Terminal(l)); // unreadable values: 9600 and five data bits
    EXPECT_TRUE(tela.dialogos.empty());
    EXPECT_TRUE(balanca.KvBAL1().Ativo());
    // Nothing of the first row is left, neither 4800, even parity, two stop bits nor the
    // handshake. The 9600 is not listed in the text.
    EXPECT_EQ(balanca.KvBAL1().Device().ParamsString(), T("DATA=5"));
}
