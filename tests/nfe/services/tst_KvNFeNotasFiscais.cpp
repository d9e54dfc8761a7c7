// The list of notes: generating, signing with the QR code, schema and signature checks,
// loading stored XML, file names and the rule check over several notes.

#include "ComponenteDeTeste.h"

#include "nfe/model/KvNFeException.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeQRCode.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// Lists the files under a folder and its subfolders by full path. QDirIterator promises no order,
// so callers should compare only the number of files or an empty list.
QStringList ArquivosEm(const QString& pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

// Adds a filled note to the component's list and returns a reference to the one in the list, so
// later changes reach what is signed and saved. The component must outlive the reference.
NotaFiscal& NovaNota(TKvNFe& kv, bool nfce = true)
{
    NotaFiscal& n = kv.NotasFiscais().Add();
    teste::PreencherNotaCompleta(n.NFe(), nfce);
    return n;
}

TEST(NotasFiscais, NFCeAssinadaLevaOQRCodeDepoisDoInfNFeEValida)
{
    // Runs the whole path twice, for normal and for offline issue, since the two give different
    // keys and different QR code texts.
    for (TKvTipoEmissao emissao : {TKvTipoEmissao::teNormal, TKvTipoEmissao::teOffLine}) {
        TKvNFe kv;
        teste::Configurar(kv);
        kv.Configuracoes().Geral().FormaEmissao = emissao;
        NotaFiscal& n = NovaNota(kv);
        n.NFe().Ide.tpEmis = emissao;
        // A note issued in contingency also has to state when the contingency began and why;
        // without these two fields it would not be a complete offline note.
        if (emissao == TKvTipoEmissao::teOffLine) {
            n.NFe().Ide.dhCont = n.NFe().Ide.dEmi;
            n.NFe().Ide.xJust = QStringLiteral("SEM CONEXAO COM A INTERNET NO CAIXA");
        }
        // The list writes the XML of its notes first and then signs them; the checks below read
        // the signed text.
        kv.NotasFiscais().GerarNFe();
        kv.NotasFiscais().Assinar();
        const QString xml = n.XMLAssinadoAtual();
        const qsizetype fimInf = xml.indexOf(QStringLiteral("</infNFe>"));
        const qsizetype supl = xml.indexOf(QStringLiteral("<infNFeSupl>"));
        const qsizetype assinatura = xml.indexOf(QStringLiteral("<Signature"));
        // indexOf gives -1 for a missing tag, so this chain of comparisons fails both on a wrong
        // order and when one of the three tags is absent.
        EXPECT_TRUE(fimInf > 0 && supl > fimInf && assinatura > supl) << xml.toStdString();
        // The QR code text begins with the key, the layout number 2 and the environment 2, split
        // by bars.
        EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.contains(n.NumID() + QStringLiteral("|2|2|")));
        // Index 34, the 35th digit of the key, holds the issue type; offline issue puts a 9 there.
        if (emissao == TKvTipoEmissao::teOffLine)
            EXPECT_EQ(n.NumID().at(34), QLatin1Char('9'));
        EXPECT_FALSE(n.NFe().infNFeSupl.urlChave.isEmpty());
        EXPECT_NO_THROW(kv.NotasFiscais().Validar()) << n.ErroValidacaoCompleto.toStdString();
        QString erros;
        EXPECT_TRUE(kv.NotasFiscais().VerificarAssinatura(erros)) << erros.toStdString();
        QString saida;
        // Verifies the signature a second time by a route other than the list's own
        // VerificarAssinatura, so that signer and verifier cannot merely agree with each other.
        EXPECT_TRUE(teste::VerificarComXmlSec(xml, saida)) << saida.toStdString();
    }
}

TEST(NotasFiscais, NFCeAssinadaEAMesmaQueOModeloEscreveInteiro)
{
    // After the signing only the QR code group and the signature are written again: the text and
    // the alerts are those of a whole new writing of the signed model, also when a note signed
    // before (its QR code already in the model) is signed again.
    TKvNFe kv;
    teste::Configurar(kv);
    NotaFiscal& n = NovaNota(kv);
    n.NFe().Ide.natOp = QString(70, QLatin1Char('V')); // longer than its field: an alert from infNFe
    for (int vez = 1; vez <= 2; ++vez) {
        n.Assinar();
        // Text and alerts are copied here because the GerarXML() call below writes the note again,
        // and its results are compared with these copies.
        const QString assinado = n.XMLAssinadoAtual();
        const QString alertas = n.Alertas;
        ASSERT_TRUE(assinado.contains(QStringLiteral("</infNFe><infNFeSupl><qrCode>"))) << assinado.toStdString();
        ASSERT_TRUE(alertas.contains(QStringLiteral("natOp"))) << alertas.toStdString();
        EXPECT_EQ(n.GerarXML(), assinado) << vez;
        EXPECT_EQ(n.Alertas, alertas) << vez;
        // Signing again must replace the earlier signature; a second one added beside it would
        // make this count 2.
        EXPECT_EQ(assinado.count(QStringLiteral("</Signature>")), 1) << vez;
    }
}

TEST(NotasFiscais, SemCSCNadaEAssinadoNemGuardado)
{
    struct Caso {
        TVersaoQrCode versao;
        const char* idCSC;
        const char* csc;
    };
    // An id of "0" counts as not configured even when a CSC text is present, as in the second
    // case; a CSC with no text is refused in layouts 1 and 2 alike.
    for (const Caso& c : {Caso{TVersaoQrCode::veqr100, "1", ""}, Caso{TVersaoQrCode::veqr200, "0", "CSC"},
                          Caso{TVersaoQrCode::veqr200, "1", ""}}) {
        QTemporaryDir dir;
        TKvNFe kv;
        teste::Configurar(kv);
        // Saving is switched on and pointed at a fresh folder, so that a file written before the
        // CSC check would be found there.
        kv.Configuracoes().Arquivos().Salvar = true;
        kv.Configuracoes().Arquivos().SetPathSalvar(dir.path());
        kv.Configuracoes().Arquivos().PathNFe = dir.path();
        kv.Configuracoes().Geral().VersaoQRCode = c.versao;
        kv.Configuracoes().Geral().SetIdCSC(QString::fromLatin1(c.idCSC));
        kv.Configuracoes().Geral().SetCSC(QString::fromLatin1(c.csc));
        NotaFiscal& n = NovaNota(kv);
        try {
            n.Assinar();
            // Reached only if Assinar() returned without throwing, which would otherwise let the
            // test pass unnoticed.
            ADD_FAILURE() << "assinou sem CSC";
        } catch (const EKvDFeException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(MsgCSCNaoConfigurado));
        }
        // The refusal must come before signing and saving take effect: the note keeps no signed
        // text and the folder stays empty.
        EXPECT_TRUE(n.XMLAssinadoAtual().isEmpty());
        EXPECT_EQ(ArquivosEm(dir.path()), QStringList());
    }

    // the NF-e's layout 3 takes no CSC
    QTemporaryDir dir;
    TKvNFe kv;
    teste::Configurar(kv, TModeloDF::moNFe);
    kv.Configuracoes().Geral().SetCSC({});
    kv.Configuracoes().Arquivos().Salvar = true;
    kv.Configuracoes().Arquivos().PathNFe = dir.path();
    NotaFiscal& n = NovaNota(kv, false);
    n.Assinar();
    EXPECT_FALSE(n.XMLAssinadoAtual().isEmpty());
    // Exactly one file shows that signing does save with this setting on, which gives meaning to
    // the empty folders expected above.
    EXPECT_EQ(ArquivosEm(dir.path()).size(), 1);
}

TEST(NotasFiscais, OFusoDoComponenteChegaAoEscritor)
{
    TKvNFe kv;
    teste::Configurar(kv);
    // Only the offset changes: the issue time stays 10:30:00 and is written with -02:00 after it,
    // without being converted.
    kv.Configuracoes().WebServices().TimeZoneConf.SetTimeZoneStr(QStringLiteral("-02:00"));
    NotaFiscal& n = NovaNota(kv);
    EXPECT_TRUE(n.GerarXML().contains(QStringLiteral("<dhEmi>2026-12-15T10:30:00-02:00</dhEmi>")));
    EXPECT_TRUE(n.XMLOriginal().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
}

TEST(NotasFiscais, CarregaNotasEProcessadas)
{
    TKvNFe origem;
    teste::Configurar(origem);
    NotaFiscal& a = NovaNota(origem);
    NotaFiscal& b = NovaNota(origem);
    // A number other than the 100 of the filled notes tells the second note from the first after
    // loading.
    b.NFe().Ide.nNF = 101;
    a.Assinar();
    const QString semAssinatura = b.GerarXML();
    // Cuts off what comes before the NFe element, the XML declaration above all, because a
    // declaration is not allowed in the middle of a text and the notes are joined or wrapped
    // below.
    const auto corpo = [](const QString& xml) { return xml.mid(xml.indexOf(QStringLiteral("<NFe"))); };

    TKvNFe kv;
    teste::Configurar(kv);
    EXPECT_TRUE(
        kv.NotasFiscais().LoadFromString(corpo(a.XMLAssinadoAtual()) + QStringLiteral("\n") + corpo(semAssinatura)));
    // One text with two NFe elements in a row must be split into two notes, in the order they
    // appear.
    ASSERT_EQ(kv.NotasFiscais().Count(), 2);
    EXPECT_EQ(kv.NotasFiscais().Items(0).NumID(), a.NumID());
    EXPECT_FALSE(kv.NotasFiscais().Items(0).XMLAssinadoAtual().isEmpty());
    EXPECT_EQ(kv.NotasFiscais().Items(1).NFe().Ide.nNF, 101);
    // XMLAssinadoAtual() only reports what is there, while XMLAssinado() signs when needed, so
    // this check has to come before the next one.
    EXPECT_TRUE(kv.NotasFiscais().Items(1).XMLAssinadoAtual().isEmpty());
    // reading the signed text of an unsigned note signs it
    EXPECT_TRUE(kv.NotasFiscais().Items(1).XMLAssinado().contains(QStringLiteral("<SignatureValue>")));

    // Wraps the signed note with an authorization protocol for the same key and status 100, the
    // form in which a processed note is stored.
    const QString proc =
        QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">")
        + corpo(a.XMLAssinadoAtual())
        + QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic>"
                         "<chNFe>%1</chNFe><dhRecbto>2026-12-15T10:31:00-03:00</dhRecbto>"
                         "<nProt>135260000000001</nProt><cStat>100</cStat>"
                         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
              .arg(a.NumID());
    TKvNFe outro;
    teste::Configurar(outro);
    EXPECT_TRUE(
        outro.NotasFiscais().LoadFromString(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + proc));
    ASSERT_EQ(outro.NotasFiscais().Count(), 1);
    const NotaFiscal& p = outro.NotasFiscais().Items(0);
    // The loaded text is kept whole, with declaration, wrapper and protocol, and not cut down to
    // the NFe element.
    EXPECT_EQ(p.XMLOriginal(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + proc);
    // Confirmation and message come from the protocol in the loaded text; no service is called
    // here.
    EXPECT_TRUE(p.Confirmada());
    EXPECT_EQ(p.Msg(), QStringLiteral("Autorizado o uso da NF-e"));
}

TEST(NotasFiscais, NomesDeArquivo)
{
    QTemporaryDir dir;
    TKvNFe kv;
    teste::Configurar(kv);
    TArquivosConfNFe& a = kv.Configuracoes().Arquivos();
    a.PathNFe = dir.path();
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = true;
    a.SetSepararPorMes(true);
    a.EmissaoPathNFe = true;
    NotaFiscal& n = NovaNota(kv);
    // The folder grows level by level from the settings: base path, issuer's CNPJ, model, then
    // year and month. The month is that of the issue date, December 2026 giving 202612, whatever
    // day the test runs.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(),
              dir.path() + QStringLiteral("/11222333000181/NFCe/202612/") + n.NumID() + QStringLiteral("-nfe.xml"));
    // A name that already carries a folder wins over the folder argument; a bare name, as in the
    // next check, is placed in that argument.
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(QStringLiteral("/outra/nota.xml"), dir.path()),
              QStringLiteral("/outra/nota.xml"));
    EXPECT_EQ(n.CalcularNomeArquivoCompleto(QStringLiteral("nota.xml"), QStringLiteral("/aqui")),
              QStringLiteral("/aqui/nota.xml"));
    ASSERT_TRUE(n.GravarXML());
    EXPECT_TRUE(QFile::exists(n.NomeArq));

    // a new key renames the file in the same folder
    const QString antes = n.NomeArq;
    n.NFe().Ide.nNF = 555;
    // The number is part of the key, and with the ID cleared GerarXML() builds a new key from the
    // changed data, here with number 555.
    n.NFe().infNFe.ID.clear();
    n.GerarXML();
    EXPECT_NE(n.NomeArq, antes);
    EXPECT_EQ(QFileInfo(n.NomeArq).path(), QFileInfo(antes).path());
    EXPECT_EQ(QFileInfo(n.NomeArq).fileName(), n.NumID() + QStringLiteral("-nfe.xml"));

    // the list saves each under the name and folder given
    ASSERT_TRUE(kv.NotasFiscais().GravarXML(dir.filePath(QStringLiteral("lote/nota.xml"))));
    EXPECT_EQ(n.NomeArq, dir.filePath(QStringLiteral("lote/nota.xml")));
    EXPECT_TRUE(QFile::exists(n.NomeArq));

    // The default name is made from the key, so without an ID there is nothing to name the file
    // by, and the call throws instead of returning a partial name.
    n.NFe().infNFe.ID.clear();
    try {
        n.CalcularNomeArquivoCompleto();
        ADD_FAILURE() << "nome sem chave";
    } catch (const EKvNFeException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("ID Inválido. Impossível Salvar XML"));
    }
}

TEST(NotasFiscais, UmaMensagemDeRegraDeDuasNotasApareceUmaVez)
{
    TKvNFe kv;
    teste::Configurar(kv);
    for (int i = 0; i < 2; ++i) {
        NotaFiscal& n = NovaNota(kv);
        // Counted from the current clock, so the date stays in the future whenever the test runs.
        // Both notes break the same rule and get the same message.
        n.NFe().Ide.dEmi = QDateTime::currentDateTime().addDays(2); // issued in the future
    }
    QString erros;
    EXPECT_FALSE(kv.NotasFiscais().ValidarRegrasdeNegocios(erros));
    const QString daNota = kv.NotasFiscais().Items(0).ErroRegrasdeNegocios;
    // Stops here on an empty text, since counting an empty string below would say nothing about
    // repeated messages.
    ASSERT_FALSE(daNota.isEmpty());
    EXPECT_EQ(erros.count(daNota), 1) << erros.toStdString();
}

TEST(NotasFiscais, VaziaNaoTemAssinaturaParaVerificar)
{
    TKvNFe kv;
    teste::Configurar(kv);
    QString erros;
    // An empty list is reported as a failure with its own message, not as a success for having
    // nothing wrong. The message uses the configured model's name.
    EXPECT_FALSE(kv.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_EQ(erros, QStringLiteral("Nenhuma NFCe carregada"));
}

TEST(NotasFiscais, FalhasDeSchemaEDeAssinaturaFicamNaNota)
{
    for (bool completo : {true, false}) {
        TKvNFe kv;
        teste::Configurar(kv);
        // The setting only chooses which text the exception carries; the short and the complete
        // text are both left on the note either way.
        kv.Configuracoes().Geral().ExibirErroSchema = completo;
        NotaFiscal& n = NovaNota(kv);
        n.NFe().Ide.natOp.clear(); // required by the schema
        // Signing does not check the schema, so a note without natOp gets signed and fails only in
        // Validar().
        n.Assinar();
        try {
            n.Validar();
            ADD_FAILURE() << "validou sem natOp";
        } catch (const EKvNFeException& e) {
            EXPECT_TRUE(n.ErroValidacao.startsWith(QString::fromUtf8("Falha na validação dos dados da nota: 100\r\n")));
            EXPECT_TRUE(n.ErroValidacaoCompleto.startsWith(n.ErroValidacao + QStringLiteral("\r\n")));
            // The 2 is the length of the line break after the short text, so the complete one must
            // bring at least one character of detail beyond it.
            EXPECT_GT(n.ErroValidacaoCompleto.size(), n.ErroValidacao.size() + 2);
            EXPECT_EQ(QString::fromUtf8(e.what()), completo ? n.ErroValidacaoCompleto : n.ErroValidacao);
        }
    }

    TKvNFe origem;
    teste::Configurar(origem);
    NotaFiscal& a = NovaNota(origem);
    a.Assinar();
    QString adulterado = a.XMLAssinadoAtual();
    // Changes the total after signing, so the digest kept in the signature no longer matches the
    // content. The searched text must be written exactly as in the XML, or nothing would be
    // replaced and the signature would still hold.
    adulterado.replace(QStringLiteral("<vNF>10.00</vNF>"), QStringLiteral("<vNF>1.00</vNF>"));
    TKvNFe kv;
    teste::Configurar(kv);
    // Loading accepts the altered note without complaint; the mismatch appears only when
    // VerificarAssinatura is called.
    kv.NotasFiscais().LoadFromString(adulterado);
    QString erros;
    EXPECT_FALSE(kv.NotasFiscais().VerificarAssinatura(erros));
    EXPECT_TRUE(erros.startsWith(QString::fromUtf8("Falha na validação da assinatura da nota: 100\r\n")))
        << erros.toStdString();
}

TEST(NotasFiscais, CarregaDeArquivoEDeFluxo)
{
    QTemporaryDir dir;
    TKvNFe origem;
    teste::Configurar(origem);
    NotaFiscal& a = NovaNota(origem);
    a.GerarXML();
    const QString caminho = dir.filePath(QStringLiteral("nota.xml"));
    {
        // The block ends the life of f, which closes the file and writes out its buffer before the
        // note is loaded from the same path.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // a byte-order mark and no declaration
        f.write("\xEF\xBB\xBF" + a.XMLOriginal().mid(a.XMLOriginal().indexOf(QStringLiteral("<NFe"))).toUtf8());
    }
    TKvNFe kv;
    teste::Configurar(kv);
    EXPECT_TRUE(kv.NotasFiscais().LoadFromFile(caminho));
    ASSERT_EQ(kv.NotasFiscais().Count(), 1);
    EXPECT_EQ(kv.NotasFiscais().Items(0).NomeArq, caminho);
    EXPECT_EQ(kv.NotasFiscais().Items(0).NumID(), a.NumID());
    // The file had a byte-order mark and no declaration, yet the text equals the one first
    // generated: loading drops the mark and puts the declaration in front.
    EXPECT_EQ(kv.NotasFiscais().Items(0).XMLOriginal(), a.XMLOriginal());

    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    f.read(10);
    EXPECT_TRUE(kv.NotasFiscais().LoadFromStream(f)); // from the start, not from where it stood
    // Loading adds to the list and does not clear it, so the same note read twice counts as two.
    EXPECT_EQ(kv.NotasFiscais().Count(), 2);

    const QString falta = dir.filePath(QStringLiteral("falta.xml"));
    try {
        // A missing file is an exception with the path in its text, not a false result.
        kv.NotasFiscais().LoadFromFile(falta);
        ADD_FAILURE() << "carregou um arquivo que não existe";
    } catch (const EKvNFeException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Arquivo: %1 não encontrado.").arg(falta));
    }
}

} // namespace
