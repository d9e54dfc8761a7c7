// The SAT data module on an embedded database and the fake SAT library: the terminal's, the
// company's and the installation's rows configure the component and the receipt printer, the
// component's requests get the company's codes, and a sale goes through below the screen.

#include "BancoDeTeste.h"
#include "CFeTeste.h"
#include "IntegradorFalso.h"
#include "ModuloDeTeste.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/comp/KvSAT.h"
#include "sat/comp/KvSATExtratoClass.h"
#include "printing/sat/KvSATExtratoESCPOS.h"
#include "sat/integrator/KvIntegrador.h"
#include "sat/integrator/KvVFPe.h"
#include "sat/modulo/uDMSat.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kalvo;
using cfe::teste::ChaveAutorizado;
using cfe::teste::LerAmostra;

namespace {

// Gives the message of the exception f threw, or an empty text when f returned normally, so a test
// can compare the error or just require that one came. Only std::exception and its descendants are
// caught; another thrown type passes through and fails the test.
QString Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return MensagemDaExcecao(e);
    }
    return {};
}

// Stands in for the printing side's receipts: one line with the key of the CF-e it was given,
// on the module's printer, so the road of a sale ends on a FILE port.
class ExtratoDeTeste : public TKvSATExtratoClass {
public:
    // The printer is borrowed, not owned. The graphic receipt is built with the default null, so
    // for it ImprimirExtrato prepares the CF-e and prints nothing.
    explicit ExtratoDeTeste(TKvPosPrinter* p = nullptr) : impressora(p) {}
    using TKvSATExtratoClass::ImprimirExtrato;
    void ImprimirExtrato(cfe::TCFe* ACFe) override
    {
        // The key is read back through CFe() once PrepararCFe has run, never through ACFe itself,
        // so the text shows the CF-e the base class settled on.
        PrepararCFe(ACFe);
        if (impressora)
            impressora->Imprimir(QStringLiteral("CF-e ") + CFe()->infCFe.ID, true);
    }
    TKvPosPrinter* impressora;
};

// The fixture works on one database through two roads: direto writes rows as another program
// would, and Dados holds the queries the module reads. A row changed with exec is therefore seen
// by the terminal and company queries only after Terminal or Reler, and by the component only
// after the next ConfiguraSAT.
class ModuloSat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bindings go in before CriarDMSat, because the module already has its receipts once
        // it is created. The flag is read when the factory runs, not when it is bound, and the
        // lambda keeps a pointer to this fixture.
        LigacoesSat().CriarExtratoESCPOS = [this](TKvPosPrinter& p) -> std::unique_ptr<TKvSATExtratoClass> {
            if (extratoDoPrograma) {
                auto e = std::make_unique<TKvSATExtratoESCPOS>();
                e->SetPosPrinter(&p);
                return e;
            }
            return std::make_unique<ExtratoDeTeste>(&p);
        };
        LigacoesSat().CriarExtratoFortes = [](const TAjustesExtratoGrafico&) -> std::unique_ptr<TKvSATExtratoClass> {
            return std::make_unique<ExtratoDeTeste>();
        };
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // This CNPJ belongs to the software house and is expected in ide_CNPJ, while the company's
        // goes to emit_CNPJ. The two numbers differ so that a swap would show. EMPRESA is the name
        // expected as the receipt's Sistema.
        exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA, CNPJ, EMPRESA) "
                            "values (500, 'Kalvo', '44.555.666/0001-81', 'Kalvo Sistemas')"));
        teste::InserirEmpresa(direto, 1, QStringLiteral("Mercadinho"));
        // The documents are stored with punctuation so that the tests can see it stripped:
        // '12-345/6' has to arrive as 123456. CRT 3 is the normal regime.
        exec(QStringLiteral("update EMPRESA set CNPJ = '11.222.333/0001-81', IE = '111.222.333.444', "
                            "IM = '12-345/6', CRT = 3, SITE = 'mercadinho.com.br', EMAIL = 'caixa@mercadinho.com.br'"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        // Company 1 is the one InserirEmpresa created and the one Parametros and Terminal refer
        // to. Till 7 comes back in ide_numeroCaixa and in the CF-e.
        dados->idEmpresa = 1;
        dados->idCaixa = 7;
        saida = saidas.path() + QStringLiteral("/Caixa/Extrato.prn");
        // The folder has to exist before the printer's FILE port opens a file in it. Its capital
        // letter lets a test check that the port's path keeps its case.
        ASSERT_TRUE(QDir().mkpath(saidas.path() + QStringLiteral("/Caixa")));
        diario = saidas.path() + QStringLiteral("/diario.txt");
        // The fake library finds its files through the environment: it notes the calls it takes in
        // the diary and reads its answers from roteiro.txt, which Roteiro writes.
        qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
        qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(saidas.path() + QStringLiteral("/roteiro.txt")));
        CriarDMSat();
    }
    void TearDown() override
    {
        // The teardown undoes SetUp from the top down. The SAT module goes before the data module
        // it reads from, the global Dados is cleared before its object is destroyed, and the
        // direct connection closes before the database and the folder go.
        qunsetenv("KALVO_SAT_DIARIO");
        qunsetenv("KALVO_SAT_ROTEIRO");
        LiberarDMSat();
        // The bindings are global and capture this fixture, and in one test its local variables
        // too, so none may outlive the test.
        LigacoesSat() = {};
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    // The module is looked up at each call, so this stays right after LiberarDMSat and CriarDMSat.
    // A reference kept from before that pair would dangle.
    TKvSAT& Sat() { return DMSat->KvSAT1(); }
    // Adds the company's SAT parameters, without which ConfiguraSAT refuses. Both arguments are
    // spliced into the SQL, so each starts with a comma and text values bring their own quotes, as
    // in ", CFE_VERSAO" with ", '0.08'".
    void Parametros(const QString& colunas = {}, const QString& valores = {})
    {
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF, CODIGO_ATIVACAO, CODIGO_VINCULACAO%1) "
                            "values (1, 'SP', 'Ativa#8812', 'ASSINATURA-AC-77'%2)")
                 .arg(colunas, valores));
    }
    // This computer's row, on the fake library, printing ESC/POS to a file unless a test says otherwise.
    void Terminal(const QString& colunas = {}, const QString& valores = {})
    {
        // The five values are filled in by a single arg call. Chained calls would search the text
        // already inserted, and a percent sign in a path could be taken for a marker.
        exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, "
                            "TIPO_SAT_DLL, CAMINHO_SAT_DLL%1) values ('%2', 1, '2', 'ELGIN', '%3', "
                            "'satDinamico_cdecl', '%4'%5)")
                 .arg(colunas, TDados::Getcomputer(), QStringLiteral("FILE:") + saida,
                      qEnvironmentVariable("KALVO_SAT_FALSO"), valores));
        // Dados was opened in SetUp, before this row existed, so the query is closed, given the
        // computer's name again and reopened. Without this ConfiguraSAT would work from the
        // earlier result.
        auto& t = Dados->qryTerminal();
        t.fechar();
        t.param(QStringLiteral("nome"), TDados::Getcomputer());
        t.abrir();
    }
    void Reler()
    {
        // Brings the terminal's and the company's rows up to date after an exec. VENDAS_PARAMETROS
        // is not reread here, yet the tests expect the next ConfiguraSAT to follow a change in it.
        Dados->qryTerminal().atualizar();
        Dados->qryEmpresa().fechar();
        Dados->qryEmpresa().abrir();
    }
    // This computer's Integrador.ini, with its two folders.
    void Integrador(const QString& entrada, const QString& saida)
    {
        // The name is joined straight to caminho(), which ends in a slash. The file stays for the
        // rest of the test, so a case that needs the default folders has to run before this is
        // called.
        QFile f(pasta->caminho() + QStringLiteral("Integrador.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("[Pastas]\r\nInput=") + entrada + QStringLiteral("\r\nOutput=") + saida
                 + QStringLiteral("\r\n"))
                    .toUtf8());
    }
    // Replaces the whole script of the fake library, one "Command=answer" line per command. The
    // text {sessao} in an answer stands for the session number the component sent. Accented
    // letters are written as Latin-1 bytes, since the component is not set to UTF-8. A script may
    // be changed while the component is initialised.
    void Roteiro(const QByteArray& texto)
    {
        QFile f(saidas.path() + QStringLiteral("/roteiro.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    // A file that cannot be opened reads as empty, so a "does not contain" check also holds for a
    // file that is not there. The sale test first looks for a command name in KVLOG.TXT for that
    // reason.
    static QByteArray Ler(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString ArquivoLogImpressora() const
    {
        // The printer's log has one name per day: on 10 March 2026 it would be
        // POSPRINTER_20260310.TXT.
        return pasta->caminho() + QStringLiteral("CFe/Log/POSPRINTER_") + QDate::currentDate().toString(u"yyyyMMdd")
            + QStringLiteral(".TXT");
    }
    // Builds the library's answer to an accepted sale, with its fields divided by bars: the
    // session first, code 06000 second, the sample XML in Base64 seventh and the key ninth. Base64
    // has no bar, so the XML cannot break the split. With "{sessao}" the answer matches the
    // request; with a fixed number such as "999" it belongs to another session.
    static QByteArray Venda6000(const QByteArray& sessao)
    {
        return sessao + "|06000|0000|Emitido com sucesso + conteúdo notas.|||" + LerAmostra("cfe_autorizado_008.xml").toBase64()
            + "|20260310101112|" + ChaveAutorizado.toLatin1() + "|1.00||sig";
    }

    bool extratoDoPrograma = false; // the printing side's ESC/POS receipt instead of the stand-in
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    // Receipts, diary and script live here, apart from the program's folder. The diary does hold
    // the activation code, so inside pasta it would trip the search for that code in the sale
    // test. The folder is removed with the fixture.
    QTemporaryDir saidas{QDir::tempPath() + QStringLiteral("/kv-XXXXXX")};
    QString saida, diario;
};

} // namespace

// These rules are plain functions, so they are tested without the fixture, its database or the
// module.
TEST(RegrasDoModuloSat, LeiturasDosTextos)
{
    EXPECT_EQ(ModeloSatPeloTexto(QStringLiteral("satDinamico_stdcall")), TKvSATModelo::satDinamico_stdcall);
    EXPECT_EQ(ModeloSatPeloTexto(QStringLiteral("mfe_Integrador_XML")), TKvSATModelo::mfe_Integrador_XML);
    // The name has to match exactly: other capitals or a leading space give no model instead of a
    // near one.
    for (const char* t : {"", "SATNENHUM", "satdinamico_cdecl", " satNenhum"})
        EXPECT_FALSE(ModeloSatPeloTexto(QString::fromLatin1(t)).has_value()) << t;

    struct Versao { const char* texto; double valor; };
    // Comma and point both work as the decimal mark and outer spaces are dropped. What still is no
    // number falls back to 0.09, as with "0,0,8", which has two marks.
    for (const Versao& v : {Versao{"", 0.09}, Versao{"x", 0.09}, Versao{"0,08", 0.08}, Versao{"0.08", 0.08},
                            Versao{" 0.07 ", 0.07}, Versao{"0,0,8", 0.09}})
        EXPECT_DOUBLE_EQ(VersaoDadosEntDoParametro(QString::fromLatin1(v.texto)), v.valor) << v.texto;

    struct Doc { const char* entrada; const char* saida; };
    // Only the punctuation goes; letters and their case stay. That is what lets "ISENTO" pass
    // whole through the same function as a number.
    for (const Doc& d : {Doc{"11.222.333/0001-81", "11222333000181"}, Doc{"ISENTO", "ISENTO"},
                         Doc{"(12) 345,6 7", "1234567"}, Doc{"12A.b", "12Ab"}})
        EXPECT_EQ(SemPontuacaoDoc(QString::fromLatin1(d.entrada)), QString::fromLatin1(d.saida)) << d.entrada;

    struct Crt { const char* crt; TRegTrib atual, esperado; };
    const auto S = TRegTrib::RTSimplesNacional, N = TRegTrib::RTRegimeNormal;
    // For CRT 1, 2 and 3 the starting regime is the opposite of the expected one, so a function
    // that changed nothing would fail. Any other text must hand back the regime it was given, and
    // both regimes are tried.
    for (const Crt& c : {Crt{"1", N, S}, Crt{"2", N, S}, Crt{"3", S, N}, Crt{"0", N, N}, Crt{"4", S, S}, Crt{"", N, N}})
        EXPECT_EQ(RegimeDoCRT(QString::fromLatin1(c.crt), c.atual), c.esperado) << c.crt;
}

TEST_F(ModuloSat, FixosDoModulo)
{
    // No ConfiguraSAT runs in this test, so these values come from creating the module alone and
    // do not depend on the terminal's or the parameters' rows.
    EXPECT_TRUE(Sat().ValidarNumeroSessaoResposta);
    EXPECT_EQ(Sat().NumeroTentativasValidarSessao, 1);
    EXPECT_EQ(Sat().Modelo(), TKvSATModelo::satNenhum);
    EXPECT_FALSE(Sat().ConfigArquivos().SalvarCFe || Sat().ConfigArquivos().SalvarEnvio);
    EXPECT_EQ(DMSat->KvPosPrinter1().ConfigQRCode().LarguraModulo(), 4);
    // An ASSERT, because the next line reads through this pointer.
    ASSERT_NE(DMSat->KvSATExtratoESCPOS1(), nullptr);
    EXPECT_DOUBLE_EQ(DMSat->KvSATExtratoESCPOS1()->MargemDireita, 0.51);
    EXPECT_DOUBLE_EQ(DMSat->KvSATExtratoFortes1()->MargemInferior, 4.0);
}

TEST_F(ModuloSat, SemParametrosRecusaEGuardaOsAjustes)
{
    Terminal();
    // A marker value. Finding it unchanged after the refusal shows that ConfiguraSAT stopped
    // before it touched the component's settings.
    Sat().Config.emit_CNPJ = QStringLiteral("antes");
    EXPECT_EQ(Erro([] { DMSat->ConfiguraSAT(); }),
              QStringLiteral("Módulo DF-e ainda não foi configurado, impossível continuar!"));
    EXPECT_EQ(Sat().Config.emit_CNPJ, QStringLiteral("antes"));
    EXPECT_EQ(Sat().Modelo(), TKvSATModelo::satNenhum);
    EXPECT_TRUE(QDir(pasta->caminho() + QStringLiteral("CFe/Log")).exists());
}

TEST_F(ModuloSat, ConfiguraSATPelasLinhas)
{
    Parametros(QStringLiteral(", PASTA_CFE_SCHEMA, PASTA_CFE_VENDA"), QStringLiteral(", '/sat/schemas', '/sat/vendas'"));
    Terminal();
    struct Caso {
        const char* ambiente;
        const char* versao;
        const char* aplicativo;
        const char* emulador;
        const char* crt;
        TKvTipoAmbiente tpAmb;
        double versaoEsperada;
        bool dadosDeTeste;
        TRegTrib regime;
    };
    const auto S = TRegTrib::RTSimplesNacional, N = TRegTrib::RTRegimeNormal;
    // The test identity needs both an application of 'S' and an emulator text such as 'S' or
    // 'Sim'; the first, second and last rows each have just one of the two. The order of the rows
    // matters, because the module is not recreated: CRT 0 keeps the normal regime left by the
    // first row, and CRT 4 keeps the Simples left by the third.
    const Caso casos[] = {
        {"1", "null", "'S'", "'N'", "3", TKvTipoAmbiente::taHomologacao, 0.09, false, N},
        {"0", "'x'", "'M'", "'S'", "0", TKvTipoAmbiente::taProducao, 0.09, false, N}, // CRT 0 keeps the regime
        {"2", "'0,08'", "'S'", "'S'", "2", TKvTipoAmbiente::taProducao, 0.08, true, S},
        {"1", "'0.08'", "'S'", "'Sim'", "4", TKvTipoAmbiente::taHomologacao, 0.08, true, S},
        {"0", "''", "'N'", "'S'", "1", TKvTipoAmbiente::taProducao, 0.09, false, S},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ambiente) + " " + c.versao + " " + c.aplicativo + c.emulador + " CRT " + c.crt);
        exec(QStringLiteral("update VENDAS_PARAMETROS set AMBIENTE = %1, CFE_VERSAO = %2, TIPO_APLICATIVO = %3")
                 .arg(QString::fromLatin1(c.ambiente), QString::fromLatin1(c.versao), QString::fromLatin1(c.aplicativo)));
        // The table's texts are complete SQL literals, quotes included, so they go in as they are
        // and can also be null.
        exec(QStringLiteral("update VENDAS_TERMINAIS set MODELO_SAT_DLL = %1").arg(QString::fromLatin1(c.emulador)));
        exec(QStringLiteral("update EMPRESA set CRT = %1").arg(QString::fromLatin1(c.crt)));
        Reler();
        DMSat->ConfiguraSAT();
        const TKvSATConfig& k = Sat().Config;
        EXPECT_EQ(k.ide_tpAmb, c.tpAmb);
        EXPECT_DOUBLE_EQ(k.infCFe_versaoDadosEnt, c.versaoEsperada);
        EXPECT_EQ(k.emit_cRegTrib, c.regime);
        // With the test identity the software house, the company and its IE all become rows of
        // ones. Otherwise the numbers are those of SetUp without their punctuation.
        EXPECT_EQ(k.ide_CNPJ, c.dadosDeTeste ? QStringLiteral("11111111111111") : QStringLiteral("44555666000181"));
        EXPECT_EQ(k.emit_CNPJ, c.dadosDeTeste ? QStringLiteral("11111111111111") : QStringLiteral("11222333000181"));
        EXPECT_EQ(k.emit_IE, c.dadosDeTeste ? QStringLiteral("111111111111") : QStringLiteral("111222333444"));
        // The IM stays the company's own even with the test identity.
        EXPECT_EQ(k.emit_IM, QStringLiteral("123456"));
        EXPECT_EQ(k.ide_numeroCaixa, 7);
    }
    // From here on come the settings that no row of the table changes, so one look after the loop
    // is enough.
    EXPECT_EQ(Sat().Modelo(), TKvSATModelo::satDinamico_cdecl);
    EXPECT_EQ(Sat().NomeDLL(), qEnvironmentVariable("KALVO_SAT_FALSO"));
    EXPECT_EQ(Sat().ArqLOG, QStringLiteral("KVLOG.TXT"));
    EXPECT_EQ(Sat().Config.ArqSchema, QStringLiteral("/sat/schemas"));
    EXPECT_EQ(Sat().ConfigArquivos().PastaCFeVenda(), QStringLiteral("/sat/vendas"));
    EXPECT_FALSE(Sat().Config.EhUTF8());

    // "ISENTO" is kept, letters and all.
    exec(QStringLiteral("update EMPRESA set IE = 'ISENTO'"));
    // Keeps the test identity out of the way; with 'S' and the emulator on, the IE would be
    // 111111111111 and not the company's text.
    exec(QStringLiteral("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'N'"));
    Reler();
    DMSat->ConfiguraSAT();
    EXPECT_EQ(Sat().Config.emit_IE, QStringLiteral("ISENTO"));
}

TEST_F(ModuloSat, ModeloDoSat)
{
    Parametros();
    Terminal();
    struct Caso {
        const char* texto;
        const char* erro;
    };
    // From a fresh module each time: an empty or unknown text keeps satNenhum.
    for (const Caso& c : {Caso{"''", "Modelo de SAT não definido"}, Caso{"'SATNENHUM'", "Modelo de SAT não definido"},
                          Caso{"null", "Modelo de SAT não definido"}}) {
        SCOPED_TRACE(c.texto);
        LiberarDMSat();
        CriarDMSat();
        exec(QStringLiteral("update VENDAS_TERMINAIS set TIPO_SAT_DLL = %1").arg(QString::fromLatin1(c.texto)));
        Reler();
        DMSat->ConfiguraSAT();
        EXPECT_EQ(Sat().Modelo(), TKvSATModelo::satNenhum);
        // ConfiguraSAT accepts a terminal without a model. The error comes only when the component
        // is initialised.
        EXPECT_EQ(Erro([] { DMSat->KvSAT1().Inicializar(); }), QString::fromUtf8(c.erro));
    }

    // The MF-e model is taken: the module's Integrador is attached first, on this computer's
    // folders (beside the program by default, Integrador.ini when it names them).
    for (const bool comIni : {false, true}) {
        SCOPED_TRACE(comIni);
        // The module is made anew so that the folders and the model checked below come from this
        // pass. The pass without the file runs first, because Integrador.ini stays on disk once
        // written.
        LiberarDMSat();
        CriarDMSat();
        // One absolute and one relative folder. The first only gains its closing slash; the second
        // is placed under the program's folder with its backslash turned, so "saida\mfe" ends as
        // "saida/mfe/" there.
        if (comIni)
            Integrador(QStringLiteral("/srv/mfe/entrada"), QStringLiteral("saida\\mfe"));
        exec(QStringLiteral("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML'"));
        Reler();
        DMSat->ConfiguraSAT();
        EXPECT_EQ(Sat().Modelo(), TKvSATModelo::mfe_Integrador_XML);
        // The addresses are compared: the component must use the module's own Integrador, not
        // another one.
        EXPECT_EQ(Sat().Integrador(), &DMSat->KvIntegrador1());
        EXPECT_EQ(DMSat->KvIntegrador1().PastaInput(), comIni ? QStringLiteral("/srv/mfe/entrada/")
                                                              : pasta->caminho() + QStringLiteral("Integrador/Input/"));
        EXPECT_EQ(DMSat->KvIntegrador1().PastaOutput(),
                  pasta->caminho() + (comIni ? QStringLiteral("saida/mfe/") : QStringLiteral("Integrador/Output/")));
    }

    // A model change while initialised gives the component's text.
    exec(QStringLiteral("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_cdecl', CAMINHO_SAT_DLL = '%1'")
             .arg(qEnvironmentVariable("KALVO_SAT_FALSO")));
    Reler();
    DMSat->ConfiguraSAT();
    // Up to here the model could change freely, as it just did from MF-e to the library. Once
    // initialised, ConfiguraSAT must raise on a different model and leave the old one in place.
    Sat().Inicializar();
    exec(QStringLiteral("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_stdcall'"));
    Reler();
    EXPECT_EQ(Erro([] { DMSat->ConfiguraSAT(); }),
              QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
    EXPECT_EQ(Sat().Modelo(), TKvSATModelo::satDinamico_cdecl);
}

TEST_F(ModuloSat, ImpressoraDoExtrato)
{
    QFile logo(saidas.path() + QStringLiteral("/logo.bmp"));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("BM");
    logo.close();
    Parametros(QStringLiteral(", LOGOMARCA"), QStringLiteral(", '%1'").arg(logo.fileName()));
    // COLUNAS is null to show the 42 columns used in its absence, and the two spacing values are
    // given as text. The left margin is left out, so the column's default applies.
    Terminal(QStringLiteral(", COLUNAS, ESPACO_ENTRE_LINHAS, LINHAS_ENTRE_CUPOM, MARGEM_DIREITA"),
             QStringLiteral(", null, '9', '3', 1.5"));
    // The printer and the receipt belong to the module and are gone after LiberarDMSat. They serve
    // until the loop below, which reaches everything through DMSat again.
    TKvPosPrinter& p = DMSat->KvPosPrinter1();
    TKvSATExtratoClass* escpos = DMSat->KvSATExtratoESCPOS1();
    DMSat->ConfiguraSAT();
    EXPECT_EQ(Sat().Extrato(), escpos);
    EXPECT_EQ(p.ColunasFonteNormal(), 42);
    EXPECT_EQ(p.EspacoEntreLinhas(), 9);
    EXPECT_EQ(p.LinhasEntreCupons(), 3);
    // 'ELGIN' selects the Epson command set. The name is matched with its case, which the
    // lower-case 'epson' further down shows by giving plain text.
    EXPECT_EQ(p.Modelo(), ppEscPosEpson);
    EXPECT_EQ(p.Porta(), QStringLiteral("FILE:") + saida); // the case of the path kept
    EXPECT_TRUE(p.Ativo());
    EXPECT_DOUBLE_EQ(escpos->MargemDireita, 1.5);
    EXPECT_DOUBLE_EQ(escpos->MargemEsquerda, 0.7); // the column's default
    EXPECT_EQ(escpos->Logo, logo.fileName());
    EXPECT_EQ(escpos->Sistema, QStringLiteral("Kalvo Sistemas"));
    EXPECT_EQ(escpos->Site, QStringLiteral("mercadinho.com.br"));
    EXPECT_EQ(escpos->Email, QStringLiteral("caixa@mercadinho.com.br"));
    EXPECT_TRUE(escpos->ImprimeCodigoEan);
    EXPECT_FALSE(escpos->ImprimeDescAcrescItem);
    EXPECT_EQ(p.ArqLOG(), ArquivoLogImpressora());
    EXPECT_TRUE(QDir(pasta->caminho() + QStringLiteral("CFe/Log")).exists());

    // A lower-case model is plain text; a logo file that is gone keeps the logo.
    exec(QStringLiteral("update VENDAS_TERMINAIS set MODELO = 'epson', COLUNAS = 48"));
    exec(QStringLiteral("update VENDAS_PARAMETROS set LOGOMARCA = '/nao/ha/logo.bmp'"));
    Reler();
    DMSat->ConfiguraSAT();
    EXPECT_EQ(p.Modelo(), ppTexto);
    EXPECT_EQ(p.ColunasFonteNormal(), 48);
    EXPECT_EQ(escpos->Logo, logo.fileName());

    // "1" and "3" print the graphic receipt on the named printer and open no port.
    for (const char* tipo : {"1", "3"}) {
        SCOPED_TRACE(tipo);
        // The old module still has its port open from the earlier steps. Only a new one can show
        // that this printer type opens none.
        LiberarDMSat();
        CriarDMSat();
        exec(QStringLiteral("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '%1', PORTA = 'Bobina-Caixa1'")
                 .arg(QString::fromLatin1(tipo)));
        Reler();
        DMSat->ConfiguraSAT();
        EXPECT_EQ(DMSat->KvSAT1().Extrato(), DMSat->KvSATExtratoFortes1());
        EXPECT_EQ(DMSat->KvSATExtratoFortes1()->Impressora, QStringLiteral("Bobina-Caixa1"));
        EXPECT_FALSE(DMSat->KvPosPrinter1().Ativo());
        // PORTA holds a printer's name in this case. It goes to the graphic receipt and must not
        // reach the ESC/POS printer as a port.
        EXPECT_TRUE(DMSat->KvPosPrinter1().Porta().isEmpty());
    }

    // A port that cannot open ends the configuration with its error.
    exec(QStringLiteral("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '2', PORTA = 'FILE:/nao/ha/pasta/cupom.prn'"));
    Reler();
    // The folder in the path does not exist, so the FILE port cannot open. Only the presence of an
    // error is checked, not its wording.
    EXPECT_FALSE(Erro([] { DMSat->ConfiguraSAT(); }).isEmpty());
}

TEST_F(ModuloSat, TesteDoSat)
{
    Parametros();
    Terminal();
    Roteiro("ConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\n");
    // TestarSat is called without ConfiguraSAT or Inicializar before it, so it has to do both by
    // itself. The session number is not fixed in this test, hence the comparison of the answer's
    // end only.
    TTesteSat t = DMSat->TestarSat();
    EXPECT_TRUE(t.Pronto);
    EXPECT_TRUE(t.Resposta.endsWith(QStringLiteral("|08000|SAT em operação"))) << t.Resposta.toStdString();

    // Initialised, but the status query fails: not ready, with the device's answer.
    Roteiro("ConsultarSAT={sessao}|08098|SAT em processamento. Tente novamente.\n");
    t = DMSat->TestarSat();
    EXPECT_FALSE(t.Pronto);
    EXPECT_TRUE(t.Resposta.contains(QStringLiteral("08098|SAT em processamento"))) << t.Resposta.toStdString();
    // With an empty script the fake library answers that it has none for the command. That text
    // has to come back in Resposta, not be lost.
    Roteiro("");
    t = DMSat->TestarSat();
    EXPECT_FALSE(t.Pronto);
    EXPECT_TRUE(t.Resposta.contains(QStringLiteral("Sem roteiro para ConsultarSAT"))) << t.Resposta.toStdString();
}

TEST_F(ModuloSat, VendaAbaixoDaTelaEOsCodigos)
{
    Parametros(QStringLiteral(", CFE_VERSAO, TIPO_APLICATIVO"), QStringLiteral(", '0,08', 'S'"));
    Terminal();
    int proxima = 30;
    DMSat->ConfiguraSAT();
    // Fixes the session numbers: each command takes the next one, so ConsultarSAT is 30 and
    // EnviarDadosVenda is 31, the number looked for in the diary. Inicializar takes none.
    Sat().OnGetNumeroSessao = [&](int& n) { n = proxima++; };
    Roteiro("ConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\nEnviarDadosVenda=" + Venda6000("{sessao}") + "\n");
    Sat().Inicializar();
    EXPECT_EQ(Sat().ConsultarSAT(), QStringLiteral("30|08000|SAT em operação"));

    // Starts a new CF-e already filled from the configuration: signature, till and CNPJ. Items and
    // payments are added after it, because it clears what the previous CF-e held.
    Sat().InicializaCFe();
    cfe::TCFe& c = Sat().CFe();
    EXPECT_EQ(c.ide.signAC, QStringLiteral("ASSINATURA-AC-77"));
    EXPECT_EQ(c.ide.numeroCaixa, 7);
    EXPECT_EQ(c.Emit.CNPJ, QStringLiteral("11222333000181"));
    cfe::TDetCollectionItem& item = c.Det.New();
    item.nItem = 1;
    item.Prod.cProd = QStringLiteral("001");
    item.Prod.xProd = QStringLiteral("Arroz 5 kg");
    item.Prod.CFOP = QStringLiteral("5102");
    item.Prod.uCom = QStringLiteral("UN");
    item.Prod.qCom = 1;
    item.Prod.vUnCom = 25.9;
    c.Pagto.New().vMP = cfe::teste::Valor("30");
    Sat().EnviarDadosVenda();
    EXPECT_EQ(Sat().Resposta.codigoDeRetorno, 6000);
    // The key comes from the XML in the answer, so finding it here shows that the answered CF-e
    // took the place of the one built above.
    EXPECT_EQ(Sat().CFe().infCFe.ID, ChaveAutorizado);

    // The receipt on the FILE port.
    Sat().ImprimirExtrato();
    EXPECT_TRUE(Ler(saida).contains(("CF-e " + ChaveAutorizado).toLatin1())) << Ler(saida).toStdString();

    // The component asked for the company's code; no log holds it.
    const QByteArray d = Ler(diario);
    // A diary line holds the command, the session and the activation code. This proves that the
    // code did reach the library, which gives meaning to the searches below that must not find it.
    EXPECT_TRUE(d.contains("EnviarDadosVenda|31|Ativa#8812|")) << d.toStdString();
    const QByteArray kvlog = Ler(pasta->caminho() + QStringLiteral("KVLOG.TXT"));
    EXPECT_TRUE(kvlog.contains("EnviarDadosVenda")) << "KVLOG.TXT vazio";
    EXPECT_FALSE(kvlog.contains("Ativa#8812"));
    EXPECT_FALSE(Ler(ArquivoLogImpressora()).contains("Ativa#8812"));
    // Goes through every file under the program's folder, subfolders included, so a log added
    // later under another name is covered as well.
    QDirIterator it(pasta->caminho(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString arq = it.next();
        EXPECT_FALSE(Ler(arq).contains("Ativa#8812")) << arq.toStdString();
    }
}

// The same road with the program's own ESC/POS receipt bound, as the start-up binds it.
class ModuloSatComOExtrato : public ModuloSat {
protected:
    // The flag has to be set before SetUp creates the module, because the receipt is chosen then.
    // A constructor runs before SetUp; setting it in the test's body would be too late.
    ModuloSatComOExtrato() { extratoDoPrograma = true; }
};

TEST_F(ModuloSatComOExtrato, VendaImpressaNoExtratoDoPrograma)
{
    Parametros(QStringLiteral(", CFE_VERSAO, TIPO_APLICATIVO"), QStringLiteral(", '0,08', 'S'"));
    Terminal();
    int proxima = 30;
    DMSat->ConfiguraSAT();
    Sat().OnGetNumeroSessao = [&](int& n) { n = proxima++; };
    Roteiro("ConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\nEnviarDadosVenda=" + Venda6000("{sessao}") + "\n");
    Sat().Inicializar();
    Sat().InicializaCFe();
    cfe::TDetCollectionItem& item = Sat().CFe().Det.New();
    item.nItem = 1;
    item.Prod.cProd = QStringLiteral("001");
    item.Prod.xProd = QStringLiteral("Arroz 5 kg");
    item.Prod.CFOP = QStringLiteral("5102");
    item.Prod.uCom = QStringLiteral("UN");
    item.Prod.qCom = 1;
    item.Prod.vUnCom = 25.9;
    Sat().CFe().Pagto.New().vMP = cfe::teste::Valor("30");
    Sat().EnviarDadosVenda();
    // If the sale was not accepted there is no answered CF-e to print, so the test ends here.
    ASSERT_EQ(Sat().Resposta.codigoDeRetorno, 6000);

    Sat().ImprimirExtrato();
    const QByteArray impresso = Ler(saida);
    EXPECT_FALSE(impresso.isEmpty());
    EXPECT_FALSE(impresso.contains("Ativa#8812"));
    // The receipt shows the CF-e the device answered (its sample sale), in the printer's bytes.
    EXPECT_TRUE(impresso.contains("EXTRATO No.")) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains("CNPJ:11.222.333/0001-81"));
    EXPECT_TRUE(impresso.contains("TOTAL R$"));
    // The receipt marks bold with these tags, and the printer has to turn them into its own
    // commands. Finding one in the file means it went out as text.
    EXPECT_FALSE(impresso.contains("<n>") || impresso.contains("</n>")) << "tags left untranslated";
}

TEST_F(ModuloSat, SessaoDeOutraVendaEPerseguida)
{
    Parametros(QStringLiteral(", CFE_VERSAO"), QStringLiteral(", '0.08'"));
    Terminal();
    DMSat->ConfiguraSAT();
    int proxima = 10;
    // The sale goes out as session 10 and the follow-up query as 11, asking about 10. The diary
    // line checked below has both numbers in that order.
    Sat().OnGetNumeroSessao = [&](int& n) { n = proxima++; };
    Sat().Inicializar();

    // The device answered another session; the chase gets the sale of the session sent.
    Roteiro("EnviarDadosVenda=" + Venda6000("999") + "\nConsultarNumeroSessao=" + Venda6000("10") + "\n");
    // No items are added: the library's answer is scripted and does not depend on what the sale
    // holds.
    Sat().InicializaCFe();
    Sat().EnviarDadosVenda();
    EXPECT_EQ(Sat().CFe().infCFe.ID, ChaveAutorizado);
    EXPECT_TRUE(Ler(diario).contains("\nConsultarNumeroSessao|11|Ativa#8812|10\n")) << Ler(diario).toStdString();

    // A second mismatch raises, and the sale is not taken.
    Roteiro("EnviarDadosVenda=" + Venda6000("999") + "\nConsultarNumeroSessao=" + Venda6000("998") + "\n");
    // Clears the key left by the sale before, so that the empty ID checked at the end says
    // something about this one. Its sessions are 12 and 13, and neither answer matches; the module
    // allows one attempt at the chase, so the mismatch becomes an error.
    Sat().InicializaCFe();
    const QString erro = Erro([this] { Sat().EnviarDadosVenda(); });
    EXPECT_TRUE(erro.contains(QStringLiteral("diferente da enviada"))) << erro.toStdString();
    EXPECT_TRUE(Sat().CFe().infCFe.ID.isEmpty());
}

namespace {

// What the fake Integrador took: one block per command, its parameters in order.
struct Tomado {
    QString arquivo, componente, metodo;
    QStringList parametros;
};

// Turns the fake's diary into one record per command. A "visto" line opens a record with the
// file's name and the lines after it fill the latest one. Lines before the first "visto" and lines
// with other words are skipped.
QList<Tomado> Tomados(const QStringList& diario)
{
    QList<Tomado> r;
    for (const QString& l : diario) {
        // Everything after the first space is kept, further spaces included: "parametro
        // DonoCartao=MARIA S" gives "DonoCartao=MARIA S".
        const QString resto = l.section(QLatin1Char(' '), 1);
        if (l.startsWith(QLatin1String("visto ")))
            r << Tomado{resto, {}, {}, {}};
        else if (r.isEmpty())
            continue;
        else if (l.startsWith(QLatin1String("componente ")))
            r.last().componente = resto;
        else if (l.startsWith(QLatin1String("metodo ")))
            r.last().metodo = resto;
        else if (l.startsWith(QLatin1String("parametro ")))
            r.last().parametros << resto;
    }
    return r;
}

// The module on the fake Integrador's folders.
class PagamentosMFe : public ModuloSat {
protected:
    // The base SetUp comes first, as the rows and the ini file need its database and folder. The
    // ini only has to be there before the test's first ConfiguraSAT, so that the module uses the
    // folders the fake watches.
    void SetUp() override
    {
        ModuloSat::SetUp();
        Parametros();
        Terminal();
        Integrador(f.Entrada(), f.Saida());
    }
    // Starts the fake with its answers, in the order in which the commands will take them. It has
    // to come before the first request.
    void Ligar(const QStringList& roteiro) { ASSERT_TRUE(f.Iniciar(roteiro)); }
    // The diary is read from its start each time, so the counts add up over a whole test.
    QList<Tomado> Pedidos() const { return Tomados(f.Diario()); }
    teste::IntegradorFalso f;
};

} // namespace

TEST(RegrasDoModuloSat, ErroMFeEChaveDeRequisicao)
{
    // Only a text with both "Erro" and "Valor", in that case, is searched, and the content of its
    // first Valor element is the result. Without such an element the result is empty, as in the
    // second case. A text that lacks either word comes back whole, as "<Erro>sem valor</Erro>"
    // does because its "valor" is lower-case.
    const struct {
        const char* xml;
        const char* erro;
    } casos[] = {
        {"<Erro><Codigo>12</Codigo><Valor>Pagamento recusado</Valor><Valor>outro</Valor></Erro>", "Pagamento recusado"},
        {"<Erro><Codigo>12</Codigo></Erro><x>Valor</x>", ""}, // both words, no Valor element
        {"<Erro>sem valor</Erro>", "<Erro>sem valor</Erro>"},
        {"erro e Valor em minúsculas", "erro e Valor em minúsculas"}, // the case of "Erro" matters
        {"Tempo esgotado", "Tempo esgotado"},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(TDMSat::GetErroMFe(QString::fromUtf8(c.xml)), QString::fromUtf8(c.erro));
    }

    const QString a = TDMSat::GerarChaveRequisicao(), b = TDMSat::GerarChaveRequisicao();
    // A UUID of 36 characters with its two braces.
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(a.startsWith(u'{') && a.endsWith(u'}')) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST_F(PagamentosMFe, PagamentoPOSPeloIntegradorOuPeloSat)
{
    // One answer for each request that reaches the Integrador: the first payment, the refused one
    // and the one sent through the SAT. The attempt before Inicializar stops earlier and uses
    // none.
    Ligar({QStringLiteral("retorno <IDPagamento>91</IDPagamento>"),
           QStringLiteral("erro <Codigo>12</Codigo><Valor>Pagamento recusado</Valor>"),
           QStringLiteral("retorno <IDPagamento>92</IDPagamento>")});
    DMSat->ConfiguraSAT(); // a library model: straight to the Integrador
    const QString chave = QStringLiteral("0b7d1c2e-9f3a-4e5b-8c6d-a1b2c3d4e5f6");
    const auto pos = [&] {
        DMSat->EnviarPagamentoPOS(chave, QStringLiteral("7"), QStringLiteral("SER-1"), QStringLiteral("11222333000181"),
                                  Currency::FromDouble(1.5), Currency::FromDouble(10.5), QStringLiteral("3"));
    };
    pos();
    QList<Tomado> t = Pedidos();
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].componente, QStringLiteral("VFP-e"));
    EXPECT_EQ(t[0].metodo, QStringLiteral("EnviarPagamento"));
    ASSERT_EQ(t[0].parametros.size(), 12);
    EXPECT_EQ(t[0].parametros[0], QStringLiteral("chaveAcessoValidador=") + chave);
    // The request key is new at each call, so only its start can be compared, and the full
    // comparison begins at the third parameter.
    EXPECT_TRUE(t[0].parametros[1].startsWith(QStringLiteral("ChaveRequisicao={")));
    EXPECT_EQ(
        t[0].parametros.mid(2),
        QStringList({"Estabelecimento=7", "SerialPos=SER-1", "Cnpj=11222333000181", "IcmsBase=1.50",
                     "ValorTotalVenda=10.50", "HabilitarMultiplosPagamentos=true", "HabilitarControleAntiFraude=false",
                     "CodigoMoeda=BRL", "EmitirCupomNFCE=false", "OrigemPagamento=Caixa 3"}));

    // An error answer is raised with its Valor.
    EXPECT_EQ(Erro(pos), QStringLiteral("Pagamento recusado"));

    // On the MF-e model the request goes through the SAT, inside its command bracket.
    exec(QStringLiteral("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML'"));
    Reler();
    DMSat->ConfiguraSAT();
    // On this model the payment needs an initialised SAT, while on the library model above the
    // same call went through without one.
    EXPECT_EQ(Erro(pos), QStringLiteral("KvSAT não foi inicializado corretamente"));
    Sat().Inicializar();
    pos();
    t = Pedidos();
    // The refused payment counts too: the Integrador took it and then answered with an error.
    ASSERT_EQ(t.size(), 3);
    // The SAT's session number names the file, which shows that the request went out under that
    // session.
    EXPECT_EQ(t[2].arquivo, QStringLiteral("enviarpagamento-%1.xml").arg(Sat().numeroSessao()));
    const QByteArray kvlog = Ler(pasta->caminho() + QStringLiteral("KVLOG.TXT"));
    EXPECT_TRUE(kvlog.contains(" - EnviarPagamento\r\n")) << kvlog.toStdString();
    EXPECT_TRUE(kvlog.contains("<IDPagamento>92</IDPagamento>"));
    EXPECT_FALSE(kvlog.contains(chave.toLatin1()));
    // The command has to be closed after the answer, or the component would still count as
    // waiting.
    EXPECT_FALSE(Sat().AguardandoResposta());
}

TEST_F(PagamentosMFe, StatusDosPagamentosTEF)
{
    Ligar({QStringLiteral("retorno 1")});
    // Of the four rows only 1 and 3 are to be sent: row 2 did not go through TEF and row 4 belongs
    // to sale 56. Row 1 has each column filled and row 3 leaves several null.
    exec(QStringLiteral(
        "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR, FEZ_TEF, CODIGOAUTORIZACAO, BIN, DONOCARTAO, "
        "DATAEXPIRACAO, REDE, PARCELAS, CODIGOPAGAMENTO, VALORPAGAMENTO, ID_FILA, TIPO_TEF, ULTIMOSQUATRODIGITOS) "
        "values "
        "(1, 55, 'C', 80, 'S', 'AUT1', '411111', 'MARIA S', '12/29', 'CIELO', 3, 'PG1', 80, '501', 'C', '1234')"));
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR, FEZ_TEF, CODIGOAUTORIZACAO) "
                        "values (2, 55, 'D', 20, 'N', 'NAO-VAI')"));
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR, FEZ_TEF, CODIGOAUTORIZACAO, "
                        "REDE, VALORPAGAMENTO, TIPO_TEF, ULTIMOSQUATRODIGITOS) values "
                        "(3, 55, 'D', 15.5, 'S', 'AUT3', 'REDE', 15.5, 'D', '0042')"));
    exec(QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR, FEZ_TEF, CODIGOAUTORIZACAO) "
                        "values (4, 56, 'C', 9, 'S', 'OUTRA-VENDA')"));
    DMSat->ConfiguraSAT();
    DMSat->EnviarPagamentoTEF(55);
    const QList<Tomado> t = Pedidos();
    ASSERT_EQ(t.size(), 2);
    // For these payments the validator key is the company's CODIGO_VINCULACAO, as Parametros
    // stored it.
    const QString chave = QStringLiteral("chaveAcessoValidador=ASSINATURA-AC-77");
    EXPECT_EQ(t[0].metodo, QStringLiteral("EnviarStatusPagamento"));
    EXPECT_EQ(t[0].parametros,
              QStringList({chave, "CodigoAutorizacao=AUT1", "Bin=411111", "DonoCartao=MARIA S", "DataExpiracao=12/29",
                           "InstituicaoFinanceira=CIELO", "Parcelas=3", "CodigoPagamento=PG1", "ValorPagamento=80.00",
                           "idFila=501", "Tipo=C", "UltimosQuatroDigitos=1234"}));
    // Null texts go out empty and null numbers as 0. The last four digits are sent as a number, so
    // '0042' arrives as 42.
    EXPECT_EQ(t[1].parametros, QStringList({chave, "CodigoAutorizacao=AUT3",
                                            "Bin=", "DonoCartao=", "DataExpiracao=", "InstituicaoFinanceira=REDE",
                                            "Parcelas=0", "CodigoPagamento=", "ValorPagamento=15.50", "idFila=0",
                                            "Tipo=D", "UltimosQuatroDigitos=42"}));

    // A row that cannot be read stops the loop with its own words, not an empty text.
    exec(QStringLiteral("update VENDAS_FPG set ID_FILA = 'fila-x' where CODIGO = 3"));
    // ID_FILA is sent as a number and 'fila-x' is none, so row 3 fails while it is being read,
    // before its request is written.
    const QString erro = Erro([] { DMSat->EnviarPagamentoTEF(55); });
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(Pedidos().size(), 3); // the first row went before the second failed
}

TEST_F(PagamentosMFe, PagamentoDeTeste)
{
    Ligar({QStringLiteral("retorno <IDPagamento>93</IDPagamento><StatusPagamento>ok</StatusPagamento>")});
    QString proposto, titulo, texto;
    // The value comes in as the module's proposal and goes out as the operator's answer; true
    // means it was confirmed. The proposal is kept for the check below and then replaced, so the
    // request must carry POS-77.
    LigacoesSat().PedirTexto = [&](const QString& t, const QString& pergunta, QString& valor) {
        EXPECT_EQ(t, QStringLiteral("SerialPOS"));
        EXPECT_EQ(pergunta, QStringLiteral("Informe o Serial do POS"));
        proposto = valor;
        valor = QStringLiteral("POS-77");
        return true;
    };
    LigacoesSat().MostrarAviso = [&](const QString& t, const QString& x) { titulo = t, texto = x; };
    DMSat->ConfiguraSAT();
    DMSat->EnviaPagamentoTeste(QStringLiteral("11222333000181"), Currency::FromDouble(2), Currency::FromDouble(10.5));

    static const QRegularExpression serial(QStringLiteral("^Kv-[A-Y]{8}$"));
    // The proposed serial is random, so only its shape is checked: "Kv-" and eight capitals from A
    // to Y.
    EXPECT_TRUE(serial.match(proposto).hasMatch()) << proposto.toStdString();
    const QList<Tomado> t = Pedidos();
    ASSERT_EQ(t.size(), 1);
    // Both keys are fixed in the test payment, so the whole list can be compared here, unlike in
    // the POS payment. The total goes out as "10,5", with a comma and no padding, while the ICMS
    // base is "2.00".
    EXPECT_EQ(
        t[0].parametros,
        QStringList({QStringLiteral("chaveAcessoValidador=") + QLatin1String(ChaveValidadorTestePadrao),
                     QStringLiteral("ChaveRequisicao=") + QLatin1String(ChaveRequisicaoTeste), "Estabelecimento=1",
                     "SerialPos=POS-77", "Cnpj=11222333000181", "IcmsBase=2.00", "ValorTotalVenda=10,5",
                     "HabilitarMultiplosPagamentos=true", "HabilitarControleAntiFraude=false", "CodigoMoeda=BRL",
                     "EmitirCupomNFCE=false", "OrigemPagamento=Mesa 1234"}));
    EXPECT_EQ(titulo, QStringLiteral("Atenção"));
    EXPECT_TRUE(texto.contains(QStringLiteral("<IDPagamento>93</IDPagamento>"))) << texto.toStdString();

    // Given up at the prompt: nothing is sent.
    LigacoesSat().PedirTexto = [](const QString&, const QString&, QString&) { return false; };
    // The diary still has the one request from before, so giving up at the prompt ended the call
    // before anything was written.
    DMSat->EnviaPagamentoTeste(QStringLiteral("1"), {}, {});
    EXPECT_EQ(Pedidos().size(), 1);
}
