// The company certificate's decision, description and gravity over lists of installed
// certificates, and the 60-second resolution with an injected clock.

#include "fiscal/uCertificadoLocal.h"

#include "dfe/crypto/KvDFeSSL.h"
#include "nfe/services/KvNFe.h"

#include <gtest/gtest.h>

using namespace kalvo;
using O = TOrigemCertificado;

namespace {

// A fixed present, so expiry dates built as whole days from it never depend on the day the tests
// run. It is passed straight to EscolherCertificado and is also the answer of the injected Agora.
const QDateTime kAgora(QDate(2026, 6, 1), QTime(12, 0));
const QString kCNPJ = QStringLiteral("12345678000195");

// The expiry is kAgora plus diasParaVencer: negative is already expired, and 0 expires at kAgora
// itself. The entry carries a .pfx path and no issuer; Token() below clears the first and fills
// the second to make a token's certificate.
TCertificadoInstalado Cert(const char* serie, const QString& cnpj, int diasParaVencer)
{
    return {QString::fromLatin1(serie), cnpj, QStringLiteral("LOJA ") + QString::fromLatin1(serie),
            kAgora.addDays(diasParaVencer), QStringLiteral("/certs/") + QString::fromLatin1(serie) + ".pfx"};
}

// The CNPJ is the same in all of them, so a case varies by serial, cryptLib and path. In the cases
// below the default 3 is resolved from the list, while 1 is answered from ArquivoPFX.
TConfigCertificado Config(const char* serie, int cryptLib = 3, const QString& pfx = {})
{
    TConfigCertificado c;
    c.NumeroSerie = QString::fromLatin1(serie);
    c.CNPJ = kCNPJ;
    c.CryptLib = cryptLib;
    c.ArquivoPFX = pfx;
    return c;
}

// Looks at the text alone and touches no disk or server: //servidor/certs/loja.pfx is on the
// network, /nao/existe.pfx is not.
bool NaRede(const QString& p) { return p.startsWith(QLatin1String("//")) || p.startsWith(QLatin1String("smb:")); }

// Replaces the module's global environment for as long as the object lives. The lambdas keep a
// pointer to this object, so it must stay where it was built: a copy would leave them reading the
// original's tick and lista.
struct AmbienteFixo {
    // Milliseconds, moved by hand, so the 60-second rule is tested without waiting.
    std::uint64_t tick = 1;
    // Counts reads of the store. A resolution answered from memory leaves it unchanged, which is
    // how the tests tell the two apart.
    int listagens = 0;
    TCertificadosInstalados lista;
    AmbienteFixo()
    {
        TAmbienteCertificado a;
        a.Tick = [this] { return tick; };
        a.Agora = [] { return kAgora; };
        // Ignores the settings and returns a copy of lista as it stands at the call, so a test may
        // change lista between two resolutions.
        a.Listar = [this](const TConfigCertificado&) {
            ++listagens;
            return lista;
        };
        a.NaRede = &NaRede;
        DefinirAmbienteCertificado(std::move(a));
    }
    // Runs on a failed assertion too, so the lambdas are replaced before the object they point to
    // is gone and the next test does not inherit them.
    ~AmbienteFixo() { DefinirAmbienteCertificado(TAmbienteCertificado::Real()); }
};

} // namespace

TEST(CertificadoLocal, Decisao)
{
    // The decision receives kAgora and NaRede as arguments, but GravidadeCertificado receives
    // neither; with this object alive, anything asked of the environment gets the fixed answers.
    AmbienteFixo amb;
    const TCertificadosInstalados vencidoENovo = {Cert("AA01", kCNPJ, -3), Cert("BB02", kCNPJ, 300)};
    const TCertificadosInstalados soVencido = {Cert("AA01", kCNPJ, -3)};
    // Neither has the company's CNPJ. CC03 shares its first eight digits, 12345678, and DD04 does
    // not, so CC03 must win although DD04 expires 200 days later.
    const TCertificadosInstalados outraFilial = {Cert("CC03", QStringLiteral("12345678000276"), 200),
                                                 Cert("DD04", QStringLiteral("99999999000191"), 400)};
    struct Caso {
        const char* nome;
        TCertificadosInstalados lista;
        TConfigCertificado config;
        O origem;
        const char* serie;
        // True when the configured serial was found expired and another certificate took its
        // place. When the expired one is kept for want of another, it stays false and the gravity
        // tells the problem.
        bool serieVencida;
        // In these cases 0 is the configured serial still valid, 1 is a choice made another way or
        // a network file out of reach, and 2 is an expired certificate or none at all.
        int gravidade;
    };
    // In the first row AA01 expired three days ago and BB02 has the same CNPJ, so the answer is
    // BB02 by CNPJ with gravity 1. Without BB02, in the second row, AA01 is still returned by its
    // serial, but with gravity 2.
    const Caso casos[] = {
        {"serie vencida, novo do CNPJ", vencidoENovo, Config("AA01"), O::ocCNPJ, "BB02", true, 1},
        {"so a vencida", soVencido, Config("AA01"), O::ocSerie, "AA01", false, 2},
        {"serie valida", vencidoENovo, Config("BB02"), O::ocSerie, "BB02", false, 0},
        {"outra filial na segunda passada", outraFilial, Config(""), O::ocCNPJ, "CC03", false, 1},
        {"arquivo na rede inacessivel", {}, Config("", 1, QStringLiteral("//servidor/certs/loja.pfx")), O::ocArquivo,
         "", false, 1},
        {"arquivo local ausente", {}, Config("", 1, QStringLiteral("/nao/existe.pfx")), O::ocNenhum, "", false, 2},
        {"nada", {}, Config("ZZ99"), O::ocNenhum, "", false, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TCertificadoDoComputador r = EscolherCertificado(c.lista, c.config, kAgora, &NaRede);
        EXPECT_EQ(r.Origem, c.origem);
        EXPECT_EQ(r.NumeroSerie, QString::fromLatin1(c.serie));
        EXPECT_EQ(r.SerieVencida, c.serieVencida);
        // Gravity is judged from the settings and the result together, so it must get the same
        // config that produced r.
        EXPECT_EQ(GravidadeCertificado(c.config, r), c.gravidade);
    }
}

TEST(CertificadoLocal, EscolhaPorCNPJ)
{
    // the latest expiry wins in a pass; expired ones and short CNPJs never count
    const TCertificadosInstalados lista = {Cert("A", kCNPJ, 10), Cert("B", kCNPJ, 90), Cert("C", kCNPJ, 90),
                                           Cert("D", kCNPJ, -1)};
    // The answer is an index into the list. B and C tie at 90 days and the earlier one, index 1,
    // is kept; A expires sooner and D has expired.
    EXPECT_EQ(EscolherCertificadoDoCNPJ(lista, kCNPJ, kAgora), 1);
    // Seven digits are a prefix of the listed CNPJ, yet they must not match; -1 means that nothing
    // was chosen.
    EXPECT_EQ(EscolherCertificadoDoCNPJ(lista, QStringLiteral("1234567"), kAgora), -1);
    EXPECT_EQ(EscolherCertificadoDoCNPJ({Cert("D", kCNPJ, 0)}, kCNPJ, kAgora), -1); // expires now
    // Punctuation goes, but letters stay and become upper case, so a CNPJ with letters keeps its
    // 14 characters.
    EXPECT_EQ(LimparCNPJ(QStringLiteral("12.abc.678/0001-95")), QStringLiteral("12ABC678000195"));
    // Inner spaces are removed as well as outer ones, so serials written in pairs of digits
    // compare equal to those written without a gap.
    EXPECT_EQ(NormalizarSerie(QStringLiteral(" 0a 1b ")), QStringLiteral("0A1B"));
}

TEST(CertificadoLocal, Descricoes)
{
    AmbienteFixo amb;
    TCertificadoDoComputador r = EscolherCertificado({Cert("AA01", kCNPJ, -3), Cert("BB02", kCNPJ, 300)},
                                                     Config("AA01"), kAgora, &NaRede);
    // The holder and the date are those of the replacement, BB02, not of the AA01 in the settings.
    EXPECT_EQ(DescreverCertificadoDoComputador(Config("AA01"), r),
              QStringLiteral("O certificado escolhido na Central venceu; este computador usa o novo da empresa: LOJA "
                             "BB02, vence em ")
                  + kAgora.addDays(300).toString(QStringLiteral("dd/MM/yyyy")) + u'.');
    // CryptLib 1 without a path: the message asks for the file instead of speaking of a serial.
    r = EscolherCertificado({}, Config("", 1), kAgora, &NaRede);
    EXPECT_EQ(DescreverCertificadoDoComputador(Config("", 1), r),
              QStringLiteral("Falta escolher o arquivo .pfx do certificado."));
    // Kept in a variable because the decision and the description must see the same settings; the
    // path in the message is the configured one.
    const auto rede = Config("", 1, QStringLiteral("//s/c.pfx"));
    EXPECT_EQ(DescreverCertificadoDoComputador(rede, EscolherCertificado({}, rede, kAgora, &NaRede)),
              QStringLiteral("O arquivo do certificado está numa pasta da rede (//s/c.pfx): sem o servidor, a nota não "
                             "assina."));
}

TEST(CertificadoLocal, ResolucaoValeSessentaSegundos)
{
    AmbienteFixo amb;
    amb.lista = {Cert("BB02", kCNPJ, 300)};
    const auto config = Config("BB02");
    // The first resolution reads the store, so listagens becomes 1 with the clock at 1.
    EXPECT_EQ(ResolverCertificadoDoComputador(config).Origem, O::ocSerie);
    // The answer is now 59999 ms old, the last moment at which it is still reused.
    amb.tick += 59999;
    ResolverCertificadoDoComputador(config);
    EXPECT_EQ(amb.listagens, 1);
    // other settings, or the minute gone, read the store again
    ResolverCertificadoDoComputador(Config("XX"));
    // The clock has not moved since the last call, so it is the changed serial alone that caused
    // this read.
    EXPECT_EQ(amb.listagens, 2);
    // Exactly 60000 ms after the read for XX: the limit itself already counts as expired.
    amb.tick += 60000;
    ResolverCertificadoDoComputador(Config("XX"));
    EXPECT_EQ(amb.listagens, 3);
    // Same settings and same instant, so without this call the next resolution would be answered
    // from memory and listagens would stay at 3.
    EsquecerResolucaoCertificado();
    ResolverCertificadoDoComputador(Config("XX"));
    EXPECT_EQ(amb.listagens, 4);
}

namespace {

// An empty Arquivo is what marks a token's certificate here. The issuer is filled so that two
// certificates with one serial can be told apart.
TCertificadoInstalado Token(const char* serie, int diasParaVencer, const char* emissor = "CN=AC TESTE")
{
    TCertificadoInstalado c = Cert(serie, kCNPJ, diasParaVencer);
    c.Arquivo.clear();
    c.Emissor = QString::fromLatin1(emissor);
    return c;
}

} // namespace

// Found by the CNPJ, a PFX file that opens stays the choice over a token (whose PIN the
// stored password is not); a serial shared by two authorities' certificates is the chosen
// issuer's.
TEST(CertificadoLocal, TokenEArquivoDaMesmaEmpresa)
{
    AmbienteFixo amb;
    struct Caso {
        const char* nome;
        TCertificadosInstalados lista;
        const char* serie;
        const char* emissor;
        const char* escolhido;
        const char* emissorEscolhido;
    };
    // In the first row P1 wins with 100 days against the token's 400, so being a file outweighs a
    // later expiry. Naming T1 reverses that in the third row. In the last, AC UM comes first and
    // expires later, so only the issuer argument can lead to AC DOIS.
    const Caso casos[] = {
        {"o arquivo antes do token", {Token("T1", 400), Cert("P1", kCNPJ, 100)}, "", "", "P1", ""},
        {"so o token", {Token("T1", 400)}, "", "", "T1", "CN=AC TESTE"},
        {"token escolhido", {Cert("P1", kCNPJ, 100), Token("T1", 400)}, "T1", "", "T1", "CN=AC TESTE"},
        {"mesma serie, emissor escolhido", {Token("S1", 400, "CN=AC UM"), Token("S1", 300, "CN=AC DOIS")}, "S1",
         "CN=AC DOIS", "S1", "CN=AC DOIS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TCertificadoDoComputador r =
            EscolherCertificado(c.lista, Config(c.serie), kAgora, &NaRede, QString::fromLatin1(c.emissor));
        EXPECT_EQ(r.NumeroSerie, QString::fromLatin1(c.escolhido));
        // Empty for P1 because Cert() gives no issuer.
        EXPECT_EQ(r.Emissor, QString::fromLatin1(c.emissorEscolhido));
    }
}

// The stored password reaches a token only when the shop chose that token's certificate.
TEST(CertificadoLocal, SenhaSoVaiAoTokenEscolhido)
{
    AmbienteFixo amb;
    struct Caso {
        const char* nome;
        TCertificadosInstalados lista;
        const char* serie;
        // What the engine must hold after the settings are applied; empty means the stored
        // password was withheld.
        const char* senhaNoMotor;
    };
    const Caso casos[] = {
        {"token achado pelo CNPJ", {Token("T1", 400)}, "", ""},
        {"token escolhido", {Token("T1", 400)}, "T1", "segredo"},
        {"arquivo achado pelo CNPJ", {Cert("P1", kCNPJ, 100)}, "", "segredo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        amb.lista = c.lista;
        // The clock stands still and lista is not part of the settings, so an answer remembered
        // from another case's list has to be dropped before this one is resolved.
        EsquecerResolucaoCertificado();
        TConfigCertificado config = Config(c.serie);
        config.Senha = QStringLiteral("segredo");
        // A new engine for each case, so a password left by the previous one cannot make a row
        // pass or fail.
        nfe::TKvNFe kv;
        AplicarCertificadoNoKv(kv, config);
        EXPECT_EQ(kv.SSLRef().Senha(), QByteArray(c.senhaNoMotor));
    }
}
