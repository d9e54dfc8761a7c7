// The DANFE of the editor: "F4 · Imprimir" in both formats and "F8 · Espelho", caught in the
// preview, with the PDF and XML folders of the company.

#include "CatalogoPdfDeTeste.h"
#include "EnvioDeTeste.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

// Presses the print buttons of a note in several situations and looks at what comes out: previews,
// files on disk, messages and the state of the buttons. The form's dialogs are replaced by
// callbacks that record their calls, and the previews are collected in previas. A note becomes
// cancelled, authorised or contingent by SQL and is then reopened, because the editor works on the
// row it has loaded. The mirror has to run first, while the note is open, since it is what stores
// the key and the XML.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

class ImpressaoNFe : public teste::EnvioNFe {
protected:
    void SetUp() override
    {
        EnvioNFe::SetUp();
        // Two separate folders let a test tell which of them received the PDF. The parameters are
        // read again below, after the update.
        exec(T("update VENDAS_PARAMETROS set PATHPDF = '%1', PATHPDF_NFE = '%2', NCOPIAS = 1 where EMPRESA = 1")
                 .arg(pdf.path(), pdfNFe.path()));
        releConfiguracao();
        TDialogosImpressaoNFe g;
        g.MostrarAviso = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        // Questions go into the same list as the warnings and are answered with resposta, so no
        // test waits for a person.
        g.Confirmar = [this](const QString& t, const QString& x, const QString&, const QString&) {
            vistos.push_back({t, x});
            return resposta;
        };
        g.EsconderEscolhaImpressao = [this] { ++escondeu; };
        g.HabilitarImprimir = [this](bool h) { imprimir << h; };
        g.AtualizarBotoes = [this] { ++atualizou; };
        impressao = std::make_unique<TImpressaoNFe>(*editor, *dados, amb.kv, danfe, g);
    }
    void TearDown() override
    {
        // The print object was built on the editor and the data of the base fixture, so it goes
        // before they are torn down.
        impressao.reset();
        EnvioNFe::TearDown();
    }
    // The open note's mirror stores its key and XML; then the note takes the situation.
    void Emitida(const char* situacao, const QString& colunas = {})
    {
        impressao->CXexpelhoClick();
        // The preview of the preparatory mirror is dropped, so a test counts from zero what it
        // prints itself.
        previas.clear();
        // Extra columns are joined by a comma, as in SITUACAO = '2',PROTOCOLO = '...'; with none,
        // nothing is added and the statement stays valid.
        exec(T("update NFE_MASTER set SITUACAO = '%1'%2 where CODIGO = 50")
                 .arg(QLatin1String(situacao), colunas.isEmpty() ? QString() : u',' + colunas));
        reabrir();
    }
    static int Arquivos(const QString& pasta, const QString& filtro)
    {
        int n = 0;
        // Subfolders are searched too, so the count does not depend on how the files are arranged
        // below the folder.
        for (QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    }
    // An index past the end gives an empty text, so a check on a missing preview fails instead of
    // reading out of range.
    QString Textos(size_t i = 0) const { return i < previas.size() ? previas[i].textos.join(u'\n') : QString(); }

    QTemporaryDir pdf, pdfNFe;
    std::unique_ptr<TImpressaoNFe> impressao;
    int escondeu = 0, atualizou = 0;
    // Keeps the order of the calls, so that disabling and then enabling can be told from the
    // reverse.
    QList<bool> imprimir;
};

TEST_F(ImpressaoNFe, NormalOnAnOpenNotePrintsNothing)
{
    impressao->btnimpnormalClick();
    EXPECT_EQ(escondeu, 1);
    EXPECT_TRUE(previas.empty());
    EXPECT_GT(atualizou, 0);
}

TEST_F(ImpressaoNFe, MirrorOfAnOpenNoteFillsOnlyAnEmptyKey)
{
    impressao->CXexpelhoClick();
    const QString chave = campoNota("CHAVE"), xml = campoNota("XML");
    // The rest of the test compares against this key, so it stops here if none was stored.
    ASSERT_EQ(chave.size(), 44) << Vistos().toStdString();
    EXPECT_TRUE(xml.contains(chave));
    ASSERT_EQ(previas.size(), 1u);
    EXPECT_TRUE(Textos().contains(T("SEM VALOR FISCAL"))) << Textos().toStdString();
    EXPECT_FALSE(editor->FOcupado);

    // Assembled again the key would change with the numeric code; the stored one stays.
    exec(T("update NFE_MASTER set CNF = '87654321' where CODIGO = 50"));
    reabrir();
    impressao->CXexpelhoClick();
    EXPECT_EQ(campoNota("CHAVE"), chave);
    EXPECT_EQ(campoNota("XML"), xml);
    // The second click still previews; what it leaves alone is the stored key and XML.
    EXPECT_EQ(previas.size(), 2u);
}

TEST_F(ImpressaoNFe, SimplifiedOfACancelledNoteIsStampedWithoutPDF)
{
    Emitida("3");
    impressao->btnimpsimplClick();
    ASSERT_EQ(previas.size(), 1u);
    EXPECT_TRUE(Textos().contains(T("NF-e CANCELADA"))) << Textos().toStdString();
    EXPECT_EQ(Arquivos(pdf.path(), T("*.pdf")), 0);
    // The button is disabled while printing and enabled again at the end.
    EXPECT_EQ(imprimir, (QList<bool>{false, true}));
    EXPECT_FALSE(danfe.Cancelada); // the next print is not stamped
}

TEST_F(ImpressaoNFe, NormalOfAnAuthorisedNoteWritesItsPDFAndXML)
{
    Emitida("2", T("PROTOCOLO = '135260000000001'"));
    impressao->btnimpnormalClick();
    ASSERT_EQ(previas.size(), 1u);
    // An authorised note goes to PATHPDF_NFE, and the general folder stays empty.
    EXPECT_EQ(Arquivos(pdfNFe.path(), T("*.pdf")), 1);
    EXPECT_EQ(Arquivos(pdf.path(), T("*.pdf")), 0);
    EXPECT_EQ(Arquivos(amb.dir.path(), T("*.xml")), 1);
}

// The form's DANFE prints straight to its printer; only the mirror, open or emitted, is
// previewed, and the printer's setting is back afterwards.
TEST_F(ImpressaoNFe, MirrorIsPreviewedWhereTheDANFEPrints)
{
    QTemporaryDir fila;
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    // QTemporaryDir gives its path without a final slash, so it is added here.
    catalogo->pasta = fila.path() + u'/';
    danfe.SetCatalogo(catalogo);
    danfe.Impressora = T("Laser");
    danfe.MostraPreview = false;
    impressao->CXexpelhoClick();
    EXPECT_EQ(previas.size(), 1u);
    EXPECT_FALSE(danfe.MostraPreview);
    // Written directly and not through Emitida, which would run one more mirror and clear previas;
    // the count goes on from 1.
    exec(T("update NFE_MASTER set SITUACAO = '2', PROTOCOLO = '135260000000001' where CODIGO = 50"));
    reabrir();
    impressao->CXexpelhoClick();
    EXPECT_EQ(previas.size(), 2u);
    EXPECT_FALSE(danfe.MostraPreview);
    EXPECT_FALSE(QFile::exists(fila.filePath(T("Laser.pdf"))));
    impressao->btnimpnormalClick();
    // The count stays at 2 while the printer's file appears: the normal format followed the
    // setting and skipped the preview.
    EXPECT_EQ(previas.size(), 2u);
    EXPECT_TRUE(QFile::exists(fila.filePath(T("Laser.pdf"))));
}

TEST_F(ImpressaoNFe, EPECRegistrationPrintsOnlyOnAContingencyNote)
{
    struct Caso {
        const char* situacao;
        bool registro;
    };
    for (const Caso c : {Caso{"7", true}, Caso{"2", false}}) {
        SCOPED_TRACE(c.situacao);
        // Back to an open note without key or XML, because a stored key would be kept and the
        // second round would inherit the altered one.
        exec(T("update NFE_MASTER set SITUACAO = '1', CHAVE = NULL, XML = NULL where CODIGO = 50"));
        reabrir();
        // Both rounds get the same registration, so the situation alone decides whether it is
        // printed.
        Emitida(c.situacao, T("EPEC_PROTOCOLO = '135260000000777', EPEC_DH_REGISTRO = '2026-12-15 11:00:00'"));
        // The key as an EPEC emission carries it.
        const QString chave = campoNota("CHAVE");
        // Replaces the 35th character, index 34, and keeps the other 43, so the length stays 44.
        exec(T("update NFE_MASTER set CHAVE = '%1' where CODIGO = 50").arg(chave.left(34) + u'4' + chave.mid(35)));
        reabrir();
        impressao->CXexpelhoClick();
        ASSERT_EQ(previas.size(), 1u);
        EXPECT_EQ(Textos().contains(T("135260000000777 15/12/2026 11:00:00")), c.registro) << Textos().toStdString();
        // The registration was lent to the DANFE for this print and must not remain for the next.
        EXPECT_TRUE(danfe.Protocolo.isEmpty());
    }
}

} // namespace
