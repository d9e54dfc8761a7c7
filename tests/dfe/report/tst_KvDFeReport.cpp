/*
 * Checks the settings that a fiscal print component keeps and the text it derives from them:
 * copies, decimal places, number masks, PDF folder and file name, and tags wrapped around a word.
 * The tests write through the setters and read back the normalised result, so they pin down
 * clamping, rounding and path splitting. Folder and name are linked, since setting either one can
 * change the other. The default PDF folder hangs from the program folder, a process-wide setting
 * that its test points to a temporary folder and clears at the end.
 */
#include "dfe/report/KvDFeReport.h"
#include "base/Programa.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// A printer that files its PDFs by month.
class ImpressoraPorMes : public TKvDFeReport {
protected:
    // Returns the folder without a final slash; PathPDF adds it, and calls this hook when
    // UsaSeparadorPathPDF is on.
    QString AjustarPathPDF(const QString& pasta) const override { return pasta + QStringLiteral("202403"); }
};

} // namespace

TEST(ImpressaoFiscal, ValoresIniciais)
{
    TKvDFeReport r;
    EXPECT_EQ(r.NumCopias(), 1);
    EXPECT_TRUE(r.MostraPreview);
    EXPECT_DOUBLE_EQ(r.MargemDireita, 5.1);
    EXPECT_EQ(r.Sistema, QString::fromUtf8(TKvDFeReport::SistemaPadrao));
    EXPECT_EQ(r.NovaEscala, 96);

    // A negative count is ignored and the old value stays, while 0 is accepted.
    r.SetNumCopias(-1);
    EXPECT_EQ(r.NumCopias(), 1);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);

    struct Caso { int dado, qCom, vUnCom, aliquota; };
    // The same input goes to three setters with different limits: 7 becomes 4, 7 and 4, because
    // quantity and rate stop at 4 places and unit price at 10. Negatives become 0.
    for (const Caso c : {Caso{7, 4, 7, 4}, {12, 4, 10, 4}, {-1, 0, 0, 0}, {3, 3, 3, 3}}) {
        SCOPED_TRACE(c.dado);
        r.CasasDecimais.SetqCom(c.dado);
        r.CasasDecimais.SetvUnCom(c.dado);
        r.CasasDecimais.SetAliquota(c.dado);
        EXPECT_EQ(r.CasasDecimais.qCom(), c.qCom);
        EXPECT_EQ(r.CasasDecimais.vUnCom(), c.vUnCom);
        EXPECT_EQ(r.CasasDecimais.Aliquota(), c.aliquota);
    }
}

TEST(ImpressaoFiscal, MascarasDosNumeros)
{
    TKvDFeReport r;
    r.CasasDecimais.SetqCom(3);
    r.CasasDecimais.SetvUnCom(0);
    EXPECT_EQ(r.FormatarQuantidade(3), QStringLiteral("3"));
    // The second argument forces the decimals that a whole number otherwise drops.
    EXPECT_EQ(r.FormatarQuantidade(3, true), QStringLiteral("3,000"));
    EXPECT_EQ(r.FormatarQuantidade(2.5), QStringLiteral("2,500"));
    EXPECT_EQ(r.FormatarQuantidade(1234.5), QStringLiteral("1.234,500"));
    EXPECT_EQ(r.FormatarQuantidade(-2.5), QStringLiteral("-2,5")); // no positive fraction: shortest form
    EXPECT_EQ(r.FormatarValorUnitario(10.6), QStringLiteral("11"));
    EXPECT_EQ(r.FormatarAliquota(18), QStringLiteral("18,00"));

    r.CasasDecimais.Formato = TDetFormato::tdetMascara;
    // Masks use a comma for thousands and a point for decimals, yet the output is Brazilian. The
    // tie 2.25 rounds up to "2,3".
    r.CasasDecimais.MaskqCom = QStringLiteral(",0.0");
    r.CasasDecimais.MaskvUnCom = QString(); // counts as ",0.00"
    r.CasasDecimais.MaskAliquota = QStringLiteral("0.00%");
    EXPECT_EQ(r.FormatarQuantidade(2.25), QStringLiteral("2,3"));
    EXPECT_EQ(r.FormatarValorUnitario(1234.5), QStringLiteral("1.234,50"));
    EXPECT_EQ(r.FormatarAliquota(12), QStringLiteral("12,00%"));
}

TEST(ImpressaoFiscal, PastaENomeDoPDF)
{
    QTemporaryDir dir;
    DefinirPastaDoPrograma(dir.path());
    TKvDFeReport r;
    EXPECT_EQ(r.PathPDF(), PastaDoPrograma() + QStringLiteral("pdf/"));

    // Blanks are trimmed, and a path ending in a PDF name is split into folder and name. Without
    // such a name, as below, the whole text is the folder and the earlier name stays.
    r.SetPathPDF(QStringLiteral(" /srv/notas/3524-nfe.pdf "));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/srv/notas/"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("3524-nfe.pdf"));

    r.SetPathPDF(QStringLiteral("/srv/pdfs"));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/srv/pdfs/"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("3524-nfe.pdf"));

    // A missing extension is added, an existing one keeps its case, a folder in the name replaces
    // PathPDF, and an empty name changes nothing.
    r.SetNomeDocumento(QStringLiteral("danfe"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("danfe.pdf"));
    r.SetNomeDocumento(QStringLiteral("/srv/outra/recibo.PDF"));
    EXPECT_EQ(r.PathPDF(), QStringLiteral("/srv/outra/"));
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("recibo.PDF"));
    r.SetNomeDocumento(QString());
    EXPECT_EQ(r.NomeDocumento(), QStringLiteral("recibo.PDF"));

    r.SetPathPDF(QString());
    EXPECT_EQ(r.PathPDF(), PastaDoPrograma() + QStringLiteral("pdf/"));

    ImpressoraPorMes p;
    p.SetPathPDF(QStringLiteral("/srv/pdfs/"));
    EXPECT_EQ(p.PathPDF(), QStringLiteral("/srv/pdfs/"));
    p.UsaSeparadorPathPDF = true;
    EXPECT_EQ(p.PathPDF(), QStringLiteral("/srv/pdfs/202403/"));
    DefinirPastaDoPrograma({});
}

TEST(ImpressaoFiscal, EnvolverComTag)
{
    EXPECT_EQ(TKvDFeReport::EnvolverComTag(QStringLiteral("Total R$ 10, Total pago"), QStringLiteral("Total"),
                                           QStringLiteral("<n>")),
              QStringLiteral("<n>Total</n> R$ 10, <n>Total</n> pago"));
    // With several tags, the closing ones come out in the same order as the opening ones.
    EXPECT_EQ(TKvDFeReport::EnvolverComTag(QStringLiteral("CHAVE"), QStringLiteral("CHAVE"), QStringLiteral("<ce><n>")),
              QStringLiteral("<ce><n>CHAVE</ce></n>"));
}
