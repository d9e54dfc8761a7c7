// The fiscal data module's NF-e operations on its own engine, against the fake tax authority and
// over a store database: reprint, recovery, voiding, deleting an open note, cancelling, the
// correction letter and the registration query. A small DANFE of the test records what the
// engine asks it to print, and writes a stand-in PDF.

#include "BancoDeTeste.h"
#include "CertificadosDeTeste.h"
#include "ComponenteDeTeste.h"
#include "EventosDeTeste.h"
#include "ModuloDeTeste.h"
#include "RespostasSefaz.h"
#include "SefazFalsa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uGanchosServicos.h"
#include "dfe/codes/KvDFeChaveAcesso.h"
#include "fiscal/uDmNFe.h"
#include "fiscal/uTradutorRetornoSEFAZ.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeWebServices.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFEClass.h"

#include <QDir>
#include <QFile>

using namespace kalvo;
using kalvo::teste::SefazFalsa;

namespace {

// Decodes the literal as UTF-8, so accented texts such as 'FÍSICA' compare equal to what the
// module produces.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Records each print the engine asks for; the PDF is a stand-in file under the document's name.
class DANFEDeTeste : public TKvNFeDANFEClass {
public:
    // Print requests in the order they arrive. Tests read the first entry for the note's own print
    // and the last one for an event, so a reprint that also makes a PDF leaves "DANFE" followed by
    // "PDF".
    QStringList chamadas;
    // Tax totals copied from the base class at the latest note or PDF print; an event print leaves
    // them as they were.
    Currency fed, mun, est;

    void ImprimirDANFE(const nfe::TNFe*) override
    {
        // Cancelada is read at the moment of printing, because the reprint test expects the flag
        // to be down again once the call returns. Looking at it afterwards would miss the stamp.
        chamadas << (Cancelada ? T("DANFE cancelada") : T("DANFE"));
        Tributos();
    }
    void Tributos()
    {
        fed = vTribFed;
        mun = vTribMun;
        est = vTribEst;
    }
    void ImprimirDANFEPDF(const nfe::TNFe* ANFe) override
    {
        // A null note stands for the first one loaded in the engine, so that path needs at least
        // one note there.
        const nfe::TNFe& n = ANFe ? *ANFe : KvNFe()->NotaFiscal(0);
        QDir().mkpath(PathPDF());
        // The name is joined straight onto PathPDF() with no separator added, so the tests' path,
        // which has a '/' before the key, matches only if PathPDF() ends in one.
        const QString arquivo = PathPDF() + RemoverPrefixoChaveAcesso(n.infNFe.ID) + T("-nfe.pdf");
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 teste");
        SetArquivoPDF(arquivo);
        chamadas << T("PDF");
        Tributos();
    }
    void ImprimirEVENTO(const nfe::TNFe*) override
    {
        // One entry is recorded for each event of the engine's batch, with type, key and
        // correction text. A null batch records nothing, which the correction letter test would
        // notice as an empty list.
        const nfe::TEventoNFe* lote = KvNFe()->EventoNFe();
        for (int i = 0; lote && i < lote->Evento.Count(); ++i) {
            const nfe::TInfEvento& ev = lote->Evento.Items(i).InfEvento;
            chamadas << T("EVENTO %1 %2 %3").arg(ev.TipoEvento(), ev.chNFe, ev.detEvento.xCorrecao);
        }
    }
};

// The module with the test's DANFE as its A4 printer, in the PDF folder of the company.
class ModuloComDANFE : public TdmNFe {
public:
    DANFEDeTeste danfe;
    void ImpressoraA4NFe(const QString&) override
    {
        // The engine gets a bare pointer to a member of this module, so the printer lives exactly
        // as long as the module does. The folder is read from the configuration at each call, and
        // an absent PATHPDF_NFE field gives an empty path.
        KvNFe().SetDANFE(&danfe);
        const db::Campo* c = Dados->qryConfig().acharCampo(T("PATHPDF_NFE"));
        danfe.SetPathPDF(c ? c->comoTexto() : QString());
    }
};

// One dialog the module asked for. tipo is "info", "aviso", "erro", "pergunta" or "justificativa";
// for the last, texto holds the suggested justification and not a message.
struct Dialogo {
    QString tipo, titulo, texto;
};

// Each test gets its own folder, database, data module and fiscal module. Answers are queued on
// the fake authority, the operation runs through dmNFe, and the outcome is read from four places:
// the return value or exception, the dialogs, the bodies posted to the server, and the rows seen
// through a separate connection.
class OperacoesNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The steps build on each other: certificate files and settings first, then the rows, then
        // the data module that opens that database, and last the fiscal module, whose engine is
        // configured from the parameters inserted here.
        const auto& certs = CertificadosDeTeste::Instancia();
        pasta = std::make_unique<teste::PastaDoSistema>();
        Gravar(pasta->arquivo(T("ca.pem")), certs.caPem);
        Gravar(pasta->arquivo(T("loja.pfx")), certs.empresa.pfx);
        QFile ini(pasta->arquivo(T("Instalacao.ini")));
        // Append mode keeps what the file already holds, and the leading line break lets [Fiscal]
        // start on a line of its own even if the last line was left unterminated.
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(("\r\n[Fiscal]\r\nArquivoCA=" + pasta->arquivo(T("ca.pem")) + "\r\n").toUtf8());
        ini.close();

        banco = std::make_unique<teste::BancoDeTeste>();
        // This is the test's own connection to the database, apart from the module's. It seeds
        // rows and reads results, so a check sees what the module really wrote and not what its
        // datasets hold.
        direto.conectar(banco->parametros());
        exec(T("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        exec(T("insert into EMPRESA (CODIGO, FANTASIA, RAZAO, CNPJ, UF, TIPO) values (1, 'Mercado', 'MERCADO DA "
               "ESQUINA LTDA', '11.222.333/0001-81', 'SP', 'JURÍDICA')"));
        // All six texts go in a single arg call, which substitutes in one pass, so a percent
        // sequence inside a path is not taken for another placeholder. The schema folder comes
        // from the KALVO_SCHEMAS_NFE environment variable and is empty when that is unset.
        exec(T("insert into VENDAS_PARAMETROS (EMPRESA, UF, AMBIENTE, SSL_TIPO, TIPO_EMISSAO, CRYPTLIB, HTTPLIB, "
               "XMLSIGN, SENHACERTIFICADO, CAMINHO_CERTIFICADO, PATHSCHEMAS, PATHPDF_NFE, PATHPDF, PATHSALVARNFE) "
               "values (1, 'SP', 1, 5, 0, 1, 3, 4, '%1', '%2', '%3', '%4', '%5', '%6')")
                 .arg(QString::fromLatin1(CertificadosDeTeste::Senha), pasta->arquivo(T("loja.pfx")),
                      QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE")), PastaPdf(), pasta->arquivo(T("pdfnfce")),
                      pasta->arquivo(T("nfe"))));
        exec(T("insert into PESSOA (CODIGO, EMPRESA, RAZAO) values (1, 1, 'CLIENTE')"));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogosDados.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        dados->idEmpresa = 1;
        if (!Dados->qryEmpresa().ativo())
            Dados->qryEmpresa().abrir();

        // The same object is kept twice: dmNFe is what the code under test uses, while modulo
        // keeps the derived type so tests can reach its danfe. The fixture does not delete it
        // directly; TearDown goes through LiberarDmNFe().
        modulo = new ModuloComDANFE;
        dmNFe = modulo;
        dmNFe->ConfiguraNFe(T("NFe"), {});
        auto& kv = dmNFe->KvNFe();
        // These come after ConfiguraNFe so that nothing it loads can replace them. The service
        // table then leads to the local fake server, and the 3000 timeout keeps the no-answer
        // cases short.
        kv.Configuracoes().Arquivos().SetIniServicos(sefaz.EscreverIniServicos());
        kv.Configuracoes().WebServices().SetTimeOut(3000);

        // The hooks record each dialog in place of showing it, so a test can check number, order
        // and wording without a user. Confirmar answers with respostaSim as it stands at the time
        // of the call.
        TLigacoesDialogosNFe& l = LigacoesDialogosNFe();
        l.MostrarInfo = [this](const QString& t, const QString& x) { dialogos.push_back({T("info"), t, x}); };
        l.MostrarAviso = [this](const QString& t, const QString& x) { dialogos.push_back({T("aviso"), t, x}); };
        l.MostrarErro = [this](const QString& t, const QString& x, const QStringList&) {
            dialogos.push_back({T("erro"), t, x});
        };
        l.Confirmar = [this](const QString& t, const QString& x) {
            dialogos.push_back({T("pergunta"), t, x});
            return respostaSim;
        };
        l.PedirJustificativa = [this](const QString& t, const QString&, const QString&, const QString&, const QString&,
                                      int, QString& valor) {
            // The incoming value is recorded before it is overwritten, which is how a test sees
            // the suggestion offered to the user. An empty justificativa acts as a user who gives
            // up: the hook returns false and leaves valor alone.
            dialogos.push_back({T("justificativa"), t, valor});
            if (justificativa.isEmpty())
                return false;
            valor = justificativa;
            return true;
        };
        MontarNota();
    }
    void TearDown() override
    {
        // Hooks go first, since they capture the fixture or locals of a test body that has already
        // ended. Then the fiscal module is released before the data module it reads from, and the
        // connection is closed before the database and its folder go away.
        LigacoesDialogosNFe() = {};
        LigacoesServicos().BaixarBoletosDaNFe = nullptr;
        LiberarDmNFe();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    static void Gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        // A fatal assertion leaves only this helper. SetUp carries on after it, though the test is
        // already marked as failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString PastaPdf() const { return pasta->arquivo(T("pdfnfe")); }
    void exec(const QString& sql) { teste::Executar(direto, sql); }
    QString ler(const QString& sql) { return teste::Ler(direto, sql).comoTexto(); }

    // A signed NF-e of the emitter, number 5, and that note with its authorisation.
    void MontarNota()
    {
        // The note is built and signed in an engine separate from the module's, so it reaches the
        // code under test only as XML text, as a stored note would.
        nfe::TKvNFe gerador;
        nfe::teste::Configurar(gerador, nfe::TModeloDF::moNFe);
        nfe::NotaFiscal& n = gerador.NotasFiscais().Add();
        nfe::teste::PreencherNotaCompleta(n.NFe(), false);
        // The number has to change before the key is filled in, because the access key contains
        // it, and both must be final before signing, because the signature's digest covers them.
        n.NFe().Ide.nNF = 5;
        nfe::teste::PreencherChave(n.NFe());
        n.Assinar();
        chave = n.NumID();
        assinada = n.XMLAssinado();
        digVal = n.NFe().signature.DigestValue;
        // An XML declaration is valid only at the very start of a document, so it is cut off
        // before the note is embedded in nfeProc. The 2 skips the "?>" itself.
        QString semDeclaracao = assinada;
        if (semDeclaracao.startsWith(T("<?xml")))
            semDeclaracao = semDeclaracao.mid(semDeclaracao.indexOf(T("?>")) + 2);
        // The arg call binds to the opening literal alone, before the note is joined on, so
        // nothing inside the signed XML can be altered by the substitution.
        autorizada =
            T("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"%1\">").arg(nfe::teste::kNs)
            + semDeclaracao + Protocolo(100).Xml() + T("</nfeProc>");
    }
    // Key and digest are taken from the signed note, so the protocol matches it. MontarNota must
    // have set both before this is called.
    nfe::teste::Protocolo Protocolo(int cStat) const
    {
        nfe::teste::Protocolo p;
        p.chave = chave;
        p.cStat = cStat;
        p.digVal = digVal;
        return p;
    }
    // Sets what the SP address of a service answers. Calling it again for the same service changes
    // the answer, and the tests rely on this to go from a refusal to an acceptance.
    void Responder(const char* servico, const QString& documento)
    {
        sefaz.Responder(T("SP"), QString::fromLatin1(servico), SefazFalsa::RespostaSoap(T("nfeResultMsg"), documento));
    }
    // Bodies posted to one service, in order of arrival. They pile up during a test, so after
    // several calls use last() for the newest one or compare sizes.
    QList<QByteArray> Pedidos(const char* servico)
    {
        QList<QByteArray> r;
        for (const auto& p : sefaz.Servidor().Pedidos())
            if (p.caminho == QByteArray("/SP/") + servico)
                r << p.corpo;
        return r;
    }
    void ResponderInutilizacao(int cStat)
    {
        // The second arg fills both places of %2, so 241 comes back with the reason "Motivo 241",
        // the text the tests hand to TraduzirCStat. Year, series and range are fixed to the ones
        // the tests ask for.
        Responder("NfeInutilizacao",
                  T("<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4"
                    "</verAplic><cStat>%2</cStat><xMotivo>Motivo %2</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>"
                    "11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>5</nNFIni><nNFFin>5</nNFFin>"
                    "<dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto><nProt>135260000000900</nProt></infInut>"
                    "</retInutNFe>")
                      .arg(nfe::teste::kNs)
                      .arg(cStat));
    }
    void ResponderEvento(int cStat, const char* tpEvento = "110111")
    {
        // The batch itself is answered with 128 in every case, so acceptance or refusal rests on
        // the event's own status. 135 and 136 keep the helper's default reason; 573, for instance,
        // becomes "Rejeicao: motivo 573".
        nfe::teste::ResultadoEvento e{chave, T(tpEvento), 1, cStat};
        if (cStat != 135 && cStat != 136)
            e.xMotivo = T("Rejeicao: motivo %1").arg(cStat);
        Responder("RecepcaoEvento", nfe::teste::RetEnvEvento(128, {e}));
    }
    void NotaAberta(int numero, const char* situacao = "1", int ultimo = 5)
    {
        // The counter decides which path a deletion takes. With numero 5 and ultimo 5 the note is
        // the last of its series; with ultimo 6 a later number has been used and 5 can no longer
        // simply be given back.
        exec(T("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO, NUMERO_INICIAL) values (1, "
               "'55', '1', %1, 1)")
                 .arg(ultimo));
        exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, SITUACAO, DATA_EMISSAO) values (1, 1, %1, "
               "'1', '%2', '2026-12-15')")
                 .arg(numero)
                 .arg(T(situacao)));
    }
    // max() returns a row even when nothing matches, so a deleted note reads as "-" and cannot be
    // confused with an empty column.
    QString Situacao() { return ler(T("select coalesce(max(SITUACAO), '-') from NFE_MASTER where CODIGO = 1")); }
    // Returns the exception's message, or an empty string if nothing was thrown. Comparing with a
    // non-empty text therefore also fails when the call wrongly succeeds.
    template <class F>
    static QString Falha(F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return MensagemDaExcecao(e);
        }
        return {};
    }
    DANFEDeTeste& Danfe() { return modulo->danfe; }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogosDados;
    std::unique_ptr<TDados> dados;
    // Being a plain member, the server is up before SetUp asks for its service table and stays up
    // until after TearDown. Its CA is the same one written to ca.pem, which is what lets the
    // engine accept its certificate.
    SefazFalsa sefaz{CertificadosDeTeste::Instancia().servidor.certPem,
                     CertificadosDeTeste::Instancia().servidor.chavePem, CertificadosDeTeste::Instancia().caPem};
    ModuloComDANFE* modulo = nullptr;
    std::vector<Dialogo> dialogos;
    bool respostaSim = false;
    QString justificativa;
    // Set by MontarNota: the bare access key, the signed XML, the same note wrapped with its
    // protocol, and the signature digest that the protocol repeats.
    QString chave, assinada, autorizada, digVal;
};

} // namespace

TEST_F(OperacoesNFe, ReimpressaoNoDANFEA4)
{
    struct Caso {
        const char* situacao;
        const char* impressao;
        bool pdf;
    };
    // Situation 2 prints and writes the PDF, 1 prints without a PDF, and 3 prints with the
    // cancelled stamp and again without a PDF.
    const Caso casos[] = {{"2", "DANFE", true}, {"1", "DANFE", false}, {"3", "DANFE cancelada", false}};
    const QString pdf = PastaPdf() + u'/' + chave + T("-nfe.pdf");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.situacao);
        // The first case leaves a PDF behind. Without this removal the next two would find it and
        // fail their check that none was made.
        QFile::remove(pdf);
        Danfe().chamadas.clear();
        // The three totals differ so that a swap shows up. The order here is federal, municipal,
        // state, unlike RecuperaNFe, where the state total comes before the municipal one.
        dmNFe->ImprimirNFe(autorizada, T(c.situacao), T("NFe"), Currency::FromInt(3), Currency::FromInt(1),
                           Currency::FromInt(2));
        ASSERT_FALSE(Danfe().chamadas.isEmpty());
        EXPECT_EQ(Danfe().chamadas.first(), T(c.impressao));
        EXPECT_EQ(Danfe().fed, Currency::FromInt(3));
        EXPECT_EQ(Danfe().mun, Currency::FromInt(1));
        EXPECT_EQ(Danfe().est, Currency::FromInt(2));
        EXPECT_EQ(QFile::exists(pdf), c.pdf);
        EXPECT_FALSE(Danfe().Cancelada); // the stamp holds only while the note prints
    }
    // Empty text and XML that does not parse end in the same message, so the caller need not tell
    // them apart.
    for (const char* xml : {"", "<nfeProc><NFe>quebrado"}) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(Falha([&] { dmNFe->ImprimirNFe(T(xml), T("2"), T("NFe"), {}, {}, {}); }), TextoSemXmlGravado());
    }
}

TEST_F(OperacoesNFe, RecuperaAutorizadaAtualizaALinhaEGeraOPdf)
{
    // The row starts open and without key, protocol or XML, so whatever is read back below was put
    // there by the recovery.
    exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, SITUACAO) values (1, 1, 5, '1', '1')"));
    Responder("NfeConsultaProtocolo",
              nfe::teste::RetConsSitNFe(100, T("Autorizado o uso da NF-e"), chave, Protocolo(100).Xml()));
    ASSERT_TRUE(
        dmNFe->RecuperaNFe(1, assinada, Currency::FromInt(3), Currency::FromInt(2), Currency::FromInt(1), T("NFe")));
    // A null operand would make the whole concatenation null, hence the coalesce. The closing "-"
    // shows that no cancellation XML was stored.
    EXPECT_EQ(ler(T("select CHAVE || '/' || PROTOCOLO || '/' || SITUACAO || '/' || FLAG || '/' || "
                    "coalesce(XML_CANCELAMENTO, '-') from NFE_MASTER where CODIGO = 1")),
              chave + T("/135260000000001/2/N/-"));
    // The XML passed in was only signed. Finding the protocol number in the stored one proves that
    // the authority's answer was joined to the note.
    const QString xml = ler(T("select XML from NFE_MASTER where CODIGO = 1"));
    EXPECT_TRUE(xml.contains(T("<nProt>135260000000001</nProt>"))) << xml.toStdString();
    const QString pdf = PastaPdf() + u'/' + chave + T("-nfe.pdf");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_EQ(Danfe().fed, Currency::FromInt(3));
    EXPECT_EQ(Danfe().est, Currency::FromInt(2));

    // A refused query raises instead of returning false, with status and reason in one message.
    // The separator after "Status:" is a lone carriage return.
    Responder("NfeConsultaProtocolo", nfe::teste::RetConsSitNFe(217, T("Rejeicao: NF-e nao consta na base"), chave));
    EXPECT_EQ(Falha([&] { dmNFe->RecuperaNFe(1, assinada, {}, {}, {}, T("NFe")); }),
              T("Status:\r217-Rejeicao: NF-e nao consta na base"));
}

TEST_F(OperacoesNFe, InutilizarFaixa)
{
    const QString quinze = T("123456789012345");
    // The limit is tested from both sides: 14 characters are refused before any request leaves,
    // while exactly 15 are accepted in the loop below.
    EXPECT_EQ(Falha([&] {
                  dmNFe->Inutilizar(quinze.left(14), T("11.222.333/0001-81"), T("26"), T("55"), T("1"), 5, 5, T("NFe"));
              }),
              T("Justificativa de Inutilização deve ter mais de 15 caracteres!"));
    EXPECT_TRUE(Pedidos("NfeInutilizacao").isEmpty());
    // These three statuses all return true. Any change to that set alters when a number is taken
    // as voided, and ExcluirNotaAberta depends on it.
    for (int cStat : {102, 563, 256}) {
        SCOPED_TRACE(cStat);
        ResponderInutilizacao(cStat);
        EXPECT_TRUE(dmNFe->Inutilizar(quinze, T("11.222.333/0001-81"), T("26"), T("55"), T("1"), 5, 5, T("NFe")));
    }
    // value(0) yields an empty body if nothing was sent, so the check fails with a message where
    // indexing would abort the run.
    const QByteArray pedido = Pedidos("NfeInutilizacao").value(0);
    EXPECT_TRUE(pedido.contains("<xJust>123456789012345</xJust>")) << pedido.toStdString();

    ResponderInutilizacao(241);
    const TMensagemSEFAZ m = TraduzirCStat(241, T("Motivo 241"));
    // Falha would give only the message; the test needs the exception's own type and its separate
    // fields, so it catches by hand.
    try {
        dmNFe->Inutilizar(quinze, T("11.222.333/0001-81"), T("26"), T("55"), T("1"), 5, 5, T("NFe"));
        ADD_FAILURE() << "a refusal must raise";
    } catch (const EInutilizacaoNaoHomologada& e) {
        EXPECT_EQ(e.cStat, 241);
        EXPECT_EQ(e.Titulo, m.Titulo);
        // The expected text is trimmed because an empty suggested action would otherwise leave two
        // trailing line breaks.
        EXPECT_EQ(e.Texto, (m.Descricao + T("\r\n\r\n") + m.AcaoSugerida).trimmed());
        EXPECT_FALSE(e.mensagem().isEmpty());
    }
}

TEST_F(OperacoesNFe, ExcluirNotaAbertaAutorizadaOuDoTopo)
{
    // Number and counter are both 5, so the situation alone keeps the note: an authorised one is
    // left in place without any dialog.
    NotaAberta(5, "2");
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enMantidaAberta);
    EXPECT_EQ(Situacao(), T("2"));
    EXPECT_TRUE(dialogos.empty());

    exec(T("update NFE_MASTER set SITUACAO = '1'"));
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enExcluida);
    EXPECT_EQ(Situacao(), T("-"));
    // Deleting the last number gives it back: the counter goes from 5 to 4, so the next note can
    // take 5 again.
    EXPECT_EQ(ler(T("select ULTIMO_NUMERO from CONTADOR_FISCAL where MODELO = '55'")), T("4"));
    EXPECT_TRUE(dialogos.empty());
}

TEST_F(OperacoesNFe, ExcluirNotaAbertaForaDoTopoPerguntaEInutiliza)
{
    // The counter at 6 has passed note 5, so deleting it would leave a gap in the series. The
    // module asks first, and a "no" changes nothing and sends nothing.
    NotaAberta(5, "1", 6);
    respostaSim = false;
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enMantidaAberta);
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].titulo, T("Numeração fiscal"));
    EXPECT_TRUE(dialogos[0].texto.startsWith(T("O número 5 (série 1) já não é o último da série.")));
    EXPECT_EQ(Situacao(), T("1"));
    EXPECT_TRUE(Pedidos("NfeInutilizacao").isEmpty());

    // a refusal keeps it open, the dialog titled with the translation
    dialogos.clear();
    respostaSim = true;
    justificativa = T("Numero pulado por falha na emissao");
    ResponderInutilizacao(241);
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enMantidaAberta);
    // The three dialogs are the question, the justification request and the error, in that order.
    ASSERT_EQ(dialogos.size(), 3u);
    EXPECT_EQ(dialogos[1].titulo, T("Inutilizar número 5"));
    // This is the module's suggestion, recorded before the hook replaced it; the text actually
    // sent is checked further down in the request.
    EXPECT_EQ(dialogos[1].texto, T("Numeracao de nota iniciada e abandonada sem emissao"));
    EXPECT_EQ(dialogos[2].tipo, T("erro"));
    EXPECT_EQ(dialogos[2].titulo, TraduzirCStat(241, T("Motivo 241")).Titulo);
    EXPECT_TRUE(dialogos[2].texto.startsWith(T("Não foi possível inutilizar o número 5.\r\n\r\n")));
    EXPECT_EQ(Situacao(), T("1"));

    dialogos.clear();
    ResponderInutilizacao(102);
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enInutilizada);
    // A voided number keeps its row, now in situation 5, where a deleted note would read "-".
    EXPECT_EQ(Situacao(), T("5"));
    ASSERT_EQ(dialogos.size(), 3u);
    EXPECT_EQ(dialogos[2].tipo + u'|' + dialogos[2].titulo, T("aviso|Atenção"));
    // The refused attempt also posted a request, so the accepted one is the last. Its year 26
    // comes from the 2026 issue date, and the range holds the single number 5.
    const QByteArray pedido = Pedidos("NfeInutilizacao").last();
    for (const char* parte : {"<xJust>Numero pulado por falha na emissao</xJust>", "<ano>26</ano>", "<mod>55</mod>",
                              "<nNFIni>5</nNFIni><nNFFin>5</nNFFin>"})
        EXPECT_TRUE(pedido.contains(parte)) << parte;
}

TEST_F(OperacoesNFe, ExcluirNotaAbertaComBoletoNaoBaixadoMantemANota)
{
    NotaAberta(5);
    qint64 pedidaNota = 0;
    QString pedidoDocumento;
    // Returning false stops the deletion, and motivo opens the dialog's text. The captured locals
    // show which note and which document label the module passed on. With no hook set, as in the
    // earlier deletion test, the note goes without a dialog.
    LigacoesServicos().BaixarBoletosDaNFe = [&](qint64 nfe, const QString& documento, QString& motivo, int&) {
        pedidaNota = nfe;
        pedidoDocumento = documento;
        motivo = T("Banco fora do ar");
        return false;
    };
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enMantidaAberta);
    EXPECT_EQ(pedidaNota, 1);
    EXPECT_EQ(pedidoDocumento, T("NF-e 5"));
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].tipo + u'|' + dialogos[0].titulo, T("erro|Nota não excluída"));
    EXPECT_EQ(dialogos[0].texto, T("Banco fora do ar\r\n\r\nA NF-e NÃO foi excluída. Resolva a cobrança no banco (ou "
                                   "tente de novo)."));
    EXPECT_EQ(Situacao(), T("1"));

    // written off: the count is shown and the note goes
    dialogos.clear();
    LigacoesServicos().BaixarBoletosDaNFe = [](qint64, const QString&, QString&, int& baixados) {
        baixados = 2;
        return true;
    };
    EXPECT_EQ(dmNFe->ExcluirNotaAberta(1, 1, T("1"), 5, QDate(2026, 12, 15)), TExclusaoNotaAberta::enExcluida);
    ASSERT_EQ(dialogos.size(), 1u);
    EXPECT_EQ(dialogos[0].texto, T("O boleto de 2 parcela(s) da fatura desta NF-e foi baixado no banco."));
}

TEST_F(OperacoesNFe, CancelamentoPelasRespostas)
{
    exec(T("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO, SERIE, SITUACAO) values (1, 1, 5, '1', '2')"));
    // This local hides the fixture's member of the same name; CancelaNFe gets its justification as
    // an argument and does not go through the dialog hook.
    const QString justificativa = T("VENDA DESFEITA PELO CLIENTE");
    // The text is 17 characters long with its spaces but 14 once trimmed, so the minimum of 15 is
    // measured after trimming.
    EXPECT_EQ(Falha([&] { dmNFe->CancelaNFe(autorizada, T("  12345678901234 "), 1, T("NFe"), T("3")); }),
              T("A justificativa de cancelamento deve ter no mínimo 15 caracteres."));
    const QString prefixo = T("Falha técnica no Cancelamento: ");
    struct Caso {
        int cStat; // 0: no answer
        const char* texto;
    };
    // 501 gets a wording of its own, 573 passes the authority's reason through, and 0 drops the
    // connection. All three carry the same prefix and must leave the note in situation 2.
    const Caso casos[] = {
        {501, "O prazo legal para cancelamento de NFCe (30 minutos) expirou.\r\nPara estornar essa venda, realize uma "
              "NFe de Devolução."},
        {573, "Rejeição SEFAZ: 573 - Rejeicao: motivo 573"},
        {0, "Erro de Comunicação com a SEFAZ. Tente novamente."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        if (c.cStat)
            ResponderEvento(c.cStat);
        else
            sefaz.Resetar(T("SP"), T("RecepcaoEvento"));
        EXPECT_EQ(Falha([&] { dmNFe->CancelaNFe(autorizada, justificativa, 1, T("NFe"), T("3")); }),
                  prefixo + T(c.texto));
        EXPECT_EQ(Situacao(), T("2"));
    }
    EXPECT_EQ(Falha([&] { dmNFe->CancelaNFe(T("<NFe/>"), justificativa, 1, T("NFe"), T("3")); }),
              prefixo + T("Não foi possível carregar o XML para cancelamento."));

    ResponderEvento(135);
    // Exactly 15 characters is the shortest justification accepted.
    EXPECT_TRUE(dmNFe->CancelaNFe(autorizada, T("123456789012345"), 1, T("NFe"), T("3")));
    // The stored protocol becomes the cancellation event's, ending in 777, and replaces the
    // authorisation's, which ends in 001.
    EXPECT_EQ(ler(T("select CHAVE || '/' || PROTOCOLO || '/' || SITUACAO || '/' || FLAG from NFE_MASTER")),
              chave + T("/135260000000777/3/N"));
    const QString evento = ler(T("select XML_CANCELAMENTO from NFE_MASTER"));
    EXPECT_TRUE(evento.contains(T("<tpEvento>110111</tpEvento>"))) << evento.toStdString();
    EXPECT_TRUE(evento.contains(T("<nProt>135260000000777</nProt>")));
    // what a cancelled reprint reads back: the registered cancellation of this note
    nfe::TEventoNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(evento));
    ASSERT_EQ(lido.Evento.Count(), 1);
    EXPECT_EQ(lido.Evento.Items(0).InfEvento.tpEvento, TKvTipoEvento::teCancelamento);
    EXPECT_EQ(RemoverPrefixoChaveAcesso(lido.Evento.Items(0).InfEvento.chNFe), chave);
    // The request must cite the authorisation protocol ending in 001, read from the note's XML.
    // The refused attempts posted too, hence last().
    const QByteArray pedido = Pedidos("RecepcaoEvento").last();
    for (const char* parte :
         {"<nProt>135260000000001</nProt>", "<xJust>123456789012345</xJust>", "<CNPJ>11222333000181</CNPJ>"})
        EXPECT_TRUE(pedido.contains(parte)) << parte;
    EXPECT_TRUE(pedido.contains(("<chNFe>" + chave + "</chNFe>").toUtf8()));
}

TEST_F(OperacoesNFe, CartaCorrecaoDePessoaFisicaImprimeOEvento)
{
    exec(T("update EMPRESA set TIPO = 'FÍSICA' where CODIGO = 1"));
    // The open dataset still holds the old row, so it is reopened for the module to see the new
    // company type.
    Dados->qryEmpresa().fechar();
    Dados->qryEmpresa().abrir();
    ResponderEvento(135, "110110");
    const QString texto = T("Onde se le rua das flores leia-se rua das rosas");
    ASSERT_TRUE(dmNFe->CartaCorrecao(chave, T("123.456.789-09"), 1, texto, T("NFe")));
    const QByteArray pedido = Pedidos("RecepcaoEvento").last();
    // The 11 digits left after removing the mask are padded with zeros to the 14 of a CNPJ:
    // 12345678909 becomes 00012345678909.
    EXPECT_TRUE(pedido.contains("<CNPJ>00012345678909</CNPJ>")) << pedido.toStdString();
    EXPECT_TRUE(pedido.contains(("<xCorrecao>" + texto + "</xCorrecao>").toUtf8()));
    ASSERT_FALSE(Danfe().chamadas.isEmpty());
    // The event is printed after it is registered, and the batch given to the printer carries the
    // same key and correction text that were sent.
    EXPECT_EQ(Danfe().chamadas.last(), T("EVENTO 110110 %1 %2").arg(chave, texto));

    ResponderEvento(573, "110110");
    EXPECT_EQ(Falha([&] { dmNFe->CartaCorrecao(chave, T("12345678909"), 2, texto, T("NFe")); }),
              T("Erro:\r\nRejeicao: motivo 573"));
}

namespace {

// With no records passed, %3 becomes empty and the answer holds just a status, as in the refusals.
// The records are substituted last, so their text is not searched for placeholders.
QString RetConsCad(int cStat, const QString& cadastros = {})
{
    return T("<retConsCad xmlns=\"%1\" versao=\"2.00\"><infCons><verAplic>SP-CAD_PL_200</verAplic><cStat>%2</cStat>"
             "<xMotivo>Motivo %2</xMotivo><UF>SP</UF><CNPJ>11222333000181</CNPJ><dhCons>2026-12-15T11:20:00-03:00"
             "</dhCons><cUF>35</cUF>%3</infCons></retConsCad>")
        .arg(nfe::teste::kNs)
        .arg(cStat)
        .arg(cadastros);
}

// An empty ie still writes the IE element, with nothing in it, which is the case of a taxpayer
// registered without a number.
QString InfCad(const char* ie, int cSit, const char* regime)
{
    return T("<infCad><IE>%1</IE><CNPJ>11444777000161</CNPJ><UF>SP</UF><cSit>%2</cSit><indCredNFe>1</indCredNFe>"
             "<indCredCTe>4</indCredCTe><xNome>CLIENTE</xNome><xRegApur>%3</xRegApur></infCad>")
        .arg(T(ie))
        .arg(cSit)
        .arg(T(regime));
}

} // namespace

TEST_F(OperacoesNFe, ConsultaIEPreencheAPessoaEmEdicao)
{
    auto& pessoa = Dados->Conjuntos().qryPessoas;
    pessoa.fechar();
    // Person 1 is the row inserted in SetUp. The dataset must be in edit mode, since ConsultaIE
    // fills its fields directly and the test reads them back without posting.
    pessoa.param(T("ID"), 1);
    pessoa.abrir();
    pessoa.editar();
    struct Caso {
        const char* documento;
        const char* pedido;
        QString resposta;
        const char* regime;
        const char* ie;
        const char* isento;
    };
    // In the first answer the record with cSit 0 is passed over for the one with cSit 1;
    // "110.042.490-114" is stored as digits and "NORMAL - REGIME PERIODICO" as "NORMAL". In the
    // second, the empty number leaves ISENTO at 1. Eleven digits are asked as CPF, fourteen as
    // CNPJ.
    const Caso casos[] = {
        {"123.456.789-09", "<CPF>12345678909</CPF>",
         RetConsCad(111,
                    InfCad("999", 0, "SIMPLES NACIONAL") + InfCad("110.042.490-114", 1, "NORMAL - REGIME PERIODICO")),
         "NORMAL", "110042490114", "0"},
        {"11444777000161", "<CNPJ>11444777000161</CNPJ>", RetConsCad(111, InfCad("", 1, "SIMPLES NACIONAL")), "SIMPLES",
         "", "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        // Starting each case at 1 makes the first one prove that finding a number clears the
        // exemption.
        pessoa.campo(T("ISENTO")).definir(T("1"));
        Responder("NfeConsultaCadastro", c.resposta);
        EXPECT_EQ(dmNFe->ConsultaIE(T(c.documento), T("SP")), QString());
        EXPECT_TRUE(Pedidos("NfeConsultaCadastro").last().contains(c.pedido));
        EXPECT_EQ(pessoa.campo(T("REGIME_TRIBUTARIO")).comoTexto(), T(c.regime));
        EXPECT_EQ(pessoa.campo(T("IE")).comoTexto(), T(c.ie));
        EXPECT_EQ(pessoa.campo(T("ISENTO")).comoTexto(), T(c.isento));
    }

    // A marker value: none of the next three queries brings a record, so it must still be there
    // after them.
    pessoa.campo(T("IE")).definir(T("guardada"));
    // 259 is reported as no error, with an empty text, whereas 243 hands the authority's reason
    // back to the caller.
    Responder("NfeConsultaCadastro", RetConsCad(259));
    EXPECT_EQ(dmNFe->ConsultaIE(T("11444777000161"), T("SP")), QString());
    Responder("NfeConsultaCadastro", RetConsCad(243));
    EXPECT_EQ(dmNFe->ConsultaIE(T("11444777000161"), T("SP")), T("Motivo 243"));
    sefaz.Resetar(T("SP"), T("NfeConsultaCadastro"));
    QString falha;
    // A connection failure must come back as text and not as an exception. The assignment sits
    // inside the macro so the result can be checked next.
    EXPECT_NO_THROW(falha = dmNFe->ConsultaIE(T("11444777000161"), T("SP")));
    EXPECT_FALSE(falha.isEmpty());
    EXPECT_EQ(pessoa.campo(T("IE")).comoTexto(), T("guardada"));
    // nothing asked without a document or a state
    const auto pedidos = Pedidos("NfeConsultaCadastro").size();
    EXPECT_EQ(dmNFe->ConsultaIE(T("  "), T("SP")), QString());
    EXPECT_EQ(dmNFe->ConsultaIE(T("11444777000161"), T(" ")), QString());
    EXPECT_EQ(Pedidos("NfeConsultaCadastro").size(), pedidos);
}
