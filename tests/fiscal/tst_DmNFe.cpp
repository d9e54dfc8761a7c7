// The fiscal data module on an embedded database: the company's row configures the engine,
// and the terminal's row the receipt printer, whose receipt lands on a FILE port.

#include "BancoDeTeste.h"
#include "ModuloDeTeste.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "fiscal/uCertificadoLocal.h"
#include "fiscal/uDANFCeDoModulo.h"
#include "fiscal/uDmNFe.h"
#include "nfe/services/KvNFe.h"
#include "printing/danfe/KvNFeDANFCeRL.h"
#include "printing/danfe/KvNFeDANFeRL.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

// Runs the real data module and the fiscal module on a database of its own. The tests write rows
// through a second, direct connection and then call dmNFe, which has to pick them up; where a
// query of Dados is already open, the test refreshes or reopens it first.
class ModuloFiscal : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // The CONFIG and company rows go in before the data module opens the database, and the
        // company query is open before CriarDmNFe runs.
        exec(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        teste::InserirEmpresa(direto, 1, QStringLiteral("Mercadinho"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        // A fatal failure here ends SetUp, and the test body is then not run on a module that
        // wants to close the program.
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        auto& e = Dados->qryEmpresa();
        if (!e.ativo())
            e.abrir();
        CriarDmNFe();
    }
    // Undoes SetUp backwards: the fiscal module goes while Dados is still there, the global is
    // cleared before its object is destroyed, and both connections are gone before the database
    // and its folder.
    void TearDown() override
    {
        LiberarDmNFe();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    nfe::TKvNFe& Kv() { return dmNFe->KvNFe(); }
    // Inserts the one parameter row of company 1. The column list starts with a comma and the
    // value list follows it in the same order; two empty texts leave a row with only company and
    // state. Later changes are made with an update.
    void Parametros(const QString& colunas, const QString& valores)
    {
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, UF%1) values (1, 'SP'%2)").arg(colunas, valores));
    }
    // Joins the text of each readable file under the system folder, subfolders included, so a
    // search does not depend on the name or place of a log. A file that cannot be opened is
    // skipped.
    QString TodoOLog() const
    {
        QString tudo;
        QDirIterator it(pasta->caminho(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                tudo += QString::fromUtf8(f.readAll());
        }
        return tudo;
    }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
};

} // namespace

TEST_F(ModuloFiscal, SemParametrosRecusaEGuardaOsAjustes)
{
    // An unusual value set by hand: finding it again after the refusal shows that the call failed
    // before touching the settings.
    Kv().Configuracoes().WebServices().AguardarConsultaRet = 1234;
    try {
        dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // does not take it for the expected refusal.
        FAIL() << "configurou sem VENDAS_PARAMETROS";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Configure os parâmetros para emissão do NFe/NFCe!"));
    }
    EXPECT_EQ(Kv().Configuracoes().WebServices().AguardarConsultaRet, 1234u);
}

TEST_F(ModuloFiscal, AmbienteEsperaEPastas)
{
    struct Caso {
        const char* ambiente;
        const char* aguardar;
        TKvTipoAmbiente tipo;
        std::uint32_t ms;
    };
    // AGUARDAR is taken as seconds when small and as milliseconds from 1000 on: 5 gives 5000, 999
    // gives 999000, but 1000 stays 1000. The order of the rows matters, because the null row
    // expects the 999000 left by the row before it. For AMBIENTE, 1 is homologation, while 0, 2
    // and null give production.
    const Caso casos[] = {
        {"1", "5", TKvTipoAmbiente::taHomologacao, 5000},
        {"0", "1000", TKvTipoAmbiente::taProducao, 1000},
        {"2", "999", TKvTipoAmbiente::taProducao, 999000},
        {"null", "null", TKvTipoAmbiente::taProducao, 999000}, // blank keeps the last value
    };
    // Each folder column gets a different path, so the checks below can tell which one was chosen.
    // PATHNFE is null and FORMATOALERTA an empty text, to cover both kinds of empty column.
    Parametros(QStringLiteral(", PATHCAN, PATHEVENTO, PATHCCE_NFE, PATHEVENTO_NFE, PATHNFE, FORMATOALERTA, TIPO_EMISSAO, "
                              "CRYPTLIB, HTTPLIB, XMLSIGN"),
               QStringLiteral(", '/f/NFCe/Can', '/f/NFCe/Ev', '/f/NFe/CCe', '/f/NFe/Ev', null, '', 0, 1, 3, 4"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ambiente);
        // The values go in without quotes, so the text "null" of the last row becomes a real SQL
        // null.
        exec(QStringLiteral("update VENDAS_PARAMETROS set AMBIENTE = %1, AGUARDAR = %2").arg(c.ambiente, c.aguardar));
        // The row is changed between the calls and each call has to show the new values, so the
        // parameters are read again every time and not kept from the first.
        dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), QStringLiteral("CCE"));
        EXPECT_EQ(Kv().Configuracoes().WebServices().Ambiente, c.tipo);
        EXPECT_EQ(Kv().Configuracoes().WebServices().AguardarConsultaRet, c.ms);
    }
    auto& arq = Kv().Configuracoes().Arquivos();
    // For the NFC-e the event CCE ends in the folder of PATHCAN. For the NF-e the same event,
    // written in lower case, picks PATHCCE_NFE, and INUTILIZACAO picks PATHEVENTO_NFE: the
    // document and the event decide together, and the case of the event does not count.
    EXPECT_EQ(arq.PathEvento, QStringLiteral("/f/NFCe/Can"));
    // an empty column keeps the engine's default, never the root
    EXPECT_TRUE(arq.PathNFe.isEmpty());
    EXPECT_FALSE(arq.GetPathNFe({}, QStringLiteral("12345678000195")).startsWith(QStringLiteral("/12345678000195")));
    EXPECT_EQ(Kv().Configuracoes().Geral().FormatoAlerta(), QString::fromLatin1(TGeralConf::FormatoAlertaPadrao));
    EXPECT_EQ(Kv().Configuracoes().Geral().ModeloDF(), nfe::TModeloDF::moNFCe);

    dmNFe->ConfiguraNFe(QStringLiteral("NFe"), QStringLiteral("cce"));
    // arq is a reference into the engine's settings, so it shows the new folder without being
    // fetched again.
    EXPECT_EQ(arq.PathEvento, QStringLiteral("/f/NFe/CCe"));
    dmNFe->ConfiguraNFe(QStringLiteral("NFe"), QStringLiteral("INUTILIZACAO"));
    EXPECT_EQ(arq.PathEvento, QStringLiteral("/f/NFe/Ev"));
    EXPECT_EQ(Kv().Configuracoes().Geral().ModeloDF(), nfe::TModeloDF::moNFe);

    // the configured engine finds the shipped NFC-e endpoint of its state
    dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
    EXPECT_EQ(Kv().Configuracoes().WebServices().ResourceName, QStringLiteral("REViVEzUdoveviz"));
    // 35 is the code of SP, the state that Parametros writes into the row.
    EXPECT_FALSE(Kv().GetURLConsultaNFCe(35, TKvTipoAmbiente::taProducao, nfe::TVersaoDF::ve400).isEmpty());
}

TEST_F(ModuloFiscal, TLSNuncaAbaixoDe12ESegredosForaDoLog)
{
    // SSL_TIPO 1 stands for a protocol below TLS 1.2. The three secrets are texts found nowhere
    // else, so a hit in the log can only come from them. The certificate path does not exist, and
    // the configuration still has to go through.
    Parametros(QStringLiteral(", SSL_TIPO, TIPO_EMISSAO, CRYPTLIB, HTTPLIB, XMLSIGN, SENHACERTIFICADO, PROXY_HOST, "
                              "PROXY_PORTA, PROXY_SENHA, TOKEN, IDTOKEN, CAMINHO_CERTIFICADO"),
               QStringLiteral(", 1, 0, 1, 3, 4, 'SenhaPfx#91', '127.0.0.1', '3128', 'SenhaProxy#72', 'CscSecreto#53', "
                              "'1', '/nao/existe/loja.pfx'"));
    dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
    // The second call is there for the count below: the warning about SSL_TIPO has to be written
    // once, not at each configuration.
    dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
    EXPECT_EQ(Kv().Configuracoes().WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(Kv().SSLRef().SSLType(), TSSLType::LT_TLSv1_2);
    // The proxy password and the CSC did reach the engine, so their absence from the log is not
    // due to their never having been read.
    EXPECT_EQ(Kv().Configuracoes().WebServices().ProxyPass(), QStringLiteral("SenhaProxy#72"));
    EXPECT_EQ(Kv().Configuracoes().Geral().CSC(), QStringLiteral("CscSecreto#53"));
    const QString log = TodoOLog();
    EXPECT_EQ(log.count(QStringLiteral("SSL_TIPO abaixo de TLS 1.2")), 1) << log.toStdString();
    for (const char* segredo : {"SenhaPfx#91", "SenhaProxy#72", "CscSecreto#53"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(segredo))) << segredo;
}

TEST_F(ModuloFiscal, ImpressoraDeBobinaEmArquivo)
{
    Parametros({}, {});
    QTemporaryDir saidas(QDir::tempPath() + QStringLiteral("/kv-XXXXXX"));
    // The capitals in the folder and file names show whether the port text is changed to one case
    // on its way to the printer.
    const QString arquivo = saidas.path() + QStringLiteral("/Caixa/Cupom.prn");
    ASSERT_TRUE(QDir().mkpath(saidas.path() + QStringLiteral("/Caixa")));
    exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, MODELO, PORTA, COLUNAS, "
                        "PAGINA_CODIGO, QRCODE_LATERAL) values ('%1', 1, '2', 'ELGIN', '%2', '48', null, 'S')")
             .arg(TDados::Getcomputer(), QStringLiteral("FILE:") + arquivo));
    auto& t = Dados->qryTerminal();
    // The terminal is looked up by the computer's name, so the inserted row and the parameter both
    // take it from Getcomputer().
    t.param(QStringLiteral("nome"), TDados::Getcomputer());
    t.abrir();
    dmNFe->ImpressoraBobina(QStringLiteral("NFCe"));
    TKvPosPrinter& p = dmNFe->KvPosPrinter1();
    EXPECT_EQ(p.Porta(), QStringLiteral("FILE:") + arquivo); // the case of the path kept
    // The model ELGIN is driven with the Epson ESC/POS commands, and the null code page of the row
    // becomes pcNone.
    EXPECT_EQ(p.Modelo(), ppEscPosEpson);
    EXPECT_EQ(p.PaginaDeCodigo(), pcNone);
    EXPECT_EQ(p.ColunasFonteNormal(), 48);
    EXPECT_TRUE(dmNFe->KvNFeDANFeESCPOS1().ImprimeQRCodeLateral);
    EXPECT_EQ(Kv().DANFE(), &dmNFe->KvNFeDANFeESCPOS1());
    dmNFe->KvNFeDANFeESCPOS1().ImprimirRelatorio({QStringLiteral("Teste")});
    EXPECT_TRUE(QFile::exists(arquivo));
    // Ctrl+A of the sale screen: the drawer pulse reaches the same port
    QFile(arquivo).resize(0);
    dmNFe->AbrirGaveta();
    QFile saida(arquivo);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    // ESC p is the ESC/POS command for the drawer pulse. The file was emptied just before, so the
    // two bytes cannot be left over from the report printed above.
    EXPECT_TRUE(saida.readAll().contains(QByteArray("\x1Bp", 2))) << "sem o pulso da gaveta";

    // the NFC-e printer by the terminal's printer type
    struct Caso {
        const char* tipo;
        const TKvDFeDANFeReport* danfe;
    };
    // An empty printer type is treated like "2" and gives the ESC/POS receipt.
    const Caso casos[] = {{"1", &dmNFe->KvNFeDANFCeFortesA41()},
                          {"3", &dmNFe->DANFCeFortesBobina()},
                          {"2", &dmNFe->KvNFeDANFeESCPOS1()},
                          {"", &dmNFe->KvNFeDANFeESCPOS1()}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        exec(QStringLiteral("update VENDAS_TERMINAIS set TIPOIMPRESSORA = '%1'").arg(QString::fromLatin1(c.tipo)));
        // The update went through the direct connection, so the open query still holds the old row
        // until it is refreshed.
        t.atualizar();
        dmNFe->ImpressoraDoTerminal(QStringLiteral("NFCe"));
        EXPECT_EQ(Kv().DANFE(), c.danfe);
    }
}

// The drawn DANFCE of both papers: the module's fixed settings, then the terminal's printer
// and preview, the PDF folder, the credit line and the logo only while its file is there.
TEST_F(ModuloFiscal, DANFCeDesenhadaA4EBobinaGrafica)
{
    QTemporaryDir arquivos(QDir::tempPath() + QStringLiteral("/kv-XXXXXX"));
    const QString logo = arquivos.path() + QStringLiteral("/logo.png");
    QImage imagem(40, 20, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    ASSERT_TRUE(imagem.save(logo));
    Parametros(QStringLiteral(", PATHPDF, PATHPDF_NFE, LOGOMARCA"),
               QStringLiteral(", '%1/pdf', '%1/pdf-nfe', '%2'").arg(arquivos.path(), logo));
    exec(QStringLiteral("update CONFIG set FONE1 = '1133334444', SITE = 'www.kalvo.com.br'"));
    // The parameter query was opened before the update of CONFIG; closing and opening it brings in
    // the phone and the site.
    Dados->qryParametro().fechar();
    Dados->qryParametro().abrir();
    exec(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, TIPOIMPRESSORA, IMPRESSORA_FORTESREPORT, "
                        "IMPRIME_PREVIEW) values ('%1', 1, '1', 'Laser', 'S')")
             .arg(TDados::Getcomputer()));
    auto& t = Dados->qryTerminal();
    t.param(QStringLiteral("nome"), TDados::Getcomputer());
    t.abrir();
    dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});

    TKvNFeDANFCeRLA4& a4 = dmNFe->KvNFeDANFCeFortesA41();
    TKvNFeDANFCeRLBobina& bobina = dmNFe->DANFCeFortesBobina();
    // The fixed settings are checked before any printer method is called, so they cannot depend on
    // the terminal's row. The two papers keep different margins: 0.7 on all sides of the A4, 5 and
    // 4 on the roll.
    for (double m : {a4.MargemSuperior, a4.MargemInferior, a4.MargemEsquerda, a4.MargemDireita})
        EXPECT_EQ(m, 0.7);
    EXPECT_TRUE(a4.ImprimeEmUmaLinha());
    EXPECT_EQ(bobina.MargemSuperior, 5);
    EXPECT_EQ(bobina.MargemInferior, 5);
    EXPECT_EQ(bobina.MargemEsquerda, 4);
    EXPECT_EQ(bobina.MargemDireita, 4);
    EXPECT_TRUE(bobina.ImprimeEmDuasLinhas());
    EXPECT_TRUE(bobina.ImprimeNomeFantasia);
    EXPECT_EQ(bobina.FonteDosItens, QStringLiteral("Lucida Console"));
    EXPECT_EQ(bobina.TamanhoDaFonteDosItens, 9);

    struct Caso {
        const char* impressora;
        const char* previa;
        bool mostra;
    };
    // The preview is shown for "S" in either case and not for "N" or an empty column. The
    // printer's name is passed on as it stands, also when empty.
    const Caso casos[] = {{"Laser", "S", true}, {"Laser", "s", true}, {"", "N", false}, {"Cozinha", "", false}};
    // Both papers run through the same cases by their common base class; the comparison with &a4
    // below picks the method that belongs to the paper.
    for (TKvNFeDANFCeRL* r : {static_cast<TKvNFeDANFCeRL*>(&a4), static_cast<TKvNFeDANFCeRL*>(&bobina)})
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.impressora);
            SCOPED_TRACE(c.previa);
            exec(QStringLiteral("update VENDAS_TERMINAIS set IMPRESSORA_FORTESREPORT = '%1', IMPRIME_PREVIEW = '%2'")
                     .arg(QString::fromLatin1(c.impressora), QString::fromLatin1(c.previa)));
            t.atualizar();
            if (r == &a4)
                dmNFe->ImpressoraA4NFCe(QStringLiteral("NFCe"));
            else
                dmNFe->ImpressoraGraficoNFCe(QStringLiteral("NFCe"));
            EXPECT_EQ(Kv().DANFE(), r);
            EXPECT_EQ(r->Impressora, QString::fromLatin1(c.impressora));
            EXPECT_EQ(r->MostraPreview, c.mostra);
            // Both PDF columns are filled with different folders, so this shows that the NFC-e
            // takes PATHPDF, and that a closing slash is added.
            EXPECT_EQ(r->PathPDF(), arquivos.path() + QStringLiteral("/pdf/"));
            // The title stored by SetUp and the phone set above, joined by a bar.
            EXPECT_EQ(r->Sistema, QStringLiteral("Kalvo | 1133334444"));
            EXPECT_EQ(r->Site, QStringLiteral("www.kalvo.com.br"));
            EXPECT_EQ(r->Logo, logo);
            EXPECT_TRUE(r->ImprimeQRCodeLateral);
            EXPECT_TRUE(r->ImprimeLogoLateral);
        }
    ASSERT_TRUE(QFile::remove(logo));
    // The logo is decided again at each call: the same path is still in the row, but with the file
    // gone the report is left without a logo and not with the earlier one.
    dmNFe->ImpressoraGraficoNFCe(QStringLiteral("NFCe"));
    EXPECT_TRUE(bobina.Logo.isEmpty());
}

// The A4 DANFE of the NF-e with the module's fixed settings, its PDF folder, the credit line
// and site, and the company's logo only while its file is there.
TEST_F(ModuloFiscal, ImpressoraA4DaNFe)
{
    QTemporaryDir arquivos(QDir::tempPath() + QStringLiteral("/kv-XXXXXX"));
    const QString logo = arquivos.path() + QStringLiteral("/logo.png");
    QImage imagem(40, 20, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    ASSERT_TRUE(imagem.save(logo));
    Parametros(QStringLiteral(", PATHPDF, PATHPDF_NFE, LOGOMARCA"),
               QStringLiteral(", '%1/pdf', '%1/pdf-nfe', '%2'").arg(arquivos.path(), logo));
    exec(QStringLiteral("update CONFIG set FONE1 = '1133334444', SITE = 'www.kalvo.com.br'"));
    Dados->qryParametro().fechar();
    Dados->qryParametro().abrir();
    dmNFe->ConfiguraNFe(QStringLiteral("NFe"), {});
    dmNFe->ImpressoraA4NFe(QStringLiteral("NFe"));
    TKvNFeDANFeRL& a4 = dmNFe->KvNFeDANFeRL1();
    EXPECT_EQ(Kv().DANFE(), &a4);
    // For the NF-e the folder comes from PATHPDF_NFE, although PATHPDF is filled too.
    EXPECT_EQ(a4.PathPDF(), arquivos.path() + QStringLiteral("/pdf-nfe/"));
    EXPECT_EQ(a4.Sistema, QStringLiteral("Kalvo | 1133334444"));
    EXPECT_EQ(a4.Site, QStringLiteral("www.kalvo.com.br"));
    EXPECT_EQ(a4.Logo, logo);
    for (double margem : {a4.MargemSuperior, a4.MargemInferior, a4.MargemEsquerda, a4.MargemDireita})
        EXPECT_EQ(margem, 5);
    EXPECT_EQ(a4.CasasDecimais.Formato, TDetFormato::tdetMascara);
    EXPECT_EQ(a4.FormatarQuantidade(1234.5, true), QStringLiteral("1.234,50"));
    // 2.125 has an exact binary value and lies right between two cents, so 2,13 shows that a tie
    // is rounded up; rounding to the even digit would give 2,12.
    EXPECT_EQ(a4.FormatarValorUnitario(2.125), QStringLiteral("2,13"));
    EXPECT_EQ(a4.FormatarAliquota(18), QStringLiteral("18,00"));

    ASSERT_TRUE(QFile::remove(logo));
    dmNFe->ImpressoraA4NFe(QStringLiteral("NFe"));
    EXPECT_TRUE(a4.Logo.isEmpty());
}

TEST_F(ModuloFiscal, CertificadoNaRedeNaCopiaELeitorDaSentinela)
{
    auto* modo = new teste::ModoLocalFalso;
    // Set through the raw pointer while the type is still known; the shared pointer owns the
    // object from the next line on.
    modo->naCopia = true;
    std::shared_ptr<IModoLocalDados> dono(modo);
    // The data module of SetUp is replaced by one with a local mode. The global is cleared before
    // the object goes, and dmNFe stays alive meanwhile, so it is not called again until Dados
    // points to the new module.
    Dados = nullptr;
    dados.reset();
    TGanchosDados g;
    g.Dialogos = dialogos.ganchos();
    g.TemInternet = [] { return true; };
    g.Encerrar = [] {};
    g.ModoLocal = dono;
    // The settings name the same database file, so the company inserted by SetUp is still there
    // for the new module.
    pasta->gravarBancoIni(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco->caminho()));
    dados = std::make_unique<TDados>(g);
    Dados = dados.get();
    dados->DataModuleCreate();
    dados->idEmpresa = 1;
    Dados->qryEmpresa().abrir();
    Parametros(QStringLiteral(", CRYPTLIB, HTTPLIB, XMLSIGN, TIPO_EMISSAO, CAMINHO_CERTIFICADO"),
               QStringLiteral(", 1, 3, 4, 0, '//servidor/certificados/loja.pfx'"));
    dmNFe->ConfiguraNFe(QStringLiteral("NFCe"), {});
    EXPECT_TRUE(TodoOLog().contains(QStringLiteral("certificado na rede sem o servidor")));
    // The missing server is only logged: the configured path stays in the settings and is not
    // emptied or replaced.
    EXPECT_EQ(Kv().Configuracoes().Certificados().ArquivoPFX(), QStringLiteral("//servidor/certificados/loja.pfx"));

    // nothing loaded: the decision speaks, and a PFX file is no answer for the watchdog
    QDateTime vence;
    QString origem;
    EXPECT_FALSE(LeitorCertificadoSentinela(vence, origem));
    EXPECT_FALSE(vence.isValid());
}

TEST_F(ModuloFiscal, TextosDoStatus)
{
    std::vector<QString> mostrados;
    int escondidos = 0;
    LigacoesNFe().MostrarEspera = [&](const QString& t) { mostrados.push_back(t); };
    LigacoesNFe().EsconderEspera = [&] { ++escondidos; };
    Kv().SetStatus(nfe::TStatusKvNFe::stNFeStatusServico);
    Kv().SetStatus(nfe::TStatusKvNFe::stDistDFeInt); // no text: only the message loop
    Kv().SetStatus(nfe::TStatusKvNFe::stIdle);
    // The callbacks hold references to local variables of this test, so they are taken out before
    // those go out of scope and before TearDown releases the module.
    LigacoesNFe() = {};
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(mostrados[0], QStringLiteral("Verificando Status do servico..."));
    EXPECT_EQ(escondidos, 1);
    EXPECT_EQ(TdmNFe::StrToPaginaCodigo(QStringLiteral("pc850")), 2);
}
