/*
 * Checks the Pix component and what hangs on it: the receiver's data, static and dynamic codes,
 * the client's key, the link between component and client, and the log. Codes are read back with
 * the BR Code classes, so their fields are compared and not the raw text. Failures are compared by
 * message, and log lines are caught by Linhas through the component's callback. Component and
 * client point at each other, and the link tests cover both sides when either is replaced or
 * destroyed.
 */
#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPixCD.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ClientePspDeTeste.h"
#include "TextoDaFalha.h"

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ClientePspDeTeste;

namespace {

const QString ChaveEmail = QStringLiteral("loja@exemplo.com.br");

// Collects the component's log lines in order. The callback holds a pointer to this object, so it
// must stay alive and in place while the component may still log.
struct Linhas {
    QStringList linhas;
    void Ligar(TKvPixCD& cd, bool tratar = false)
    {
        cd.QuandoGravarLog = [this, tratar](const QString& l, bool& tratado) {
            linhas << l;
            // True tells the component that the line was dealt with, and it then stays out of the
            // log file.
            tratado = tratar;
        };
    }
};

} // namespace

TEST(RecebedorPix, NormalizaOuRecusa)
{
    TKvPixRecebedor r;
    r.SetNome(QStringLiteral("  Mercearia São João da Barra Nova  "));
    // Trimmed, stripped of accents and cut at 25 characters, even inside a word: "Barra" ends as
    // "Bar". The city below is cut the same way at 15.
    EXPECT_EQ(r.Nome(), QStringLiteral("Mercearia Sao Joao da Bar"));
    r.SetCidade(QStringLiteral(" São José dos Campos Altos "));
    EXPECT_EQ(r.Cidade(), QStringLiteral("Sao Jose dos Ca"));
    r.SetCEP(QStringLiteral("01.310-100"));
    EXPECT_EQ(r.CEP(), QStringLiteral("01310100"));
    r.SetUF(QStringLiteral(" SP "));
    EXPECT_EQ(r.UF(), QStringLiteral("SP"));

    struct Caso { int mcc; bool aceito; };
    // 0 means no category and is accepted, though it lies outside the range 100 to 9999. The other
    // rows sit on both edges of that range.
    const Caso casos[] = {{0, true}, {99, false}, {100, true}, {9999, true}, {10000, false}, {-1, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mcc);
        // Put back before every row, so a refused value can be seen to leave the old one in place.
        r.SetCodCategoriaComerciante(5411);
        const QString m = kalvo::teste::TextoDaFalha<EKvPixException>([&] { r.SetCodCategoriaComerciante(c.mcc); });
        EXPECT_EQ(m.isEmpty(), c.aceito) << qPrintable(m);
        EXPECT_EQ(r.CodCategoriaComerciante(), c.aceito ? c.mcc : 5411);
        if (!c.aceito) {
            EXPECT_EQ(m, QStringLiteral("MCC fora da Faixa, 0100-9999"));
        }
    }
    // A bad state keeps the old one, with the state check's own text.
    const QString m = kalvo::teste::TextoDaFalha<EKvPixException>([&] { r.SetUF(QStringLiteral("XX")); });
    EXPECT_EQ(m, QStringLiteral("UF inválida: XX"));
    EXPECT_EQ(r.UF(), QStringLiteral("SP"));
    // A blank state clears the field, while an unknown one is refused.
    r.SetUF(QStringLiteral("  "));
    EXPECT_EQ(r.UF(), QString());

    TKvPixCD cd;
    cd.SetRecebedor(r);
    EXPECT_EQ(cd.Recebedor().Cidade(), r.Cidade());
    r.Clear();
    EXPECT_EQ(cd.Recebedor().Nome(), QStringLiteral("Mercearia Sao Joao da Bar")); // a copy, not the same
    EXPECT_EQ(r.Nome(), QString());
    EXPECT_EQ(r.CodCategoriaComerciante(), 0);
}

TEST(ComponentePix, QRCodeEstaticoConfereRecebedorEChave)
{
    TKvPixCD cd;
    Linhas log;
    log.Ligar(cd);
    // All faults are gathered into one message, each ending in a line break, instead of stopping
    // at the first. An empty key counts twice, as missing and as invalid.
    const QString m = kalvo::teste::TextoDaFalha<EKvPixException>(
        [&] { cd.GerarQRCodeEstatico(QString(), Currency::FromInt(10), QString(), QString()); });
    EXPECT_EQ(m, QStringLiteral("Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"
                                "Chave Pix não informada\r\nChave Pix inválida\r\n"));
    EXPECT_EQ(log.linhas.last(), QStringLiteral("EKvPixException: ") + m); // logged before raised

    // Without a PSP the overload stops before anything else.
    const QString semPsp = kalvo::teste::TextoDaFalha<EKvPixException>([&] { cd.GerarQRCodeEstatico(Currency::FromInt(1)); });
    EXPECT_EQ(semPsp, QStringLiteral("Componente KvPSP não atribuido"));

    cd.Recebedor().SetNome(QStringLiteral("Padaria Pão Quente"));
    cd.Recebedor().SetCidade(QStringLiteral("Goiânia"));
    cd.Recebedor().SetCEP(QStringLiteral("74000-000"));
    ClientePspDeTeste psp;
    psp.SetChavePIX(ChaveEmail);
    cd.SetPSP(&psp);
    // This overload takes no key: it uses the one of the linked PSP, which therefore has to be set
    // and linked first.
    const QString codigo = cd.GerarQRCodeEstatico(Currency::FromString(QStringLiteral("12,50")), QStringLiteral("PV42"),
                                                  QStringLiteral("42"));
    TKvPIXQRCodeEstatico lido;
    lido.SetAsString(codigo);
    EXPECT_EQ(lido.PixKey(), ChaveEmail);
    EXPECT_EQ(lido.MerchantName(), QStringLiteral("Padaria Pao Quente"));
    EXPECT_EQ(lido.MerchantCity(), QStringLiteral("Goiania"));
    EXPECT_EQ(lido.PostalCode(), QStringLiteral("74000000"));
    EXPECT_EQ(lido.TransactionAmount(), Currency::FromString(QStringLiteral("12,50")));
    EXPECT_EQ(lido.TxId(), QStringLiteral("42"));
    // The amount is logged with a point, though it was given with a comma.
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("GerarQRCodeEstatico( 12.50, ") + ChaveEmail + QStringLiteral(", PV42, 42 )")));
    EXPECT_EQ(log.linhas.last(), QStringLiteral("   ") + codigo);

    const QString dinamico = cd.GerarQRCodeDinamico(QStringLiteral("https://psp.exemplo/qr/v2/abc"));
    TKvPIXQRCodeDinamico d;
    d.SetAsString(dinamico);
    // The scheme is left out of the code, while the log line below keeps the address as it was
    // passed.
    EXPECT_EQ(d.URL(), QStringLiteral("psp.exemplo/qr/v2/abc"));
    EXPECT_EQ(d.TransactionAmount(), Currency());
    EXPECT_TRUE(log.linhas.contains(QStringLiteral("GerarQRCodeDinamico( https://psp.exemplo/qr/v2/abc )")));
    cd.Recebedor().Clear();
    // A dynamic code needs a name and a city but no key of its own, so the two key messages are
    // absent here.
    EXPECT_EQ(kalvo::teste::TextoDaFalha<EKvPixException>([&] { cd.GerarQRCodeDinamico(QStringLiteral("x")); }),
              QStringLiteral("Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"));
}

// The setter trims the key and finds its type from the text. When no type fits, key and type both
// keep their old values; an empty text is refused as well, so it cannot be used to clear the key.
TEST(ComponentePix, ChaveSemTipoMantemAAnterior)
{
    ClientePspDeTeste psp;
    psp.SetChavePIX(QStringLiteral(" +5562999998888 "));
    EXPECT_EQ(psp.ChavePIX(), QStringLiteral("+5562999998888"));
    EXPECT_EQ(psp.TipoChave(), tchCelular);
    for (const QString& ruim : {QStringLiteral("nao e chave"), QString()}) {
        SCOPED_TRACE(qPrintable(ruim));
        EXPECT_EQ(kalvo::teste::TextoDaFalha<EKvPixException>([&] { psp.SetChavePIX(ruim); }),
                  QStringLiteral("Chave Inválida: ") + ruim);
        EXPECT_EQ(psp.ChavePIX(), QStringLiteral("+5562999998888"));
        EXPECT_EQ(psp.TipoChave(), tchCelular);
    }
}

TEST(ComponentePix, URLPadraoDaBase)
{
    // A client that does not supply its default address. NomeDaClasse is what lets the base name
    // the class at fault in its message.
    struct SemEndereco : TKvPSP {
        QString NomeDaClasse() const override { return QStringLiteral("TKvPSPSemEndereco"); }
        QString Pedir() { return ObterURLAmbiente(ambProducao); }
    } psp;
    TKvPixCD cd;
    cd.SetPSP(&psp);
    try {
        psp.Pedir();
        FAIL() << "sem exceção";
    } catch (const EKvPixHttpException& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Método ObterURLAmbientePadrao não implementado na Classe TKvPSPSemEndereco"));
    }
}

TEST(ComponentePix, LigacaoNosDoisSentidos)
{
    Linhas log;
    TKvPixCD a, b;
    a.Nome = QStringLiteral("PixA");
    log.Ligar(a);
    int alteracoes = 0;
    a.OnQuandoAlterarPSP = [&] { ++alteracoes; };
    // Held by pointer because the test destroys the client while it is still linked.
    auto psp = std::make_unique<ClientePspDeTeste>();
    psp->Nome = QStringLiteral("Banco1");

    psp->SetKvPixCD(&a);
    EXPECT_EQ(a.PSP(), psp.get());
    EXPECT_EQ(psp->KvPixCD(), &a);
    // Linking from the client's side sets both pointers, yet the change is announced once.
    EXPECT_EQ(alteracoes, 1);
    EXPECT_EQ(log.linhas.last(), QStringLiteral("Atribuindo PSP: TKvPSPTeste, Nome: Banco1"));

    // A PSP serves one component: linking it to b drops a's link.
    b.SetPSP(psp.get());
    EXPECT_EQ(a.PSP(), nullptr);
    EXPECT_EQ(psp->KvPixCD(), &b);

    // The same rule from the other side: moving the client back to a must clear b.
    psp->SetKvPixCD(&a);
    EXPECT_EQ(b.PSP(), nullptr);
    a.SetPSP(nullptr);
    EXPECT_EQ(psp->KvPixCD(), nullptr);
    EXPECT_EQ(log.linhas.last(), QStringLiteral("Atribuindo PSP: Nil"));

    // Freed while linked: the component drops it, logging first with the class it was given.
    a.SetPSP(psp.get());
    // While a base destructor runs, virtual calls no longer reach the derived class, so
    // NomeDaClasse could not supply the name expected below at that point.
    psp.reset();
    EXPECT_EQ(a.PSP(), nullptr);
    EXPECT_EQ(log.linhas.last(), QStringLiteral("Removendo PSP: TKvPSPTeste, Nome: Banco1"));

    // Declared outside the block so that it outlives the component. The component's destructor has
    // to clear the client's pointer, or it would point at a dead object.
    ClientePspDeTeste outro;
    {
        TKvPixCD c;
        c.SetPSP(&outro);
    }
    EXPECT_EQ(outro.KvPixCD(), nullptr);
}

TEST(LogDoComponente, NiveisArquivoETratado)
{
    QTemporaryDir dir;
    TKvPixCD cd;
    cd.ArqLOG = dir.filePath(QStringLiteral("pixkv.log"));
    // A fixed clock, so the file can be compared byte by byte.
    cd.Agora = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)); };
    // Lines up to this level are written: 1 and 2 reach the file, 3 does not.
    cd.NivelLog = 2;
    cd.RegistrarLog(QStringLiteral("um ç"), 1);
    cd.RegistrarLog(QStringLiteral("dois"), 2);
    cd.RegistrarLog(QStringLiteral("três"), 3);
    Linhas vistas;
    vistas.Ligar(cd, true);
    // Logged while ArqLOG still names the good file, so its absence there comes from the callback
    // having handled it.
    cd.RegistrarLog(QStringLiteral("tratado"), 1);
    EXPECT_EQ(vistas.linhas, QStringList{QStringLiteral("tratado")});
    cd.ArqLOG = dir.filePath(QStringLiteral("sem/pasta.log")); // its folder is not made: nothing, no failure
    cd.RegistrarLog(QStringLiteral("perdida"), 1);

    QFile f(dir.filePath(QStringLiteral("pixkv.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Date, time with three-digit milliseconds (89 becomes 089), the text and CR LF. The "ç" is
    // one byte, E7, since the file is CP1252 and not UTF-8.
    EXPECT_EQ(f.readAll(), QByteArray("04/03/26 05:06:07:089 - um \xe7\r\n04/03/26 05:06:07:089 - dois\r\n"));
}
