#include "CFeTeste.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeCanc.h"
#include "sat/comp/KvSAT.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::cfe::teste::ChaveAutorizado;
using kalvo::cfe::teste::LerAmostra;

namespace {

QString Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EKvSATErro& e) {
        return e.mensagem();
    }
    return {};
}

// A component on the fake library, its commands answered by handlers unless a test says otherwise.
class ComponenteSAT : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        diario = pasta.filePath(QStringLiteral("diario.txt"));
        qputenv("KALVO_SAT_DIARIO", QFile::encodeName(diario));
        qputenv("KALVO_SAT_ROTEIRO", QFile::encodeName(pasta.filePath(QStringLiteral("roteiro.txt"))));
        sat.SetModelo(TKvSATModelo::satDinamico_cdecl);
        sat.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
        sat.OnGetcodigoDeAtivacao = [](QByteArray& c) { c = "SEGREDO123"; };
        sat.OnGravarLog = [this](const QString& l, bool& tratado) {
            log << l;
            tratado = true;
        };
        sat.Config.infCFe_versaoDadosEnt = 0.08;
        sat.Inicializar();
        log.clear();
    }
    void TearDown() override
    {
        qunsetenv("KALVO_SAT_DIARIO");
        qunsetenv("KALVO_SAT_ROTEIRO");
    }
    QByteArray Diario()
    {
        QFile f(diario);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Responder(const QString& resposta)
    {
        sat.OnEnviarDadosVenda = [resposta](const QString&, QString& r) { r = resposta; };
    }
    static QString Venda6000(int sessao, const QByteArray& xml)
    {
        return QStringLiteral("%1|06000|0000|Emitido com sucesso + conteúdo notas.|||%2|20260310101112|%3|1.00||sig")
            .arg(sessao)
            .arg(QString::fromLatin1(xml.toBase64()), ChaveAutorizado);
    }

    QTemporaryDir pasta;
    QString diario;
    TKvSAT sat;
    QStringList log;
};

TEST(KvSAT, NomeDLL)
{
    struct Caso { const char* antes; const char* escrito; const char* esperado; };
    const Caso casos[] = {
        {nullptr, "  /opt/sat/  ", "/opt/sat/libsat.so"},
        {nullptr, "/opt/sat/libbema.so", "/opt/sat/libbema.so"},
        {"/opt/x.so", "", "libsat.so"},
        {nullptr, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escrito);
        TKvSAT sat;
        if (c.antes) sat.SetNomeDLL(QString::fromLatin1(c.antes));
        sat.SetNomeDLL(QString::fromLatin1(c.escrito));
        EXPECT_EQ(sat.NomeDLL(), QString::fromLatin1(c.esperado));
    }
}

TEST(KvSAT, ModeloEInicializacao)
{
    TKvSAT sat;
    EXPECT_EQ(Erro([&] { sat.Inicializar(); }), QStringLiteral("Modelo de SAT não definido"));
    EXPECT_EQ(Erro([&] { sat.ConsultarSAT(); }), QStringLiteral("KvSAT não foi inicializado corretamente"));
    EXPECT_EQ(Erro([&] { sat.SetModelo(TKvSATModelo::mfe_Integrador_XML); }),
              QStringLiteral("Componente KvIntegrador não atribuido a KvSAT"));
    sat.SetModelo(TKvSATModelo::satDinamico_stdcall);
    EXPECT_EQ(sat.ModeloStr(), QStringLiteral("Emulador_SAT_Dinamico"));
    sat.SetNomeDLL(QStringLiteral("/nao/ha/libsat.so"));
    EXPECT_EQ(Erro([&] { sat.Inicializar(); }), QStringLiteral("Arquivo não encontrado: /nao/ha/libsat.so"));
    EXPECT_FALSE(sat.Inicializado());
    sat.SetNomeDLL(qEnvironmentVariable("KALVO_SAT_FALSO"));
    sat.Inicializar();
    EXPECT_TRUE(sat.Inicializado());
    sat.SetModelo(TKvSATModelo::satDinamico_stdcall); // unchanged: allowed
    EXPECT_EQ(Erro([&] { sat.SetModelo(TKvSATModelo::satDinamico_cdecl); }),
              QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
    sat.DesInicializar();
    EXPECT_FALSE(sat.SAT().BibliotecaCarregada());
}

TEST_F(ComponenteSAT, VendaAutorizadaPeloEvento)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 0; };
    Responder(Venda6000(0, LerAmostra("cfe_autorizado_008.xml")));
    const QString texto = sat.EnviarDadosVenda("<CFe><infCFe/></CFe>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(sat.numeroSessao(), 0);
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(sat.RespostaComando(), texto);
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("NumeroSessao: 0 - Comando: EnviarDadosVenda( <CFe><infCFe/></CFe> )"));
    EXPECT_EQ(log[1], QStringLiteral("  Inicio do Envio"));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("  Tempo de Processamento: "))) << log[2].toStdString();
    EXPECT_EQ(log[3], QStringLiteral("NumeroSessao: 0 - Resposta:") + texto);
    EXPECT_TRUE(Diario().isEmpty());
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(ComponenteSAT, PreparacaoUtf8)
{
    struct Caso { QByteArray entrada, esperado; };
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const Caso casos[] = {
        {"<CFe/>", decl + "<CFe/>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><CFe/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?><CFe/>"},
        {"<?xml version=\"1.0\"?><CFe>ção</CFe>", decl + "<CFe>ção</CFe>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        QString recebido;
        sat.OnEnviarDadosVenda = [&](const QString& dados, QString& r) {
            recebido = dados;
            r = QStringLiteral("1|06001|1000|Rejeitado|0|");
        };
        sat.EnviarDadosVenda(c.entrada);
        EXPECT_EQ(recebido.toUtf8(), c.esperado);
    }
}

TEST_F(ComponenteSAT, Recusas)
{
    bool sorteou = false;
    sat.OnGetNumeroSessao = [&](int&) { sorteou = true; };
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("   "); }), QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    EXPECT_FALSE(sorteou);
    sat.OnGetNumeroSessao = [](int& n) { n = 77; };
    QString ocupado;
    sat.OnEnviarDadosVenda = [&](const QString&, QString& r) {
        ocupado = Erro([&] { sat.ConsultarSAT(); });
        r = QStringLiteral("77|06001|1000|x|0|");
    };
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(ocupado, QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão 77"));
}

TEST_F(ComponenteSAT, VendaSemCFeLegivel)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 5; };
    for (const QString resposta : {QStringLiteral("5|06000|0000|ok|0|"), QStringLiteral("5|06000|0000|ok|||!!!nao-base64")}) {
        SCOPED_TRACE(resposta.toStdString());
        Responder(resposta);
        EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }),
                  QStringLiteral("O SAT autorizou a venda (sessão 5), mas a resposta não trouxe o CF-e."));
        EXPECT_EQ(sat.RespostaComando(), resposta);
        EXPECT_TRUE(log.contains(QStringLiteral("NumeroSessao: 5 - Resposta:") + resposta));
    }
}

TEST_F(ComponenteSAT, IdForaDaChaveNaoGravaArquivo)
{
    QByteArray xml = LerAmostra("cfe_autorizado_008.xml");
    xml.replace("Id=\"CFe" + ChaveAutorizado.toLatin1() + "\"", "Id=\"CFe../../fora\"");
    sat.ConfigArquivos().SalvarCFe = true;
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("vendas")));
    sat.OnGetNumeroSessao = [](int& n) { n = 9; };
    Responder(Venda6000(9, xml));
    sat.EnviarDadosVenda("<CFe/>");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_FALSE(sat.CFe().infCFe.ID.isEmpty());
    QDirIterator it(pasta.path(), {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(QStringLiteral("não gravado")); }));
}

TEST_F(ComponenteSAT, VerificacaoDaSessao)
{
    struct Caso {
        const char* nome;
        bool validar;
        QStringList respostas; // the sale's answer, then the chased session's
        const char* erro;
        const char* linha;
    };
    const Caso casos[] = {
        {"divergente so registrada", false, {QStringLiteral("8|06001|1000|x|0|")}, "",
         "   ERRO: Sessao retornada pelo SAT [8], diferente da enviada [10]."},
        {"perseguida e recuperada", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("10|06001|1000|x|0|")}, "",
         "   Sessao [10] recuperada com sucesso"},
        {"tentativas esgotadas", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("8|06001|1000|x|0|")},
         "ERRO: Sessao retornada pelo SAT [8], diferente da enviada [11].", "   Consultando Sessao [10], tentativa: 1"},
        {"sessao perseguida sem resposta", true, {QStringLiteral("8|06001|1000|x|0|"), QStringLiteral("11|11003|x")},
         "ERRO: SAT nao respondeu a sessao [10]", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        log.clear();
        sat.ValidarNumeroSessaoResposta = c.validar;
        int proxima = 10;
        sat.OnGetNumeroSessao = [&](int& n) { n = proxima++; };
        Responder(c.respostas[0]);
        sat.OnConsultarNumeroSessao = [&](const QString& n, QString& r) {
            EXPECT_EQ(n, QStringLiteral("10"));
            r = c.respostas.value(1);
        };
        EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda("<CFe/>"); }), QString::fromLatin1(c.erro));
        if (*c.linha) EXPECT_TRUE(log.contains(QString::fromLatin1(c.linha))) << log.join(u'\n').toStdString();
        EXPECT_FALSE(sat.AguardandoResposta());
    }
}

TEST_F(ComponenteSAT, MensagemSEFAZ)
{
    std::vector<std::pair<int, QString>> vistas;
    sat.OnMensagemSEFAZ = [&](int cod, const QString& m) { vistas.emplace_back(cod, m); };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    sat.OnConsultarSAT = [](QString& r) { r = QStringLiteral("3|08000|0000|SAT em operação|0|"); };
    sat.ConsultarSAT();
    sat.OnConsultarSAT = [](QString& r) { r = QStringLiteral("3|08000|0000|SAT em operação|12|Aviso"); };
    sat.ConsultarSAT();
    ASSERT_EQ(vistas.size(), 1u);
    EXPECT_EQ(vistas[0], std::make_pair(12, QStringLiteral("Aviso")));
}

TEST_F(ComponenteSAT, VendaNaBibliotecaFalsa)
{
    QFile roteiro(pasta.filePath(QStringLiteral("roteiro.txt")));
    ASSERT_TRUE(roteiro.open(QIODevice::WriteOnly));
    roteiro.write("EnviarDadosVenda=" + Venda6000(0, LerAmostra("cfe_autorizado_008.xml")).replace(
                                            QStringLiteral("0|06000"), QStringLiteral("{sessao}|06000")).toLatin1() +
                  "\nConsultarSAT={sessao}|08000|SAT em opera\xe7\xe3o\n");
    roteiro.close();
    sat.OnGetNumeroSessao = [](int& n) { n = 4321; };
    sat.EnviarDadosVenda(QByteArray("<CFe><x>ação</x></CFe>"));
    EXPECT_EQ(sat.CFe().infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(sat.ConsultarSAT(), QStringLiteral("4321|08000|SAT em operação"));
    const QByteArray diario = Diario();
    EXPECT_TRUE(diario.contains("EnviarDadosVenda|4321|SEGREDO123|<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><x>ação</x></CFe>\n"));
    EXPECT_TRUE(diario.contains("\nConsultarSAT|4321\n"));
    for (const QString& l : log) EXPECT_FALSE(l.contains(QStringLiteral("SEGREDO123")));
}

QString Status10000(bool comListaFinal, const QString& versao, const QString& estado)
{
    QStringList f = {QStringLiteral("3"), QStringLiteral("10000"), QStringLiteral("0000"), QStringLiteral("Resposta com Sucesso"),
                     QString(), QStringLiteral("900004019"), QStringLiteral("DHCP"), QStringLiteral("10.0.0.2"),
                     QStringLiteral("00:11:22:33:44:55"), QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1"),
                     QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"), QStringLiteral("conectado"), QStringLiteral("MEDIO"),
                     QStringLiteral("4 GB"), QStringLiteral("1 GB"), QStringLiteral("20260310101112"), QStringLiteral("01.00.00"),
                     versao, ChaveAutorizado, QStringLiteral("000001")};
    if (comListaFinal) f << QStringLiteral("000999");
    f << QStringLiteral("20260310090000") << QStringLiteral("xx") << QStringLiteral("20250101000000")
      << QStringLiteral("20300101000000") << estado;
    return f.join(u'|');
}

TEST_F(ComponenteSAT, StatusOperacional)
{
    struct Caso { bool listaFinal; const char* estado; TKvSATEstadoOperacao esperado; };
    const Caso casos[] = {
        {false, "BLOQUEIO_SEFAZ", TKvSATEstadoOperacao::opBLOQUEIO_SEFAZ},
        {true, "3", TKvSATEstadoOperacao::opBLOQUEIO_AUTONOMO},
        {true, "7", TKvSATEstadoOperacao::opDESBLOQUEADO},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        const QString resposta = Status10000(c.listaFinal, QStringLiteral("0.08"), QString::fromLatin1(c.estado));
        sat.OnConsultaStatusOperacional = [&](QString& r) { r = resposta; };
        sat.ConsultarStatusOperacional();
        EXPECT_EQ(sat.Status.NSERIE, QStringLiteral("900004019"));
        EXPECT_EQ(sat.Rede.tipoLan, TTipoLan::lanDHCP);
        EXPECT_EQ(sat.Rede.lanIP, QStringLiteral("10.0.0.2"));
        EXPECT_EQ(sat.Rede.lanDNS2, QStringLiteral("8.8.4.4"));
        EXPECT_EQ(sat.Status.STATUS_LAN, TKvSATStatusLan::lanCONECTADO);
        EXPECT_EQ(sat.Status.NIVEL_BATERIA, TKvSATNivelBateria::batMEDIO);
        EXPECT_EQ(sat.Status.LISTA_FINAL, c.listaFinal ? QStringLiteral("000999") : QString());
        EXPECT_EQ(sat.Status.DH_CFe, QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        EXPECT_FALSE(sat.Status.DH_ULTIMA.isValid());
        EXPECT_EQ(sat.Status.CERT_VENCIMENTO, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        EXPECT_EQ(sat.Status.ESTADO_OPERACAO, c.esperado);
    }
}

TEST_F(ComponenteSAT, VerificarVersaoSAT)
{
    struct Caso { const char* versao; double pedida; double esperada; const char* erro; };
    const Caso casos[] = {
        {"0,08", 0, 0.08, ""},
        {"0.08", 0.07, 0.08, ""},
        {"x", 0, 0, "VerificarVersaoSAT: Falha ao ler versão do SAT"},
        {"0.07", 0.08, 0, "VerificarVersaoSAT: SAT não suporta a versão [0.080000]"},
    };
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        const QString resposta = Status10000(false, QString::fromLatin1(c.versao), QStringLiteral("0"));
        sat.OnConsultaStatusOperacional = [&](QString& r) { r = resposta; };
        double v = 0;
        EXPECT_EQ(Erro([&] { v = sat.VerificarVersaoSAT(c.pedida); }), QString::fromUtf8(c.erro));
        EXPECT_DOUBLE_EQ(v, c.esperada);
    }
    sat.OnConsultaStatusOperacional = [](QString& r) { r = QStringLiteral("3|10001|x"); };
    EXPECT_EQ(Erro([&] { sat.VerificarVersaoSAT(); }), QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
}

TEST_F(ComponenteSAT, ExtrairLogs)
{
    sat.OnGetNumeroSessao = [](int& n) { n = 3; };
    sat.OnExtrairLogs = [](QString& r) { r = QStringLiteral("3|15000|0000|Transferência completa||") + QString::fromLatin1(QByteArray("linha 1\r\nlinha 2\r\n").toBase64()); };
    QByteArray bytes = "antigo";
    sat.ExtrairLogs(bytes);
    EXPECT_EQ(bytes, QByteArray("linha 1\r\nlinha 2\r\n"));
    QStringList linhas;
    sat.ExtrairLogs(linhas);
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
    const QString arquivo = pasta.filePath(QStringLiteral("logs.txt"));
    sat.ExtrairLogs(arquivo);
    EXPECT_TRUE(QFile::exists(arquivo));
    QFile::remove(arquivo);
    sat.OnExtrairLogs = [](QString& r) { r = QStringLiteral("3|15002|1999|Erro ao transferir|0|"); };
    bytes = "antigo";
    sat.ExtrairLogs(bytes);
    EXPECT_EQ(bytes, QByteArray("antigo"));
    EXPECT_EQ(Erro([&] { sat.ExtrairLogs(arquivo); }), QStringLiteral("Erro ao transferir"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Erro([&] { sat.ExtrairLogs(QStringLiteral(" ")); }), QStringLiteral("Nome para Arquivo de Log não especificado"));
}

TEST_F(ComponenteSAT, CancelarUltimaVendaDaMemoria)
{
    sat.CFe().SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    sat.OnGetNumeroSessao = [](int& n) { n = 8; };
    QString enviado;
    sat.OnCancelarUltimaVenda = [&](const QString& dados, QString& r) {
        enviado = dados;
        r = QStringLiteral("8|07000|0000|Cupom cancelado||0|") +
            QString::fromLatin1(LerAmostra("cfecanc_autorizado_008.xml").toBase64());
    };
    sat.CancelarUltimaVenda();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 7000);
    EXPECT_TRUE(enviado.contains(QStringLiteral("CFe") + ChaveAutorizado)) << enviado.toStdString();
    EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, QStringLiteral("CFe") + ChaveAutorizado);
    EXPECT_EQ(sat.CFeCanc().infCFe.ID, kalvo::cfe::teste::ChaveCancelamento);
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda(" ", "<x/>"); }), QStringLiteral("Parâmetro: \"chave\" não informado"));
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda("CFe1", " "); }),
              QStringLiteral("Parâmetro: \"dadosCancelamento\" não informado"));
}

TEST_F(ComponenteSAT, ConfigurarInterfaceDeRede)
{
    sat.Rede.tipoLan = TTipoLan::lanIPFIX;
    sat.Rede.lanIP = QStringLiteral("192.168.0.9");
    sat.ConfigurarInterfaceDeRede("");
    const QByteArray diario = Diario();
    EXPECT_TRUE(diario.contains("<tipoLan>IPFIX</tipoLan>")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("<lanIP>192.168.0.9</lanIP>"));
    sat.ConfigurarInterfaceDeRede("<config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan></config>");
    EXPECT_EQ(sat.Rede.tipoLan, TTipoLan::lanDHCP);
    EXPECT_EQ(sat.Rede.lanIP, QStringLiteral("192.168.0.9"));
    EXPECT_FALSE(sat.Rede.GerarXML().contains("lanIP"));
}

TEST_F(ComponenteSAT, LerLoteCFe)
{
    auto escrever = [this](const QString& nome, const QByteArray& texto) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        return f.fileName();
    };
    auto semDeclaracao = [](QByteArray x) { return x.mid(x.indexOf("?>") + 2).trimmed(); };
    const QByteArray cfe = semDeclaracao(LerAmostra("cfe_autorizado_008.xml"));
    const QByteArray canc = semDeclaracao(LerAmostra("cfecanc_autorizado_008.xml"));
    sat.CFe().ide.numeroCaixa = 42; // the document in memory is kept
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("vendas")));
    EXPECT_TRUE(sat.LerLoteCFe(escrever(QStringLiteral("v.xml"), "<LoteCFe>" + cfe + "\n" + cfe + "</LoteCFe>"), true));
    ASSERT_EQ(sat.LoteCFe.size(), 2u);
    EXPECT_EQ(sat.LoteCFe[1]->infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(sat.CFe().ide.numeroCaixa, 42);
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("vendas/AD")) + ChaveAutorizado + QStringLiteral(".xml")));
    EXPECT_TRUE(sat.LerLoteCFe(escrever(QStringLiteral("c.xml"), "<LoteCFeCanc>" + canc + "</LoteCFeCanc>")));
    ASSERT_EQ(sat.LoteCFeCanc.size(), 1u);
    EXPECT_TRUE(sat.LoteCFe.empty());
    EXPECT_FALSE(sat.LerLoteCFe(escrever(QStringLiteral("n.xml"), cfe + "</LoteCFe>")));
    QByteArray ruim = cfe;
    ruim.replace("Id=\"CFe" + ChaveAutorizado.toLatin1() + "\"", "Id=\"CFe../x\"");
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.filePath(QStringLiteral("outras")));
    EXPECT_THROW(sat.LerLoteCFe(escrever(QStringLiteral("r.xml"), "<LoteCFe>" + cfe + ruim + "</LoteCFe>"), true), EKvSATErro);
    EXPECT_FALSE(QDir(pasta.filePath(QStringLiteral("outras"))).exists());
}

} // namespace
