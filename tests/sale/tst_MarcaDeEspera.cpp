// The held sale's marker in the observations, and what the server pill says: tables.

#include "sale/uCancelamentoDaVenda.h"
#include "sale/uEsperaDaVenda.h"
#include "sale/uServidorNaTela.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// The literals are UTF-8, and the expected texts below hold accents and a middle dot, so they must
// be decoded as such before comparing.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(MarcaDeEspera, RemoverEIdentificar)
{
    struct Caso { const char* obs; const char* sem; const char* id; };
    // Each row gives the observations, what is left once the marker is removed, and the
    // identification. Removal runs from the marker to the end of its line, and a line left empty
    // goes with its break. Letter case does not matter. In the row with A and B, one \r\n remains
    // between obs and mais although a bare \n followed the second marker.
    const Caso casos[] = {
        {"", "", ""},
        {"   \r\n ", "", ""},
        {"entregar depois", "entregar depois", ""},
        {"entregar depois\r\nESPERA KALVO: JOAO", "entregar depois", "JOAO"},
        {"ESPERA KALVO:   MESA 4  ", "", "MESA 4"},
        // The marker anywhere in a line: the text before it stays.
        {"troco 50 espera kalvo: ANA\r\nfim", "troco 50 \r\nfim", "ANA"},
        // Several markers: the last gives the identification, none survives.
        {"ESPERA KALVO: A\r\nobs\r\nEspera Kalvo: B\nmais", "obs\r\nmais", "B"},
        // The word without its colon is still removed, but identifies nothing.
        {"x\r\nESPERA KALVO sem dois pontos", "x", ""},
        {"ESPERA KALVO:", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.obs);
        EXPECT_EQ(RemoverMarcaDeEspera(T(c.obs)), T(c.sem));
        EXPECT_EQ(IdentificacaoDeEspera(T(c.obs)), T(c.id));
    }
}

TEST(MarcaDeEspera, SegundaEsperaDeixaUmaSoMarca)
{
    // The name is trimmed and the marker goes on a line of its own after the text.
    const QString uma = ObservacoesEmEspera(T("levar sacola"), T("  JOAO "));
    EXPECT_EQ(uma, T("levar sacola\r\nESPERA KALVO: JOAO"));
    // Holding again replaces the old marker: JOAO's line is dropped before MARIA's is added, so
    // repeated holds do not pile up.
    const QString duas = ObservacoesEmEspera(uma, T("MARIA"));
    EXPECT_EQ(duas, T("levar sacola\r\nESPERA KALVO: MARIA"));
    EXPECT_EQ(IdentificacaoDeEspera(duas), T("MARIA"));
    // With no observations the marker comes alone, with no line break before it.
    EXPECT_EQ(ObservacoesEmEspera({}, T("X")), T("ESPERA KALVO: X"));
}

TEST(MarcaDeEspera, PrevendaDasObservacoes)
{
    // The code is read after "-venda: ", space included, which is why "-venda:12" gives 0. Digits
    // are taken up to the first other character, so "45 itens" gives 45, and text without a number
    // gives 0.
    const std::pair<const char*, qint64> casos[] = {
        {"importada da pre-venda: 321", 321}, {"x -venda: 45 itens", 45}, {"-venda: abc", 0}, {"sem marca", 0},
        {"-venda:12", 0}};
    for (const auto& [obs, codigo] : casos) {
        SCOPED_TRACE(obs);
        EXPECT_EQ(PrevendaDasObservacoes(T(obs)), codigo);
    }
}

TEST(PilulaDoServidor, TextoDeDuracao)
{
    // Durations are cut down to the whole unit, never rounded up: 3599 s is 59 min and 7199 s is
    // still 1 h. Values under a minute, negative ones included, stay in seconds.
    const std::pair<qint64, const char*> casos[] = {
        {-5, "-5 s"}, {0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {7199, "1 h"}};
    for (const auto& [s, texto] : casos) {
        SCOPED_TRACE(s);
        EXPECT_EQ(TextoDeDuracao(s), T(texto));
    }
}

TEST(PilulaDoServidor, NaCopiaDeQueda)
{
    struct Caso { int s; const char* texto; bool dicaDeVolta; };
    // All rows are called with 42 seconds and 3 pending, yet only state 1 shows the 42 and only
    // state 2 shows the 3.
    const Caso casos[] = {
        {0, "Vendendo sem o servidor", false},
        {1, "Servidor de volta · volta em 42 s", true},
        {2, "Servidor de volta · 3 por subir", true},
        {3, "Servidor de volta · clique para voltar", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.s);
        const TPilula p = PilulaNaCopia(c.s, 42, 3, T("EXPLICA"));
        EXPECT_EQ(p.Texto, T(c.texto));
        EXPECT_EQ(p.Dica.startsWith(T("O caixa vende pela cópia deste computador, e o servidor já responde.")),
                  c.dicaDeVolta);
        // The two hints part right after "computador", one going on with a comma and the other
        // ending in a full stop, so a hint can satisfy only one of these checks. The explanation
        // is required in state 0 alone.
        EXPECT_EQ(p.Dica == T("O caixa vende pela cópia deste computador.\r\nEXPLICA"), !c.dicaDeVolta);
    }
}

TEST(PilulaDoServidor, NaCopiaPermanente)
{
    struct Caso {
        const char* nome;
        bool responde; qint64 parado; int fila, paradas; bool pulso; int emDia, visto; const char* erro;
        const char* palavra; const char* cor; const char* texto; const char* dicaTem;
    };
    // The rows also fix which condition wins when several hold. No answer from the server comes
    // before everything: the last row has 999 s stuck and 2 stopped, and still reads as without
    // server. A stopped record beats a waiting queue. Limits are exclusive: 120 s stuck is still
    // sending, 121 s is not. Receiving 11 s late is a delay and 121 s is an alarm, but without a
    // pulse even 500 s is ignored.
    const Caso casos[] = {
        {"parada ha 3 min, com erro", true, 180, 4, 0, false, -1, -1, "violacao", "nao envia", "#DC3545",
         "Não consegue enviar ao servidor", "4 gravação(ões) deste caixa não sobem há 3 min.*\r\nErro: violacao"},
        {"parada e sincronizador mudo", true, 121, 1, 0, true, 5, 61, "violacao", "nao envia", "#DC3545",
         "Não consegue enviar ao servidor", "\r\nO Marvesto deste computador não responde"},
        {"parada ha 120 s ainda envia", true, 120, 1, 0, false, -1, -1, "", "enviando", "#0B7CA8",
         "Enviando ao servidor", "por trás"},
        {"conflito", true, 0, 2, 1, false, -1, -1, "", "gerente", "#DC3545", "Envio esperando o gerente",
         "1 gravação(ões) deste caixa não subiram"},
        {"sem receber", true, 0, 0, 0, true, 121, 5, "", "sem receber", "#DC3545", "Sem receber o servidor há 2 min",
         "chegam a este caixa. A venda segue normal."},
        {"atrasado", true, 0, 0, 0, true, 11, 5, "", "atrasado", "#B98900", "Recebendo com atraso · 11 s", "com atraso"},
        {"sem pulso o atraso nao conta", true, 0, 0, 0, false, 500, -1, "", "em dia", "#198754", "Servidor em dia",
         "já está no servidor"},
        {"sem servidor ha muito", false, 0, 3, 0, true, 3600, 5, "", "sem servidor ha mais de 2 min", "#DC3545",
         "Sem servidor há 1 h · vendendo normal", "EXPLICA\r\nPreço, estoque e cadastro novos"},
        {"sem servidor", false, 999, 3, 2, false, -1, -1, "x", "sem servidor", "#B98900", "Sem servidor · vendendo normal",
         "quando ele voltar.\r\nEXPLICA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new state for each row, so nothing set for one case reaches the next.
        TEstadoDaCopia e;
        e.Respondendo = c.responde;
        e.ParadoS = c.parado;
        e.Fila = c.fila;
        e.Paradas = c.paradas;
        e.TemPulso = c.pulso;
        e.EmDiaS = c.emDia;
        e.VistoS = c.visto;
        e.Erro = T(c.erro);
        e.Explicacao = T("EXPLICA");
        const TPilula p = PilulaDaCopiaPermanente(e);
        EXPECT_EQ(p.Palavra, T(c.palavra));
        EXPECT_EQ(p.Cor, T(c.cor));
        EXPECT_EQ(p.Texto, T(c.texto));
        const QString tem = T(c.dicaTem);
        // An asterisk in the expected hint stands for text that is not checked: the hint must
        // contain each piece around it.
        if (tem.contains(u'*')) {
            for (const auto& parte : tem.split(u'*'))
                EXPECT_TRUE(p.Dica.contains(parte)) << p.Dica.toStdString();
        } else {
            EXPECT_TRUE(p.Dica.contains(tem)) << p.Dica.toStdString();
        }
    }
}

TEST(PilulaDoServidor, MarvestoCalado)
{
    struct Caso { bool pulso; int visto; bool calado; };
    // Silence needs a pulse to be judged by: without one the answer is false. With one, up to 60 s
    // is accepted, 61 s is silent, and so is -1.
    const Caso casos[] = {{false, -1, false}, {true, -1, true}, {true, 60, false}, {true, 61, true}, {true, 0, false}};
    for (const auto& c : casos) {
        TEstadoDaCopia e;
        e.TemPulso = c.pulso;
        e.VistoS = c.visto;
        EXPECT_EQ(MarvestoCalado(e), c.calado) << c.pulso << " " << c.visto;
    }
}
