/*
 * Covers the decoding of device replies, the status texts, the configuration objects and the
 * binding of library functions by a TKvSATClass that has no model. Most tests run a table of
 * cases, with a fresh object per row where earlier state could leak into the next. DonoDeTeste
 * plays the owner: the classes read the library name, the issuer's CNPJ and the path handler
 * through it, so a test steers them by changing its fields. The program folder is process-wide,
 * and the folder test that sets it also clears it.
 */
#include "sat/base/KvSATClass.h"

#include "DonoDeTeste.h"
#include "base/Programa.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::DonoDeTeste;

namespace {

// A raw reply and the values expected after decoding. campos counts the pieces between the bars,
// empty ones included.
struct CasoResposta {
    const char* resposta;
    int sessao, retorno, erro;
    const char* mensagem;
    int sefaz;
    const char* mensagemSefaz;
    int campos;
};

// The third field decides the layout. In the 1999 row it is a number, so it becomes the error code
// and the message, SEFAZ code and SEFAZ message follow. In the ABCD row it is not, so it is itself
// the message and the rest moves up: Erro is read as the SEFAZ code, giving 0, and 12 becomes the
// SEFAZ message. Replies of three fields give the whole text as message. An empty or non-numeric
// code reads as 0.
const CasoResposta casosResposta[] = {
    {"123|06000|0000|Emitido com sucesso|0|Autorizado", 123, 6000, 0, "Emitido com sucesso", 0, "Autorizado", 6},
    {"123|08000|SAT em operação", 123, 8000, 0, "123|08000|SAT em operação", 0, "", 3},
    {"5|06010|ABCD|Erro| 12 | msg ", 5, 6010, 0, "ABCD", 0, "12", 6},
    {"5|06010|1999|Rejeição| 12 | msg ", 5, 6010, 1999, "Rejeição", 12, "msg", 6},
    {"x|y|z", 0, 0, 0, "x|y|z", 0, "", 3},
    {"", 0, 0, 0, "", 0, "", 0},
    {"7|07000|0000|Cancelado||x|base64", 7, 7000, 0, "Cancelado", 0, "x", 7},
};

TEST(KvSATResposta, Decodificacao)
{
    for (const auto& c : casosResposta) {
        SCOPED_TRACE(c.resposta);
        TKvSATResposta r;
        // A leftover value, so that the rows without an error code prove that decoding resets it
        // to 0.
        r.codigoDeErro = 99;
        r.SetRetornoStr(QString::fromUtf8(c.resposta));
        EXPECT_EQ(r.numeroSessao, c.sessao);
        EXPECT_EQ(r.codigoDeRetorno, c.retorno);
        EXPECT_EQ(r.codigoDeErro, c.erro);
        EXPECT_EQ(r.mensagemRetorno, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(r.codigoSEFAZ, c.sefaz);
        EXPECT_EQ(r.mensagemSEFAZ, QString::fromUtf8(c.mensagemSefaz));
        EXPECT_EQ(r.RetornoLst.size(), c.campos);
        // The raw reply is kept untouched, including the spaces that the decoded fields lose.
        EXPECT_EQ(r.RetornoStr(), QString::fromUtf8(c.resposta));
    }
}

// The conversions report through ok whether the text was known, and an unknown text still yields a
// value: batALTO for the battery, opDESBLOQUEADO for the operating state. Callers therefore have
// to check ok. Battery and operating state need upper case, while the LAN state accepts conectado
// in lower case.
TEST(KvSATStatus, TextosDosValores)
{
    bool ok = false;
    EXPECT_EQ(TKvSATStatus::StrToStatusLan(QStringLiteral("conectado"), ok), TKvSATStatusLan::lanCONECTADO);
    EXPECT_EQ(TKvSATStatus::StrToStatusLan(QStringLiteral("DESLIGADO"), ok), TKvSATStatusLan::lanNAO_CONECTADO);
    EXPECT_EQ(TKvSATStatus::StrToNivelBateria(QStringLiteral("BAIXO"), ok), TKvSATNivelBateria::batBAIXO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TKvSATStatus::StrToNivelBateria(QStringLiteral("baixo"), ok), TKvSATNivelBateria::batALTO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TKvSATStatus::StrToEstadoOperacao(QStringLiteral("BLOQUEIO_AUTONOMO"), ok),
              TKvSATEstadoOperacao::opBLOQUEIO_AUTONOMO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TKvSATStatus::StrToEstadoOperacao(QStringLiteral("bloqueio_sefaz"), ok),
              TKvSATEstadoOperacao::opDESBLOQUEADO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TKvSATStatus::EstadoOperacaoToStr(TKvSATEstadoOperacao::opBLOQUEIO_DESATIVACAO),
              QStringLiteral("BLOQUEIO_DESATIVACAO"));
    // A number outside the enumeration gives an empty text.
    EXPECT_EQ(TKvSATStatus::EstadoOperacaoToStr(TKvSATEstadoOperacao(9)), QString());
    EXPECT_EQ(TKvSATStatus::StatusLanToStr(TKvSATStatusLan::lanNAO_CONECTADO), QStringLiteral("NAO_CONECTADO"));
}

// EhUTF8 is a view on PaginaDeCodigo, not a field of its own. Setting true stores 65001 over
// whatever was there; setting false only turns 65001 into 0, so 1252 stays 1252.
TEST(KvSATConfig, EhUTF8ELimpeza)
{
    struct Caso { std::uint16_t antes; bool valor; std::uint16_t depois; };
    const Caso casos[] = {{0, true, 65001}, {1252, true, 65001}, {65001, false, 0}, {1252, false, 1252}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.antes);
        TKvSATConfig cfg;
        cfg.PaginaDeCodigo = c.antes;
        cfg.SetEhUTF8(c.valor);
        EXPECT_EQ(cfg.PaginaDeCodigo, c.depois);
        EXPECT_EQ(cfg.EhUTF8(), c.depois == 65001);
    }
    TKvSATConfig cfg;
    cfg.PaginaDeCodigo = 1252;
    cfg.emit_CNPJ = QStringLiteral("1");
    cfg.infCFe_versaoDadosEnt = 0.08;
    // Clear empties the issuer data and puts the layout version back to 0.07, but leaves the code
    // page alone.
    cfg.Clear();
    EXPECT_EQ(cfg.PaginaDeCodigo, 1252);
    EXPECT_TRUE(cfg.emit_CNPJ.isEmpty());
    EXPECT_DOUBLE_EQ(cfg.infCFe_versaoDadosEnt, 0.07);
}

TEST(KvSATConfigArquivos, Pastas)
{
    QTemporaryDir programa;
    DefinirPastaDoPrograma(programa.path());
    DonoDeTeste dono;
    TKvSATConfigArquivos arq(dono);
    EXPECT_EQ(arq.PastaCFeVenda(), PastaDoPrograma() + QStringLiteral("Vendas"));
    EXPECT_EQ(arq.PastaCFeCancelamento(), PastaDoPrograma() + QStringLiteral("Cancelamentos"));
    EXPECT_EQ(arq.PastaEnvio(), PastaDoPrograma() + QStringLiteral("Enviado"));
    // The setter trims outer spaces and then trailing separators of both kinds: " /tmp/x// "
    // becomes /tmp/x, and a path ending in a backslash and a slash loses both.
    const char* escritas[][2] = {{" /tmp/x// ", "/tmp/x"}, {"/tmp/y\\/", "/tmp/y"}, {"/tmp/z", "/tmp/z"}};
    for (const auto& e : escritas) {
        SCOPED_TRACE(e[0]);
        arq.SetPastaCFeVenda(QString::fromLatin1(e[0]));
        EXPECT_EQ(arq.PastaCFeVenda(), QString::fromLatin1(e[1]));
    }
    arq.SetPastaEnvio(QStringLiteral("/tmp/env"));
    arq.SepararPorAno = true;
    arq.SalvarCFe = true;
    arq.PrefixoArqCFe = QStringLiteral("X");
    // Clear is partial: the sales folder, SalvarCFe and the file prefix return to their defaults,
    // while the sending folder and SepararPorAno keep what was set.
    arq.Clear();
    EXPECT_EQ(arq.PastaCFeVenda(), PastaDoPrograma() + QStringLiteral("Vendas"));
    EXPECT_EQ(arq.PastaEnvio(), QStringLiteral("/tmp/env"));
    EXPECT_TRUE(arq.SepararPorAno);
    EXPECT_FALSE(arq.SalvarCFe);
    EXPECT_EQ(arq.PrefixoArqCFe, QStringLiteral("AD"));
    // The setting outlives the test, but the temporary directory is removed when programa goes out
    // of scope.
    DefinirPastaDoPrograma(QString());
}

TEST(KvSATConfigArquivos, CalcPath)
{
    struct Caso {
        bool cnpj, modelo, ano, mes, dia;
        const char* cnpjDado;
        const char* esperado;
    };
    // Levels are appended in the order CNPJ, model, date. The month alone gives 202603, and with
    // the year it splits into 2026/03. Asking for the day brings the month along, hence 202603/07
    // with only the day flag set. A CNPJ is reduced to its digits, and an empty one is replaced by
    // the issuer's from the owner.
    const Caso casos[] = {
        {false, false, false, false, false, "", "/v/"},
        {false, false, false, true, false, "", "/v/202603/"},
        {false, false, true, true, false, "", "/v/2026/03/"},
        {false, false, false, false, true, "", "/v/202603/07/"},
        {false, false, true, false, true, "", "/v/2026/03/07/"},
        {true, true, false, false, false, "11.222.333/0001-81", "/v/11222333000181/CFe/"},
        {true, false, false, false, false, "", "/v/99888777000166/"},
    };
    DonoDeTeste dono;
    dono.cnpjEmit = QStringLiteral("99.888.777/0001-66");
    const QDateTime data(QDate(2026, 3, 7), QTime(10, 0));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        TKvSATConfigArquivos arq(dono);
        arq.SetPastaCFeVenda(QStringLiteral("/v/"));
        arq.SepararPorCNPJ = c.cnpj;
        arq.SepararPorModelo = c.modelo;
        arq.SepararPorAno = c.ano;
        // Month before day matters: switching the month off also switches the day off, so the
        // reverse order would lose the day in the rows that ask for it alone.
        arq.SetSepararPorMes(c.mes);
        arq.SetSepararPorDia(c.dia);
        EXPECT_EQ(arq.CalcPath(QString(), QString::fromLatin1(c.cnpjDado), data), QString::fromLatin1(c.esperado));
    }
    TKvSATConfigArquivos arq(dono);
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());
    // The owner's handler sees the reduced CNPJ and may move the folder.
    arq.SepararPorCNPJ = true;
    QString cnpjVisto;
    // The handler receives the path by reference, after the CNPJ was reduced to digits. The
    // closing slash is added after it returns, so /outra comes back as /outra/.
    dono.calcPath = [&](QString& p, const QString& c, const QDateTime&) {
        cnpjVisto = c;
        p = QStringLiteral("/outra");
    };
    EXPECT_EQ(arq.CalcPath(QStringLiteral("/a"), QStringLiteral("11.222.333/0001-81"), data), QStringLiteral("/outra/"));
    EXPECT_EQ(cnpjVisto, QStringLiteral("11222333000181"));
}

// Without a model, an operation raises an error that names both the procedure and the model text,
// and Inicializar fails the same way.
TEST(KvSATClass, BaseSemModelo)
{
    DonoDeTeste dono;
    TKvSATClass sat(dono);
    EXPECT_EQ(sat.ModeloStr(), QStringLiteral("Não Definido"));
    try {
        sat.EnviarDadosVenda("x");
        FAIL();
    } catch (const EKvSATErro& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Procedure: EnviarDadosVenda \r\n não implementada para o SAT: Não Definido"));
    }
    EXPECT_THROW(sat.Inicializar(), EKvSATErro);
}

TEST(KvSATClass, VincularFuncao)
{
    DonoDeTeste dono;
    TKvSATClass sat(dono);
    struct Caso { const char* nome; const char* funcao; const char* erro; };
    // A missing file given with its full path is reported as not found. A bare name that cannot be
    // loaded and a library that lacks the function share the other message.
    const Caso casos[] = {
        {"/nao/existe/libsat.so", "EnviarDadosVenda", "Arquivo não encontrado: /nao/existe/libsat.so"},
        {"libsat_que_nao_existe.so", "ConsultarSAT",
         "Erro ao carregar a função: ConsultarSAT na Biblioteca: libsat_que_nao_existe.so"},
        {"libc.so.6", "ConsultarSAT", "Erro ao carregar a função: ConsultarSAT na Biblioteca: libc.so.6"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dono.nomeDLL = QString::fromLatin1(c.nome);
        void* entrada = nullptr;
        try {
            sat.VincularFuncao(c.funcao, entrada);
            FAIL();
        } catch (const EKvSATErro& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.erro));
        }
        EXPECT_EQ(entrada, nullptr);
        // Releases what the row may have loaded; libc.so.6 does open, it just has no ConsultarSAT.
        // The next row then starts with no library.
        sat.UnLoadDLLFunctions();
    }
    dono.nomeDLL = QStringLiteral("libc.so.6");
    void* entrada = nullptr;
    sat.VincularFuncao("strlen", entrada);
    EXPECT_NE(entrada, nullptr);
    EXPECT_TRUE(sat.BibliotecaCarregada());
    // Any non-null address serves here, as it is compared and not called.
    void* ja = reinterpret_cast<void*>(&dono);
    sat.VincularFuncao("inexistente", ja); // already bound: left alone
    EXPECT_EQ(ja, reinterpret_cast<void*>(&dono));
    sat.UnLoadDLLFunctions();
    EXPECT_FALSE(sat.BibliotecaCarregada());
}

} // namespace
