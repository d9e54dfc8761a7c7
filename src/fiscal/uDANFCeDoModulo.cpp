/*
 * Wraps the two inherited receipt prints so that each runs with a QR module width suited to its
 * note. The printer's current width is saved, replaced by the computed one and restored when the
 * scope ends. Without a printer the inherited print runs directly, and a standard exception while
 * measuring falls back to a fixed width instead of stopping the print.
 */
#include "fiscal/uDANFCeDoModulo.h"

#include "admin/uLarguraModuloQR.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClasses.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QScopeGuard>

namespace kalvo {

namespace {
const QString kFiscal = QStringLiteral("Fiscal");
constexpr int kLarguraPapelLateral = 270;
} // namespace

int TDANFCeDoModulo::LarguraDoModulo(const nfe::TNFe* NFE, bool aCancelada, int aAtual)
{
    // The null test comes first because later conditions read the printer.
    TKvPosPrinter* p = PosPrinter();
    if (!p || aCancelada || !ImprimeQRCodeLateral || !SuportaCondensado || p->ColunasFonteNormal() < 48
        || p->TagsNaoSuportadas().contains("<mp>"))
        return aAtual;
    int largura = 4;
    try {
        const nfe::TNFe* nota = NFE;
        // When the caller gives no note, the first one loaded in the engine is measured.
        if (!nota && KvNFe() && KvNFe()->QuantidadeNotas() > 0)
            nota = &KvNFe()->NotaFiscal(0);
        if (nota) {
            QString qr = nota->infNFeSupl.qrCode.trimmed();
            // The QR text already in the note is preferred; it is built only when blank.
            if (qr.isEmpty() && KvNFe())
                qr = KvNFe()->GetURLQRCode(*nota);
            // The size is counted in UTF-8 bytes, not characters.
            const QByteArray bytes = qr.toUtf8();
            largura = LarguraModuloQRLateral(int(bytes.size()), TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(bytes),
                                             kLarguraPapelLateral);
            LogInfo(kFiscal, QStringLiteral("QR ao lado do texto"),
                    QStringLiteral("%1 bytes, modulo %2").arg(bytes.size()).arg(largura));
        }
    } catch (const std::exception& e) {
        largura = 4;
        LogAviso(kFiscal, QStringLiteral("QR ao lado do texto sem medida: modulo 4"), DetalheDaExcecao(e));
    }
    return largura;
}

template <typename F>
void TDANFCeDoModulo::ComModulo(const nfe::TNFe* NFE, bool aCancelada, F&& imprimir)
{
    TKvPosPrinter* p = PosPrinter();
    if (!p) {
        imprimir();
        return;
    }
    // The saved width also goes in as the current one, so when no narrowing applies the same
    // number is written back.
    const int salvo = p->ConfigQRCode().LarguraModulo();
    const auto devolver = qScopeGuard([p, salvo] { p->ConfigQRCode().SetLarguraModulo(salvo); });
    p->ConfigQRCode().SetLarguraModulo(LarguraDoModulo(NFE, aCancelada, salvo));
    imprimir();
}

void TDANFCeDoModulo::ImprimirDANFE(const nfe::TNFe* NFE)
{
    ComModulo(NFE, Cancelada, [&] { TKvNFeDANFeESCPOS::ImprimirDANFE(NFE); });
}

void TDANFCeDoModulo::ImprimirDANFEResumido(const nfe::TNFe* NFE)
{
    // The short form is never printed as cancelled.
    ComModulo(NFE, false, [&] { TKvNFeDANFeESCPOS::ImprimirDANFEResumido(NFE); });
}

} // namespace kalvo
