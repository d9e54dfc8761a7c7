// The module's DANFCE: the QR module beside the text is sized for the note while it prints and
// the printer's own width comes back afterwards, also when the print fails half-way.

#include "ImpressoraEmArquivo.h"
#include "NFCeDeExemplo.h"

#include "admin/uLarguraModuloQR.h"
#include "fiscal/uDANFCeDoModulo.h"
#include "nfe/model/KvNFeClasses.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// Gives each test a configured printer, a sample note with its QR text and a record of the module
// width in force at each send. Larguras() installs the recorder, so it has to run before the print
// whose widths are wanted.
class DANFCeDoModulo : public teste::ImpressoraEmArquivo {
protected:
    void SetUp() override
    {
        ImpressoraEmArquivo::SetUp();
        teste::PreencherNFCe(nota);
        nota.infNFeSupl.qrCode = teste::kQRCodeDeExemplo;
    }
    // The module width each send carried.
    std::vector<int> Larguras()
    {
        larguras.clear();
        // The width is read while the bytes leave, since after the print the printer's own width
        // is back. The returned vector is a copy taken while still empty: tests read the member
        // larguras after printing.
        impressora.SetOnEnviarStringDevice([this](const QByteArray&, bool&) {
            larguras.push_back(impressora.ConfigQRCode().LarguraModulo());
        });
        return larguras;
    }
    // Computes the width from the size of the QR text in UTF-8 bytes and from its height, with the
    // same functions the printer code offers, so no fixed number has to follow a change of the
    // sample text.
    int Esperada() const
    {
        const QByteArray qr = teste::kQRCodeDeExemplo.toUtf8();
        return LarguraModuloQRLateral(int(qr.size()), TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(qr), 270);
    }

    TDANFCeDoModulo danfce;
    nfe::TNFe nota;
    std::vector<int> larguras;
};

} // namespace

TEST_F(DANFCeDoModulo, LarguraDoQRAoLadoDoTexto)
{
    struct Caso {
        const char* nome;
        int colunas;
        bool lateral;
        bool cancelada;
        bool espera; // the note's width, else the printer's 6
    };
    // Only the first row meets all three conditions: 48 columns, QR beside the text, not
    // cancelled. Each other row breaks just one of them and falls back to 6.
    const Caso casos[] = {
        {"48 colunas ao lado", 48, true, false, true},
        {"42 colunas", 42, true, false, false},
        {"nota cancelada", 48, true, true, false},
        {"QR abaixo", 48, false, false, false},
    };
    Preparar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::ConfigurarComoModuloFiscal(impressora, danfce, c.colunas);
        danfce.ImprimeQRCodeLateral = c.lateral;
        EXPECT_EQ(danfce.LarguraDoModulo(&nota, c.cancelada, 6), c.espera ? Esperada() : 6);
    }
    ASSERT_NE(Esperada(), 6); // otherwise the table proves nothing
}

TEST_F(DANFCeDoModulo, ImprimeComALarguraDaNotaEDevolveADaImpressora)
{
    Preparar();
    teste::ConfigurarComoModuloFiscal(impressora, danfce, 48);
    danfce.ImprimeQRCodeLateral = true;
    Larguras();
    danfce.ImprimirDANFE(&nota);
    ASSERT_FALSE(larguras.empty());
    // The last send still carries the note's width, so the restore comes after the final bytes and
    // not between them.
    EXPECT_EQ(larguras.back(), Esperada());
    EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), 6);

    // the short form is never treated as cancelled
    danfce.Cancelada = true;
    EXPECT_EQ(danfce.LarguraDoModulo(&nota, danfce.Cancelada, 6), 6);
    danfce.Cancelada = false;
    // Without this the widths of the first print would satisfy the checks of the short form.
    larguras.clear();
    danfce.ImprimirDANFEResumido(&nota);
    ASSERT_FALSE(larguras.empty());
    EXPECT_EQ(larguras.back(), Esperada());
    EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), 6);
}

TEST_F(DANFCeDoModulo, FalhaNoMeioDevolveALargura)
{
    Preparar();
    teste::ConfigurarComoModuloFiscal(impressora, danfce, 48);
    danfce.ImprimeQRCodeLateral = true;
    // Replaces the sending of bytes by an exception, so the print is left in the middle and the
    // restore cannot depend on reaching its last line.
    impressora.SetOnEnviarStringDevice([](const QByteArray&, bool&) { throw std::runtime_error("papel preso"); });
    EXPECT_ANY_THROW(danfce.ImprimirDANFE(&nota));
    EXPECT_EQ(impressora.ConfigQRCode().LarguraModulo(), 6);
}
